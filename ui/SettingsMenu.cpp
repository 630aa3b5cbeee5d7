/*
 * Runs a popup screen from opening to unloading. Start picks the page from the flow manager's
 * NextMenuType, remembers the selected object and raises the pause event; Update turns the
 * horizontal axis into steps of the selected list. The ways to close meet in CloseAndApply, which
 * hides the screen and asks for the scene to be unloaded. OnDestroy then gives the selection back,
 * raises the unpause event and announces which page was open.
 */
#include "ui/SettingsMenu.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/InputAxis.h"
#include "engine/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "ui/SettingsButtonIntList.h"

#include <cmath>

namespace {

// Does nothing when there is no event manager, so callers need no check of their own.
void Raise(EventIndex event, std::int32_t value)
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(event, value);
    }
}

} // namespace

void SettingsMenu::SetUp(std::array<SettingConfig, PAGE_COUNT> settingConfigs, Oak::Text* settingTitle, Oak::GameObject* screen)
{
    m_settingConfigs = std::move(settingConfigs);
    m_settingTitle = settingTitle;
    m_screen = screen;
}

void SettingsMenu::Start()
{
    GameFlowManager* flow = GameFlowManager::Instance();
    m_selectionIndex = flow ? static_cast<std::int32_t>(flow->NextMenuType) : 0;
    m_openedFrame = Oak::Time::FrameCount();
    // Taken before SetSelection, which moves the selection to the page's own control; OnDestroy
    // gives it back.
    m_oldObject = Oak::EventSystem::Current().GetSelectedObject();
    SetSelection();
    Oak::GameObject* screen = m_screen.Get();
    if (auto* opening = screen ? screen->GetComponentInChildren<Oak::AnimationPlayer>() : nullptr) {
        opening->Play("Open");
    }
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(EventIndex::GAME_INPUT_PAUSE_STACK, 1);
        bus->TriggerEvent(EventIndex::SETTING_SCREEN_DISPLAY, 1);
        bus->StartListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(this, &SettingsMenu::OnMenuClick));
        // Set only once the listener is registered, so OnDestroy does not unregister one that
        // never was.
        m_listening = true;
    }
}

void SettingsMenu::SetSelection()
{
    // An index that matches no entry hides the pages and leaves the title as it was.
    for (std::size_t i = 0; i < m_settingConfigs.size(); ++i) {
        SettingsPageSubMenu* page = m_settingConfigs[i].m_settingRoot.Get();
        if (!page) {
            continue;
        }
        bool open = static_cast<std::int32_t>(i) == m_selectionIndex;
        page->GetGameObject().SetActive(open);
        if (open) {
            if (Oak::Text* title = m_settingTitle.Get()) {
                title->SetText(m_settingConfigs[i].m_menuName);
            }
            page->Select();
        }
    }
}

void SettingsMenu::Update()
{
    StepSelectedList(Oak::Input::Current().GetAxis(Oak::InputAxis::HORIZONTAL));
}

void SettingsMenu::StepSelectedList(float horizontal)
{
    // One step per lean: 0.8 steps and sets m_selectDown, 0.5 neither steps nor re-arms, 0.1
    // re-arms. The gap between the thresholds keeps an axis trembling around 0.7 from stepping
    // again and again.
    if (!m_selectDown && std::abs(horizontal) > STEP_THRESHOLD) {
        // Set even when the selected object has no list, so a lean held while the selection moves
        // onto a list does not step it.
        m_selectDown = true;
        Oak::GameObject* selected = Oak::EventSystem::Current().GetSelectedObject();
        if (auto* list = selected ? selected->GetComponent<SettingsButtonIntList>() : nullptr) {
            if (horizontal > 0.0f) {
                list->OnNext();
            } else {
                list->OnPrev();
            }
        }
    } else if (std::abs(horizontal) < REARM_THRESHOLD && m_selectDown) {
        m_selectDown = false;
    }
}

void SettingsMenu::ResetControls()
{
    Raise(EventIndex::GAME_BUTTON_BIND_RESET, 1);
}

void SettingsMenu::CloseAndApply()
{
    // The unload is asynchronous, so a second click can arrive before this object is gone; the
    // flag keeps it from asking again.
    if (m_closing) {
        return;
    }
    m_closing = true;
    Oak::Engine::Current().Scenes().UnloadSceneAsync(SCENE);
    if (Oak::GameObject* screen = m_screen.Get()) {
        screen->SetActive(false);
    }
}

void SettingsMenu::LogOut()
{
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->RequestFlowState(FlowState::Connection);
    }
    CloseAndApply();
}

void SettingsMenu::OnMenuClick(std::int32_t)
{
    // The click that opened the screen (the in-game menu's settings button raises one) is
    // delivered in the frame the screen starts; it must not close it again.
    if (Oak::Time::FrameCount() != m_openedFrame) {
        CloseAndApply();
    }
}

void SettingsMenu::OnDestroy()
{
    if (Oak::GameObject* old = m_oldObject.Get()) {
        Oak::EventSystem::Current().SetSelected(old->GetComponent<Oak::Selectable>());
    }
    EventManager* bus = EventManager::Instance();
    if (!bus) {
        return;
    }
    bus->TriggerEvent(EventIndex::GAME_INPUT_PAUSE_STACK, 0);
    if (m_listening) {
        bus->StopListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(this, &SettingsMenu::OnMenuClick));
    }
    RaiseClosingEvent();
}

void SettingsMenu::RaiseClosingEvent() const
{
    switch (static_cast<TriggeredMenuType>(m_selectionIndex)) {
    case TriggeredMenuType::SystemSettings: Raise(EventIndex::SETTING_SCREEN_DISPLAY, 0); break;
    // Raised whether or not a filter was touched, since nothing here keeps track of changes.
    case TriggeredMenuType::RomFilters: Raise(EventIndex::GAME_FILTERS_CHANGED, 1); break;
    case TriggeredMenuType::RemapControls: break;
    }
}
