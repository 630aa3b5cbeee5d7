#pragma once

#include "engine/Rect.h"

namespace Oak {

class GameObject;
class Renderer;
class SceneManager;

// Draws the graphics of the loaded scenes: scene by scene in load order, each object
// depth first, every object's rectangle laid out inside its parent's (the screen for a
// root). Inactive objects and their children are skipped.
class SceneRenderer {
public:
    static void DrawScenes(const SceneManager& scenes, Renderer& renderer, const Rect& screen);

private:
    static void DrawObject(GameObject& object, Renderer& renderer, const Rect& parent);
};

} // namespace Oak
