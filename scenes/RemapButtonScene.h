#pragma once

#include "engine/Scene.h"
#include "input/RemapButton.h"

// "RemapButton": the prompt over the controls page while a key is captured.
class RemapButtonScene {
public:
    static constexpr const char* NAME = RemapButton::SCENE;

    // The label of each binding channel, by its number.
    static const char* ChannelLabel(OakInputBinding::Channel channel);
    static void Build(Oak::Scene& scene);
};
