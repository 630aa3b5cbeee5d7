#pragma once

#include "engine/Routine.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace Oak {

class GameObject;
struct RectTransform;

// The kinds of component the per-frame walks over the scenes look for: an object
// remembers those it was given, so that the walks pass by the others without asking
// each component what it is.
enum class LayoutRole : std::uint8_t { None = 0, Graphic = 1, CanvasGroup = 2, RectMask = 4, Overlay = 8 };

// Behaviour attached to a game object and driven by the engine. The engine calls, in this
// order over a component's life: Awake (once, when its object first becomes active),
// OnEnable (each time it becomes active and enabled), Start (once, before its first
// Update), Update and LateUpdate (every frame while active and enabled), OnDisable, and
// OnDestroy (once, when it or its object is destroyed).
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& GetGameObject() const { return *m_gameObject; }
    RectTransform& GetRectTransform() const;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return m_destroyed; }

    // Another component of the same object, or null.
    template <class T>
    T* GetComponent() const;

    // Routines end when they return, when stopped, or when the object is deactivated
    // or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Destruction takes effect at the end of the current frame.
    static void Destroy(GameObject* object);
    static void Destroy(Component* component);
    // At once, for the few places that cannot wait for the end of the frame.
    static void DestroyImmediate(GameObject* object);

    std::weak_ptr<const void> LifeToken() const { return m_lifeToken; }

    LayoutRole GetLayoutRole() const { return m_layoutRole; }

protected:
    explicit Component(LayoutRole role) : m_layoutRole(role) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The application gained or lost the input focus.
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}

private:
    friend class ComponentRegistry;
    friend class GameObject;

    static constexpr std::size_t NOT_REGISTERED = std::numeric_limits<std::size_t>::max();

    GameObject* m_gameObject = nullptr;
    std::shared_ptr<const void> m_lifeToken = std::make_shared<char>();
    std::size_t m_registryIndex = NOT_REGISTERED;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_onEnableCalled = false;
    bool m_destroying = false;
    bool m_destroyed = false;
    LayoutRole m_layoutRole = LayoutRole::None;
};

} // namespace Oak
