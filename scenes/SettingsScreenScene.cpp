/*
 * Builds the settings popup: a shaded panel with three pages (system settings, game filters and
 * controls) laid over each other. Tables of rows describe the first two pages; the helpers turn
 * each row into a button or toggle and attach the component that ties it to its setting.
 * PlaceInColumns puts the rows in two columns, and each page ends up as a SettingsPageSubMenu that
 * knows which control to select first. The SettingsMenu on the canvas is created before the pages,
 * because their buttons call it, and receives the finished pages at the end.
 */
#include "scenes/SettingsScreenScene.h"

#include "catalogue/FilterCategories.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/Image.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiBuilder.h"
#include "input/RemapControlsPage.h"
#include "input/SettingsRemapButton.h"
#include "scenes/RemapButtonScene.h"
#include "ui/SettingsButtonFilterToggle.h"
#include "ui/SettingsButtonIntList.h"
#include "ui/SettingsButtonIntToggle.h"
#include "ui/SettingsPageSubMenu.h"

#include <utility>
#include <vector>

namespace {

constexpr float PANEL_WIDTH = 1040.0f;
// From near the top, leaving the band along the bottom to the slot strip of an online game.
constexpr float PANEL_TOP = 30.0f;
constexpr float PANEL_HEIGHT = 616.0f;
constexpr float PADDING = 32.0f;
constexpr float FOOTER_PADDING = 24.0f;
constexpr float TITLE_HEIGHT = 56.0f;
constexpr float ROW_HEIGHT = 52.0f;
constexpr float ROW_GAP = 8.0f;
// The first row starts below the title: 32 + 56 + 16 = 104.
constexpr float PAGE_TOP = PADDING + TITLE_HEIGHT + 16.0f;
// Two columns and three equal gaps (left, middle, right) fill the panel: (1040 - 96) / 2 = 472.
constexpr float COLUMN_WIDTH = (PANEL_WIDTH - 3 * PADDING) / 2;
constexpr float BUTTON_WIDTH = 240.0f;

struct ListRow {
    const char* label;
    LocalSettingType setting;
    std::vector<std::string> values;
};

struct ToggleRow {
    const char* label;
    LocalSettingType setting;
};

struct FilterRow {
    const char* label;
    FilterCategories category;
};

// These come before the toggles on the page and must all fit in its first column, since
// BuildSystemPage chains them by up and down there.
const ListRow SYSTEM_LISTS[] = {
    {"Picture shape", LocalSettingType::SettingAspectRatio, {"Original", "Full screen", "Whole pixels", "16:9", "4:3"}},
    {"Shader", LocalSettingType::SettingShader, {"Plain", "CRT", "LCD"}},
};

// Two of the five follow the two lists in the left column of four; the other three go to the right
// column.
const ToggleRow SYSTEM_TOGGLES[] = {
    {"Smooth the picture", LocalSettingType::SettingSmoothTexture},
    {"Mute the sound", LocalSettingType::SettingMuteAudio},
    {"Show the debug overlay", LocalSettingType::SettingDisplayDebug},
    {"Show the network panel (F3)", LocalSettingType::SettingNetworkPanel},
    {"Filter the online rooms too", LocalSettingType::SettingFilterLobbies},
};

// With the two switches below, these make 14 rows and exactly fill two columns of seven. A
// fifteenth would land in a third column at x = 32 + 2 * 504 = 1040, outside the panel.
const FilterRow GENRES[] = {
    {"Versus fighters", FilterCategories::VersusFighters},
    {"Beat 'em ups", FilterCategories::BeatEmUp},
    {"Shoot 'em ups", FilterCategories::ShootEmUp},
    {"Platformers", FilterCategories::Platformers},
    {"Sports", FilterCategories::Sports},
    {"Driving", FilterCategories::Driving},
    {"Puzzle", FilterCategories::Puzzle},
    {"Breakout", FilterCategories::Breakout},
    {"Maze", FilterCategories::Maze},
    {"Gun games", FilterCategories::Gun},
    {"Mini games", FilterCategories::MiniGames},
    {"Rhythm", FilterCategories::Rhythm},
};

const ToggleRow FILTER_SWITCHES[] = {
    {"Only the classics", LocalSettingType::FilterClassics},
    {"Only games for several players", LocalSettingType::FilterMulti},
};

// By the top-left corner, in the panel's layout units.
void Place(Oak::GameObject& object, float x, float y, float width, float height)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    // Anchors and pivot all sit at the parent's top-left corner. Heights count upwards there, so y
    // is negated to let callers measure downwards.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 1.0f};
    rect.anchoredPosition = {x, -y};
    rect.sizeDelta = {width, height};
}

