// Every flow of the server over the real program, with test clients over ENet and over
// WebSocket, and a room that clients of both kinds share.
#include "tests/server/ServerFixture.h"

using namespace Kestrel;
using namespace KestrelTest;

namespace {

// Each test runs once per transport, against a server process of its own. Clients have separate
// connections, so the order in which the server takes messages from two of them is certain only
// after the test has waited for an answer that proves the first arrived.
class ServerFlow : public ServerFixture {
protected:
    InputSync Input(std::int32_t step, std::uint8_t slot, std::uint16_t word) { return InputSync{{}, {step, slot, word}}; }

    // Ann offers restore frames in her room; Bob joins and asks for launch data, and Ann
    // has just been asked for a restore frame.
    std::pair<std::unique_ptr<TestClient>, std::unique_ptr<TestClient>> SupplierAskedForJoiner()
    {
        auto ann = Introduced("Ann");
        auto bob = Introduced("Bob");
        auto room = ann->CreateRoom();
        ann->SendBare(ID::LaunchDataReady);
        // Bob's request comes over another connection and may overtake Ann's offer; once
        // Ann's next query is answered, the server has her offer.
        ann->ExpectNothingPending();
        bob->JoinRoom(room.roomID);
        bob->SendBare(ID::RequestLaunchData);
        // Ann hears of Bob's arrival before the server asks her for a frame, because he joins
        // before he requests launch data.
        ann->SkipTo<SpectatorJoined>();
        ann->ExpectBare(ID::RequestRestoreFrame);
        return {std::move(ann), std::move(bob)};
    }
};

INSTANTIATE_TEST_SUITE_P(BothTransports, ServerFlow, ::testing::Values(TransportKind::Enet, TransportKind::WebSocket),
    TransportName);

} // namespace

TEST_P(ServerFlow, NewConnectionIsConfirmedOrDenied)
{
    auto wrongBuild = NewClient();
    // Flipping the lowest bit gives a key that differs from the right one whatever its value.
    wrongBuild->Send(NewConnection{{}, ID::APIKey ^ 1, "Ann"});
    wrongBuild->ExpectBare(ID::ConnectionDeniedAPI);
    auto badName = NewClient();
    // Two letters inside the spaces are refused, while the three of the padded name below are
    // accepted, so the outer spaces do not help a short name.
    badName->Send(NewConnection{{}, ID::APIKey, " Al "});
    badName->ExpectBare(ID::ConnectionDeniedKey);

    auto ann = NewClient();
    ann->SendBare(ID::QueryRoomList); // before NewConnection: dropped
    ann->Send(NewConnection{{}, ID::APIKey, "  Ann  "});
    // An answer to the early room query would arrive ahead of this confirmation and fail the test
    // here.
    auto confirmed = ann->Expect<ConfirmedConnection>();
    EXPECT_GT(confirmed.clientID, 0);
    auto bob = Introduced("Bob");
    // No room exists on this fresh server, so the number is arbitrary; the refusal repeats it.
    bob->Send(TryJoinRoom{{}, 12345});
    EXPECT_EQ(bob->Expect<JoinRoomFailed>().roomID, 12345);
    bob->Send(NewConnection{{}, ID::APIKey, "Bob"}); // a second one is not answered
    bob->ExpectNothingPending();
}

