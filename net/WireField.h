/*
 * Maps a C++ field type to its wire form through three overload sets. WireMessage adds up SizeOf
 * to allocate the buffer, then passes the fields in order to Write, or to Read when decoding,
 * feeding each returned offset into the next call. SizeOf and Write must therefore agree for every
 * type, and a new field type needs an overload in all three sets.
 */
#pragma once

#include "net/Decoder.h"
#include "net/Encoder.h"
#include "net/InputData.h"
#include "net/WireSize.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kestrel {

// How each type of message field travels: its encoded size and its encoder and decoder,
// chosen by overload so that a message lists only its fields.
class WireField {
public:
    using Buffer = std::span<std::uint8_t>;
    using Source = Decoder::Source;

    // Every int and string array of the protocol holds one element per player slot, so a
    // larger count is refused before anything is allocated: a false count of empty
    // strings would otherwise cost 16 times the message's size.
    static constexpr std::size_t MAX_SLOTS = 4;

    // The fixed-size types are told apart by type alone; the value plays no part.
    static constexpr int SizeOf(std::uint8_t) { return int(WireSize::BYTE); }
    static constexpr int SizeOf(std::int32_t) { return int(WireSize::INT); }
    static constexpr int SizeOf(std::int64_t) { return int(WireSize::LONG); }
    static constexpr int SizeOf(const InputData&) { return int(WireSize::INPUT_DATA); }
    // Counts the bytes of the string, not its characters: a two-byte UTF-8 letter adds 2 to
    // STRING_LENGTH.
    static int SizeOf(const std::string& value) { return int(WireSize::STRING_LENGTH + value.size()); }
    template <class Element>
    static int SizeOf(const std::vector<Element>& values)
    {
        // The count comes first, then each element at its own size: {"ab", ""} gives COUNT + 2 *
        // STRING_LENGTH + 2.
        int size = int(WireSize::COUNT);
        for (const Element& value : values) {
            size += SizeOf(value);
        }
        return size;
    }
    // Preferred to the template for a byte vector, since a non-template wins an equal match; the
    // size then needs no loop.
    static int SizeOf(const std::vector<std::uint8_t>& values) { return int(WireSize::COUNT + values.size()); }

    // Each Write returns the offset just past what it wrote, where the next field starts: an int
    // written at offset 1 yields 1 + INT.
    static int Write(std::uint8_t value, int offset, Buffer buffer) { return Encoder::Byte(value, offset, buffer); }
    static int Write(std::int32_t value, int offset, Buffer buffer) { return Encoder::Int(value, offset, buffer); }
    static int Write(std::int64_t value, int offset, Buffer buffer) { return Encoder::Long(value, offset, buffer); }
    static int Write(const std::string& value, int offset, Buffer buffer)
    {
        return Encoder::String(value, offset, buffer);
    }
    static int Write(const InputData& value, int offset, Buffer buffer)
    {
        return Encoder::InputData(value, offset, buffer);
    }
    static int Write(const std::vector<std::int32_t>& values, int offset, Buffer buffer)
    {
        return Encoder::IntArray(values, offset, buffer);
    }
    static int Write(const std::vector<std::string>& values, int offset, Buffer buffer)
    {
        return Encoder::StringArray(values, offset, buffer);
    }
    static int Write(const std::vector<std::uint8_t>& values, int offset, Buffer buffer)
    {
        return Encoder::ByteArray(values, offset, buffer);
    }
    static int Write(const std::vector<InputData>& values, int offset, Buffer buffer)
    {
        return Encoder::InputDataArray(values, offset, buffer);
    }

    // Each Read returns the offset past the field, or none, at which WireMessage stops reading.
    // The value is taken by non-const reference, so a field's type must match an overload exactly;
    // no integer conversion can pick a wrong width.
    static std::optional<int> Read(Source source, int offset, std::uint8_t& value)
    {
        return Decoder::Byte(source, offset, value);
    }
    static std::optional<int> Read(Source source, int offset, std::int32_t& value)
    {
        return Decoder::Int(source, offset, value);
    }
    static std::optional<int> Read(Source source, int offset, std::int64_t& value)
    {
        return Decoder::Long(source, offset, value);
    }
    static std::optional<int> Read(Source source, int offset, std::string& value)
    {
        return Decoder::String(source, offset, value);
    }
    static std::optional<int> Read(Source source, int offset, InputData& value)
    {
        return Decoder::InputData(source, offset, value);
    }
    static std::optional<int> Read(Source source, int offset, std::vector<std::int32_t>& values)
    {
        // With MAX_SLOTS at 4, a count of 4 is within the limit and 5 is refused.
        return Decoder::CountedArray(source, offset, WireSize::INT, &Decoder::Int, values, MAX_SLOTS);
    }
    static std::optional<int> Read(Source source, int offset, std::vector<std::string>& values)
    {
        // Strings vary in length, so the element size given is that of an empty one, its length
        // prefix alone.
        return Decoder::CountedArray(source, offset, WireSize::STRING_LENGTH, &Decoder::String, values, MAX_SLOTS);
    }
    static std::optional<int> Read(Source source, int offset, std::vector<std::uint8_t>& values)
    {
        // No slot limit is passed here or for the InputData array below, as MAX_SLOTS covers just
        // the arrays with one element per player.
        return Decoder::ByteArray(source, offset, values);
    }
    static std::optional<int> Read(Source source, int offset, std::vector<InputData>& values)
    {
        return Decoder::InputDataArray(source, offset, values);
    }
};

} // namespace Kestrel
