/*
 * Drives a rollback buffer through saves and rollbacks and checks which step's state comes back.
 * GetFrame lends an entry, the caller sets its step and bytes, and PushFrame or DiscardFrame takes
 * it back. Saved states age in a ring of the newest sixty, and a sparse selection of those that
 * fall off moves to a panic list. Rollback returns the newest state at or before its target from
 * either place; when there is none it returns null and raises error 3001, which the fixture
 * records from the bus.
 */
#include "netplay/RollbackBuffer.h"
#include "shell/ClientErrorType.h"
#include "tests/netplay/EventRecorder.h"
#include "tests/shell/BusFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

using Kestrel::RollbackBuffer;
using Kestrel::RollbackFrameData;
using testing::ElementsAre;

namespace {

constexpr std::size_t STATE_SIZE = 16;

// A state whose bytes tell the step it was saved for.
std::vector<std::uint8_t> StateOf(std::int32_t step)
{
    // Steps less than 256 apart get different bytes, because 7 is odd. Step 37 gives 260, stored
    // as 4, and step 0 gives 1, so its state differs from a zeroed entry.
    return std::vector<std::uint8_t>(STATE_SIZE, static_cast<std::uint8_t>(step * 7 + 1));
}

class Rollback : public KestrelTest::BusFixture {
protected:
    // Saves steps from..to (both included) the way the frame loop does; returns the
    // buffer each was written into.
    std::vector<const std::uint8_t*> Save(std::int32_t from, std::int32_t to)
    {
        std::vector<const std::uint8_t*> buffers;
        for (std::int32_t step = from; step <= to; ++step) {
            RollbackFrameData& frame = buffer.GetFrame();
            frame.m_step = step;
            // The move assignment puts the temporary's storage into the entry, so these addresses
            // don't show which of the buffer's original allocations was used. Tests that compare
            // addresses use SaveInPlace.
            frame.m_data = StateOf(step);
            buffers.push_back(frame.m_data.data());
            buffer.PushFrame(frame);
        }
        return buffers;
    }

    // Saves through an assignment that keeps the buffer in place.
    const std::uint8_t* SaveInPlace(std::int32_t step)
    {
        RollbackFrameData& frame = buffer.GetFrame();
        frame.m_step = step;
        std::vector<std::uint8_t> state = StateOf(step);
        // Overwrites the existing bytes, so m_data must already be STATE_SIZE long, as it is from
        // creation.
        std::copy(state.begin(), state.end(), frame.m_data.begin());
        buffer.PushFrame(frame);
        return frame.m_data.data();
    }

    std::vector<std::int32_t> FatalErrors()
    {
        // The frame comes before the read, so an error that the bus hands out during the next
        // frame is still counted.
        host.RunFrames(1);
        return errors.Values();
    }

    RollbackBuffer buffer{STATE_SIZE};
    // Declared after the buffer and built from the base fixture's bus, so it is destroyed before
    // either of them.
    KestrelTest::EventRecorder errors{Bus(), EventIndex::GAME_FATAL_ERROR};
};

} // namespace

TEST_F(Rollback, BeforeAnySaveThereIsNoDataAndEveryRollbackRaisesClientError3001)
{
    EXPECT_FALSE(buffer.HasData());
    ASSERT_NE(buffer.FirstEntry(), nullptr);
    EXPECT_EQ(buffer.FirstEntry()->m_step, RollbackBuffer::NO_ROLLBACK_DATA);
    EXPECT_EQ(buffer.FirstEntry()->m_data, std::vector<std::uint8_t>(STATE_SIZE, 0));
    // Each failed rollback raises its own error, hence two entries in the list below.
    EXPECT_EQ(buffer.Rollback(0), nullptr);
    EXPECT_EQ(buffer.Rollback(1000), nullptr);
    EXPECT_THAT(FatalErrors(), ElementsAre(3001, 3001));
}

