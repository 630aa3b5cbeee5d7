#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/Signal.h"

namespace Oak {

// A control that does something when clicked (pressed and released over it) or submitted
// while selected.
class Button : public Selectable {
public:
    Signal<>& OnClick() { return m_onClick; }
    // Clicks it, as the pointer or submit would, if it is interactable.
    void Press();

    bool OnSubmit() override;
    void OnPointerClick(const PointerEventData& eventData) override;

private:
    Signal<> m_onClick;
};

} // namespace Oak
