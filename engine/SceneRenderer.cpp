/*
 * Draws the scenes by walking their layout with a visitor that draws each node's enabled graphics
 * as the walk enters it. The visitor remembers the clip last given to the renderer, so Finish must
 * follow the walk to remove it before the focus ring is drawn.
 */
#include "engine/SceneRenderer.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/LayoutWalk.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"

namespace Oak {

namespace {

class DrawVisitor final : public LayoutVisitor {
public:
    explicit DrawVisitor(Renderer& renderer) : m_renderer(renderer) {}

    bool Enter(const LayoutNode& node) override
    {
        if (node.alpha <= 0.0f) {
            return false;
        }
        if (node.clip && node.clip->IsEmpty()) {
            return false;
        }
        // Nothing to draw here, but the children may have graphics, so the walk goes on.
        if (!node.object->MayHave(LayoutRole::Graphic)) {
            return true;
        }
        // Changed when only one side has a clip, or when both have one and they differ.
        bool clipChanged = node.clip.has_value() != m_clip.has_value() || (node.clip && !(*node.clip == *m_clip));
        DrawState state{node.transform, node.alpha};
        node.object->ForEachComponent<Graphic>([&](Graphic& graphic) {
            if (!graphic.IsEnabled()) {
                return;
            }
            // Set only once an enabled graphic is about to draw, so nodes that draw nothing switch
            // no clip.
            if (clipChanged) {
                m_renderer.SetClip(node.clip);
                m_clip = node.clip;
                clipChanged = false;
            }
            graphic.Draw(m_renderer, node.rect, state);
        });
        return true;
    }

    void Finish()
    {
        if (m_clip) {
            m_renderer.SetClip(std::nullopt);
        }
    }

private:
    Renderer& m_renderer;
    std::optional<Rect> m_clip;
};

} // namespace

void SceneRenderer::DrawScenes(const SceneManager& scenes, Renderer& renderer, const Rect& screen)
{
    DrawVisitor visitor(renderer);
    LayoutWalk::Walk(scenes, screen, visitor);
    visitor.Finish();
    if (Engine::Exists()) {
        Engine::Current().Events().DrawFocusRing(renderer, scenes, screen);
    }
}

} // namespace Oak
