#pragma once

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Vector2.h"
#include "input/OakInputTouchBase.h"

// A stick that appears where a touch begins on its area: base and knob move to the
// touch-down point and fade in, the knob follows the finger up to m_maxZone away, and
// both fade out when the finger lifts. Each axis is read on its own past the dead zone.
class OakInputTouchFloatingStick : public OakInputTouchBase {
public:
    void SetStickBase(Oak::GameObject* stickBase) { m_stickBase = stickBase; }
    void SetStickHandle(Oak::GameObject* stickHandle) { m_stickHandle = stickHandle; }
    void SetMaxZone(float maxZone) { m_maxZone = maxZone; }
    void SetDeadZone(float deadZone) { m_deadZone = deadZone; }
    void SetFadeTimeSeconds(float fadeTimeSeconds) { m_fadeTimeSeconds = fadeTimeSeconds; }
    // The stick's drawing; its alpha when the stick starts is the alpha it is shown at.
    void SetCanvasGroup(Oak::CanvasGroup* canvasGroup) { m_canvasGroup = canvasGroup; }

    Oak::Vector2 GetStickValue() const { return m_stickValue; }
    bool IsFading() const;

    void OnTouchBegan(const Oak::PointerEventData& eventData) override;
    void OnTouchDragged(const Oak::PointerEventData& eventData) override;
    void OnTouchEnded(const Oak::PointerEventData& eventData) override;

protected:
    void Start() override;
    void Release() override;

private:
    float Alpha() const;
    void SetAlpha(float alpha);
    void MoveKnob(Oak::Vector2 position);
    void StartFade(float startAlpha, float endAlpha);
    // Runs on real time; a fade that begins part of the way continues from there.
    Oak::Routine Fade(float startAlpha, float endAlpha);

    Oak::Ref<Oak::GameObject> m_stickBase;
    Oak::Ref<Oak::GameObject> m_stickHandle;
    float m_maxZone = 70.0f;
    float m_deadZone = 10.0f;
    float m_fadeTimeSeconds = 0.5f;
    Oak::Ref<Oak::CanvasGroup> m_canvasGroup;
    Oak::RoutineHandle m_transitionRoutine;
    float m_fullAlpha = 1.0f;
    Oak::Vector2 m_downPoint;
    Oak::Vector2 m_stickValue;
    int m_touchId = 0;
};
