/*
 * Turns a replay file into a list of segments, each with its start state, input words and hashes.
 * Read loads the whole file, and Parse checks the header, has the rest decompressed in one go and
 * walks the result record by record with a Cursor. ReadRecord gives each payload a Cursor of its
 * own and adds to the Replay, mostly to its latest segment, so the order of records matters. A
 * recording that merely stops early is kept up to its last whole record, while one that
 * contradicts itself throws Error.
 */
#include "netplay/ReplayReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The decompressed records; a stream that was cut off gives what it holds up to there.
struct Content {
    std::vector<std::uint8_t> bytes;
    // The stream ended as a finished file's does, its checksum right.
    bool ended = false;
};

Content Inflate(std::span<const std::uint8_t> compressed)
{
    z_stream stream{};
    inflateInit(&stream);
    // Without ZLIB_CONST zlib declares next_in as non-const, but inflate only reads from it.
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = uInt(compressed.size());
    Content content;
    std::array<std::uint8_t, 65536> chunk{};
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = uInt(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        // Only the filled part of the chunk is taken: 100000 bytes of content come as 65536 and
        // then 34464, the second time with avail_out at 31072.
        content.bytes.insert(content.bytes.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        // Checked after each chunk, so a small file that expands enormously is stopped at most one
        // chunk past the limit.
        if (content.bytes.size() > ReplayReader::MAX_CONTENT) {
            inflateEnd(&stream);
            throw ReplayReader::Error("the recording is larger than any game's");
        }
    }
    inflateEnd(&stream);
    // Z_DATA_ERROR also covers a wrong checksum at the end of the stream.
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR) {
        throw ReplayReader::Error("the recording is damaged (its compressed data does not decode)");
    }
    // Otherwise Z_STREAM_END, or Z_BUF_ERROR: the input ran out, as in a file cut off.
    content.ended = result == Z_STREAM_END;
    return content;
}

