#include "scenes/BootScene.h"

#include "net/ServerList.h"
#include "net/ServerManager.h"
#include "shell/BootLoader.h"
#include "shell/EventManager.h"

void BootScene::Build(Oak::Scene& scene)
{
    Oak::GameObject& root = scene.CreateGameObject("Boot");
    root.AddComponent<BootLoader>();
    root.CreateChild("EventManager").AddComponent<EventManager>();
    root.CreateChild("ServerManager").AddComponent<ServerManager>().SetServerList(Kestrel::ServerList::Load());
}
