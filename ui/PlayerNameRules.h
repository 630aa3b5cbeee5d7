#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The rules of a player name: white space at both ends does not count, and what is left
// has 3 to 12 UTF-16 code units, of any characters.
class PlayerNameRules {
public:
    static constexpr int MIN_LENGTH = 3;
    static constexpr int MAX_LENGTH = 12;

    static std::string Trim(std::string_view name);
    static bool IsValid(std::string_view trimmedName);
    // The name made up for a player without one: "Player" and the last four digits of
    // the clock (all of them when it has fewer).
    static std::string MadeUpName(std::int64_t utcTicks);
};
