/*
 * Plays online games on a test host against a test link and checks how their steps follow the
 * room's clock, how late input, saved states and hash verdicts are handled, and how a game ends. A
 * test joins through Join or Play, hands server messages to link->Deliver, runs frames, then reads
 * the game's counters and what link->Sent holds. link->skew moves the clock, and
 * link->frozenServerUpdate fixes when the server was last heard. Where the play itself matters,
 * the state is compared with that of a bare loop given the same words. The live state is read
 * before Quit, and bare loops run before a game starts or after it has left.
 */
#include "engine/Image.h"
#include "engine/headless/HeadlessRenderer.h"
#include "engine/headless/TestHost.h"
#include "libretro/Display.h"
#include "net/ID.h"
#include "net/messages/ErrorHashFailed.h"
#include "net/messages/RestoreFrame.h"
#include "net/messages/SendSyncHash.h"
#include "net/messages/SpectatorToPlayer.h"
#include "net/messages/TryTakeSlot.h"
#include "netplay/LZF.h"
#include "netplay/ReplayReader.h"
#include "netplay/StateHash.h"
#include "shell/LocalSettings.h"
#include "tests/netplay/BareLoop.h"
#include "tests/netplay/GameFixture.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using KestrelTest::OnlineFixture;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// A word has one bit for each button, at libretro's joypad number: left is 6, so 1 << 6 = 64, and
// right is 7, so 1 << 7 = 128.
constexpr std::uint16_t LEFT = 64;
constexpr std::uint16_t RIGHT = 128;

// Runs the game until its next step is `step`.
void RunTo(Oak::TestHost& host, EmulatorCore& game, std::int32_t step)
{
    // A steady game runs one step a frame, so step + 10 is enough even from step 0. Reaching the
    // limit fails nothing here, and a frame that catches up can pass `step`; callers therefore
    // read GetActualStep() afterwards instead of relying on the number they asked for.
    host.RunUntil([&] { return game.GetActualStep() >= step; }, step + 10);
}

// ExpectTheRoomsGameTo800 needs `state` as plain bytes, not LZF-compressed, taken before step
// `restored` ran, and `words` must give the room's input from that step on. It quits the game, so
// it comes last in a test or in a round of a loop.
class Online : public OnlineFixture {
protected:
    // Plays on to step 800 and leaves; the game ends where a bare loop from the restored
    // state of step `restored` with the room's input ends.
    void ExpectTheRoomsGameTo800(EmulatorCore& game, const KestrelTest::WordAt& words, const std::vector<std::uint8_t>& state,
                                 std::int32_t restored = 300)
    {
        RunTo(host, game, 800);
        // The step is read together with the hash: the bare loop must stop at exactly the step the
        // game reached, which can be past 800.
        std::int32_t end = game.GetActualStep();
        std::uint64_t played = KestrelTest::StateHash(*game.GetCore());
        // The hash above had to be taken while the core was still there; the two frames after Quit
        // let the game screen go before the bare loop runs.
        game.Quit();
        host.RunFrames(2);
        // Equal hashes mean that each replay, catch-up and restore on the way left the same state
        // as running each step once with the right word.
        EXPECT_EQ(played, KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, restored, end, words, state)));
    }
};

// The words one remote slot holds from each step on.
KestrelTest::WordAt Slot1Words(std::vector<std::pair<std::int32_t, std::uint16_t>> changes)
{
    // The list is captured by copy because the returned function outlives this call. The last
    // entry that matches wins, so entries must be in rising order of step: with {117, LEFT} and
    // {120, RIGHT}, step 116 gives 0, step 119 gives LEFT and step 120 gives RIGHT. Ports other
    // than 1 give 0.
    return [changes](std::int32_t step, std::uint8_t port) -> std::uint16_t {
        std::uint16_t word = 0;
        for (auto [from, value] : changes) {
            if (port == 1 && step >= from) {
                word = value;
            }
        }
        return word;
    };
}

} // namespace

// Join's number is the room's age in steps, so 0 is a room that has just begun. The game must wait
// in REMOTE_DATA_SYNC, however many frames pass, until launch data comes.
TEST_F(Online, ItAsksForTheLaunchDataAndStartsFromStepZeroWithoutASavedState)
{
    EmulatorCore& game = Join(0);
    EXPECT_EQ(game.GetState(), GameState::REMOTE_DATA_SYNC);
    // The whole list is compared, so this also proves that joining as a spectator sends nothing
    // but the one-byte request.
    EXPECT_THAT(link->Sent(), ElementsAre(std::vector<std::uint8_t>{Kestrel::ID::RequestLaunchData}));
    host.RunFrames(3);
    EXPECT_EQ(game.GetActualStep(), 0) << "no step runs before the launch data";

    // No input, step 0 and no saved state: the game has to start from its own beginning.
    link->Deliver(LaunchData({}, 0));
    host.RunFrames(1);
    EXPECT_EQ(game.GetState(), GameState::STARTED) << "caught up at once: the room is young";
    EXPECT_GE(game.GetActualStep(), 1);
    EXPECT_EQ(game.GetInputLatencyFrames(), 6) << "the session's latency starts as the average ping: (80 + 80) x 60 / 2000 = 4.8, up to 5, plus 1";
}

// `offset` is the game's step less the clock's at the start of a frame, so -15 is fifteen steps
// behind. The other fields are what that single frame has to add: steps run, and the rise of the
// silent, big and skipped counters.
struct CatchupCase {
    std::int32_t offset;
    int stepsRun;
    int silent;
    int big;
    int skipped;
};

class Catchup : public OnlineFixture, public testing::WithParamInterface<CatchupCase> {};

// A late frame first catches up to one step behind and then runs its own step. From -15 that is 14
// + 1 = 15 steps, from -16 it is 15 + 1 = 16.
TEST_P(Catchup, TheOffsetFromTheClockDecidesHowManyStepsRun)
{
    EmulatorCore& game = Play();
    host.RunFrames(10);
    // The sum for the clock below counts from this -1, so the test stops here if the game is not
    // steady yet.
    ASSERT_EQ(game.ClientFrameOffset(), -1) << "steady: each frame starts one step behind and runs it";
    int silent = game.SilentCatchups();
    int big = game.BigCatchups();
    int skipped = game.SkippedFrames();
    CountSteps(game);
    // Move the clock so that the next frame starts at the offset asked for.
    link->skew += StepTicks(-1 - GetParam().offset);
    host.RunFrames(1);
    // A game ahead of the clock runs nothing, so its offset of 1 stays as it was; from behind, the
    // catch-up has already brought it to -1.
    EXPECT_EQ(game.ClientFrameOffset(), GetParam().offset < -1 ? -1 : GetParam().offset) << "after any catch-up, one step behind";
    EXPECT_EQ(steps, GetParam().stepsRun);
    // Differences are compared, because starting the game may have counted catch-ups or skipped
    // frames of its own.
    EXPECT_EQ(game.SilentCatchups() - silent, GetParam().silent);
    EXPECT_EQ(game.BigCatchups() - big, GetParam().big);
    EXPECT_EQ(game.SkippedFrames() - skipped, GetParam().skipped);
    EXPECT_EQ(game.GetState(), GameState::STARTED);
}

