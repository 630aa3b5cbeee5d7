#include "scenes/BootScene.h"

#include "catalogue/RomManager.h"
#include "engine/OakUtils.h"
#include "input/OakInputManager.h"
#include "net/ServerList.h"
#include "net/ServerManager.h"
#include "scenes/ActivityNotice.h"
#include "shell/BootLoader.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"

#include <filesystem>
#include <string>

namespace {

// A ROM folder that cannot be listed holds no set we can play.
std::int32_t FoundRomCount()
{
    // Only file system errors count as zero ROMs; other exceptions pass through to the caller.
    try {
        return RomManager::Instance().GetFoundRomCount();
    } catch (const std::filesystem::filesystem_error& error) {
        OakUtils::LogWarning(std::string("The ROM folder cannot be read: ") + error.what());
        return 0;
    }
}

} // namespace

void BootScene::Build(Oak::Scene& scene)
{
    Oak::GameObject& root = scene.CreateGameObject("Boot");
    root.AddComponent<BootLoader>();
    root.CreateChild("GameFlowManager").AddComponent<GameFlowManager>().SetRomCounter(&FoundRomCount);
    root.CreateChild("EventManager").AddComponent<EventManager>();
    root.CreateChild("ServerManager").AddComponent<ServerManager>().SetServerList(Kestrel::ServerList::Load());
    // Here rather than in "Game", so that the menu key and the bindings work on every
    // screen; loaded first, so each frame's input word is read before a game samples it.
    root.CreateChild("InputManager").AddComponent<OakInputManager>();
    ActivityNotice::Build(scene);
}
