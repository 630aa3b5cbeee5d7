#pragma once

#include "engine/Scene.h"
#include "engine/headless/TestHost.h"
#include "net/ServerManager.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace KestrelTest {

// Records what the server manager hands out, and on which thread.
class ManagerLog : public Oak::Component {
public:
    std::vector<std::string> events;
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<std::thread::id> threads;

    void AttachAll(ServerManager& manager)
    {
        manager.OnConnOpened().Attach(this, &ManagerLog::Opened);
        manager.OnConnClosed().Attach(this, &ManagerLog::Closed);
        manager.OnConnError().Attach(this, &ManagerLog::Errored);
        manager.OnConnMessage().Attach(this, &ManagerLog::Received);
    }

    void Opened() { Note("opened"); }
    void Closed() { Note("closed"); }
    void Errored(const std::string&) { Note("error"); }
    void Received(std::uint8_t id, std::span<const std::uint8_t> message)
    {
        Note("message " + std::to_string(id));
        messages.emplace_back(message.begin(), message.end());
    }
    void Lost(std::int32_t) { Note("CONNECTION_LOST"); }
    void Failed(std::int32_t) { Note("CONNECTION_ERROR"); }

    bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

protected:
    void Start() override
    {
        EventManager::Instance()->StartListening(EventIndex::CONNECTION_LOST, IntParamEvent(this, &ManagerLog::Lost));
        EventManager::Instance()->StartListening(EventIndex::CONNECTION_ERROR, IntParamEvent(this, &ManagerLog::Failed));
    }

private:
    void Note(std::string event)
    {
        events.push_back(std::move(event));
        threads.push_back(std::this_thread::get_id());
    }
};

// A host with a scene holding the event bus and the server manager, as "Boot" does.
// The server check is off unless a test clears the stored server choice before Start.
class ManagerFixture : public testing::Test {
protected:
    explicit ManagerFixture(bool serverChosen = true)
    {
        if (serverChosen) {
            LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingServerSelection, 1);
        }
        host.Scenes().Register("Main", [](Oak::Scene& scene) {
            scene.CreateGameObject("EventManager").AddComponent<EventManager>();
            scene.CreateGameObject("ServerManager").AddComponent<ServerManager>();
            scene.CreateGameObject("Log").AddComponent<ManagerLog>();
        });
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(1);
    }

    ServerManager& Manager() { return *ServerManager::Instance(); }
    ManagerLog& Log() { return *host.Scenes().GetSceneByName("Main")->Find("Log")->GetComponent<ManagerLog>(); }

    // Runs frames, giving the network threads a moment between them, until `condition`
    // holds after one; false when it did not within `limit` of real time.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20),
                  Oak::Clock::Duration frame = Oak::TestHost::DEFAULT_FRAME)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            host.RunFrames(1, frame);
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    Oak::TestHost host;
};

} // namespace KestrelTest
