#pragma once

#include "engine/Rect.h"

namespace Oak {

class Renderer;
class SceneManager;

// Draws the graphics of the loaded scenes: scene by scene in load order, each object
// depth first, every object's rectangle laid out inside its parent's (the screen for a
// root), scaled and turned with its parents, faded by the canvas groups over it and
// clipped by the masks over it; then the overlays, then the focus ring of the selected
// control. Inactive objects and their children are skipped, and so is whatever a canvas
// group makes wholly transparent.
class SceneRenderer {
public:
    static void DrawScenes(const SceneManager& scenes, Renderer& renderer, const Rect& screen);
};

} // namespace Oak
