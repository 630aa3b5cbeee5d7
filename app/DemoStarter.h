#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "shell/GameFlowManager.h"

#include <filesystem>
#include <string>

// Without a window nobody can pick a game, so a headless demo run plays one at once, the
// way the menu starts a game: whenever the long-lived scene comes up (at the start and
// after every restart), it queues an offline game with the flow manager and asks for the
// game screen. It lives beside the boot loader, in the one scene a restart keeps.
class DemoStarter : public Oak::Component {
public:
    DemoStarter(std::string romName, std::filesystem::path romPath) : m_romName(std::move(romName)), m_romPath(std::move(romPath)) {}

protected:
    void Update() override;

private:
    std::string m_romName;
    std::filesystem::path m_romPath;
    // The flow manager the demo was last queued with.
    Oak::Ref<GameFlowManager> m_served;
};
