#include "engine/KeyCode.h"
#include "input/ELibRetroChannel.h"
#include "input/OakInputManager.h"
#include "netplay/InputStack.h"
#include "tests/input/InputFixture.h"
#include "tests/netplay/EventRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr int B_BUTTON = static_cast<int>(Oak::KeyCode::JoystickButton0);
constexpr int A_BUTTON = static_cast<int>(Oak::KeyCode::JoystickButton1);
constexpr std::uint16_t B = Bits(ELibRetroChannel::B);
constexpr std::uint16_t A = Bits(ELibRetroChannel::A);

// Stands in for the frame loop: a step counter, and the replays and sends asked of it.
class FakeFrameLoop : public InputStackParent {
public:
    std::int32_t GetActualStep() const override { return currentStep; }
    void RequestRollback(std::int32_t step) override { rollbacks.push_back(step); }
    void SendInput(const Kestrel::InputData& input) override { sent.push_back(input); }

    std::int32_t currentStep = 0;
    std::vector<std::int32_t> rollbacks;
    std::vector<Kestrel::InputData> sent;
};

Kestrel::InputData Record(std::int32_t step, std::uint8_t slot, std::uint16_t input)
{
    Kestrel::InputData record;
    record.step = step;
    record.slot = slot;
    record.input = input;
    return record;
}

class Stack : public KestrelTest::InputFixture {
protected:
    Stack() { Load(); }

    // Every button of slot 0 at `step`, as one word.
    std::uint16_t Word(std::int32_t step, std::int32_t slot = 0)
    {
        std::uint16_t word = 0;
        for (std::int32_t button = 0; button <= InputStack::HIGHEST_BUTTON; ++button) {
            // QueryInput answers for one button, so its bit is shifted into place: button 8 adds
            // 0x100. Asking also marks the button as used, so a test of the used-button map must
            // call QueryInput itself and not this.
            word |= static_cast<std::uint16_t>(stack.QueryInput(step, slot, button) << button);
        }
        return word;
    }

    // Holds or lets go of a button for the frames that follow.
    void Press(int key) { Post(Oak::PlatformEvent::KeyDown(key)); }
    void Release(int key) { Post(Oak::PlatformEvent::KeyUp(key)); }
    void Sample(std::int32_t targetStep)
    {
        host.RunFrames(1);
        stack.Update(targetStep);
    }

    FakeFrameLoop loop;
    InputStack stack{loop, false};
};

} // namespace

TEST_F(Stack, AStepTakesTheWordOfTheLastChangeNotAfterIt)
{
    stack.SubmitInput(B, 2, 10);
    stack.SubmitInput(A, 2, 20);
    stack.SubmitInput(0, 2, 30);
    EXPECT_EQ(Word(9, 2), 0) << "before the first entry every button is released";
    EXPECT_EQ(Word(10, 2), B);
    EXPECT_EQ(Word(19, 2), B);
    EXPECT_EQ(Word(25, 2), A);
    EXPECT_EQ(Word(1000, 2), 0);
    EXPECT_EQ(Word(25, 1), 0) << "slots are separate";
    EXPECT_THAT(loop.rollbacks, IsEmpty()) << "none of those steps had run";
}

TEST_F(Stack, InputForAStepThatRanAsksForAReplayUnlessItChangesNothing)
{
    stack.SubmitInput(B, 0, 10);
    stack.SubmitInput(0, 0, 20);
    loop.currentStep = 100;

    stack.SubmitInput(0, 0, 20);
    EXPECT_THAT(loop.rollbacks, IsEmpty()) << "the same word again for a stored step";

    stack.SubmitInput(A, 0, 20);
    EXPECT_EQ(Word(20), A) << "a new word replaces the stored one";
    stack.SubmitInput(B | A, 0, 15);
    EXPECT_EQ(Word(15), B | A) << "inserted between the stored steps";
    EXPECT_EQ(Word(19), B | A);
    EXPECT_EQ(Word(14), B);

    stack.SubmitInput(0, 0, 5);
    EXPECT_THAT(loop.rollbacks, ElementsAre(20, 15)) << "older than every entry, and 0 as before it: no change";
    stack.SubmitInput(A, 0, 5);
    EXPECT_EQ(Word(5), A) << "older than every entry (it was overtaken on its way): stored first";
    EXPECT_EQ(Word(9), A);
    EXPECT_EQ(Word(10), B);
    EXPECT_EQ(Word(4), 0);
    EXPECT_THAT(loop.rollbacks, ElementsAre(20, 15, 5));

    stack.SubmitInput(B, 0, 100);
    EXPECT_THAT(loop.rollbacks, ElementsAre(20, 15, 5)) << "step 100 has not run yet";
}

