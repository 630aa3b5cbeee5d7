#pragma once

#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Ref.h"

namespace Oak {
class GameObject;
class ScrollRect;
} // namespace Oak

// Keeps the control with the keyboard or pad focus inside a vertical scroll view by
// scrolling smoothly towards it, and stands aside while the screen is touched, until a
// key, pad button or stick direction is next held.
class AutoScrollRect : public Oak::Component {
public:
    // The panel that scrolls (the selected control must be one of its direct children)
    // and the view whose position is driven.
    void SetContentField(Oak::GameObject* content) { m_contentField = content; }
    void SetScrollRect(Oak::ScrollRect* scrollRect) { m_scrollRect = scrollRect; }
    void SetScrollSpeedPerSecond(float speed) { m_scrollSpeedPerSecond = speed; }
    void SetBorderWidth(float border) { m_borderWidth = border; }
    bool IsAutoScrolling() const { return m_autoScroll; }

    // How far the child sticks out of the parent vertically (screen rectangles, y up):
    // above the view positive, below it negative, 0 when inside by the border.
    float RectOverlap(const Oak::Rect& parent, const Oak::Rect& child) const;

protected:
    void Awake() override;
    void Update() override;

private:
    // Whether focus following is on this frame.
    bool FollowsFocus();

    Oak::Ref<Oak::GameObject> m_contentField;
    Oak::Ref<Oak::ScrollRect> m_scrollRect;
    float m_scrollSpeedPerSecond = 24.0f;
    float m_borderWidth = 10.0f;
    bool m_autoScroll = true;
    Oak::Ref<Oak::GameObject> m_scrollRectTransform;
};
