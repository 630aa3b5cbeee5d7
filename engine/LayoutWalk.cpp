/*
 * Works out where game objects stand on the screen, from the top down: each node starts as a copy
 * of its parent's, takes its own rectangle and transform, and is then narrowed by the object's
 * canvas groups and masks. Walk hands these nodes to a visitor, while NodeOf climbs the parents to
 * build a single one. Both go through ChildNode, so the same rules apply.
 */
#include "engine/LayoutWalk.h"

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectMask.h"

namespace Oak {

namespace {

// No clip yet means unlimited, so the first mask sets the area and later ones can only shrink it.
std::optional<Rect> Clipped(const std::optional<Rect>& clip, const Rect& by)
{
    return clip ? Intersection(*clip, by) : by;
}

LayoutNode ScreenNode(const Rect& screen)
{
    LayoutNode node;
    node.rect = screen;
    return node;
}

} // namespace

LayoutNode LayoutWalk::ChildPlace(const LayoutNode& parent, GameObject& child)
{
    const RectTransform& transform = child.GetRectTransform();
    LayoutNode node = parent;
    node.object = &child;
    node.rect = transform.RectIn(parent.rect);
    // Without scale or rotation of its own, the child keeps the parent's transform copied above.
    if (transform.localScale != Vector2{1.0f, 1.0f} || transform.localRotation != 0.0f) {
        // A rectangle at (100, 100) sized 200 by 50 with pivot (0.5, 0.5) turns about (200, 125).
        Vector2 pivot = node.rect.Min() + node.rect.Size() * transform.pivot;
        node.transform = parent.transform * Affine::About(pivot, transform.localScale, transform.localRotation);
    }
    return node;
}

LayoutNode LayoutWalk::ChildNode(const LayoutNode& parent, GameObject& child)
{
    LayoutNode node = ChildPlace(parent, child);
    if (!child.MayHave(LayoutRole::CanvasGroup) && !child.MayHave(LayoutRole::RectMask)) {
        return node;
    }
    child.ForEachComponent<CanvasGroup>([&node](const CanvasGroup& group) {
        if (group.IsEnabled()) {
            // Alpha multiplies down the tree: 0.5 inside 0.5 gives 0.25.
            node.alpha *= group.GetAlpha();
            node.interactable = node.interactable && group.IsInteractable();
            node.blocksRaycasts = node.blocksRaycasts && group.BlocksRaycasts();
        }
    });
    child.ForEachComponent<RectMask>([&node](const RectMask& mask) {
        if (mask.IsEnabled()) {
            Rect area = node.ScreenRect();
            node.clip = Clipped(node.clip, area);
            if (!mask.KeepsNavigation()) {
                node.navigationClip = Clipped(node.navigationClip, area);
            }
        }
    });
    return node;
}

// Recurses up to the root, then applies each level on the way back; active states are not checked.
LayoutNode LayoutWalk::NodeOf(GameObject& object)
{
    if (GameObject* parent = object.GetParent()) {
        return ChildNode(NodeOf(*parent), object);
    }
    return ChildNode(ScreenNode(Screen::Bounds()), object);
}

bool LayoutWalk::IsOverlay(const GameObject& root)
{
    return root.MayHave(LayoutRole::Overlay) && root.GetComponent<Overlay>() != nullptr;
}

void LayoutWalk::Walk(const SceneManager& scenes, const Rect& screen, LayoutVisitor& visitor)
{
    const LayoutNode top = ScreenNode(screen);
    // Two passes over all scenes, so an overlay in the first scene still comes after ordinary
    // roots of the last.
    for (bool overlays : {false, true}) {
        for (int i = 0; i < scenes.SceneCount(); ++i) {
            const Scene& scene = scenes.GetSceneAt(i);
            if (!scene.IsLoaded()) {
                continue;
            }
            for (std::size_t root = 0; root < scene.RootCount(); ++root) {
                GameObject& object = scene.GetRoot(root);
                if (IsOverlay(object) == overlays) {
                    Visit(top, object, visitor);
                }
            }
        }
    }
}

void LayoutWalk::Visit(const LayoutNode& parent, GameObject& object, LayoutVisitor& visitor)
{
    if (!object.IsActiveSelf()) {
        return;
    }
    LayoutNode node = ChildNode(parent, object);
    if (visitor.Enter(node)) {
        // Only the active children: long lists hold many switched-off cells.
        object.ForEachActiveChild([&node, &visitor](GameObject& child) { Visit(node, child, visitor); });
    }
    // Runs even when Enter returned false, so a visitor can undo in Leave what it did in Enter.
    visitor.Leave(node);
}

} // namespace Oak
