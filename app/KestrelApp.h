#pragma once

#include "app/LaunchOptions.h"
#include "engine/Scene.h"

#include <functional>

// The client's start and end: chooses the backend, boots the first scene, runs frames
// and reports what ran.
class KestrelApp {
public:
    // Adds objects of a caller's own to the first scene (a test's recorders).
    using LoaderExtras = std::function<void(Oak::Scene&)>;

    // Returns the program's exit status.
    static int Run(const LaunchOptions& options, LoaderExtras extras = {});
};
