/*
 * Walks the object trees from the roots down, passing each object's rectangle to its children as
 * their parent area.
 */
#include "engine/SceneRenderer.h"

#include "engine/Graphic.h"
#include "engine/SceneManager.h"

namespace Oak {

void SceneRenderer::DrawScenes(const SceneManager& scenes, Renderer& renderer, const Rect& screen)
{
    for (int i = 0; i < scenes.SceneCount(); ++i) {
        const Scene& scene = scenes.GetSceneAt(i);
        if (!scene.IsLoaded()) {
            continue;
        }
        for (std::size_t root = 0; root < scene.RootCount(); ++root) {
            DrawObject(scene.GetRoot(root), renderer, screen);
        }
    }
}

void SceneRenderer::DrawObject(GameObject& object, Renderer& renderer, const Rect& parent)
{
    // Returning here also skips the children, so an inactive parent hides its whole subtree.
    if (!object.IsActiveSelf()) {
        return;
    }
    Rect rect = object.GetRectTransform().RectIn(parent);
    // An object's own graphics are drawn before its children's, which therefore come later in draw
    // order.
    for (Graphic* graphic : object.GetComponents<Graphic>()) {
        if (graphic->IsActiveAndEnabled()) {
            graphic->Draw(renderer, rect);
        }
    }
    for (std::size_t child = 0; child < object.ChildCount(); ++child) {
        DrawObject(object.GetChild(child), renderer, rect);
    }
}

} // namespace Oak
