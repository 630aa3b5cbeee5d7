/*
 * Builds the touch controls and the in-game overlay on a headless screen, then feeds them bus
 * events and pointer events. A button map sent over the bus decides which buttons show and where,
 * while pointer events go through the host's backend to the stick and come out as bits in the
 * input manager's frame. Frames must run after each event before its effect is read.
 */
#include "engine/CanvasGroup.h"
#include "engine/PlatformEvent.h"
#include "engine/headless/TestHost.h"
#include "input/ELibRetroChannel.h"
#include "input/OakInputManager.h"
#include "input/OakTouchInputGroup.h"
#include "scenes/InGameOverlay.h"
#include "scenes/TouchControlsLayout.h"
#include "shell/EventManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Oak::PlatformEvent;

namespace {

// The order is significant: a button's index here is also the index of its original place in the
// fixture's list.
const std::vector<std::string> LISTED = {"B", "A", "Y", "X", "L", "R", "Start", "Select"};

// The game screen's touch controls with the in-game overlay above them, on the headless
// screen, with the event bus and the input manager of "Boot".
class TouchLayout : public testing::Test {
protected:
    TouchLayout()
    {
        host.Scenes().Register("Boot", [](Oak::Scene& scene) {
            scene.CreateGameObject("EventManager").AddComponent<EventManager>();
            scene.CreateGameObject("InputManager").AddComponent<OakInputManager>();
        });
        // Runs when the scene is loaded, not here, so the group is null and the places are empty
        // until the constructor's last frames.
        host.Scenes().Register("Game", [this](Oak::Scene& scene) {
            group = &TouchControlsLayout::Build(scene);
            for (const std::string& name : LISTED) {
                // Records the places as laid out, before any button map can move a button.
                places.push_back(group->Find("Touch" + name)->GetRectTransform().anchoredPosition);
            }
            InGameOverlay::Build(scene);
        });
        // The boot scene gets a frame of its own first, so the bus and the input manager exist
        // when the game scene is built.
        host.Scenes().LoadSceneAsync("Boot");
        host.RunFrames(1);
        host.Scenes().LoadSceneAsync("Game");
        host.RunFrames(2);
    }

    // Takes a name from the list above; the result of the search is dereferenced unchecked.
    Oak::GameObject& Button(const std::string& name) { return *group->Find("Touch" + name); }
    void Pointer(PlatformEvent::Type type, float x, float y)
    {
        // The pointer number is fixed at 0, so successive calls act as one finger going down,
        // moving and lifting.
        host.Backend().Post(PlatformEvent::Pointer(type, 0, x, y));
        host.RunFrames(2);
    }
    float GroupAlpha() { return group->GetComponent<Oak::CanvasGroup>()->GetAlpha(); }

    Oak::TestHost host;
    Oak::GameObject* group = nullptr;
    std::vector<Oak::Vector2> places;
};

struct PlacementCase {
    std::int32_t buttonMap;
    // The buttons shown, each with the place it takes.
    std::map<std::string, std::size_t> shown;
};

TEST_F(TouchLayout, OnlyTheButtonsTheGameUsesShowInTheFirstPlaces)
{
    for (const std::string& name : LISTED) {
        EXPECT_FALSE(Button(name).IsActiveSelf()) << name << " before the game says";
    }
    // Used buttons close up in list order. With A, X and Start, the unused B leaves its place 0 to
    // A, X follows in 1 and Start in 2.
    const PlacementCase cases[] = {
        {Bits(ELibRetroChannel::B) | Bits(ELibRetroChannel::A), {{"B", 0}, {"A", 1}}},
        {Bits(ELibRetroChannel::A) | Bits(ELibRetroChannel::X) | Bits(ELibRetroChannel::Start), {{"A", 0}, {"X", 1}, {"Start", 2}}},
        {0xFFFF, {{"B", 0}, {"A", 1}, {"Y", 2}, {"X", 3}, {"L", 4}, {"R", 5}, {"Start", 6}, {"Select", 7}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.buttonMap);
        // Hides what the case before showed, so a button counts as shown just when this event
        // shows it.
        for (const std::string& name : LISTED) {
            Button(name).SetActive(false);
        }
        EventManager::Instance()->TriggerEvent(EventIndex::GAME_BUTTON_MAP_UPDATED, c.buttonMap);
        host.RunFrames(1);
        for (const std::string& name : LISTED) {
            auto placed = c.shown.find(name);
            ASSERT_EQ(Button(name).IsActiveSelf(), placed != c.shown.end()) << name;
            if (placed != c.shown.end()) {
                EXPECT_EQ(Button(name).GetRectTransform().anchoredPosition, places[placed->second]) << name;
            }
        }
    }
}

TEST_F(TouchLayout, ThePointerWorksTheStickAsOneFingerAndTheMenuAboveTakesIt)
{
    EXPECT_FLOAT_EQ(GroupAlpha(), 0.0f) << "hidden until touched";
    // The press lands while the group is fully transparent, so being invisible doesn't stop it
    // from taking touches.
    Pointer(PlatformEvent::Type::PointerDown, 200.0f, 300.0f);
    // A drag of 130 to the right with no vertical part, so the Right bit must be set alone.
    Pointer(PlatformEvent::Type::PointerMove, 330.0f, 300.0f);
    EXPECT_EQ(OakInputManager::GetLibretroFrame(), Bits(ELibRetroChannel::Right));
    host.RunFrames(40);
    EXPECT_FLOAT_EQ(GroupAlpha(), TouchControlsLayout::GROUP_ALPHA) << "shown while held";
    Pointer(PlatformEvent::Type::PointerUp, 330.0f, 300.0f);
    EXPECT_EQ(OakInputManager::GetLibretroFrame(), 0);
    // Runs 360 frames, enough for both the wait and the fade after the finger has lifted.
    host.RunFrames(6 * 60);
    EXPECT_FLOAT_EQ(GroupAlpha(), 0.0f) << "faded when left alone";

    // Under the open menu's panel the stick gets nothing.
    EventManager::Instance()->TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    host.RunFrames(2);
    Pointer(PlatformEvent::Type::PointerDown, 480.0f, 300.0f);
    // Moves 50 across and 100 vertically, a real drag, so the empty input frame shows that the
    // panel took the touch.
    Pointer(PlatformEvent::Type::PointerMove, 530.0f, 400.0f);
    EXPECT_EQ(OakInputManager::GetLibretroFrame(), 0);
    Pointer(PlatformEvent::Type::PointerUp, 530.0f, 400.0f);
}

} // namespace
