#pragma once

#include "engine/Component.h"
#include "engine/RectTransform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Oak {

class Scene;

// A node of a scene: a name, an active flag, a place in the hierarchy, a rectangle on
// the screen and the components that give it behaviour. A scene owns its root objects
// and each object owns its children and components.
class GameObject {
public:
    GameObject(std::string name, Scene& scene);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    bool IsActiveSelf() const { return m_activeSelf; }
    // Active itself, with every parent active, in a scene that has finished loading.
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);

    Scene& GetScene() const { return *m_scene; }
    GameObject* GetParent() const { return m_parent; }
    // Moves this object under `parent`, or to the roots of its scene when null.
    void SetParent(GameObject* parent);
    GameObject& CreateChild(std::string name);
    std::size_t ChildCount() const { return m_children.size(); }
    GameObject& GetChild(std::size_t index) const { return *m_children.at(index); }
    // This object or the first descendant, depth first, with that name.
    GameObject* Find(std::string_view name);

    // The children switched on, in sibling order: a long list keeps most of its cells
    // switched off, and the per-frame walks should not pay for them.
    std::size_t ActiveChildCount() const { return m_activeChildren.size(); }
    GameObject& GetActiveChild(std::size_t index) const { return *m_activeChildren.at(index); }
    // Calls `visit` with each child switched on, in sibling order. Children switched on
    // or off, added or moved by a visit count from the next sibling on, as they would
    // over a plain pass through every child checking each one as it comes.
    template <class Visit>
    void ForEachActiveChild(Visit&& visit)
    {
        for (std::size_t i = 0; i < m_activeChildren.size();) {
            GameObject* child = m_activeChildren[i];
            const std::uint64_t version = m_activeVersion;
            const std::size_t place = child->m_siblingIndex;
            visit(*child);
            // The child is not read again: the visit may have destroyed it.
            i = version == m_activeVersion ? i + 1 : ResumePlace(child, place);
        }
    }

    RectTransform& GetRectTransform() { return m_rectTransform; }

    // Whether a component of this role was ever attached: false means there is none.
    bool MayHave(LayoutRole role) const { return (m_layoutRoles & static_cast<std::uint8_t>(role)) != 0; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component));
        return added;
    }

    template <class T>
    T* GetComponent() const
    {
        for (const auto& component : m_components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->IsDestroyed()) {
                return match;
            }
        }
        return nullptr;
    }

    // Every live component of type T on this object, in the order added.
    template <class T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> found;
        for (const auto& component : m_components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->IsDestroyed()) {
                found.push_back(match);
            }
        }
        return found;
    }

    // The first component of type T on this object or a descendant.
    template <class T>
    T* GetComponentInChildren() const
    {
        if (T* own = GetComponent<T>()) {
            return own;
        }
        for (const auto& child : m_children) {
            if (T* found = child->GetComponentInChildren<T>()) {
                return found;
            }
        }
        return nullptr;
    }

    // Every component of type T on this object and its descendants, depth first,
    // hidden ones included.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& found) const
    {
        for (const auto& component : m_components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->IsDestroyed()) {
                found.push_back(match);
            }
        }
        for (const auto& child : m_children) {
            child->GetComponentsInChildren(found);
        }
    }

    std::size_t ComponentCount() const { return m_components.size(); }

    // Calls `visit` with every live component of type T on this object, in the order
    // added, without gathering them first (the per-frame walks use it).
    template <class T, class Visit>
    void ForEachComponent(Visit&& visit) const
    {
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            if (auto* match = dynamic_cast<T*>(m_components[i].get()); match && !m_components[i]->IsDestroyed()) {
                visit(*match);
            }
        }
    }

    bool IsDestroyed() const { return m_destroyed; }
    std::weak_ptr<const void> LifeToken() const { return m_lifeToken; }

private:
    friend class Component;
    friend class ComponentRegistry;
    friend class Scene;
    friend class SceneManager;

    void Attach(std::unique_ptr<Component> component);
    void DetachComponent(Component& component);
    std::unique_ptr<GameObject> TakeFromOwner();
    void SetSceneOfTree(Scene& scene);
    // Runs the activation calls over this subtree after its active-in-hierarchy state changed.
    void PropagateActivation(bool active);
    // Keeps the parent's list of active children in step with this object's flag.
    void JoinActiveSiblings();
    void LeaveActiveSiblings();
    // The first place in the active children whose sibling index is past `siblingIndex`.
    std::size_t ActivePlaceAfter(std::size_t siblingIndex) const;
    // Where a walk goes on after visiting `visited`, which stood at `place` before: just
    // after it if it is still an active child, else at whatever took its place.
    std::size_t ResumePlace(const GameObject* visited, std::size_t place) const;

    std::string m_name;
    Scene* m_scene;
    GameObject* m_parent = nullptr;
    bool m_activeSelf = true;
    bool m_destroyMarked = false;
    bool m_destroyed = false;
    // The roles of every component ever attached.
    std::uint8_t m_layoutRoles = 0;
    RectTransform m_rectTransform;
    std::vector<std::unique_ptr<GameObject>> m_children;
    // Derived from m_children and their flags; kept in sibling order.
    std::vector<GameObject*> m_activeChildren;
    // Changes whenever m_activeChildren or the sibling indices do, so a walk over them
    // notices what its visits changed.
    std::uint64_t m_activeVersion = 0;
    // Where this object stands in its owner's children (or its scene's roots).
    std::size_t m_siblingIndex = 0;
    std::vector<std::unique_ptr<Component>> m_components;
    std::shared_ptr<const void> m_lifeToken = std::make_shared<char>();
};

template <class T>
T* Component::GetComponent() const
{
    return m_gameObject->GetComponent<T>();
}

} // namespace Oak
