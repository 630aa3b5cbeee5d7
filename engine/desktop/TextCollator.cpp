/*
 * Opens ICU's root-locale collator once and compares UTF-8 texts with it. The sort predicate asks
 * Compare first and goes to the bytes only for ties.
 */
#include "engine/desktop/TextCollator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <stdexcept>
#include <string>

namespace Oak {

struct TextCollator::Collator {
    std::unique_ptr<icu::Collator> icu;
};

TextCollator::TextCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !collator) {
        throw std::runtime_error(std::string("Cannot open the text collator: ") + u_errorName(status));
    }
    m_collator = std::make_shared<const Collator>(Collator{std::move(collator)});
}

int TextCollator::Compare(std::string_view a, std::string_view b) const
{
    // Invalid UTF-8 is compared as replacement characters; the status cannot fail then.
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = m_collator->icu->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                          icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    // ICU's results are -1, 0 and 1, so the cast already has the sign that callers test.
    return U_FAILURE(status) ? a.compare(b) : static_cast<int>(result);
}

bool TextCollator::operator()(std::string_view a, std::string_view b) const
{
    int order = Compare(a, b);
    // An é stored as one code point and an e with a combining accent collate as equal; their bytes
    // differ, so they stay two keys.
    return order != 0 ? order < 0 : a < b;
}

} // namespace Oak
