/*
 * Runs the overlay that captures one key for a binding. It ignores keys for m_inactiveTime
 * seconds, then waits until a key goes down or the countdown runs out, reports the outcome on the
 * event bus (1 or 0) and asks for its scene to be unloaded. Awake clears the UI selection and
 * counts the overlay as open; OnDestroy undoes both.
 */
#include "input/RemapButton.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/AnimationPlayer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "shell/EventManager.h"

#include <algorithm>

void RemapButton::Awake()
{
    m_state = State::AnimIn;
    m_timeInState = 0.0f;
    m_keyArray = Oak::KeyCodes::All();
    Oak::EventSystem& events = Oak::EventSystem::Current();
    m_previousSelection = events.GetSelectedObject();
    events.SetSelected(nullptr);
    m_open = true;
    ++s_openOverlays;
}

void RemapButton::Start()
{
    if (auto* opening = GetGameObject().GetComponentInChildren<Oak::AnimationPlayer>()) {
        opening->Play("Open");
    }
}

void RemapButton::SetState(State newState)
{
    m_state = newState;
    m_timeInState = 0.0f;
}

float RemapButton::SecondsLeft() const
{
    switch (m_state) {
    case State::AnimIn: return m_countdownTime;
    case State::Waiting: return std::max(0.0f, m_countdownTime - m_timeInState);
    case State::Done: break;
    }
    return 0.0f;
}

void RemapButton::SetCountdownBar(Oak::GameObject* bar)
{
    m_countdownBar = bar;
    // Read once, because ShowCountdown overwrites the width: the bar must be at its full width
    // when passed in. At 200 wide with 3 of 5 seconds left, it is drawn 120 wide.
    m_countdownBarWidth = bar ? bar->GetRectTransform().sizeDelta.x : 0.0f;
}

void RemapButton::ShowCountdown()
{
    if (Oak::GameObject* bar = m_countdownBar.Get(); bar && m_countdownTime > 0.0f && m_state != State::Done) {
        bar->GetRectTransform().sizeDelta.x = m_countdownBarWidth * SecondsLeft() / m_countdownTime;
    }
}

void RemapButton::Update()
{
    m_timeInState += Oak::Time::DeltaTime();
    // Before a capture can end the countdown, so that the bar stays where it was then.
    ShowCountdown();
    switch (m_state) {
    case State::AnimIn:
        if (m_timeInState > m_inactiveTime) {
            SetState(State::Waiting);
        }
        break;
    case State::Waiting: Wait(); break;
    case State::Done: break;
    }
}

void RemapButton::Wait()
{
    // Checked before the keys, so a key that goes down in the frame the countdown runs out is not
    // taken.
    if (m_timeInState >= m_countdownTime) {
        if (EventManager* bus = EventManager::Instance()) {
            bus->TriggerEvent(EventIndex::GAME_BUTTON_BIND_UPDATED, 0);
        }
        Close();
        return;
    }
    const Oak::Input& input = Oak::Input::Current();
    auto pressed = std::find_if(m_keyArray.begin(), m_keyArray.end(), [&input](Oak::KeyCode key) { return input.GetKeyDown(key); });
    if (pressed == m_keyArray.end()) {
        return;
    }
    // Stored before the event is raised, so that a listener can read the key while handling it.
    RETURN_BUTTON_ID = static_cast<std::int32_t>(*pressed);
    SetState(State::Done);
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(EventIndex::GAME_BUTTON_BIND_UPDATED, 1);
    }
    Close();
}

void RemapButton::Close()
{
    Oak::Engine::Current().Scenes().UnloadSceneAsync(SCENE);
}

void RemapButton::OnDestroy()
{
    // Still false if Awake never ran; the count and the selection were not changed then and must
    // be left alone.
    if (!m_open) {
        return;
    }
    --s_openOverlays;
    if (Oak::GameObject* previous = m_previousSelection.Get()) {
        Oak::EventSystem::Current().SetSelected(previous->GetComponent<Oak::Selectable>());
    }
}
