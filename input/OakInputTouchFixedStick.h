#pragma once

#include "engine/GameObject.h"
#include "engine/Vector2.h"
#include "input/OakInputTouchBase.h"

// A stick with a fixed base: the offset of the holding touch from the base's centre
// gives the directions, and the knob sits at the direction it gives (not under the finger),
// on a circle or a square of radius m_maxZone.
class OakInputTouchFixedStick : public OakInputTouchBase {
public:
    // Scales a diagonal knob position onto the circle.
    static constexpr float DIAGONAL = 0.70710677f;

    void SetStickBase(Oak::GameObject* stickBase) { m_stickBase = stickBase; }
    void SetStickHandle(Oak::GameObject* stickHandle) { m_stickHandle = stickHandle; }
    void SetMaxZone(float maxZone) { m_maxZone = maxZone; }
    // In the angular mode it is compared with the squared length of the offset, so the
    // default 10 is a radius of about 3.2 pixels; in the axis mode with each coordinate.
    void SetDeadZone(float deadZone) { m_deadZone = deadZone; }
    // Directions by the offset's angle (four 60-degree sectors for the four directions,
    // 30 degrees for each diagonal) rather than by each axis on its own.
    void SetAngularStick(bool angularStick) { m_angularStick = angularStick; }
    void SetCircularGate(bool circularGate) { m_circularGate = circularGate; }

    Oak::Vector2 GetStickValue() const { return m_stickValue; }

    void OnTouchBegan(const Oak::PointerEventData& eventData) override;
    void OnTouchDragged(const Oak::PointerEventData& eventData) override;
    void OnTouchEnded(const Oak::PointerEventData& eventData) override;

protected:
    void Start() override;
    void Release() override;

private:
    Oak::Vector2 BasePosition();
    void UpdatePosition(Oak::Vector2 position);

    Oak::Ref<Oak::GameObject> m_stickBase;
    Oak::Ref<Oak::GameObject> m_stickHandle;
    float m_maxZone = 70.0f;
    float m_deadZone = 10.0f;
    bool m_angularStick = true;
    bool m_circularGate = true;
    Oak::Vector2 m_stickValue;
    Oak::Vector2 m_basePos;
    int m_touchId = 0;
};