// -15 and -16 are the two sides of the border between a silent and a big catch-up; -1 is the
// steady case and 1 the smallest lead, which skips the frame.
INSTANTIATE_TEST_SUITE_P(Offsets, Catchup,
                         testing::Values(CatchupCase{-15, 15, 1, 0, 0}, CatchupCase{-16, 16, 0, 1, 0}, CatchupCase{-1, 1, 0, 0, 0},
                                         CatchupCase{1, 0, 0, 0, 1}));

// Both inputs reach the game before the same frame, the newer one first, so the replay has to
// start from the lower of the two steps and not from the first or last to arrive.
TEST_F(Online, LateInputsOfOneFrameCauseOneReplayFromTheOldestAndTheGameEndsAsIfTheyHadBeenOnTime)
{
    EmulatorCore& game = Play();
    RunTo(host, game, 130);
    std::int32_t before = game.GetActualStep();
    link->Deliver(Input(120, 1, RIGHT));
    link->Deliver(Input(117, 1, LEFT));
    CountSteps(game);
    host.RunFrames(1);
    EXPECT_EQ(game.ReplayFrames(), 1);
    // At step 130 this is 13 replayed steps and one new one, 14 in all. A replay for each input
    // would have run 10 + 13 + 1 = 24.
    EXPECT_EQ(steps, before - 117 + 1) << "replayed from the state saved for step 117, then the frame's own step";

    // Playing on after the replay shows that the states saved during it are good to continue from,
    // not only that the right number of steps ran.
    RunTo(host, game, 200);
    std::int32_t end = game.GetActualStep();
    std::uint64_t played = KestrelTest::StateHash(*game.GetCore());
    game.Quit();
    host.RunFrames(2);
    EXPECT_EQ(played, KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, 0, end, Slot1Words({{117, LEFT}, {120, RIGHT}}))));
}

// A frame may run many steps, yet the screen's texture is to be uploaded once a frame. The test
// counts uploads over two frames, one with a replay and one with a catch-up.
TEST_F(Online, OfTheStepsOfAReplayOrACatchUpOnlyTheFramesLastIsShown)
{
    Libretro::Display* display = nullptr;
    // The fixture's own hook is copied into joinServer before the assignment replaces it, and is
    // called first, so that the game is still set up to join. The hook has to be in place before
    // Play builds the scene.
    extendGame = [&, joinServer = extendGame](Oak::Scene& scene, EmulatorCore& core) {
        joinServer(scene, core);
        Oak::GameObject& picture = scene.CreateGameObject("Picture");
        picture.AddComponent<Oak::Image>();
        display = &picture.AddComponent<Libretro::Display>();
        core.SetDisplay(display);
    };
    EmulatorCore& game = Play();
    RunTo(host, game, 130);
    // The headless renderer's texture counts its uploads, which is how a picture shown is told
    // from a step run.
    auto uploads = [&] { return static_cast<const Oak::HeadlessRenderer::MemoryTexture&>(*display->GetScreenTexture()).UploadCount(); };
    int before = uploads();
    CountSteps(game);
    link->Deliver(Input(117, 1, LEFT));
    host.RunFrames(1);
    ASSERT_EQ(game.ReplayFrames(), 1);
    int silent = game.SilentCatchups();
    // 14 steps on top of the steady one make an offset of -15, the longest catch-up that still
    // counts as silent.
    link->skew += StepTicks(14);
    host.RunFrames(1);
    ASSERT_EQ(game.SilentCatchups() - silent, 1);
    // At step 130 the replay frame runs 130 - 117 + 1 = 14 steps. The comparison is "at least"
    // because the game may have been a little past 130.
    EXPECT_GE(steps, 14 + 15) << "a replay from step 117 and a catch-up of 15 steps";
    EXPECT_EQ(uploads() - before, 2) << "a picture a frame";
}

// The input is 75 steps old while the ring reaches back 60. The replay must then start from the
// newest kept state that is not later than the input: at step 260 the input is for step 185, so
// 181 serves.
TEST_F(Online, ALateInputOlderThanTheRingReplaysFromThePanicList)
{
    EmulatorCore& game = Play();
    RunTo(host, game, 260);
    std::int32_t before = game.GetActualStep();
    // The ring holds the last 60 steps; steps 90 and 181 were kept in the panic list.
    link->Deliver(Input(before - 75, 1, RIGHT));
    CountSteps(game);
    host.RunFrames(1);
    EXPECT_EQ(game.ReplayFrames(), 1);
    // At step 260 that is 79 replayed steps and the frame's own, 80: more than the 75 the input is
    // old, because the start is the kept state and not the input's step.
    EXPECT_EQ(steps, before - 181 + 1);

    RunTo(host, game, 300);
    std::int32_t end = game.GetActualStep();
    std::uint64_t played = KestrelTest::StateHash(*game.GetCore());
    game.Quit();
    host.RunFrames(2);
    EXPECT_EQ(played, KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, 0, end, Slot1Words({{before - 75, RIGHT}}))));
    EXPECT_EQ(loads["ErrorMessageDialog"], 0);
}

// GetActualStep() is the next step to run, so there is nothing behind it to run again. The request
// is still counted as a replay frame, while the one step counted is the frame's own.
TEST_F(Online, AReplayToAStepNotYetRunReplaysNothing)
{
    EmulatorCore& game = Play();
    RunTo(host, game, 50);
    CountSteps(game);
    game.RequestRollback(game.GetActualStep());
    host.RunFrames(1);
    EXPECT_EQ(game.ReplayFrames(), 1);
    EXPECT_EQ(steps, 1);
}

// The two limits add up: the clock runs on for 3 s after the last reply and is then held, and the
// game ends once the silence is longer than 3 + 8 = 11 s.
TEST_F(Online, AfterThreeSilentSecondsTheClockStandsStillAndEightSecondsLaterTheGameIsLost)
{
    EmulatorCore& game = Play();
    RunTo(host, game, 30);
    std::int64_t lastReply = link->UtcNow();
    // From here the link reports this same moment as the last reply, while its own clock goes on.
    link->frozenServerUpdate = lastReply;
    std::int32_t atLastReply = game.GetExpectedStep();
    // 200 steps of silence are past the 180 after which the clock is held, so the value read next
    // is the held one.
    host.RunUntil([&] { return link->UtcNow() - lastReply >= StepTicks(200); }, 400);
    std::int32_t frozen = game.GetExpectedStep();
    EXPECT_EQ(frozen, atLastReply + 3 * 60) << "held at three seconds past the last reply";
    host.RunFrames(60);
    EXPECT_EQ(game.GetExpectedStep(), frozen);
    EXPECT_GT(game.SkippedFrames(), 50) << "ahead of the held clock, no step runs";
    EXPECT_EQ(game.GetState(), GameState::STARTED);

    ASSERT_TRUE(host.RunUntil([&] { return game.GetState() != GameState::STARTED; }, 1000));
    std::int64_t silence = link->UtcNow() - lastReply;
    // The silence must exceed 11 s, and the end must come within a frame or so of that, hence the
    // margin of one and a half steps.
    EXPECT_GT(silence, 11 * EmulatorCore::TICKS_PER_SECOND);
    EXPECT_LE(silence, 11 * EmulatorCore::TICKS_PER_SECOND + StepTicks(1.5));
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    // The game is already inactive; the error dialog needs these frames to be loaded.
    host.RunFrames(2);
    EXPECT_EQ(Flow().NextErrorDialogType, 1001);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1);
    EXPECT_EQ(link->Sent(Kestrel::ID::LeaveGame).size(), 1u);
}

