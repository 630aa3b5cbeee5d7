#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/RoutineScheduler.h"

#include <vector>

namespace Oak {

// Every live component in the order it woke up, and the lifecycle calls the engine makes
// on them: activation, the frame's Start, Update and LateUpdate passes, focus changes and
// destruction, immediate or at the end of the frame.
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
    void ForEachRunning(Call call);

    RoutineScheduler& m_routines;
    std::vector<Component*> m_components;
    std::vector<Component*> m_startQueue;
    std::vector<Ref<GameObject>> m_markedObjects;
    std::vector<Ref<Component>> m_markedComponents;
};

} // namespace Oak
