/*
 * Builds the on-screen controls drawn over a running game: a floating stick on the left and eight
 * round buttons at the lower right. Build puts them in one group with a CanvasGroup, which
 * OakTouchInputGroup receives together with the alpha to use. Each button carries the binding for
 * its channel, and the finished list goes to ButtonOrganiser in table order. In the buttons and
 * the stick, decorative pictures ignore touches, so that only one image in each receives them.
 */
#include "scenes/TouchControlsLayout.h"

#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiBuilder.h"
#include "input/ButtonOrganiser.h"
#include "input/ELibRetroChannel.h"
#include "input/OakInputTouchButton.h"
#include "input/OakInputTouchFloatingStick.h"
#include "input/OakTouchInputGroup.h"

#include <vector>

namespace {

struct TouchButton {
    const char* label;
    ELibRetroChannel bit;
    // The button's place from the screen's lower-right corner; the organiser hands the
    // places out in this order to the buttons the game uses.
    Oak::Vector2 place;
};

// Distance between neighbouring places. Buttons are 112 wide, which leaves 28 units between them.
constexpr float STEP = 140.0f;
constexpr float BASE_SIZE = 200.0f;
constexpr float BASE_DISC_ALPHA = 0.45f;
// A grid counted from the corner: B at (-110, 110), A one step left at (-250, 110), Y one step up
// at (-110, 250). Start and Select form a third row at 390. The order matters as well as the
// places, so put the buttons games use most first.
const TouchButton BUTTONS[] = {
    {"B", ELibRetroChannel::B, {-110.0f, 110.0f}},
    {"A", ELibRetroChannel::A, {-110.0f - STEP, 110.0f}},
    {"Y", ELibRetroChannel::Y, {-110.0f, 110.0f + STEP}},
    {"X", ELibRetroChannel::X, {-110.0f - STEP, 110.0f + STEP}},
    {"L", ELibRetroChannel::L1, {-110.0f - 2 * STEP, 110.0f}},
    {"R", ELibRetroChannel::R1, {-110.0f - 2 * STEP, 110.0f + STEP}},
    {"Start", ELibRetroChannel::Start, {-110.0f, 110.0f + 2 * STEP}},
    {"Select", ELibRetroChannel::Select, {-110.0f - STEP, 110.0f + 2 * STEP}},
};

Oak::Image& Round(Oak::GameObject& parent, const char* name, float size, std::shared_ptr<Oak::Texture> art, Oak::Color colour)
{
    Oak::Image& image = Oak::UiBuilder::CreateImage(parent, name, {size, size}, std::move(art));
    image.SetColor(colour);
    // Lets a touch pass through to the image behind, the button's rim or the stick's area.
    image.SetRaycastTarget(false);
    return image;
}

OakInputTouchButton& AddButton(Oak::GameObject& group, const TouchButton& spec)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& object = group.CreateChild(std::string("Touch") + spec.label);
    Oak::RectTransform& rect = object.GetRectTransform();
    // Both anchors at the parent's lower-right corner, which is why places have a negative x and a
    // positive y.
    rect.anchorMin = rect.anchorMax = {1.0f, 0.0f};
    rect.sizeDelta = {TouchControlsLayout::BUTTON_SIZE, TouchControlsLayout::BUTTON_SIZE};
    rect.anchoredPosition = spec.place;
    // The accent rim takes the touch; the dark face sits inside it.
    Oak::Image& rim = object.AddComponent<Oak::Image>();
    rim.SetTexture(Oak::UiArt::Current().Circle());
    rim.SetColor(theme.accent);
    Round(object, "Face", TouchControlsLayout::BUTTON_SIZE - 10.0f, Oak::UiArt::Current().Circle(), theme.control);
    // A second character means a word: "B" ends after one letter and gets the heading size,
    // "Start" gets the small size to fit the circle. A label needs at least one character for this
    // test.
    bool word = spec.label[1] != '\0';
    Oak::Text& label = Oak::UiBuilder::CreateText(object, "Label", spec.label, word ? theme.smallSize : theme.headingSize, {}, true);
    label.GetRectTransform().Fill();
    label.Style().alignment = Oak::TextAlignment::Center;
    auto& button = object.AddComponent<OakInputTouchButton>();
    button.SetBinding(Bits(spec.bit));
    return button;
}

void AddFloatingStick(Oak::GameObject& group)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    // Wherever a touch begins on the left part of the screen (below the top bar).
    Oak::GameObject& area = group.CreateChild("TouchStick");
    Oak::RectTransform& rect = area.GetRectTransform();
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {0.42f, 0.85f};
    // No extra size, so the area is exactly what the anchors span: the left 42 percent of the
    // width and the lower 85 percent of the height.
    rect.sizeDelta = {};
    // Fully transparent, yet needed: it gives a touch something to hit anywhere in the area.
    area.AddComponent<Oak::Image>().SetColor(Oak::Color{0.0f, 0.0f, 0.0f, 0.0f});
    auto& drawing = area.AddComponent<Oak::CanvasGroup>();
    drawing.SetAlpha(0.9f);
    // A round base: a faint disc inside a light rim.
    Oak::Image& base = Round(area, "Base", BASE_SIZE, Oak::UiArt::Current().Circle(), theme.control.WithAlpha(BASE_DISC_ALPHA));
    // A child of the base, so the rim moves with it when the stick moves the base.
    Round(base.GetGameObject(), "Rim", BASE_SIZE, Oak::UiArt::Current().CircleRing(), theme.text);
    Oak::Image& knob = Round(area, "Knob", 96.0f, Oak::UiArt::Current().Circle(), theme.accent);
    // The stick gets its base, knob and canvas group as pointers, so all three are made first.
    auto& stick = area.AddComponent<OakInputTouchFloatingStick>();
    stick.SetStickBase(&base.GetGameObject());
    stick.SetStickHandle(&knob.GetGameObject());
    stick.SetCanvasGroup(&drawing);
}

} // namespace

Oak::GameObject& TouchControlsLayout::Build(Oak::Scene& scene)
{
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "TouchCanvas");
    Oak::GameObject& group = canvas.CreateChild("TouchGroup");
    group.GetRectTransform().Fill();
    auto& alpha = group.AddComponent<Oak::CanvasGroup>();
    auto& touch = group.AddComponent<OakTouchInputGroup>();
    touch.SetCanvasGroup(&alpha);
    touch.SetGroupAlpha(GROUP_ALPHA);
    AddFloatingStick(group);
    std::vector<OakInputTouchButton*> buttons;
    for (const TouchButton& spec : BUTTONS) {
        buttons.push_back(&AddButton(group, spec));
    }
    // Hands over the pointers in the order of BUTTONS; the components themselves stay on their
    // objects in the group.
    group.AddComponent<ButtonOrganiser>().SetButtonList(std::move(buttons));
    return group;
}
