#pragma once

#include "engine/Component.h"
#include "engine/Vector2.h"

namespace Oak {

// Lays a screen out at the reference size and scales it to the window: on a root object,
// it makes the object's rectangle the screen's size divided by the scale factor and
// scales it by that factor, the factor matching width and height halfway (the geometric
// mean of the two ratios). So a screen laid out at 1280x720 fills 1280x720 at 1, 4K at 3,
// and is 1280x720 units wide from 800x600 to portrait, with anchors doing the rest.
class CanvasScaler : public Component {
public:
    static constexpr Vector2 REFERENCE_RESOLUTION{1280.0f, 720.0f};

    // The factor for a screen of that size.
    static float ScaleFactorFor(float width, float height);
    float GetScaleFactor() const { return m_scaleFactor; }
    // Fits the object to the screen now (also done when it wakes and every frame).
    void Apply();

protected:
    void Awake() override { Apply(); }
    void Update() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    float m_scaleFactor = 1.0f;
};

} // namespace Oak
