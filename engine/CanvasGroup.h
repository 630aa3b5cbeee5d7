#pragma once

#include "engine/Component.h"

namespace Oak {

// The transparency of an object and everything under it: the renderer multiplies the
// alpha of what it draws there by this one.
class CanvasGroup : public Component {
public:
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }

private:
    float m_alpha = 1.0f;
};

} // namespace Oak
