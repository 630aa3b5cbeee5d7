// Whole displayed frames of an online game played over a real reliable-UDP connection
// allocate nothing once it is at rest: the server manager and its transport with its
// network thread, heartbeats and their replies, the local input changing every frame
// and going out, and the other player's input arriving for every step through ENet, the
// transport's hand-over, the manager's queue and the handler lists. Every allocation of
// the process counts, the test's own ENet peer's included.
#include "engine/PlatformEvent.h"
#include "net/ClockTicks.h"
#include "net/ID.h"
#include "net/ServerManager.h"
#include "net/messages/ConfirmedConnection.h"
#include "net/messages/HeartBeat.h"
#include "net/messages/HeartBeatReply.h"
#include "net/messages/InputSync.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/LaunchDataSync.h"
#include "net/messages/SpectatorToPlayer.h"
#include "shell/LocalSettings.h"
#include "tests/netplay/GameHarness.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LoopbackEnetHost.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <enet/enet.h>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

using KestrelTest::AllocationsOf;

namespace {

constexpr std::int32_t CLIENT = 7;
constexpr std::int32_t OTHER = 9;
// How far ahead of the client's step the other player's input arrives.
constexpr std::int32_t LEAD = 4;
constexpr std::uint16_t OTHER_WORDS[] = {0x0010, 0x0020, 0x0100, 0};

std::int64_t StepTicks(double steps)
{
    return std::llround(steps * 1e7 / 60.0);
}

// The server's side, on an ENet host of the test's own: it confirms client 7, answers
// heartbeats, sends what the test queues before the measurement, and, while relaying,
// answers each input of the client with the other player's input a few steps ahead, as
// a room relays its players' input. Nothing it does once running allocates beyond
// ENet's pool.
class RelayPeer {
public:
    std::uint16_t Port() const { return m_host.Port(); }

    void Send(std::vector<std::uint8_t> message)
    {
        std::lock_guard lock(m_mutex);
        m_outgoing.push_back(std::move(message));
    }

    // Sends that many confirmations of the client's identity at once, which the game
    // passes over.
    void Burst(int count) { m_burst = count; }

    std::atomic<bool> relaying{false};
    std::atomic<int> relayed{0};
    std::atomic<int> heartbeats{0};
    // Reliable messages other than heartbeats and input.
    std::atomic<int> others{0};

private:
    void Handle(const ENetEvent& event)
    {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            m_client = event.peer;
            Kestrel::ConfirmedConnection confirmed;
            confirmed.clientID = CLIENT;
            confirmed.key = 1;
            Reply(confirmed);
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE && event.channelID == 0) {
            Answer(std::span<const std::uint8_t>(event.packet->data, event.packet->dataLength));
        }
    }

    void Answer(std::span<const std::uint8_t> message)
    {
        if (message.empty()) {
            return;
        }
        if (message[0] == Kestrel::ID::HeartBeat) {
            if (auto heartbeat = Kestrel::HeartBeat::FromBytes(message)) {
                Kestrel::HeartBeatReply reply;
                reply.clientTimestamp = heartbeat->clientTimestamp;
                reply.serverTimestamp = heartbeat->clientTimestamp - Kestrel::ClockTicks::UNIX_EPOCH;
                // As the server does: a copy that does not wait behind lost messages too.
                Reply(reply);
                Reply(reply, 1, ENET_PACKET_FLAG_UNSEQUENCED);
                ++heartbeats;
            }
        } else if (message[0] == Kestrel::ID::InputSync && relaying) {
            if (auto input = Kestrel::InputSync::FromBytes(message)) {
                Kestrel::InputSync other;
                other.input.step = input->input.step + LEAD;
                other.input.slot = 0;
                other.input.input = OTHER_WORDS[std::size_t(relayed) % std::size(OTHER_WORDS)];
                Reply(other);
                ++relayed;
            }
        } else if (message[0] != Kestrel::ID::InputSync) {
            ++others;
        }
    }

    template <class Message>
    void Reply(const Message& message, enet_uint8 channel = 0, enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE)
    {
        std::array<std::uint8_t, 64> bytes{};
        int size = message.EncodeInto(bytes, 0);
        SendBytes(std::span<const std::uint8_t>(bytes.data(), std::size_t(size)), channel, flags);
    }

    void SendBytes(std::span<const std::uint8_t> bytes, enet_uint8 channel = 0, enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE)
    {
        if (!m_client) {
            return;
        }
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (packet && enet_peer_send(m_client, channel, packet) != 0) {
            enet_packet_destroy(packet);
        }
        enet_host_flush(m_host.Host());
    }

    void SendQueued()
    {
        for (int burst = m_burst.exchange(0); burst > 0; --burst) {
            Kestrel::ConfirmedConnection confirmed;
            confirmed.clientID = CLIENT;
            confirmed.key = 1;
            Reply(confirmed);
        }
        std::lock_guard lock(m_mutex);
        if (m_client && !m_outgoing.empty()) {
            for (const auto& message : m_outgoing) {
                SendBytes(message);
            }
            m_outgoing.clear();
        }
    }

    // The host's thread only.
    ENetPeer* m_client = nullptr;
    std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_outgoing;
    std::atomic<int> m_burst{0};
    // Last: its thread starts at once.
    KestrelTest::LoopbackEnetHost m_host{2, [this](const ENetEvent& event) { Handle(event); }, [this] { SendQueued(); }};
};

