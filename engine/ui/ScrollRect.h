#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Signal.h"

namespace Oak {

class GameObject;

// A vertical scroll view: its content (anchored to the top of the viewport, as tall as
// it needs) moves up and down inside the viewport, which clips it. The position is
// normalised: 1 shows the top of the content, 0 its bottom. It is dragged by the pointer
// or a touch (taking over a drag that starts on a control in it) and scrolled by the
// mouse wheel.
class ScrollRect : public Component, public PointerHandler {
public:
    // Layout units moved per wheel line.
    static constexpr float DEFAULT_SENSITIVITY = 60.0f;

    GameObject* GetContent() const { return m_content.Get(); }
    void SetContent(GameObject* content) { m_content = content; }
    GameObject* GetViewport() const { return m_viewport.Get(); }
    void SetViewport(GameObject* viewport) { m_viewport = viewport; }
    // The thumb of the scroll bar, moved and sized to show the part in view (optional).
    void SetScrollbarThumb(GameObject* thumb) { m_thumb = thumb; }
    void SetScrollSensitivity(float unitsPerLine) { m_sensitivity = unitsPerLine; }
    // Scrolls at once to bring the selected control into view when it lies in the content
    // (a drop-down's list does; screens use AutoScrollRect for a gentler follow).
    void SetFollowSelection(bool follow) { m_followSelection = follow; }

    // 1 at the top (and whenever the content fits), 0 at the bottom.
    float GetVerticalNormalizedPosition() const;
    // Clamped to 0 to 1.
    void SetVerticalNormalizedPosition(float position);
    Signal<float>& OnValueChanged() { return m_onValueChanged; }
    // How far the content can move: its height less the viewport's (0 when it fits).
    float ScrollableHeight() const;

    bool HandlesDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;
    bool HandlesScroll() const override { return true; }
    void OnScroll(float lines) override;

protected:
    void LateUpdate() override;

private:
    // The content's offset from the top, clamped to what can scroll; tells the handlers.
    void MoveContentTo(float offset);
    float ContentOffset() const;
    float ViewportHeight() const;
    // Layout units of the content per screen pixel.
    float UnitsPerPixel() const;
    void FollowSelection();

    Ref<GameObject> m_content;
    Ref<GameObject> m_viewport;
    Ref<GameObject> m_thumb;
    float m_sensitivity = DEFAULT_SENSITIVITY;
    float m_dragStartOffset = 0.0f;
    bool m_followSelection = false;
    Signal<float> m_onValueChanged;
};

} // namespace Oak
