/*
 * Loads small scenes into a test host and checks in pixels where a grid's cells, a scaled stage, a
 * list that follows the focus and a version label end up. The grid tests build a GridScene, then
 * change the parent's width, the panel's offset or the number of children, and run a frame before
 * reading the cells back, because the new layout is expected from that frame. The scroll tests
 * share the view, rows and follower that the AutoScroll fixture sets up, and drive them by
 * selecting controls or posting platform events. Expected positions rest on a screen 720 high with
 * y running upward.
 */
#include "engine/Application.h"
#include "engine/Image.h"
#include "engine/ScreenSpace.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiBuilder.h"
#include "tests/input/InputFixture.h"
#include "ui/AutoScrollRect.h"
#include "ui/CustomGrid.h"
#include "ui/StageFit.h"
#include "ui/VersionNumber.h"

#include <gtest/gtest.h>

#include <tuple>

using Oak::Vector2;

namespace {

// A grid panel stretched across the top of a parent of a chosen width, with its cells.
struct GridScene {
    GridScene(float parentWidth, int cells)
    {
        KestrelTest::LoadInputScene(host, [this, parentWidth, cells](Oak::Scene& scene) {
            Oak::GameObject& parent = scene.CreateGameObject("List");
            Oak::RectTransform& rect = parent.GetRectTransform();
            // Anchors and pivot all sit at the top left corner, so an x inside the list is also an
            // x on the screen. The first test relies on this when it expects 261.667 in both.
            rect.anchorMin = rect.anchorMax = {0.0f, 1.0f};
            rect.pivot = {0.0f, 1.0f};
            rect.sizeDelta = {parentWidth, 600.0f};
            panel = &parent.CreateChild("Grid");
            Oak::RectTransform& panelRect = panel->GetRectTransform();
            // Anchors from 0 to 1 with no extra width make the panel as wide as its parent. The
            // height of 100 is a starting value: a grid with cells replaces it, one without keeps
            // it.
            panelRect.anchorMin = {0.0f, 1.0f};
            panelRect.anchorMax = {1.0f, 1.0f};
            panelRect.pivot = {0.5f, 1.0f};
            panelRect.sizeDelta = {0.0f, 100.0f};
            for (int i = 0; i < cells; ++i) {
                panel->CreateChild("Cell");
            }
            // The grid is added after the cells, so they are already there for its first layout.
            grid = &panel->AddComponent<CustomGrid>();
        });
    }

    Oak::RectTransform& Cell(std::size_t index) { return panel->GetChild(index).GetRectTransform(); }
    float PanelHeight() { return Oak::ScreenSpace::RectOf(*panel).height; }

    Oak::TestHost host;
    Oak::GameObject* panel = nullptr;
    CustomGrid* grid = nullptr;
};

} // namespace

TEST(CustomGrid, FourColumnsFillAParent700WideWithTheGapSpreadBetweenThem)
{
    // The numbers follow from cells of 150 and a border of 10. The first centre is at 10 + 75 =
    // 85. Of the 680 between the borders four cells take 600, and the remaining 80 is shared by
    // three gaps of 26.67, so columns are 176.67 apart. Rows are 160 apart, a cell and a fixed gap
    // of 10, which puts the second at -245.
    GridScene scene(700, 6);
    EXPECT_NEAR(scene.Cell(0).anchoredPosition.x, 85.0f, 1e-3f);
    EXPECT_NEAR(scene.Cell(1).anchoredPosition.x, 261.667f, 1e-2f) << "a column gap of 26.67";
    EXPECT_NEAR(scene.Cell(2).anchoredPosition.x - scene.Cell(1).anchoredPosition.x, 176.667f, 1e-2f);
    EXPECT_NEAR(scene.Cell(3).anchoredPosition.x, 615.0f, 1e-2f) << "the last column ends at the border";
    EXPECT_FLOAT_EQ(scene.Cell(0).anchoredPosition.y, -85.0f);
    EXPECT_FLOAT_EQ(scene.Cell(4).anchoredPosition.y, -245.0f) << "the second row";
    EXPECT_FLOAT_EQ(scene.Cell(4).anchoredPosition.x, scene.Cell(0).anchoredPosition.x);
    EXPECT_EQ(scene.Cell(5).sizeDelta, (Vector2{150, 150}));
    // Where that puts the second cell's centre on the screen: from the parent's top left.
    Vector2 centre = Oak::ScreenSpace::PositionOf(scene.panel->GetChild(1));
    EXPECT_NEAR(centre.x, 261.667f, 1e-2f);
    // Screen y counts from the bottom and the list hangs from the top edge, so 85 down is 635 up.
    EXPECT_NEAR(centre.y, 720.0f - 85.0f, 1e-2f);
}

