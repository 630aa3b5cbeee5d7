#pragma once

#include <string>
#include <string_view>

namespace Oak {

// UTF-8 text to code points. Invalid sequences (stray continuation bytes, overlong or
// cut-short sequences, surrogates, values past U+10FFFF) each become U+FFFD.
class Utf8 {
public:
    static constexpr char32_t REPLACEMENT = 0xFFFD;

    static std::u32string Decode(std::string_view text);
};

} // namespace Oak
