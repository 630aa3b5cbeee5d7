#pragma once

#include "engine/Affine.h"
#include "engine/Rect.h"

#include <optional>

namespace Oak {

class GameObject;
class SceneManager;

// Where one object stands while the scenes are walked: its rectangle in layout units, the
// map from there to screen pixels, what its canvas groups make of it, and the clip over it.
struct LayoutNode {
    GameObject* object = nullptr;
    Rect rect;
    Affine transform;
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    // The screen rectangle that masks above the object clip it to, if any.
    std::optional<Rect> clip;
    // The same, from the masks that do not keep their controls in reach of navigation.
    std::optional<Rect> navigationClip;

    Rect ScreenRect() const { return transform.Bounds(rect); }
};

// Visits the objects that are drawn, in drawing order; Enter returns false to skip the
// object's children.
class LayoutVisitor {
public:
    virtual bool Enter(const LayoutNode& node) = 0;
    virtual void Leave(const LayoutNode& /*node*/) {}

protected:
    ~LayoutVisitor() = default;
};

// The one walk over the loaded scenes that drawing, pointer hits and navigation share:
// scene by scene in load order, each root depth first, then the overlays; inactive
// objects and their children are left out. It allocates nothing.
class LayoutWalk {
public:
    static void Walk(const SceneManager& scenes, const Rect& screen, LayoutVisitor& visitor);
    // The node of one object, worked out from the screen down through its parents.
    static LayoutNode NodeOf(GameObject& object);
    // The node of a child under `parent`.
    static LayoutNode ChildNode(const LayoutNode& parent, GameObject& child);
    // Only where the child stands (its rectangle and transform), leaving out its own
    // canvas groups and masks: cheap enough to run over every cell of a long list.
    static LayoutNode ChildPlace(const LayoutNode& parent, GameObject& child);
    static bool IsOverlay(const GameObject& root);

private:
    static void Visit(const LayoutNode& parent, GameObject& object, LayoutVisitor& visitor);
};

} // namespace Oak
