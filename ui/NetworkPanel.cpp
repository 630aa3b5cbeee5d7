/*
 * Shows figures from the running game as text and keeps that text fresh while the panel is active.
 * The stored setting decides visibility: Start reads it once, and later changes arrive through the
 * event bus at OnSettingUpdated, which calls Show. The F3 key only writes the setting, so both
 * ways of switching share one path. Refresh does the writing, called by Show at once and by Update
 * on a timer.
 */
#include "ui/NetworkPanel.h"

#include "engine/Engine.h"
#include "engine/KeyCode.h"
#include "engine/Time.h"
#include "shell/EventManager.h"
#include "shell/IntParamEvent.h"
#include "shell/LocalSettings.h"

#include <cstdio>

namespace {

std::string Format(const char* format, auto... values)
{
    // A longer result is cut to 159 characters plus the terminator.
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

std::string Signed(std::int64_t value)
{
    // The plus flag prints a sign for positive values and zero too: 12 gives "+12" and 0 gives
    // "+0".
    return Format("%+lld", static_cast<long long>(value));
}

} // namespace

void NetworkPanel::SetControls(const Controls& controls)
{
    m_game = controls.game;
    m_panel = controls.panel;
    m_text = controls.text;
}

std::string NetworkPanel::Describe(const NetworkFigures& f)
{
    // The offline text uses just the two timings and leaves the connection figures unread.
    if (!f.online) {
        return "Offline\n" + Format("Frame time: %.1f ms\n", double(f.frameMilliseconds)) +
               Format("Core time per step: %.2f ms", double(f.coreStepMilliseconds));
    }
    // A negative average means nothing has been measured yet.
    std::string averageRoundTrip = f.averageRoundTrip < 0 ? "none yet" : std::to_string(f.averageRoundTrip) + " ms";
    // The sign becomes a word: -3 reads "3 behind", while 0 reads "0 ahead".
    std::string ahead = f.stepsAhead < 0 ? std::to_string(-f.stepsAhead) + " behind" : std::to_string(f.stepsAhead) + " ahead";
    // Only differing hashes are counted by the game, so 10 sent with 2 differing reads "8 of 10".
    int agreed = f.hashesSent - f.hashesDiffered;
    return "Online: " + (f.server.empty() ? std::string("server unknown") : f.server) + "\n" +
           "Round trip: " + std::to_string(f.lastRoundTrip) + " ms (average " + averageRoundTrip + ")\n" +
           "Server clock offset: " + Signed(f.clockOffsetMilliseconds) + " ms\n" +
           "Input latency: " + std::to_string(f.inputLatency) + " steps\n" +
           "Room clock: " + ahead + "\n" +
           "Rollbacks last minute: " + std::to_string(f.rollbacksLastMinute) + " (deepest " + std::to_string(f.deepestReplay) + " steps)\n" +
           "Catch-ups: " + std::to_string(f.bigCatchups) + " big, " + std::to_string(f.silentCatchups) + " silent\n" +
           "Restore frames served: " + std::to_string(f.restoreFramesServed) + "\n" +
           "Sync hashes agreed: " + std::to_string(agreed) + " of " + std::to_string(f.hashesSent) + ", repairs: " + std::to_string(f.repairs);
}

void NetworkPanel::Start()
{
    if (EventManager* bus = EventManager::Instance()) {
        // Listening begins before the setting is first read, and OnDestroy must name the same
        // object and method to end it.
        bus->StartListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &NetworkPanel::OnSettingUpdated));
    }
    Show(LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingNetworkPanel) > 0);
}

void NetworkPanel::OnDestroy()
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->StopListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &NetworkPanel::OnSettingUpdated));
    }
}

void NetworkPanel::OnSettingUpdated(std::int32_t setting)
{
    // The event carries which setting changed, not its value, so the value is read back from the
    // settings.
    if (setting == static_cast<std::int32_t>(LocalSettingType::SettingNetworkPanel)) {
        Show(LocalSettings::Instance().TryGetIntProperty(LocalSettingType::SettingNetworkPanel) > 0);
    }
}

void NetworkPanel::Update()
{
    if (Oak::Engine::Current().GetInput().GetKeyDown(Oak::KeyCode::F3)) {
        // The setting remembers it, and its announcement shows or hides the panel.
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingNetworkPanel, IsShown() ? 0 : 1);
    }
    // A negative time forces the first write; after that, 0.25 seconds must pass between writes.
    if (IsShown() && (m_refreshedAt < 0.0f || Oak::Time::RealtimeSinceStartup() - m_refreshedAt >= REFRESH_SECONDS)) {
        Refresh();
    }
}

bool NetworkPanel::IsShown() const
{
    const Oak::GameObject* panel = m_panel.Get();
    return panel && panel->IsActiveSelf();
}

std::string NetworkPanel::ShownText() const
{
    const Oak::Text* text = m_text.Get();
    return text ? text->GetText() : std::string();
}

void NetworkPanel::Show(bool show)
{
    if (Oak::GameObject* panel = m_panel.Get()) {
        panel->SetActive(show);
    }
    if (show) {
        // Written at once, so the panel does not open with old text until the timer runs out.
        Refresh();
    }
}

void NetworkPanel::Refresh()
{
    EmulatorCore* game = m_game.Get();
    Oak::Text* text = m_text.Get();
    if (game && text) {
        text->SetText(Describe(game->Figures()));
        // The time is stamped only after a real write. While the game or the text is absent it
        // stays as it was, and Update tries again on later frames once the interval has passed.
        m_refreshedAt = Oak::Time::RealtimeSinceStartup();
    }
}
