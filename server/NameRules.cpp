/*
 * Cleans and checks the names clients send. The text is decoded into characters that remember
 * their byte offsets, white space at the ends is skipped, and what remains is measured in UTF-16
 * units. The result is cut from the original bytes by those offsets, so nothing is encoded again.
 * A name that breaks a rule gives no value and is never shortened to fit.
 */
#include "server/NameRules.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace KestrelServer {

namespace {

// One character of UTF-8 text and where its bytes are.
struct Character {
    char32_t point;
    std::size_t offset;
    std::size_t length;
};

// The characters of UTF-8 text. A sequence cut short at the end keeps the bytes it has.
std::vector<Character> Characters(std::string_view text)
{
    std::vector<Character> characters;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t nominal = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::size_t length = std::min(nominal, text.size() - i);
        // The mask keeps the lead byte's payload bits, and each continuation byte then adds six.
        // For bytes C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9.
        char32_t point = nominal == 1 ? lead : lead & (0x7F >> nominal);
        for (std::size_t k = 1; k < length; ++k) {
            point = (point << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
        }
        characters.push_back({point, i, length});
        i += length;
    }
    return characters;
}

// White space as the client's trim sees it (Unicode's White_Space property).
bool IsWhiteSpace(char32_t point)
{
    return (point >= 0x09 && point <= 0x0D) || point == 0x20 || point == 0x85 || point == 0xA0 || point == 0x1680
        || (point >= 0x2000 && point <= 0x200A) || point == 0x2028 || point == 0x2029 || point == 0x202F
        || point == 0x205F || point == 0x3000;
}

// Unicode's control characters: C0, DEL and C1.
bool IsControl(char32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

} // namespace

std::optional<std::string> NameRules::PlayerName(std::string_view text)
{
    return Trimmed(text, PLAYER_NAME_MIN, PLAYER_NAME_MAX);
}

std::optional<std::string> NameRules::RoomName(std::string_view text)
{
    return Trimmed(text, 1, ROOM_NAME_MAX);
}

std::optional<std::string> NameRules::RomName(std::string_view text)
{
    // White space at the ends refuses a ROM name too, so this test has to come before Trimmed
    // would remove it.
    auto characters = Characters(text);
    if (std::any_of(characters.begin(), characters.end(), [](const Character& c) { return IsWhiteSpace(c.point); })) {
        return std::nullopt;
    }
    return Trimmed(text, 1, ROM_NAME_MAX);
}

std::optional<std::string> NameRules::Trimmed(std::string_view text, int minLength, int maxLength)
{
    auto characters = Characters(text);
    auto blank = [](const Character& c) { return IsWhiteSpace(c.point); };
    auto first = std::find_if_not(characters.begin(), characters.end(), blank);
    // The backward search stops at `first`, so text that is all white space gives an empty range,
    // not a reversed one.
    auto last = std::find_if_not(characters.rbegin(), std::make_reverse_iterator(first), blank).base();
    int units = 0;
    for (auto c = first; c != last; ++c) {
        if (IsControl(c->point)) {
            return std::nullopt;
        }
        // A character from U+10000 up is a surrogate pair in UTF-16: six of them fill a 12-unit
        // player name.
        units += c->point >= 0x10000 ? 2 : 1;
    }
    if (units < minLength || units > maxLength) {
        return std::nullopt;
    }
    // Reached only when `minLength` allows zero; std::prev below needs at least one character.
    if (first == last) {
        return std::string();
    }
    auto end = std::prev(last)->offset + std::prev(last)->length;
    return std::string(text.substr(first->offset, end - first->offset));
}

} // namespace KestrelServer