// The launch data alone does not start play: without a reply the game cannot know which step the
// room is at, so it stays in FRAME_CATCHUP and counts each frame as skipped.
TEST_F(Online, NoStepRunsBeforeTheFirstHeartbeatReplyAndThenItPlaysInStepWithTheRoom)
{
    link->frozenServerUpdate = 0;  // no reply yet
    EmulatorCore& game = Join(100);
    link->Deliver(LaunchData());
    host.RunFrames(5);
    EXPECT_EQ(game.GetActualStep(), 0) << "the room's clock is not known yet";
    EXPECT_EQ(game.GetState(), GameState::FRAME_CATCHUP);

    // With the value cleared the link no longer holds the last reply at 0, and the room's step
    // becomes known.
    link->frozenServerUpdate.reset();
    CountSteps(game);
    for (int frame = 0; frame < 10; ++frame) {
        int before = steps;
        host.RunFrames(1);
        // One frame may run a catch-up of at most MAX_RUNS_PER_FRAME steps and then its own step.
        EXPECT_LE(steps - before, EmulatorCore::MAX_RUNS_PER_FRAME + 1);
        EXPECT_LE(game.GetActualStep(), game.GetExpectedStep()) << "never ahead of the room";
    }
    EXPECT_EQ(game.GetState(), GameState::STARTED);
    // The five frames run before the reply; the frames that caught up afterwards must not count as
    // skipped.
    EXPECT_EQ(game.SkippedFrames(), 5) << "only the frames before the reply";
}

// The time between now and the lowest or highest 64-bit start does not fit in 64 bits or in a
// 32-bit step. The expected step must come out held to MAX_STEP on either side, with the work of a
// frame still limited.
TEST_F(Online, AWildRoomStartGivesStepsThatNothingOverflows)
{
    struct Case {
        std::int64_t start;
        std::int32_t expected;
    };
    for (Case c : {Case{std::numeric_limits<std::int64_t>::min(), EmulatorCore::MAX_STEP},
                   Case{std::numeric_limits<std::int64_t>::max(), -EmulatorCore::MAX_STEP}}) {
        Kestrel::JoinRoomSuccess joined;
        joined.romName = "demo";
        joined.playerSlots = {OTHER, -1};
        joined.hostClientID = OTHER;
        // The room has to be queued before the flow goes to the game, which picks it up on
        // starting; the start time is given by hand here because Join works from an age in steps.
        Flow().QueuePendingOnlineGame(joined, rom.string(), c.start);
        Flow().RequestFlowState(FlowState::Game);
        host.RunFrames(2);
        EmulatorCore& game = Game();
        link->Deliver(LaunchData());
        CountSteps(game);
        host.RunFrames(3);
        EXPECT_EQ(game.GetExpectedStep(), c.expected);
        EXPECT_LE(steps, 3 * (EmulatorCore::MAX_RUNS_PER_FRAME + 1));
        // With a start in the far future the expected step is negative, and the game must then
        // stay at step 0, hence the lower bound of 0.
        EXPECT_LE(game.GetActualStep(), std::max(game.GetExpectedStep(), 0));
        Flow().RequestFlowState(FlowState::Menu);
        host.RunFrames(2);
        // The counter belongs to the fixture and lives through both rounds, so it is set back
        // before the next one.
        steps = 0;
    }
}

TEST_F(Online, ASilentServerDoesNotEndAGameThatIsStillCatchingUp)
{
    // Far behind a room that is 50 s old, with the server silent for 12 s already: the
    // catch-up takes many frames, in none of which the game is lost.
    EmulatorCore& game = Join(3000);
    // 12 s is already beyond the 11 s after which a playing game is lost. The clock is held 3 s
    // after that reply, so the room's step stands near 3000 - 720 + 180 = 2460, about 25 frames
    // away at some hundred steps a frame.
    std::int64_t lastReply = link->UtcNow() - 12 * EmulatorCore::TICKS_PER_SECOND;
    link->frozenServerUpdate = lastReply;
    link->Deliver(LaunchData());
    host.RunFrames(2);
    EXPECT_EQ(game.GetState(), GameState::FRAME_CATCHUP);
    int frames = 0;
    // The loop counts the frames itself to prove that the catch-up was a long one; 100 only keeps
    // a game that never gets there from looping for ever.
    while (game.GetState() == GameState::FRAME_CATCHUP && frames < 100) {
        host.RunFrames(1);
        ++frames;
    }
    EXPECT_GT(frames, 10);
    EXPECT_EQ(game.GetState(), GameState::STARTED) << "reached the held clock";
    EXPECT_GT(game.BigCatchups(), 10);
    host.RunFrames(1);
    // The silence is judged only once the game is STARTED, so the first frame of play ends it.
    EXPECT_EQ(game.GetState(), GameState::INACTIVE) << "lost as soon as it plays";
}

// Two messages arrive before the same frame, then a third during play. The later ones carry a
// state of the right size, so they can be turned down only for coming when no launch data is
// awaited.
TEST_F(Online, LaunchDataIsTakenOnlyWhileWaitingForItAndOnlyOnce)
{
    EmulatorCore& game = Join(0);
    std::vector<std::uint8_t> state(static_cast<std::size_t>(game.GetCore()->GetSerializationSize()), 0);
    link->Deliver(LaunchData({}, 0));
    link->Deliver(LaunchData({}, 50, Kestrel::LZF::Compress(state)));
    host.RunFrames(1);
    EXPECT_EQ(game.GetState(), GameState::STARTED);
    // Had the second message been applied, the game would stand at step 50 or later.
    EXPECT_LT(game.GetActualStep(), 10) << "the first launch data, without a saved state, was applied";

    std::int32_t step = game.GetActualStep();
    link->Deliver(LaunchData({}, 500, Kestrel::LZF::Compress(state)));
    host.RunFrames(1);
    EXPECT_EQ(game.GetActualStep(), step + 1) << "ignored while playing";
    EXPECT_EQ(game.GetState(), GameState::STARTED);
}

