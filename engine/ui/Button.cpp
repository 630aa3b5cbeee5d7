/*
 * Sends clicks and submits through Press, which fires the signal only while active and
 * interactable.
 */
#include "engine/ui/Button.h"

namespace Oak {

void Button::Press()
{
    if (IsActiveAndEnabled() && IsInteractable()) {
        m_onClick.Invoke();
    }
}

bool Button::OnSubmit()
{
    Press();
    return true;
}

void Button::OnPointerClick(const PointerEventData&)
{
    Press();
}

} // namespace Oak
