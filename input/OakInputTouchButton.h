#pragma once

#include "input/OakInputTouchBase.h"

// A touch button: sets its bits from the touch that begins on it until a touch that began
// on it ends. A second finger on a held button changes nothing, and the first finger
// lifted lets go.
class OakInputTouchButton : public OakInputTouchBase {
public:
    std::uint16_t GetBinding() const { return m_libretroBinding; }
    // The bits the button sets, one or more; set with the scene.
    void SetBinding(std::uint16_t binding) { m_libretroBinding = binding; }

    void OnTouchBegan(const Oak::PointerEventData& eventData) override;
    void OnTouchEnded(const Oak::PointerEventData& eventData) override;

private:
    std::uint16_t m_libretroBinding = 0;
};
