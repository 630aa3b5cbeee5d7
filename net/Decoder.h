#pragma once

#include "net/InputData.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kestrel {

// Stateless readers of the wire's primitive forms. Each reads one value from `source`
// at `offset` into `output` and returns the offset just past it, or none when the
// source does not hold the whole value: a read past the end, a negative count, or a
// count or length claiming more than the remaining bytes, which fails before anything
// is allocated. `output` changes only when the read succeeds.
class Decoder {
public:
    using Source = std::span<const std::uint8_t>;

    [[nodiscard]] static std::optional<int> Byte(Source source, int offset, std::uint8_t& output);
    [[nodiscard]] static std::optional<int> Int(Source source, int offset, std::int32_t& output);
    [[nodiscard]] static std::optional<int> Long(Source source, int offset, std::int64_t& output);
    // A 16-bit byte count, then that many bytes of UTF-8.
    [[nodiscard]] static std::optional<int> String(Source source, int offset, std::string& output);
    [[nodiscard]] static std::optional<int> IntArray(Source source, int offset, std::vector<std::int32_t>& output);
    [[nodiscard]] static std::optional<int> LongArray(Source source, int offset, std::vector<std::int64_t>& output);
    [[nodiscard]] static std::optional<int> StringArray(Source source, int offset, std::vector<std::string>& output);
    [[nodiscard]] static std::optional<int> ByteArray(Source source, int offset, std::vector<std::uint8_t>& output);
    // The step comes back in 0 to 16,777,215: only its low 24 bits travel.
    [[nodiscard]] static std::optional<int> InputData(Source source, int offset, Kestrel::InputData& output);
    [[nodiscard]] static std::optional<int> InputDataArray(
        Source source, int offset, std::vector<Kestrel::InputData>& output);

    // `length` bytes as UTF-8 text; invalid sequences become U+FFFD, so the text is
    // always valid UTF-8.
    [[nodiscard]] static std::optional<int> Utf8(Source source, int offset, std::size_t length, std::string& output);

    // An int count, then that many elements, each read by `read`. The count must leave at
    // least `minElementSize` bytes per element and be at most `maxCount`, so that a false
    // count fails before the array is allocated.
    template <class Element>
    [[nodiscard]] static std::optional<int> CountedArray(Source source, int offset, std::size_t minElementSize,
        std::optional<int> (*read)(Source, int, Element&), std::vector<Element>& output,
        std::size_t maxCount = std::numeric_limits<std::size_t>::max())
    {
        std::size_t count = 0;
        auto next = Count(source, offset, minElementSize, count);
        if (!next || count > maxCount) {
            return std::nullopt;
        }
        std::vector<Element> elements(count);
        for (Element& element : elements) {
            next = read(source, *next, element);
            if (!next) {
                return std::nullopt;
            }
        }
        output = std::move(elements);
        return next;
    }

private:
    // The `size` bytes at `offset`, when the source holds them.
    static std::optional<Source> Bytes(Source source, int offset, std::size_t size);
    // An element count that the rest of the source can hold at `minElementSize` bytes
    // per element.
    static std::optional<int> Count(Source source, int offset, std::size_t minElementSize, std::size_t& count);
    static std::uint64_t LittleEndian(Source bytes);
};

} // namespace Kestrel
