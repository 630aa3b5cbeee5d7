/*
 * Centres the stick on the touch-down point, reads later drags as offsets from it, and fades the
 * drawing in and out. Only the finger whose id was stored at touch-down moves or releases the
 * stick. Start must run while the drawing still has its shown alpha, because it saves that value
 * as the fade target before hiding it. StartFade stops the previous fade first, so two fades never
 * write the alpha against each other.
 */
#include "input/OakInputTouchFloatingStick.h"

#include "engine/Engine.h"
#include "engine/ScreenSpace.h"
#include "engine/Time.h"
#include "input/StickDirection.h"

#include <algorithm>

bool OakInputTouchFloatingStick::IsFading() const
{
    return Oak::Engine::Current().Routines().IsRunning(m_transitionRoutine);
}

void OakInputTouchFloatingStick::Start()
{
    m_fullAlpha = Alpha();
    SetAlpha(0.0f);
}

void OakInputTouchFloatingStick::OnTouchBegan(const Oak::PointerEventData& eventData)
{
    if (m_active) {
        return;
    }
    m_active = true;
    m_touchId = eventData.pointerId;
    m_downPoint = eventData.position;
    if (m_stickBase) {
        Oak::ScreenSpace::MoveTo(*m_stickBase, m_downPoint);
    }
    MoveKnob(m_downPoint);
    StartFade(0.0f, m_fullAlpha);
    // The touch-down point is the centre, so no direction is set until the finger is dragged.
    m_libretroValue = 0;
}

void OakInputTouchFloatingStick::OnTouchDragged(const Oak::PointerEventData& eventData)
{
    if (!m_active || eventData.pointerId != m_touchId) {
        return;
    }
    m_stickValue = eventData.position - m_downPoint;
    // Shortens a long offset to m_maxZone but keeps its direction: (140, 0) with a zone of 70 is
    // scaled by 0.5 to (70, 0).
    if (float length = m_stickValue.Length(); length > m_maxZone) {
        m_stickValue = m_stickValue * (m_maxZone / length);
    }
    m_libretroValue = StickDirection::Bits(StickDirection::ByAxes(m_stickValue, m_deadZone));
    MoveKnob(m_downPoint + m_stickValue);
}

void OakInputTouchFloatingStick::OnTouchEnded(const Oak::PointerEventData& eventData)
{
    if (m_active && eventData.pointerId == m_touchId) {
        Release();
    }
}

void OakInputTouchFloatingStick::Release()
{
    OakInputTouchBase::Release();
    m_stickValue = {};
    MoveKnob(m_downPoint);
    // A hidden stick cannot fade: it is simply hidden when shown again.
    if (IsActiveAndEnabled()) {
        StartFade(m_fullAlpha, 0.0f);
    } else {
        StopRoutine(m_transitionRoutine);
        SetAlpha(0.0f);
    }
}

float OakInputTouchFloatingStick::Alpha() const
{
    return m_canvasGroup ? m_canvasGroup->GetAlpha() : 0.0f;
}

void OakInputTouchFloatingStick::SetAlpha(float alpha)
{
    if (m_canvasGroup) {
        m_canvasGroup->SetAlpha(alpha);
    }
}

void OakInputTouchFloatingStick::MoveKnob(Oak::Vector2 position)
{
    if (m_stickHandle) {
        Oak::ScreenSpace::MoveTo(*m_stickHandle, position);
    }
}

void OakInputTouchFloatingStick::StartFade(float startAlpha, float endAlpha)
{
    StopRoutine(m_transitionRoutine);
    m_transitionRoutine = StartRoutine(Fade(startAlpha, endAlpha));
}

Oak::Routine OakInputTouchFloatingStick::Fade(float startAlpha, float endAlpha)
{
    if (m_fadeTimeSeconds <= 0.0f || startAlpha == endAlpha) {
        SetAlpha(endAlpha);
        co_return;
    }
    // Equal alphas returned above, so the divisor is not zero. A fade from 1 to 0 that finds alpha
    // 0.4 has covered (0.4 - 1) / (0 - 1) = 0.6; with a fade time of 0.5 seconds, 0.2 seconds
    // remain.
    float covered = (Alpha() - startAlpha) / (endAlpha - startAlpha);
    if (covered >= 1.0f) {
        co_return;
    }
    // Start the clock as far back as the part already covered, so the alpha goes on
    // smoothly from where it is rather than jumping back to the start.
    double startTime = Oak::Time::RealtimeSinceStartup() - std::clamp(covered, 0.0f, 1.0f) * m_fadeTimeSeconds;
    while (true) {
        float t = std::clamp(static_cast<float>((Oak::Time::RealtimeSinceStartup() - startTime) / m_fadeTimeSeconds), 0.0f, 1.0f);
        SetAlpha(startAlpha + (endAlpha - startAlpha) * t);
        if (t >= 1.0f) {
            co_return;
        }
        co_await Oak::NextFrame{};
    }
}