TEST_P(ServerFlow, HeartBeatIsAnsweredWithTheServersClockInTicksSince1970)
{
    auto ann = Introduced("Ann");
    // Server and test read the same machine's clock, so the server's timestamp must lie between
    // the readings taken before and after the exchange.
    std::int64_t before = UtcTicks();
    ann->Send(HeartBeat{{}, 638'000'000'000'000'000, 80});
    auto reply = ann->Expect<HeartBeatReply>();
    std::int64_t after = UtcTicks();
    // The client's own timestamp comes back unchanged, whatever epoch it counts from; this value
    // needs 64 bits.
    EXPECT_EQ(reply.clientTimestamp, 638'000'000'000'000'000);
    EXPECT_GE(reply.serverTimestamp, before);
    EXPECT_LE(reply.serverTimestamp, after);
}

TEST_P(ServerFlow, RoomsSlotsAndSpectators)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    bob->SendBare(ID::QueryRoomList);
    bob->ExpectBare(ID::NoRoomsFound);
    // The 40 here and the 90 below come back as the room's baseLatency. Waiting for each reply
    // makes sure that the server has both before a slot is taken.
    ann->Send(HeartBeat{{}, 1, 40});
    ann->Expect<HeartBeatReply>();
    bob->Send(HeartBeat{{}, 1, 90});
    bob->Expect<HeartBeatReply>();

    auto room = ann->CreateRoom("mslug");
    // The creator starts as a spectator, and -1 marks a free slot.
    EXPECT_EQ(room.numSpectators, 1);
    EXPECT_EQ(room.playerSlots, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_NEAR(double(room.roomStartTime), double(UtcTicks()), 10.0 * 10'000'000);
    bob->SendBare(ID::QueryRoomList);
    auto list = bob->Expect<RoomList>();
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].roomID, room.roomID);
    EXPECT_EQ(list.rooms[0].romName, "mslug");

    auto joined = bob->JoinRoom(room.roomID);
    EXPECT_EQ(joined.hostClientID, room.hostClientID);
    EXPECT_EQ(joined.numSpectators, 2);
    EXPECT_EQ(ann->Expect<SpectatorJoined>().numSpectators, 2);

    auto annPlays = ann->TakeSlot(0);
    EXPECT_EQ(annPlays.playerName, "Ann");
    EXPECT_EQ(annPlays.baseLatency, 40);
    EXPECT_EQ(bob->Expect<SpectatorToPlayer>().playerSlots, annPlays.playerSlots);
    // Neither attempt is answered, and Ann's empty queue shows that the room is not told of them
    // either.
    bob->Send(TryTakeSlot{{}, 0}); // taken
    bob->Send(TryTakeSlot{{}, 2}); // no such slot
    bob->ExpectNothingPending();
    ann->ExpectNothingPending();
    auto bobPlays = bob->TakeSlot(1);
    EXPECT_EQ(bobPlays.baseLatency, 90) << "the highest latency of the room's players";
    EXPECT_EQ(bobPlays.numSpectators, 0);
    ann->Expect<SpectatorToPlayer>();

    ann->SendBare(ID::SpectateGame);
    auto watching = bob->Expect<PlayerToSpecator>();
    // Ann's slot 0 is free again while Bob keeps slot 1. The latency stays at 90, since Bob, who
    // has the highest, is still playing.
    EXPECT_EQ(watching.playerSlots, (std::vector<std::int32_t>{-1, bobPlays.clientID}));
    EXPECT_EQ(watching.baseLatency, 90);
    EXPECT_EQ(ann->Expect<PlayerToSpecator>().clientID, annPlays.clientID);

    bob->SendBare(ID::LeaveGame);
    auto left = ann->Expect<PlayerLeft>();
    EXPECT_EQ(left.clientID, bobPlays.clientID);
    EXPECT_EQ(left.playerSlots, (std::vector<std::int32_t>{-1, -1}));
    // Ann is the last one in the room, and the room goes with her: the query that follows finds
    // none.
    ann->SendBare(ID::LeaveGame);
    ann->SendBare(ID::QueryRoomList);
    ann->ExpectBare(ID::NoRoomsFound);
}

TEST_P(ServerFlow, InputIsRelayedToTheRoomAndWrongOrOldInputRefused)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto carl = Introduced("Carl");
    auto room = ann->CreateRoom();
    bob->JoinRoom(room.roomID);
    carl->JoinRoom(room.roomID);
    ann->TakeSlot(0);
    bob->SkipTo<SpectatorToPlayer>();
    carl->SkipTo<SpectatorToPlayer>();

    // Eight steps at 60 a second put the input about 133 ms ahead of the room's clock, which
    // leaves time for it to arrive before its step.
    std::int32_t step = RoomStep(room) + 8;
    ann->Send(Input(step, 0, 0x0010));
    for (auto* other : {bob.get(), carl.get()}) {
        EXPECT_EQ(other->Expect<InputSync>().input, (InputData{step, 0, 0x0010}));
    }
    ann->ExpectNothingPending(); // its own input does not come back

    // Ann holds slot 0 and names slot 1; Carl, a spectator, then names a slot that he does not
    // hold. Both get the same error.
    ann->Send(Input(step, 1, 0x0010));
    ann->ExpectBare(ID::ErrorGameIncorrectPlayer);
    carl->Send(Input(step, 0, 0x0010));
    carl->ExpectBare(ID::ErrorGameIncorrectPlayer);
    // The step before step 0, as its low 24 bits travel.
    ann->Send(Input(InputData::WIRE_STEP_MASK, 0, 0x0020));
    ann->ExpectBare(ID::ErrorGameOldData);
    // More than 10 s ahead: dropped, and Ann is told the room's word for that step.
    std::int32_t ahead = RoomStep(room) + 700;
    ann->Send(Input(ahead, 0, 0x0040));
    // A word holds until a later one replaces it, so the accepted 0x0010 also answers for this far
    // step, and the dropped 0x0040 leaves no trace.
    EXPECT_EQ(ann->Expect<InputSync>().input, (InputData{ahead, 0, 0x0010}));
    ann->ExpectNothingPending();
    // Errors and corrections went to their senders alone; the others in the room saw none of the
    // refused inputs.
    bob->ExpectNothingPending();
    carl->ExpectNothingPending();
}

