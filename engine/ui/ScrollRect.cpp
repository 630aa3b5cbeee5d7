/*
 * Moves a content object up and down inside a viewport by writing its anchoredPosition.y, an
 * offset from 0 at the top to ScrollableHeight. Drag, wheel, SetVerticalNormalizedPosition and
 * selection following go through MoveContentTo, which clamps and notifies. No position is cached
 * apart from the drag's start: the rest is read back from the layout, and LateUpdate settles the
 * content before it places the thumb.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/GameObject.h"
#include "engine/LayoutWalk.h"
#include "engine/ui/EventSystem.h"

#include <algorithm>

namespace Oak {

float ScrollRect::ViewportHeight() const
{
    GameObject* viewport = m_viewport ? m_viewport.Get() : &GetGameObject();
    return LayoutWalk::NodeOf(*viewport).rect.height;
}

float ScrollRect::ScrollableHeight() const
{
    GameObject* content = m_content.Get();
    if (!content) {
        return 0.0f;
    }
    return std::max(0.0f, LayoutWalk::NodeOf(*content).rect.height - ViewportHeight());
}

float ScrollRect::ContentOffset() const
{
    GameObject* content = m_content.Get();
    return content ? content->GetRectTransform().anchoredPosition.y : 0.0f;
}

float ScrollRect::GetVerticalNormalizedPosition() const
{
    float scrollable = ScrollableHeight();
    // An offset of 100 out of 400 gives 0.75; content that fits counts as being at the top.
    return scrollable > 0.0f ? std::clamp(1.0f - ContentOffset() / scrollable, 0.0f, 1.0f) : 1.0f;
}

void ScrollRect::SetVerticalNormalizedPosition(float position)
{
    MoveContentTo((1.0f - std::clamp(position, 0.0f, 1.0f)) * ScrollableHeight());
}

void ScrollRect::MoveContentTo(float offset)
{
    GameObject* content = m_content.Get();
    if (!content) {
        return;
    }
    float before = GetVerticalNormalizedPosition();
    content->GetRectTransform().anchoredPosition.y = std::clamp(offset, 0.0f, ScrollableHeight());
    float after = GetVerticalNormalizedPosition();
    if (after != before) {
        m_onValueChanged.Invoke(after);
    }
}

float ScrollRect::UnitsPerPixel() const
{
    float scale = LayoutWalk::NodeOf(GetGameObject()).transform.Scale();
    return scale > 0.0f ? 1.0f / scale : 1.0f;
}

void ScrollRect::OnBeginDrag(const PointerEventData&)
{
    m_dragStartOffset = ContentOffset();
}

void ScrollRect::OnDrag(const PointerEventData& eventData)
{
    // The content follows the finger: dragging up shows what lies below.
    float moved = (eventData.position.y - eventData.pressPosition.y) * UnitsPerPixel();
    // Worked out from the whole way since the press, not added up frame by frame, so overshoot
    // past an end does not shift the content from under the finger.
    MoveContentTo(m_dragStartOffset + moved);
}

void ScrollRect::OnScroll(float lines)
{
    MoveContentTo(ContentOffset() - lines * m_sensitivity);
}

void ScrollRect::FollowSelection()
{
    GameObject* selected = EventSystem::Current().GetSelectedObject();
    GameObject* content = m_content.Get();
    if (!selected || !content || selected->GetParent() != content) {
        return;
    }
    // In content units, down from the content's top.
    Rect contentRect = LayoutWalk::NodeOf(*content).rect;
    Rect row = LayoutWalk::NodeOf(*selected).rect;
    // With y growing upward, content at y 0 of height 1000 and a row at y 700 of height 50 give a
    // rowTop of 250 and a rowBottom of 300; a viewport of 200 at offset 0 then moves to 100.
    float rowTop = contentRect.y + contentRect.height - (row.y + row.height);
    float rowBottom = rowTop + row.height;
    float offset = ContentOffset();
    if (rowTop < offset) {
        MoveContentTo(rowTop);
    } else if (rowBottom > offset + ViewportHeight()) {
        MoveContentTo(rowBottom - ViewportHeight());
    }
}

void ScrollRect::LateUpdate()
{
    // Keep the content within reach when it shrinks.
    if (ContentOffset() > ScrollableHeight()) {
        MoveContentTo(ScrollableHeight());
    }
    if (m_followSelection) {
        FollowSelection();
    }
    GameObject* thumb = m_thumb.Get();
    if (!thumb) {
        return;
    }
    float view = ViewportHeight();
    float whole = view + ScrollableHeight();
    thumb->SetActive(whole > view + 0.5f);
    if (whole <= 0.0f) {
        return;
    }
    // The thumb stands for the part in view, within the bar (its parent).
    RectTransform& rect = thumb->GetRectTransform();
    // A view of 200 in a whole of 800 gives a share of 0.25, so the thumb spans 0.75 to 1 at the
    // top; the 0.05 keeps it from vanishing beside very long content.
    float share = std::clamp(view / whole, 0.05f, 1.0f);
    float position = GetVerticalNormalizedPosition();
    rect.anchorMin = {0.0f, (1.0f - share) * position};
    rect.anchorMax = {1.0f, (1.0f - share) * position + share};
    rect.sizeDelta = {};
    rect.anchoredPosition = {};
}

} // namespace Oak
