/*
 * Turns bytes into values in layers. Bytes makes the range check and returns a slice, LittleEndian
 * joins a slice into a number, and the public readers cast that number or hand text to Utf8.
 * Arrays first pass through Count, which rejects a count that the remaining bytes cannot hold. The
 * offset each read returns is where the next one starts, and a failure is passed up at once.
 */
#include "net/Decoder.h"

#include "net/WireSize.h"

#include <unicode/utf8.h>

#include <limits>

namespace Kestrel {

namespace {

// The longest UTF-8 form of U+FFFD, which replaces one invalid byte.
constexpr std::size_t REPLACEMENT_BYTES = 3;

// U8_NEXT moves i past at least one byte each time and makes c negative for an ill-formed
// sequence.
bool IsValidUtf8(std::span<const std::uint8_t> bytes)
{
    std::int32_t length = std::int32_t(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes.data(), i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::string WithReplacements(std::span<const std::uint8_t> bytes)
{
    // Room for the worst case, as the append below does not check it: each byte invalid and turned
    // into three. The bytes 41 FF get 6 bytes of room and write 1 + 3, so the text is then cut to
    // 4.
    std::string text(bytes.size() * REPLACEMENT_BYTES, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(text.data());
    std::int32_t length = std::int32_t(bytes.size());
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes.data(), i, length, c);
        U8_APPEND_UNSAFE(out, written, c);
    }
    text.resize(std::size_t(written));
    return text;
}

} // namespace

std::optional<int> Decoder::Byte(Source source, int offset, std::uint8_t& output)
{
    auto bytes = Bytes(source, offset, WireSize::BYTE);
    if (!bytes) {
        return std::nullopt;
    }
    output = (*bytes)[0];
    return offset + 1;
}

std::optional<int> Decoder::Int(Source source, int offset, std::int32_t& output)
{
    auto bytes = Bytes(source, offset, WireSize::INT);
    if (!bytes) {
        return std::nullopt;
    }
    // Going through 32 unsigned bits restores the sign: FF FF FF FF is 4294967295 and becomes -1.
    output = std::int32_t(std::uint32_t(LittleEndian(*bytes)));
    return offset + int(WireSize::INT);
}

std::optional<int> Decoder::Long(Source source, int offset, std::int64_t& output)
{
    auto bytes = Bytes(source, offset, WireSize::LONG);
    if (!bytes) {
        return std::nullopt;
    }
    output = std::int64_t(LittleEndian(*bytes));
    return offset + int(WireSize::LONG);
}

std::optional<int> Decoder::String(Source source, int offset, std::string& output)
{
    auto lengthBytes = Bytes(source, offset, WireSize::STRING_LENGTH);
    if (!lengthBytes) {
        return std::nullopt;
    }
    return Utf8(source, offset + int(WireSize::STRING_LENGTH), std::size_t(LittleEndian(*lengthBytes)), output);
}

std::optional<int> Decoder::IntArray(Source source, int offset, std::vector<std::int32_t>& output)
{
    return CountedArray(source, offset, WireSize::INT, &Decoder::Int, output);
}

std::optional<int> Decoder::LongArray(Source source, int offset, std::vector<std::int64_t>& output)
{
    return CountedArray(source, offset, WireSize::LONG, &Decoder::Long, output);
}

std::optional<int> Decoder::StringArray(Source source, int offset, std::vector<std::string>& output)
{
    // An empty string is only its length, so that is the least an element can take.
    return CountedArray(source, offset, WireSize::STRING_LENGTH, &Decoder::String, output);
}

std::optional<int> Decoder::ByteArray(Source source, int offset, std::vector<std::uint8_t>& output)
{
    std::size_t count = 0;
    auto next = Count(source, offset, WireSize::BYTE, count);
    if (!next) {
        return std::nullopt;
    }
    // Count has already proved that the source holds these bytes.
    auto bytes = source.subspan(std::size_t(*next), count);
    output.assign(bytes.begin(), bytes.end());
    return *next + int(count);
}

std::optional<int> Decoder::InputData(Source source, int offset, Kestrel::InputData& output)
{
    auto bytes = Bytes(source, offset, WireSize::INPUT_DATA);
    if (!bytes) {
        return std::nullopt;
    }
    output = {};
    // Three bytes with no sign: 01 02 00 gives 1 + 2 * 256 = 513.
    output.step = std::int32_t(LittleEndian(bytes->first(3)));
    output.slot = (*bytes)[3];
    output.input = std::uint16_t(LittleEndian(bytes->last(2)));
    return offset + int(WireSize::INPUT_DATA);
}

std::optional<int> Decoder::InputDataArray(Source source, int offset, std::vector<Kestrel::InputData>& output)
{
    return CountedArray(source, offset, WireSize::INPUT_DATA, &Decoder::InputData, output);
}

std::optional<int> Decoder::Utf8(Source source, int offset, std::size_t length, std::string& output)
{
    auto bytes = Bytes(source, offset, length);
    if (!bytes) {
        return std::nullopt;
    }
    if (IsValidUtf8(*bytes)) {
        output.assign(bytes->begin(), bytes->end());
    } else {
        output = WithReplacements(*bytes);
    }
    return offset + int(length);
}

std::optional<Decoder::Source> Decoder::Bytes(Source source, int offset, std::size_t size)
{
    // The offset is compared with the size before it is subtracted, as the unsigned difference
    // could otherwise wrap. In 10 bytes, a read of 4 at offset 8 finds 2 left and gives none,
    // while a read of 0 at offset 10 succeeds.
    if (offset < 0 || std::size_t(offset) > source.size() || source.size() - std::size_t(offset) < size) {
        return std::nullopt;
    }
    // Offsets are ints: a value that would end beyond their range cannot be read.
    if (size > std::size_t(std::numeric_limits<int>::max() - offset)) {
        return std::nullopt;
    }
    return source.subspan(std::size_t(offset), size);
}

std::optional<int> Decoder::Count(Source source, int offset, std::size_t minElementSize, std::size_t& count)
{
    std::int32_t claimed = 0;
    auto next = Int(source, offset, claimed);
    // The sign is tested before the cast to size_t. A count of 1000 ints with 12 bytes left asks
    // for 4000 and fails; a good count returns the offset of the first element.
    if (!next || claimed < 0 || !Bytes(source, *next, std::size_t(claimed) * minElementSize)) {
        return std::nullopt;
    }
    count = std::size_t(claimed);
    return next;
}

std::uint64_t Decoder::LittleEndian(Source bytes)
{
    std::uint64_t value = 0;
    // Goes from the last byte down, so that the first ends up lowest: 34 12 gives 0x12, then
    // 0x1234. No bytes give 0.
    for (std::size_t k = bytes.size(); k-- > 0;) {
        value = value << 8 | bytes[k];
    }
    return value;
}

} // namespace Kestrel
