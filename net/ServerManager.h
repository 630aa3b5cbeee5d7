#pragma once

#include "engine/Routine.h"
#include "engine/ThreadSafeQueue.h"
#include "net/ClockTicks.h"
#include "net/CommsBase.h"
#include "net/HandlerList.h"
#include "net/ServerConfig.h"
#include "net/ServerState.h"
#include "net/ServerType.h"
#include "net/WireSize.h"
#include "net/messages/HeartBeatReply.h"
#include "shell/MonoSingleton.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// The client's single contact with the lobby and relay server, a scene singleton that
// outlives the screens. It holds the server list and picks the fastest server on first
// launch, opens the connection over the transport the server needs, keeps it alive with
// heartbeats, measures the round trip and the server's clock offset, remembers other
// clients' names, and hands every received message to the attached handlers on the main
// thread. The transport's notifications arrive on its thread and are queued: open, close
// and error change the state and reach the handlers in the next frame's update, and the
// messages wait in their own queue until a message handler is attached.
class ServerManager : public MonoSingleton<ServerManager> {
public:
    static constexpr float HEARTBEAT_SECONDS = 1.5f;
    // Past the last heartbeat reply, the online frame loop stops advancing after this long.
    static constexpr float HEARTBEAT_CHOKE_TIME = 3.0f;
    static constexpr std::int32_t DEFAULT_REQUIRED_PING = 150;
    // The server check gives each entry's ping this long, and a winner must be faster than
    // SERVER_CHECK_LIMIT_MS.
    static constexpr float SERVER_CHECK_SECONDS = 0.5f;
    static constexpr int SERVER_CHECK_LIMIT_MS = 1000;
    // The average round trip that a new connection starts from.
    static constexpr float OPENING_AVERAGE_PING = 80.0f;
    // A heartbeat reply that claims a longer round trip, or one from the future, is not
    // timed: it cannot be a reply to this client's heartbeat.
    static constexpr std::int64_t MAX_ROUND_TRIP_TICKS = 60 * Kestrel::ClockTicks::PER_SECOND;
    // What may wait for a message handler; a server that sends more while none is
    // attached is disconnected.
    static constexpr std::size_t MAX_QUEUED_MESSAGES = 10'000;
    static constexpr std::size_t MAX_QUEUED_BYTES = 2 * Kestrel::WireSize::MAX_SERVER_MESSAGE;

    using MessageHandlers = Kestrel::HandlerList<std::uint8_t, std::span<const std::uint8_t>>;

    // The scene's data.
    void SetServerList(std::vector<Kestrel::ServerConfig> servers) { m_serverList = std::move(servers); }
    void SetRequiredPing(std::int32_t milliseconds) { m_requiredPing = milliseconds; }
    // The client's UTC clock in ticks since 0001-01-01, read on the transport's thread
    // too; a test gives one of its own before it connects.
    void SetUtcClock(std::function<std::int64_t()> utcNow) { m_utcNow = std::move(utcNow); }
    // That clock's present reading.
    std::int64_t UtcNow() const { return m_utcNow(); }

    std::int32_t GetRequiredPing() const { return m_requiredPing; }
    std::int32_t LastPing() const { return static_cast<std::int32_t>(m_lastPing.load()); }
    // -1 before the first measurement.
    std::int32_t AveragePing() const { return static_cast<std::int32_t>(m_averagePing.load()); }
    bool IsConnected() const { return m_serverState == Kestrel::ServerState::Connected; }
    bool OfflineMode() const { return m_serverState == Kestrel::ServerState::OfflineMode; }
    Kestrel::ServerState GetServerState() const { return m_serverState; }
    std::int32_t ClientID() const { return m_clientID; }
    const std::vector<Kestrel::ServerConfig>& GetServerList() const { return m_serverList; }
    // Received messages waiting for a message handler.
    std::size_t QueuedMessageCount() const { return m_clientMessageQueue.Size(); }

    // `url`: host:port for ReliableUdp, a ws:// or wss:// URL for Websockets. An address
    // that cannot be used fails like an attempt that found no server.
    void Connect(const std::string& url, Kestrel::ServerType type);
    void Disconnect();
    void SetOfflineMode();
    // From any thread; dropped while no connection is open.
    void SendMessage(std::uint8_t messageType);
    void SendMessage(std::span<const std::uint8_t> encodedMessage);
    // A second copy of a message sent reliably, through the transport's SendCopy.
    void SendCopy(std::span<const std::uint8_t> encodedMessage);
    // The process stood still (a phone asleep): a heartbeat goes at once, and replies to
    // the heartbeats sent before now are not timed, for their round trip holds the stop
    // and they say nothing of the server since.
    void Resumed();

    void AddClientName(std::int32_t clientID, std::string name);
    // The decimal text of the ID when no name is known.
    std::string GetClientName(std::int32_t clientID) const;

