/*
 * Builds the screen where a player enters a name, picks a server and connects, plays offline or
 * reaches the ROM folder button. Build creates every object first, with two small helpers for the
 * dim labels and the tinted status messages, and gathers pointers to the ones that change in a
 * Controls record. It then adds a ConnectionHandler to the canvas and passes it that record, so
 * layout stays here and behaviour stays in the handler. The status messages share one place and
 * start hidden.
 */
#include "scenes/ServerConnectScene.h"

#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "scenes/ScreenLayout.h"
#include "ui/ConnectionHandler.h"
#include "ui/PlayerNameRules.h"
#include "ui/StageFit.h"
#include "ui/VersionNumber.h"

using ScreenLayout::PlaceTopLeft;

namespace {

// Centres the panel in the 1280-wide layout: 320 on the left, 640 of panel, 320 on the right.
constexpr float PANEL_X = 320.0f;
constexpr float PANEL_WIDTH = 640.0f;
// The panel's side margin, which leaves 640 - 2 * 32 = 576 units for a full-width control.
constexpr float INNER = 32.0f;

Oak::Text& Label(Oak::GameObject& parent, const char* name, const char* text, float y)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Text& label = Oak::UiBuilder::CreateText(parent, name, text, theme.smallSize, {}, false);
    label.Style().color = theme.textDim;
    PlaceTopLeft(label.GetGameObject(), INNER, y, PANEL_WIDTH - 2 * INNER, 26.0f);
    return label;
}

// A status line under the buttons: a tinted band with one sentence.
Oak::GameObject& StatusPanel(Oak::GameObject& parent, const char* name, const char* message, Oak::Color tint)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(parent, name, {});
    // Each message sits at the same corner of its parent and fills its 576 by 88 area, so two
    // shown together would overlap.
    PlaceTopLeft(panel, 0.0f, 0.0f, PANEL_WIDTH - 2 * INNER, 88.0f);
    // The tint is applied only if the panel carries an Image; without one the message still works,
    // uncoloured.
    if (auto* image = panel.GetComponent<Oak::Image>()) {
        image->SetColor(tint);
    }
    Oak::Text& text = Oak::UiBuilder::CreateText(panel, "Message", message, theme.bodySize, {}, false);
    text.SetWrap(true);
    text.Style().alignment = Oak::TextAlignment::Center;
    // Leaves 16 units at each side and 8 above and below the text: 544 by 72 inside 576 by 88.
    PlaceTopLeft(text.GetGameObject(), 16.0f, 8.0f, PANEL_WIDTH - 2 * INNER - 32.0f, 72.0f);
    // Hidden from the start; the object comes back by reference so that the handler can be given
    // it to show.
    panel.SetActive(false);
    return panel;
}

} // namespace

