/*
 * Checks that replay files survive a trip from writer to reader, and that unusable files are
 * refused for the right reason. One path plays a fixed game into ReplayWriter and reads the file
 * back whole, cut short or unfinished. The other builds records by hand, packs them behind the
 * file header and gives the bytes straight to ReplayReader::Parse, which allows contents in the
 * wrong order or of the wrong length. Inputs are computed from the step number, so expected values
 * are worked out again instead of being stored.
 */
#include "netplay/ReplayReader.h"
#include "netplay/ReplayWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

ReplayFormat::Game SomeGame()
{
    ReplayFormat::Game game;
    game.romName = "gemrush";
    game.romFile = "/roms/gemrush.zip";
    game.coreName = "Kestrel Demo";
    game.coreVersion = "1.0";
    game.coreFile = "/cores/demo.so";
    game.startedAt = 1'800'000'000;
    return game;
}

// Distinct words for each step, so a lost, repeated or shifted step shows up in a comparison. Step
// 77 gives 77, 231, 0 and 65458.
ReplayFormat::Words WordsOf(std::int32_t step)
{
    return {std::uint16_t(step), std::uint16_t(step * 3), 0, std::uint16_t(0xFFFF - step)};
}

Bytes ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A game of 130 steps from step 0, then from a state at step 500 another 70, hashed
// where a second begins; finished unless told otherwise.
std::filesystem::path RecordGame(const std::filesystem::path& folder, bool finish = true)
{
    std::unique_ptr<ReplayWriter> writer = ReplayWriter::Create(folder, SomeGame());
    writer->Start(0, {});
    for (std::int32_t step = 0; step < 130; ++step) {
        // The hash goes in before the input of its own step, so it closes the run of steps before
        // it. Here that happens at 0, 60 and 120; in the second segment only at 540, after 40
        // steps.
        if (step % 60 == 0) {
            writer->Hash(step, 0xABC00000u + std::uint32_t(step));
        }
        writer->Step(step, WordsOf(step));
    }
    writer->Start(500, Bytes(300, 7));
    for (std::int32_t step = 500; step < 570; ++step) {
        if (step % 60 == 0) {
            writer->Hash(step, 0xDEF00000u + std::uint32_t(step));
        }
        writer->Step(step, WordsOf(step));
    }
    // Without this call the writer is simply destroyed when the function returns, which leaves a
    // file with no end mark but with its steps.
    if (finish) {
        writer->Finish();
    }
    return writer->File();
}

// A file of this version holding these records, compressed as one stream.
Bytes FileOf(const Bytes& records, std::uint16_t version = ReplayFormat::VERSION)
{
    // compressBound gives the worst case for the buffer; compress then overwrites size with the
    // length really used, and the resize drops the unused tail.
    uLongf size = compressBound(uLong(records.size()));
    Bytes compressed(size);
    compress(compressed.data(), &size, records.data(), uLong(records.size()));
    compressed.resize(size);
    Bytes file(ReplayFormat::MAGIC.begin(), ReplayFormat::MAGIC.end());
    file.push_back(std::uint8_t(version));
    file.push_back(std::uint8_t(version >> 8));
    file.insert(file.end(), compressed.begin(), compressed.end());
    return file;
}

// Writes the lowest byte first: 300 in two bytes becomes 0x2C, 0x01.
void Append(Bytes& out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

// A type byte, a four-byte payload length, then the payload. A start at step 0 without a state is
// therefore nine bytes: the type, 4 0 0 0 and 0 0 0 0.
void Record(Bytes& out, ReplayFormat::Record type, const Bytes& payload)
{
    out.push_back(std::uint8_t(type));
    Append(out, payload.size(), 4);
    out.insert(out.end(), payload.begin(), payload.end());
}

// Each text is preceded by its length in two bytes and has no terminator, so "gemrush" is 7, 0 and
// seven characters. The eight zero bytes at the end are the start time.
Bytes GameRecord()
{
    Bytes payload;
    for (const char* text : {"gemrush", "/roms/gemrush.zip", "Kestrel Demo", "1.0", "/cores/demo.so"}) {
        Append(payload, std::string(text).size(), 2);
        payload.insert(payload.end(), text, text + std::string(text).size());
    }
    Append(payload, 0, 8);
    Bytes out;
    Record(out, ReplayFormat::Record::Game, payload);
    return out;
}

// The step in four bytes, followed by `extra` zero bytes. Eight extra bytes match the four 16-bit
// words of one step, so five cannot be a whole step. A step of 0xFFFFFFF0 is -16 when read as
// signed.
Bytes StepPayload(std::uint32_t step, std::size_t extra = 0)
{
    Bytes payload(extra, 0);
    Bytes header;
    Append(header, step, 4);
    payload.insert(payload.begin(), header.begin(), header.end());
    return payload;
}

} // namespace

