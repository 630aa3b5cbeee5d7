#pragma once

#include "engine/Component.h"

// Keeps a screen laid out at 1280x720 whole on a window of any shape: its object stays
// 1280x720 units, centred in its parent and scaled down to fit inside it.
class StageFit : public Oak::Component {
public:
    // Fits the object to its parent now (also done when it wakes and every frame).
    void Apply();

protected:
    void Awake() override { Apply(); }
    void Update() override { Apply(); }
    void LateUpdate() override { Apply(); }
};
