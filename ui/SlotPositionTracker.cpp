/*
 * Runs a fade state machine over a canvas group and fills in the slot names. Bus events lead to
 * Show or Hide, which choose a state; Update advances m_stateTime and moves on when the fade or
 * display time has run out. A click on an empty slot only sends a request, and the names change
 * with a later slots event. SetSlots and any SetServerLink belong before Start, which decides from
 * m_server whether the object stays and makes the buttons inactive with the first state.
 */
#include "ui/SlotPositionTracker.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

#include <algorithm>
#include "net/ServerManager.h"
#include "net/messages/TryTakeSlot.h"
#include "netplay/ServerManagerLink.h"
#include "netplay/SessionData.h"
#include "shell/EventManager.h"

void SlotPositionTracker::SetSlots(std::vector<Oak::Button*> playerButton, std::vector<Oak::Text*> playerText)
{
    m_playerButton.assign(playerButton.begin(), playerButton.end());
    m_playerText.assign(playerText.begin(), playerText.end());
    for (std::size_t i = 0; i < playerButton.size(); ++i) {
        if (playerButton[i]) {
            // The handler keeps the position i, which is also the slot index sent to the server,
            // so a null entry must hold its place in the list.
            playerButton[i]->OnClick().Add([this, i] { ClickPlayerButton(static_cast<std::int32_t>(i)); });
        }
    }
}

void SlotPositionTracker::Start()
{
    // Only an online game has slots to show: without a connected server the strip goes.
    ServerManager* manager = ServerManager::Instance();
    // A link set beforehand skips this check, so the strip then stays even with no server
    // connected.
    if (!m_server && (!manager || manager->OfflineMode() || !manager->IsConnected())) {
        Destroy(&GetGameObject());
        return;
    }
    if (!m_server) {
        m_server = std::make_shared<ServerManagerLink>();
    }
    m_canvasGroup = GetComponent<Oak::CanvasGroup>();
    SetOpacity(0.0f);
    SetState(PosTrackerState::Hidden);
    if (EventManager* bus = EventManager::Instance()) {
        bus->StartListening(EventIndex::GAME_PLAYER_SLOTS_UPDATED, IntParamEvent(this, &SlotPositionTracker::OnPlayerSlotsUpdated));
        bus->StartListening(EventIndex::SETTING_SCREEN_DISPLAY, IntParamEvent(this, &SlotPositionTracker::OnSettingsDisplay));
        m_listening = true;
    }
}

void SlotPositionTracker::OnDestroy()
{
    EventManager* bus = EventManager::Instance();
    // m_listening is still false when Start destroyed the object early, as nothing was registered
    // then.
    if (m_listening && bus) {
        bus->StopListening(EventIndex::GAME_PLAYER_SLOTS_UPDATED, IntParamEvent(this, &SlotPositionTracker::OnPlayerSlotsUpdated));
        bus->StopListening(EventIndex::SETTING_SCREEN_DISPLAY, IntParamEvent(this, &SlotPositionTracker::OnSettingsDisplay));
    }
}

void SlotPositionTracker::SetState(PosTrackerState trackerState)
{
    m_state = trackerState;
    // A state counts its time from zero. Show and Hide replace this value when they reverse a
    // fade, so they must copy the old time before calling here.
    m_stateTime = 0.0f;
    // A hidden strip lets the pointer through to the game's touch controls.
    if (Oak::CanvasGroup* group = m_canvasGroup.Get()) {
        group->SetBlocksRaycasts(trackerState != PosTrackerState::Hidden);
    }
    for (const auto& button : m_playerButton) {
        if (Oak::Button* slot = button.Get()) {
            slot->SetInteractable(trackerState != PosTrackerState::Hidden);
        }
    }
}

void SlotPositionTracker::Update()
{
    m_stateTime += Oak::Time::DeltaTime();
    switch (m_state) {
    case PosTrackerState::FadeIn:
        // The comparison also covers a fade time of 0: it is false, so nothing is divided by zero
        // and the strip goes straight to full opacity.
        if (m_stateTime < m_fadeTime) {
            SetOpacity(m_stateTime / m_fadeTime);
        } else {
            SetOpacity(1.0f);
            SetState(PosTrackerState::Shown);
        }
        break;
    case PosTrackerState::Shown:
        // While forced, the time runs on past m_displayTime, so the strip fades on the next update
        // once the flag is cleared.
        if (m_stateTime > m_displayTime && !m_forceShow) {
            SetState(PosTrackerState::FadeOut);
        }
        break;
    case PosTrackerState::FadeOut:
        if (m_stateTime < m_fadeTime) {
            SetOpacity(1.0f - m_stateTime / m_fadeTime);
        } else {
            SetOpacity(0.0f);
            SetState(PosTrackerState::Hidden);
        }
        break;
    case PosTrackerState::Hidden: break;
    }
}