TEST(ReplayFile, AFinishedRecordingReadsBackWithEveryStepHashAndState)
{
    KestrelTest::TempFolder folder;
    ReplayReader::Replay replay = ReplayReader::Read(RecordGame(folder.Path()));
    EXPECT_TRUE(replay.complete);
    EXPECT_EQ(replay.game.romName, "gemrush");
    EXPECT_EQ(replay.game.coreFile, "/cores/demo.so");
    EXPECT_EQ(replay.game.startedAt, 1'800'000'000);
    ASSERT_EQ(replay.segments.size(), 2u);
    const ReplayReader::Segment& first = replay.segments[0];
    EXPECT_EQ(first.firstStep, 0);
    EXPECT_TRUE(first.state.empty());
    ASSERT_EQ(first.steps.size(), 130u);
    EXPECT_EQ(first.steps[77], WordsOf(77));
    using Hashes = std::vector<std::pair<std::int32_t, std::uint32_t>>;
    EXPECT_EQ(first.hashes, (Hashes{{0, 0xABC00000u}, {60, 0xABC00000u + 60}, {120, 0xABC00000u + 120}}));
    const ReplayReader::Segment& second = replay.segments[1];
    EXPECT_EQ(second.firstStep, 500);
    EXPECT_EQ(second.state, Bytes(300, 7));
    // EndStep is one past the last step: 500 plus 70 steps, the last being 569.
    EXPECT_EQ(second.EndStep(), 570);
    EXPECT_EQ(second.steps.back(), WordsOf(569));
    EXPECT_EQ(second.hashes, (Hashes{{540, 0xDEF00000u + 540}}));
}

TEST(ReplayFile, ARecordingCutOffAnywhereReadsUpToItsLastCompleteRecordOrIsRefused)
{
    KestrelTest::TempFolder folder;
    Bytes whole = ReadAll(RecordGame(folder.Path()));
    ReplayReader::Replay full = ReplayReader::Parse(whole);
    std::size_t readable = 0;
    // The full length is left out, so no cut may count as complete.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        ReplayReader::Replay replay;
        try {
            replay = ReplayReader::Parse(cut);
        } catch (const ReplayReader::Error&) {
            // Only a file cut before its game began is refused.
            EXPECT_TRUE(readable == 0) << "cut at " << size;
            continue;
        }
        // Once one cut has been read, the check in the handler fails for any longer cut that is
        // refused.
        ++readable;
        EXPECT_FALSE(replay.complete) << "cut at " << size;
        // Whole input records (a second's, or up to a hash, a new start or the end), and
        // every step as it was recorded.
        const std::vector<std::size_t> recordEnds[] = {{0, 60, 120, 130}, {0, 40, 70}};
        for (std::size_t s = 0; s < replay.segments.size(); ++s) {
            const ReplayReader::Segment& segment = replay.segments[s];
            EXPECT_NE(std::find(recordEnds[s].begin(), recordEnds[s].end(), segment.steps.size()), recordEnds[s].end())
                << segment.steps.size() << " steps, cut at " << size;
            // A second segment can only be seen after its start record, which follows all the
            // input of the first, so the first must be whole by then.
            if (s + 1 < replay.segments.size()) {
                EXPECT_EQ(segment.steps.size(), full.segments[s].steps.size()) << "cut at " << size;
            }
            for (std::size_t i = 0; i < segment.steps.size(); ++i) {
                ASSERT_EQ(segment.steps[i], full.segments[s].steps[i]) << "cut at " << size;
            }
        }
    }
    // Keeps the test from passing with nearly every cut refused, since the checks above run only
    // for cuts that were read.
    EXPECT_GT(readable, whole.size() / 2);
}

TEST(ReplayFile, ARecordingThatWasNeverFinishedHoldsEveryStepWritten)
{
    KestrelTest::TempFolder folder;
    ReplayReader::Replay replay = ReplayReader::Read(RecordGame(folder.Path(), false));
    EXPECT_FALSE(replay.complete);
    ASSERT_EQ(replay.segments.size(), 2u);
    // The 30 steps from the hash at 540 onwards fill no whole second and no later record follows
    // them, yet they must be in the file.
    EXPECT_EQ(replay.segments[1].EndStep(), 570);
}