TEST_F(Stack, LaunchDataFillsTheStackAndInputBeforeItsOldestStepIsRefused)
{
    loop.currentStep = 500;
    // Slots run from 0 to 3, so the records for slots 4 and 255 name no slot; they must be passed
    // over without hurting the valid ones around them.
    std::vector<Kestrel::InputData> launch = {Record(300, 0, B), Record(310, 4, A), Record(320, 1, A), Record(330, 255, B)};
    stack.SubmitInput(A, 3, 50);
    loop.rollbacks.clear();
    stack.CreateInputStack(launch, 300);
    EXPECT_EQ(Word(50, 3), 0) << "the stack was emptied first";
    EXPECT_EQ(Word(300, 0), B);
    EXPECT_EQ(Word(320, 1), A);
    loop.rollbacks.clear();

    stack.SubmitInput(A, 0, 299);
    EXPECT_EQ(Word(299, 0), 0);
    EXPECT_THAT(loop.rollbacks, IsEmpty()) << "refused, so nothing to replay";
    // Step 300 itself is still accepted: only steps below the start handed to CreateInputStack are
    // refused.
    stack.SubmitInput(A, 0, 300);
    EXPECT_EQ(Word(300, 0), A);
    EXPECT_THAT(loop.rollbacks, ElementsAre(300));
}

TEST_F(Stack, OnlyRealButtonsOfRealSlotsAreAnsweredAndCollectedAsUsed)
{
    KestrelTest::EventRecorder published(*EventManager::Instance(), EventIndex::GAME_BUTTON_MAP_UPDATED);
    // Every bit of slot 0 is set, so a false answer for button 16 or -1 comes from the range check
    // and not from a released button.
    stack.SubmitInput(0xFFFF, 0, 0);
    EXPECT_FALSE(stack.QueryInput(0, 0, 16));
    EXPECT_FALSE(stack.QueryInput(0, 0, -1));
    EXPECT_FALSE(stack.QueryInput(0, 4, 0));
    stack.SubmitInput(0xFFFF, 4, 0);
    EXPECT_TRUE(stack.QueryInput(0, 0, 3));
    EXPECT_TRUE(stack.QueryInput(0, 0, 8));
    // Buttons 3 and 8 were asked for, which gives 0x008 + 0x100 = 0x108. Update publishes the map,
    // and the frame after it brings the event to the recorder.
    stack.Update(1);
    host.RunFrames(1);
    EXPECT_THAT(published.Values(), ElementsAre(0x108));
    EXPECT_EQ(OakInputManager::InputBinding()->GetButtonMap(), 0x108);

    // Button 0 would turn the map into 0x109 if it were still being collected.
    stack.QueryInput(0, 0, 0);
    stack.Update(2);
    host.RunFrames(1);
    EXPECT_THAT(published.Values(), ElementsAre(0x108)) << "published once, then frozen";
    EXPECT_EQ(OakInputManager::InputBinding()->GetButtonMap(), 0x108);
}

TEST_F(Stack, TheLocalWordIsSampledOncePerTargetStepAndOnlyWhenItChanges)
{
    Sample(1);
    EXPECT_EQ(Word(1), 0) << "no slot held yet";
    stack.LocalPlayerTakeSlot(1);
    Sample(2);
    EXPECT_EQ(Word(2, 1), 0);

    Press(B_BUTTON);
    Sample(3);
    EXPECT_EQ(Word(3, 1), B);
    Press(A_BUTTON);
    Sample(3);
    EXPECT_EQ(Word(3, 1), B) << "step 3 was sampled already";
    Sample(2);
    EXPECT_EQ(Word(2, 1), 0) << "a smaller target (shrinking latency) samples nothing";
    // Step 5 is the first target above 3, so the A pressed earlier shows up only now.
    Sample(5);
    EXPECT_EQ(Word(4, 1), B) << "a step skipped keeps the word before it";
    EXPECT_EQ(Word(5, 1), B | A);

    stack.LocalPlayerSpectate();
    Release(B_BUTTON);
    Sample(6);
    EXPECT_EQ(Word(6, 1), B | A) << "a spectator samples nothing";
    stack.LocalPlayerTakeSlot(4);
    Sample(7);
    EXPECT_EQ(Word(7, 1), B | A) << "no slot 4";
    EXPECT_THAT(loop.sent, IsEmpty()) << "offline nothing is sent";
}

