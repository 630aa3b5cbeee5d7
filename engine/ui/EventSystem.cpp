/*
 * Turns one frame of input into calls on UI components, in a fixed order: presses and drags,
 * hover, scrolling, then keyboard and gamepad navigation. Pointer work starts with a raycast for
 * the topmost object and climbs its parents to the nearest component that wants the event; each
 * finger's press is remembered in m_presses from its beginning to its end. Navigation works on the
 * one selected control, which SetSelected changes and DrawFocusRing outlines. References to
 * components are looked up again and checked for being active before use, because handlers may
 * destroy or disable things between events.
 */
#include "engine/ui/EventSystem.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/InputAxis.h"
#include "engine/KeyCode.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiArt.h"

#include <cmath>

namespace Oak {

namespace {

constexpr KeyCode SUBMIT_KEYS[] = {KeyCode::Return, KeyCode::KeypadEnter, KeyCode::Space, KeyCode::JoystickButton0};
// Android's back key arrives as Escape.
constexpr KeyCode CANCEL_KEYS[] = {KeyCode::Escape, KeyCode::JoystickButton1};

// A null component gives null, which ProcessHover relies on when the mouse is over nothing.
PointerHandler* AsHandler(Component* component)
{
    return dynamic_cast<PointerHandler*>(component);
}

// The handler behind a reference while it still lives and is active.
PointerHandler* Live(const Ref<Component>& component)
{
    Component* alive = component.Get();
    return alive && alive->IsActiveAndEnabled() ? AsHandler(alive) : nullptr;
}

// Either an enabled graphic marked as a raycast target or an enabled pointer handler is enough, so
// a handler without any picture can still be hit.
bool IsTarget(const GameObject& object)
{
    bool target = false;
    object.ForEachComponent<Component>([&target](Component& component) {
        if (target || !component.IsEnabled()) {
            return;
        }
        auto* graphic = dynamic_cast<Graphic*>(&component);
        target = (graphic && graphic->IsRaycastTarget()) || AsHandler(&component);
    });
    return target;
}

// Finds the topmost raycast target at a point: the last one drawn there.
class RaycastVisitor final : public LayoutVisitor {
public:
    explicit RaycastVisitor(Vector2 point) : m_point(point) {}

    bool Enter(const LayoutNode& node) override
    {
        if (!node.blocksRaycasts) {
            return false;
        }
        // The clip is tested in screen space, but the rectangle is in the node's own space, so the
        // point is taken back through the inverse transform; this keeps hits right on scaled or
        // rotated controls. Later nodes overwrite earlier hits.
        if ((!node.clip || node.clip->Contains(m_point)) && node.rect.Contains(node.transform.Inverse().Apply(m_point)) && IsTarget(*node.object)) {
            hit = node.object;
        }
        return true;
    }

