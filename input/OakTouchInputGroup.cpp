/*
 * Shows a group of touch controls while it is in use and lets its input through only then. One
 * inactivity timer drives this: a touch sets it to zero, and Update compares it with the timeout,
 * flips m_active and starts the matching fade. Input follows m_active and not the alpha, so it
 * stops as soon as a fade-out begins.
 */
#include "input/OakTouchInputGroup.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "input/OakInputManager.h"
#include "input/OakInputTouchBase.h"

#include <algorithm>

std::uint16_t OakTouchInputGroup::GetLibretroInput()
{
    if (m_elements.empty() || !m_active) {
        return 0;
    }
    std::uint16_t word = 0;
    for (const Oak::Ref<OakInputTouchBase>& element : m_elements) {
        if (element) {
            word |= element->GetLibretroInput();
        }
    }
    return word;
}

void OakTouchInputGroup::Start()
{
    std::vector<OakInputTouchBase*> controls;
    GetGameObject().GetComponentsInChildren(controls);
    for (OakInputTouchBase* control : controls) {
        m_elements.emplace_back(control);
        control->OnRegister(this);
    }
    if (m_canvasGroup) {
        // A timer equal to the timeout passes neither strict comparison in Update, so the group
        // stays hidden, while a timer of zero makes the first Update show it.
        SetAlpha(0.0f);
        // Hidden until touched, unless it is to show at once.
        m_inactiveTime = m_startActive ? 0.0f : m_groupTimeout;
    } else {
        m_active = true;
    }
    OakInputManager::RegisterTouchGroup(this);
}

void OakTouchInputGroup::Update()
{
    if (!m_canvasGroup) {
        return;
    }
    if (m_active && m_inactiveTime > m_groupTimeout) {
        m_active = false;
        StartFade(m_groupAlpha, 0.0f);
    } else if (!m_active && m_inactiveTime < m_groupTimeout) {
        m_active = true;
        StartFade(0.0f, m_groupAlpha);
    }
    m_inactiveTime += Oak::Time::DeltaTime();
}

// Its fade ends with it.
void OakTouchInputGroup::OnDestroy()
{
    OakInputManager::RemoveTouchGroup(this);
}

void OakTouchInputGroup::OnPointerDown(const Oak::PointerEventData&)
{
    ResetInactiveTimer();
}

void OakTouchInputGroup::StartFade(float from, float to)
{
    StopRoutine(m_faderRoutine);
    m_faderRoutine = StartRoutine(Fade(from, to));
}

Oak::Routine OakTouchInputGroup::Fade(float from, float to)
{
    if (m_fadeoutTime <= 0.0f) {
        SetAlpha(to);
        co_return;
    }
    // Picks up a fade that was broken off: woken at alpha 0.4 on the way out, a fade from 0 to 1
    // starts 0.4 covered and takes 0.3 of the default 0.5 seconds.
    float covered = (Alpha() - from) / (to - from);
    // Also ends on NaN, from a fade between two equal alphas.
    while (covered < 1.0f) {
        covered = std::min(1.0f, covered + Oak::Time::DeltaTime() / m_fadeoutTime);
        SetAlpha(from + (to - from) * covered);
        co_await Oak::WaitForEndOfFrame{};
    }
    SetAlpha(to);
}

float OakTouchInputGroup::Alpha() const
{
    return m_canvasGroup ? m_canvasGroup->GetAlpha() : 0.0f;
}

void OakTouchInputGroup::SetAlpha(float alpha)
{
    if (m_canvasGroup) {
        m_canvasGroup->SetAlpha(alpha);
    }
}
