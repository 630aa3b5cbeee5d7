/*
 * Appends new objects to the scene's roots and searches root by root for a name, giving null when
 * no root's search finds it.
 */
#include "engine/Scene.h"

namespace Oak {

GameObject& Scene::CreateGameObject(std::string name)
{
    auto object = std::make_unique<GameObject>(std::move(name), *this);
    // Taken before the push, so it equals the object's slot, 0 for the first.
    object->m_siblingIndex = m_roots.size();
    GameObject& created = *object;
    m_roots.push_back(std::move(object));
    return created;
}

GameObject* Scene::Find(std::string_view name) const
{
    for (const auto& root : m_roots) {
        if (GameObject* found = root->Find(name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace Oak