TEST_F(Rollback, TheRingHoldsSixtyStatesAndTheSixtyFirstReusesTheOldestBuffer)
{
    std::vector<const std::uint8_t*> first = {};
    for (std::int32_t step = 0; step < RollbackBuffer::s_rollbackBufferSize; ++step) {
        first.push_back(SaveInPlace(step));
    }
    EXPECT_TRUE(buffer.HasData());
    EXPECT_EQ(buffer.FirstEntry()->m_step, 0);
    // Steps 0 to 59 filled the ring, so step 60 must overwrite the entry of step 0. Step 0 isn't
    // kept as a panic state either: it is 1 step after the starting -1, not more than 90.
    EXPECT_EQ(SaveInPlace(60), first[0]);
    EXPECT_EQ(buffer.FirstEntry()->m_step, 1);
    const RollbackFrameData* state = buffer.Rollback(1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_step, 1);
    EXPECT_EQ(state->m_data, StateOf(1));
    EXPECT_EQ(buffer.Rollback(0), nullptr) << "the state of step 0 is gone";
    EXPECT_THAT(FatalErrors(), ElementsAre(3001));
}

TEST_F(Rollback, SavingAStepAgainReplacesItsStateAndDropsEveryLaterOne)
{
    Save(0, 10);
    RollbackFrameData& again = buffer.GetFrame();
    again.m_step = 6;
    again.m_data.assign(STATE_SIZE, 0xEE);
    buffer.PushFrame(again);
    const RollbackFrameData* state = buffer.Rollback(10);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_step, 6) << "the states of steps 6 to 10 were dropped";
    EXPECT_EQ(state->m_data, std::vector<std::uint8_t>(STATE_SIZE, 0xEE));

    // The ring still has its sixty entries: sixty more saves leave step 6 as the oldest
    // state only after 54 of them.
    Save(7, 60);
    // Steps 0 to 60 make 61 states for sixty entries, so just step 0 has gone. Had the dropped
    // entries been lost to the ring, more of the early steps would be missing.
    EXPECT_EQ(buffer.FirstEntry()->m_step, 1);
    Save(61, 66);
    EXPECT_EQ(buffer.FirstEntry()->m_step, 7);
    EXPECT_TRUE(FatalErrors().empty());
}

TEST_F(Rollback, ARollbackToAStepWithAStateReturnsItAndDropsOnlyNewerOnes)
{
    Save(0, 10);
    const RollbackFrameData* exact = buffer.Rollback(7);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->m_step, 7);
    EXPECT_EQ(exact->m_data, StateOf(7));
    EXPECT_TRUE(buffer.HasData()) << "the returned state stays in the ring";
    // Step 7 is still the newest state at or before 9, so asking again gives the same entry.
    EXPECT_EQ(buffer.Rollback(9), exact) << "8 to 10 are gone";
    EXPECT_EQ(buffer.Rollback(5)->m_step, 5);
    // FirstEntry is therefore not the oldest state once something was dropped; OldestState passes
    // over such empty entries.
    EXPECT_EQ(buffer.FirstEntry()->m_step, RollbackBuffer::NO_ROLLBACK_DATA) << "dropped entries wait at the front";
}

TEST_F(Rollback, ARollbackPastTheRingUsesTheNewestOldEnoughPanicState)
{
    // Steps 90 and 181 fell off the ring into the panic list: each more than 90 steps
    // after the panic list's newest (none at first, counted as -1).
    Save(0, 250);
    EXPECT_EQ(buffer.FirstEntry()->m_step, 191);

    // The ring holds 191 to 250, all newer than 185, so the search empties it and goes on to the
    // panic list.
    const RollbackFrameData* panic = buffer.Rollback(185);
    ASSERT_NE(panic, nullptr);
    EXPECT_EQ(panic->m_step, 181);
    EXPECT_EQ(panic->m_data, StateOf(181));
    EXPECT_FALSE(buffer.HasData()) << "no state is left in the ring";

    const RollbackFrameData* older = buffer.Rollback(150);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->m_step, 90);
    EXPECT_EQ(buffer.Rollback(89), nullptr) << "nothing older than step 90 was kept";
    EXPECT_THAT(FatalErrors(), ElementsAre(3001));
}

TEST_F(Rollback, AReplayAfterAPanicRollbackRefillsTheRing)
{
    Save(0, 200);
    const RollbackFrameData* panic = buffer.Rollback(120);
    ASSERT_NE(panic, nullptr);
    ASSERT_EQ(panic->m_step, 90);
    // The replay saves step 90 again and then runs 111 steps, more than the ring holds, so its
    // front ends at 200 - 59 = 141.
    Save(90, 200);
    EXPECT_TRUE(buffer.HasData());
    EXPECT_EQ(buffer.FirstEntry()->m_step, 141);
    EXPECT_EQ(buffer.Rollback(199)->m_step, 199);
    EXPECT_TRUE(FatalErrors().empty());
}