void SlotPositionTracker::Show(bool forceShow)
{
    // The flag sticks: the Show(false) of a slots update while the settings are open does not end
    // the forced display; Hide does.
    m_forceShow = m_forceShow || forceShow;
    float faded = m_stateTime;
    switch (m_state) {
    case PosTrackerState::FadeOut:
        // Back the way it came, from the opacity it has now.
        SetState(PosTrackerState::FadeIn);
        // With a fade time of 0.5, a fade-out 0.2 s old stands at opacity 0.6. Starting the
        // fade-in at 0.3 s gives 0.3 / 0.5 = 0.6, so the strip does not jump.
        m_stateTime = std::max(0.0f, m_fadeTime - faded);
        break;
    case PosTrackerState::Shown: m_stateTime = 0.0f; break;
    case PosTrackerState::Hidden: SetState(PosTrackerState::FadeIn); break;
    case PosTrackerState::FadeIn: break;
    }
}

void SlotPositionTracker::Hide()
{
    m_forceShow = false;
    float faded = m_stateTime;
    switch (m_state) {
    case PosTrackerState::FadeIn:
        SetState(PosTrackerState::FadeOut);
        // The mirror case: a fade-in 0.1 s old has opacity 0.2, and starting the fade-out at 0.4 s
        // gives 1 - 0.4 / 0.5 = 0.2.
        m_stateTime = std::max(0.0f, m_fadeTime - faded);
        break;
    case PosTrackerState::Shown: SetState(PosTrackerState::FadeOut); break;
    case PosTrackerState::FadeOut:
    case PosTrackerState::Hidden: break;
    }
}

void SlotPositionTracker::OnSettingsDisplay(std::int32_t on)
{
    if (on > 0) {
        Show(true);
    } else {
        Hide();
    }
}

void SlotPositionTracker::OnPlayerSlotsUpdated(std::int32_t)
{
    SessionData* session = SessionData::Instance();
    // Used when there is no session: with size 0 the buttons are switched off and no text changes.
    const std::vector<std::int32_t> none;
    const std::vector<std::int32_t>& slots = session ? session->PlayerSlots() : none;
    for (std::size_t i = 0; i < m_playerButton.size(); ++i) {
        Oak::Button* button = m_playerButton[i].Get();
        if (button) {
            button->GetGameObject().SetActive(i < slots.size());
        }
        Oak::Text* text = i < m_playerText.size() ? m_playerText[i].Get() : nullptr;
        if (text && i < slots.size()) {
            bool empty = slots[i] == SessionData::EMPTY_SLOT_INDEX;
            text->SetText(empty ? EMPTY_SLOT_TEXT : m_server->GetClientName(slots[i]));
        }
    }
    Show(false);
}

void SlotPositionTracker::ClickPlayerButton(std::int32_t index)
{
    SessionData* session = SessionData::Instance();
    if (!session || index < 0 || static_cast<std::size_t>(index) >= session->PlayerSlots().size()) {
        return;
    }
    // Only an empty slot can be asked for; a click on a taken one sends nothing and does not
    // restart the display time.
    if (session->PlayerSlots()[static_cast<std::size_t>(index)] != SessionData::EMPTY_SLOT_INDEX || session->GetLocalSlot() == index) {
        return;
    }
    m_server->SendMessage(Kestrel::TryTakeSlot{{}, index}.Encode());
    Show(false);
}

float SlotPositionTracker::Opacity() const
{
    const Oak::CanvasGroup* group = m_canvasGroup.Get();
    return group ? group->GetAlpha() : 0.0f;
}

void SlotPositionTracker::SetOpacity(float alpha) const
{
    if (Oak::CanvasGroup* group = m_canvasGroup.Get()) {
        group->SetAlpha(alpha);
    }
}
