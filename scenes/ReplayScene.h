#pragma once

#include "engine/Scene.h"
#include "netplay/ReplayPlayer.h"

#include <filesystem>
#include <memory>

// "Replay": a recorded game played back, with its picture when there is a window.
class ReplayScene {
public:
    static constexpr const char* NAME = "Replay";

    static void Build(Oak::Scene& scene, const ReplayReader::Replay& replay, const std::filesystem::path& core,
                      std::shared_ptr<ReplayPlayer::Outcome> outcome);
};
