/*
 * Moves a scroll view a little each frame towards the focused control. Update asks FollowsFocus
 * whether to act, gets the distance from RectOverlap and turns it into a change of normalized
 * position, where 1 is the top and 0 the bottom.
 */
#include "ui/AutoScrollRect.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ScreenSpace.h"
#include "engine/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "input/OakInputManager.h"

#include <algorithm>

void AutoScrollRect::Awake()
{
    if (Oak::ScrollRect* view = m_scrollRect.Get()) {
        m_scrollRectTransform = &view->GetGameObject();
    }
}

bool AutoScrollRect::FollowsFocus()
{
    // Touch is tested first, so in a frame with both touch and held input following stays on.
    if (m_autoScroll && Oak::Input::Current().TouchCount() > 0) {
        m_autoScroll = false;
    }
    if (!m_autoScroll && OakInputManager::GetLibretroFrame() != 0) {
        m_autoScroll = true;
    }
    return m_autoScroll;
}

void AutoScrollRect::Update()
{
    if (!FollowsFocus()) {
        return;
    }
    Oak::ScrollRect* view = m_scrollRect.Get();
    Oak::GameObject* content = m_contentField.Get();
    Oak::GameObject* focused = Oak::EventSystem::Current().GetSelectedObject();
    // Covers a view that was set only after Awake.
    if (!m_scrollRectTransform && view) {
        m_scrollRectTransform = &view->GetGameObject();
    }
    Oak::GameObject* viewObject = m_scrollRectTransform.Get();
    if (!view || !content || !viewObject || !focused || focused->GetParent() != content) {
        return;
    }
    float overlap = RectOverlap(Oak::ScreenSpace::RectOf(*viewObject), Oak::ScreenSpace::RectOf(*focused));
    if (overlap == 0.0f) {
        return;
    }
    float contentHeight = Oak::ScreenSpace::RectOf(*content).height;
    if (contentHeight <= 0.0f) {
        return;
    }
    // The step shrinks with the distance, which eases the movement out. With speed 24, content
    // 1200 high, 100 sticking out and 1/60 s: 100 * 24 / 1200 / 60 = 0.033.
    float step = overlap * (m_scrollSpeedPerSecond / contentHeight * Oak::Time::DeltaTime());
    view->SetVerticalNormalizedPosition(std::clamp(view->GetVerticalNormalizedPosition() + step, 0.0f, 1.0f));
}

float AutoScrollRect::RectOverlap(const Oak::Rect& parent, const Oak::Rect& child) const
{
    float position = m_scrollRect ? m_scrollRect->GetVerticalNormalizedPosition() : 0.0f;
    // At the very top there is nothing more to reveal above.
    if (position < 1.0f) {
        float d = (child.y + child.height) - (parent.y + parent.height) + m_borderWidth;
        if (d > 0.0f) {
            return d;
        }
    }
    if (position > 0.0f) {
        float d = child.y - parent.y - m_borderWidth;
        if (d < 0.0f) {
            return d;
        }
    }
    return 0.0f;
}
