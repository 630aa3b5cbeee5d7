#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/RoutineScheduler.h"

#include <vector>

namespace Oak {

// Every live component in the order it woke up, and the lifecycle calls the engine makes
// on them: activation, the frame's Start, Update and LateUpdate passes, focus changes and
// destruction, immediate or at the end of the frame. The passes visit only the enabled
// components, so that objects switched off (the cells of a long list out of sight) cost
// nothing per frame however many there are.
class ComponentRegistry {
public:
    explicit ComponentRegistry(RoutineScheduler& routines) : m_routines(routines) {}

    // The component's object became active in the hierarchy (or it was added to one that is).
    void Activate(Component& component);
    // It stopped being active and enabled; routines end when the object went inactive.
    void Deactivate(Component& component, bool stopRoutines);

    void DestroyNow(Component& component);
    // Lifecycle calls for an object and its subtree; the caller frees it.
    void DestroyTreeNow(GameObject& object);
    void MarkForDestroy(GameObject& object);
    void MarkForDestroy(Component& component);
    void DestroyMarked();

    void StartPending();
    void UpdateAll();
    void LateUpdateAll();
    void NotifyFocus(bool hasFocus);
    // Drops the places of destroyed components; once per frame.
    void Compact();

    std::size_t Count() const;

private:
    template <class Call>
    void ForEachEnabled(Call call);
    // Keeps m_enabled in wake order; while a pass walks it, changes wait until it ends.
    void AddEnabled(Component& component);
    void RemoveEnabled(Component& component);
    void MergeWaiting();

    RoutineScheduler& m_routines;
    std::vector<Component*> m_components;
    // The components whose OnEnable was called last, in wake order.
    std::vector<Component*> m_enabled;
    std::vector<Component*> m_enabledWaiting;
    // Passes under way (one may start inside another).
    int m_walkingEnabled = 0;
    bool m_hasDestroyed = false;
    std::vector<Component*> m_startQueue;
    std::vector<Ref<GameObject>> m_markedObjects;
    std::vector<Ref<Component>> m_markedComponents;
};

} // namespace Oak
