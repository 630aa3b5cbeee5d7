#include "engine/CanvasGroup.h"
#include "engine/KeyCode.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectMask.h"
#include "tests/engine/ui/UiFixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>

using Oak::KeyCode;
using Oak::Rect;
using Oak::Vector2;

namespace {

// Five buttons: A in the middle of the left half, B and C to its right, U above it and
// D below it; F far right and a little up.
class Navigation : public KestrelTest::UiFixture {
public:
    void Build()
    {
        for (auto [name, rect] : std::map<std::string, Rect>{{"A", {100, 335, 200, 50}},
                                                             {"B", {400, 335, 200, 50}},
                                                             {"C", {700, 335, 200, 50}},
                                                             {"U", {100, 535, 200, 50}},
                                                             {"D", {100, 135, 200, 50}},
                                                             {"F", {1000, 420, 200, 50}}}) {
            buttons[name] = &PlaceButton(name, rect);
        }
        host.RunFrames(1);
    }

    std::map<std::string, Oak::Button*> buttons;
};

struct NavigationCase {
    const char* what;
    std::function<void(Navigation&)> arrange;
    KeyCode key;
    const char* expected;
};

} // namespace

TEST_F(Navigation, MovesToTheNearestReachableControlInEachDirection)
{
    const NavigationCase cases[] = {
        {"right: the nearest ahead", [](Navigation&) {}, KeyCode::RightArrow, "B"},
        {"up", [](Navigation&) {}, KeyCode::UpArrow, "U"},
        {"down", [](Navigation&) {}, KeyCode::DownArrow, "D"},
        {"left: nothing there", [](Navigation&) {}, KeyCode::LeftArrow, "A"},
        {"a wide row straight below beats a further one whose centre looks nearer in angle",
         [](Navigation& t) {
             t.PlaceButton("Near", {100, 230, 500, 64});
             t.PlaceButton("Far", {100, 100, 500, 30});
             t.Events().SetSelected(t.buttons["B"]);
         },
         KeyCode::DownArrow, "Near"},
        {"an explicit neighbour wins", [](Navigation& t) { t.buttons["A"]->GetNavigation().right = t.buttons["C"]; }, KeyCode::RightArrow, "C"},
        {"explicit mode without that neighbour stays",
         [](Navigation& t) { t.buttons["A"]->GetNavigation().mode = Oak::Navigation::Mode::Explicit; }, KeyCode::RightArrow, "A"},
        {"a hidden control is skipped", [](Navigation& t) { t.buttons["B"]->GetGameObject().SetActive(false); }, KeyCode::RightArrow, "C"},
        {"a disabled control is skipped", [](Navigation& t) { t.buttons["B"]->SetInteractable(false); }, KeyCode::RightArrow, "C"},
        {"a disabled group is skipped",
         [](Navigation& t) { t.buttons["B"]->GetGameObject().AddComponent<Oak::CanvasGroup>().SetInteractable(false); }, KeyCode::RightArrow, "C"},
        {"a transparent control is skipped",
         [](Navigation& t) { t.buttons["B"]->GetGameObject().AddComponent<Oak::CanvasGroup>().SetAlpha(0.0f); }, KeyCode::RightArrow, "C"},
        {"a control clipped out is skipped",
         [](Navigation& t) {
             Oak::GameObject& mask = t.Place("Mask", {380, 300, 60, 10});
             mask.AddComponent<Oak::RectMask>();
             t.buttons["B"]->GetGameObject().SetParent(&mask);
             t.buttons["B"]->GetRectTransform().anchoredPosition = {20, 35};
         },
         KeyCode::RightArrow, "C"},
        {"but not in a view that scrolls to it",
         [](Navigation& t) {
             Oak::GameObject& mask = t.Place("Mask", {380, 300, 60, 10});
             mask.AddComponent<Oak::RectMask>().SetKeepsNavigation(true);
             t.buttons["B"]->GetGameObject().SetParent(&mask);
             t.buttons["B"]->GetRectTransform().anchoredPosition = {20, 35};
         },
         KeyCode::RightArrow, "B"},
        {"a control under a dialog is out of reach",
         [](Navigation& t) { t.Place("Dialog", {350, 250, 300, 250}).AddComponent<Oak::Image>(); }, KeyCode::RightArrow, "C"},
        {"a dialog that lets the pointer through does not hide it",
         [](Navigation& t) {
             Oak::GameObject& dialog = t.Place("Dialog", {350, 250, 300, 250});
             dialog.AddComponent<Oak::Image>();
             dialog.AddComponent<Oak::CanvasGroup>().SetBlocksRaycasts(false);
         },
         KeyCode::RightArrow, "B"},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.what);
        host.Scenes().UnloadSceneAsync("Main");
        host.RunFrames(1);
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(1);
        buttons.clear();
        Build();
        Events().SetSelected(buttons["A"]);
        c.arrange(*this);
        Tap(c.key);
        EXPECT_EQ(SelectedName(), c.expected);
    }
}