TEST_F(Stack, APauseStopsSamplingWithoutUsingUpTheTargetStep)
{
    stack.LocalPlayerTakeSlot(0);
    Press(B_BUTTON);
    // Pauses nest: two opens need two closes, and the third close below has nothing to undo.
    stack.InputPauseStack(true);
    stack.InputPauseStack(true);
    Sample(10);
    stack.InputPauseStack(false);
    Sample(10);
    EXPECT_EQ(Word(10), 0) << "one pause is still open";
    stack.InputPauseStack(false);
    stack.InputPauseStack(false);
    Sample(10);
    EXPECT_EQ(Word(10), B) << "closed: sampling resumes at the same target";
    // One open must be enough to pause again. Had the spare close taken the count to -1, this
    // would bring it to 0, and the release would be stored for step 11.
    stack.InputPauseStack(true);
    Release(B_BUTTON);
    Sample(11);
    EXPECT_EQ(Word(11), B) << "the extra close did not go below zero";
}

TEST_F(Stack, OnlineEveryStoredSampleIsSentAndAnUnchangedOneIsNot)
{
    InputStack online(loop, true);
    online.LocalPlayerTakeSlot(2);
    host.RunFrames(1);
    online.Update(4);
    EXPECT_THAT(loop.sent, IsEmpty()) << "released to released";
    Press(A_BUTTON);
    host.RunFrames(1);
    online.Update(5);
    host.RunFrames(1);
    online.Update(6);
    Release(A_BUTTON);
    host.RunFrames(1);
    online.Update(7);
    // A goes down for step 5 and up for step 7; at step 6 the word is unchanged, so nothing is
    // stored or sent and the entry of step 5 still answers.
    EXPECT_THAT(loop.sent, ElementsAre(Record(5, 2, A), Record(7, 2, 0)));
    EXPECT_TRUE(online.QueryInput(6, 2, 8));
    EXPECT_FALSE(online.QueryInput(7, 2, 8));
}

TEST_F(Stack, RecordsGiveTheSameWordsInWhateverOrderTheyArrive)
{
    // One sender's changes, and the release the server gave it at a step of its own.
    std::vector<Kestrel::InputData> records = {Record(3, 0, B), Record(5, 0, 0), Record(8, 0, A), Record(10, 0, 0),
                                               Record(12, 0, B | A)};
    std::vector<std::uint16_t> inOrder;
    for (const Kestrel::InputData& record : records) {
        stack.SubmitInput(record);
    }
    for (std::int32_t step = 0; step < 15; ++step) {
        inOrder.push_back(Word(step));
    }
    std::ranges::sort(records, {}, &Kestrel::InputData::step);
    do {
        stack.CreateInputStack();
        for (const Kestrel::InputData& record : records) {
            stack.SubmitInput(record);
        }
        for (std::int32_t step = 0; step < 15; ++step) {
            ASSERT_EQ(Word(step), inOrder[std::size_t(step)]) << "step " << step << ", first record " << records[0].step;
        }
    } while (std::ranges::next_permutation(records, {}, &Kestrel::InputData::step).found);
}

TEST_F(Stack, AHeldWordIsSentAgainOnceTheServerHasReleasedTheSlot)
{
    InputStack online(loop, true);
    online.LocalPlayerTakeSlot(1);
    Press(A_BUTTON);
    host.RunFrames(1);
    online.Update(5);
    // The player went quiet (stalled) and the server released its buttons at step 20,
    // which its own stack takes in as the room's word; it still holds A. Step 20 keeps
    // the room's word, which the others play too.
    online.SubmitInput(0, 1, 20);
    for (std::int32_t target = 6; target <= 22; ++target) {
        host.RunFrames(1);
        online.Update(target);
    }
    EXPECT_THAT(loop.sent, ElementsAre(Record(5, 1, A), Record(21, 1, A)));
    EXPECT_FALSE(online.QueryInput(20, 1, 8));
    // The room kept its release for a step sampled already (the player's word for it came
    // too late): the next sample brings the word back.
    online.SubmitInput(0, 1, 21);
    host.RunFrames(1);
    online.Update(23);
    EXPECT_EQ(loop.sent.back(), Record(23, 1, A));
    EXPECT_TRUE(online.QueryInput(23, 1, 8));
}