TEST(CustomGrid, ThePanelGrowsByRowsAndANarrowParentGetsOneColumn)
{
    // The height is 10 plus 160 for each row: 170 for one, 330 for two, 490 for three. secondX and
    // secondY are the second cell's place and are not looked at when there is a single cell. At a
    // width of 100 not even one cell fits between the borders, yet one column is kept and the
    // second cell goes below the first.
    struct Case {
        float width;
        int cells;
        float height;
        float secondX;
        float secondY;
    };
    for (Case c : {Case{700, 1, 170, 0, 0}, Case{700, 5, 330, 261.667f, -85}, Case{700, 9, 490, 261.667f, -85},
                   Case{100, 2, 330, 85, -245}}) {
        SCOPED_TRACE(testing::Message() << c.cells << " cells in " << c.width);
        GridScene scene(c.width, c.cells);
        EXPECT_FLOAT_EQ(scene.PanelHeight(), c.height);
        EXPECT_EQ(scene.grid->ChildCountAtLastLayout(), c.cells);
        if (c.cells > 1) {
            EXPECT_NEAR(scene.Cell(1).anchoredPosition.x, c.secondX, 1e-2f);
            EXPECT_FLOAT_EQ(scene.Cell(1).anchoredPosition.y, c.secondY);
        }
    }
    GridScene empty(700, 0);
    EXPECT_FLOAT_EQ(empty.PanelHeight(), 100.0f) << "no children: the panel keeps its size";
}

TEST(CustomGrid, ReLaysOutWhenTheCountChangesAndSwitchesOffCellsOffTheScreen)
{
    GridScene scene(700, 4);
    EXPECT_FLOAT_EQ(scene.PanelHeight(), 170.0f);
    // Moved by hand, the count unchanged: left where it was put.
    scene.Cell(0).anchoredPosition = {1, 1};
    scene.host.RunFrames(1);
    EXPECT_EQ(scene.Cell(0).anchoredPosition, (Vector2{1, 1}));
    // One more: laid out again in the same frame's late step.
    scene.panel->CreateChild("Cell");
    scene.host.RunFrames(1);
    EXPECT_FLOAT_EQ(scene.PanelHeight(), 330.0f);
    EXPECT_FLOAT_EQ(scene.Cell(0).anchoredPosition.x, 85.0f);
    // Going from five cells back to four must take the second row's height away again, from 330 to
    // 170.
    Oak::Component::Destroy(&scene.panel->GetChild(4));
    scene.host.RunFrames(2);
    EXPECT_FLOAT_EQ(scene.PanelHeight(), 170.0f);

    // Forty rows of four on a 720-high screen: only those within a cell of it stay on.
    for (int i = 0; i < 156; ++i) {
        scene.panel->CreateChild("Cell");
    }
    scene.host.RunFrames(1);
    int shown = 0;
    // Cells that are switched off still count as children, so the loop sees all 160.
    for (std::size_t i = 0; i < scene.panel->ChildCount(); ++i) {
        shown += scene.panel->GetChild(i).IsActiveSelf() ? 1 : 0;
    }
    // Centres from 635 down by 160: 635 ... -165 are above -150 for rows 0 to 4.
    EXPECT_EQ(shown, 5 * 4);
    EXPECT_FALSE(scene.panel->GetChild(159).IsActiveSelf());
    // Scrolled up by ten rows, the cells in sight change.
    scene.panel->GetRectTransform().anchoredPosition.y = 1600.0f;
    scene.host.RunFrames(1);
    // Row 0 is now centred at 635 + 1600 = 2235, far above the screen, while row 10, which starts
    // with child 40, has moved to the 635 where row 0 was.
    EXPECT_FALSE(scene.panel->GetChild(0).IsActiveSelf());
    EXPECT_TRUE(scene.panel->GetChild(40).IsActiveSelf());
}