TEST_F(Rollback, ThePanicListKeepsTheSixMostRecentOldStatesAndNoBufferIsEverMade)
{
    std::vector<const std::uint8_t*> buffers;
    for (std::int32_t step = 0; step <= 1000; ++step) {
        // Saving in place keeps the addresses stable, so the distinct ones can be counted: sixty
        // for the ring and six for the panic list, which trade buffers and allocate none.
        buffers.push_back(SaveInPlace(step));
    }
    std::sort(buffers.begin(), buffers.end());
    buffers.erase(std::unique(buffers.begin(), buffers.end()), buffers.end());
    EXPECT_EQ(buffers.size(), static_cast<std::size_t>(RollbackBuffer::s_rollbackBufferSize + RollbackBuffer::s_panicBufferSize))
        << "the buffers made at creation, and no other";
    // Old states kept: 90, 181, 272, ... 909, one 91 steps after the other; the six
    // newest stay.
    struct Case {
        std::int32_t target;
        std::int32_t found;
    };
    // Targets run from newest to oldest, so no case needs a state newer than an earlier target.
    // The first, 940, lies just below the ring's 941 to 1000; 817 is one short of 818 and so falls
    // back to 727.
    for (Case c : {Case{940, 909}, Case{900, 818}, Case{817, 727}, Case{700, 636}, Case{600, 545}, Case{454, 454}}) {
        const RollbackFrameData* state = buffer.Rollback(c.target);
        ASSERT_NE(state, nullptr) << c.target;
        EXPECT_EQ(state->m_step, c.found) << c.target;
        EXPECT_EQ(state->m_data, StateOf(c.found));
    }
    // Step 454 is the oldest of the six kept, since 363 and those before it were pushed out.
    EXPECT_EQ(buffer.Rollback(453), nullptr);
    EXPECT_THAT(FatalErrors(), ElementsAre(3001));
}

TEST_F(Rollback, OnlyALentEntryCanBeGivenBack)
{
    RollbackFrameData stranger;
    EXPECT_THROW(buffer.PushFrame(stranger), std::logic_error);
    RollbackFrameData& lent = buffer.GetFrame();
    lent.m_step = 0;
    buffer.PushFrame(lent);
    // A lend ends with its first push, even though the reference still names the same entry.
    EXPECT_THROW(buffer.PushFrame(lent), std::logic_error) << "given back already";
}

TEST(RollbackThreshold, StatesAreSavedOnlyForStepsAboveTheThreshold)
{
    // The threshold starts at 0 and is itself excluded. No state is saved here, so one byte is
    // enough.
    RollbackBuffer buffer(1);
    EXPECT_FALSE(buffer.RequiresRollback(0));
    EXPECT_TRUE(buffer.RequiresRollback(1));
    buffer.SetSaveThreshold(40);
    EXPECT_FALSE(buffer.RequiresRollback(40));
    EXPECT_TRUE(buffer.RequiresRollback(41));
}

TEST_F(Rollback, AStateThatCouldNotBeSavedIsNoneAndTheStatesItWouldHaveReplacedGoToo)
{
    Save(10, 20);
    RollbackFrameData& failed = buffer.GetFrame();
    // The step must be set before the discard, because it decides which states go: 15 to 20 here.
    failed.m_step = 15;
    buffer.DiscardFrame(failed);
    EXPECT_EQ(buffer.FirstEntry()->m_step, RollbackBuffer::NO_ROLLBACK_DATA);
    EXPECT_EQ(buffer.OldestState()->m_step, 10);
    const RollbackFrameData* state = buffer.Rollback(17);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_step, 14) << "never the old bytes of the entry lent for step 15";
    EXPECT_EQ(state->m_data, StateOf(14));
    EXPECT_THAT(FatalErrors(), ElementsAre());
}

TEST_F(Rollback, AStateKeptFromElsewhereServesAReplayAfterTheRingHasMovedOn)
{
    buffer.KeepOldState(300, StateOf(300));
    Save(341, 400);
    // Sixty more saves push out all of 341 to 400. Of these, 391 is the first more than 90 steps
    // after 300, but it is too new for the target 305.
    Save(401, 460);
    const RollbackFrameData* state = buffer.Rollback(305);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_step, 300);
    EXPECT_EQ(state->m_data, StateOf(300));
    EXPECT_THROW(buffer.KeepOldState(500, std::vector<std::uint8_t>(STATE_SIZE + 1)), std::logic_error);
}
