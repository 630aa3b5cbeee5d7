#include "engine/ui/UiBuilder.h"

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/ui/AnimationPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasScaler.h"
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
    return image;
}

} // namespace

GameObject& UiBuilder::CreateCanvas(Scene& scene, std::string name)
{
    GameObject& canvas = scene.CreateGameObject(std::move(name));
    canvas.AddComponent<CanvasScaler>();
    return canvas;
}

GameObject& UiBuilder::CreatePanel(GameObject& parent, std::string name, Vector2 size)
{
    const Theme& theme = Theme::Current();
    GameObject& panel = Child(parent, std::move(name), size);
    Image& image = Background(panel, theme.cornerRadius);
    image.SetColor(theme.panel);
    panel.AddComponent<CanvasGroup>();
    panel.AddComponent<AnimationPlayer>().AddClip("Open", AnimationClip::Open());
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
    boxRect.anchorMin = boxRect.anchorMax = {0.0f, 0.5f};
    boxRect.pivot = {0.0f, 0.5f};
    boxRect.anchoredPosition = {theme.spacing * 0.5f, 0.0f};
    toggle.SetTargetGraphic(&Background(box, theme.cornerRadius * 0.5f));

    Image& check = CreateImage(box, "Check", {}, UiArt::Current().Check());
    check.GetRectTransform().Fill();
    check.SetColor(theme.accent);
    toggle.SetGraphic(&check);

    Text& text = CreateText(object, "Label", std::move(label), theme.bodySize, {});
    RectTransform& textRect = text.GetRectTransform();
    textRect.Fill();
    float indent = theme.toggleSize + theme.spacing * 1.5f;
    textRect.anchoredPosition = {indent * 0.5f, 0.0f};
    textRect.sizeDelta = {-indent, 0.0f};
    return toggle;
}

Text* UiBuilder::LabelOf(GameObject& control)
{
    return control.GetComponentInChildren<Text>();
}

} // namespace Oak
