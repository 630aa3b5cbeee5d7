#include "scenes/InGameOverlay.h"

#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "ui/InGameMenu.h"

namespace {

constexpr float BUTTON_WIDTH = 360.0f;
constexpr float TITLE_HEIGHT = 56.0f;
constexpr int BUTTON_COUNT = 4;

// Button `row` of the column, counted from the top under the title.
Oak::Button& AddRow(Oak::GameObject& panel, int row, const char* name, const char* label)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Button& button = Oak::UiBuilder::CreateButton(panel, name, label, {BUTTON_WIDTH, theme.controlHeight});
    Oak::RectTransform& rect = button.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1.0f};
    rect.anchoredPosition = {0.0f, -(theme.spacing * 2 + TITLE_HEIGHT + static_cast<float>(row) * (theme.controlHeight + theme.spacing))};
    return button;
}

} // namespace

void InGameOverlay::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "InGameCanvas");
    float height = theme.spacing * 3 + TITLE_HEIGHT + BUTTON_COUNT * (theme.controlHeight + theme.spacing);
    Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(canvas, "InGameMenu", {BUTTON_WIDTH + 4 * theme.spacing, height});

    Oak::Text& title = Oak::UiBuilder::CreateText(panel, "Title", "Paused", theme.headingSize, {BUTTON_WIDTH, TITLE_HEIGHT}, true);
    title.Style().alignment = Oak::TextAlignment::Center;
    Oak::RectTransform& titleRect = title.GetRectTransform();
    titleRect.anchorMin = titleRect.anchorMax = titleRect.pivot = {0.5f, 1.0f};
    titleRect.anchoredPosition = {0.0f, -theme.spacing * 1.5f};

    // The primary button joins the game or switches to watching; each look is a label.
    Oak::Button& primary = AddRow(panel, 0, "Primary", "Join the game");
    Oak::GameObject& joinLook = Oak::UiBuilder::LabelOf(primary.GetGameObject())->GetGameObject();
    Oak::Text& spectateLook = Oak::UiBuilder::CreateText(primary.GetGameObject(), "SpectateLabel", "Watch instead", theme.bodySize, {}, true);
    spectateLook.GetRectTransform().Fill();
    spectateLook.Style().alignment = Oak::TextAlignment::Center;
    Oak::Button& nextSlot = AddRow(panel, 1, "NextSlot", "Next free slot");
    Oak::Button& settings = AddRow(panel, 2, "Settings", "Settings");
    Oak::Button& remap = AddRow(panel, 3, "Controls", "Controls");

    auto& menu = canvas.AddComponent<InGameMenu>();
    menu.SetControls({panel.GetComponent<Oak::AnimationPlayer>(), &primary, &nextSlot, &settings, &remap, &joinLook, &spectateLook.GetGameObject()});
}
