/*
 * Refits its rectangle to the current screen size on each Apply, overwriting position, scale and
 * rotation set elsewhere.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"

#include <cmath>

namespace Oak {

float CanvasScaler::ScaleFactorFor(float width, float height)
{
    // At 2560x720 the ratios are 2 and 1, so the factor is about 1.41 and the rectangle about
    // 1810x509 units.
    return std::sqrt((width / REFERENCE_RESOLUTION.x) * (height / REFERENCE_RESOLUTION.y));
}

void CanvasScaler::Apply()
{
    const auto width = static_cast<float>(Screen::Width());
    const auto height = static_cast<float>(Screen::Height());
    m_scaleFactor = ScaleFactorFor(width, height);
    RectTransform& rect = GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
    rect.anchoredPosition = {};
    rect.sizeDelta = {width / m_scaleFactor, height / m_scaleFactor};
    rect.localScale = {m_scaleFactor, m_scaleFactor};
    rect.localRotation = 0.0f;
}

} // namespace Oak
