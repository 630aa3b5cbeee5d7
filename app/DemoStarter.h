#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "shell/GameFlowManager.h"

#include <filesystem>

// Plays the demo game the way the menu starts a game: whenever the long-lived scene
// comes up (at the start and after every restart), it queues an offline game of the
// demo ROM with the flow manager and asks for the game screen. It lives beside the boot
// loader, in the one scene a restart keeps.
class DemoStarter : public Oak::Component {
public:
    static constexpr const char* ROM_NAME = "kestrel_demo";
    static constexpr const char* ROM_FILE = "demo/kestrel_demo.kdemo";

    explicit DemoStarter(std::filesystem::path romPath) : m_romPath(std::move(romPath)) {}

    // The demo ROM in the data folder, written when it is not there. Any bytes seed the
    // demo core's game; these are always the same, so every run plays the same game.
    static std::filesystem::path PrepareRom(const std::filesystem::path& dataFolder);

protected:
    void Update() override;

private:
    std::filesystem::path m_romPath;
    // The flow manager the demo was last queued with.
    Oak::Ref<GameFlowManager> m_served;
};
