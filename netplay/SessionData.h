#pragma once

#include "netplay/ServerLink.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The client's picture of the room it plays in: which client holds each player slot, how
// many watch, which slot the local player holds, who hosts, and the room's base latency
// from which the game's input latency follows. It follows the room's messages, raises
// events for the in-game overlay and tells the user who came and went. At most one
// session is current.
class SessionData {
public:
    static constexpr std::int32_t EMPTY_SLOT_INDEX = -1;
    static constexpr std::int32_t PLAYER_SLOT_SPECTATE = -1;
    static constexpr std::int32_t MINIMUM_SESSION_INPUT_LATENCY = 4;
    static constexpr std::int32_t MAXIMUM_SESSION_INPUT_LATENCY = 12;
    static constexpr std::int32_t DEFAULT_SESSION_LATENCY = 150;

    // The current session, or null.
    static SessionData* Instance() { return s_instance; }

    // Becomes the current session when there is none.
    SessionData(std::shared_ptr<ServerLink> server, std::span<const std::int32_t> playerSlots, std::int32_t numSpectators,
                std::int32_t hostClientID);
    SessionData(const SessionData&) = delete;
    SessionData& operator=(const SessionData&) = delete;
    ~SessionData();

    // Stops following the room and is no longer the current session.
    void Shutdown();
    void UpdateSlots(std::span<const std::int32_t> slots);
    void OnMessage(std::uint8_t message, std::span<const std::uint8_t> data);

    // The local player's slot, or PLAYER_SLOT_SPECTATE.
    std::int32_t GetLocalSlot() const { return m_localSlot; }
    // For each player slot the client holding it, or EMPTY_SLOT_INDEX.
    const std::vector<std::int32_t>& PlayerSlots() const { return m_playerSlots; }
    std::int32_t SpectatorCount() const { return m_spectatorCount; }
    bool IsPlayerActive() const { return m_localSlot != PLAYER_SLOT_SPECTATE; }
    bool IsPlayerHost() const { return m_hostClientID == m_clientID; }
    // Steps between sampling the local input and the step it applies to.
    std::int32_t SessionInputLatency() const;
    // A short notice for the user.
    static void QueueMessage(const std::string& message);

private:
    void SpectatorJoined(std::span<const std::uint8_t> data);
    void SpectatorLeft(std::span<const std::uint8_t> data);
    void PlayerLeft(std::span<const std::uint8_t> data);
    void SpectatorToPlayer(std::span<const std::uint8_t> data);
    void PlayerToSpecator(std::span<const std::uint8_t> data);
    void SlotsUpdated() const;

    static inline SessionData* s_instance = nullptr;

    std::shared_ptr<ServerLink> m_server;
    std::int32_t m_localSlot = PLAYER_SLOT_SPECTATE;
    std::vector<std::int32_t> m_playerSlots;
    std::int32_t m_spectatorCount = 0;
    std::int32_t m_hostClientID = 0;
    std::int32_t m_clientID = 0;
    std::int32_t m_sessionLatency = DEFAULT_SESSION_LATENCY;
};
