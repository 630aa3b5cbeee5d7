/*
 * Answers for an object by walking from it up through its parents, so a group affects its whole
 * subtree with nothing stored on the objects below.
 */
#include "engine/CanvasGroup.h"

#include "engine/GameObject.h"

namespace Oak {

float CanvasGroup::AlphaAt(const GameObject& object)
{
    float alpha = 1.0f;
    for (const GameObject* at = &object; at; at = at->GetParent()) {
        if (const auto* group = at->GetComponent<CanvasGroup>(); group && group->IsEnabled()) {
            // Alphas multiply: 0.5 under 0.5 gives 0.25.
            alpha *= group->GetAlpha();
        }
    }
    return alpha;
}

bool CanvasGroup::InteractableAt(const GameObject& object)
{
    for (const GameObject* at = &object; at; at = at->GetParent()) {
        if (const auto* group = at->GetComponent<CanvasGroup>(); group && group->IsEnabled() && !group->IsInteractable()) {
            return false;
        }
    }
    return true;
}

} // namespace Oak
