#pragma once

#include "engine/PlatformEvent.h"
#include "engine/Scene.h"
#include "engine/headless/TestHost.h"
#include "input/OakInputManager.h"
#include "shell/EventManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace KestrelTest {

// Loads a scene with the event bus, an input manager and whatever `build` adds, and
// runs the frame that loads it.
inline void LoadInputScene(Oak::TestHost& host, const std::function<void(Oak::Scene&)>& build = {})
{
    host.Scenes().Register("Input", [build](Oak::Scene& scene) {
        scene.CreateGameObject("EventManager").AddComponent<EventManager>();
        scene.CreateGameObject("InputManager").AddComponent<OakInputManager>();
        if (build) {
            build(scene);
        }
    });
    host.Scenes().LoadSceneAsync("Input");
    host.RunFrames(1);
}

// A host with the input scene loaded; events posted reach the next frame run.
class InputFixture : public testing::Test {
protected:
    void Load(const std::function<void(Oak::Scene&)>& build = {}) { LoadInputScene(host, build); }
    void Post(Oak::PlatformEvent event) { host.Backend().Post(std::move(event)); }
    // Runs one frame and answers the input word it produced.
    std::uint16_t Frame()
    {
        host.RunFrames(1);
        return OakInputManager::GetLibretroFrame();
    }

    Oak::TestHost host;
};

} // namespace KestrelTest