// Slot `index` of a page laid out in two columns of `perColumn` rows.
void PlaceInColumns(Oak::GameObject& object, int index, int perColumn)
{
    // Fills the left column from the top before the right one. With seven per column, index 9
    // gives column 1, row 2: x = 32 + 504 = 536 and y = 104 + 2 * 60 = 224.
    int column = index / perColumn;
    int row = index % perColumn;
    Place(object, PADDING + static_cast<float>(column) * (COLUMN_WIDTH + PADDING), PAGE_TOP + static_cast<float>(row) * (ROW_HEIGHT + ROW_GAP),
          COLUMN_WIDTH, ROW_HEIGHT);
}

Oak::GameObject& MakePage(Oak::GameObject& panel, const char* name)
{
    Oak::GameObject& page = panel.CreateChild(name);
    // A page covers the whole panel, so the panel's measures and Place's coordinates hold
    // unchanged for the controls inside it.
    page.GetRectTransform().Fill();
    return page;
}

// A row that steps its list on a click (forward) and with the stick or arrows (both ways).
Oak::Button& AddList(Oak::GameObject& page, const ListRow& row)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Button& button = Oak::UiBuilder::CreateButton(page, row.label, row.label);
    // Relies on CreateButton having made a label, as the pointer is used without a check. The
    // label becomes the setting's name on the left, and a second text shows the value on the
    // right.
    Oak::Text& name = *Oak::UiBuilder::LabelOf(button.GetGameObject());
    name.Style().alignment = Oak::TextAlignment::Left;
    name.Style().bold = false;
    Oak::Text& value = Oak::UiBuilder::CreateText(button.GetGameObject(), "Value", "", theme.bodySize, {}, true);
    value.GetRectTransform().Fill();
    // After Fill the size is relative to the button, so a negative width makes the text narrower
    // than the button by twice the theme's spacing.
    value.GetRectTransform().sizeDelta = {-2.0f * theme.spacing, 0.0f};
    value.Style().alignment = Oak::TextAlignment::Right;
    value.Style().color = theme.accent;
    auto& list = button.GetGameObject().AddComponent<SettingsButtonIntList>();
    list.SetUp(row.setting, row.values, &value);
    // The handler holds a reference to the component on the same button, so that component must
    // stay in place for as long as the button can be clicked.
    button.OnClick().Add([&list] { list.OnNext(); });
    return button;
}

Oak::Toggle& AddIntToggle(Oak::GameObject& page, const ToggleRow& row)
{
    Oak::Toggle& toggle = Oak::UiBuilder::CreateToggle(page, row.label, row.label);
    // The component gets both the setting and the toggle, so nothing needs to be wired up here for
    // a change of the toggle.
    toggle.GetGameObject().AddComponent<SettingsButtonIntToggle>().SetUp(row.setting, &toggle);
    return toggle;
}

Oak::Toggle& AddFilterToggle(Oak::GameObject& page, const FilterRow& row)
{
    Oak::Toggle& toggle = Oak::UiBuilder::CreateToggle(page, row.label, row.label);
    toggle.GetGameObject().AddComponent<SettingsButtonFilterToggle>().SetUp(row.category, &toggle);
    return toggle;
}

// Bottom right of the panel, `fromRight` buttons in from the right edge.
Oak::Button& AddFooterButton(Oak::GameObject& parent, const char* name, const char* label, int fromRight)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Button& button = Oak::UiBuilder::CreateButton(parent, name, label);
    // Counts from the right margin: button 0 starts at 1040 - 32 - 240 = 768, and button 1 one
    // button and one spacing further left, at 528 less the spacing.
    float x = PANEL_WIDTH - PADDING - static_cast<float>(fromRight + 1) * BUTTON_WIDTH - static_cast<float>(fromRight) * theme.spacing;
    Place(button.GetGameObject(), x, PANEL_HEIGHT - FOOTER_PADDING - theme.controlHeight, BUTTON_WIDTH, theme.controlHeight);
    return button;
}

