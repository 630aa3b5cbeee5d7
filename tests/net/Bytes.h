/*
 * Small helpers that build the byte vectors used as test data, from hexadecimal text, from
 * characters or by joining two vectors.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KestrelTest {

// Bytes written as hexadecimal pairs, spaces allowed: Hex("FE FF 00").
inline std::vector<std::uint8_t> Hex(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::string pair;
    for (char c : text) {
        if (c == ' ') {
            // Skipping leaves a half-read pair as it is, so a space may even stand between its two
            // digits.
            continue;
        }
        pair += c;
        if (pair.size() == 2) {
            bytes.push_back(std::uint8_t(std::stoul(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

inline std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// The first vector is taken by value, so the caller's own stays unchanged.
inline std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace KestrelTest
