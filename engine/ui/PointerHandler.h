#pragma once

#include "engine/PointerEventData.h"

namespace Oak {

// What a component answers of the pointer (the mouse, or a finger) when the event system
// finds it the nearest handler over the topmost raycast target under the pointer. Every
// call has a default that does nothing, so a handler overrides what it needs. A component
// that is a handler is itself a raycast target over its object's rectangle.
class PointerHandler {
public:
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
    virtual void OnPointerDown(const PointerEventData& /*eventData*/) {}
    // Every movement of a pointer pressed on this handler, wherever it goes.
    virtual void OnPointerMove(const PointerEventData& /*eventData*/) {}
    virtual void OnPointerUp(const PointerEventData& /*eventData*/) {}
    // Pressed and released over this handler, without a drag between.
    virtual void OnPointerClick(const PointerEventData& /*eventData*/) {}

    // A handler that drags takes over a press that moves further than the drag threshold
    // from one of its children (a scroll view from its buttons).
    virtual bool HandlesDrag() const { return false; }
    virtual void OnBeginDrag(const PointerEventData& /*eventData*/) {}
    virtual void OnDrag(const PointerEventData& /*eventData*/) {}
    virtual void OnEndDrag(const PointerEventData& /*eventData*/) {}

    // Mouse-wheel lines (up positive) turned over this handler or its children.
    virtual bool HandlesScroll() const { return false; }
    virtual void OnScroll(float /*lines*/) {}

protected:
    ~PointerHandler() = default;
};

// A screen component on a parent of the controls that hears cancel (Escape, the back key,
// the pad's right face button) when the selected control under it does not use it.
class CancelHandler {
public:
    // True when it was used.
    virtual bool OnCancel() = 0;

protected:
    ~CancelHandler() = default;
};

} // namespace Oak
