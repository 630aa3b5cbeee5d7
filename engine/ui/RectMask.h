#pragma once

#include "engine/Component.h"

namespace Oak {

// Clips everything drawn under its object to the object's rectangle (on the screen, the
// upright rectangle around it). Controls that lie wholly outside it cannot be reached by
// navigation, unless the mask keeps them in reach: a scroll view's viewport does, since
// the view brings a control into sight when it is selected.
class RectMask : public Component {
public:
    RectMask() : Component(LayoutRole::RectMask) {}
    bool KeepsNavigation() const { return m_keepsNavigation; }
    void SetKeepsNavigation(bool keeps) { m_keepsNavigation = keeps; }

private:
    bool m_keepsNavigation = false;
};

} // namespace Oak
