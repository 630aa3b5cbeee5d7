/*
 * Runs the popup scenes on a test host so that tests can open them, find their controls and
 * advance time frame by frame. The constructor registers the scene builders, loads "Boot" and runs
 * a frame, which brings up the managers that the static accessors return. Popups are then loaded
 * on top of it, and the lookup helpers reach into a loaded scene by name. The server link is
 * shared state: it is set before "Game" loads and read while that scene is being built.
 */
#pragma once

#include "engine/CanvasGroup.h"
#include "engine/Text.h"
#include "engine/headless/TestHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/Selectable.h"
#include "input/OakInputManager.h"
#include "net/ServerManager.h"
#include "scenes/ActivityNotice.h"
#include "scenes/ErrorMessageDialogScene.h"
#include "scenes/InGameOverlay.h"
#include "scenes/RemapButtonScene.h"
#include "scenes/SettingsScreenScene.h"
#include "shell/ActivityTracker.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "ui/InGameMenu.h"
#include "ui/SlotPositionTracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace KestrelTest {

// The long-lived singletons of "Boot" with its input manager and real activity notice,
// and the popups' scenes by their builders ("Game" holds only the in-game menu).
class PopupFixture : public testing::Test {
protected:
    PopupFixture()
    {
        host.Scenes().Register("Boot", [](Oak::Scene& scene) {
            Oak::GameObject& root = scene.CreateGameObject("Boot");
            root.CreateChild("GameFlowManager").AddComponent<GameFlowManager>();
            root.CreateChild("EventManager").AddComponent<EventManager>();
            root.CreateChild("ServerManager").AddComponent<ServerManager>();
            root.CreateChild("InputManager").AddComponent<OakInputManager>();
            ActivityNotice::Build(scene);
        });
        host.Scenes().Register(ErrorMessageDialogScene::NAME, &ErrorMessageDialogScene::Build);
        host.Scenes().Register(SettingsScreenScene::NAME, &SettingsScreenScene::Build);
        host.Scenes().Register(RemapButtonScene::NAME, &RemapButtonScene::Build);
        // The link is read through `this` when the scene is built, not at registration, so a link
        // set later but before the load still takes effect.
        host.Scenes().Register("Game", [this](Oak::Scene& scene) {
            InGameOverlay::Build(scene);
            if (gameLink) {
                for (std::size_t root = 0; root < scene.RootCount(); ++root) {
                    Oak::GameObject& canvas = scene.GetRoot(root);
                    if (auto* menu = canvas.GetComponent<InGameMenu>()) {
                        menu->SetServerLink(gameLink);
                    }
                    if (auto* strip = canvas.GetComponentInChildren<SlotPositionTracker>()) {
                        strip->SetServerLink(gameLink);
                    }
                }
            }
        });
        host.Scenes().LoadSceneAsync("Boot");
        // The managers exist after this frame; Bus and Flow dereference their instances and depend
        // on it.
        host.RunFrames(1);
    }

    static EventManager& Bus() { return *EventManager::Instance(); }
    static GameFlowManager& Flow() { return *GameFlowManager::Instance(); }

    // Returns the first match in root order and throws if there is none, which fails the test with
    // the scene's name. The scene must already be loaded, as its pointer is dereferenced
    // unchecked.
    template <class T>
    T& Find(const std::string& sceneName)
    {
        Oak::Scene& scene = *host.Scenes().GetSceneByName(sceneName);
        for (std::size_t i = 0; i < scene.RootCount(); ++i) {
            if (T* found = scene.GetRoot(i).GetComponentInChildren<T>()) {
                return *found;
            }
        }
        throw std::runtime_error("no such component in " + sceneName);
    }

    // The T on the object called `name` in the scene.
    template <class T>
    T& Named(const std::string& sceneName, const std::string& name)
    {
        Oak::Scene& scene = *host.Scenes().GetSceneByName(sceneName);
        for (std::size_t i = 0; i < scene.RootCount(); ++i) {
            Oak::GameObject* found = scene.GetRoot(i).Find(name);
            // An object with the right name but no T does not end the search; the next root is
            // tried.
            if (T* component = found ? found->GetComponent<T>() : nullptr) {
                return *component;
            }
        }
        throw std::runtime_error("no " + name + " in " + sceneName);
    }
    Oak::Button& ButtonNamed(const std::string& sceneName, const std::string& name) { return Named<Oak::Button>(sceneName, name); }

    // With a link the overlay is online: its requests go there.
    void LoadGameOverlay(std::shared_ptr<ServerLink> link = nullptr)
    {
        // Set before the load, since the "Game" builder reads it. A call without a link clears one
        // left by an earlier call.
        gameLink = std::move(link);
        // Additive, so "Boot" and its managers stay loaded underneath.
        host.Scenes().LoadSceneAsync("Game", Oak::LoadSceneMode::Additive);
        host.RunFrames(2);
    }

    Oak::Text& NoticeText() { return *ActivityTracker::Instance()->GetGameObject().GetComponentInChildren<Oak::Text>(); }
    float NoticeAlpha() { return ActivityTracker::Instance()->GetComponent<Oak::CanvasGroup>()->GetAlpha(); }

    // The notices shown over the next `seconds`, in order.
    std::vector<std::string> NoticesFor(double seconds)
    {
        std::vector<std::string> shown;
        for (std::int64_t frame = 0; frame < static_cast<std::int64_t>(seconds * 60.0); ++frame) {
            host.RunFrames(1);
            Oak::Text& text = NoticeText();
            // A text is recorded when it is visible and differs from the last one recorded. A
            // notice that stays up for 60 frames gives one entry, and A, B, A gives three, but the
            // same text shown twice in a row counts once.
            if (text.GetGameObject().IsActiveSelf() && (shown.empty() || shown.back() != text.GetText())) {
                shown.push_back(text.GetText());
            }
        }
        return shown;
    }

    // Sixty frames make a second. The added half rounds to the nearest frame, so a product that
    // falls just short of a whole number does not lose a frame: 1.0 s is 60.5, cut to 60.
    void RunSeconds(double seconds) { host.RunFrames(static_cast<std::int64_t>(seconds * 60.0 + 0.5)); }

    Oak::TestHost host;
    std::shared_ptr<ServerLink> gameLink;
};

} // namespace KestrelTest
