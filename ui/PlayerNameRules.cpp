/*
 * Trims, checks and makes up player names without keeping state; IsValid does not trim, so callers
 * pass it the result of Trim.
 */
#include "ui/PlayerNameRules.h"

#include "engine/Utf8.h"

#include <cstdint>

namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\r\v\f";

} // namespace

std::string PlayerNameRules::Trim(std::string_view name)
{
    std::size_t first = name.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(name.substr(first, name.find_last_not_of(WHITE_SPACE) - first + 1));
}

bool PlayerNameRules::IsValid(std::string_view trimmedName)
{
    std::size_t units = 0;
    for (char32_t codePoint : Oak::Utf8::Decode(trimmedName)) {
        // Code points above 0xFFFF take a surrogate pair, so six emoji of that range fill the 12
        // units.
        units += codePoint > 0xFFFF ? 2 : 1;
    }
    return units >= static_cast<std::size_t>(MIN_LENGTH) && units <= static_cast<std::size_t>(MAX_LENGTH);
}

std::string PlayerNameRules::MadeUpName(std::int64_t utcTicks)
{
    std::string digits = std::to_string(utcTicks < 0 ? -utcTicks : utcTicks);
    // 123456789 gives "Player6789" and 42 gives "Player42".
    return "Player" + digits.substr(digits.size() > 4 ? digits.size() - 4 : 0);
}
