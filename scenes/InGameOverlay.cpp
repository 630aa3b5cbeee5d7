/*
 * Builds the pause menu and the slot strip of the game screen. The menu is a column of buttons
 * whose panel height follows from the number of rows, with one row more when the scene has a game
 * to leave. The strip has a canvas of its own. Once the widgets exist, pointers to them go to
 * InGameMenu and SlotPositionTracker, and only the leave button gets its click handler here.
 */
#include "scenes/InGameOverlay.h"

#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"
#include "ui/InGameMenu.h"
#include "ui/LeaveGameButton.h"
#include "ui/SlotPositionTracker.h"

#include <string>
#include <vector>

namespace {

constexpr float BUTTON_WIDTH = 360.0f;
constexpr float TITLE_HEIGHT = 56.0f;
// The rows present with or without a game. As rows count from 0, this is also the index of the
// leave button's row.
constexpr int BUTTON_COUNT = 4;
constexpr int SLOT_COUNT = 4;
constexpr float SLOT_WIDTH = 220.0f;
constexpr float SLOT_HEIGHT = 40.0f;
// Around and between the slots, and below the strip: it stays low, under the settings panel.
constexpr float STRIP_PADDING = 8.0f;

// Button `row` of the column, counted from the top under the title.
Oak::Button& AddRow(Oak::GameObject& panel, int row, const char* name, const char* label)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Button& button = Oak::UiBuilder::CreateButton(panel, name, label, {BUTTON_WIDTH, theme.controlHeight});
    Oak::RectTransform& rect = button.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1.0f};
    // Negative because y runs upwards from the panel's top. With a spacing of 10 and a control
    // height of 40, row 0 starts 76 below the top and row 2 starts 176 below it.
    rect.anchoredPosition = {0.0f, -(theme.spacing * 2 + TITLE_HEIGHT + static_cast<float>(row) * (theme.controlHeight + theme.spacing))};
    return button;
}

// The game the scene plays, if it has one.
EmulatorCore* FindGame(Oak::Scene& scene)
{
    // Looks at the root objects only, not at their children, and takes the first match. GameScene
    // puts the core on its root object "Game".
    for (std::size_t i = 0; i < scene.RootCount(); ++i) {
        if (auto* game = scene.GetRoot(i).GetComponent<EmulatorCore>()) {
            return game;
        }
    }
    return nullptr;
}

// The slot strip along the bottom edge, one button per slot of a full room. It has a root
// of its own drawn over the popups, so that it stays in sight and in reach while the
// settings are open; hidden, it lets the pointer through.
void AddSlotStrip(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "SlotStripCanvas");
    canvas.AddComponent<Oak::Overlay>();
    // One padding before each slot and one after the last: 4 * 220 + 5 * 8 = 920.
    float width = SLOT_COUNT * SLOT_WIDTH + (SLOT_COUNT + 1) * STRIP_PADDING;
    Oak::GameObject& strip = Oak::UiBuilder::CreatePanel(canvas, "SlotStrip", {width, SLOT_HEIGHT + 2 * STRIP_PADDING});
    Oak::RectTransform& rect = strip.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.0f};
    rect.anchoredPosition = {0.0f, STRIP_PADDING};
    // Parallel lists: index i is the same slot in both.
    std::vector<Oak::Button*> buttons;
    std::vector<Oak::Text*> texts;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        Oak::Button& button = Oak::UiBuilder::CreateButton(strip, "Slot" + std::to_string(i), "-", {SLOT_WIDTH, SLOT_HEIGHT});
        Oak::RectTransform& slot = button.GetRectTransform();
        slot.anchorMin = slot.anchorMax = slot.pivot = {0.0f, 0.5f};
        // Left edges at 8, 236, 464 and 692; the last slot ends at 912, one padding short of the
        // strip's 920.
        slot.anchoredPosition = {STRIP_PADDING + static_cast<float>(i) * (SLOT_WIDTH + STRIP_PADDING), 0.0f};
        std::string position = "P";
        // Shown counting from 1, while the object names and the list indices count from 0.
        position += std::to_string(i + 1);
        Oak::Text& player = Oak::UiBuilder::CreateText(button.GetGameObject(), "Position", position, theme.smallSize, {}, true);
        player.GetRectTransform().Fill();
        player.GetRectTransform().sizeDelta = {-2.0f * theme.spacing, 0.0f};
        player.Style().color = theme.accent;
        buttons.push_back(&button);
        // The button's own label, which starts as "-", and not the position text made above, which
        // stays as it is.
        texts.push_back(Oak::UiBuilder::LabelOf(button.GetGameObject()));
    }
    strip.AddComponent<SlotPositionTracker>().SetSlots(std::move(buttons), std::move(texts));
}

} // namespace

