#pragma once

#include "catalogue/RomManager.h"
#include "engine/Engine.h"
#include "engine/headless/TestHost.h"
#include "net/ServerManager.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/LocalSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KestrelTest {

// A headless engine with the long-lived singletons of "Boot" (flow manager, event bus,
// server manager with the given servers) and a ROM manager of the test's own, for the
// screen under test to be loaded on top.
class UiFixture : public testing::Test {
protected:
    UiFixture() { RomManager::SetInstance(std::make_unique<RomManager>(std::make_shared<Oak::FileExplorer>())); }
    ~UiFixture() override { RomManager::SetInstance(nullptr); }

    void LoadBoot(std::vector<Kestrel::ServerConfig> servers = {})
    {
        host.Scenes().Register("Boot", [servers](Oak::Scene& scene) {
            Oak::GameObject& root = scene.CreateGameObject("Boot");
            root.CreateChild("GameFlowManager").AddComponent<GameFlowManager>();
            root.CreateChild("EventManager").AddComponent<EventManager>();
            root.CreateChild("ServerManager").AddComponent<ServerManager>().SetServerList(servers);
        });
        host.Scenes().LoadSceneAsync("Boot");
        host.RunFrames(1);
        ASSERT_NE(GameFlowManager::Instance(), nullptr);
    }

    // Builds a screen with `build` and loads it; returns its scene.
    Oak::Scene& LoadScreen(const std::string& name, std::function<void(Oak::Scene&)> build)
    {
        host.Scenes().Register(name, std::move(build));
        host.Scenes().LoadSceneAsync(name, Oak::LoadSceneMode::Additive);
        host.RunFrames(2);
        return *host.Scenes().GetSceneByName(name);
    }

    template <class T>
    static T& Find(Oak::Scene& scene)
    {
        for (std::size_t i = 0; i < scene.RootCount(); ++i) {
            if (T* found = scene.GetRoot(i).GetComponentInChildren<T>()) {
                return *found;
            }
        }
        throw std::runtime_error("no such component in the scene");
    }

    void RunSeconds(double seconds) { host.RunFrames(static_cast<std::int64_t>(seconds * 60.0 + 0.5)); }

    Oak::TestHost host;
};

} // namespace KestrelTest
