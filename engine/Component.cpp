/*
 * Passes a component's requests on to its game object, the engine's registry or the routine
 * scheduler. Enabling and routines depend on the object being active in the hierarchy, while
 * destruction is either queued in the registry for later or carried out on the spot.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/OakUtils.h"

namespace Oak {

RectTransform& Component::GetRectTransform() const
{
    return m_gameObject->GetRectTransform();
}

void Component::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    // The flag is already stored, so a change on an inactive object still counts: Activate reads
    // it when the object becomes active.
    if (m_destroying || !m_gameObject || !m_gameObject->IsActiveInHierarchy()) {
        return;
    }
    ComponentRegistry& registry = Engine::Current().Registry();
    if (enabled) {
        registry.Activate(*this);
    } else {
        // False leaves the routines running, since disabling a component does not end them.
        registry.Deactivate(*this, false);
    }
}

bool Component::IsActiveAndEnabled() const
{
    return !m_destroying && m_enabled && m_gameObject && m_gameObject->IsActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    if (m_destroying || !m_gameObject || !m_gameObject->IsActiveInHierarchy()) {
        OakUtils::LogWarning("A routine cannot start on the inactive object " + (m_gameObject ? m_gameObject->GetName() : std::string("(none)")));
        return {};
    }
    return Engine::Current().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle)
{
    Engine::Current().Routines().Stop(handle, this);
}

void Component::StopAllRoutines()
{
    Engine::Current().Routines().StopAll(this);
}

void Component::Destroy(GameObject* object)
{
    if (object) {
        Engine::Current().Registry().MarkForDestroy(*object);
    }
}

void Component::Destroy(Component* component)
{
    if (component) {
        Engine::Current().Registry().MarkForDestroy(*component);
    }
}

void Component::DestroyImmediate(GameObject* object)
{
    if (!object || object->IsDestroyed()) {
        return;
    }
    // The lifecycle calls must finish before the owner's pointer is released, which frees the
    // object.
    Engine::Current().Registry().DestroyTreeNow(*object);
    object->TakeFromOwner().reset();
}

} // namespace Oak
