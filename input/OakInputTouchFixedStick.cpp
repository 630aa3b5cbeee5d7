/*
 * Turns the holding finger's offset from the base centre into direction bits and a snapped knob
 * position. A touch claims the stick by its pointer id, and until Release the events of other
 * fingers are ignored.
 */
#include "input/OakInputTouchFixedStick.h"

#include "engine/ScreenSpace.h"
#include "input/StickDirection.h"

void OakInputTouchFixedStick::Start()
{
    m_basePos = BasePosition();
}

void OakInputTouchFixedStick::OnTouchBegan(const Oak::PointerEventData& eventData)
{
    if (m_active) {
        return;
    }
    m_active = true;
    m_touchId = eventData.pointerId;
    // Taken again at each touch, so that a stick moved by a new screen size still works.
    m_basePos = BasePosition();
    // A press away from the centre gives a direction at once, without waiting for a drag.
    UpdatePosition(eventData.position);
}

void OakInputTouchFixedStick::OnTouchDragged(const Oak::PointerEventData& eventData)
{
    if (m_active && eventData.pointerId == m_touchId) {
        UpdatePosition(eventData.position);
    }
}

void OakInputTouchFixedStick::OnTouchEnded(const Oak::PointerEventData& eventData)
{
    if (m_active && eventData.pointerId == m_touchId) {
        Release();
    }
}

void OakInputTouchFixedStick::Release()
{
    OakInputTouchBase::Release();
    m_stickValue = {};
    if (m_stickHandle) {
        Oak::ScreenSpace::MoveTo(*m_stickHandle, m_basePos);
    }
}

Oak::Vector2 OakInputTouchFixedStick::BasePosition()
{
    return Oak::ScreenSpace::PositionOf(m_stickBase ? *m_stickBase : GetGameObject());
}

void OakInputTouchFixedStick::UpdatePosition(Oak::Vector2 position)
{
    m_stickValue = position - m_basePos;
    Oak::Vector2 direction = m_angularStick ? StickDirection::ByAngle(m_stickValue, m_deadZone) : StickDirection::ByAxes(m_stickValue, m_deadZone);
    m_libretroValue = StickDirection::Bits(direction);
    // The diagonal (1, 1) has length 1.41; scaled to (0.707, 0.707) with a m_maxZone of 70, it
    // puts the knob about 49.5 from the base on each axis. The bits are already taken, so this
    // moves only the knob.
    if (direction.x != 0.0f && direction.y != 0.0f && m_circularGate) {
        direction = direction * DIAGONAL;
    }
    if (m_stickHandle) {
        Oak::ScreenSpace::MoveTo(*m_stickHandle, m_basePos + direction * m_maxZone);
    }
}
