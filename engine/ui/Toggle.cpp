/*
 * Flips an on/off value by click or submit, shows it by enabling a graphic, and calls the handlers
 * when SetIsOn changes it.
 */
#include "engine/ui/Toggle.h"

#include "engine/Graphic.h"

namespace Oak {

void Toggle::SetIsOn(bool on)
{
    if (on == m_isOn) {
        return;
    }
    // Value and graphic change first, so handlers already see the new state.
    SetIsOnWithoutNotify(on);
    m_onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on)
{
    m_isOn = on;
    ShowValue();
}

void Toggle::SetGraphic(Graphic* graphic)
{
    m_graphic = graphic;
    ShowValue();
}

bool Toggle::OnSubmit()
{
    if (IsInteractable()) {
        SetIsOn(!m_isOn);
    }
    // Submit counts as used even when nothing was flipped.
    return true;
}

void Toggle::OnPointerClick(const PointerEventData&)
{
    if (IsActiveAndEnabled() && IsInteractable()) {
        SetIsOn(!m_isOn);
    }
}

void Toggle::ShowValue()
{
    if (Graphic* graphic = m_graphic.Get()) {
        graphic->SetEnabled(m_isOn);
    }
}

} // namespace Oak
