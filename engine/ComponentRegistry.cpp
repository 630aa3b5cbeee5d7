/*
 * Drives components through their lifecycle using lists of plain pointers. Waking gives a
 * component a place in m_components; enabling adds it to m_enabled, sorted by that place, and to
 * m_startQueue until it has started. Callbacks can enable, disable or destroy components while
 * these lists are being walked, so entries are set to null rather than erased, and additions to
 * m_enabled wait for the walk to end. Compact later closes the holes in m_components and renumbers
 * the places.
 */
#include "engine/ComponentRegistry.h"

#include <algorithm>

namespace Oak {

void ComponentRegistry::Activate(Component& component)
{
    if (component.m_destroying) {
        return;
    }
    if (!component.m_awoken) {
        // Set before the call, so that an Awake that leads back here does not wake the component
        // twice.
        component.m_awoken = true;
        component.m_registryIndex = m_components.size();
        m_components.push_back(&component);
        component.Awake();
    }
    // Awake may have disabled or destroyed it, or deactivated its object.
    if (component.IsActiveAndEnabled() && !component.m_onEnableCalled) {
        // Set before OnEnable, so that a component switching itself off in there still gets its
        // OnDisable.
        component.m_onEnableCalled = true;
        AddEnabled(component);
        if (!component.m_started) {
            // Queued while enabled only, so that the switched-off never cost a frame.
            m_startQueue.push_back(&component);
        }
        component.OnEnable();
    }
}

void ComponentRegistry::Deactivate(Component& component, bool stopRoutines)
{
    // OnDisable answers an earlier OnEnable; a component that never had one is passed over.
    if (component.m_onEnableCalled) {
        component.m_onEnableCalled = false;
        RemoveEnabled(component);
        component.OnDisable();
    }
    if (stopRoutines) {
        m_routines.StopAll(&component);
    }
}

void ComponentRegistry::DestroyNow(Component& component)
{
    if (component.m_destroying) {
        return;
    }
    // Set first: it stops a nested DestroyNow from the callbacks below, and keeps Activate from
    // reviving the component.
    component.m_destroying = true;
    Deactivate(component, true);
    if (component.m_awoken) {
        component.OnDestroy();
    }
    // Again, for routines that OnDestroy itself started.
    m_routines.StopAll(&component);
    if (component.m_registryIndex != Component::NOT_REGISTERED) {
        // Erasing here would shift the later components away from their m_registryIndex.
        m_components[component.m_registryIndex] = nullptr;
        component.m_registryIndex = Component::NOT_REGISTERED;
        m_hasDestroyed = true;
    }
    // StartPending may be walking this queue by index, so the entry is blanked, not removed.
    std::replace(m_startQueue.begin(), m_startQueue.end(), &component, static_cast<Component*>(nullptr));
    component.m_destroyed = true;
    component.m_lifeToken.reset();
}

void ComponentRegistry::DestroyTreeNow(GameObject& object)
{
    if (object.m_destroyed) {
        return;
    }
    object.m_destroyed = true;
    // The size is read again each time round, so components added by a callback are destroyed too.
    for (std::size_t i = 0; i < object.m_components.size(); ++i) {
        DestroyNow(*object.m_components[i]);
    }
    for (std::size_t i = 0; i < object.m_children.size(); ++i) {
        DestroyTreeNow(*object.m_children[i]);
    }
    object.m_lifeToken.reset();
}

void ComponentRegistry::MarkForDestroy(GameObject& object)
{
    if (!object.m_destroyMarked && !object.m_destroyed) {
        object.m_destroyMarked = true;
        m_markedObjects.emplace_back(&object);
    }
}

void ComponentRegistry::MarkForDestroy(Component& component)
{
    if (!component.m_destroying) {
        m_markedComponents.emplace_back(&component);
    }
}

void ComponentRegistry::DestroyMarked()
{
    // Indexing: OnDestroy may mark more, which go in this same pass.
    for (std::size_t i = 0; i < m_markedComponents.size(); ++i) {
        if (Component* component = m_markedComponents[i].Get()) {
            DestroyNow(*component);
            // Detached after DestroyNow, so that OnDisable and OnDestroy still run on a component
            // attached to its object.
            component->GetGameObject().DetachComponent(*component);
        }
    }
    for (std::size_t i = 0; i < m_markedObjects.size(); ++i) {
        if (GameObject* object = m_markedObjects[i].Get()) {
            DestroyTreeNow(*object);
            object->TakeFromOwner().reset();
        }
    }
    m_markedComponents.clear();
    m_markedObjects.clear();
}

void ComponentRegistry::StartPending()
{
    // Components that wake up during a Start start in this pass too.
    // One switched off meanwhile leaves the queue; enabled again, it joins it again.
    for (std::size_t i = 0; i < m_startQueue.size(); ++i) {
        Component* component = m_startQueue[i];
        m_startQueue[i] = nullptr;
        // A component enabled, disabled and enabled again before its first Start is queued twice;
        // m_started makes the second entry a no-op.
        if (component && !component->m_started && component->IsActiveAndEnabled()) {
            component->m_started = true;
            component->Start();
        }
    }
    std::erase(m_startQueue, nullptr);
}

void ComponentRegistry::AddEnabled(Component& component)
{
    // Inserting now would shift entries under the walk's index, and a component could be visited
    // twice.
    if (m_walkingEnabled > 0) {
        m_enabledWaiting.push_back(&component);
        return;
    }
    // Places only grow along the wake order, so the list stays sorted by them.
    auto place = std::lower_bound(m_enabled.begin(), m_enabled.end(), component.m_registryIndex,
                                  [](const Component* c, std::size_t index) { return c->m_registryIndex < index; });
    // With places 0, 2 and 5 enabled, a component at place 3 goes in before 5.
    m_enabled.insert(place, &component);
}

void ComponentRegistry::RemoveEnabled(Component& component)
{
    // Still waiting means it has no live entry in m_enabled, so there is nothing more to remove.
    if (std::erase(m_enabledWaiting, &component) > 0) {
        return;
    }
    auto found = std::find(m_enabled.begin(), m_enabled.end(), &component);
    if (found == m_enabled.end()) {
        return;
    }
    if (m_walkingEnabled > 0) {
        *found = nullptr;
    } else {
        m_enabled.erase(found);
    }
}

void ComponentRegistry::MergeWaiting()
{
    // Nulls go first, because the search in AddEnabled reads the place of the entries it compares.
    std::erase(m_enabled, nullptr);
    std::vector<Component*> waiting;
    waiting.swap(m_enabledWaiting);
    for (Component* component : waiting) {
        AddEnabled(*component);
    }
}

template <class Call>
void ComponentRegistry::ForEachEnabled(Call call)
{
    // Components enabled during the pass wait for the next one (and a component woken
    // during it for its Start in the next frame).
    ++m_walkingEnabled;
    for (std::size_t i = 0; i < m_enabled.size(); ++i) {
        Component* component = m_enabled[i];
        if (component && component->IsActiveAndEnabled()) {
            call(*component);
        }
    }
    // A pass nested in another leaves the list alone; the outermost one merges.
    if (--m_walkingEnabled == 0) {
        MergeWaiting();
    }
}

void ComponentRegistry::UpdateAll()
{
    ForEachEnabled([](Component& component) {
        // A component enabled after this frame's StartPending is in the list already, but gets no
        // Update before its Start.
        if (component.m_started) {
            component.Update();
        }
    });
}

void ComponentRegistry::LateUpdateAll()
{
    ForEachEnabled([](Component& component) {
        if (component.m_started) {
            component.LateUpdate();
        }
    });
}

void ComponentRegistry::NotifyFocus(bool hasFocus)
{
    // Unlike Update, this also reaches enabled components that have not started yet.
    ForEachEnabled([hasFocus](Component& component) { component.OnApplicationFocus(hasFocus); });
}

void ComponentRegistry::Compact()
{
    if (!m_hasDestroyed) {
        return;
    }
    m_hasDestroyed = false;
    std::erase(m_components, nullptr);
    // Closing holes keeps the relative order: places 0, 2, 3 become 0, 1, 2. So m_enabled stays
    // sorted without being touched.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        m_components[i]->m_registryIndex = i;
    }
}

std::size_t ComponentRegistry::Count() const
{
    return static_cast<std::size_t>(std::count_if(m_components.begin(), m_components.end(), [](Component* c) { return c != nullptr; }));
}

} // namespace Oak
