/*
 * Writes a recording as a short plain header followed by one zlib stream of typed records. Create
 * opens the file and writes the game's description; Start then sets the step from which Step and
 * Hash must go on without a gap, and Finish closes the stream. Inputs gather in m_pending until a
 * full batch, a hash, a new start or the end sends them out, so records stand in the order of
 * play. Records made after creation share one payload buffer, so pending input has to go out
 * before another record is filled in.
 */
#include "netplay/ReplayWriter.h"

#include "engine/OakUtils.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <system_error>

namespace {

// Lowest byte first, whatever the machine's own byte order: 0x1234 in 2 bytes is appended as 0x34,
// 0x12.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text)
{
    // The length has only 2 bytes, so longer text is cut to 65535 to keep the two in agreement.
    std::size_t size = std::min<std::size_t>(text.size(), 0xFFFF);
    Put(out, size, 2);
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(size));
}

// The ROM set's name as it may stand in a file name; it can come from a server.
std::string FileNamePart(const std::string& romName)
{
    std::string part;
    for (char c : romName.substr(0, 40)) {
        part += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    }
    return part.empty() ? "game" : part;
}

std::string TimeStamp(std::time_t now)
{
    // UTC in fixed-width fields, so sorting by name sorts by time, which Prune relies on.
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &parts);
    return text.data();
}

} // namespace

std::unique_ptr<ReplayWriter> ReplayWriter::Create(const std::filesystem::path& folder, const ReplayFormat::Game& game)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string stem = TimeStamp(std::time_t(game.startedAt));
    for (int sequence = 0; sequence < 100; ++sequence) {
        std::array<char, 12> number{};
        std::snprintf(number.data(), number.size(), "%02d", sequence);
        std::filesystem::path path = folder / (stem + "-" + number.data() + "-" + FileNamePart(game.romName) + EXTENSION);
        // "x": never overwrite another recording.
        if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
            std::unique_ptr<ReplayWriter> writer(new ReplayWriter(file, path));
            std::vector<std::uint8_t> payload;
            PutText(payload, game.romName);
            PutText(payload, game.romFile);
            PutText(payload, game.coreName);
            PutText(payload, game.coreVersion);
            PutText(payload, game.coreFile);
            Put(payload, std::uint64_t(game.startedAt), 8);
            writer->WriteRecord(ReplayFormat::Record::Game, payload);
            return writer;
        }
        // Only a taken name is worth the next number; other errors would most likely meet that one
        // too.
        if (errno != EEXIST) {
            break;
        }
    }
    OakUtils::LogError("This game is not recorded: no replay file can be made in " + folder.string());
    return nullptr;
}

void ReplayWriter::Prune(const std::filesystem::path& folder, std::size_t keep)
{
    std::vector<std::filesystem::path> recordings;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && entry.path().extension() == EXTENSION) {
            recordings.push_back(entry.path());
        }
    }
    // The names begin with the time the game started.
    std::sort(recordings.begin(), recordings.end());
    // The oldest are in front: of 5 recordings with `keep` 3, indexes 0 and 1 go. A subtraction,
    // size less `keep`, would wrap around when there are fewer than `keep`.
    for (std::size_t i = 0; i + keep < recordings.size(); ++i) {
        std::filesystem::remove(recordings[i], error);
    }
}

ReplayWriter::ReplayWriter(std::FILE* file, std::filesystem::path path)
    : m_out(file)
    , m_file(std::move(path))
    , m_stream(std::make_unique<z_stream_s>())
{
    // make_unique zeroed the struct, and zlib takes null allocator fields as a request for its
    // default ones.
    deflateInit(m_stream.get(), Z_DEFAULT_COMPRESSION);
    // A game in play allocates nothing for its recording.
    m_pending.reserve(std::size_t(STEPS_PER_RECORD));
    m_payload.reserve(PAYLOAD_RESERVE);
    // Magic and version stay outside the compressed stream, so they can be checked before anything
    // is inflated.
    std::fwrite(ReplayFormat::MAGIC.data(), 1, ReplayFormat::MAGIC.size(), m_out);
    std::array<std::uint8_t, 2> version = {std::uint8_t(ReplayFormat::VERSION), std::uint8_t(ReplayFormat::VERSION >> 8)};
    std::fwrite(version.data(), 1, version.size(), m_out);
}

ReplayWriter::~ReplayWriter()
{
    // No End record is written here, which is what sets an unfinished recording apart.
    if (!m_finished) {
        WritePendingInput();
        Deflate({}, Z_SYNC_FLUSH);
    }
    deflateEnd(m_stream.get());
    std::fclose(m_out);
}

