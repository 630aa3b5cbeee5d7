#include "scenes/RemapButtonScene.h"

#include "engine/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"

#include <array>

namespace {

constexpr std::array<const char*, OakInputBinding::COUNT> CHANNEL_LABELS = {"B", "A", "Y", "X", "R", "L", "Start", "Select", "Menu", "Extra"};

} // namespace

const char* RemapButtonScene::ChannelLabel(OakInputBinding::Channel channel)
{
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
    Oak::Text& hint = Oak::UiBuilder::CreateText(panel, "Hint", "Wait two seconds to keep the one it has.", theme.smallSize, {580.0f, 40.0f});
    hint.Style().alignment = Oak::TextAlignment::Center;
    hint.Style().color = theme.textDim;
    hint.GetRectTransform().anchoredPosition = {0.0f, -40.0f};
    canvas.AddComponent<RemapButton>();
}
