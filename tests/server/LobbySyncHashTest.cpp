// The lobby compares the state checksums that a room's players send for settled steps
// and tells each player whose game differs.
#include "tests/server/LobbyFixture.h"

#include <optional>

using namespace Kestrel;
using KestrelServer::Lobby;
using KestrelTest::LobbyFixture;

namespace {

using Hash = std::optional<std::int32_t>;

struct HashCase {
    const char* name;
    // What each player sends, in the order they took their slots; none sends nothing.
    std::vector<Hash> players;
    // What a spectator of the room sends.
    Hash spectator;
    // The step reported, relative to the room's clock.
    std::int32_t stepFromClock;
    // The hash each player is told the room expects, or none when it is told nothing.
    std::vector<Hash> told;
};

const HashCase HASH_CASES[] = {
    {"two players agree", {7, 7}, {}, -60, {{}, {}}},
    {"two players differ: the one seated later is told", {7, 8}, {}, -60, {{}, 7}},
    {"three players, one outlier", {8, 7, 7}, {}, -60, {7, {}, {}}},
    {"three players all differ: the one seated longest holds", {1, 2, 3}, {}, -60, {{}, 1, 1}},
    {"four players split two and two: the pair of the one seated longest holds", {1, 2, 2, 1}, {}, -60, {{}, 1, 1, {}}},
    {"a spectator's hash is ignored", {7, 7}, 8, -60, {{}, {}}},
    {"a spectator makes no majority", {7, 8}, 8, -60, {{}, 7}},
    {"a player that sends nothing is waited for, then left out", {7, 8, {}}, {}, -60, {{}, 7, {}}},
    {"one player alone is compared with nobody", {7, {}}, {}, -60, {{}, {}}},
    {"a step too old is ignored", {7, 8}, {}, -Lobby::SYNC_HASH_WAIT_STEPS - 1, {{}, {}}},
    {"a step in the future is ignored", {7, 8}, {}, 1, {{}, {}}},
};

void PrintTo(const HashCase& test, std::ostream* out)
{
    *out << test.name;
}

class LobbySyncHash : public LobbyFixture, public ::testing::WithParamInterface<HashCase> {
protected:
    // Players in slots 0, 1, ... taken in that order, and one spectator.
    void SeatPlayers(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            m_players.push_back(Introduced("Player" + std::to_string(i)));
        }
        m_spectator = Introduced("Watcher");
        m_room = RoomWith(m_players[0], {}, 4);
        for (std::size_t i = 1; i < count; ++i) {
            Send(m_players[i], TryJoinRoom{{}, m_room});
        }
        Send(m_spectator, TryJoinRoom{{}, m_room});
        for (std::size_t i = 0; i < count; ++i) {
            Send(m_players[i], TryTakeSlot{{}, std::int32_t(i)});
        }
        Forget({m_spectator});
        for (ConnectionId player : m_players) {
            Forget({player});
        }
    }

    void SendHash(ConnectionId connection, std::int32_t step, Hash hash)
    {
        if (hash) {
            Send(connection, SendSyncHash{{}, *hash, step});
        }
    }

    std::vector<ConnectionId> m_players;
    ConnectionId m_spectator = 0;
    std::int32_t m_room = 0;
};

} // namespace

TEST_P(LobbySyncHash, EachPlayerWhoseHashDiffersIsToldTheRoomsHash)
{
    const HashCase& test = GetParam();
    SeatPlayers(test.players.size());
    m_clock.AdvanceSteps(600);
    std::int32_t step = RoomStep(m_room) + test.stepFromClock;
    SendHash(m_spectator, step, test.spectator);
    for (std::size_t i = 0; i < test.players.size(); ++i) {
        SendHash(m_players[i], step, test.players[i]);
    }
    // Past the wait for the players that have not sent theirs.
    m_clock.AdvanceSteps(Lobby::SYNC_HASH_WAIT_STEPS + 1);
    m_lobby->Tick();

    bool anyTold = false;
    for (std::size_t i = 0; i < test.players.size(); ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        if (test.told[i]) {
            anyTold = true;
            auto failed = Expect<ErrorHashFailed>(m_players[i]);
            EXPECT_EQ(failed.frameNumber, step);
            EXPECT_EQ(failed.expectedHash, *test.told[i]);
        }
        ExpectNothing(m_players[i]);
    }
    ExpectNothing(m_spectator);
    EXPECT_EQ(LogLinesWith("sync hashes differ at step " + std::to_string(step) + ":"), anyTold ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LobbySyncHash, ::testing::ValuesIn(HASH_CASES), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
});

TEST_F(LobbyFixture, AStepIsJudgedOnceEveryPlayerHasSentItsHashAndNotAgain)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    TakeSlot(bob, 1, {ann, bob});
    m_clock.AdvanceSteps(600);
    std::int32_t step = RoomStep(room) - 60;
    Send(ann, SendSyncHash{{}, 5, step});
    ExpectNothing(bob);
    Send(bob, SendSyncHash{{}, 6, step});
    // At once, without waiting for the deadline.
    EXPECT_EQ(Expect<ErrorHashFailed>(bob).expectedHash, 5);
    // A second report for a judged step, by either, changes nothing.
    Send(bob, SendSyncHash{{}, 4, step});
    Send(ann, SendSyncHash{{}, 4, step});
    m_clock.AdvanceSteps(Lobby::SYNC_HASH_WAIT_STEPS + 1);
    m_lobby->Tick();
    ExpectNothing(ann);
    ExpectNothing(bob);
    EXPECT_EQ(LogLinesWith("client " + std::to_string(ClientIdOf(bob)) + " \"Bob\" differ from client "
                           + std::to_string(ClientIdOf(ann)) + " \"Ann\""), 1);
}

TEST_F(LobbyFixture, APlayerToldItsGameDiffersSuppliesNoRestoreFrameUntilItOffersAgain)
{
    auto ann = Introduced("Ann");
    auto bob = Introduced("Bob");
    auto room = RoomWith(ann, {bob});
    TakeSlot(ann, 0, {ann, bob});
    TakeSlot(bob, 1, {ann, bob});
    SendBare(bob, ID::LaunchDataReady);
    SendBare(ann, ID::LaunchDataReady);
    m_clock.AdvanceSteps(600);
    std::int32_t step = RoomStep(room) - 60;
    Send(ann, SendSyncHash{{}, 5, step});
    Send(bob, SendSyncHash{{}, 6, step});
    Expect<ErrorHashFailed>(bob);
    auto cat = Introduced("Cat");
    Send(cat, TryJoinRoom{{}, room});
    Forget({ann, bob});
    SendBare(cat, ID::RequestLaunchData);
    ExpectBare(ann, ID::RequestRestoreFrame);
    ExpectNothing(bob);
}