TEST(ReplayFile, BadAndForeignFilesAreRefusedWithTheReason)
{
    Bytes game = GameRecord();
    // The shortest valid beginning, a game and a start at step 0. Most cases add one bad record to
    // it, so that record alone causes the refusal.
    Bytes started = game;
    Record(started, ReplayFormat::Record::Start, StepPayload(0));
    Bytes damaged = FileOf(started);
    // XOR with a nonzero mask changes the byte whatever value compression gave it.
    damaged[damaged.size() / 2 + 3] ^= 0x5A;
    damaged[damaged.size() / 2 + 4] ^= 0xA5;
    // Works on a copy, so no case sees the record added by another.
    auto with = [&](ReplayFormat::Record type, const Bytes& payload) {
        Bytes records = started;
        Record(records, type, payload);
        return FileOf(records);
    };
    Bytes twoGames = started;
    twoGames.insert(twoGames.end(), game.begin(), game.end());
    Bytes afterEnd = started;
    Record(afterEnd, ReplayFormat::Record::End, StepPayload(0));
    // The hash is well formed; only its place after the end is wrong.
    Record(afterEnd, ReplayFormat::Record::Hash, StepPayload(0, 4));
    Bytes noGame;
    Record(noGame, ReplayFormat::Record::Start, StepPayload(0));
    // The length field of the last record says more than a state may be.
    Bytes huge = started;
    // Written by hand because Record would store the true length. No payload follows, so the
    // refusal has to come from the length itself.
    huge.push_back(std::uint8_t(ReplayFormat::Record::Start));
    Append(huge, ReplayFormat::MAX_RECORD + 1u, 4);
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a Kestrel replay"},
        {"a zip file", {'P', 'K', 3, 4, 0, 0, 0, 0}, "not a Kestrel replay"},
        {"a newer version", FileOf(started, 2), "format version 2"},
        {"damaged", damaged, "damaged"},
        {"no game", FileOf(noGame), "does not begin with its game"},
        {"two games", FileOf(twoGames), "names its game twice"},
        {"an unknown record", with(ReplayFormat::Record(9), {}), "does not know (9)"},
        {"input from the wrong step", with(ReplayFormat::Record::Input, StepPayload(5, 8)), "does not follow on"},
        {"input of half a step", with(ReplayFormat::Record::Input, StepPayload(0, 5)), "does not follow on"},
        {"a hash ahead of the input", with(ReplayFormat::Record::Hash, StepPayload(60, 4)), "out of its place"},
        {"a short hash", with(ReplayFormat::Record::Hash, StepPayload(0, 2)), "shorter than its contents"},
        {"a long end", with(ReplayFormat::Record::End, StepPayload(0, 1)), "longer than its contents"},
        {"a negative step", with(ReplayFormat::Record::Start, StepPayload(0xFFFFFFF0u)), "negative step"},
        {"a record too large", FileOf(huge), "too large"},
        {"play after the end", FileOf(afterEnd), "goes on after its end"},
        {"only a game", FileOf(game), "cut off before its game began"},
    };
    for (const Case& c : cases) {
        try {
            ReplayReader::Parse(c.file);
            ADD_FAILURE() << c.what << " was read";
        } catch (const ReplayReader::Error& error) {
            // Looks for a fragment of the message, so a file refused for some other reason fails
            // the case.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

TEST(ReplayFile, NewRecordingsNeverReplaceOthersAndTheFolderKeepsTheNewest)
{
    KestrelTest::TempFolder folder;
    std::vector<std::filesystem::path> files;
    ReplayFormat::Game game = SomeGame();
    // A name from a server is made safe for a file name.
    game.romName = "../evil name";
    for (int i = 0; i < 3; ++i) {
        // The first two games share a start time and the third begins a minute later.
        game.startedAt = 1'800'000'000 + (i == 2 ? 60 : 0);
        files.push_back(ReplayWriter::Create(folder.Path(), game)->File());
    }
    EXPECT_NE(files[0], files[1]) << "two games in one second";
    for (const auto& file : files) {
        // The "../" in the name must not lead out of the folder; both dots, the slash and the
        // space each become an underscore.
        EXPECT_EQ(file.parent_path(), folder.Path());
        EXPECT_NE(file.filename().string().find("___evil_name"), std::string::npos) << file;
    }
    std::ofstream(folder.Path() / "notes.txt") << "kept";
    // Of the two games with the same start time, the one created first has to go. The text file is
    // neither removed nor counted towards the two kept.
    ReplayWriter::Prune(folder.Path(), 2);
    EXPECT_FALSE(std::filesystem::exists(files[0]));
    EXPECT_TRUE(std::filesystem::exists(files[1]));
    EXPECT_TRUE(std::filesystem::exists(files[2]));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "notes.txt"));
}