// Counts the other player's input, and the confirmations, as the game's handlers get them.
class InputCounter : public Oak::Component {
public:
    void Received(std::uint8_t id, std::span<const std::uint8_t>)
    {
        if (id == Kestrel::ID::InputSync) {
            ++count;
        } else if (id == Kestrel::ID::ConfirmedConnection) {
            ++confirmations;
        }
    }
    int count = 0;
    int confirmations = 0;
};

class ReceiveAllocation : public testing::Test, public KestrelTest::GameHarness {
protected:
    ReceiveAllocation()
    {
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, 1);
        Oak::GameObject& boot = host.Scenes().GetSceneByName("Boot")->CreateGameObject("Connection");
        m_manager = &boot.AddComponent<ServerManager>();
        m_counter = &boot.AddComponent<InputCounter>();
        host.RunFrames(1);
        // The game's clock, moved on a step by each frame the test runs; read on the
        // transport's thread as well.
        m_manager->SetUtcClock([this] { return m_now.load(); });
        m_manager->OnConnMessage().Attach(m_counter, &InputCounter::Received);
    }

    // One displayed frame, then a moment for the network threads.
    void Frame(bool keyDown)
    {
        host.Backend().Post(keyDown ? Oak::PlatformEvent::KeyDown(B_KEY) : Oak::PlatformEvent::KeyUp(B_KEY));
        m_now += StepTicks(1);
        host.RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    template <class Condition>
    bool FramesUntil(Condition condition, int limit = 1000)
    {
        for (int frame = 0; frame < limit; ++frame) {
            Frame(frame % 2 == 0);
            if (condition()) {
                return true;
            }
        }
        return false;
    }

    // Joins as a spectator a room whose step 0 began half a step ago, starts the game,
    // and takes slot 1 beside the other player.
    EmulatorCore& PlayInSlotOne(RelayPeer& peer)
    {
        Kestrel::JoinRoomSuccess joined;
        joined.roomID = 3;
        joined.hostClientID = OTHER;
        joined.romName = "demo";
        joined.playerSlots = {OTHER, -1};
        joined.numSpectators = 1;
        Flow().QueuePendingOnlineGame(joined, rom.string(), m_now - StepTicks(0.5));
        Flow().RequestFlowState(FlowState::Game);
        host.RunFrames(2);
        EmulatorCore& game = Game();
        Kestrel::LaunchDataSync launch;
        launch.playerSlots = {OTHER, -1};
        launch.numSpectators = 1;
        peer.Send(launch.Encode());
        EXPECT_TRUE(FramesUntil([&] { return game.GetState() == GameState::STARTED; }));
        Kestrel::SpectatorToPlayer taken;
        taken.clientID = CLIENT;
        taken.playerName = "me";
        taken.playerSlots = {OTHER, CLIENT};
        peer.Send(taken.Encode());
        EXPECT_TRUE(FramesUntil([&] { return game.GetInputStack()->IsLocalPlayerActive(); }));
        return game;
    }

    static constexpr int B_KEY = static_cast<int>(Oak::KeyCode::JoystickButton0);
    std::atomic<std::int64_t> m_now{Kestrel::ClockTicks::UtcNow()};
    ServerManager* m_manager = nullptr;
    InputCounter* m_counter = nullptr;
};

} // namespace

TEST_F(ReceiveAllocation, WholeOnlineFramesOverARealConnectionWithInputArrivingAllocateNothing)
{
    constexpr int FRAMES = 200;
    RelayPeer peer;
    ASSERT_NE(peer.Port(), 0);
    m_manager->Connect("127.0.0.1:" + std::to_string(peer.Port()), Kestrel::ServerType::ReliableUdp);
    ASSERT_TRUE(FramesUntil([&] { return m_manager->IsConnected() && m_manager->ClientID() == CLIENT; }));
    EmulatorCore& game = PlayInSlotOne(peer);
    ASSERT_TRUE(game.GetInputStack()->IsLocalPlayerActive());
    peer.relaying = true;
    // Past the rollback ring's first lap, the queues' and pools' first growth, and a few
    // heartbeats.
    ASSERT_TRUE(FramesUntil([&] { return game.GetActualStep() > 400 && peer.heartbeats >= 3; }));
    // A burst both ways, beyond what steady play keeps in flight, leaves ENet's pool and
    // the transport's arrays holding more than a thread held up on a busy machine needs.
    constexpr int BURST = 1000;
    const std::array<std::uint8_t, 9> filler = {Kestrel::ID::SendSyncHash, 1, 2, 3, 4, 5, 6, 7, 8};
    int confirmationsBefore = m_counter->confirmations;
    for (int i = 0; i < BURST; ++i) {
        m_manager->SendMessage(filler);
        m_manager->SendCopy(filler);
    }
    peer.Burst(BURST);
    ASSERT_TRUE(FramesUntil([&] { return peer.others >= BURST && m_counter->confirmations - confirmationsBefore >= BURST; }));
    FramesUntil([] { return false; }, 60);

    std::int32_t before = game.GetActualStep();
    int arrivedBefore = m_counter->count;
    int heartbeatsBefore = peer.heartbeats;
    long allocations = AllocationsOf([&] {
        for (int frame = 0; frame < FRAMES; ++frame) {
            Frame(frame % 2 == 0);
        }
    });
    EXPECT_EQ(allocations, 0) << "over " << FRAMES << " displayed frames";
    EXPECT_EQ(game.GetActualStep() - before, FRAMES) << "a step a frame";
    EXPECT_GE(m_counter->count - arrivedBefore, FRAMES / 2) << "the other player's input arrived through the connection";
    EXPECT_GE(peer.heartbeats - heartbeatsBefore, 1) << "heartbeats went and were answered";
    EXPECT_EQ(game.GetState(), GameState::STARTED);
}
