/*
 * Starts the event bus in a headless host, so that derived tests can raise events and deliver them
 * by running frames.
 */
#pragma once

#include "engine/Scene.h"
#include "engine/headless/TestHost.h"
#include "shell/EventManager.h"

#include <gtest/gtest.h>

namespace KestrelTest {

// A host with one loaded scene holding the event bus.
class BusFixture : public testing::Test {
protected:
    BusFixture()
    {
        host.Scenes().Register("Main", [](Oak::Scene& scene) { scene.CreateGameObject("EventManager").AddComponent<EventManager>(); });
        host.Scenes().LoadSceneAsync("Main");
        // Completes the requested load, so Bus() and Main() are valid in test bodies, where the
        // frame count starts at 1.
        host.RunFrames(1);
    }

    EventManager& Bus() { return *EventManager::Instance(); }
    Oak::Scene& Main() { return *host.Scenes().GetSceneByName("Main"); }

    Oak::TestHost host;
};

} // namespace KestrelTest