    GameObject* hit = nullptr;

private:
    Vector2 m_point;
};

bool AnyDown(const Input& input, std::span<const KeyCode> keys)
{
    for (KeyCode key : keys) {
        if (input.GetKeyDown(key)) {
            return true;
        }
    }
    return false;
}

// Reduces an analogue value to -1, 0 or 1, so that small wobbles of a held stick do not look like
// a new direction to ProcessNavigation.
float Lean(float value)
{
    return std::abs(value) >= EventSystem::AXIS_THRESHOLD ? (value > 0.0f ? 1.0f : -1.0f) : 0.0f;
}

// An object counts as under itself, and a null object is under nothing.
bool IsUnder(const GameObject* object, const GameObject* ancestor)
{
    for (; object; object = object->GetParent()) {
        if (object == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

EventSystem& EventSystem::Current()
{
    return Engine::Current().Events();
}

Selectable* EventSystem::GetSelected() const
{
    Selectable* selected = m_selected.Get();
    // A selected control that is hidden or disabled reads as no selection, but m_selected still
    // holds it, so it is selected again if it comes back unchanged.
    return selected && selected->IsActiveAndEnabled() && selected->GetGameObject().IsActiveInHierarchy() ? selected : nullptr;
}

GameObject* EventSystem::GetSelectedObject() const
{
    Selectable* selected = GetSelected();
    return selected ? &selected->GetGameObject() : nullptr;
}

void EventSystem::SetSelected(Selectable* selectable)
{
    Selectable* old = m_selected.Get();
    if (old == selectable) {
        return;
    }
    // Stored before the callbacks, so that code called from OnDeselect or OnSelect already sees
    // the new selection. The old control is taken from m_selected, not GetSelected, so a hidden
    // one is told too.
    m_selected = selectable;
    if (old) {
        old->OnDeselect();
    }
    if (selectable) {
        selectable->OnSelect();
    }
}

GameObject* EventSystem::Raycast(Vector2 point) const
{
    // Before the first Process there is no stored scene manager, so the engine's own is used.
    const SceneManager* scenes = m_scenes ? m_scenes : &Engine::Current().Scenes();
    RaycastVisitor visitor(point);
    LayoutWalk::Walk(*scenes, Screen::Bounds(), visitor);
    return visitor.hit;
}

Component* EventSystem::HandlerOf(GameObject* object, bool dragging)
{
    for (; object; object = object->GetParent()) {
        Component* found = nullptr;
        object->ForEachComponent<Component>([&found, dragging](Component& component) {
            PointerHandler* handler = AsHandler(&component);
            // With dragging set, handlers that do not take drags are passed over: a press on a
            // button inside a scrolling list goes to the button, while a drag from there can reach
            // the list around it.
            if (!found && handler && component.IsActiveAndEnabled() && (!dragging || handler->HandlesDrag())) {
                found = &component;
            }
        });
        if (found) {
            return found;
        }
    }
    return nullptr;
}

void EventSystem::Process(const SceneManager& scenes, const Input& input, float deltaTime)
{
    // Kept as a pointer for later raycasts, so the scene manager has to outlive them.
    m_scenes = &scenes;
    ProcessPointers(input);
    ProcessHover(input);
    ProcessScroll(input);
    ProcessNavigation(input, deltaTime);
}

void EventSystem::Reset()
{
    // Drops all state without calling anyone: no pointer up, exit or deselect is sent.
    m_presses.clear();
    m_hovered = nullptr;
    m_selected = nullptr;
    m_heldDirection = {};
}

void EventSystem::ProcessPointers(const Input& input)
{
    for (int index = 0; index < input.TouchCount(); ++index) {
        const Touch& touch = input.GetTouch(index);
        // Tested apart from the phase, so a tap that begins and ends within one frame gets its
        // press here and its release below.
        if (touch.began) {
            PointerBegan(touch.fingerId, touch.position);
        }
        auto found = m_presses.find(touch.fingerId);
        // A finger with no recorded press, such as one held across a Reset, is ignored until it
        // begins again.
        if (found == m_presses.end()) {
            continue;
        }
        Press& press = found->second;
        PointerEventData data{touch.fingerId, touch.position, press.pressPosition, touch.position - press.lastPosition};
        // A release at a new position is handled as a move first, so the last stretch of a drag is
        // not lost and a quick flick can still become a drag.
        if (touch.phase == TouchPhase::Moved || (touch.phase == TouchPhase::Ended && data.delta != Vector2{})) {
            PointerMoved(press, data);
        }
        if (touch.phase == TouchPhase::Ended) {
            PointerEnded(press, data);
            m_presses.erase(found);
        }
    }
}

void EventSystem::PointerBegan(int id, Vector2 position)
{
    GameObject* hit = Raycast(position);
    Press press;
    press.target = hit;
    press.pressPosition = press.lastPosition = position;
    press.handler = HandlerOf(hit);
    // A press anywhere else tells the selected control (an edited field stops editing).
    Selectable* selected = GetSelected();
    // A press on empty space gives a null hit, which is under nothing, so the selected control is
    // told then as well.
    if (selected && !IsUnder(hit, &selected->GetGameObject())) {
        selected->OnPointerDownElsewhere();
    }
    PointerEventData data{id, position, position, {}};
    // Recorded before the handler runs and replaces any earlier press with the same finger id.
    m_presses[id] = press;
    if (PointerHandler* handler = Live(press.handler)) {
        handler->OnPointerDown(data);
    }
}

void EventSystem::PointerMoved(Press& press, PointerEventData& data)
{
    press.lastPosition = data.position;
    if (PointerHandler* handler = Live(press.handler)) {
        handler->OnPointerMove(data);
    }
    // Measured from where the press began, not from the last position, so slow movement adds up to
    // a drag. If no handler wants it, dragging stays false and the search repeats on the next
    // move.
    if (!press.dragging && (data.position - press.pressPosition).Length() >= DRAG_THRESHOLD) {
        press.dragger = HandlerOf(press.target.Get(), true);
        if (PointerHandler* dragger = Live(press.dragger)) {
            press.dragging = true;
            dragger->OnBeginDrag(data);
        }
    }
    if (press.dragging) {
        if (PointerHandler* dragger = Live(press.dragger)) {
            dragger->OnDrag(data);
        }
    }
}

void EventSystem::PointerEnded(Press& press, PointerEventData& data)
{
    PointerHandler* handler = Live(press.handler);
    if (handler) {
        handler->OnPointerUp(data);
    }
    if (press.dragging) {
        if (PointerHandler* dragger = Live(press.dragger)) {
            dragger->OnEndDrag(data);
        }
        // A press that became a drag never ends as a click, even if the dragger is gone by now.
        return;
    }
    // A click: released over the handler it was pressed on.
    if (handler && HandlerOf(Raycast(data.position)) == press.handler.Get()) {
        handler->OnPointerClick(data);
    }
}

void EventSystem::ProcessHover(const Input& input)
{
    if (!input.HasMouse()) {
        return;
    }
    Component* now = HandlerOf(Raycast(input.MousePosition()));
    if (now == m_hovered.Get()) {
        return;
    }
    // Exit comes before enter, so two controls are not hovered at once; a control disabled
    // meanwhile gets no exit call.
    if (PointerHandler* old = Live(m_hovered)) {
        old->OnPointerExit();
    }
    m_hovered = now;
    if (PointerHandler* handler = AsHandler(now)) {
        handler->OnPointerEnter();
    }
}

void EventSystem::ProcessScroll(const Input& input)
{
    if (input.ScrollDelta() == 0.0f || !input.HasMouse()) {
        return;
    }
    // The nearest active ancestor that handles scrolling takes the whole amount, and those above
    // it get nothing.
    for (GameObject* object = Raycast(input.MousePosition()); object; object = object->GetParent()) {
        PointerHandler* found = nullptr;
        object->ForEachComponent<Component>([&found](Component& component) {
            PointerHandler* handler = AsHandler(&component);
            if (!found && handler && component.IsActiveAndEnabled() && handler->HandlesScroll()) {
                found = handler;
            }
        });
        if (found) {
            found->OnScroll(input.ScrollDelta());
            return;
        }
    }
}

Vector2 EventSystem::HeldDirection(const Input& input) const
{
    // A key tapped within one frame counts for that frame.
    auto key = [&input](KeyCode code) { return input.GetKey(code) || input.GetKeyDown(code) ? 1.0f : 0.0f; };
    // Opposite keys held together cancel out to 0.
    float x = key(KeyCode::RightArrow) - key(KeyCode::LeftArrow);
    float y = key(KeyCode::UpArrow) - key(KeyCode::DownArrow);
    // The pad's directional pad, then its left stick; their up is negative.
    for (auto [horizontal, vertical] : {std::pair{InputAxis::AXIS5, InputAxis::AXIS6}, std::pair{InputAxis::AXIS1, InputAxis::AXIS2}}) {
        // Each source is read only while the earlier ones are neutral, so the keyboard wins over
        // the directional pad, and the pad over the stick. The sign of the vertical axis is
        // flipped to make 1 mean up.
        if (x == 0.0f && y == 0.0f) {
            x = Lean(input.GetAxis(horizontal));
            y = -Lean(input.GetAxis(vertical));
        }
    }
    // One direction at a time: the stronger lean, or up and down before sideways.
    if (x != 0.0f && y != 0.0f) {
        x = 0.0f;
    }
    return {x, y};
}

void EventSystem::ProcessNavigation(const Input& input, float deltaTime)
{
    Selectable* selected = GetSelected();
    bool capturing = selected && selected->CapturesKeyboard();
    Vector2 direction = HeldDirection(input);
    // Up and down still pass, so they can move the selection out of the field.
    if (capturing && direction.y == 0.0f) {
        // Left and right move the caret of the field being edited.
        direction = {};
    }
    if (direction == Vector2{}) {
        // Forgetting the direction on release makes the next press move at once instead of waiting
        // for the repeat.
        m_heldDirection = {};
    } else if (direction != m_heldDirection) {
        m_heldDirection = direction;
        m_repeatIn = REPEAT_DELAY;
        Move(direction);
    } else {
        m_repeatIn -= deltaTime;
        if (m_repeatIn <= 0.0f) {
            // Adding instead of assigning keeps the overshoot, so the average rate does not depend
            // on frame length: with an interval of 0.1, a timer at -0.02 restarts at 0.08. A long
            // frame still makes only one move.
            m_repeatIn += REPEAT_INTERVAL;
            Move(direction);
        }
    }
    // Uses the state read before any move, so a key press in an edited field does not also submit
    // or cancel the control selected this frame.
    if (capturing) {
        return;
    }
    if (AnyDown(input, SUBMIT_KEYS)) {
        Submit();
    }
    if (AnyDown(input, CANCEL_KEYS)) {
        Cancel();
    }
}

void EventSystem::Move(Vector2 direction)
{
    Selectable* selected = GetSelected();
    if (!selected) {
        // With nothing selected, the first direction only picks a starting control; it does not
        // also step away from it.
        SetSelected(FirstNavigable());
        return;
    }
    if (Selectable* next = selected->FindSelectable(direction)) {
        SetSelected(next);
    }
}

void EventSystem::Submit()
{
    if (Selectable* selected = GetSelected(); selected && selected->IsInteractable()) {
        selected->OnSubmit();
    }
}

void EventSystem::Cancel()
{
    Selectable* selected = GetSelected();
    if (!selected) {
        return;
    }
    // The control itself has the first say; only if it declines do the cancel handlers on its
    // object and then on its parents get a turn, until one returns true.
    if (selected->IsInteractable() && selected->OnCancel()) {
        return;
    }
    for (GameObject* object = &selected->GetGameObject(); object; object = object->GetParent()) {
        bool used = false;
        object->ForEachComponent<Component>([&used](Component& component) {
            // Once a handler has used the cancel, the remaining components of the same object are
            // skipped.
            if (auto* handler = dynamic_cast<CancelHandler*>(&component); !used && handler && component.IsActiveAndEnabled()) {
                used = handler->OnCancel();
            }
        });
        if (used) {
            return;
        }
    }
}

Selectable* EventSystem::FirstNavigable() const
{
    // The one nearest the top left of the screen.
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* candidate : Selectable::All()) {
        if (!candidate->IsNavigable()) {
            continue;
        }
        Rect area = LayoutWalk::NodeOf(candidate->GetGameObject()).ScreenRect();
        // The lowest score wins, and height weighs four times as much as sideways distance. A
        // centre at (400, 700) scores -2400 and beats (100, 600) with -2300, but one at (600, 700)
        // scores -2200 and loses to it.
        float score = area.Center().x - area.Center().y * 4.0f;
        if (!best || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

void EventSystem::DrawFocusRing(Renderer& renderer, const SceneManager&, const Rect&)
{
    Selectable* selected = GetSelected();
    if (!selected) {
        return;
    }
    LayoutNode node = LayoutWalk::NodeOf(selected->GetGameObject());
    if (node.alpha <= 0.001f) {
        return;
    }
    const Theme& theme = Theme::Current();
    UiArt& art = UiArt::Current();
    float outset = theme.focusRingGap + theme.focusRingWidth;
    // Grown by the outset on all four sides: with a gap of 2 and a ring width of 3, a 100x40
    // control gets a 110x50 ring.
    Rect ring{node.rect.x - outset, node.rect.y - outset, node.rect.width + 2 * outset, node.rect.height + 2 * outset};
    // Made on first use and then reused for whichever control is selected.
    if (!m_ring) {
        m_ring = std::make_unique<Image>();
        art.MakeRing(*m_ring, theme.cornerRadius + outset);
        m_ring->SetColor(theme.focusRing);
    }
    // Clipped as the control's parent is, not by a mask of the control's own (a field's).
    GameObject* parent = selected->GetGameObject().GetParent();
    renderer.SetClip(parent ? LayoutWalk::NodeOf(*parent).clip : std::nullopt);
    // The rectangle is in the control's own space, so its transform is passed along and the ring
    // scales, turns and fades with it.
    m_ring->Draw(renderer, ring, DrawState{node.transform, node.alpha});
    // Lifts the clip again, so that whatever is drawn next is not cut to this control's parent.
    renderer.SetClip(std::nullopt);
}

} // namespace Oak
