#pragma once

#include "engine/Component.h"

namespace Oak {

class GameObject;

// The transparency of an object and everything under it (the renderer multiplies the
// alpha of what it draws there by this one), and whether the controls under it can be
// used and whether it takes the pointer at all.
class CanvasGroup : public Component {
public:
    CanvasGroup() : Component(LayoutRole::CanvasGroup) {}
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    bool IsInteractable() const { return m_interactable; }
    // Controls under a non-interactable group can be neither used nor selected.
    void SetInteractable(bool interactable) { m_interactable = interactable; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    // A group that does not block raycasts lets the pointer through to what is under it.
    void SetBlocksRaycasts(bool blocks) { m_blocksRaycasts = blocks; }

    // What the enabled groups on `object` and above it make of it together.
    static float AlphaAt(const GameObject& object);
    static bool InteractableAt(const GameObject& object);

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
};

} // namespace Oak
