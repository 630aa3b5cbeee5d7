/*
 * Centres the object in its parent, or on the screen when it has none, and scales it evenly to
 * fit.
 */
#include "ui/StageFit.h"

#include "engine/GameObject.h"
#include "engine/LayoutWalk.h"
#include "engine/Screen.h"
#include "engine/ui/CanvasScaler.h"

#include <algorithm>

void StageFit::Apply()
{
    const Oak::Vector2 size = Oak::CanvasScaler::REFERENCE_RESOLUTION;
    Oak::GameObject* parent = GetGameObject().GetParent();
    const Oak::Rect area = parent ? Oak::LayoutWalk::NodeOf(*parent).rect : Oak::Screen::Bounds();
    // The smaller ratio fits both sides: for 1280x720, an area of 1920x720 gives min(1.5, 1) = 1
    // and leaves space left and right.
    const float scale = std::min(area.width / size.x, area.height / size.y);
    Oak::RectTransform& rect = GetGameObject().GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = {};
    rect.sizeDelta = size;
    rect.localScale = {scale, scale};
    rect.localRotation = 0.0f;
}
