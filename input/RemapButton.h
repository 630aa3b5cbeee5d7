#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/KeyCode.h"
#include "engine/Ref.h"
#include "input/OakInputBinding.h"

#include <cstdint>
#include <span>

// The capture overlay of the scene "RemapButton": after a moment it takes the first key
// or gamepad button pressed within two seconds, reports it with GAME_BUTTON_BIND_UPDATED
// and unloads its scene. While it is open no control has the focus and the menu key
// does nothing else, so a key taken here does not also do its usual job.
class RemapButton : public Oak::Component {
public:
    static constexpr const char* SCENE = "RemapButton";

    enum class State : std::int32_t { AnimIn = 0, Waiting = 1, Done = 2 };

    // The channel being remapped, set by the settings row before the overlay opens, and the
    // last key captured; both kept for the life of the program.
    static inline OakInputBinding::Channel CURRENT_REMAP_CHANNEL = OakInputBinding::Channel::B;
    static inline std::int32_t RETURN_BUTTON_ID = 0;

    // True while an overlay is open.
    static bool IsCapturing() { return s_openOverlays > 0; }

    void SetTimes(float inactiveTime, float countdownTime)
    {
        m_inactiveTime = inactiveTime;
        m_countdownTime = countdownTime;
    }
    void SetState(State newState);
    State GetState() const { return m_state; }
    // Seconds of waiting left, for the countdown shown.
    float SecondsLeft() const;
    // Scene data: a bar, left-anchored, that shrinks to nothing as the countdown runs out.
    void SetCountdownBar(Oak::GameObject* bar);

protected:
    void Awake() override;
    // The overlay appears: its panel's opening animation, which runs while no key is taken.
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Wait();
    void Close();
    void ShowCountdown();

    static inline int s_openOverlays = 0;

    float m_inactiveTime = 0.2f;
    float m_countdownTime = 2.0f;
    State m_state = State::AnimIn;
    float m_timeInState = 0.0f;
    std::span<const Oak::KeyCode> m_keyArray;
    Oak::Ref<Oak::GameObject> m_previousSelection;
    Oak::Ref<Oak::GameObject> m_countdownBar;
    float m_countdownBarWidth = 0.0f;
    bool m_open = false;
};
