#pragma once

#include "engine/Scene.h"
#include "ui/SettingsMenu.h"

// "SettingsScreen": a shaded popup with the page the flow manager asked for: the system
// settings, the game list's filters, or the controls.
class SettingsScreenScene {
public:
    static constexpr const char* NAME = SettingsMenu::SCENE;

    static void Build(Oak::Scene& scene);
};
