#pragma once

#include "engine/Graphic.h"
#include "engine/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Signal.h"

namespace Oak {



// A control that is on or off, switched by a click or submit; its graphic (a check mark)
// shows while it is on.
class Toggle : public Selectable {
public:
    bool IsOn() const { return m_isOn; }
    // Tells the handlers when it changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Signal<bool>& OnValueChanged() { return m_onValueChanged; }
    void SetGraphic(Graphic* graphic);

    bool OnSubmit() override;
    void OnPointerClick(const PointerEventData& eventData) override;

private:
    void ShowValue();

    bool m_isOn = false;
    Ref<Graphic> m_graphic;
    Signal<bool> m_onValueChanged;
};

} // namespace Oak