    // A server timestamp (ticks since 1970) as ticks of the client's UTC clock since 0001.
    std::int64_t ServerToLocalTime(std::int64_t serverTimestamp) const;
    // The client's UTC clock when the last heartbeat reply arrived.
    std::int64_t GetLastServerUpdate() const { return m_lastServerUpdate; }
    // The client's UTC clock less the server's, in ticks; 0 before the first reply.
    std::int64_t ServerTimeOffset() const { return m_serverTimeOffset; }
    // What the last Connect was given.
    const std::string& ConnectedUrl() const { return m_url; }
    Kestrel::ServerType ConnectedType() const { return m_type; }

    Kestrel::HandlerList<>& OnConnOpened() { return m_onConnOpened; }
    Kestrel::HandlerList<>& OnConnClosed() { return m_onConnClosed; }
    Kestrel::HandlerList<const std::string&>& OnConnError() { return m_onConnError; }
    MessageHandlers& OnConnMessage() { return m_onConnMessage; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct TransportEvent {
        enum class Kind { Open, Close, Error, Overflow } kind;
        // Which Connect made the transport; events of a replaced one are dropped.
        std::uint64_t generation;
        std::string text;
    };
    struct QueuedMessage {
        // Which Connect's transport received it; those of an earlier one are not delivered.
        std::uint64_t generation;
        std::vector<std::uint8_t> bytes;
    };

    static std::unique_ptr<Kestrel::CommsBase> MakeTransport(const std::string& url, Kestrel::ServerType type);
    void Attach(Kestrel::CommsBase& comm, std::uint64_t generation);
    void CloseTransport();

    Oak::Routine ServerCheck();

    void HandleTransportEvents();
    void HandleOpen();
    void HandleClose();
    void HandleError(const std::string& text);
    void UpdateHeartbeats();
    void DeliverMessages();
    void Deliver(const std::vector<std::uint8_t>& message);

    // On the transport's thread; what is not queued goes back to `comm`.
    void ReceiveMessage(Kestrel::CommsBase& comm, std::uint64_t generation, std::vector<std::uint8_t> message);
    // Whether a received message is queued: not when it is of an earlier transport, over
    // the queue's limits, or the second copy of a heartbeat reply (the first is timed here).
    bool Takes(std::uint64_t generation, const std::vector<std::uint8_t>& message);
    bool HasRoomFor(const std::vector<std::uint8_t>& message) const;
    void TimeHeartbeatReply(const Kestrel::HeartBeatReply& reply);
    bool IsCopyOfTimedReply(const Kestrel::HeartBeatReply& reply) const;

    std::vector<Kestrel::ServerConfig> m_serverList;
    std::int32_t m_requiredPing = DEFAULT_REQUIRED_PING;
    Kestrel::HandlerList<> m_onConnOpened;
    Kestrel::HandlerList<> m_onConnClosed;
    Kestrel::HandlerList<const std::string&> m_onConnError;
    MessageHandlers m_onConnMessage;
    std::unique_ptr<Kestrel::CommsBase> m_comm;
    bool m_heartbeatsEnabled = false;
    float m_heartbeatCountdown = 0.0f;
    // Written on the transport's thread, read on the main thread.
    std::atomic<std::int64_t> m_serverTimeOffset{0};
    std::atomic<std::int64_t> m_lastServerUpdate{0};
    std::atomic<float> m_bestPing{std::numeric_limits<float>::max()};
    std::atomic<float> m_lastPing{0.0f};
    std::atomic<float> m_averagePing{-1.0f};
    // Replies to heartbeats sent before this tick are not timed (see Resumed).
    std::atomic<std::int64_t> m_untimedBefore{std::numeric_limits<std::int64_t>::min()};
    // Transport's thread only: the newest reply timed. Replies come twice (a copy that
    // does not wait behind lost messages, and the reliable one): the second is dropped.
    Kestrel::HeartBeatReply m_lastTimed = FirstReply();
    static Kestrel::HeartBeatReply FirstReply()
    {
        Kestrel::HeartBeatReply none;
        none.clientTimestamp = std::numeric_limits<std::int64_t>::min();
        return none;
    }
    std::int32_t m_clientID = -1;
    // Given with the identity; kept, not used.
    std::int32_t m_clientKey = -1;
    std::map<std::int32_t, std::string> m_clientNameMap;
    Oak::ThreadSafeQueue<QueuedMessage> m_clientMessageQueue;
    std::atomic<std::size_t> m_queuedBytes{0};
    // Set on the transport's thread when the queue is full, once for each Connect.
    std::atomic<bool> m_queueOverflowed{false};
    Kestrel::ServerState m_serverState = Kestrel::ServerState::Disconnected;

    // Guards m_comm against the restore-frame worker's sends while the main thread
    // replaces it.
    mutable std::mutex m_commMutex;
    Oak::ThreadSafeQueue<TransportEvent> m_transportEvents;
    std::atomic<std::uint64_t> m_transportGeneration{0};
    std::string m_url;
    Kestrel::ServerType m_type = Kestrel::ServerType::ReliableUdp;
    std::function<std::int64_t()> m_utcNow = &Kestrel::ClockTicks::UtcNow;
};
