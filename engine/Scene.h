#pragma once

#include "engine/GameObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Oak {

// A named set of game objects, built by the builder registered under its name and
// loaded and unloaded as a whole by the scene manager.
class Scene {
public:
    Scene(std::string name, int handle) : m_name(std::move(name)), m_handle(handle) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& GetName() const { return m_name; }
    // Unique among the scenes loaded since the engine started.
    int GetHandle() const { return m_handle; }
    // False while its load waits for the next frame.
    bool IsLoaded() const { return m_loaded; }

    GameObject& CreateGameObject(std::string name);
    std::size_t RootCount() const { return m_roots.size(); }
    GameObject& GetRoot(std::size_t index) const { return *m_roots.at(index); }
    // The first object, depth first, with that name.
    GameObject* Find(std::string_view name) const;

private:
    friend class GameObject;
    friend class SceneManager;

    std::string m_name;
    int m_handle;
    bool m_loaded = false;
    bool m_unloadRequested = false;
    std::vector<std::unique_ptr<GameObject>> m_roots;
};

} // namespace Oak
