/*
 * Runs queued messages through a four-state cycle, with at most one transition per frame. Idle
 * takes the front message, FadeIn and FadeOut drive the canvas group's alpha, and Display waits
 * between them. The states share m_timeInState, which SetState zeroes, so every transition must go
 * through SetState for the next state to measure from its own start.
 */
#include "shell/ActivityTracker.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

#include <algorithm>

void ActivityTracker::Awake()
{
    MonoSingleton::Awake();
    m_canvasGroup = GetComponent<Oak::CanvasGroup>();
    m_messageQueue.clear();
    m_timeInState = 0.0f;
    m_state = EActivityTrackerState::Idle;
    m_pause = false;
    SetOpacity(0.0f);
}

void ActivityTracker::SetState(EActivityTrackerState state)
{
    m_state = state;
    m_timeInState = 0.0f;
}

void ActivityTracker::Update()
{
    if (m_pause) {
        return;
    }
    // Counted before the switch, so a state entered during this update first sees time pass in the
    // next one.
    m_timeInState += Oak::Time::DeltaTime();
    switch (m_state) {
    case EActivityTrackerState::Idle: Idle(); break;
    case EActivityTrackerState::FadeIn: FadeIn(); break;
    case EActivityTrackerState::Display: Display(); break;
    case EActivityTrackerState::FadeOut: FadeOut(); break;
    }
}

void ActivityTracker::Idle()
{
    if (m_messageQueue.empty()) {
        return;
    }
    ShowText(true);
    if (Oak::Text* text = m_textField.Get()) {
        text->SetText(std::move(m_messageQueue.front()));
    }
    // Popped even when there is no text control, so such a message is used up unseen.
    m_messageQueue.pop_front();
    SetState(EActivityTrackerState::FadeIn);
}

void ActivityTracker::FadeIn()
{
    float opacity = FadeProgress();
    SetOpacity(opacity);
    if (opacity >= 1.0f) {
        SetState(EActivityTrackerState::Display);
    }
}

void ActivityTracker::Display()
{
    if (m_timeInState > m_displayTime) {
        SetState(EActivityTrackerState::FadeOut);
    }
}

void ActivityTracker::FadeOut()
{
    float opacity = 1.0f - FadeProgress();
    SetOpacity(opacity);
    if (opacity <= 0.0f) {
        ShowText(false);
        SetState(EActivityTrackerState::Idle);
    }
}

// With a fade time of 0.2, 0.05 seconds in the state gives 0.25, which FadeOut turns into an alpha
// of 0.75.
float ActivityTracker::FadeProgress() const
{
    // A fade of no length is over at once.
    return m_fadeTime > 0.0f ? std::clamp(m_timeInState / m_fadeTime, 0.0f, 1.0f) : 1.0f;
}

void ActivityTracker::SetOpacity(float alpha) const
{
    if (Oak::CanvasGroup* group = m_canvasGroup.Get()) {
        group->SetAlpha(alpha);
    }
}

void ActivityTracker::ShowText(bool shown) const
{
    if (Oak::Text* text = m_textField.Get()) {
        text->GetGameObject().SetActive(shown);
    }
}
