/*
 * Resets the parent group's idle clock on each update while a touch holds the control, and drops
 * the hold when disabled.
 */
#include "input/OakInputTouchBase.h"

#include "input/OakTouchInputGroup.h"

void OakInputTouchBase::OnRegister(OakTouchInputGroup* group)
{
    m_parentGroup = group;
}

void OakInputTouchBase::Update()
{
    if (m_active && m_parentGroup) {
        m_parentGroup->ResetInactiveTimer();
    }
}

void OakInputTouchBase::OnDisable()
{
    if (m_active) {
        Release();
    }
}

void OakInputTouchBase::Release()
{
    m_active = false;
    m_libretroValue = 0;
}