void InGameOverlay::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "InGameCanvas");
    // Null in a scene without a game; the leave row and its handler then drop out.
    EmulatorCore* game = FindGame(scene);
    const int rows = BUTTON_COUNT + (game ? 1 : 0);
    // Has to agree with the offsets in AddRow. With a spacing of 10, a control height of 40 and
    // five rows it gives 30 + 56 + 250 = 336; the last row ends at 316, so two spacings stay free
    // below it.
    float height = theme.spacing * 3 + TITLE_HEIGHT + static_cast<float>(rows) * (theme.controlHeight + theme.spacing);
    Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(canvas, "InGameMenu", {BUTTON_WIDTH + 4 * theme.spacing, height});

    Oak::Text& title = Oak::UiBuilder::CreateText(panel, "Title", "Paused", theme.headingSize, {BUTTON_WIDTH, TITLE_HEIGHT}, true);
    title.Style().alignment = Oak::TextAlignment::Center;
    Oak::RectTransform& titleRect = title.GetRectTransform();
    titleRect.anchorMin = titleRect.anchorMax = titleRect.pivot = {0.5f, 1.0f};
    titleRect.anchoredPosition = {0.0f, -theme.spacing * 1.5f};

    // The primary button joins the game or switches to watching; each look is a label.
    Oak::Button& primary = AddRow(panel, 0, "Primary", "Join the game");
    // The label CreateButton made serves as the join look. The watch look is a second text over
    // the same button, and the menu gets both objects so that it can switch between them.
    Oak::GameObject& joinLook = Oak::UiBuilder::LabelOf(primary.GetGameObject())->GetGameObject();
    Oak::Text& spectateLook = Oak::UiBuilder::CreateText(primary.GetGameObject(), "SpectateLabel", "Watch instead", theme.bodySize, {}, true);
    spectateLook.GetRectTransform().Fill();
    spectateLook.Style().alignment = Oak::TextAlignment::Center;
    Oak::Button& nextSlot = AddRow(panel, 1, "NextSlot", "Next free slot");
    Oak::Button& settings = AddRow(panel, 2, "Settings", "Settings");
    Oak::Button& remap = AddRow(panel, 3, "Controls", "Controls");
    Oak::Button* leave = nullptr;
    if (game) {
        leave = &AddRow(panel, BUTTON_COUNT, "Leave", "Back to the menu");
        // The speaker is searched for below the game's object, where GameScene adds it as a child;
        // without a window it adds none.
        auto& leaving = leave->GetGameObject().AddComponent<LeaveGameButton>(*game, game->GetGameObject().GetComponentInChildren<Libretro::Speaker>());
        leave->OnClick().Add([&leaving] { leaving.Leave(); });
    }

    AddSlotStrip(scene);
    auto& menu = canvas.AddComponent<InGameMenu>();
    // Filled by position: the buttons share one type, so a changed order would compile and tie
    // them to the wrong actions. `leave` is null when there is no game.
    menu.SetControls({panel.GetComponent<Oak::AnimationPlayer>(), &primary, &nextSlot, &settings, &remap, leave, &joinLook, &spectateLook.GetGameObject()});
}
