#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Oak {

// UTF-8 text to code points and back. Invalid sequences (stray continuation bytes,
// overlong or cut-short sequences, surrogates, values past U+10FFFF) each become U+FFFD.
class Utf8 {
public:
    static constexpr char32_t REPLACEMENT = 0xFFFD;

    static std::u32string Decode(std::string_view text);
    // The code point that starts at byte `at`, moving `at` past it; `at` must be inside.
    static char32_t Next(std::string_view text, std::size_t& at);
    static void Append(std::string& text, char32_t point);
    // The number of code points.
    static std::size_t Count(std::string_view text);
    // The byte where the code point before `at` starts (0 at the start).
    static std::size_t Previous(std::string_view text, std::size_t at);
    // The byte offset of code point number `index` (the end when beyond it).
    static std::size_t OffsetOf(std::string_view text, std::size_t index);
    // Whole code points from the start, no more than `count`.
    static std::string_view Prefix(std::string_view text, std::size_t count) { return text.substr(0, OffsetOf(text, count)); }
};

} // namespace Oak
