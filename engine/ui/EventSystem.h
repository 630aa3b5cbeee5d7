#pragma once

#include "engine/LayoutWalk.h"
#include "engine/PointerEventData.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"

#include <map>
#include <memory>

namespace Oak {

class GameObject;
class Input;
class Renderer;
class SceneManager;
class Selectable;
class Image;
class PointerHandler;
class Component;

// The one event system of the running engine: it keeps the selected control (at most
// one), moves the selection by arrow keys, the pad's directional pad and its left stick,
// sends submit and cancel to the selected control, and routes the pointer and touches to
// the topmost control under them. The engine runs it every frame after the platform's
// events are in and before any component's Update.
class EventSystem {
public:
    // Held directions repeat after REPEAT_DELAY seconds, then every REPEAT_INTERVAL.
    static constexpr float REPEAT_DELAY = 0.4f;
    static constexpr float REPEAT_INTERVAL = 0.12f;
    // How far an axis must lean to count as a direction.
    static constexpr float AXIS_THRESHOLD = 0.5f;
    // How far (pixels) a press moves before it is a drag.
    static constexpr float DRAG_THRESHOLD = 10.0f;

    static EventSystem& Current();

    Selectable* GetSelected() const;
    GameObject* GetSelectedObject() const;
    // Null clears the selection.
    void SetSelected(Selectable* selectable);

    // The topmost raycast target at a screen point (the object), or null.
    GameObject* Raycast(Vector2 point) const;
    // The component on `object` or its parents nearest to it that is a pointer handler
    // (and, with `dragging`, handles drags), or null.
    static Component* HandlerOf(GameObject* object, bool dragging = false);

    // The engine's call, once per frame.
    void Process(const SceneManager& scenes, const Input& input, float deltaTime);
    // The backend's call after the scenes are drawn: the ring around the selected control.
    void DrawFocusRing(Renderer& renderer, const SceneManager& scenes, const Rect& screen);

    EventSystem();
    ~EventSystem();

    // Drops every pointer in progress and the selection (the engine's scenes went).
    void Reset();

private:
    struct Press {
        Ref<GameObject> target;
        Ref<Component> handler;
        Ref<Component> dragger;
        bool dragging = false;
        Vector2 pressPosition;
        Vector2 lastPosition;
    };

    void ProcessPointers(const Input& input);
    void PointerBegan(int id, Vector2 position);
    void PointerMoved(Press& press, PointerEventData& data);
    void PointerEnded(Press& press, PointerEventData& data);
    void ProcessHover(const Input& input);
    void ProcessScroll(const Input& input);
    void ProcessNavigation(const Input& input, float deltaTime);
    Vector2 HeldDirection(const Input& input) const;
    void Move(Vector2 direction);
    void Submit();
    void Cancel();
    Selectable* FirstNavigable() const;

    const SceneManager* m_scenes = nullptr;
    Ref<Selectable> m_selected;
    std::map<int, Press> m_presses;
    Ref<Component> m_hovered;
    Vector2 m_lastMouse{-1.0f, -1.0f};
    Vector2 m_heldDirection;
    float m_repeatIn = 0.0f;
    std::unique_ptr<Image> m_ring;
};

} // namespace Oak
