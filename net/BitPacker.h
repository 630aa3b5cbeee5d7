#pragma once

#include "engine/ThreadSafeQueue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrel {

// A sequential little-endian reader that keeps its own read position, for code that
// reads a buffer front to back. Packers are pooled so that steady reading allocates
// nothing but the values it returns: take one with GetSharedInstance(); dropping the
// handle (or resetting it) is the recycle that puts it back. Its strings carry a 4-byte
// length, unlike the 2-byte one of Encoder and Decoder. Each reader gives none, and
// leaves the position where it was, when the data does not hold the whole value.
class BitPacker {
public:
    static constexpr int SHARED_BUFFER_SIZE = 2048;

    struct Recycler {
        void operator()(BitPacker* packer) const;
    };
    using SharedInstance = std::unique_ptr<BitPacker, Recycler>;

    // Fills the pool with new packers until it holds at least `poolSize`.
    static void InitPool(int poolSize);
    // A packer from the pool, or a new one when the pool is empty.
    static SharedInstance GetSharedInstance();
    static std::size_t IdlePackerCount();

    // Reads `buffer` from `dataOffset`; reads stop at dataOffset + dataLength or at the
    // end of the buffer, whichever comes first. The buffer must outlive the reading.
    void TargetByteBuffer(std::span<const std::uint8_t> buffer, int dataOffset, int dataLength);
    // The packer's own buffer, which it reads after a recycle, for filling in place.
    std::span<std::uint8_t> SharedBuffer() { return m_sharedBuffer; }
    int Position() const { return m_dataOffset; }

    std::optional<std::uint8_t> GetByte();
    std::optional<std::int32_t> GetInt();
    std::optional<std::int64_t> GetLong();
    std::optional<std::string> GetString();
    std::optional<std::vector<std::uint8_t>> GetByteArray();
    std::optional<std::vector<std::int32_t>> GetIntArray();
    std::optional<std::vector<std::int64_t>> GetLongArray();
    std::optional<std::vector<std::string>> GetStringArray();

    static constexpr int SizeOf(std::uint8_t) { return 1; }
    static constexpr int SizeOf(std::int32_t) { return 4; }
    static constexpr int SizeOf(std::int64_t) { return 8; }
    static int SizeOf(std::span<const std::uint8_t> input) { return int(input.size()) + 4; }
    static int SizeOf(std::span<const std::int32_t> input) { return 4 * int(input.size()) + 4; }
    static int SizeOf(std::span<const std::int64_t> input) { return 8 * int(input.size()) + 4; }
    // The UTF-8 byte count plus the 4-byte length.
    static int SizeOf(std::string_view input) { return int(input.size()) + 4; }
    static int SizeOf(std::span<const std::string> input);

private:
    BitPacker();

    static Oak::ThreadSafeQueue<std::unique_ptr<BitPacker>>& SharedPackers();
    void Recycle();
    template <class Value, class Read>
    std::optional<Value> Take(Read read);
    static std::optional<int> ReadString(std::span<const std::uint8_t> source, int offset, std::string& output);
    static std::optional<int> ReadStringArray(
        std::span<const std::uint8_t> source, int offset, std::vector<std::string>& output);

    std::span<const std::uint8_t> m_currentBuffer;
    std::array<std::uint8_t, SHARED_BUFFER_SIZE> m_sharedBuffer{};
    std::int32_t m_dataOffset = 0;
};

} // namespace Kestrel