TEST_P(ServerFlow, ALeavingPlayersButtonsAreReleased)
{
    // The 0 is no message to send: it selects closing the connection as the third way to go. Each
    // pass makes new clients and a new room on the same server.
    for (std::uint8_t how : {ID::LeaveGame, ID::SpectateGame, std::uint8_t(0)}) {
        SCOPED_TRACE(int(how));
        auto ann = Introduced("Ann");
        auto bob = Introduced("Bob");
        auto room = ann->CreateRoom();
        bob->JoinRoom(room.roomID);
        ann->TakeSlot(1);
        bob->SkipTo<SpectatorToPlayer>();
        std::int32_t pressed = RoomStep(room) + 6;
        ann->Send(Input(pressed, 1, 0x0101));
        bob->Expect<InputSync>();
        if (how == 0) {
            ann->Close(); // the connection goes
        } else {
            ann->SendBare(how);
        }
        auto release = bob->Expect<InputSync>().input;
        EXPECT_EQ(release.slot, 1);
        EXPECT_EQ(release.input, 0);
        // The press lies 6 steps ahead and may still be in the future when Ann goes. A release at
        // or before that step would leave her buttons held down for the room.
        EXPECT_GT(release.step, pressed);
        // The release comes first and the notice of her going second, so Bob's next message must
        // be the notice. Only a player who turns spectator stays in the room; the other two ways
        // count as leaving.
        auto told = IdOf(bob->Next());
        EXPECT_EQ(told, how == ID::SpectateGame ? ID::PlayerToSpecator : ID::PlayerLeft);
    }
}

