#pragma once

#include <memory>
#include <string_view>

namespace Oak {

// Orders texts the way people read them, with ICU's collation for the root locale:
// letters before case, so "alpha" sorts before "Beta". Texts are UTF-8. Copies share one
// collator, whose comparisons may run on any thread.
class TextCollator {
public:
    // Throws std::runtime_error when ICU cannot open the collator.
    TextCollator();

    // Negative, zero or positive as `a` sorts before, with or after `b`.
    int Compare(std::string_view a, std::string_view b) const;

    // A strict order for sorted containers: the collator's, and byte order between texts
    // that it ranks equal, so that no two different texts count as one key.
    bool operator()(std::string_view a, std::string_view b) const;

private:
    struct Collator;

    std::shared_ptr<const Collator> m_collator;
};

} // namespace Oak
