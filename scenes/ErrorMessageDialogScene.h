#pragma once

#include "engine/Scene.h"
#include "shell/GameFlowManager.h"

// "ErrorMessageDialog": a shade over the screen below and a panel with the error's title,
// its message and a close button.
class ErrorMessageDialogScene {
public:
    static constexpr const char* NAME = GameFlowManager::ERROR_DIALOG_SCENE;

    static void Build(Oak::Scene& scene);
};
