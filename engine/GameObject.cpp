/*
 * Keeps three things in agreement for a tree of scene nodes: the owning child vectors, the
 * recorded sibling indices, and the parent's list of active children. Moves and flag changes go
 * through TakeFromOwner, JoinActiveSiblings and LeaveActiveSiblings, which also raise the parent's
 * version so that a running walk can find its place again. SetActive and SetParent compare the
 * active-in-hierarchy state before and after their change, and hand a difference to
 * PropagateActivation, which tells the component registry.
 */
#include "engine/GameObject.h"

#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "engine/Scene.h"

#include <algorithm>

namespace Oak {

GameObject::GameObject(std::string name, Scene& scene) : m_name(std::move(name)), m_scene(&scene) {}

GameObject::~GameObject() = default;

bool GameObject::IsActiveInHierarchy() const
{
    return m_activeSelf && (m_parent ? m_parent->IsActiveInHierarchy() : m_scene->IsLoaded());
}

void GameObject::SetActive(bool active)
{
    if (m_activeSelf == active) {
        return;
    }
    // Read before the flag changes. Under an inactive parent both readings are false, so the flag
    // is stored without activation calls.
    bool wasActive = IsActiveInHierarchy();
    m_activeSelf = active;
    if (m_parent) {
        if (active) {
            JoinActiveSiblings();
        } else {
            LeaveActiveSiblings();
        }
    }
    if (IsActiveInHierarchy() != wasActive) {
        PropagateActivation(!wasActive);
    }
}

void GameObject::SetParent(GameObject* parent)
{
    if (parent == m_parent) {
        return;
    }
    // Walks up from the new parent: meeting this object there would close a loop that no scene
    // root owns.
    for (GameObject* ancestor = parent; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == this) {
            OakUtils::LogError("An object cannot become a child of itself or of its own children: " + m_name);
            return;
        }
    }
    bool wasActive = IsActiveInHierarchy();
    // Has to run while m_parent still names the old owner, since the owned pointer and the active
    // list are both reached through it.
    std::unique_ptr<GameObject> self = TakeFromOwner();
    m_parent = parent;
    if (parent) {
        SetSceneOfTree(*parent->m_scene);
        m_siblingIndex = parent->m_children.size();
        parent->m_children.push_back(std::move(self));
        if (m_activeSelf) {
            JoinActiveSiblings();
        }
    } else {
        m_siblingIndex = m_scene->m_roots.size();
        m_scene->m_roots.push_back(std::move(self));
    }
    if (IsActiveInHierarchy() != wasActive) {
        PropagateActivation(!wasActive);
    }
}

GameObject& GameObject::CreateChild(std::string name)
{
    auto child = std::make_unique<GameObject>(std::move(name), *m_scene);
    child->m_parent = this;
    child->m_siblingIndex = m_children.size();
    GameObject& created = *child;
    m_children.push_back(std::move(child));
    // A new child is switched on and has the highest sibling index, so appending keeps the active
    // list sorted.
    m_activeChildren.push_back(&created);
    ++m_activeVersion;
    return created;
}

GameObject* GameObject::Find(std::string_view name)
{
    if (m_name == name) {
        return this;
    }
    for (const auto& child : m_children) {
        if (GameObject* found = child->Find(name)) {
            return found;
        }
    }
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component)
{
    Component& attached = *component;
    attached.m_gameObject = this;
    m_layoutRoles |= static_cast<std::uint8_t>(attached.GetLayoutRole());
    m_components.push_back(std::move(component));
    if (IsActiveInHierarchy()) {
        Engine::Current().Registry().Activate(attached);
    }
}

void GameObject::DetachComponent(Component& component)
{
    std::erase_if(m_components, [&component](const std::unique_ptr<Component>& owned) { return owned.get() == &component; });
}

std::unique_ptr<GameObject> GameObject::TakeFromOwner()
{
    auto& siblings = m_parent ? m_parent->m_children : m_scene->m_roots;
    if (m_siblingIndex >= siblings.size() || siblings[m_siblingIndex].get() != this) {
        return nullptr;
    }
    if (m_parent && m_activeSelf) {
        LeaveActiveSiblings();
    }
    std::unique_ptr<GameObject> self = std::move(siblings[m_siblingIndex]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(m_siblingIndex));
    // Closes the gap in the numbering: with index 1 of four removed, the old 2 and 3 become 1 and
    // 2.
    for (std::size_t i = m_siblingIndex; i < siblings.size(); ++i) {
        siblings[i]->m_siblingIndex = i;
    }
    if (m_parent) {
        // Raised even for a switched-off object, because its later siblings were renumbered.
        ++m_parent->m_activeVersion;
    }
    return self;
}

void GameObject::JoinActiveSiblings()
{
    std::vector<GameObject*>& active = m_parent->m_activeChildren;
    active.insert(active.begin() + static_cast<std::ptrdiff_t>(m_parent->ActivePlaceAfter(m_siblingIndex)), this);
    ++m_parent->m_activeVersion;
}

void GameObject::LeaveActiveSiblings()
{
    std::erase(m_parent->m_activeChildren, this);
    ++m_parent->m_activeVersion;
}

std::size_t GameObject::ResumePlace(const GameObject* visited, std::size_t place) const
{
    // Only the address is compared, as the visited child may be gone.
    auto found = std::find(m_activeChildren.begin(), m_activeChildren.end(), visited);
    if (found != m_activeChildren.end()) {
        return static_cast<std::size_t>(found - m_activeChildren.begin()) + 1;
    }
    // Searching past place - 1 finds the first active child now at `place` or later; 0 is handled
    // apart because the unsigned index would wrap.
    return place == 0 ? 0 : ActivePlaceAfter(place - 1);
}

std::size_t GameObject::ActivePlaceAfter(std::size_t siblingIndex) const
{
    // With active children at sibling indices 0, 2 and 5, asking for 2 gives place 2, that of the
    // child at 5.
    auto place = std::upper_bound(m_activeChildren.begin(), m_activeChildren.end(), siblingIndex,
                                  [](std::size_t index, const GameObject* child) { return index < child->m_siblingIndex; });
    return static_cast<std::size_t>(place - m_activeChildren.begin());
}

void GameObject::SetSceneOfTree(Scene& scene)
{
    m_scene = &scene;
    for (const auto& child : m_children) {
        child->SetSceneOfTree(scene);
    }
}

void GameObject::PropagateActivation(bool active)
{
    ComponentRegistry& registry = Engine::Current().Registry();
    // Indexing: activation calls may add components or children.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        if (active) {
            registry.Activate(*m_components[i]);
        } else {
            registry.Deactivate(*m_components[i], true);
        }
    }
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        // A child switched off itself was inactive before and stays so, and its subtree with it.
        if (m_children[i]->m_activeSelf) {
            m_children[i]->PropagateActivation(active);
        }
    }
}

} // namespace Oak
