/*
 * Hides, detaches and destroys a container's children, working from a list copied first, because
 * detaching a child changes the container being walked.
 */
#include "ui/ContainerClearing.h"

#include "engine/Component.h"
#include "engine/GameObject.h"

#include <vector>

void ClearChildren(Oak::GameObject& container)
{
    std::vector<Oak::GameObject*> children;
    for (std::size_t i = 0; i < container.ChildCount(); ++i) {
        children.push_back(&container.GetChild(i));
    }
    for (Oak::GameObject* child : children) {
        child->SetActive(false);
        child->SetParent(nullptr);
        Oak::Component::Destroy(child);
    }
}
