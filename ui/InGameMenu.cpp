/*
 * Turns menu key events into an opened or closed panel, and button clicks into server messages or
 * popups. SetControls takes the scene's objects and binds the clicks; Start joins the event bus
 * and OnDestroy leaves it. The panel's own active flag tells whether the menu is open: IsShown
 * reads it and ToggleMenu flips it, raising the input pause along with it. UpdateButtons derives
 * join or spectate from the session, and ClickPrimary acts on what it last stored.
 */
#include "ui/InGameMenu.h"

#include "engine/ui/EventSystem.h"
#include "net/ID.h"
#include "net/messages/TryTakeSlot.h"
#include "netplay/ServerManagerLink.h"
#include "netplay/SessionData.h"
#include "shell/ActivityTracker.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/TriggeredMenuType.h"

#include <algorithm>
#include <vector>

namespace {

void SetActive(const Oak::Ref<Oak::GameObject>& object, bool active)
{
    if (Oak::GameObject* target = object.Get()) {
        target->SetActive(active);
    }
}

void SetShown(const Oak::Ref<Oak::Button>& button, bool shown)
{
    if (Oak::Button* target = button.Get()) {
        target->GetGameObject().SetActive(shown);
    }
}

// The handler keeps a reference to the menu, so the menu must outlive the button's clicks.
void Bind(Oak::Button* button, InGameMenu& menu, void (InGameMenu::*click)())
{
    if (button) {
        button->OnClick().Add([&menu, click] { (menu.*click)(); });
    }
}

} // namespace

void InGameMenu::SetControls(const Controls& controls)
{
    m_panelAnimator = controls.panelAnimator;
    m_primaryButton = controls.primaryButton;
    m_nextSlotButton = controls.nextSlotButton;
    m_settingButton = controls.settingButton;
    m_remapButton = controls.remapButton;
    m_primaryJoinSet = controls.primaryJoinSet;
    m_primarySpectateSet = controls.primarySpectateSet;
    // Absent buttons are left out of the column. The leave button takes a row but gets no click
    // handler here.
    std::vector<Oak::GameObject*> rows;
    for (Oak::Button* button : {controls.primaryButton, controls.nextSlotButton, controls.settingButton, controls.remapButton, controls.leaveButton}) {
        if (button) {
            rows.push_back(&button->GetGameObject());
        }
    }
    m_rows.SetItems(rows, controls.panelAnimator ? &controls.panelAnimator->GetGameObject() : nullptr);
    Bind(controls.primaryButton, *this, &InGameMenu::ClickPrimary);
    Bind(controls.nextSlotButton, *this, &InGameMenu::ClickNextSlot);
    Bind(controls.settingButton, *this, &InGameMenu::ClickSettings);
    Bind(controls.remapButton, *this, &InGameMenu::ClickRemap);
}

// Searches upward from the slot after the local one, then again from the start. With slots {4, -1,
// 7, -1}, local slot 2 gives 3 and local slot 0 gives 1. With {-1, 4, 7} and local slot 2, the
// first search finds nothing and the second gives 0.
std::optional<std::int32_t> InGameMenu::NextFreeSlot(std::span<const std::int32_t> slots, std::int32_t localSlot)
{
    auto empty = [](std::int32_t holder) { return holder == EMPTY_SLOT; };
    auto found = slots.end();
    // The bounds keep the iterator inside the span: the last slot leads to an empty search, while
    // a negative or too large one goes straight to the full search.
    if (localSlot >= 0 && static_cast<std::size_t>(localSlot) < slots.size()) {
        found = std::find_if(slots.begin() + localSlot + 1, slots.end(), empty);
    }
    if (found == slots.end()) {
        found = std::find_if(slots.begin(), slots.end(), empty);
    }
    if (found == slots.end()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(found - slots.begin());
}

void InGameMenu::Start()
{
    // A link set before Start is kept. The click methods rely on one being there.
    if (!m_server) {
        m_server = std::make_shared<ServerManagerLink>();
    }
    if (EventManager* bus = EventManager::Instance()) {
        bus->StartListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(this, &InGameMenu::ToggleMenu));
        bus->StartListening(EventIndex::GAME_PLAYER_SLOTS_UPDATED, IntParamEvent(this, &InGameMenu::UpdateButtons));
        m_listening = true;
    }
    // Flips whatever state the scene left the panel in, so a panel that starts active is closed
    // here.
    ToggleMenu(0);
}