void ReplayWriter::Start(std::int32_t step, std::span<const std::uint8_t> state)
{
    // Steps of the stretch before must go out under their own numbers, before m_firstPending
    // changes.
    WritePendingInput();
    std::vector<std::uint8_t>& payload = Payload();
    Put(payload, std::uint32_t(step), 4);
    payload.insert(payload.end(), state.begin(), state.end());
    WriteRecord(ReplayFormat::Record::Start, payload);
    Deflate({}, Z_SYNC_FLUSH);
    m_firstPending = step;
    m_started = true;
}

void ReplayWriter::Step(std::int32_t step, const ReplayFormat::Words& words)
{
    // A record stores only its first step number, so a gap or repeat would shift the inputs after
    // it. After Start(100), step 100 is taken and then 101; a second 100 is dropped.
    if (!m_started || m_finished || step != NextStep()) {
        return;
    }
    m_pending.push_back(words);
    if (std::int32_t(m_pending.size()) >= STEPS_PER_RECORD) {
        WritePendingInput();
        Deflate({}, Z_SYNC_FLUSH);
    }
}

void ReplayWriter::Hash(std::int32_t step, std::uint32_t hash)
{
    if (!m_started || m_finished || step != NextStep()) {
        return;
    }
    // Puts the hash behind the inputs that led to its state, even if the batch is short: with 30
    // steps pending from 100, a hash for 130 writes those first, and NextStep stays 130.
    WritePendingInput();
    std::vector<std::uint8_t>& payload = Payload();
    Put(payload, std::uint32_t(step), 4);
    Put(payload, hash, 4);
    WriteRecord(ReplayFormat::Record::Hash, payload);
}

void ReplayWriter::Finish()
{
    if (m_finished) {
        return;
    }
    WritePendingInput();
    std::vector<std::uint8_t>& payload = Payload();
    Put(payload, std::uint32_t(NextStep()), 4);
    WriteRecord(ReplayFormat::Record::End, payload);
    // Z_FINISH ends the zlib stream; m_finished then keeps Step, Hash and the destructor from
    // adding to it.
    Deflate({}, Z_FINISH);
    m_finished = true;
}

std::vector<std::uint8_t>& ReplayWriter::Payload()
{
    m_payload.clear();
    return m_payload;
}

void ReplayWriter::WritePendingInput()
{
    if (m_pending.empty()) {
        return;
    }
    std::vector<std::uint8_t>& payload = Payload();
    // The number of steps isn't stored; it follows from the payload's length, at 2 bytes a word
    // after these 4.
    Put(payload, std::uint32_t(m_firstPending), 4);
    for (const ReplayFormat::Words& words : m_pending) {
        for (std::uint16_t word : words) {
            Put(payload, word, 2);
        }
    }
    WriteRecord(ReplayFormat::Record::Input, payload);
    m_firstPending += std::int32_t(m_pending.size());
    m_pending.clear();
}

void ReplayWriter::WriteRecord(ReplayFormat::Record type, std::span<const std::uint8_t> payload)
{
    // The size goes lowest byte first: 300 bytes are written as 0x2C, 0x01, 0, 0.
    std::array<std::uint8_t, 5> head = {std::uint8_t(type), std::uint8_t(payload.size()), std::uint8_t(payload.size() >> 8),
                                        std::uint8_t(payload.size() >> 16), std::uint8_t(payload.size() >> 24)};
    Deflate(head, Z_NO_FLUSH);
    Deflate(payload, Z_NO_FLUSH);
}

void ReplayWriter::Deflate(std::span<const std::uint8_t> bytes, int flush)
{
    std::array<std::uint8_t, 16384> chunk{};
    m_stream->next_in = const_cast<Bytef*>(bytes.data());
    m_stream->avail_in = uInt(bytes.size());
    // A full chunk means zlib may hold more output, so it is called again until it leaves room to
    // spare.
    do {
        m_stream->next_out = chunk.data();
        m_stream->avail_out = uInt(chunk.size());
        deflate(m_stream.get(), flush);
        std::fwrite(chunk.data(), 1, chunk.size() - m_stream->avail_out, m_out);
    } while (m_stream->avail_out == 0);
    // The zlib flush only gets the bytes into stdio's buffer; fflush hands them to the system,
    // where they outlive a crash of the program.
    if (flush != Z_NO_FLUSH) {
        std::fflush(m_out);
    }
}
