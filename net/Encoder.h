#pragma once

#include "net/InputData.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Kestrel {

// Stateless writers of the wire's primitive forms, all little-endian. Each writes one
// value into `buffer` at `offset` and returns the offset just past what it wrote. The
// caller sizes the buffer: a write past its end throws std::out_of_range, and a string
// over 65,535 bytes or an array over 2^31 - 1 elements, which the wire cannot carry,
// throws std::length_error; nothing is written then.
class Encoder {
public:
    static constexpr std::size_t MAX_STRING_BYTES = 0xFFFF;

    static int Byte(std::uint8_t input, int offset, std::span<std::uint8_t> buffer);
    static int Int(std::int32_t input, int offset, std::span<std::uint8_t> buffer);
    static int Long(std::int64_t input, int offset, std::span<std::uint8_t> buffer);
    // A 16-bit byte count, then the UTF-8 bytes.
    static int String(std::string_view input, int offset, std::span<std::uint8_t> buffer);
    static int IntArray(std::span<const std::int32_t> input, int offset, std::span<std::uint8_t> buffer);
    static int LongArray(std::span<const std::int64_t> input, int offset, std::span<std::uint8_t> buffer);
    static int StringArray(std::span<const std::string> input, int offset, std::span<std::uint8_t> buffer);
    static int ByteArray(std::span<const std::uint8_t> input, int offset, std::span<std::uint8_t> buffer);
    // Six bytes: the low 24 bits of the step, the slot, the input word.
    static int InputData(const Kestrel::InputData& input, int offset, std::span<std::uint8_t> buffer);
    static int InputDataArray(std::span<const Kestrel::InputData> input, int offset, std::span<std::uint8_t> buffer);

private:
    // The `size` bytes at `offset`, which the buffer must hold.
    static std::span<std::uint8_t> Destination(std::span<std::uint8_t> buffer, int offset, std::size_t size);
    static void RequireWireString(std::string_view text);
    static int Count(std::size_t count, int offset, std::span<std::uint8_t> buffer);
    template <class Element, class Write>
    static int FixedArray(std::span<const Element> input, std::size_t elementSize, Write write, int offset,
        std::span<std::uint8_t> buffer);
    static void LittleEndian(std::uint64_t value, std::span<std::uint8_t> destination);
};

} // namespace Kestrel