// One byte too few, one too many and bytes that do not unpack to the state must all be turned down
// before they reach the core. None of them may end the wait.
TEST_F(Online, LaunchDataWhoseStateDoesNotFitTheGameIsDroppedWithAnError)
{
    KestrelTest::LogCapture log;
    EmulatorCore& game = Join(0);
    auto size = static_cast<std::size_t>(game.GetCore()->GetSerializationSize());
    for (std::vector<std::uint8_t> bad : {Kestrel::LZF::Compress(std::vector<std::uint8_t>(size - 1, 3)),
                                          Kestrel::LZF::Compress(std::vector<std::uint8_t>(size + 1, 3)), std::vector<std::uint8_t>{1, 2, 3}}) {
        link->Deliver(LaunchData({}, 100, bad));
    }
    // Here the message itself ends after one byte, so it fails while being read, before there is a
    // state to unpack, and is logged with another error.
    link->Deliver({Kestrel::ID::LaunchDataSync, 0xFF});
    host.RunFrames(2);
    EXPECT_EQ(game.GetState(), GameState::REMOTE_DATA_SYNC) << "still waiting";
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "does not decompress to this game's state size"), 3);
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "Malformed launch data"), 1);

    link->Deliver(LaunchData({}, 0));
    host.RunFrames(1);
    EXPECT_EQ(game.GetState(), GameState::STARTED) << "good launch data is still taken";
}

// Slots run from 0 to 3, so 4 is the first beyond them and 255 the highest a byte can hold.
TEST_F(Online, InputForASlotBeyondTheFourIsDroppedWithAnError)
{
    KestrelTest::LogCapture log;
    EmulatorCore& game = Play();
    RunTo(host, game, 20);
    link->Deliver(Input(10, 4, RIGHT));
    link->Deliver(Input(10, 255, RIGHT));
    host.RunFrames(2);
    // Step 10 had already run at step 20, so accepted input would have caused a replay; none shows
    // that it was dropped before it got that far.
    EXPECT_EQ(game.ReplayFrames(), 0);
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "for slot 4 was dropped"), 1);
    EXPECT_EQ(log.Count(Oak::LogLevel::Error, "for slot 255 was dropped"), 1);
    EXPECT_EQ(game.GetState(), GameState::STARTED);
}

TEST_F(Online, ALateJoinerStartsFromTheRestoreFrameCatchesUpAndPlaysTheRoomsGame)
{
    // The room's game: slot 1 moved right from step 40 and left from step 250; a state
    // of step 300 comes with the launch data, with the input the room holds.
    auto words = Slot1Words({{40, RIGHT}, {250, LEFT}});
    // The bare loop stops before step 300 runs, which is the state a restore frame for step 300
    // holds.
    std::vector<std::uint8_t> at300 = KestrelTest::BareLoop(rom, 0, 300, words);
    std::vector<Kestrel::InputData> input = {{40, 1, RIGHT}, {250, 1, LEFT}};

    EmulatorCore& game = Join(700);
    link->Deliver(LaunchData(input, 300, Kestrel::LZF::Compress(at300)));
    host.RunFrames(1);
    EXPECT_EQ(game.GetState(), GameState::FRAME_CATCHUP);
    EXPECT_EQ(game.GetActualStep(), 300 + 100 + 1) << "from step 300: one big catch-up of 100 steps, and a step";
    host.RunUntil([&] { return game.GetState() == GameState::STARTED; }, 20);
    // The room is at about step 700 and the game starts from 300: 400 steps, at a hundred for each
    // big catch-up, need at least four.
    EXPECT_GE(game.BigCatchups(), 4);
    ExpectTheRoomsGameTo800(game, words, at300);
}

TEST_F(Online, InputStillOnItsWayWhileALateJoinerCatchesUpIsRepairedByAReplay)
{
    // The launch data holds slot 1's press at step 40; its press at step 360 arrives only
    // after the first catch-up has run past it, far more than a second behind the room's
    // clock.
    auto words = Slot1Words({{40, RIGHT}, {360, LEFT}});
    std::vector<std::uint8_t> at300 = KestrelTest::BareLoop(rom, 0, 300, words);
    EmulatorCore& game = Join(700);
    link->Deliver(LaunchData({{40, 1, RIGHT}}, 300, Kestrel::LZF::Compress(at300)));
    host.RunFrames(1);
    // The first frame has to have run past step 360, or the input below would be on time and no
    // replay would be tested.
    ASSERT_EQ(game.GetActualStep(), 401);
    link->Deliver(Input(360, 1, LEFT));
    host.RunUntil([&] { return game.GetState() == GameState::STARTED; }, 20);
    ASSERT_EQ(game.GetState(), GameState::STARTED) << "no rollback error";
    // The input was due some 340 steps behind the room's clock, but only about 40 behind the
    // game's own step. A replay can reach it, and must be judged by the latter.
    EXPECT_EQ(game.ReplayFrames(), 1);
    ExpectTheRoomsGameTo800(game, words, at300);
}

TEST_F(Online, InputJustAfterTheRestoredStepThatComesAfterTheFirstCatchupIsRepairedFromTheRestoredState)
{
    // The first catch-up runs a hundred steps and keeps only the last sixty of them; the
    // late press is older than those, in a young room and in an older one.
    struct Case {
        std::int32_t restored;
        std::int32_t late;
    };
    for (Case c : {Case{300, 305}, Case{60, 62}}) {
        SCOPED_TRACE(c.restored);
        auto words = Slot1Words({{c.late, LEFT}});
        std::vector<std::uint8_t> state = KestrelTest::BareLoop(rom, 0, c.restored, words);
        // Both rooms are 400 steps ahead of the restored state, so the first frame runs a full
        // catch-up of 100 steps and one more in either case.
        EmulatorCore& game = Join(c.restored + 400);
        link->Deliver(LaunchData({}, c.restored, Kestrel::LZF::Compress(state)));
        host.RunFrames(1);
        ASSERT_EQ(game.GetActualStep(), c.restored + 101);
        // From step 300 the game is at 401 and the ring begins at 341, after the input for step
        // 305. From step 60 it is at 161 and the ring begins at 101, after step 62. Only the
        // restored state is old enough to replay from.
        link->Deliver(Input(c.late, 1, LEFT));
        // Waiting for the catch-up to end, and not for STARTED, lets a game that ended with an
        // error reach the check below at once.
        host.RunUntil([&] { return game.GetState() != GameState::FRAME_CATCHUP; }, 20);
        ASSERT_EQ(game.GetState(), GameState::STARTED) << "no rollback error";
        EXPECT_EQ(game.ReplayFrames(), 1);
        ExpectTheRoomsGameTo800(game, words, state, c.restored);
    }
    EXPECT_EQ(loads["ErrorMessageDialog"], 0);
}

TEST_F(Online, ARestoredStateThatTheCoreRefusesEndsTheGameWithAClientError)
{
    std::vector<std::uint8_t> damaged = KestrelTest::BareLoop(rom, 0, 300, [](std::int32_t, std::uint8_t) { return 0; });
    // One changed bit leaves the size right, so the data passes the size check and it is the core
    // that refuses it.
    damaged.back() ^= 1;
    EmulatorCore& game = Join(700);
    link->Deliver(LaunchData({}, 300, Kestrel::LZF::Compress(damaged)));
    host.RunFrames(3);
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    EXPECT_EQ(game.GetActualStep(), 0) << "no step ran from a state the core did not take";
    EXPECT_EQ(Flow().NextErrorDialogType, 3005);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1);
    EXPECT_EQ(link->Sent(Kestrel::ID::LeaveGame).size(), 1u);
}

