/*
 * Plays the part of a user for a headless or windowed client: it connects, creates a room or joins
 * the first one listed, takes a slot and reports progress on stdout. Server messages drive the
 * lobby half, with each answer prompting the next request. Once a room is joined, the message
 * handlers are detached and Update polls the running game instead. The stage decides which half is
 * at work, and one-time flags keep the timed actions from repeating. The printed lines are what
 * the online game tests wait for and parse, so their wording matters.
 */
#include "tests/e2e/ScriptedLobby.h"

#include "engine/Engine.h"
#include "engine/Time.h"
#include "net/ClockTicks.h"
#include "net/ID.h"
#include "net/ServerManager.h"
#include "net/messages/CreateRoom.h"
#include "net/messages/JoinRoomSuccess.h"
#include "net/messages/NewConnection.h"
#include "net/messages/RoomList.h"
#include "net/messages/TryJoinRoom.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiBuilder.h"
#include "netplay/SessionData.h"
#include "scenes/GameScene.h"
#include "ui/SlotPositionTracker.h"
#include "shell/GameFlowManager.h"
#include "ui/NetworkPanel.h"

#include <cstdio>

namespace KestrelTest {

namespace {

// The flush matters because stdout to a pipe is usually block buffered, and a test waiting for a
// line would not see it until much later.
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

void ScriptedLobby::Update()
{
    ServerManager* manager = ServerManager::Instance();
    if (!manager) {
        return;
    }
    // The handlers are attached before Connect so that the opening of the connection cannot be
    // missed. The flag keeps later updates in this stage from connecting again.
    if (m_stage == Stage::Connecting && !m_listening) {
        manager->OnConnOpened().Attach(this, &ScriptedLobby::ConnectionOpened);
        manager->OnConnMessage().Attach(this, &ScriptedLobby::ConnectionMessage);
        m_listening = true;
        manager->Connect(m_script.serverUrl, m_script.serverType);
    }
    if (m_stage == Stage::Starting || m_stage == Stage::Playing) {
        FollowGame();
    }
}

void ScriptedLobby::OnDestroy()
{
    StopListening();
}

// Runs both when a game is joined and on destruction. The flag makes the second call harmless, and
// the manager may already be gone by then.
void ScriptedLobby::StopListening()
{
    ServerManager* manager = ServerManager::Instance();
    if (m_listening && manager) {
        manager->OnConnOpened().Detach(this, &ScriptedLobby::ConnectionOpened);
        manager->OnConnMessage().Detach(this, &ScriptedLobby::ConnectionMessage);
    }
    m_listening = false;
}

void ScriptedLobby::ConnectionOpened()
{
    Kestrel::NewConnection hello;
    hello.playerName = m_script.playerName;
    ServerManager::Instance()->SendMessage(hello.Encode());
}

void ScriptedLobby::ConnectionMessage(std::uint8_t message, std::span<const std::uint8_t> data)
{
    ServerManager& manager = *ServerManager::Instance();
    switch (message) {
    case Kestrel::ID::ConfirmedConnection:
        m_stage = Stage::InLobby;
        Say("connected as client " + std::to_string(manager.ClientID()));
        // Taken before either request, so the wait printed when play starts includes the time
        // spent looking for a room.
        m_askedAt = Oak::Time::RealtimeSinceStartup();
        if (m_script.createRoom) {
            Kestrel::CreateRoom create;
            create.roomName = "Room of " + m_script.playerName;
            create.romName = m_script.romName;
            create.maxPlayers = m_script.maxPlayers;
            manager.SendMessage(create.Encode());
        } else {
            manager.SendMessage(Kestrel::ID::QueryRoomList);
        }
        break;
    // Asks again straight away, so a client that starts before the room exists keeps querying
    // until one is listed.
    case Kestrel::ID::NoRoomsFound:
        manager.SendMessage(Kestrel::ID::QueryRoomList);
        break;
    case Kestrel::ID::RoomDefinition:
        JoinFirstRoom(data);
        break;
    case Kestrel::ID::JoinRoomSuccess:
        StartJoinedGame(data);
        break;
    case Kestrel::ID::JoinRoomFailed:
    case Kestrel::ID::ConnectionDeniedAPI:
    case Kestrel::ID::ConnectionDeniedKey:
        Say("refused by the server (message " + std::to_string(message) + ")");
        m_stage = Stage::Ended;
        Oak::Engine::Current().Quit();
        break;
    default:
        break;
    }
}

// An unreadable or empty list leads to another query, as when no rooms were found. Otherwise the
// first room is taken without regard to its name or game.
void ScriptedLobby::JoinFirstRoom(std::span<const std::uint8_t> data)
{
    std::optional<Kestrel::RoomList> list = Kestrel::RoomList::FromBytes(data);
    if (!list || list->rooms.empty()) {
        ServerManager::Instance()->SendMessage(Kestrel::ID::QueryRoomList);
        return;
    }
    ServerManager::Instance()->SendMessage(Kestrel::TryJoinRoom{{}, list->rooms.front().roomID}.Encode());
}

// What the menu does with a joined room, after which it is gone: the messages that follow
// wait for the game screen.
void ScriptedLobby::StartJoinedGame(std::span<const std::uint8_t> data)
{
    std::optional<Kestrel::JoinRoomSuccess> joined = Kestrel::JoinRoomSuccess::FromBytes(data);
    GameFlowManager* flow = GameFlowManager::Instance();
    if (!joined || !flow) {
        Say("cannot start the joined game");
        Oak::Engine::Current().Quit();
        return;
    }
    ServerManager& manager = *ServerManager::Instance();
    // Stops at the shorter of the two lists and skips entries of -1: slots {4, -1, 7} register the
    // first and third names, under 4 and 7.
    for (std::size_t i = 0; i < joined->playerSlots.size() && i < joined->playerNames.size(); ++i) {
        if (joined->playerSlots[i] != -1) {
            manager.AddClientName(joined->playerSlots[i], joined->playerNames[i]);
        }
    }
    // The room's start time is on the server's clock, so it is converted to local time before the
    // game is queued. Queueing comes before the request for the game screen.
    flow->QueuePendingOnlineGame(*joined, m_script.romPath, manager.ServerToLocalTime(joined->roomStartTime));
    flow->RequestFlowState(FlowState::Game);
    StopListening();
    m_stage = Stage::Starting;
    Say("joined room " + std::to_string(joined->roomID));
}

namespace {

// The game screen's slot strip, or null.
Oak::GameObject* SlotStrip(EmulatorCore& game)
{
    Oak::Scene& scene = game.GetGameObject().GetScene();
    for (std::size_t i = 0; i < scene.RootCount(); ++i) {
        if (auto* strip = scene.GetRoot(i).GetComponentInChildren<SlotPositionTracker>()) {
            return &strip->GetGameObject();
        }
    }
    return nullptr;
}

// What each shown slot button of the strip says, in order.
std::string StripText(Oak::GameObject& strip)
{
    // Buttons are looked up by number until one is missing, so a gap in the numbering would end
    // the text. Hidden ones are skipped: Ann, a hidden slot and Cat give "Ann Cat".
    std::string text;
    for (int i = 0;; ++i) {
        Oak::GameObject* slot = strip.Find("Slot" + std::to_string(i));
        if (!slot) {
            return text;
        }
        if (slot->IsActiveSelf()) {
            text += (text.empty() ? "" : " ") + Oak::UiBuilder::LabelOf(*slot)->GetText();
        }
    }
}

} // namespace

// As a user would: shows the strip and touches its first free slot.
void ScriptedLobby::TakeSlotFromStrip(EmulatorCore& game)
{
    Oak::GameObject* strip = SlotStrip(game);
    if (!strip) {
        Say("no slot strip");
        return;
    }
    strip->GetComponent<SlotPositionTracker>()->Show(false);
    // Touching only asks for the slot. FollowGame prints "in slot" later, once the session's local
    // slot has changed.
    for (int i = 0; Oak::GameObject* slot = strip->Find("Slot" + std::to_string(i)); ++i) {
        if (slot->IsActiveSelf() && Oak::UiBuilder::LabelOf(*slot)->GetText() == SlotPositionTracker::EMPTY_SLOT_TEXT) {
            slot->GetComponent<Oak::Button>()->Press();
            Say("touched slot " + std::to_string(i) + " of the strip");
            return;
        }
    }
    Say("no free slot on the strip");
}

void ScriptedLobby::ReportStrip(EmulatorCore& game)
{
    Oak::GameObject* strip = SlotStrip(game);
    std::string text = strip ? StripText(*strip) : std::string();
    // Called on every followed update, so only a change is printed. A missing strip counts as
    // empty text.
    if (text != m_stripText) {
        m_stripText = text;
        Say("strip: " + text);
    }
}

// The panel's lines joined by " | ", as the window shows them in the frame saved.
void ScriptedLobby::TakeScreenshot()
{
    // This only requests the capture of the next frame, so the file can appear after the panel
    // line is printed; the test polls for it.
    Oak::Engine::Current().GetBackend().GetRenderer().CaptureNextFrame(m_script.screenshotFile);
    Oak::Scene* scene = Oak::Engine::Current().Scenes().GetSceneByName(GameScene::NAME);
    Oak::GameObject* canvas = scene ? scene->Find("NetworkCanvas") : nullptr;
    NetworkPanel* panel = canvas ? canvas->GetComponent<NetworkPanel>() : nullptr;
    std::string text = panel ? panel->ShownText() : "none";
    // The replacement holds no newline, so searching again from the same position always moves on.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, " | ");
    }
    Say("network panel: " + text);
}

void ScriptedLobby::FollowGame()
{
    EmulatorCore* game = m_recorder.Game();
    if (!game) {
        return;
    }
    // The delays for the slot, corruption and screenshot count from this moment, not from
    // connecting.
    if (m_stage == Stage::Starting && game->GetState() == GameState::STARTED) {
        m_stage = Stage::Playing;
        m_startedAt = Oak::Time::RealtimeSinceStartup();
        char line[96];
        std::snprintf(line, sizeof line, "playing from step %d, %.2f s after asking for the room", game->GetActualStep(),
                      m_startedAt - m_askedAt);
        Say(line);
    }
    // A negative delay turns the action off. The flag is set before the attempt, so a strip
    // without a free slot is not tried again.
    if (m_stage == Stage::Playing && !m_slotAsked && m_script.takeSlotAfter >= 0.0f &&
        Oak::Time::RealtimeSinceStartup() - m_startedAt >= m_script.takeSlotAfter) {
        m_slotAsked = true;
        TakeSlotFromStrip(*game);
    }
    ReportStrip(*game);
    ServerManager& server = *ServerManager::Instance();
    // A changed server update time marks a new reply, so one ping is recorded per reply rather
    // than one per frame.
    if (m_stage == Stage::Playing && server.GetLastServerUpdate() != m_pingedAt) {
        m_pingedAt = server.GetLastServerUpdate();
        m_recorder.AddPing(server.LastPing());
    }
    if (m_stage == Stage::Playing && !m_corruptionArmed && m_script.corruptAfter >= 0.0f &&
        Oak::Time::RealtimeSinceStartup() - m_startedAt >= m_script.corruptAfter) {
        m_corruptionArmed = true;
        // Hands over the current step, so the corruption is tied to a step of the game rather than
        // to a time.
        m_recorder.CorruptAfter(game->GetActualStep());
    }
    if (m_stage == Stage::Playing && !m_screenshotTaken && m_script.screenshotAfter >= 0.0f &&
        Oak::Time::RealtimeSinceStartup() - m_startedAt >= m_script.screenshotAfter) {
        m_screenshotTaken = true;
        TakeScreenshot();
    }
    SessionData* session = SessionData::Instance();
    // Not tied to the Playing stage, so a slot already held while the game is starting is reported
    // too.
    if (session && session->GetLocalSlot() != m_reportedSlot) {
        m_reportedSlot = session->GetLocalSlot();
        Say(m_reportedSlot == SessionData::PLAYER_SLOT_SPECTATE ? std::string("watching") : "in slot " + std::to_string(m_reportedSlot));
    }
    GameFlowManager* flow = GameFlowManager::Instance();
    // An inactive game alone is not an error; a pending error dialog must go with it.
    if (m_stage == Stage::Playing && game->GetState() == GameState::INACTIVE && flow && flow->NextErrorDialogType != 0) {
        ServerManager& manager = *ServerManager::Instance();
        // The times are in ticks of 100 ns, so 115,000,000 of them make 11.5 s.
        double silence = static_cast<double>(manager.UtcNow() - manager.GetLastServerUpdate()) / 1e7;
        char line[128];
        std::snprintf(line, sizeof line, "client error %d, %.2f s after the last heartbeat reply", flow->NextErrorDialogType, silence);
        Say(line);
        // Leaving Playing keeps later updates from following the game, so the error is printed
        // once.
        m_stage = Stage::Ended;
        Oak::Engine::Current().Quit();
    }
}

} // namespace KestrelTest
