/*
 * Turns load and unload calls into queued requests that ProcessRequests carries out later,
 * completing the operation each caller holds. A load lists its scene at once, marked as not
 * loaded; Build then fills it and wakes its objects. Unload destroys the objects, drops the scene
 * and clears the active scene if it was that one. Scenes are recognised by address, through Holds.
 */
#include "engine/SceneManager.h"

#include "engine/ComponentRegistry.h"
#include "engine/OakUtils.h"

#include <algorithm>
#include <exception>

namespace Oak {

void SceneManager::Register(std::string name, Builder builder)
{
    // Registering a name again replaces its builder.
    m_builders[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) const
{
    return m_builders.find(name) != m_builders.end();
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode)
{
    if (!IsRegistered(name)) {
        OakUtils::LogError("Scene \"" + name + "\" cannot be loaded: there is no scene of that name");
        return Failed();
    }
    auto operation = std::make_shared<AsyncOperation>();
    m_scenes.push_back(std::make_unique<Scene>(name, m_nextHandle++));
    m_requests.push_back({Request::Kind::Load, m_scenes.back().get(), mode, operation});
    return operation;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene& scene)
{
    // Holds comes first, since the flag may be read only in a scene still held. A second unload of
    // the same scene fails.
    if (!Holds(scene) || scene.m_unloadRequested) {
        return Failed();
    }
    scene.m_unloadRequested = true;
    auto operation = std::make_shared<AsyncOperation>();
    m_requests.push_back({Request::Kind::Unload, &scene, LoadSceneMode::Additive, operation});
    return operation;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name)
{
    Scene* scene = GetSceneByName(name);
    return scene ? UnloadSceneAsync(*scene) : Failed();
}

Scene* SceneManager::GetSceneByName(std::string_view name) const
{
    for (const auto& scene : m_scenes) {
        if (scene->GetName() == name) {
            return scene.get();
        }
    }
    return nullptr;
}

bool SceneManager::IsLoaded(std::string_view name) const
{
    const Scene* scene = GetSceneByName(name);
    return scene && scene->IsLoaded();
}

Scene* SceneManager::GetActiveScene() const
{
    if (m_activeScene && Holds(*m_activeScene)) {
        return m_activeScene;
    }
    // With no valid choice the oldest listed scene serves, even if its load is still waiting.
    return m_scenes.empty() ? nullptr : m_scenes.front().get();
}

void SceneManager::ProcessRequests()
{
    // Requests made while these complete wait for the next frame.
    std::vector<Request> requests = std::move(m_requests);
    // A moved-from vector has no guaranteed content, so this makes sure it starts empty.
    m_requests.clear();
    for (Request& request : requests) {
        if (!Holds(*request.scene)) {
            // Taken down already by a single-mode load in this same pass.
            request.operation->Complete();
            continue;
        }
        if (request.kind == Request::Kind::Unload) {
            Unload(*request.scene);
        } else {
            if (request.mode == LoadSceneMode::Single) {
                // Unload erases from m_scenes, so going backwards keeps the remaining indices
                // right. Scenes still waiting for their load are kept.
                for (std::size_t i = m_scenes.size(); i-- > 0;) {
                    if (m_scenes[i].get() != request.scene && m_scenes[i]->IsLoaded()) {
                        Unload(*m_scenes[i]);
                    }
                }
            }
            Build(*request.scene);
        }
        request.operation->Complete();
    }
}

void SceneManager::UnloadAll()
{
    for (Request& request : m_requests) {
        // Waiting callers see their operation end instead of pending forever.
        request.operation->Fail();
    }
    m_requests.clear();
    while (!m_scenes.empty()) {
        Unload(*m_scenes.back());
    }
}

void SceneManager::Build(Scene& scene)
{
    try {
        m_builders.at(scene.GetName())(scene);
    } catch (const std::exception& error) {
        // A builder that throws leaves the objects made so far, and the scene still counts as
        // loaded.
        OakUtils::LogError("Scene \"" + scene.GetName() + "\" failed to build: " + error.what());
    }
    // Like a scene file, every object exists before the first of them wakes up.
    scene.m_loaded = true;
    // Indexing allows for roots added by objects as they wake; the loop reaches those too.
    for (std::size_t i = 0; i < scene.m_roots.size(); ++i) {
        if (scene.m_roots[i]->IsActiveSelf()) {
            scene.m_roots[i]->PropagateActivation(true);
        }
    }
}

void SceneManager::Unload(Scene& scene)
{
    for (std::size_t i = 0; i < scene.m_roots.size(); ++i) {
        // The trees are destroyed while the scene still holds them; only then are the roots
        // released.
        m_registry.DestroyTreeNow(*scene.m_roots[i]);
    }
    scene.m_roots.clear();
    if (m_activeScene == &scene) {
        m_activeScene = nullptr;
    }
    std::erase_if(m_scenes, [&scene](const std::unique_ptr<Scene>& held) { return held.get() == &scene; });
}

bool SceneManager::Holds(const Scene& scene) const
{
    return std::any_of(m_scenes.begin(), m_scenes.end(), [&scene](const auto& held) { return held.get() == &scene; });
}

std::shared_ptr<AsyncOperation> SceneManager::Failed()
{
    auto operation = std::make_shared<AsyncOperation>();
    operation->Fail();
    return operation;
}

} // namespace Oak