// A state that cannot be unpacked and a message that cannot be read take turns, since both must
// count towards the same limit of requests.
TEST_F(Online, UnusableLaunchDataIsAskedForAgainAFewTimesAndThenTheGameEnds)
{
    EmulatorCore& game = Join(0);
    for (int i = 0; i < EmulatorCore::MAX_LAUNCH_DATA_REQUESTS; ++i) {
        ASSERT_EQ(game.GetState(), GameState::REMOTE_DATA_SYNC);
        // The request sent on joining is the first, so round i finds i + 1 of them: each bad
        // answer leads to exactly one more.
        EXPECT_EQ(link->Sent(Kestrel::ID::RequestLaunchData).size(), static_cast<std::size_t>(i + 1));
        link->Deliver(i % 2 == 0 ? LaunchData({}, 100, {1, 2, 3}) : std::vector<std::uint8_t>{Kestrel::ID::LaunchDataSync, 0xFF});
        host.RunFrames(1);
    }
    // The last bad answer ends the game instead of being followed by another request.
    EXPECT_EQ(link->Sent(Kestrel::ID::RequestLaunchData).size(), static_cast<std::size_t>(EmulatorCore::MAX_LAUNCH_DATA_REQUESTS));
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    host.RunFrames(2);
    EXPECT_EQ(Flow().NextErrorDialogType, 3003);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1);
}

TEST_F(Online, AJoinerThatHearsNoLaunchDataAsksAgainAfterItsWaitAndEndsAfterTheLast)
{
    EmulatorCore& game = Join(0);
    // The wait is given in ticks of 100 ns, so it is multiplied by 100 to make nanoseconds and
    // then cast to the host clock's unit.
    auto waitTicks = std::chrono::duration_cast<Oak::Clock::Duration>(std::chrono::nanoseconds(EmulatorCore::LAUNCH_DATA_WAIT_TICKS * 100));
    host.RunFrames(1, waitTicks - 1s);
    EXPECT_EQ(link->Sent(Kestrel::ID::RequestLaunchData).size(), 1u) << "still waiting";
    // With the first frame one second short of the wait, two frames of a second each carry the
    // game past it.
    host.RunFrames(2, 1s);
    EXPECT_EQ(link->Sent(Kestrel::ID::RequestLaunchData).size(), 2u);
    // Two of these frames last just over one wait, so the run covers MAX_LAUNCH_DATA_REQUESTS
    // waits: enough for the remaining requests and for the last one to go unanswered.
    host.RunFrames(EmulatorCore::MAX_LAUNCH_DATA_REQUESTS * 2, waitTicks / 2 + 1ms);
    EXPECT_EQ(link->Sent(Kestrel::ID::RequestLaunchData).size(), static_cast<std::size_t>(EmulatorCore::MAX_LAUNCH_DATA_REQUESTS));
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    host.RunFrames(2);
    EXPECT_EQ(Flow().NextErrorDialogType, 3003);
}

// States are saved in buffers made for the size the core gives. When that size doubles during
// play, late input and restore frames must still find whole states under the right step.
TEST_F(Online, AStateThatGrowsIsNeverTakenForAnotherStepsAndTheBuffersAreMadeAgainToItsSize)
{
    EmulatorCore& game = Play();
    RunTo(host, game, 100);
    ASSERT_EQ(game.GetCore()->GetSerializationSize(), 256 * 1024);
    game.GetCore()->Variables.Set("kestrel_demo_state_size", "512");
    host.RunFrames(1);
    ASSERT_EQ(game.GetCore()->GetSerializationSize(), 512 * 1024);
    // A hundred steps more fill the sixty places of the ring with states of the new size.
    RunTo(host, game, 200);

    // A late press after the growth replays from a state of the new size.
    std::int32_t late = game.GetActualStep() - 10;
    auto words = Slot1Words({{late, RIGHT}});
    link->Deliver(Input(late, 1, RIGHT));
    host.RunFrames(1);
    EXPECT_EQ(game.ReplayFrames(), 1);

    // A restore frame holds the state of the step it names.
    link->HoldWorkerSends(std::this_thread::get_id());
    link->Deliver({Kestrel::ID::RequestRestoreFrame});
    host.RunFrames(1);
    // The worker's sends are held back, so the build cannot finish before this check, however fast
    // the worker is.
    ASSERT_TRUE(game.IsBuildingRestore());
    link->Release();
    ASSERT_TRUE(link->WaitForSent(Kestrel::ID::RestoreFrame));
    std::optional<Kestrel::RestoreFrame> frame = Kestrel::RestoreFrame::FromBytes(link->Sent(Kestrel::ID::RestoreFrame).at(0));
    ASSERT_TRUE(frame);
    // The buffer has the new size: decompression into it fails if the frame holds a state of the
    // old one.
    std::vector<std::uint8_t> restored(512 * 1024);
    ASSERT_TRUE(Kestrel::LZF::Decompress(frame->data, restored));

    RunTo(host, game, 300);
    std::int32_t end = game.GetActualStep();
    // The bytes are kept, not just their hash, because only their first part can be compared with
    // the bare loop.
    std::vector<std::uint8_t> played = KestrelTest::StateOf(*game.GetCore());
    // The worker must be done with the build before the game it belongs to is left.
    host.RunUntil([&] { return !game.IsBuildingRestore(); }, 100);
    game.Quit();
    host.RunFrames(2);
    EXPECT_EQ(loads["ErrorMessageDialog"], 0);
    // The demo state's first 256 KiB are the same whatever its size.
    auto first = [](const std::vector<std::uint8_t>& state) { return std::vector<std::uint8_t>(state.begin(), state.begin() + 256 * 1024); };
    // The bare loop runs with the default size of 256 KiB, so only that much of the larger state
    // is compared, at the step the frame itself names.
    EXPECT_EQ(KestrelTest::Fnv1a(first(restored)), KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, 0, frame->step, words)));
    EXPECT_EQ(KestrelTest::Fnv1a(first(played)), KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, 0, end, words)));
}

// A request that comes during a build is dropped. If a failed send left the flag set, each later
// request would be dropped too, and joiners would get no restore frame from this game.
TEST_F(Online, ARestoreFrameBuildThatFailsClearsItsFlagSoTheNextRequestIsServed)
{
    EmulatorCore& game = Play();
    RunTo(host, game, 100);
    link->FailWorkerSends(std::this_thread::get_id());
    link->Deliver({Kestrel::ID::RequestRestoreFrame});
    host.RunFrames(1);
    ASSERT_TRUE(host.RunUntil([&] { return !game.IsBuildingRestore(); }, 300)) << "the failed build let go of its flag";
    // The next build must be able to send, so that a missing frame below could only come from a
    // flag still set.
    link->failWorkerSends = false;
    link->Deliver({Kestrel::ID::RequestRestoreFrame});
    host.RunFrames(1);
    EXPECT_TRUE(link->WaitForSent(Kestrel::ID::RestoreFrame));
    host.RunUntil([&] { return !game.IsBuildingRestore(); }, 300);
    game.Quit();
    host.RunFrames(2);
    EXPECT_EQ(Flow().CurrentFlowState(), FlowState::Menu);
}