void InGameMenu::OnDestroy()
{
    EventManager* bus = EventManager::Instance();
    if (m_listening && bus) {
        bus->StopListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(this, &InGameMenu::ToggleMenu));
        bus->StopListening(EventIndex::GAME_PLAYER_SLOTS_UPDATED, IntParamEvent(this, &InGameMenu::UpdateButtons));
    }
}

bool InGameMenu::IsShown() const
{
    Oak::AnimationPlayer* panel = m_panelAnimator.Get();
    return panel && panel->GetGameObject().IsActiveSelf();
}

void InGameMenu::ToggleMenu(std::int32_t)
{
    Oak::AnimationPlayer* panel = m_panelAnimator.Get();
    if (!panel) {
        return;
    }
    if (IsShown()) {
        // A focus still waiting would otherwise select a button of the panel being hidden.
        StopRoutine(m_focusRoutine);
        panel->GetGameObject().SetActive(false);
        RaiseEvent(EventIndex::GAME_INPUT_PAUSE_STACK, 0);
        return;
    }
    panel->GetGameObject().SetActive(true);
    panel->Play("Open");
    UpdateButtons(0);
    m_focusRoutine = StartRoutine(SelectInAMo());
    RaiseEvent(EventIndex::GAME_INPUT_PAUSE_STACK, 1);
}

void InGameMenu::UpdateButtons(std::int32_t)
{
    // Slots and watching mean nothing offline.
    SessionData* session = SessionData::Instance();
    // Visibility is set first because Pack fits the column to the buttons that are shown.
    SetShown(m_primaryButton, session != nullptr);
    SetShown(m_nextSlotButton, session != nullptr);
    m_rows.Pack();
    if (!session) {
        return;
    }
    m_primaryButtonJoin = !session->IsPlayerActive();
    SetActive(m_primaryJoinSet, m_primaryButtonJoin);
    SetActive(m_primarySpectateSet, !m_primaryButtonJoin);
}

// Clears the selection, waits in real time, then checks for a session, so the choice follows the
// state after the wait: the primary button online, the settings button offline, where the primary
// one is hidden.
Oak::Routine InGameMenu::SelectInAMo()
{
    Oak::EventSystem::Current().SetSelected(nullptr);
    co_await Oak::WaitForSecondsRealtime{FOCUS_DELAY_SECONDS};
    if (SessionData::Instance()) {
        if (Oak::Button* primary = m_primaryButton.Get()) {
            primary->Select();
        }
    } else if (Oak::Button* settings = m_settingButton.Get()) {
        settings->Select();
    }
}

void InGameMenu::ClickPrimary()
{
    if (m_primaryButtonJoin) {
        ClickNextSlot();
    } else {
        m_server->SendMessage(Kestrel::ID::SpectateGame);
    }
}

void InGameMenu::ClickNextSlot()
{
    SessionData* session = SessionData::Instance();
    if (!session) {
        return;
    }
    std::optional<std::int32_t> slot = NextFreeSlot(session->PlayerSlots(), session->GetLocalSlot());
    if (!slot) {
        if (ActivityTracker* tracker = ActivityTracker::Instance()) {
            tracker->QueueMessage(NO_EMPTY_SLOTS);
        }
        return;
    }
    Kestrel::TryTakeSlot take;
    take.slotIndex = *slot;
    m_server->SendMessage(take.Encode());
}

void InGameMenu::ClickSettings()
{
    // ToggleMenu listens to this event, so it closes the open panel and gives back the input
    // pause; it ignores the value 1.
    RaiseEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::SystemSettings));
    }
}

void InGameMenu::ClickRemap()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::RemapControls));
    }
}

void InGameMenu::RaiseEvent(EventIndex event, std::int32_t value)
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(event, value);
    }
}