TEST_P(ServerFlow, ALateJoinerStartsFromASuppliersRestoreFrame)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = ann->CreateRoom();
    ann->SendBare(ID::RequestLaunchData);
    EXPECT_EQ(ann->Expect<LaunchDataSync>().restoreStep, 0) << "the host alone starts from step 0";
    ann->TakeSlot(0);
    ann->SendBare(ID::LaunchDataReady);
    std::vector<InputData> pressed;
    for (std::uint16_t word = 1; word <= 3; ++word) {
        // The steps lie at least 10 apart, which leaves room for a restore step between the second
        // press and the third.
        pressed.push_back({RoomStep(room) + 10 * word, 0, word});
        ann->Send(InputSync{{}, pressed.back()});
    }
    // As in SupplierAskedForJoiner: the server must have Ann's offer and input before Bob asks.
    ann->ExpectNothingPending();
    bob->JoinRoom(room.roomID);
    bob->SendBare(ID::RequestLaunchData);
    ann->SkipTo<SpectatorJoined>();
    ann->ExpectBare(ID::RequestRestoreFrame);
    // At 200,000 bytes the state is sent in fragments over ENet and needs the 64-bit length form
    // in a WebSocket frame. The pattern makes lost or misplaced bytes show in the comparison.
    std::vector<std::uint8_t> state(200'000);
    for (std::size_t i = 0; i < state.size(); ++i) {
        state[i] = std::uint8_t(i * 7);
    }
    // With the second press at step S, the frame is for S + 5 and the third press is at S + 10 or
    // later. The first press, already replaced by the second, must be left out of the launch data.
    std::int32_t restoreStep = pressed[1].step + 5;
    ann->Send(RestoreFrame{{}, restoreStep, state});
    auto launch = bob->SkipTo<LaunchDataSync>();
    EXPECT_EQ(launch.restoreStep, restoreStep);
    EXPECT_EQ(launch.restoreData, state);
    // The word at the restore step, and what changed after it.
    EXPECT_EQ(launch.input, (std::vector<InputData>{pressed[1], pressed[2]}));
    EXPECT_EQ(launch.playerSlots, (std::vector<std::int32_t>{room.hostClientID, -1}));
    EXPECT_EQ(launch.numSpectators, 1);
}

TEST_P(ServerFlow, WithoutASupplierALateJoinerStartsFromStepZeroWithTheWholeHistory)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = ann->CreateRoom();
    ann->TakeSlot(0);
    std::int32_t step = RoomStep(room) + 5;
    ann->Send(Input(step, 0, 0x0001));
    ann->Send(Input(step + 1, 0, 0x0003));
    // Once this round trip is done the server has both inputs, so Bob's request, on another
    // connection, cannot overtake them.
    ann->ExpectNothingPending();
    bob->JoinRoom(room.roomID);
    bob->SendBare(ID::RequestLaunchData);
    auto launch = bob->Expect<LaunchDataSync>();
    EXPECT_EQ(launch.restoreStep, 0);
    EXPECT_TRUE(launch.restoreData.empty());
    // The history lists changes only: there is no entry for the steps before the first press.
    EXPECT_EQ(launch.input, (std::vector<InputData>{{step, 0, 1}, {step + 1, 0, 3}}));
}

TEST_P(ServerFlow, ASupplierThatDoesNotAnswerIsPassedOverAfterTheTimeout)
{
    // Comes before any client is made, because it replaces the server process that they would be
    // connected to.
    Restart({"--supplier-timeout-ms", "200"});
    auto [ann, bob] = SupplierAskedForJoiner();
    // Ann never answers the request, so Bob's launch data can come only after the 200 ms have
    // passed.
    auto launch = bob->Expect<LaunchDataSync>();
    EXPECT_EQ(launch.restoreStep, 0);
    EXPECT_TRUE(OutputShows("sent no restore frame in time"));
}

TEST_P(ServerFlow, RestoreDataOver16MiBIsRefusedAtOnceAndTheSupplierKeepsItsPlace)
{
    // The joiner is not left waiting for the supplier's time to run out.
    Restart({"--supplier-timeout-ms", "600000"});
    auto [ann, bob] = SupplierAskedForJoiner();
    // One byte over the limit: 16,777,217 bytes.
    ann->Send(RestoreFrame{{}, 10, std::vector<std::uint8_t>(16 * 1024 * 1024 + 1, 0xAB)});
    auto launch = bob->SkipTo<LaunchDataSync>();
    EXPECT_EQ(launch.restoreStep, 0);
    EXPECT_TRUE(launch.restoreData.empty());
    // Ann was introduced first on a fresh server, which makes her client 1.
    EXPECT_TRUE(OutputShows("refused the restore frame of client 1 \"Ann\""));
    // Ann's connection still answers, so the refusal did not cut her off.
    ann->ExpectNothingPending();
}

