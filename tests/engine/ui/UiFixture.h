#pragma once

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/PlatformEvent.h"
#include "engine/Scene.h"
#include "engine/headless/TestHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace KestrelTest {

// A headless engine on a 1280x720 screen with a loaded scene "Main" to build in, where
// objects are placed by their rectangle in screen pixels from the lower left.
class UiFixture : public testing::Test {
public:
    UiFixture()
    {
        host.Scenes().Register("Main", [this](Oak::Scene& scene) { main = &scene; });
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(1);
    }

    Oak::GameObject& Place(const std::string& name, Oak::Rect rect, Oak::GameObject* parent = nullptr)
    {
        Oak::GameObject& object = parent ? parent->CreateChild(name) : main->CreateGameObject(name);
        Oak::RectTransform& transform = object.GetRectTransform();
        transform.anchorMin = transform.anchorMax = transform.pivot = {0.0f, 0.0f};
        // Under a parent, from the parent's lower left.
        transform.anchoredPosition = {rect.x, rect.y};
        transform.sizeDelta = {rect.width, rect.height};
        return object;
    }

    // A button with a background that counts its clicks.
    Oak::Button& PlaceButton(const std::string& name, Oak::Rect rect, Oak::GameObject* parent = nullptr)
    {
        Oak::GameObject& object = Place(name, rect, parent);
        Oak::Image& background = object.AddComponent<Oak::Image>();
        Oak::Button& button = object.AddComponent<Oak::Button>();
        button.SetTargetGraphic(&background);
        button.OnClick().Add([this, name] { clicks += name + " "; });
        return button;
    }

    void Post(Oak::PlatformEvent event) { host.Backend().Post(std::move(event)); }
    // A key pressed in one frame and released in the next.
    void Tap(Oak::KeyCode key)
    {
        Post(Oak::PlatformEvent::KeyDown(static_cast<int>(key)));
        host.RunFrames(1);
        Post(Oak::PlatformEvent::KeyUp(static_cast<int>(key)));
        host.RunFrames(1);
    }
    void Press(int pointer, Oak::Vector2 at) { Post(Oak::PlatformEvent::Pointer(Oak::PlatformEvent::Type::PointerDown, pointer, at.x, at.y)); }
    void Drag(int pointer, Oak::Vector2 at) { Post(Oak::PlatformEvent::Pointer(Oak::PlatformEvent::Type::PointerMove, pointer, at.x, at.y)); }
    void Release(int pointer, Oak::Vector2 at) { Post(Oak::PlatformEvent::Pointer(Oak::PlatformEvent::Type::PointerUp, pointer, at.x, at.y)); }
    // Pressed and released within one frame, as a quick click is.
    void Click(Oak::Vector2 at)
    {
        Press(0, at);
        Release(0, at);
        host.RunFrames(1);
    }

    Oak::EventSystem& Events() { return Oak::EventSystem::Current(); }
    std::string SelectedName()
    {
        Oak::GameObject* selected = Events().GetSelectedObject();
        return selected ? selected->GetName() : "none";
    }

    Oak::TestHost host;
    Oak::Scene* main = nullptr;
    std::string clicks;
};

} // namespace KestrelTest