// The offer, LaunchDataReady, goes once, when the game has a state to give. Requests before the
// offer or during a build are dropped, not kept for later.
TEST_F(Online, OnceItHoldsASavedStateItOffersRestoreFramesAndBuildsOneAtATimeOnAWorker)
{
    EmulatorCore& game = Join(0);
    link->Deliver({Kestrel::ID::RequestRestoreFrame});
    link->Deliver(LaunchData());
    host.RunFrames(3);
    EXPECT_EQ(link->Sent(Kestrel::ID::LaunchDataReady).size(), 1u);
    EXPECT_TRUE(link->Sent(Kestrel::ID::RestoreFrame).empty()) << "asked before it had offered";

    RunTo(host, game, 100);
    EXPECT_EQ(link->Sent(Kestrel::ID::LaunchDataReady).size(), 1u) << "offered once";
    link->HoldWorkerSends(std::this_thread::get_id());
    link->Deliver({Kestrel::ID::RequestRestoreFrame});
    host.RunFrames(1);
    // Every step is saved, so the ring holds the last sixty.
    std::int32_t oldest = game.GetActualStep() - 60;
    // At step 101, for example, the ring holds steps 41 to 100, so `oldest` is 41. It is worked
    // out in the frame the build starts, because the ring moves on while the worker is held.
    ASSERT_TRUE(game.IsBuildingRestore());
    link->Deliver({Kestrel::ID::RequestRestoreFrame});
    host.RunFrames(3);
    link->Release();
    ASSERT_TRUE(link->WaitForSent(Kestrel::ID::RestoreFrame));
    host.RunUntil([&] { return !game.IsBuildingRestore(); }, 100);
    // If the second request had been kept instead of dropped, its build would start in these
    // frames and a second frame could appear.
    host.RunFrames(3);

    std::vector<std::vector<std::uint8_t>> frames = link->Sent(Kestrel::ID::RestoreFrame);
    ASSERT_EQ(frames.size(), 1u) << "the request during the build was dropped";
    std::optional<Kestrel::RestoreFrame> frame = Kestrel::RestoreFrame::FromBytes(frames[0]);
    ASSERT_TRUE(frame);
    // Three more steps ran during the build and pushed this state out of the ring, yet the frame
    // still has to carry it: the worker's data must not change under it.
    EXPECT_EQ(frame->step, oldest) << "the ring's oldest state";
    std::vector<std::uint8_t> state(static_cast<std::size_t>(game.GetCore()->GetSerializationSize()));
    EXPECT_TRUE(Kestrel::LZF::Decompress(frame->data, state));
    game.Quit();
    host.RunFrames(2);
    EXPECT_EQ(KestrelTest::Fnv1a(state), KestrelTest::Fnv1a(KestrelTest::BareLoop(rom, 0, oldest, [](std::int32_t, std::uint8_t) { return 0; })));
}

// The room has both slots free and names this client as its host, which is what makes the game ask
// for a slot unasked.
TEST_F(Online, TheHostAsksForSlotZeroOnceWhenItStartsAndTakesItWhenTheServerSaysSo)
{
    EmulatorCore& game = Join(0, {-1, -1}, CLIENT);
    link->Deliver(LaunchData());
    host.RunFrames(5);
    // Entering STARTED a second time must not send the request again.
    game.SetState(GameState::STARTED);
    std::vector<std::vector<std::uint8_t>> asks = link->Sent(Kestrel::ID::TryTakeSlot);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(Kestrel::TryTakeSlot::FromBytes(asks[0])->slotIndex, 0);

    // Asking alone gives no slot. The server's message, which names the client in slot 0, is what
    // makes the local player active.
    Kestrel::SpectatorToPlayer taken;
    taken.clientID = CLIENT;
    taken.playerName = "me";
    taken.playerSlots = {CLIENT, -1};
    link->Deliver(taken.Encode());
    host.RunFrames(2);
    EXPECT_TRUE(game.GetInputStack()->IsLocalPlayerActive());
    game.TakeSlot();
    EXPECT_EQ(link->Sent(Kestrel::ID::TryTakeSlot).size(), 1u) << "holds a slot already";
}

// Slot 0 is held by another player in the room that Play joins, so the first free one is 1.
TEST_F(Online, ASpectatorAsksForTheFirstFreeSlot)
{
    Play();
    Game().TakeSlot();
    std::vector<std::vector<std::uint8_t>> asks = link->Sent(Kestrel::ID::TryTakeSlot);
    ASSERT_EQ(asks.size(), 1u) << "not the host: no slot asked for at the start";
    EXPECT_EQ(Kestrel::TryTakeSlot::FromBytes(asks[0])->slotIndex, 1);
}

// Each refusal is a message of one byte and has its own error code. The game goes back to the menu
// between the rounds, so the second starts as a new one.
TEST_F(Online, TheServersRefusalsEndTheGameWithTheirErrors)
{
    for (auto [id, code] : {std::pair{Kestrel::ID::ErrorGameOldData, 3002}, std::pair{Kestrel::ID::ErrorGameIncorrectPlayer, 3004}}) {
        EmulatorCore& game = Play();
        link->Deliver({id});
        host.RunFrames(2);
        EXPECT_EQ(game.GetState(), GameState::INACTIVE);
        EXPECT_EQ(Flow().NextErrorDialogType, code);
        Flow().RequestFlowState(FlowState::Menu);
        host.RunFrames(2);
    }
    // The link keeps what both games sent: one LeaveGame for each.
    EXPECT_EQ(link->Sent(Kestrel::ID::LeaveGame).size(), 2u);
}

// The same refusal again and a different one both arrive after the end. Neither may replace the
// code shown, load a second dialog or send LeaveGame again.
TEST_F(Online, TheFirstFatalErrorEndsTheGameAndLaterOnesAreOnlyLogged)
{
    KestrelTest::LogCapture log;
    EmulatorCore& game = Play();
    link->Deliver({Kestrel::ID::ErrorGameOldData});
    host.RunFrames(1);
    ASSERT_EQ(game.GetState(), GameState::INACTIVE);
    link->Deliver({Kestrel::ID::ErrorGameOldData});
    link->Deliver({Kestrel::ID::ErrorGameIncorrectPlayer});
    host.RunFrames(3);
    EXPECT_EQ(link->Sent(Kestrel::ID::LeaveGame).size(), 1u);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1);
    EXPECT_EQ(Flow().NextErrorDialogType, 3002);
    EXPECT_EQ(log.Count(Oak::LogLevel::Warning, "after the game had already ended with 3002"), 2);
}