TEST(ServerSharedRoom, AnEnetClientAndAWebSocketClientPlayInOneRoom)
{
    ServerProcess server;
    EnetTestClient ann(server.UdpPort());
    WebSocketTestClient bob(server.WebSocketPort());
    ann.Introduce("Ann");
    bob.Introduce("Bob");
    auto room = ann.CreateRoom();
    bob.JoinRoom(room.roomID);
    ann.Expect<SpectatorJoined>();
    ann.TakeSlot(0);
    bob.Expect<SpectatorToPlayer>();
    bob.TakeSlot(1);
    ann.Expect<SpectatorToPlayer>();
    ann.SendBare(ID::LaunchDataReady);
    std::int32_t step = RoomStep(room) + 6;
    ann.Send(InputSync{{}, {step, 0, 0x0011}});
    bob.Send(InputSync{{}, {step, 1, 0x0022}});
    // Ann made her offer before this input on the same connection, so its arrival at Bob proves
    // that the server has the offer before Carl joins.
    EXPECT_EQ(bob.Expect<InputSync>().input, (InputData{step, 0, 0x0011}));
    EXPECT_EQ(ann.Expect<InputSync>().input, (InputData{step, 1, 0x0022}));
    // A WebSocket spectator joining late is served by the ENet supplier.
    WebSocketTestClient carl(server.WebSocketPort());
    carl.Introduce("Carl");
    carl.JoinRoom(room.roomID);
    carl.SendBare(ID::RequestLaunchData);
    ann.SkipTo<SpectatorJoined>();
    ann.ExpectBare(ID::RequestRestoreFrame);
    ann.Send(RestoreFrame{{}, step, {1, 2, 3}});
    auto launch = carl.Expect<LaunchDataSync>();
    EXPECT_EQ(launch.restoreStep, step);
    // One word for each slot, since both inputs were made at the restore step itself.
    EXPECT_EQ(launch.input.size(), 2u);
}

TEST(ServerEnetTransport, TheSequencedChannelIsTakenToo)
{
    ServerProcess server;
    // Passes 1 where the other ENet clients here keep the default; the introduction and a query
    // must work just the same.
    EnetTestClient ann(server.UdpPort(), enet_uint32(ID::APIKey), 1);
    EXPECT_GT(ann.Introduce("Ann"), 0);
    ann.ExpectNothingPending();
}

TEST(ServerEnetTransport, AWrongConnectKeyIsRefusedWithConnectionDeniedKey)
{
    ServerProcess server;
    // This key goes with ENet's connect request, so the denial comes before the client has sent
    // any message.
    EnetTestClient ann(server.UdpPort(), enet_uint32(ID::APIKey) + 1);
    ann.ExpectBare(ID::ConnectionDeniedKey);
    // The right key in a message comes too late to matter: the connection has already been denied.
    ann.Send(NewConnection{{}, ID::APIKey, "Ann"});
    ann.Close();
    EXPECT_TRUE(OutputShows(server, "refused: wrong connection key"));
}

TEST(ServerWebSocketTransport, TextFramesAreIgnoredButCountAsBadMessages)
{
    ServerProcess server({{"--max-bad-messages", "1"}});
    WebSocketTestClient ann(server.WebSocketPort());
    ann.Introduce("Ann");
    ann.SendText("\x06");
    ann.ExpectNothingPending();
    // With a limit of 1, the first text frame is tolerated, as the answered query shows, and the
    // second goes over it and closes the connection.
    ann.SendText("\x06");
    EXPECT_TRUE(ann.WaitClosed(TestClient::WAIT));
    EXPECT_TRUE(OutputShows(server, "too many bad messages, the last a text frame"));
}
