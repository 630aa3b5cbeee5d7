#pragma once

#include "engine/Scene.h"

// "Game": the game screen. The frame loop (its input comes from the input manager of
// "Boot"), the debug text, the touch controls and the in-game overlay; with a window
// also the picture (the display with its four shaders) and the sound (the speaker on
// an audio source).
class GameScene {
public:
    static constexpr const char* NAME = "Game";
    static constexpr int DEBUG_TEXT_SIZE = 18;

    static void Build(Oak::Scene& scene);
};
