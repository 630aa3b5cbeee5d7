// Whole displayed frames of an online game hosted over a real WebSocket connection to the
// build's kestrel-server allocate nothing once it is at rest: the server manager and its
// transport with its I/O thread, the local input changing every frame and going out,
// heartbeats and the server's replies. Every allocation of this process counts.
#include "engine/PlatformEvent.h"
#include "net/ID.h"
#include "net/ServerManager.h"
#include "net/messages/CreateRoom.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/NewConnection.h"
#include "shell/LocalSettings.h"
#include "tests/netplay/GameHarness.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>

using KestrelTest::AllocationsOf;

namespace {

// Keeps the room the server put this client in, and counts the heartbeat replies, as the
// manager's handlers get them.
class RoomWatcher : public Oak::Component {
public:
    void Received(std::uint8_t id, std::span<const std::uint8_t> data)
    {
        if (id == Kestrel::ID::JoinRoomSuccess) {
            joined = Kestrel::JoinRoomSuccess::FromBytes(data);
        } else if (id == Kestrel::ID::HeartBeatReply) {
            ++replies;
        }
    }
    std::optional<Kestrel::JoinRoomSuccess> joined;
    int replies = 0;
};

class WebsocketFrameAllocation : public testing::Test, public KestrelTest::GameHarness {
protected:
    WebsocketFrameAllocation()
    {
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, 1);
        Oak::GameObject& boot = host.Scenes().GetSceneByName("Boot")->CreateGameObject("Connection");
        m_manager = &boot.AddComponent<ServerManager>();
        m_watcher = &boot.AddComponent<RoomWatcher>();
        host.RunFrames(1);
        m_manager->OnConnMessage().Attach(m_watcher, &RoomWatcher::Received);
    }

    // One displayed frame, at the display's pace: the server keeps the room's steps to
    // its own clock.
    void Frame(bool keyDown)
    {
        host.Backend().Post(keyDown ? Oak::PlatformEvent::KeyDown(B_KEY) : Oak::PlatformEvent::KeyUp(B_KEY));
        host.RunFrames(1);
        m_nextFrame += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(m_nextFrame);
    }

    template <class Condition>
    bool FramesUntil(Condition condition, int limit = 1200)
    {
        for (int frame = 0; frame < limit; ++frame) {
            Frame(frame % 2 == 0);
            if (condition()) {
                return true;
            }
        }
        return false;
    }

    static constexpr int B_KEY = static_cast<int>(Oak::KeyCode::JoystickButton0);
    std::chrono::steady_clock::time_point m_nextFrame = std::chrono::steady_clock::now();
    ServerManager* m_manager = nullptr;
    RoomWatcher* m_watcher = nullptr;
};

} // namespace

TEST_F(WebsocketFrameAllocation, WholeFramesOfAGameHostedOverWebsocketAllocateNothing)
{
    constexpr int FRAMES = 200;
    KestrelTest::ServerProcess server;
    m_manager->Connect("ws://127.0.0.1:" + std::to_string(server.WebSocketPort()) + "/", Kestrel::ServerType::Websockets);
    ASSERT_TRUE(FramesUntil([&] { return m_manager->IsConnected(); })) << server.Output();
    Kestrel::NewConnection greeting;
    greeting.playerName = "Ann";
    m_manager->SendMessage(greeting.Encode());
    ASSERT_TRUE(FramesUntil([&] { return m_manager->ClientID() >= 0; })) << server.Output();
    Kestrel::CreateRoom create;
    create.roomName = "Room";
    create.romName = "demo";
    create.maxPlayers = 2;
    m_manager->SendMessage(create.Encode());
    ASSERT_TRUE(FramesUntil([&] { return m_watcher->joined.has_value(); })) << server.Output();

    // As the menu does with the room it opened.
    Flow().QueuePendingOnlineGame(*m_watcher->joined, rom.string(), m_manager->ServerToLocalTime(m_watcher->joined->roomStartTime));
    Flow().RequestFlowState(FlowState::Game);
    host.RunFrames(2);
    EmulatorCore& game = Game();
    ASSERT_TRUE(FramesUntil([&] { return game.GetState() == GameState::STARTED && game.GetInputStack()->IsLocalPlayerActive(); }))
        << server.Output();
    // Past the rollback ring's first lap, the queues' and pools' first growth, and a few
    // heartbeats.
    int repliesBefore = m_watcher->replies;
    ASSERT_TRUE(FramesUntil([&] { return game.GetActualStep() > 400 && m_watcher->replies - repliesBefore >= 3; })) << server.Output();

    std::int32_t before = game.GetActualStep();
    repliesBefore = m_watcher->replies;
    long allocations = AllocationsOf([&] {
        for (int frame = 0; frame < FRAMES; ++frame) {
            Frame(frame % 2 == 0);
        }
    });
    EXPECT_EQ(allocations, 0) << "over " << FRAMES << " displayed frames";
    EXPECT_GE(game.GetActualStep() - before, FRAMES / 2) << "the game went on";
    EXPECT_GE(m_watcher->replies - repliesBefore, 1) << "heartbeats went and were answered";
    EXPECT_EQ(game.GetState(), GameState::STARTED);
    EXPECT_TRUE(game.GetInputStack()->IsLocalPlayerActive());
}
