/*
 * Builds the dialog that asks for a new key for one channel, naming the channel and its present
 * binding. RemapButton::CURRENT_REMAP_CHANNEL must be set before Build, which reads it for both
 * texts and does not update them afterwards. The RemapButton component added at the end gets the
 * countdown bar.
 */
#include "scenes/RemapButtonScene.h"

#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "input/OakInputManager.h"
#include "input/SettingsRemapButton.h"

#include <array>

namespace {

constexpr float COUNTDOWN_WIDTH = 540.0f;
constexpr float COUNTDOWN_HEIGHT = 6.0f;
// Indexed by channel number, so the order must follow OakInputBinding::Channel. Too many labels
// fail to compile; too few leave null pointers at the end, which the string built for the prompt
// cannot take.
constexpr std::array<const char*, OakInputBinding::COUNT> CHANNEL_LABELS = {"B", "A", "Y", "X", "R", "L", "Start", "Select", "Menu", "Extra"};

} // namespace

const char* RemapButtonScene::ChannelLabel(OakInputBinding::Channel channel)
{
    // A negative number turns into a huge index here, so the single comparison below covers both
    // ends; such a channel gets an empty label.
    auto index = static_cast<std::size_t>(channel);
    return index < CHANNEL_LABELS.size() ? CHANNEL_LABELS[index] : "";
}

void RemapButtonScene::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "Canvas");
    Oak::GameObject& shade = Oak::UiBuilder::CreateShade(canvas, "Shade");
    Oak::GameObject& panel = Oak::UiBuilder::CreateDialogPanel(shade, "Panel", {620.0f, 200.0f});
    Oak::Text& prompt = Oak::UiBuilder::CreateText(panel, "Prompt", std::string("Press a key or button for ") + ChannelLabel(RemapButton::CURRENT_REMAP_CHANNEL),
                                                   theme.headingSize, {580.0f, 60.0f}, true);
    prompt.Style().alignment = Oak::TextAlignment::Center;
    prompt.GetRectTransform().anchoredPosition = {0.0f, 30.0f};
    OakInputBinding* binding = OakInputManager::InputBinding();
    // Without an input binding the label is asked for key 0.
    std::string current = SettingsRemapButton::BindingLabel(binding ? binding->GetKeyBind(RemapButton::CURRENT_REMAP_CHANNEL) : 0);
    Oak::Text& hint = Oak::UiBuilder::CreateText(panel, "Hint", "Or wait to keep " + current, theme.smallSize, {580.0f, 40.0f});
    hint.Style().alignment = Oak::TextAlignment::Center;
    hint.Style().color = theme.textDim;
    hint.GetRectTransform().anchoredPosition = {0.0f, -30.0f};
    // The time left to press, as a bar that runs out.
    Oak::Image& track = Oak::UiBuilder::CreateImage(panel, "CountdownTrack", {COUNTDOWN_WIDTH, COUNTDOWN_HEIGHT});
    track.SetColor(theme.control);
    track.GetRectTransform().anchoredPosition = {0.0f, -70.0f};
    Oak::Image& bar = Oak::UiBuilder::CreateImage(track.GetGameObject(), "Countdown", {COUNTDOWN_WIDTH, COUNTDOWN_HEIGHT});
    bar.SetColor(theme.accent);
    Oak::RectTransform& barRect = bar.GetRectTransform();
    // Anchored and pivoted at the left end, so a change of width moves only the right end: at 270
    // of 540 the left half of the track stays covered.
    barRect.anchorMin = barRect.anchorMax = barRect.pivot = {0.0f, 0.5f};
    barRect.anchoredPosition = {0.0f, 0.0f};
    canvas.AddComponent<RemapButton>().SetCountdownBar(&bar.GetGameObject());
}
