/*
 * Checks how anchors, pivot, size and offset turn into screen rectangles through a parent and a
 * child, how a move is turned back into an offset, and that a new screen size changes the layout.
 */
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/ScreenSpace.h"
#include "engine/headless/TestHost.h"

#include <gtest/gtest.h>

using namespace Oak;

TEST(ScreenSpace, ObjectsAreLaidOutDownFromTheScreenAndMoveByTheirPivot)
{
    TestHost host;
    EXPECT_EQ(Screen::Bounds(), (Rect{0, 0, Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT}));
    Scene* scene = nullptr;
    host.Scenes().Register("Main", [&scene](Scene& built) { scene = &built; });
    host.Scenes().LoadSceneAsync("Main");
    host.RunFrames(1);

    GameObject& panel = scene->CreateGameObject("Panel");
    panel.GetRectTransform().anchorMin = {0.5f, 0.0f};
    panel.GetRectTransform().anchorMax = {1.0f, 1.0f};
    panel.GetRectTransform().sizeDelta = {};
    GameObject& knob = panel.CreateChild("Knob");
    knob.GetRectTransform().pivot = {0.0f, 0.0f};
    knob.GetRectTransform().sizeDelta = {40, 20};
    knob.GetRectTransform().anchoredPosition = {10, -5};

    EXPECT_EQ(ScreenSpace::RectOf(panel), (Rect{640, 0, 640, 720}));
    // The panel fills the right half of 1280 by 720, so its centre is (960, 360). The knob hangs
    // from that centre, and its offset (10, -5) puts its lower left pivot at (970, 355).
    EXPECT_EQ(ScreenSpace::RectOf(knob), (Rect{970, 355, 40, 20}));
    ScreenSpace::MoveTo(knob, {100, 100});
    EXPECT_EQ(ScreenSpace::PositionOf(knob), (Vector2{100, 100}));
    // The offset is measured from the same centre: 100 - 960 = -860 and 100 - 360 = -260.
    EXPECT_EQ(knob.GetRectTransform().anchoredPosition, (Vector2{-860, -260}));

    // A new screen size carries everything along.
    Screen::SetSize(800, 0);
    EXPECT_EQ(Screen::Height(), 1) << "never smaller than a pixel";
    EXPECT_EQ(ScreenSpace::RectOf(panel), (Rect{400, 0, 400, 1}));
}