void ServerConnectScene::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    float controlHeight = static_cast<float>(theme.controlHeight);
    // The canvas also carries the ConnectionHandler added at the end of Build, while what the
    // player sees goes under the stage.
    Oak::GameObject& canvas = Oak::UiBuilder::CreateScreenCanvas(scene, "Canvas");
    // Laid out at 1280x720; the stage keeps it whole in a window of another shape.
    Oak::GameObject& stage = canvas.CreateChild("Stage");
    stage.AddComponent<StageFit>();

    Oak::Text& title = Oak::UiBuilder::CreateText(stage, "Title", "Kestrel", theme.titleSize, {}, true);
    title.Style().alignment = Oak::TextAlignment::Center;
    PlaceTopLeft(title.GetGameObject(), PANEL_X, 28.0f, PANEL_WIDTH, 56.0f);
    Oak::Text& subtitle = Oak::UiBuilder::CreateText(stage, "Subtitle", "Arcade games, alone or online with friends", theme.smallSize, {}, false);
    subtitle.Style().color = theme.textDim;
    subtitle.Style().alignment = Oak::TextAlignment::Center;
    PlaceTopLeft(subtitle.GetGameObject(), PANEL_X, 84.0f, PANEL_WIDTH, 28.0f);

    Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(stage, "Panel", {});
    PlaceTopLeft(panel, PANEL_X, 124.0f, PANEL_WIDTH, 536.0f);
    // The 3 and 12 are plain text, not taken from PlayerNameRules, so a change to the rules needs
    // a change here too.
    Label(panel, "NameLabel", "Your name (3 to 12 characters)", 24.0f);
    Oak::InputField& name = Oak::UiBuilder::CreateInputField(panel, "Name", "Your name");
    PlaceTopLeft(name.GetGameObject(), INNER, 54.0f, PANEL_WIDTH - 2 * INNER, controlHeight);
    Label(panel, "ServerLabel", "Server", 134.0f);
    Oak::Dropdown& servers = Oak::UiBuilder::CreateDropdown(panel, "Servers");
    // Gives up 130 units on the right for the ping: the list ends at 32 + 446 = 478 and the ping
    // starts at 498, a gap of 20.
    PlaceTopLeft(servers.GetGameObject(), INNER, 164.0f, PANEL_WIDTH - 2 * INNER - 130.0f, controlHeight);
    Oak::Text& ping = Oak::UiBuilder::CreateText(panel, "Ping", "-", theme.bodySize, {}, true);
    ping.Style().alignment = Oak::TextAlignment::Right;
    PlaceTopLeft(ping.GetGameObject(), PANEL_WIDTH - INNER - 110.0f, 164.0f, 110.0f, controlHeight);

    // Two equal buttons with 16 units between them: (576 - 16) / 2 = 280 each. The second starts
    // at 32 + 280 + 16 = 328 and ends at 608, on the panel's right margin.
    float half = (PANEL_WIDTH - 2 * INNER - 16.0f) / 2.0f;
    Oak::Button& connect = Oak::UiBuilder::CreateButton(panel, "Connect", "Connect");
    PlaceTopLeft(connect.GetGameObject(), INNER, 260.0f, half, controlHeight);
    Oak::Button& offline = Oak::UiBuilder::CreateButton(panel, "Offline", "Play offline");
    PlaceTopLeft(offline.GetGameObject(), INNER + half + 16.0f, 260.0f, half, controlHeight);
    Oak::Button& startServer = Oak::UiBuilder::CreateButton(panel, "StartServer", "Start a server on this computer");
    PlaceTopLeft(startServer.GetGameObject(), INNER, 344.0f, PANEL_WIDTH - 2 * INNER, controlHeight);
    // Takes its place in the layout but stays hidden; the handler gets the button through the
    // controls below.
    startServer.GetGameObject().SetActive(false);

    // Status at the panel's foot, under the buttons.
    Oak::GameObject& status = panel.CreateChild("Status");
    // Ends at 424 + 88 = 512, which leaves 24 units to the foot of the 536-high panel.
    PlaceTopLeft(status, INNER, 424.0f, PANEL_WIDTH - 2 * INNER, 88.0f);
    Oak::Color calm = theme.panel;
    Oak::Color alarm = theme.danger.WithAlpha(0.85f);
    ConnectionHandler::Controls controls;
    controls.connectingGroup = &StatusPanel(status, "Connecting", "Connecting to the server...", calm);
    controls.connectedGroup = &StatusPanel(status, "Connected", "Connected! Opening the menu...", theme.accent);
    controls.failedServerGroup = &StatusPanel(status, "FailedServer", "No server answered. Is it running? Try again, or play offline.", alarm);
    controls.failedAPIGroup = &StatusPanel(status, "FailedAPI", "The server does not accept this version of Kestrel. Play offline, or pick another server.", alarm);
    // The 150 ms is fixed wording, so it has to be kept in step by hand with the limit that is
    // really applied.
    controls.failedBenchmarkGroup = &StatusPanel(status, "FailedBenchmark", "The server is too far away: its round trip is above 150 ms.", alarm);
    controls.startingServerGroup = &StatusPanel(status, "StartingServer", "Starting a server on this computer...", calm);

    Oak::Button& resetRoms = Oak::UiBuilder::CreateButton(stage, "ResetRoms", "ROM folder");
    // Fits the strip left of the panel: 32 to 288, with 32 units free on both sides. Its lower
    // edge is at 680, level with the version text on the right.
    PlaceTopLeft(resetRoms.GetGameObject(), 32.0f, 720.0f - 40.0f - controlHeight, PANEL_X - 64.0f, controlHeight);
    Oak::Text& version = Oak::UiBuilder::CreateText(stage, "Version", "", theme.smallSize, {}, false);
    version.Style().color = theme.textDim;
    version.Style().alignment = Oak::TextAlignment::Right;
    PlaceTopLeft(version.GetGameObject(), 1280.0f - 40.0f - 200.0f, 720.0f - 40.0f - 24.0f, 200.0f, 24.0f);
    version.GetGameObject().AddComponent<VersionNumber>();

    // Allows eight characters more than the longest valid name, so this limit does not enforce the
    // rule: a name that is too long can still be typed and must be checked elsewhere.
    name.SetCharacterLimit(PlayerNameRules::MAX_LENGTH + 8);
    controls.connectButton = &connect;
    controls.offlineButton = &offline;
    controls.resetRomsButton = &resetRoms;
    controls.startServerButton = &startServer;
    controls.playerNameInput = &name;
    controls.serverDropdown = &servers;
    controls.serverPing = &ping;
    auto& handler = canvas.AddComponent<ConnectionHandler>();
    // Comes last because the record must be complete: each pointer in it refers to an object made
    // above.
    handler.SetControls(controls);
}