SettingsPageSubMenu& BuildSystemPage(Oak::GameObject& panel, SettingsMenu& menu)
{
    Oak::GameObject& page = MakePage(panel, "SystemSettings");
    constexpr int PER_COLUMN = 4;
    int index = 0;
    std::vector<Oak::Button*> lists;
    for (const ListRow& row : SYSTEM_LISTS) {
        Oak::Button& button = AddList(page, row);
        PlaceInColumns(button.GetGameObject(), index++, PER_COLUMN);
        lists.push_back(&button);
    }
    // Collects the left column from top to bottom, starting with the lists; it is used below to
    // find each list's neighbours.
    std::vector<Oak::Selectable*> column(lists.begin(), lists.end());
    for (const ToggleRow& row : SYSTEM_TOGGLES) {
        Oak::Toggle& toggle = AddIntToggle(page, row);
        PlaceInColumns(toggle.GetGameObject(), index, PER_COLUMN);
        // Tests the toggle's own index, then counts on whether or not it passes. Indexes 2 and 3
        // join the left column; 4 to 6 are in the right one and stay out.
        if (index++ < PER_COLUMN) {
            column.push_back(&toggle);
        }
    }
    // Left and right step a list; only up and down leave it.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        Oak::Navigation navigation;
        navigation.mode = Oak::Navigation::Mode::Explicit;
        // For the second list, up is the first list and down is column[2], the first toggle. The
        // top list has nothing above it. Left and right are not set, which keeps the selection on
        // the list while its value changes.
        navigation.up = i > 0 ? column[i - 1] : nullptr;
        navigation.down = i + 1 < column.size() ? column[i + 1] : nullptr;
        lists[i]->SetNavigation(navigation);
    }
    // Needs at least one entry in SYSTEM_LISTS, as front() on an empty vector is undefined.
    Oak::Selectable* first = lists.front();
    // Footer place 1, because place 0 belongs to the Close button that Build puts on the panel
    // itself.
    Oak::Button& logOut = AddFooterButton(page, "LogOut", "Log out", 1);
    logOut.OnClick().Add([&menu] { menu.LogOut(); });
    auto& sub = page.AddComponent<SettingsPageSubMenu>();
    sub.SetInitialSelection(first);
    return sub;
}

SettingsPageSubMenu& BuildFilterPage(Oak::GameObject& panel)
{
    Oak::GameObject& page = MakePage(panel, "RomFilters");
    constexpr int PER_COLUMN = 7;
    int index = 0;
    Oak::Selectable* first = nullptr;
    for (const FilterRow& row : GENRES) {
        Oak::Toggle& toggle = AddFilterToggle(page, row);
        PlaceInColumns(toggle.GetGameObject(), index++, PER_COLUMN);
        // Keeps the first toggle made, the top of the left column, as the page's initial
        // selection.
        first = first ? first : &toggle;
    }
    for (const ToggleRow& row : FILTER_SWITCHES) {
        // Continues the genres' count: indexes 12 and 13 take the last two places of the right
        // column.
        PlaceInColumns(AddIntToggle(page, row).GetGameObject(), index++, PER_COLUMN);
    }
    auto& sub = page.AddComponent<SettingsPageSubMenu>();
    sub.SetInitialSelection(first);
    return sub;
}

// A row that shows the key bound to a channel and captures a new one when clicked.
Oak::Button& AddRemapRow(Oak::GameObject& page, OakInputBinding::Channel channel)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    // Asks RemapButtonScene for the channel's name, so this row and that scene use the same
    // wording.
    const char* label = RemapButtonScene::ChannelLabel(channel);
    Oak::Button& button = Oak::UiBuilder::CreateButton(page, std::string("Remap") + label, label);
    Oak::Text& name = *Oak::UiBuilder::LabelOf(button.GetGameObject());
    name.Style().alignment = Oak::TextAlignment::Left;
    Oak::Text& key = Oak::UiBuilder::CreateText(button.GetGameObject(), "Key", "", theme.bodySize, {}, false);
    key.GetRectTransform().Fill();
    key.GetRectTransform().sizeDelta = {-2.0f * theme.spacing, 0.0f};
    key.Style().alignment = Oak::TextAlignment::Right;
    key.Style().color = theme.accent;
    auto& remap = button.GetGameObject().AddComponent<SettingsRemapButton>();
    // The key text is created empty; the component is given it together with the channel whose
    // binding it shows.
    remap.SetUp(channel, &key);
    button.OnClick().Add([&remap] { remap.OnClick(); });
    return button;
}

// The joypad's buttons as the game sees them, one round picture each.
struct ExampleButton {
    const char* label;
    ELibRetroChannel bit;
};

const ExampleButton EXAMPLES[] = {
    {"B", ELibRetroChannel::B}, {"A", ELibRetroChannel::A},   {"Y", ELibRetroChannel::Y},          {"X", ELibRetroChannel::X},
    {"L", ELibRetroChannel::L1}, {"R", ELibRetroChannel::R1}, {"Start", ELibRetroChannel::Start}, {"Select", ELibRetroChannel::Select},
};

