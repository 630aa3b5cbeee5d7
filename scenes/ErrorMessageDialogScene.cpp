/*
 * Lays out the error dialog with empty texts and hidden contents, then gives the controls to an
 * ErrorMessageDialog, which also handles the close button.
 */
#include "scenes/ErrorMessageDialogScene.h"

#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "ui/ErrorMessageDialog.h"

namespace {

constexpr float PANEL_WIDTH = 640.0f;
constexpr float PANEL_HEIGHT = 320.0f;
constexpr float PADDING = 32.0f;

// `y` is the distance from the panel's top edge down to the object's top edge. The default width
// is 640 - 2 * 32 = 576.
void PlaceInPanel(Oak::GameObject& object, float y, float height, float width = PANEL_WIDTH - 2 * PADDING)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMin = rect.anchorMax = {0.5f, 1.0f};
    rect.pivot = {0.5f, 1.0f};
    rect.anchoredPosition = {0.0f, -y};
    rect.sizeDelta = {width, height};
}

} // namespace

void ErrorMessageDialogScene::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "Canvas");
    Oak::GameObject& contents = Oak::UiBuilder::CreateShade(canvas, "Contents");
    // Shown once the dialog has its text.
    contents.SetActive(false);
    Oak::GameObject& panel = Oak::UiBuilder::CreateDialogPanel(contents, "Panel", {PANEL_WIDTH, PANEL_HEIGHT});

    Oak::Text& title = Oak::UiBuilder::CreateText(panel, "Title", "", theme.headingSize, {}, true);
    title.Style().color = theme.danger;
    title.Style().alignment = Oak::TextAlignment::Center;
    PlaceInPanel(title.GetGameObject(), PADDING, 44.0f);

    Oak::Text& message = Oak::UiBuilder::CreateText(panel, "Message", "", theme.bodySize, {}, false);
    message.Style().alignment = Oak::TextAlignment::Center;
    message.SetWrap(true);
    // The title covers 32 to 76 from the top; the message starts at 96 and ends at 206.
    PlaceInPanel(message.GetGameObject(), PADDING + 64.0f, 110.0f);

    Oak::Button& close = Oak::UiBuilder::CreateButton(panel, "Close", "Close");
    // Placed from the bottom: its lower edge is one PADDING above the panel's.
    PlaceInPanel(close.GetGameObject(), PANEL_HEIGHT - PADDING - theme.controlHeight, theme.controlHeight, 240.0f);

    // Sits on the canvas, not on the contents, which start inactive.
    auto& dialog = canvas.AddComponent<ErrorMessageDialog>();
    dialog.SetControls({&contents, &close, &title, &message});
    close.OnClick().Add([&dialog] { dialog.ClickClose(); });
}
