#pragma once

#include "engine/AsyncOperation.h"
#include "engine/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Oak {

class ComponentRegistry;

enum class LoadSceneMode { Single, Additive };

// Scenes by name: a builder per name creates a scene's objects, the way a scene file
// would. Loads and unloads are asynchronous: asked for in one frame, they complete in
// order at the start of the next. Loaded scenes are kept in the order they were asked
// for, index 0 the first; a scene waiting for its load is listed already.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    explicit SceneManager(ComponentRegistry& registry) : m_registry(registry) {}
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void Register(std::string name, Builder builder);
    bool IsRegistered(std::string_view name) const;

    // An unregistered name logs an error, changes nothing and returns a failed operation.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Additive);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene& scene);
    // The first scene of that name.
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);

    int SceneCount() const { return static_cast<int>(m_scenes.size()); }
    Scene& GetSceneAt(int index) const { return *m_scenes.at(static_cast<std::size_t>(index)); }
    Scene* GetSceneByName(std::string_view name) const;
    bool IsLoaded(std::string_view name) const;

    // Where new objects go when no scene is named: the one set, else the first.
    Scene* GetActiveScene() const;
    void SetActiveScene(Scene& scene) { m_activeScene = &scene; }

    // The engine's calls: completes the requests made before this frame; tears all down.
    void ProcessRequests();
    void UnloadAll();

private:
    struct Request {
        enum class Kind { Load, Unload };
        Kind kind;
        Scene* scene;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> operation;
    };

    void Build(Scene& scene);
    void Unload(Scene& scene);
    bool Holds(const Scene& scene) const;
    static std::shared_ptr<AsyncOperation> Failed();

    ComponentRegistry& m_registry;
    std::map<std::string, Builder, std::less<>> m_builders;
    std::vector<std::unique_ptr<Scene>> m_scenes;
    std::vector<Request> m_requests;
    Scene* m_activeScene = nullptr;
    int m_nextHandle = 1;
};

} // namespace Oak