TEST_F(Online, AnOnlineGameWithoutAServerLinkEndsWithLostConnection)
{
    // The link has to be gone before the join, so the game finds none on starting.
    link->exists = false;
    Join(0);
    host.RunFrames(2);
    EXPECT_EQ(Flow().NextErrorDialogType, 1001);
    EXPECT_EQ(loads["ErrorMessageDialog"], 1);
}

TEST_F(Online, TheDebugOverlayAddsTheOnlineFigures)
{
    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingDisplayDebug, 1);
    EmulatorCore& game = Play();
    host.RunFrames(2);
    std::string text = host.Scenes().GetSceneByName("Game")->Find("Debug")->GetComponent<Oak::Text>()->GetText();
    // The silent catch-ups are read from the game, as their number may differ from run to run; the
    // other figures are fixed by the fixture, such as a latency of 6 and a state of 256 KiB.
    EXPECT_THAT(text, HasSubstr("\nIL: 6F\nCP: 25ms\nSC: " + std::to_string(game.SilentCatchups()) + "\nBC: 0\nSS: 256kb"));
}

// Handlers left on the link would be called for a game that is gone, so both must be removed by
// the time the menu is back.
TEST_F(Online, LeavingTheGameScreenLetsGoOfTheConnectionAndTheSession)
{
    Play();
    EXPECT_EQ(link->HandlerCount(), 2u) << "the session and the frame loop";
    EXPECT_NE(SessionData::Instance(), nullptr);
    Game().Quit();
    host.RunFrames(2);
    EXPECT_EQ(link->HandlerCount(), 0u);
    EXPECT_EQ(SessionData::Instance(), nullptr);
    EXPECT_EQ(Flow().CurrentFlowState(), FlowState::Menu);
    EXPECT_EQ(link->Sent(Kestrel::ID::LeaveGame).size(), 1u);
}

namespace {

std::vector<std::uint8_t> HashFailed(std::int32_t step)
{
    // The message names a step and the room's hash of it. 1234 stands for a hash other than the
    // game's own, so the verdict is a real difference.
    return Kestrel::ErrorHashFailed{{}, step, 1234}.Encode();
}

} // namespace

TEST_F(Online, APlayerSendsTheHashOfItsNewestSettledSecondAndASpectatorSendsNone)
{
    EmulatorCore& game = Play();
    RunTo(host, game, 150);
    EXPECT_TRUE(link->Sent(Kestrel::ID::SendSyncHash).empty()) << "a spectator";

    TakeSlot1();
    RunTo(host, game, 320);
    // This local list hides the fixture's step counter of the same name.
    std::vector<std::int32_t> steps;
    for (const auto& message : link->Sent(Kestrel::ID::SendSyncHash)) {
        steps.push_back(Kestrel::SendSyncHash::FromBytes(message)->syncFrame);
    }
    // Settled: more than 45 steps (the server's old-data limit) plus the input latency
    // of 6 behind the step to run. Step 120 settled at step 172, after the slot was
    // taken; 240 at 292.
    EXPECT_THAT(steps, ElementsAre(120, 180, 240));
    auto last = Kestrel::SendSyncHash::FromBytes(link->Sent(Kestrel::ID::SendSyncHash).back());
    game.Quit();
    host.RunFrames(2);
    auto none = [](std::int32_t, std::uint8_t) -> std::uint16_t { return 0; };
    // The message carries the hash as a signed number; the cast brings back the same 32 bits for
    // the comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(last->syncHash), Kestrel::StateHash::Of(KestrelTest::BareLoop(rom, 0, 240, none)))
        << "the state before step 240 runs";
}

// The repair is the late join over again: the game stops, asks for launch data, restores the
// room's state, catches up and plays on with the room's input.
TEST_F(Online, ADifferenceStopsTheGameWhichRestoresTheRoomsStateAndPlaysTheRoomsGame)
{
    auto words = Slot1Words({{40, RIGHT}, {250, LEFT}});
    std::vector<std::uint8_t> at300 = KestrelTest::BareLoop(rom, 0, 300, words);
    // This game never heard of slot 1's input: it has drifted from the room's.
    EmulatorCore& game = Play();
    RunTo(host, game, 420);
    KestrelTest::LogCapture log;
    link->Deliver(HashFailed(300));
    std::int32_t stopped = game.GetActualStep();
    host.RunFrames(5);
    EXPECT_EQ(game.GetState(), GameState::REMOTE_DATA_SYNC);
    EXPECT_EQ(game.GetActualStep(), stopped) << "it does not go on playing a different game";
    // One request from joining and one for the repair; the five frames of waiting add no more.
    EXPECT_EQ(link->Sent(Kestrel::ID::RequestLaunchData).size(), 2u);

    link->Deliver(LaunchData({{40, 1, RIGHT}, {250, 1, LEFT}}, 300, Kestrel::LZF::Compress(at300)));
    host.RunUntil([&] { return game.GetState() == GameState::STARTED; }, 20);
    EXPECT_EQ(log.Count(Oak::LogLevel::Info, "The game was resynchronised with the room from step 300."), 1);
    EXPECT_EQ(game.GetSyncCheck().Repairs(), 1);
    RunTo(host, game, 800);
    // Late input from before step 300 has no saved state left to replay from, so the input that
    // came with the launch data must not ask for such a replay.
    ASSERT_EQ(game.GetState(), GameState::STARTED) << "no replay of steps from before the restored one";
    ExpectTheRoomsGameTo800(game, words, at300);
}

// Each round plays 120 steps, about two seconds, so the third difference falls well within a
// minute of the first repair. A repair that does not last is taken as hopeless, and the game ends
// with 3006.
TEST_F(Online, ADifferenceAfterTwoRepairsWithinAMinuteEndsTheGame)
{
    EmulatorCore& game = Play();
    for (std::int32_t repair = 1; repair <= 2; ++repair) {
        RunTo(host, game, game.GetActualStep() + 120);
        link->Deliver(HashFailed(game.GetActualStep() - 60));
        host.RunFrames(1);
        ASSERT_EQ(game.GetState(), GameState::REMOTE_DATA_SYNC);
        // A verdict on a step hashed before this repair is stale.
        link->Deliver(HashFailed(game.GetActualStep() - 60));
        link->Deliver(LaunchData());
        host.RunUntil([&] { return game.GetState() == GameState::STARTED; }, 100);
        // The count rises by one a round, which shows that the stale verdict sent during the
        // repair started none of its own.
        ASSERT_EQ(game.GetSyncCheck().Repairs(), repair);
    }
    RunTo(host, game, game.GetActualStep() + 120);
    link->Deliver(HashFailed(game.GetActualStep() - 60));
    host.RunFrames(2);
    EXPECT_EQ(game.GetState(), GameState::INACTIVE);
    EXPECT_EQ(Flow().NextErrorDialogType, 3006);
    EXPECT_EQ(link->Sent(Kestrel::ID::LeaveGame).size(), 1u);
}

// The server's verdict on the hash comes the frame after the replay, or some frames later,
// after the replayed state has left the ring (which keeps a second of states: that of step
// 120 leaves it at about step 181).
class LateInputAfterItsHash : public Online, public testing::WithParamInterface<int> {};

