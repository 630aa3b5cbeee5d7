/*
 * Adds the bound bits to the control's word when a touch takes hold; the base's Release clears the
 * whole word.
 */
#include "input/OakInputTouchButton.h"

void OakInputTouchButton::OnTouchBegan(const Oak::PointerEventData& /*eventData*/)
{
    if (!m_active) {
        m_active = true;
        m_libretroValue |= m_libretroBinding;
    }
}

void OakInputTouchButton::OnTouchEnded(const Oak::PointerEventData& /*eventData*/)
{
    if (m_active) {
        Release();
    }
}
