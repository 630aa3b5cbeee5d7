#pragma once

#include "engine/CanvasGroup.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "shell/MonoSingleton.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

enum class EActivityTrackerState : std::int32_t {
    Idle = 0,
    FadeIn = 1,
    Display = 2,
    FadeOut = 3,
};

// The one-line notice over every screen: short messages of the session (a player joined,
// left, switched to watching), shown strictly one after another, each fading in, staying
// and fading out. A scene singleton of "Boot".
class ActivityTracker : public MonoSingleton<ActivityTracker> {
public:
    // Scene data: the notice's text control; the canvas group on this object gives its opacity.
    void SetTextField(Oak::Text* textField) { m_textField = textField; }
    void SetTimes(float fadeTime, float displayTime)
    {
        m_fadeTime = fadeTime;
        m_displayTime = displayTime;
    }

    void QueueMessage(std::string_view message) { m_messageQueue.emplace_back(message); }
    // While paused, time stands still and no message advances.
    void SetPause(bool pause) { m_pause = pause; }
    void SetState(EActivityTrackerState state);

    EActivityTrackerState GetState() const { return m_state; }
    std::size_t QueuedCount() const { return m_messageQueue.size(); }

protected:
    void Awake() override;
    void Update() override;

private:
    void Idle();
    void FadeIn();
    void Display();
    void FadeOut();
    // Of the current fade, 0 to 1.
    float FadeProgress() const;
    void SetOpacity(float alpha) const;
    void ShowText(bool shown) const;

    Oak::Ref<Oak::Text> m_textField;
    float m_fadeTime = 0.2f;
    float m_displayTime = 1.0f;
    Oak::Ref<Oak::CanvasGroup> m_canvasGroup;
    bool m_pause = false;
    float m_timeInState = 0.0f;
    EActivityTrackerState m_state = EActivityTrackerState::Idle;
    std::deque<std::string> m_messageQueue;
};