TEST_F(Navigation, ThePadsDirectionalPadAndStickMoveTooAndRepeatWhenHeld)
{
    // A column of six under U.
    for (int i = 0; i < 6; ++i) {
        std::string name = "R";
        name += std::to_string(i);
        PlaceButton(name, {100, 620.0f - 100.0f * static_cast<float>(i), 200, 50});
    }
    host.RunFrames(1);
    Events().SetSelected(nullptr);
    EXPECT_EQ(SelectedName(), "none");

    // With nothing selected, the first move selects the control at the top left.
    Post(Oak::PlatformEvent::Axis("Axis6", 1.0f));
    host.RunFrames(1);
    EXPECT_EQ(SelectedName(), "R0");
    Post(Oak::PlatformEvent::Axis("Axis6", 0.0f));
    host.RunFrames(1);

    // The stick held down: one step at once, the next after the delay, then at the rate.
    Post(Oak::PlatformEvent::Axis("Axis2", 0.9f));
    host.RunFrames(1);
    EXPECT_EQ(SelectedName(), "R1");
    host.RunFrames(22);
    EXPECT_EQ(SelectedName(), "R1") << "0.38 s held";
    host.RunFrames(2);
    EXPECT_EQ(SelectedName(), "R2") << "0.41 s held";
    host.RunFrames(8);
    EXPECT_EQ(SelectedName(), "R3") << "one interval later";
    Post(Oak::PlatformEvent::Axis("Axis2", 0.3f));
    host.RunFrames(30);
    EXPECT_EQ(SelectedName(), "R3") << "a slight lean is no direction";
    Post(Oak::PlatformEvent::Axis("Axis2", -1.0f));
    host.RunFrames(1);
    EXPECT_EQ(SelectedName(), "R2") << "up is negative";
    Post(Oak::PlatformEvent::Axis("Axis2", 0.0f));
    host.RunFrames(1);

    // An arrow key held repeats the same way.
    Post(Oak::PlatformEvent::KeyDown(static_cast<int>(KeyCode::DownArrow)));
    host.RunFrames(1);
    EXPECT_EQ(SelectedName(), "R3");
    host.RunFrames(22);
    EXPECT_EQ(SelectedName(), "R3");
    host.RunFrames(2);
    EXPECT_EQ(SelectedName(), "R4");
    Post(Oak::PlatformEvent::KeyUp(static_cast<int>(KeyCode::DownArrow)));
    host.RunFrames(30);
    EXPECT_EQ(SelectedName(), "R4") << "released";
}

TEST_F(Navigation, SubmitAndCancelReachTheSelectedControlAndTheScreenAboveIt)
{
    struct Screen : Oak::Component, Oak::CancelHandler {
        int cancels = 0;
        bool OnCancel() override { return ++cancels > 0; }
    };
    Oak::GameObject& root = Place("Screen", {0, 0, 1280, 720});
    Screen& screen = root.AddComponent<Screen>();
    Oak::Button& ok = PlaceButton("Ok", {100, 100, 200, 50}, &root);
    host.RunFrames(1);
    ok.Select();
    for (KeyCode key : {KeyCode::Return, KeyCode::KeypadEnter, KeyCode::Space, KeyCode::JoystickButton0}) {
        Tap(key);
    }
    EXPECT_EQ(clicks, "Ok Ok Ok Ok ");
    for (KeyCode key : {KeyCode::Escape, KeyCode::JoystickButton1}) {
        Tap(key);
    }
    EXPECT_EQ(screen.cancels, 2);

    ok.SetInteractable(false);
    Tap(KeyCode::Return);
    EXPECT_EQ(clicks, "Ok Ok Ok Ok ") << "a disabled control does nothing";
    Events().SetSelected(nullptr);
    ok.SetInteractable(true);
    Tap(KeyCode::Return);
    EXPECT_EQ(clicks, "Ok Ok Ok Ok ") << "nothing selected, nothing submitted";

    ok.Select();
    Oak::Component::Destroy(&ok.GetGameObject());
    host.RunFrames(1);
    EXPECT_EQ(SelectedName(), "none") << "a destroyed control is no longer selected";
}

TEST_F(Navigation, APressReachesOnlyTheTopmostControlUnderThePointer)
{
    Oak::Button& below = PlaceButton("Below", {100, 100, 300, 100});
    Oak::Button& above = PlaceButton("Above", {250, 150, 300, 100});
    host.RunFrames(1);

    Click({300, 175});
    EXPECT_EQ(clicks, "Above ") << "where they overlap";
    EXPECT_EQ(SelectedName(), "Above") << "a press selects";
    EXPECT_EQ(above.GetState(), Oak::SelectionState::Selected);
    Click({150, 120});
    EXPECT_EQ(clicks, "Above Below ");

    // Pressed, dragged off and released elsewhere: no click.
    Press(0, {150, 120});
    host.RunFrames(1);
    EXPECT_EQ(below.GetState(), Oak::SelectionState::Pressed);
    Drag(0, {700, 600});
    host.RunFrames(1);
    Release(0, {700, 600});
    host.RunFrames(1);
    EXPECT_EQ(clicks, "Above Below ");

    // A panel over both takes the press; one that lets the pointer through does not.
    Oak::GameObject& panel = Place("Panel", {0, 0, 1280, 720});
    panel.AddComponent<Oak::Image>();
    host.RunFrames(1);
    Click({150, 120});
    EXPECT_EQ(clicks, "Above Below ");
    panel.AddComponent<Oak::CanvasGroup>().SetBlocksRaycasts(false);
    Click({150, 120});
    EXPECT_EQ(clicks, "Above Below Below ");
}
