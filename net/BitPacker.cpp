/*
 * Reads values front to back by lending Decoder's stateless readers a buffer and a position: each
 * getter goes through Take, which moves the position only after a successful read. Strings go
 * through ReadString instead, as their length is four bytes. GetSharedInstance hands a packer out,
 * the handle's deleter calls Recycle, and the pool owns it again until the next request.
 */
#include "net/BitPacker.h"

#include "net/Decoder.h"

#include <algorithm>

namespace Kestrel {

namespace {

// The least a string can take, the length of an empty one; Decoder rejects false counts by it.
constexpr std::size_t PACKER_STRING_MIN_BYTES = 4;

} // namespace

void BitPacker::Recycler::operator()(BitPacker* packer) const
{
    packer->Recycle();
}

// Only idle packers count, not those handed out. A negative size is raised to 0, since as an
// unsigned number it would be huge.
void BitPacker::InitPool(int poolSize)
{
    while (SharedPackers().Size() < std::size_t(std::max(poolSize, 0))) {
        SharedPackers().Push(std::unique_ptr<BitPacker>(new BitPacker()));
    }
}

BitPacker::SharedInstance BitPacker::GetSharedInstance()
{
    auto idle = SharedPackers().TryPop();
    return SharedInstance(idle ? idle->release() : new BitPacker());
}

std::size_t BitPacker::IdlePackerCount()
{
    return SharedPackers().Size();
}

// The view starts at the buffer's first byte, so Position() counts from there and not from
// dataOffset. With 100 bytes, offset 90 and length 20, the end 110 is cut to 100; the sum is taken
// in 64 bits so that it cannot overflow.
void BitPacker::TargetByteBuffer(std::span<const std::uint8_t> buffer, int dataOffset, int dataLength)
{
    std::int64_t end = std::clamp<std::int64_t>(std::int64_t(dataOffset) + dataLength, 0, std::int64_t(buffer.size()));
    m_currentBuffer = buffer.first(std::size_t(end));
    m_dataOffset = dataOffset;
}

std::optional<std::uint8_t> BitPacker::GetByte()
{
    return Take<std::uint8_t>(&Decoder::Byte);
}

std::optional<std::int32_t> BitPacker::GetInt()
{
    return Take<std::int32_t>(&Decoder::Int);
}

std::optional<std::int64_t> BitPacker::GetLong()
{
    return Take<std::int64_t>(&Decoder::Long);
}

std::optional<std::string> BitPacker::GetString()
{
    return Take<std::string>(&BitPacker::ReadString);
}

std::optional<std::vector<std::uint8_t>> BitPacker::GetByteArray()
{
    return Take<std::vector<std::uint8_t>>(&Decoder::ByteArray);
}

std::optional<std::vector<std::int32_t>> BitPacker::GetIntArray()
{
    return Take<std::vector<std::int32_t>>(&Decoder::IntArray);
}

std::optional<std::vector<std::int64_t>> BitPacker::GetLongArray()
{
    return Take<std::vector<std::int64_t>>(&Decoder::LongArray);
}

std::optional<std::vector<std::string>> BitPacker::GetStringArray()
{
    return Take<std::vector<std::string>>(&BitPacker::ReadStringArray);
}

int BitPacker::SizeOf(std::span<const std::string> input)
{
    // For {"ab", ""}: 4 for the count, then 6 and 4 for the strings, 14 in all.
    int size = 4;
    for (const std::string& text : input) {
        size += SizeOf(std::string_view(text));
    }
    return size;
}

BitPacker::BitPacker()
{
    TargetByteBuffer(m_sharedBuffer, 0, SHARED_BUFFER_SIZE);
}

Oak::ThreadSafeQueue<std::unique_ptr<BitPacker>>& BitPacker::SharedPackers()
{
    static Oak::ThreadSafeQueue<std::unique_ptr<BitPacker>> s_sharedPackers;
    return s_sharedPackers;
}

void BitPacker::Recycle()
{
    // Retargeting comes first: once pushed, the packer may already belong to another thread.
    TargetByteBuffer(m_sharedBuffer, 0, SHARED_BUFFER_SIZE);
    SharedPackers().Push(std::unique_ptr<BitPacker>(this));
}

template <class Value, class Read>
std::optional<Value> BitPacker::Take(Read read)
{
    Value value{};
    auto next = read(m_currentBuffer, m_dataOffset, value);
    if (!next) {
        return std::nullopt;
    }
    m_dataOffset = *next;
    return value;
}

std::optional<int> BitPacker::ReadString(std::span<const std::uint8_t> source, int offset, std::string& output)
{
    std::int32_t length = 0;
    auto next = Decoder::Int(source, offset, length);
    // A negative length must stop here, as the cast to size_t would make it huge.
    if (!next || length < 0) {
        return std::nullopt;
    }
    return Decoder::Utf8(source, *next, std::size_t(length), output);
}

std::optional<int> BitPacker::ReadStringArray(
    std::span<const std::uint8_t> source, int offset, std::vector<std::string>& output)
{
    return Decoder::CountedArray(source, offset, PACKER_STRING_MIN_BYTES, &BitPacker::ReadString, output);
}

} // namespace Kestrel
