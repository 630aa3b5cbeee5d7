/*
 * Builds ready-made pieces of interface: game objects with their components, children and theme
 * colours set up. Child gives an object its name and size, and Background adds the rounded image
 * that most controls use as their target graphic. The larger builders add pictures and labels
 * through CreateImage and CreateText, then hand those parts to the control component, which is
 * what they return. Offsets are worked out from the theme's sizes and the requested size, and most
 * inner parts are anchored so that they follow their parent.
 */
#include "engine/ui/UiBuilder.h"

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/ui/AnimationPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiArt.h"

namespace Oak {

namespace {

GameObject& Child(GameObject& parent, std::string name, Vector2 size)
{
    GameObject& child = parent.CreateChild(std::move(name));
    child.GetRectTransform().sizeDelta = size;
    return child;
}

// A rounded background of the control's colours, tinted by its state.
Image& Background(GameObject& object, float radius)
{
    Image& image = object.AddComponent<Image>();
    UiArt::Current().MakeRounded(image, radius);
    // No colour is set here: a control paints the image through its target graphic, while panels
    // and scroll views set their own.
    return image;
}

} // namespace

GameObject& UiBuilder::CreateCanvas(Scene& scene, std::string name)
{
    GameObject& canvas = scene.CreateGameObject(std::move(name));
    canvas.AddComponent<CanvasScaler>();
    return canvas;
}

GameObject& UiBuilder::CreateScreenCanvas(Scene& scene, std::string name)
{
    GameObject& canvas = CreateCanvas(scene, std::move(name));
    GameObject& background = canvas.CreateChild("Background");
    background.GetRectTransform().Fill();
    background.AddComponent<Image>().SetColor(Theme::Current().background);
    return canvas;
}

GameObject& UiBuilder::CreatePanel(GameObject& parent, std::string name, Vector2 size)
{
    const Theme& theme = Theme::Current();
    GameObject& panel = Child(parent, std::move(name), size);
    Image& image = Background(panel, theme.cornerRadius);
    image.SetColor(theme.panel);
    panel.AddComponent<CanvasGroup>();
    // The clip is only registered here; opening the panel does not play it until something asks
    // the player to.
    panel.AddComponent<AnimationPlayer>().AddClip("Open", AnimationClip::Open());
    return panel;
}

GameObject& UiBuilder::CreateDialogPanel(GameObject& parent, std::string name, Vector2 size)
{
    GameObject& panel = CreatePanel(parent, std::move(name), size);
    // CreatePanel has just added the image, so the pointer needs no check. The canvas group and
    // the "Open" clip are kept as they are.
    panel.GetComponent<Image>()->SetColor(Theme::Current().dialogPanel);
    return panel;
}

GameObject& UiBuilder::CreateShade(GameObject& parent, std::string name)
{
    GameObject& shade = parent.CreateChild(std::move(name));
    shade.GetRectTransform().Fill();
    shade.AddComponent<Image>().SetColor(Theme::Current().overlayShade);
    return shade;
}

Image& UiBuilder::CreateImage(GameObject& parent, std::string name, Vector2 size, std::shared_ptr<Texture> texture)
{
    Image& image = Child(parent, std::move(name), size).AddComponent<Image>();
    image.SetTexture(std::move(texture));
    return image;
}

Text& UiBuilder::CreateText(GameObject& parent, std::string name, std::string text, int size, Vector2 boxSize, bool bold)
{
    Text& label = Child(parent, std::move(name), boxSize).AddComponent<Text>();
    label.SetText(std::move(text));
    label.Style().size = size;
    label.Style().bold = bold;
    label.Style().color = Theme::Current().text;
    // Text too long for its box is shortened by default; CreateInputField switches this off for
    // its own texts.
    label.SetOverflow(TextOverflow::Ellipsis);
    return label;
}

Button& UiBuilder::CreateButton(GameObject& parent, std::string name, std::string label, Vector2 size)
{
    const Theme& theme = Theme::Current();
    GameObject& object = Child(parent, std::move(name), size);
    Image& background = Background(object, theme.cornerRadius);
    Button& button = object.AddComponent<Button>();
    button.SetTargetGraphic(&background);
    Text& text = CreateText(object, "Label", std::move(label), theme.bodySize, {}, true);
    text.GetRectTransform().Fill();
    // Takes one spacing off each side: with a spacing of 16, a button 200 wide leaves 168 for its
    // label.
    text.GetRectTransform().sizeDelta = {-2.0f * theme.spacing, 0.0f};
    text.Style().alignment = TextAlignment::Center;
    return button;
}

Toggle& UiBuilder::CreateToggle(GameObject& parent, std::string name, std::string label, Vector2 size)
{
    const Theme& theme = Theme::Current();
    GameObject& object = Child(parent, std::move(name), size);
    // The row itself takes the pointer, unseen.
    object.AddComponent<Image>().SetColor(Color{0.0f, 0.0f, 0.0f, 0.0f});
    Toggle& toggle = object.AddComponent<Toggle>();

    GameObject& box = Child(object, "Box", {theme.toggleSize, theme.toggleSize});
    RectTransform& boxRect = box.GetRectTransform();
    // Anchor and pivot share the middle of the left edge, so the box stays vertically centred at
    // any row height and starts 16 * 0.5 = 8 units in.
    boxRect.anchorMin = boxRect.anchorMax = {0.0f, 0.5f};
    boxRect.pivot = {0.0f, 0.5f};
    boxRect.anchoredPosition = {theme.spacing * 0.5f, 0.0f};
    // The state colours tint the box, not the row; tinting the row's image would make it visible.
    toggle.SetTargetGraphic(&Background(box, theme.cornerRadius * 0.5f));

    Image& check = CreateImage(box, "Check", {}, UiArt::Current().Check());
    check.GetRectTransform().Fill();
    check.SetColor(theme.accent);
    // SetGraphic applies the current value at once, so the check mark starts hidden on a new
    // toggle, which is off.
    toggle.SetGraphic(&check);

    Text& text = CreateText(object, "Label", std::move(label), theme.bodySize, {});
    RectTransform& textRect = text.GetRectTransform();
    textRect.Fill();
    // Half a spacing before the box, the box itself and a full spacing after it: 8 + 36 + 16 = 60.
    float indent = theme.toggleSize + theme.spacing * 1.5f;
    // Narrowing by the indent takes half from each side, and moving right by half the indent puts
    // it all on the left: 60 free for the box, 0 on the right.
    textRect.anchoredPosition = {indent * 0.5f, 0.0f};
    textRect.sizeDelta = {-indent, 0.0f};
    return toggle;
}

Dropdown& UiBuilder::CreateDropdown(GameObject& parent, std::string name, Vector2 size)
{
    const Theme& theme = Theme::Current();
    GameObject& object = Child(parent, std::move(name), size);
    Image& background = Background(object, theme.cornerRadius);
    Dropdown& dropdown = object.AddComponent<Dropdown>();
    dropdown.SetTargetGraphic(&background);

    float arrowSize = size.y * 0.5f;
    Image& arrow = CreateImage(object, "Arrow", {arrowSize, arrowSize}, UiArt::Current().Arrow());
    RectTransform& arrowRect = arrow.GetRectTransform();
    // Pinned to the middle of the right edge, so the negative offset below moves the arrow inwards
    // by one spacing.
    arrowRect.anchorMin = arrowRect.anchorMax = arrowRect.pivot = {1.0f, 0.5f};
    arrowRect.anchoredPosition = {-theme.spacing, 0.0f};
    arrow.SetColor(theme.textDim);
    // The arrow is decoration: the pointer should reach the drop-down's own background behind it.
    arrow.SetRaycastTarget(false);

    // At a height of 64 the picture is 48, which leaves 8 above and below, the same as its offset
    // from the left edge.
    float pictureSize = size.y - theme.spacing;
    Image& picture = CreateImage(object, "Picture", {pictureSize, pictureSize});
    RectTransform& pictureRect = picture.GetRectTransform();
    pictureRect.anchorMin = pictureRect.anchorMax = pictureRect.pivot = {0.0f, 0.5f};
    pictureRect.anchoredPosition = {theme.spacing * 0.5f, 0.0f};
    picture.SetRaycastTarget(false);

    Text& caption = CreateText(object, "Label", "", theme.bodySize, {});
    RectTransform& captionRect = caption.GetRectTransform();
    captionRect.Fill();
    // For an arrow of 32 the caption is 64 narrower and moves left by 16. That leaves 16 free on
    // the left and 48 on the right, which is the arrow plus its margin, so the caption ends where
    // the arrow begins.
    captionRect.anchoredPosition = {-arrowSize * 0.5f, 0.0f};
    captionRect.sizeDelta = {-2.0f * theme.spacing - arrowSize, 0.0f};
    dropdown.SetCaption(&caption, &picture);
    return dropdown;
}

InputField& UiBuilder::CreateInputField(GameObject& parent, std::string name, std::string placeholder, Vector2 size)
{
    const Theme& theme = Theme::Current();
    GameObject& object = Child(parent, std::move(name), size);
    Image& background = Background(object, theme.cornerRadius);
    object.AddComponent<RectMask>().SetKeepsNavigation(true);
    InputField& field = object.AddComponent<InputField>();
    field.SetTargetGraphic(&background);
    // Used for both the placeholder and the typed text, so that the two start at the same place
    // and one can stand in for the other.
    auto inset = [&theme](Text& text) {
        text.GetRectTransform().Fill();
        text.GetRectTransform().sizeDelta = {-2.0f * theme.spacing, 0.0f};
        // Replaces the ellipsis set by CreateText: text being edited runs on past its box, and the
        // field's RectMask cuts it off.
        text.SetOverflow(TextOverflow::Overflow);
    };
    Text& hint = CreateText(object, "Placeholder", std::move(placeholder), theme.bodySize, {});
    hint.Style().color = theme.textDim;
    inset(hint);
    Text& text = CreateText(object, "Text", "", theme.bodySize, {});
    inset(text);
    Image& caret = CreateImage(object, "Caret", {3.0f, size.y * 0.55f});
    RectTransform& caretRect = caret.GetRectTransform();
    // With anchor and pivot on the left edge, the caret's horizontal offset is its distance from
    // the field's left side.
    caretRect.anchorMin = caretRect.anchorMax = {0.0f, 0.5f};
    caretRect.pivot = {0.0f, 0.5f};
    caret.SetColor(theme.accent);
    caret.SetRaycastTarget(false);
    field.SetGraphics(&text, &hint, &caret);
    return field;
}

ScrollRect& UiBuilder::CreateScrollView(GameObject& parent, std::string name, Vector2 size)
{
    const Theme& theme = Theme::Current();
    GameObject& object = Child(parent, std::move(name), size);
    Image& background = Background(object, theme.cornerRadius);
    background.SetColor(theme.panel);
    ScrollRect& scroll = object.AddComponent<ScrollRect>();

    GameObject& viewport = object.CreateChild("Viewport");
    viewport.GetRectTransform().Fill();
    // Keeps a strip free on the right for the scrollbar: 8 + 16 * 0.5 = 16 units narrower, then
    // moved left by 8, so that the left edge stays where it was.
    viewport.GetRectTransform().sizeDelta = {-theme.scrollbarWidth - theme.spacing * 0.5f, 0.0f};
    viewport.GetRectTransform().anchoredPosition = {-(theme.scrollbarWidth + theme.spacing * 0.5f) * 0.5f, 0.0f};
    viewport.AddComponent<RectMask>().SetKeepsNavigation(true);
    GameObject& content = viewport.CreateChild("Content");
    RectTransform& contentRect = content.GetRectTransform();
    // The content spans the viewport's width and hangs from its top edge. With the pivot at the
    // top, a greater height extends it downwards and leaves the first row in place.
    contentRect.anchorMin = {0.0f, 1.0f};
    contentRect.anchorMax = {1.0f, 1.0f};
    contentRect.pivot = {0.5f, 1.0f};
    // Both vertical anchors are equal, so y is the plain height. It starts as high as the view,
    // with nothing to scroll yet.
    contentRect.sizeDelta = {0.0f, size.y};
    contentRect.anchoredPosition = {};

    GameObject& bar = object.CreateChild("Scrollbar");
    RectTransform& barRect = bar.GetRectTransform();
    barRect.anchorMin = {1.0f, 0.0f};
    barRect.anchorMax = {1.0f, 1.0f};
    barRect.pivot = {1.0f, 0.5f};
    // The bar follows the view's height less 8 at each end. Standing 4 in from the right edge and
    // 8 wide, it fits inside the 16 units that the viewport leaves free.
    barRect.sizeDelta = {theme.scrollbarWidth, -theme.spacing};
    barRect.anchoredPosition = {-theme.spacing * 0.25f, 0.0f};
    Image& thumb = CreateImage(bar, "Thumb", {});
    // A radius of half the width rounds the thumb's ends completely.
    UiArt::Current().MakeRounded(thumb, theme.scrollbarWidth * 0.5f);
    thumb.SetColor(theme.textDim.WithAlpha(0.6f));
    thumb.SetRaycastTarget(false);

    scroll.SetViewport(&viewport);
    scroll.SetContent(&content);
    scroll.SetScrollbarThumb(&thumb.GetGameObject());
    return scroll;
}

Text* UiBuilder::LabelOf(GameObject& control)
{
    // An input field holds two texts, the placeholder and the typed one, so which of them comes
    // back there depends on the search order.
    return control.GetComponentInChildren<Text>();
}

} // namespace Oak
