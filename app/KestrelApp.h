#pragma once

#include "app/LaunchOptions.h"

// The client's start and end: chooses the backend, boots the first scene, runs frames
// and reports what ran.
class KestrelApp {
public:
    // Returns the program's exit status.
    static int Run(const LaunchOptions& options);
};
