/*
 * Builds the ROM folder browser: roots, path and folder list on the left, the count, fill bar and
 * confirm button on the right. Everything visible hangs under a stage laid out in fixed 1280x720
 * coordinates. Build leaves the path, count and folder list empty and hands them to the RomLocator
 * on the canvas, together with MakeFolderButton for the list's entries. A press on such an entry
 * goes to its own RomLocatorPathButton.
 */
#include "scenes/RomLocatorScene.h"

#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "scenes/ScreenLayout.h"
#include "ui/AutoScrollRect.h"
#include "ui/CustomGrid.h"
#include "ui/RomLocator.h"
#include "ui/RomLocatorPathButton.h"
#include "ui/StageFit.h"
#include "ui/VersionNumber.h"

using ScreenLayout::PlaceTopLeft;

namespace {

constexpr float MARGIN = 48.0f;
constexpr float LIST_WIDTH = 760.0f;
constexpr float FOLDER_BUTTON_HEIGHT = 56.0f;

// Makes one entry of the folder list; the RomLocatorPathButton returned sits on the button's own
// object, so the click handler's reference to it lasts as long as the button does.
RomLocatorPathButton& MakeFolderButton(Oak::GameObject& list)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Button& button = Oak::UiBuilder::CreateButton(list, "Folder", "");
    Oak::GameObject& object = button.GetGameObject();
    auto& path = object.AddComponent<RomLocatorPathButton>();
    // The label is looked up among the button's children. If there is none, the styling is skipped
    // and SetPathText gets null.
    Oak::Text* label = object.GetComponentInChildren<Oak::Text>();
    if (label) {
        label->Style().size = theme.bodySize;
        label->Style().alignment = Oak::TextAlignment::Left;
    }
    path.SetPathText(label);
    button.OnClick().Add([&path] { path.OnClick(); });
    return path;
}

} // namespace

