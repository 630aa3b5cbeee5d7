/*
 * Builds the notice line on an overlay canvas of its own and hands its text to the
 * ActivityTracker, which SessionData's notices go through.
 */
#include "scenes/ActivityNotice.h"

#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "shell/ActivityTracker.h"

namespace {

constexpr float NOTICE_WIDTH = 760.0f;
constexpr float NOTICE_HEIGHT = 52.0f;
constexpr float TOP_MARGIN = 20.0f;

} // namespace

void ActivityNotice::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "ActivityCanvas");
    canvas.AddComponent<Oak::Overlay>();
    Oak::GameObject& notice = Oak::UiBuilder::CreatePanel(canvas, "ActivityTracker", {NOTICE_WIDTH, NOTICE_HEIGHT});
    Oak::RectTransform& rect = notice.GetRectTransform();
    // Anchors and pivot share the top centre, so the negative y below moves the notice down from
    // the screen's edge.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1.0f};
    rect.anchoredPosition = {0.0f, -TOP_MARGIN};
    // Seen, never in the way of the pointer.
    notice.GetComponent<Oak::CanvasGroup>()->SetBlocksRaycasts(false);
    notice.GetComponent<Oak::Image>()->SetRaycastTarget(false);

    Oak::Text& text = Oak::UiBuilder::CreateText(notice, "Text", "", theme.bodySize, {}, true);
    text.GetRectTransform().Fill();
    // Relative to the stretched size: one spacing is left free at each side.
    text.GetRectTransform().sizeDelta = {-2.0f * theme.spacing, 0.0f};
    text.Style().alignment = Oak::TextAlignment::Center;
    // Only the text is hidden; the notice that carries the tracker stays active.
    text.GetGameObject().SetActive(false);

    notice.AddComponent<ActivityTracker>().SetTextField(&text);
}
