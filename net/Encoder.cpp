/*
 * Writes values into the caller's buffer in the forms that Decoder reads, each call returning the
 * offset for the next. Destination checks the room and throws when there is too little;
 * LittleEndian then fills the slice with a number's bytes. Array writers check the room for the
 * count and all elements before the first byte is written, so a call that throws leaves the buffer
 * as it was.
 */
#include "net/Encoder.h"

#include "net/WireSize.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Kestrel {

namespace {

int After(int offset, std::size_t size)
{
    return offset + int(size);
}

} // namespace

int Encoder::Byte(std::uint8_t input, int offset, std::span<std::uint8_t> buffer)
{
    Destination(buffer, offset, WireSize::BYTE)[0] = input;
    return After(offset, WireSize::BYTE);
}

int Encoder::Int(std::int32_t input, int offset, std::span<std::uint8_t> buffer)
{
    LittleEndian(std::uint32_t(input), Destination(buffer, offset, WireSize::INT));
    return After(offset, WireSize::INT);
}

int Encoder::Long(std::int64_t input, int offset, std::span<std::uint8_t> buffer)
{
    LittleEndian(std::uint64_t(input), Destination(buffer, offset, WireSize::LONG));
    return After(offset, WireSize::LONG);
}

int Encoder::String(std::string_view input, int offset, std::span<std::uint8_t> buffer)
{
    RequireWireString(input);
    auto destination = Destination(buffer, offset, WireSize::STRING_LENGTH + input.size());
    LittleEndian(input.size(), destination.first(WireSize::STRING_LENGTH));
    std::copy(input.begin(), input.end(), destination.begin() + WireSize::STRING_LENGTH);
    return After(offset, destination.size());
}

int Encoder::IntArray(std::span<const std::int32_t> input, int offset, std::span<std::uint8_t> buffer)
{
    return FixedArray(input, WireSize::INT, &Encoder::Int, offset, buffer);
}

int Encoder::LongArray(std::span<const std::int64_t> input, int offset, std::span<std::uint8_t> buffer)
{
    return FixedArray(input, WireSize::LONG, &Encoder::Long, offset, buffer);
}

int Encoder::StringArray(std::span<const std::string> input, int offset, std::span<std::uint8_t> buffer)
{
    // The first pass checks each string and adds up the size, so that nothing is written when a
    // later string is too long. {"ab", ""} needs 4 for the count, then 4 and 2 for the strings: 10
    // bytes.
    std::size_t size = WireSize::COUNT;
    for (const std::string& value : input) {
        RequireWireString(value);
        size += WireSize::STRING_LENGTH + value.size();
    }
    // Called for its check alone; the slice it returns is not needed.
    Destination(buffer, offset, size);
    offset = Count(input.size(), offset, buffer);
    for (const std::string& value : input) {
        offset = String(value, offset, buffer);
    }
    return offset;
}

int Encoder::ByteArray(std::span<const std::uint8_t> input, int offset, std::span<std::uint8_t> buffer)
{
    Destination(buffer, offset, WireSize::COUNT + input.size());
    offset = Count(input.size(), offset, buffer);
    // Count has moved the offset past itself, to where the bytes go.
    std::copy(input.begin(), input.end(), buffer.begin() + offset);
    return After(offset, input.size());
}

int Encoder::InputData(const Kestrel::InputData& input, int offset, std::span<std::uint8_t> buffer)
{
    auto destination = Destination(buffer, offset, WireSize::INPUT_DATA);
    // Only the low 24 bits are written: step 16,777,217 goes out as 1, and -1 reads back as
    // 16,777,215.
    LittleEndian(std::uint32_t(input.step), destination.first(3));
    destination[3] = input.slot;
    LittleEndian(input.input, destination.last(2));
    return After(offset, WireSize::INPUT_DATA);
}

int Encoder::InputDataArray(std::span<const Kestrel::InputData> input, int offset, std::span<std::uint8_t> buffer)
{
    return FixedArray(input, WireSize::INPUT_DATA, &Encoder::InputData, offset, buffer);
}

std::span<std::uint8_t> Encoder::Destination(std::span<std::uint8_t> buffer, int offset, std::size_t size)
{
    // The offset must be known to lie inside the buffer before it is subtracted, or the unsigned
    // result could wrap and pass for plenty of room.
    if (offset < 0 || std::size_t(offset) > buffer.size() || buffer.size() - std::size_t(offset) < size) {
        throw std::out_of_range("write past the end of the message buffer");
    }
    return buffer.subspan(std::size_t(offset), size);
}

void Encoder::RequireWireString(std::string_view text)
{
    // The length travels in 16 bits, so 65536 would go out as 0 with the text still after it.
    if (text.size() > MAX_STRING_BYTES) {
        throw std::length_error("a wire string holds at most 65535 bytes");
    }
}

int Encoder::Count(std::size_t count, int offset, std::span<std::uint8_t> buffer)
{
    if (count > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("a wire array holds at most 2^31 - 1 elements");
    }
    return Int(std::int32_t(count), offset, buffer);
}

template <class Element, class Write>
int Encoder::FixedArray(std::span<const Element> input, std::size_t elementSize, Write write, int offset,
    std::span<std::uint8_t> buffer)
{
    // Three ints need 4 + 4 * 3 = 16 bytes, checked here at once before the count is written.
    Destination(buffer, offset, WireSize::COUNT + elementSize * input.size());
    offset = Count(input.size(), offset, buffer);
    for (const Element& element : input) {
        offset = write(element, offset, buffer);
    }
    return offset;
}

// The slice's length decides how many low bytes are written: 0x12345678 gives 78 56 34 12 in four
// bytes and 78 56 34 in three.
void Encoder::LittleEndian(std::uint64_t value, std::span<std::uint8_t> destination)
{
    for (std::uint8_t& byte : destination) {
        byte = std::uint8_t(value);
        value >>= 8;
    }
}

} // namespace Kestrel
