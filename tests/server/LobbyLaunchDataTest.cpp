// Launch data for a client that joins a running room: from a supplier's restore frame,
// or from step 0 when no supplier answers.
#include "tests/server/LobbyFixture.h"

using namespace Kestrel;
using KestrelServer::Lobby;
using KestrelTest::LobbyFixture;

namespace {

class LobbyLaunchData : public LobbyFixture {
protected:
    // Ann holds slot 0 and supplies restore frames, Bob holds slot 1; both have pressed
    // buttons. Carl has just joined.
    void SetUp() override
    {
        m_ann = Introduced("Ann");
        m_bob = Introduced("Bob");
        m_room = RoomWith(m_ann, {m_bob});
        TakeSlot(m_ann, 0, {m_ann, m_bob});
        TakeSlot(m_bob, 1, {m_ann, m_bob});
        // Makes Ann a supplier. Bob does not send this here, so a test that needs him as a second
        // supplier sends it itself.
        SendBare(m_ann, ID::LaunchDataReady);
        SendInput(m_bob, 5, 1, 0x0008);
        for (auto [step, word] : {std::pair{10, 1}, {20, 2}, {30, 3}}) {
            SendInput(m_ann, step, 0, std::uint16_t(word));
        }
        m_carl = Introduced("Carl");
        Send(m_carl, TryJoinRoom{{}, m_room});
        // Without this, notices of the joins, slots and inputs above would still be waiting, and
        // the first Expect or ExpectNothing of a test would meet them.
        Forget({m_ann, m_bob, m_carl});
    }

    // Carl joins again and asks, as a client that has used up its requests would.
    void CarlAsksAgain()
    {
        SendBare(m_carl, ID::LeaveGame);
        Send(m_carl, TryJoinRoom{{}, m_room});
        Forget({m_ann, m_bob, m_carl});
        SendBare(m_carl, ID::RequestLaunchData);
    }

    // Each record is step, slot, word. They are grouped by slot and ordered by step within it, so
    // Bob's word from step 5 comes after Ann's from step 30.
    const std::vector<InputData> EVERY_RECORD = {{10, 0, 1}, {20, 0, 2}, {30, 0, 3}, {5, 1, 8}};

    // Checks the reply given when no restore frame can be had: step 0, no state and every input
    // record. It fits only while nobody has left the room, as a leaving player adds a release
    // record.
    void ExpectFromStepZero(ConnectionId connection)
    {
        auto launch = Expect<LaunchDataSync>(connection);
        EXPECT_EQ(launch.restoreStep, 0);
        EXPECT_TRUE(launch.restoreData.empty());
        EXPECT_EQ(launch.input, EVERY_RECORD);
    }

    ConnectionId m_ann = 0;
    ConnectionId m_bob = 0;
    ConnectionId m_carl = 0;
    std::int32_t m_room = 0;
};

} // namespace