TEST_P(LateInputAfterItsHash, PutsTheHashRightAndTheServersVerdictOnTheOldOneIsIgnored)
{
    auto words = [](std::int32_t step, std::uint8_t port) -> std::uint16_t { return port == 0 && step >= 115 ? RIGHT : 0; };
    // This is the hash the room has, with slot 0's press included; the game sent another for step
    // 120, as it had not heard of the press yet.
    std::uint32_t roomsHash = Kestrel::StateHash::Of(KestrelTest::BareLoop(rom, 0, 120, words));
    EmulatorCore& game = Play();
    TakeSlot1();
    // The hash of step 120 goes once step 171 has run.
    RunTo(host, game, 173);
    ASSERT_EQ(link->Sent(Kestrel::ID::SendSyncHash).size(), 3u) << "steps 0, 60 and 120";
    // Slot 0's press at step 115, far later than the server lets input come, yet still
    // within the saved states.
    link->Deliver(Input(115, 0, RIGHT));
    // At step 173 the input is 58 steps old, just inside the ring of 60, so this frame replays
    // from step 115 and works out the hash of step 120 again.
    host.RunFrames(1);
    ASSERT_EQ(game.ReplayFrames(), 1);
    host.RunFrames(GetParam());
    // The verdict names the room's hash. It was given on the old hash, but the corrected one now
    // equals it, so there is nothing to repair.
    link->Deliver(Kestrel::ErrorHashFailed{{}, 120, static_cast<std::int32_t>(roomsHash)}.Encode());
    host.RunFrames(2);
    EXPECT_EQ(game.GetState(), GameState::STARTED);
    EXPECT_EQ(game.GetSyncCheck().Repairs(), 0);
    // The same step with a hash that does not match must still start a repair: the verdict above
    // was ignored for its hash, not because step 120 was done with.
    link->Deliver(HashFailed(120));
    host.RunFrames(1);
    EXPECT_EQ(game.GetState(), GameState::REMOTE_DATA_SYNC) << "a verdict on another hash still stands";
}

// With 0 the verdict comes while step 120 is still in the ring. With 26 the game is at about 173 +
// 1 + 26 = 200, and the hash must have been corrected and kept before the state left.
INSTANTIATE_TEST_SUITE_P(FramesBeforeTheVerdict, LateInputAfterItsHash, testing::Values(0, 26));

// On a link that held it up for long, input comes later than the saved states reach, and
// with it (relayed before it, on the same stream) the server's verdict on a hash of a step
// it changes: the replay from an older kept state puts the hash right, and the verdict,
// judged after that replay, starts no repair.
TEST_F(Online, AVerdictThatComesWithInputOlderThanTheSavedStatesIsJudgedAfterItsReplay)
{
    auto words = [](std::int32_t step, std::uint8_t port) -> std::uint16_t { return port == 0 && step >= 175 ? RIGHT : 0; };
    std::uint32_t roomsHash = Kestrel::StateHash::Of(KestrelTest::BareLoop(rom, 0, 240, words));
    EmulatorCore& game = Play();
    TakeSlot1();
    RunTo(host, game, 330);
    // At step 330 the newest settled hash is that of 240, since 300 settles only at 352. The test
    // needs it sent, or there would be no old hash to be judged.
    ASSERT_EQ(Kestrel::SendSyncHash::FromBytes(link->Sent(Kestrel::ID::SendSyncHash).back())->syncFrame, 240);
    link->Deliver(Input(175, 0, RIGHT));
    link->Deliver(Kestrel::ErrorHashFailed{{}, 240, static_cast<std::int32_t>(roomsHash)}.Encode());
    // Both messages wait for the same frame. At step 330 the ring begins at 270, so input for step
    // 175 needs an older kept state; judging the verdict before that replay would compare the old
    // hash and start a repair.
    host.RunFrames(2);
    EXPECT_EQ(game.ReplayFrames(), 1);
    EXPECT_EQ(game.GetSyncCheck().Repairs(), 0);
    EXPECT_EQ(game.GetState(), GameState::STARTED);
}

// Late input makes replays run hashed steps again, each twice. A spectator sends no
// hashes: only its recording asks for them, after the states have left the ring.
TEST_F(Online, ARecordingHoldsTheHashOfTheFinalStateOfEveryHashedStepThatReplaysRanAgain)
{
    // `step` is the step the input is for and `word` what slot 0 holds from then on.
    struct Late {
        std::int32_t step;
        std::uint16_t word;
        // The step the game is at when the input comes.
        std::int32_t arrives;
    };
    // The first two inputs lie before hashed step 120 and arrive after it, the last two likewise
    // around 180, so each of those steps is run again twice, with a different state each time. The
    // list must stay in rising order of step, as the last match wins below: 118 gives RIGHT, 119
    // gives LEFT and 178 gives 0.
    const std::vector<Late> late = {{117, RIGHT, 125}, {119, LEFT, 131}, {176, RIGHT, 186}, {178, 0, 192}};
    KestrelTest::WordAt words = [&](std::int32_t step, std::uint8_t port) -> std::uint16_t {
        std::uint16_t word = 0;
        for (const Late& input : late) {
            word = port == 0 && step >= input.step ? input.word : word;
        }
        return word;
    };
    auto none = [](std::int32_t, std::uint8_t) -> std::uint16_t { return 0; };
    // If the input made no difference to the state, a recording that kept the outdated hashes
    // would pass as well.
    ASSERT_NE(Kestrel::StateHash::Of(KestrelTest::BareLoop(rom, 0, 180, words)), Kestrel::StateHash::Of(KestrelTest::BareLoop(rom, 0, 180, none)))
        << "the late input changes the hashed states";
    EmulatorCore& game = Play();
    for (const Late& input : late) {
        RunTo(host, game, input.arrives);
        link->Deliver(Input(input.step, 0, input.word));
        // A frame after each input makes each one a replay of its own, four in all, instead of one
        // replay for several.
        host.RunFrames(1);
    }
    ASSERT_EQ(game.ReplayFrames(), 4);
    // Step 360 settles at 412, so a run to 420 brings its hash into the recording, while that of
    // 420 is not settled yet.
    RunTo(host, game, 420);
    game.Quit();
    host.RunFrames(2);

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(host.DataDir() / EmulatorCore::REPLAY_FOLDER)) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u);
    ReplayReader::Replay replay = ReplayReader::Read(files[0]);
    ASSERT_EQ(replay.segments.size(), 1u);
    std::vector<std::int32_t> steps;
    for (auto [step, hash] : replay.segments[0].hashes) {
        steps.push_back(step);
        // Each recorded hash is compared with a bare loop that had the late input on time, so a
        // hash left over from before a replay fails at its step.
        EXPECT_EQ(hash, Kestrel::StateHash::Of(KestrelTest::BareLoop(rom, 0, step, words))) << "step " << step;
    }
    EXPECT_THAT(steps, ElementsAre(0, 60, 120, 180, 240, 300, 360));
}
