// The real server with clients that vanish without closing their connection.
#include "tests/server/EnetTestClient.h"
#include "tests/server/ServerFixture.h"

using namespace Kestrel;
using namespace KestrelTest;
using namespace std::chrono_literals;

namespace {

class VanishingClient : public ServerFixture {};

INSTANTIATE_TEST_SUITE_P(OverEnet, VanishingClient, ::testing::Values(TransportKind::Enet), TransportName);

} // namespace

TEST_P(VanishingClient, APlayerThatFallsSilentHasItsButtonsReleasedWithinAboutASecondAndKeepsItsSlot)
{
    auto ann = std::make_unique<EnetTestClient>(m_server->UdpPort());
    ann->Introduce("Ann");
    auto bob = Introduced("Bob");
    auto room = ann->CreateRoom();
    bob->JoinRoom(room.roomID);
    ann->TakeSlot(0);
    bob->SkipTo<SpectatorToPlayer>();
    std::int32_t pressed = RoomStep(room) + 6;
    ann->Send(InputSync{{}, {pressed, 0, 0x0101}});
    bob->Expect<InputSync>();

    ann->Freeze();
    auto frozenAt = std::chrono::steady_clock::now();
    auto release = bob->Expect<InputSync>().input;
    auto waited = std::chrono::steady_clock::now() - frozenAt;
    EXPECT_EQ(release.slot, 0);
    EXPECT_EQ(release.input, 0);
    EXPECT_GT(release.step, pressed);
    // ENet pings a silent peer every 200 ms; 1 s without a datagram is quiet.
    EXPECT_GE(waited, 900ms);
    EXPECT_LE(waited, 2500ms);
    EXPECT_TRUE(OutputShows("\"Ann\" has gone quiet"));
    bob->ExpectNothingPending(); // Ann neither left nor gave up her slot
}