// Reads forward through bytes it does not own, which must outlive it and any span that Bytes
// returns. Reads pass through Need first, so one that is too long throws and leaves the position
// where it was.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Written as a subtraction because m_at + count could wrap round for a huge count; m_at never
    // exceeds the size, so the difference cannot.
    bool Has(std::size_t count) const { return m_bytes.size() - m_at >= count; }
    // Lowest byte first: 0x10 0x27 gives 0x10 | 0x27 << 8, which is 10000. Each byte is widened
    // before the shift, as the eighth one moves up by 56 bits.
    std::uint64_t Number(int size)
    {
        Need(std::size_t(size));
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value |= std::uint64_t(m_bytes[m_at++]) << (8 * i);
        }
        return value;
    }
    std::span<const std::uint8_t> Bytes(std::size_t count)
    {
        Need(count);
        std::span<const std::uint8_t> bytes = m_bytes.subspan(m_at, count);
        m_at += count;
        return bytes;
    }
    // A 16-bit length and then that many bytes; length 0 gives an empty string.
    std::string Text()
    {
        std::span<const std::uint8_t> bytes = Bytes(std::size_t(Number(2)));
        return {bytes.begin(), bytes.end()};
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    void Need(std::size_t count) const
    {
        if (!Has(count)) {
            throw ReplayReader::Error("a record of the recording is shorter than its contents");
        }
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

std::int32_t StepOf(Cursor& cursor)
{
    auto step = std::int32_t(cursor.Number(4));
    if (step < 0) {
        throw ReplayReader::Error("the recording names a negative step");
    }
    return step;
}

// The reference holds only until the next segment is added, which may move the list's elements.
ReplayReader::Segment& Current(ReplayReader::Replay& replay)
{
    if (replay.segments.empty()) {
        throw ReplayReader::Error("the recording has play before its start");
    }
    return replay.segments.back();
}

void ReadInput(Cursor& payload, std::size_t size, ReplayReader::Replay& replay)
{
    ReplayReader::Segment& segment = Current(replay);
    // Number runs first and throws on fewer than 4 bytes, so size - 4 cannot wrap. A step takes 8
    // bytes, so 60 steps make a payload of 484.
    if (payload.Number(4) != std::uint64_t(segment.EndStep()) || (size - 4) % (2 * ReplayFormat::SLOTS) != 0) {
        throw ReplayReader::Error("the recording's input does not follow on from the step before");
    }
    while (!payload.AtEnd()) {
        ReplayFormat::Words words{};
        for (std::uint16_t& word : words) {
            word = std::uint16_t(payload.Number(2));
        }
        segment.steps.push_back(words);
    }
}

// One record; false for the end of the game.
bool ReadRecord(ReplayFormat::Record type, std::span<const std::uint8_t> bytes, ReplayReader::Replay& replay)
{
    Cursor payload(bytes);
    // Stays true until a Game record is read, which works only because an empty ROM name is
    // refused below.
    bool first = replay.game.romName.empty() && replay.segments.empty();
    if ((type == ReplayFormat::Record::Game) != first) {
        throw ReplayReader::Error(first ? "the recording does not begin with its game" : "the recording names its game twice");
    }
    switch (type) {
    case ReplayFormat::Record::Game:
        replay.game.romName = payload.Text();
        replay.game.romFile = payload.Text();
        replay.game.coreName = payload.Text();
        replay.game.coreVersion = payload.Text();
        replay.game.coreFile = payload.Text();
        replay.game.startedAt = std::int64_t(payload.Number(8));
        if (replay.game.romName.empty()) {
            throw ReplayReader::Error("the recording names no game");
        }
        break;
    case ReplayFormat::Record::Start: {
        ReplayReader::Segment segment;
        segment.firstStep = StepOf(payload);
        // StepOf has already taken 4 bytes, so the subtraction cannot wrap; the rest of the
        // payload, possibly nothing, is the state.
        std::span<const std::uint8_t> state = payload.Bytes(bytes.size() - 4);
        segment.state.assign(state.begin(), state.end());
        replay.segments.push_back(std::move(segment));
        break;
    }
    case ReplayFormat::Record::Input:
        ReadInput(payload, bytes.size(), replay);
        break;
    case ReplayFormat::Record::Hash: {
        ReplayReader::Segment& segment = Current(replay);
        std::int32_t step = StepOf(payload);
        // Keeps the hashes in step order and within the segment's steps or at their end, which
        // ReplayPlayer relies on to reach each of them.
        if (step != segment.EndStep()) {
            throw ReplayReader::Error("the recording has a hash out of its place, for step " + std::to_string(step));
        }
        segment.hashes.emplace_back(step, std::uint32_t(payload.Number(4)));
        break;
    }
    case ReplayFormat::Record::End:
        // Called for its check and to use up the payload, which would otherwise be refused as too
        // long.
        StepOf(payload);
        break;
    default:
        throw ReplayReader::Error("the recording holds a record of a kind this version does not know (" + std::to_string(int(type)) + ")");
    }
    if (!payload.AtEnd()) {
        throw ReplayReader::Error("a record of the recording is longer than its contents");
    }
    return type != ReplayFormat::Record::End;
}

} // namespace

ReplayReader::Replay ReplayReader::Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw Error("cannot read " + file.string());
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Parse(bytes);
}

ReplayReader::Replay ReplayReader::Parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < ReplayFormat::HEADER_SIZE || !std::equal(ReplayFormat::MAGIC.begin(), ReplayFormat::MAGIC.end(), bytes.begin())) {
        throw Error("this is not a Kestrel replay");
    }
    // Little-endian, so the bytes 1 and 0 are version 1.
    unsigned version = bytes[4] | unsigned(bytes[5]) << 8;
    if (version != ReplayFormat::VERSION) {
        throw Error("the replay has format version " + std::to_string(version) + "; this program reads version " +
                    std::to_string(ReplayFormat::VERSION));
    }
    Content content = Inflate(bytes.subspan(ReplayFormat::HEADER_SIZE));
    Cursor records(content.bytes);
    Replay replay;
    // A record's type and length take 5 bytes; fewer left over count as a cut, not as an error.
    while (records.Has(5)) {
        auto type = ReplayFormat::Record(records.Number(1));
        auto size = std::size_t(records.Number(4));
        // Comes before the check for a cut, so that an impossible length is reported instead of
        // passing for a file that stops early.
        if (size > ReplayFormat::MAX_RECORD) {
            throw Error("the recording holds a record too large to be one");
        }
        if (!records.Has(size)) {
            // Cut off inside its last record.
            break;
        }
        if (!ReadRecord(type, records.Bytes(size), replay)) {
            if (!records.AtEnd()) {
                throw Error("the recording goes on after its end");
            }
            // A file cut off in the stream's last bytes holds the whole game, unchecked.
            replay.complete = content.ended;
            break;
        }
    }
    // A returned Replay therefore has at least one segment, and ReplayPlayer enters the first
    // without checking.
    if (replay.segments.empty()) {
        throw Error(replay.game.romName.empty() ? "the recording was cut off before its game was named"
                                                : "the recording was cut off before its game began");
    }
    return replay;
}