TEST(CustomGrid, ANarrowerOrWiderParentGetsItsColumnsLaidOutAgain)
{
    GridScene scene(700, 6);
    EXPECT_EQ(scene.grid->Columns(), 4);
    // One grid goes through all three widths, so each step is a change from the one before. The
    // smallest gap counts too: at 1100, seven cells would take 1050 of the 1080 between the
    // borders and leave gaps of just 5, so six columns are expected.
    for (auto [width, columns, secondRowFirst] : {std::tuple{400.0f, 2, 2}, {1100.0f, 6, 6}, {700.0f, 4, 4}}) {
        SCOPED_TRACE(width);
        scene.panel->GetParent()->GetRectTransform().sizeDelta.x = width;
        scene.host.RunFrames(1);
        EXPECT_EQ(scene.grid->Columns(), columns);
        EXPECT_FLOAT_EQ(scene.Cell(columns - 1).anchoredPosition.x, width - 85.0f) << "the last column ends at the border";
        // With six columns the six cells fill a single row, and there is no cell 6 to look up.
        if (secondRowFirst < 6) {
            EXPECT_FLOAT_EQ(scene.Cell(static_cast<std::size_t>(secondRowFirst)).anchoredPosition.y, -245.0f);
        }
    }
}

TEST(StageFit, AScreenLaidOutAt1280x720StaysWholeAndCentredInAParentOfAnyShape)
{
    struct Case {
        float width;
        float height;
        float scale;
    };
    // The scale is the smaller of width / 1280 and height / 720. For 1108x831 these are 0.866 and
    // 1.154, so the width decides and the stage is 1108 by 623.25, with 103.875 left free above
    // and below. For 1478x623 the height decides and the free space is at the sides.
    for (Case c : {Case{1280, 720, 1.0f}, {1108, 831, 1108.0f / 1280.0f}, {1478, 623, 623.0f / 720.0f}, {2560, 1440, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Oak::TestHost host;
        Oak::GameObject* stage = nullptr;
        KestrelTest::LoadInputScene(host, [&](Oak::Scene& scene) {
            Oak::GameObject& parent = scene.CreateGameObject("Canvas");
            Oak::RectTransform& rect = parent.GetRectTransform();
            rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
            rect.sizeDelta = {c.width, c.height};
            stage = &parent.CreateChild("Stage");
            stage->AddComponent<StageFit>();
        });
        Oak::Rect shown = Oak::ScreenSpace::RectOf(*stage);
        EXPECT_NEAR(shown.width, 1280.0f * c.scale, 0.01f);
        EXPECT_NEAR(shown.height, 720.0f * c.scale, 0.01f);
        EXPECT_NEAR(shown.x, (c.width - shown.width) / 2.0f, 0.01f);
        EXPECT_NEAR(shown.y, (c.height - shown.height) / 2.0f, 0.01f);
    }
}

TEST(CustomGrid, AsTheListScrollsBothWaysExactlyTheCellsWithinACellOfTheScreenAreOn)
{
    // 250 rows of four; the panel's offset from the top of the screen, scrolled about.
    GridScene scene(700, 1000);
    // The offsets go down, back up and past both ends, in small steps and long jumps, so cells
    // must be switched on as well as off. At 45000 even the last row is above the screen, and at
    // -900 the first is below it; no cell is on in either case.
    for (float offset : {0.0f, 1600.0f, 1655.0f, 1745.0f, 800.0f, 39000.0f, 45000.0f, -500.0f, -900.0f, 0.0f}) {
        SCOPED_TRACE(offset);
        scene.panel->GetRectTransform().anchoredPosition.y = offset;
        scene.host.RunFrames(1);
        int shown = 0;
        for (std::size_t i = 0; i < scene.panel->ChildCount(); ++i) {
            float y = Oak::ScreenSpace::PositionOf(scene.panel->GetChild(i)).y;
            // Both bounds are exclusive and measured at the cell's centre, one cell size beyond
            // each screen edge.
            bool inSight = y > -150.0f && y < 720.0f + 150.0f;
            ASSERT_EQ(scene.panel->GetChild(i).IsActiveSelf(), inSight) << "cell " << i << " at " << y;
            shown += inSight ? 1 : 0;
        }
        // The band is 1020 high and rows are 160 apart, so at most seven rows fit. Offset 1655
        // reaches that with rows 9 to 15.
        EXPECT_LE(shown, 7 * 4);
    }
}

namespace {

// A scroll view 300 high on the left of the screen, with twelve rows of 100 (a row each
// 100) and a button outside it.
class AutoScroll : public KestrelTest::InputFixture {
public:
    void SetUp() override
    {
        Load([this](Oak::Scene& scene) {
            Oak::GameObject& canvas = scene.CreateGameObject("Canvas");
            canvas.GetRectTransform().Fill();
            view = &Oak::UiBuilder::CreateScrollView(canvas, "View", {400, 300});
            Oak::RectTransform& rect = view->GetRectTransform();
            // The view covers x 100 to 500 and y 200 to 500 on the screen. Its content is 1200
            // high, which leaves 900 to scroll, so a normalized position of 1 is the top and a
            // change of 0.1 is 90 pixels.
            rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
            rect.anchoredPosition = {100, 200};
            Oak::GameObject& content = *view->GetContent();
            content.GetRectTransform().sizeDelta.y = 1200;
            for (int i = 0; i < 12; ++i) {
                Oak::Button& row = Oak::UiBuilder::CreateButton(content, "Row", "Row", {300, 100});
                Oak::RectTransform& rowRect = row.GetRectTransform();
                rowRect.anchorMin = rowRect.anchorMax = {0.5f, 1.0f};
                rowRect.pivot = {0.5f, 1.0f};
                rowRect.anchoredPosition = {0, -100.0f * static_cast<float>(i)};
                rows.push_back(&row);
            }
            // This button hangs from the canvas and not from the content, so focusing it must
            // leave the list alone.
            outside = &Oak::UiBuilder::CreateButton(canvas, "Outside", "Outside");
            follower = &canvas.AddComponent<AutoScrollRect>();
            follower->SetContentField(&content);
            follower->SetScrollRect(view);
        });
    }

    float Bottom(Oak::Component& control) { return Oak::ScreenSpace::RectOf(control.GetGameObject()).y; }

    Oak::ScrollRect* view = nullptr;
    std::vector<Oak::Button*> rows;
    Oak::Button* outside = nullptr;
    AutoScrollRect* follower = nullptr;
};

} // namespace

TEST_F(AutoScroll, AFocusedRowHalfBelowTheViewScrollsItInUntilTenInsideTheEdge)
{
    EXPECT_FLOAT_EQ(view->GetVerticalNormalizedPosition(), 1.0f);
    // Rows run down from the view's top at 500, 100 each: row 3 lies wholly below it.
    Oak::EventSystem::Current().SetSelected(rows[3]);
    float viewBottom = Oak::ScreenSpace::RectOf(view->GetGameObject()).y;
    ASSERT_LT(Bottom(*rows[3]), viewBottom);
    host.RunFrames(1);
    float first = view->GetVerticalNormalizedPosition();
    EXPECT_LT(first, 1.0f) << "moving down";
    // Row 3 has to rise by 110, from a bottom edge at 100 to 210, which ends near 1 - 110 / 900 =
    // 0.878. Staying above 0.9 after one frame shows that the way is not covered at once.
    EXPECT_GT(first, 0.9f) << "a step, not a jump";
    host.RunFrames(120);
    EXPECT_NEAR(Bottom(*rows[3]), viewBottom + 10.0f, 0.5f);
    float settled = view->GetVerticalNormalizedPosition();
    host.RunFrames(30);
    EXPECT_NEAR(view->GetVerticalNormalizedPosition(), settled, 1e-3f) << "stops there";

    // The last row: the view reaches its bottom and goes no further.
    Oak::EventSystem::Current().SetSelected(rows[11]);
    // Fully scrolled, the last row's bottom edge lies on the view's own edge, so the margin of ten
    // cannot be reached. The overlap must then be 0, or the follower would keep asking for more.
    host.RunFrames(600);
    EXPECT_FLOAT_EQ(view->GetVerticalNormalizedPosition(), 0.0f);
    EXPECT_EQ(follower->RectOverlap(Oak::ScreenSpace::RectOf(view->GetGameObject()), Oak::ScreenSpace::RectOf(rows[11]->GetGameObject())), 0.0f)
        << "at 0 nothing more is asked below";
}

TEST_F(AutoScroll, ATouchStopsTheFollowingUntilAKeyOrButtonIsHeldAndOtherControlsNeverScroll)
{
    Oak::EventSystem::Current().SetSelected(outside);
    host.RunFrames(30);
    EXPECT_FLOAT_EQ(view->GetVerticalNormalizedPosition(), 1.0f) << "not a row of the content";

    // The touch lands to the right of the view, so it is not a drag of the list that stops the
    // following.
    Post(Oak::PlatformEvent::Pointer(Oak::PlatformEvent::Type::PointerDown, 3, 1000, 600));
    host.RunFrames(1);
    EXPECT_FALSE(follower->IsAutoScrolling());
    Oak::EventSystem::Current().SetSelected(rows[5]);
    Post(Oak::PlatformEvent::Pointer(Oak::PlatformEvent::Type::PointerUp, 3, 1000, 600));
    host.RunFrames(30);
    EXPECT_FLOAT_EQ(view->GetVerticalNormalizedPosition(), 1.0f) << "still standing aside after the touch";

    // The pad's bottom face button (bound to B) is held for a frame.
    Post(Oak::PlatformEvent::KeyDown(static_cast<int>(Oak::KeyCode::JoystickButton0)));
    host.RunFrames(1);
    Post(Oak::PlatformEvent::KeyUp(static_cast<int>(Oak::KeyCode::JoystickButton0)));
    host.RunFrames(1);
    // The following stays on after the button is released, and row 5, selected earlier, is now
    // scrolled towards.
    EXPECT_TRUE(follower->IsAutoScrolling());
    EXPECT_LT(view->GetVerticalNormalizedPosition(), 1.0f);
}

TEST(VersionNumber, ShowsVBeforeTheVersionOfTheBuild)
{
    Oak::TestHost host;
    Oak::Text* text = nullptr;
    KestrelTest::LoadInputScene(host, [&text](Oak::Scene& scene) {
        Oak::GameObject& label = scene.CreateGameObject("Version");
        text = &label.AddComponent<Oak::Text>();
        label.AddComponent<VersionNumber>();
    });
    // An empty version would let a bare "v" pass the comparison below.
    ASSERT_FALSE(Oak::Application::Version().empty());
    std::string expected = "v";
    expected += Oak::Application::Version();
    EXPECT_EQ(text->GetText(), expected);
}
