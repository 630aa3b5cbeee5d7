#pragma once

#include "engine/Component.h"
#include "net/ServerType.h"
#include "netplay/EmulatorCore.h"
#include "netplay/SessionData.h"
#include "tests/e2e/StepHashRecorder.h"

#include <cstdint>
#include <span>
#include <string>

namespace KestrelTest {

// What a scripted player does before and during a game.
struct LobbyScript {
    // host:port over reliable UDP, a ws:// URL over WebSocket.
    std::string serverUrl;
    Kestrel::ServerType serverType = Kestrel::ServerType::ReliableUdp;
    std::string playerName = "Player";
    // Open a room for the game, or join the first room the server lists.
    bool createRoom = false;
    std::string romName;
    std::string romPath;
    std::uint8_t maxPlayers = 4;
    // Seconds after the game started at which the player asks for a free slot; negative
    // to stay where the room put it.
    float takeSlotAfter = -1.0f;
    // Seconds after the game started at which this client's game is made to differ from
    // the room's, once; negative never.
    float corruptAfter = -1.0f;
    // Seconds after the game started at which the window's next frame is saved to
    // `screenshotFile` and the network panel's text is reported; negative never.
    float screenshotAfter = -1.0f;
    std::string screenshotFile;
};

// Stands in for the connection screen and the menu: connects, introduces itself, opens
// or joins a room and hands the joined game to the flow manager as the menu does; then
// takes a free slot from the game's slot strip when the script says so. It reports each
// stage and what the strip shows on standard output, and ends the program when the game
// ends in an error, saying which and how long after the server last answered a heartbeat.
class ScriptedLobby : public Oak::Component {
public:
    ScriptedLobby(LobbyScript script, StepHashRecorder& recorder) : m_script(std::move(script)), m_recorder(recorder) {}

    void ConnectionOpened();
    void ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> data);

protected:
    void Update() override;
    void OnDestroy() override;

private:
    enum class Stage { Connecting, InLobby, Starting, Playing, Ended };

    void TakeScreenshot();

    void StartJoinedGame(std::span<const std::uint8_t> data);
    void JoinFirstRoom(std::span<const std::uint8_t> data);
    void FollowGame();
    void TakeSlotFromStrip(EmulatorCore& game);
    // Says what the slot strip shows whenever that changes.
    void ReportStrip(EmulatorCore& game);
    void StopListening();

    LobbyScript m_script;
    StepHashRecorder& m_recorder;
    Stage m_stage = Stage::Connecting;
    bool m_listening = false;
    bool m_slotAsked = false;
    bool m_corruptionArmed = false;
    bool m_screenshotTaken = false;
    float m_startedAt = 0.0f;
    // When the room was asked for, and the heartbeat reply whose round trip was kept last.
    float m_askedAt = 0.0f;
    std::int64_t m_pingedAt = 0;
    std::int32_t m_reportedSlot = SessionData::PLAYER_SLOT_SPECTATE;
    std::string m_stripText;
};

} // namespace KestrelTest
