#pragma once

#include "engine/Texture.h"
#include "engine/Vector2.h"

#include <memory>
#include <string>

namespace Oak {

class Button;
class Dropdown;
class GameObject;
class Image;
class InputField;
class Scene;
class ScrollRect;
class Text;
class Toggle;

// Themed controls in one call each, the way a screen builder makes them. Each one is an
// ordinary object under `parent`, centred in it at its default size: place it with its
// RectTransform afterwards.
class UiBuilder {
public:
    // A root object scaled from the 1280x720 reference to the screen (CanvasScaler).
    static GameObject& CreateCanvas(Scene& scene, std::string name);
    // A canvas for a whole screen: CreateCanvas, filled by the theme's background (an
    // object named "Background").
    static GameObject& CreateScreenCanvas(Scene& scene, std::string name);
    // A rounded panel that takes the pointer (so nothing under it gets it), with a canvas
    // group and an animation player holding "Open".
    static GameObject& CreatePanel(GameObject& parent, std::string name, Vector2 size);
    // The same, solid: for a dialog or page over another screen's controls.
    static GameObject& CreateDialogPanel(GameObject& parent, std::string name, Vector2 size);
    // Stretched over the parent: shades what is under it and takes the pointer.
    static GameObject& CreateShade(GameObject& parent, std::string name);
    static Image& CreateImage(GameObject& parent, std::string name, Vector2 size, std::shared_ptr<Texture> texture = nullptr);
    static Text& CreateText(GameObject& parent, std::string name, std::string text, int size, Vector2 boxSize, bool bold = false);
    static Button& CreateButton(GameObject& parent, std::string name, std::string label, Vector2 size = {280.0f, 64.0f});
    // A box with a check mark and a label to its right; the whole row takes the pointer.
    static Toggle& CreateToggle(GameObject& parent, std::string name, std::string label, Vector2 size = {360.0f, 64.0f});
    static Dropdown& CreateDropdown(GameObject& parent, std::string name, Vector2 size = {360.0f, 64.0f});
    static InputField& CreateInputField(GameObject& parent, std::string name, std::string placeholder, Vector2 size = {360.0f, 64.0f});
    // A vertical scroll view: a clipping viewport, and its content (ScrollRect::GetContent)
    // anchored to the top, as wide as the view, for rows to go in.
    static ScrollRect& CreateScrollView(GameObject& parent, std::string name, Vector2 size);

    // The label of a control made here (its first text), or null.
    static Text* LabelOf(GameObject& control);
};

} // namespace Oak