TEST_F(LobbyLaunchData, ALateJoinerGetsTheSuppliersRestoreFrameWithTheInputFromItsStepOn)
{
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    ExpectNothing(m_bob);
    // Carl hears nothing yet, because his reply is held until the frame arrives.
    ExpectNothing(m_carl);
    // Step 25 falls between Ann's records at 20 and 30. Her word from 20 is still in force and is
    // kept, the one from 10 is superseded and left out, and Bob's from step 5 still holds for slot
    // 1.
    Send(m_ann, RestoreFrame{{}, 25, {1, 2, 3, 4}});
    auto launch = Expect<LaunchDataSync>(m_carl);
    EXPECT_EQ(launch.restoreStep, 25);
    EXPECT_EQ(launch.restoreData, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // Each slot's word at the restore step, then what changed after it.
    EXPECT_EQ(launch.input, (std::vector<InputData>{{20, 0, 2}, {30, 0, 3}, {5, 1, 8}}));
    EXPECT_EQ(launch.playerSlots, (std::vector<std::int32_t>{ClientIdOf(m_ann), ClientIdOf(m_bob)}));
    // The one spectator is Carl himself, who has joined but taken no slot.
    EXPECT_EQ(launch.numSpectators, 1);
    ExpectNothing(m_ann);
    ExpectNothing(m_bob);
}

TEST_F(LobbyLaunchData, ClientsThatAskTogetherShareOneRestoreFrame)
{
    auto dora = Introduced("Dora");
    Send(dora, TryJoinRoom{{}, m_room});
    Forget({m_ann, m_bob, m_carl, dora});
    SendBare(m_carl, ID::RequestLaunchData);
    SendBare(dora, ID::RequestLaunchData);
    // Carl asks twice while his first request is still open. That must bring neither a second
    // request to Ann nor a second reply to Carl, which the ExpectNothing calls on both check.
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    ExpectNothing(m_ann);
    Send(m_ann, RestoreFrame{{}, 25, {9}});
    EXPECT_EQ(Expect<LaunchDataSync>(m_carl).restoreStep, 25);
    EXPECT_EQ(Expect<LaunchDataSync>(dora).restoreStep, 25);
    ExpectNothing(m_carl);
    // A second frame nobody asked for goes nowhere.
    Send(m_ann, RestoreFrame{{}, 26, {9}});
    ExpectNothing(m_carl);
    ExpectNothing(dora);
}

TEST_F(LobbyLaunchData, WithoutASupplierTheJoinerStartsFromStepZeroWithTheWholeHistory)
{
    SendBare(m_ann, ID::LeaveGame);
    Send(m_ann, TryJoinRoom{{}, m_room}); // back, but no longer a supplier
    Forget({m_ann, m_bob, m_carl});
    // With no supplier left there is nothing to wait for, so the reply comes without a Tick or any
    // move of the clock.
    SendBare(m_carl, ID::RequestLaunchData);
    auto launch = Expect<LaunchDataSync>(m_carl);
    EXPECT_EQ(launch.restoreStep, 0);
    EXPECT_TRUE(launch.restoreData.empty());
    // Ann's release when she left is part of the history.
    EXPECT_EQ(launch.input.size(), EVERY_RECORD.size() + 1);
    ExpectNothing(m_ann);
}

TEST_F(LobbyLaunchData, ASupplierThatDoesNotAnswerInTimeIsPassedOver)
{
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    // The limit is inclusive: one millisecond short of it Carl still waits, and at exactly
    // supplierTimeout the next Tick gives up on Ann. Advancing the clock does nothing by itself;
    // Tick has to run to notice it.
    m_clock.Advance(KestrelServer::LobbyLimits{}.supplierTimeout - std::chrono::milliseconds(1));
    m_lobby->Tick();
    ExpectNothing(m_carl);
    m_clock.Advance(std::chrono::milliseconds(1));
    m_lobby->Tick();
    ExpectFromStepZero(m_carl);
    // Too late now.
    Send(m_ann, RestoreFrame{{}, 25, {1}});
    ExpectNothing(m_carl);
}

TEST_F(LobbyLaunchData, ASupplierThatLeavesIsReplacedByAnother)
{
    // Now there are two suppliers, but only one is asked at a time. Ann comes first, and Bob gets
    // his request only once she is gone.
    SendBare(m_bob, ID::LaunchDataReady);
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    m_lobby->Disconnect(m_ann);
    // The room hears of the departure before the search for a new supplier goes on, so these two
    // messages must be taken off before Bob's request can be expected.
    for (auto member : {m_bob, m_carl}) {
        Expect<InputSync>(member); // Ann's release
        Expect<PlayerLeft>(member);
    }
    ExpectBare(m_bob, ID::RequestRestoreFrame);
    Send(m_bob, RestoreFrame{{}, 40, {7}});
    EXPECT_EQ(Expect<LaunchDataSync>(m_carl).restoreStep, 40);
}

TEST_F(LobbyLaunchData, TheLastSupplierLeavingFallsBackAtOnce)
{
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    SendBare(m_ann, ID::LeaveGame);
    Expect<InputSync>(m_carl);
    Expect<PlayerLeft>(m_carl);
    // No timeout is involved here: the supplier's departure itself triggers the fallback, right
    // after the notices about her.
    auto launch = Expect<LaunchDataSync>(m_carl);
    EXPECT_EQ(launch.restoreStep, 0);
    // Ann's slot is reported as -1, meaning empty, and keeps its place so that Bob still stands at
    // index 1.
    EXPECT_EQ(launch.playerSlots, (std::vector<std::int32_t>{-1, ClientIdOf(m_bob)}));
}

TEST_F(LobbyLaunchData, OnlyTheAskedSupplierMayAnswer)
{
    SendBare(m_bob, ID::LaunchDataReady);
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    // Bob is a supplier too, but was not the one asked, and Carl is the one waiting. Their bytes
    // differ from Ann's, so the last check shows whose frame was passed on.
    Send(m_bob, RestoreFrame{{}, 25, {6, 6, 6}});
    Send(m_carl, RestoreFrame{{}, 25, {6, 6, 6}});
    ExpectNothing(m_carl);
    Send(m_ann, RestoreFrame{{}, 25, {1}});
    EXPECT_EQ(Expect<LaunchDataSync>(m_carl).restoreData, (std::vector<std::uint8_t>{1}));
}

TEST_F(LobbyLaunchData, AWaitingClientIsNotAskedToSupplyItself)
{
    SendBare(m_ann, ID::LeaveGame);
    // With Ann gone Carl is the only supplier, and also the one who needs the data. Asking him
    // would leave him waiting for himself, so he gets the fallback. The extra record is Ann's
    // release.
    SendBare(m_carl, ID::LaunchDataReady);
    Forget({m_bob, m_carl});
    SendBare(m_carl, ID::RequestLaunchData);
    auto launch = Expect<LaunchDataSync>(m_carl);
    EXPECT_EQ(launch.restoreStep, 0);
    EXPECT_EQ(launch.input.size(), EVERY_RECORD.size() + 1);
}

TEST_F(LobbyLaunchData, ARestoreFrameWithoutAStateCarriesTheWholeHistory)
{
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    // A supplier whose ring of saved states is not full yet sends step -1.
    Send(m_ann, RestoreFrame{{}, -1, {1, 2}});
    auto launch = Expect<LaunchDataSync>(m_carl);
    // The step reaches Carl as -1, not as the 0 of the fallback, and the two bytes Ann sent with
    // it are discarded.
    EXPECT_EQ(launch.restoreStep, -1);
    EXPECT_TRUE(launch.restoreData.empty());
    EXPECT_EQ(launch.input, EVERY_RECORD);
}

TEST_F(LobbyLaunchData, ARestoreFrameTooLargeOrTooFarAheadIsRefusedAndTheJoinerStartsFromStepZeroAtOnce)
{
    for (const RestoreFrame& refused : {RestoreFrame{{}, 20, std::vector<std::uint8_t>(Lobby::MAX_RESTORE_DATA + 1)},
             RestoreFrame{{}, Lobby::MAX_STEPS_AHEAD + 100, {1}}}) {
        SCOPED_TRACE(refused.data.size());
        SendBare(m_carl, ID::RequestLaunchData);
        ExpectBare(m_ann, ID::RequestRestoreFrame);
        Send(m_ann, refused);
        ExpectFromStepZero(m_carl);
    }
    // Refused, not held against the supplier: it keeps its place and is asked again.
    EXPECT_EQ(m_lobby->GetCounters().bad, 0u);
    EXPECT_FALSE(IsClosed(m_ann));

    // The largest restore data passes.
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    Send(m_ann, RestoreFrame{{}, 20, std::vector<std::uint8_t>(Lobby::MAX_RESTORE_DATA, 7)});
    EXPECT_EQ(Expect<LaunchDataSync>(m_carl).restoreData.size(), Lobby::MAX_RESTORE_DATA);
}

TEST_F(LobbyLaunchData, OnlyTheAskedSupplierMaySendALargeMessageAndOnlyUntilItHasSentItsFrame)
{
    auto large = RestoreFrame{{}, 25, std::vector<std::uint8_t>(Lobby::MAX_MESSAGE, 5)};
    // Not asked: a restore frame over the small limit is an oversized message.
    Send(m_ann, large);
    EXPECT_EQ(m_lobby->GetCounters().bad, 1u);
    EXPECT_FALSE(m_outbox.m_incomingLimits.contains(m_ann));

    SendBare(m_carl, ID::RequestLaunchData);
    EXPECT_EQ(m_outbox.m_incomingLimits[m_ann], Lobby::LARGE_TRANSPORT_MESSAGE);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    Send(m_ann, large);
    EXPECT_EQ(Expect<LaunchDataSync>(m_carl).restoreData, large.data);
    EXPECT_EQ(m_outbox.m_incomingLimits[m_ann], Lobby::SMALL_TRANSPORT_MESSAGE);
    Send(m_ann, large);
    EXPECT_EQ(m_lobby->GetCounters().bad, 2u);

    // A supplier that leaves the room before it answers is back at the small limit too.
    SendBare(m_carl, ID::RequestLaunchData);
    EXPECT_EQ(m_outbox.m_incomingLimits[m_ann], Lobby::LARGE_TRANSPORT_MESSAGE);
    SendBare(m_ann, ID::LeaveGame);
    EXPECT_EQ(m_outbox.m_incomingLimits[m_ann], Lobby::SMALL_TRANSPORT_MESSAGE);
}

TEST_F(LobbyLaunchData, ASupplierWhoseRestoreFrameWasTooLargeForTheTransportServesTheJoinerFromStepZeroAtOnce)
{
    SendBare(m_carl, ID::RequestLaunchData);
    ExpectBare(m_ann, ID::RequestRestoreFrame);
    m_lobby->ReceiveOversized(m_ann);
    ExpectFromStepZero(m_carl);
}

TEST_F(LobbyLaunchData, AClientGetsTheLaunchDataAFewTimesForEachJoin)
{
    // Without a supplier each answer is sent at once; it can be a megabyte.
    SendBare(m_ann, ID::LeaveGame);
    Send(m_ann, TryJoinRoom{{}, m_room});
    Forget({m_ann, m_bob, m_carl});
    for (int i = 0; i < KestrelServer::Client::LAUNCH_DATA_REQUESTS_PER_JOIN; ++i) {
        SendBare(m_carl, ID::RequestLaunchData);
        Expect<LaunchDataSync>(m_carl);
    }
    for (int i = 0; i < 3; ++i) {
        SendBare(m_carl, ID::RequestLaunchData);
    }
    ExpectNothing(m_carl);
    // Leaving and joining again earns another.
    CarlAsksAgain();
    Expect<LaunchDataSync>(m_carl);
    ExpectNothing(m_carl);
}
