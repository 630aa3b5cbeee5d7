/*
 * Maintains the object tree: who owns an object, which scene it belongs to and whether it is
 * active. The owning pointer sits in the parent's children or in the scene's roots, and moves
 * between them go through TakeFromOwner. SetActive and SetParent compare the hierarchy state
 * before and after their change, and only a difference sends activation calls down the subtree.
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
    // Climbs until an inactive ancestor answers no or a root asks its scene, so objects built
    // while a scene loads stay inactive.
    return m_activeSelf && (m_parent ? m_parent->IsActiveInHierarchy() : m_scene->IsLoaded());
}

void GameObject::SetActive(bool active)
{
    if (m_activeSelf == active) {
        return;
    }
    bool wasActive = IsActiveInHierarchy();
    m_activeSelf = active;
    // Switching on a child of an inactive parent gives false before and after, so nothing is
    // called until the parent becomes active.
    if (IsActiveInHierarchy() != wasActive) {
        PropagateActivation(!wasActive);
    }
}

void GameObject::SetParent(GameObject* parent)
{
    if (parent == m_parent) {
        return;
    }
    // If A owns B, moving A under B climbs from B to A and is refused; otherwise the two would own
    // each other.
    for (GameObject* ancestor = parent; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == this) {
            OakUtils::LogError("An object cannot become a child of itself or of its own children: " + m_name);
            return;
        }
    }
    bool wasActive = IsActiveInHierarchy();
    // Must come before m_parent changes, since TakeFromOwner uses it to find the current owner.
    // The local pointer keeps the object alive in between.
    std::unique_ptr<GameObject> self = TakeFromOwner();
    m_parent = parent;
    if (parent) {
        SetSceneOfTree(*parent->m_scene);
        parent->m_children.push_back(std::move(self));
    } else {
        m_scene->m_roots.push_back(std::move(self));
    }
    if (IsActiveInHierarchy() != wasActive) {
        PropagateActivation(!wasActive);
    }
}

GameObject& GameObject::CreateChild(std::string name)
{
    // No activation is needed here: the child has no components yet, and Attach activates those
    // added later.
    auto child = std::make_unique<GameObject>(std::move(name), *m_scene);
    child->m_parent = this;
    GameObject& created = *child;
    m_children.push_back(std::move(child));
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
    m_components.push_back(std::move(component));
    // The component is linked and stored first, so Awake can already reach its object and
    // siblings. Awake and OnEnable may therefore run before AddComponent returns.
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
    auto place = std::find_if(siblings.begin(), siblings.end(), [this](const auto& owned) { return owned.get() == this; });
    if (place == siblings.end()) {
        return nullptr;
    }
    std::unique_ptr<GameObject> self = std::move(*place);
    siblings.erase(place);
    return self;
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
        // A child that is off was inactive before and stays so, and its whole subtree with it.
        if (m_children[i]->m_activeSelf) {
            m_children[i]->PropagateActivation(active);
        }
    }
}

} // namespace Oak