std::vector<RemapControlsPage::RemapPageButtonEntry> AddExamples(Oak::GameObject& page)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    constexpr float SIZE = 72.0f;
    Oak::Text& caption = Oak::UiBuilder::CreateText(page, "ExamplesCaption", "Buttons this game uses", theme.smallSize, {}, false);
    caption.Style().color = theme.textDim;
    // Starts below five rows: 104 + 5 * 60 = 404, while the fifth row ends at 396. The 5 must
    // match PER_COLUMN in BuildRemapPage, or the caption and circles would run into the rows.
    Place(caption.GetGameObject(), PADDING, PAGE_TOP + 5 * (ROW_HEIGHT + ROW_GAP), PANEL_WIDTH - 2 * PADDING, 28.0f);
    std::vector<RemapControlsPage::RemapPageButtonEntry> entries;
    float x = PADDING;
    for (const ExampleButton& example : EXAMPLES) {
        Oak::Image& circle = Oak::UiBuilder::CreateImage(page, std::string("Example") + example.label, {}, Oak::UiArt::Current().Circle());
        circle.SetColor(theme.control);
        // The circles only show something, so they must not take clicks.
        circle.SetRaycastTarget(false);
        Place(circle.GetGameObject(), x, PAGE_TOP + 5 * (ROW_HEIGHT + ROW_GAP) + 36.0f, SIZE, SIZE);
        Oak::Text& letter = Oak::UiBuilder::CreateText(circle.GetGameObject(), "Label", example.label, theme.smallSize, {}, true);
        letter.GetRectTransform().Fill();
        letter.Style().alignment = Oak::TextAlignment::Center;
        // Pairs the channel with the circle's object. The letter is a child of the circle, so
        // hiding or showing that object covers both.
        entries.push_back({example.bit, &circle.GetGameObject()});
        x += SIZE + theme.spacing * 2;
    }
    return entries;
}

SettingsPageSubMenu& BuildRemapPage(Oak::GameObject& panel, SettingsMenu& menu)
{
    Oak::GameObject& page = MakePage(panel, "RemapControls");
    constexpr int PER_COLUMN = 5;
    Oak::Selectable* first = nullptr;
    // Casts each number to a channel, which needs the channels to run from 0 to COUNT - 1 without
    // gaps. Two columns of five hold at most ten rows.
    for (std::size_t i = 0; i < OakInputBinding::COUNT; ++i) {
        Oak::Button& row = AddRemapRow(page, static_cast<OakInputBinding::Channel>(i));
        PlaceInColumns(row.GetGameObject(), static_cast<int>(i), PER_COLUMN);
        first = first ? first : &row;
    }
    // AddExamples also creates the pictures on the page; its result tells the page component which
    // picture stands for which button.
    page.AddComponent<RemapControlsPage>().SetEntries(AddExamples(page));
    Oak::Button& reset = AddFooterButton(page, "ResetControls", "Reset controls", 1);
    reset.OnClick().Add([&menu] { menu.ResetControls(); });
    auto& sub = page.AddComponent<SettingsPageSubMenu>();
    sub.SetInitialSelection(first);
    return sub;
}

} // namespace

void SettingsScreenScene::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "Canvas");
    Oak::GameObject& shade = Oak::UiBuilder::CreateShade(canvas, "Shade");
    Oak::GameObject& panel = Oak::UiBuilder::CreateDialogPanel(shade, "Panel", {PANEL_WIDTH, PANEL_HEIGHT});
    Oak::RectTransform& panelRect = panel.GetRectTransform();
    // Hangs the panel from the middle of the shade's top edge, so it keeps its distance from the
    // top whatever the height.
    panelRect.anchorMin = panelRect.anchorMax = panelRect.pivot = {0.5f, 1.0f};
    panelRect.anchoredPosition = {0.0f, -PANEL_TOP};

    Oak::Text& title = Oak::UiBuilder::CreateText(panel, "Title", "", theme.titleSize, {}, true);
    Place(title.GetGameObject(), PADDING, PADDING, PANEL_WIDTH - 2 * PADDING, TITLE_HEIGHT);

    // Must exist before the pages: their Log out and Reset controls handlers keep a reference to
    // it.
    auto& menu = canvas.AddComponent<SettingsMenu>();
    SettingsPageSubMenu& system = BuildSystemPage(panel, menu);
    SettingsPageSubMenu& filters = BuildFilterPage(panel);
    SettingsPageSubMenu& remap = BuildRemapPage(panel, menu);
    // Belongs to the panel rather than to a page, so it is there whichever page is shown and
    // closes them all the same way.
    Oak::Button& close = AddFooterButton(panel, "Close", "Close", 0);
    close.OnClick().Add([&menu] { menu.CloseAndApply(); });

    // Comes after the pages are built, since the menu needs their addresses. Each page is paired
    // with its title, and the empty title text is handed over along with the shade.
    menu.SetUp({SettingsMenu::SettingConfig{"Settings", &system}, SettingsMenu::SettingConfig{"Game filters", &filters},
                SettingsMenu::SettingConfig{"Controls", &remap}},
               &title, &shade);
}
