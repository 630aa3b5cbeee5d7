#pragma once

#include "engine/Component.h"
#include "engine/PointerEventData.h"
#include "engine/Ref.h"
#include "engine/ui/PointerHandler.h"

#include <cstdint>

class OakTouchInputGroup;

// Base of the touch controls: the input-word bits a control sets now, whether a touch
// holds it, and the group it belongs to. The event system hands it the touches that
// begin on it (unless something above it takes them). A held control keeps its group
// shown, and lets go when it is hidden.
class OakInputTouchBase : public Oak::Component, public Oak::PointerHandler {
public:
    std::uint16_t GetLibretroInput() const { return m_libretroValue; }
    bool IsHeld() const { return m_active; }
    void OnRegister(OakTouchInputGroup* group);

    virtual void OnTouchBegan(const Oak::PointerEventData& eventData) = 0;
    virtual void OnTouchDragged(const Oak::PointerEventData& /*eventData*/) {}
    virtual void OnTouchEnded(const Oak::PointerEventData& eventData) = 0;

    void OnPointerDown(const Oak::PointerEventData& eventData) override { OnTouchBegan(eventData); }
    void OnPointerMove(const Oak::PointerEventData& eventData) override { OnTouchDragged(eventData); }
    void OnPointerUp(const Oak::PointerEventData& eventData) override { OnTouchEnded(eventData); }

protected:
    void Update() override;
    // A hidden control hears no more of its touch, so it lets go now.
    void OnDisable() override;
    // Lets go of the control: no touch holds it and it sets no bits.
    virtual void Release();

    std::uint16_t m_libretroValue = 0;
    bool m_active = false;
    Oak::Ref<OakTouchInputGroup> m_parentGroup;
};
