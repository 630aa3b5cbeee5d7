#include "net/Encoder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Kestrel {

namespace {

constexpr std::size_t INT_BYTES = 4;
constexpr std::size_t LONG_BYTES = 8;
constexpr std::size_t STRING_LENGTH_BYTES = 2;
constexpr std::size_t INPUT_DATA_BYTES = 6;

int After(int offset, std::size_t size)
{
    return offset + int(size);
}

} // namespace

int Encoder::Byte(std::uint8_t input, int offset, std::span<std::uint8_t> buffer)
{
    Destination(buffer, offset, 1)[0] = input;
    return offset + 1;
}

int Encoder::Int(std::int32_t input, int offset, std::span<std::uint8_t> buffer)
{
    LittleEndian(std::uint32_t(input), Destination(buffer, offset, INT_BYTES));
    return After(offset, INT_BYTES);
}

int Encoder::Long(std::int64_t input, int offset, std::span<std::uint8_t> buffer)
{
    LittleEndian(std::uint64_t(input), Destination(buffer, offset, LONG_BYTES));
    return After(offset, LONG_BYTES);
}

int Encoder::String(std::string_view input, int offset, std::span<std::uint8_t> buffer)
{
    if (input.size() > MAX_STRING_BYTES) {
        throw std::length_error("a wire string holds at most 65535 bytes");
    }
    auto destination = Destination(buffer, offset, STRING_LENGTH_BYTES + input.size());
    LittleEndian(input.size(), destination.first(STRING_LENGTH_BYTES));
    std::copy(input.begin(), input.end(), destination.begin() + STRING_LENGTH_BYTES);
    return After(offset, destination.size());
}

int Encoder::IntArray(std::span<const std::int32_t> input, int offset, std::span<std::uint8_t> buffer)
{
    Destination(buffer, offset, INT_BYTES + INT_BYTES * input.size());
    offset = Count(input.size(), offset, buffer);
    for (std::int32_t value : input) {
        offset = Int(value, offset, buffer);
    }
    return offset;
}

int Encoder::LongArray(std::span<const std::int64_t> input, int offset, std::span<std::uint8_t> buffer)
{
    Destination(buffer, offset, INT_BYTES + LONG_BYTES * input.size());
    offset = Count(input.size(), offset, buffer);
    for (std::int64_t value : input) {
        offset = Long(value, offset, buffer);
    }
    return offset;
}

int Encoder::StringArray(std::span<const std::string> input, int offset, std::span<std::uint8_t> buffer)
{
    std::size_t size = INT_BYTES;
    for (const std::string& value : input) {
        if (value.size() > MAX_STRING_BYTES) {
            throw std::length_error("a wire string holds at most 65535 bytes");
        }
        size += STRING_LENGTH_BYTES + value.size();
    }
    Destination(buffer, offset, size);
    offset = Count(input.size(), offset, buffer);
    for (const std::string& value : input) {
        offset = String(value, offset, buffer);
    }
    return offset;
}

int Encoder::ByteArray(std::span<const std::uint8_t> input, int offset, std::span<std::uint8_t> buffer)
{
    Destination(buffer, offset, INT_BYTES + input.size());
    offset = Count(input.size(), offset, buffer);
    std::copy(input.begin(), input.end(), buffer.begin() + offset);
    return After(offset, input.size());
}

int Encoder::InputData(const Kestrel::InputData& input, int offset, std::span<std::uint8_t> buffer)
{
    auto destination = Destination(buffer, offset, INPUT_DATA_BYTES);
    LittleEndian(std::uint32_t(input.step), destination.first(3));
    destination[3] = input.slot;
    LittleEndian(input.input, destination.last(2));
    return After(offset, INPUT_DATA_BYTES);
}

int Encoder::InputDataArray(std::span<const Kestrel::InputData> input, int offset, std::span<std::uint8_t> buffer)
{
    Destination(buffer, offset, INT_BYTES + INPUT_DATA_BYTES * input.size());
    offset = Count(input.size(), offset, buffer);
    for (const Kestrel::InputData& record : input) {
        offset = InputData(record, offset, buffer);
    }
    return offset;
}

std::span<std::uint8_t> Encoder::Destination(std::span<std::uint8_t> buffer, int offset, std::size_t size)
{
    if (offset < 0 || std::size_t(offset) > buffer.size() || buffer.size() - std::size_t(offset) < size) {
        throw std::out_of_range("write past the end of the message buffer");
    }
    return buffer.subspan(std::size_t(offset), size);
}

int Encoder::Count(std::size_t count, int offset, std::span<std::uint8_t> buffer)
{
    if (count > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("a wire array holds at most 2^31 - 1 elements");
    }
    return Int(std::int32_t(count), offset, buffer);
}

void Encoder::LittleEndian(std::uint64_t value, std::span<std::uint8_t> destination)
{
    for (std::uint8_t& byte : destination) {
        byte = std::uint8_t(value);
        value >>= 8;
    }
}

} // namespace Kestrel