void RomLocatorScene::Build(Oak::Scene& scene, const std::vector<std::string>& leadingRoots)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateScreenCanvas(scene, "Canvas");
    // Laid out at 1280x720; the stage keeps it whole in a window of another shape.
    Oak::GameObject& stage = canvas.CreateChild("Stage");
    stage.AddComponent<StageFit>();

    Oak::Text& title = Oak::UiBuilder::CreateText(stage, "Title", "Where are your games?", theme.titleSize, {}, true);
    PlaceTopLeft(title.GetGameObject(), MARGIN, 32.0f, 1000.0f, 56.0f);
    Oak::Text& hint = Oak::UiBuilder::CreateText(stage, "Hint",
                                                 "Open the folder that holds your ROM sets (zip or 7z archives). Every folder you open is counted.",
                                                 theme.smallSize, {}, false);
    hint.Style().color = theme.textDim;
    PlaceTopLeft(hint.GetGameObject(), MARGIN, 92.0f, 1180.0f, 30.0f);

    // Left: where to look.
    Oak::GameObject& browser = Oak::UiBuilder::CreatePanel(stage, "Browser", {});
    PlaceTopLeft(browser, MARGIN, 136.0f, LIST_WIDTH, 540.0f);
    Oak::Dropdown& roots = Oak::UiBuilder::CreateDropdown(browser, "Roots");
    PlaceTopLeft(roots.GetGameObject(), 16.0f, 16.0f, LIST_WIDTH - 32.0f, static_cast<float>(theme.controlHeight));
    Oak::Text& path = Oak::UiBuilder::CreateText(browser, "Path", "", theme.smallSize, {}, false);
    path.Style().color = theme.textDim;
    path.SetOverflow(Oak::TextOverflow::Ellipsis);
    PlaceTopLeft(path.GetGameObject(), 20.0f, 92.0f, LIST_WIDTH - 40.0f, 28.0f);
    Oak::ScrollRect& scroll = Oak::UiBuilder::CreateScrollView(browser, "Folders", {LIST_WIDTH - 32.0f, 396.0f});
    // Ends at 128 + 396 = 524, which leaves the same 16 units below the list as at its sides in
    // the 540 high panel.
    PlaceTopLeft(scroll.GetGameObject(), 16.0f, 128.0f, LIST_WIDTH - 32.0f, 396.0f);
    Oak::GameObject& folders = *scroll.GetContent();
    auto& grid = folders.AddComponent<CustomGrid>();
    // 700 wide in a view of 728: the 28 left over hold the two borders of 4 and 20 more, and a
    // second column can never fit, so the folders form a single list.
    grid.CellSize = Oak::Vector2{LIST_WIDTH - 60.0f, FOLDER_BUTTON_HEIGHT};
    grid.Border = Oak::Vector2{4.0f, 4.0f};
    grid.MinSpacing = Oak::Vector2{4.0f, 6.0f};
    auto& follow = scroll.GetGameObject().AddComponent<AutoScrollRect>();
    follow.SetContentField(&folders);
    follow.SetScrollRect(&scroll);

    // Right: what is there, and the way on.
    Oak::GameObject& summary = Oak::UiBuilder::CreatePanel(stage, "Summary", {});
    // Takes what the browser leaves: x = 48 + 760 + 32 = 840 and width 1280 - 96 - 760 - 32 = 392,
    // ending at 1232, one MARGIN from the stage's right edge.
    PlaceTopLeft(summary, MARGIN + LIST_WIDTH + 32.0f, 136.0f, 1280.0f - 2 * MARGIN - LIST_WIDTH - 32.0f, 540.0f);
    // sizeDelta is the real width only because PlaceTopLeft puts both anchors on one point. Under
    // PlaceStretched it would hold the negative sum of the margins, and the widths below would
    // come out wrong.
    float summaryWidth = summary.GetRectTransform().sizeDelta.x;
    Oak::Text& count = Oak::UiBuilder::CreateText(summary, "Count", "", theme.bodySize, {}, true);
    PlaceTopLeft(count.GetGameObject(), 24.0f, 32.0f, summaryWidth - 48.0f, 40.0f);
    Oak::GameObject& barBack = summary.CreateChild("FillBarBack");
    PlaceTopLeft(barBack, 24.0f, 88.0f, summaryWidth - 48.0f, 20.0f);
    barBack.AddComponent<Oak::Image>().SetColor(theme.control);
    Oak::GameObject& barFill = barBack.CreateChild("FillBar");
    // Spans the whole track at first, so the bar looks full until the image given to the locator
    // below is changed.
    barFill.GetRectTransform().Fill();
    auto& fill = barFill.AddComponent<Oak::Image>();
    fill.SetColor(theme.accent);
    Oak::Text& explain = Oak::UiBuilder::CreateText(summary, "Explain",
                                                    "The bar shows how much of the supported catalogue this folder holds.", theme.smallSize, {}, false);
    explain.Style().color = theme.textDim;
    explain.SetWrap(true);
    PlaceTopLeft(explain.GetGameObject(), 24.0f, 124.0f, summaryWidth - 48.0f, 90.0f);
    Oak::Button& confirm = Oak::UiBuilder::CreateButton(summary, "Confirm", "Use this folder");
    // Counted up from the panel's foot, so the button keeps 24 units below it whatever the theme's
    // control height.
    PlaceTopLeft(confirm.GetGameObject(), 24.0f, 540.0f - 24.0f - theme.controlHeight, summaryWidth - 48.0f, static_cast<float>(theme.controlHeight));

    Oak::Text& version = Oak::UiBuilder::CreateText(stage, "Version", "", theme.smallSize, {}, false);
    version.Style().color = theme.textDim;
    version.Style().alignment = Oak::TextAlignment::Right;
    PlaceTopLeft(version.GetGameObject(), 1280.0f - MARGIN - 200.0f, 690.0f, 200.0f, 24.0f);
    version.GetGameObject().AddComponent<VersionNumber>();

    auto& locator = canvas.AddComponent<RomLocator>();
    // The order has to match the fields of the controls structure. `path` and `count` are both
    // texts, so swapping them would still compile and show each in the other's place.
    locator.SetControls({&path, &count, &folders, &confirm, &roots, &fill});
    locator.SetButtonTemplate(&MakeFolderButton);
    // May be empty, as it is when the scene is built through SceneRegistry.
    locator.SetLeadingRoots(leadingRoots);
}
