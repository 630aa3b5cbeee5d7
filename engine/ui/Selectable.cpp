/*
 * Tracks a control's hover, presses and selection, turns them into one state colour every frame,
 * and picks the control that directional navigation moves to. The pointer handlers change
 * m_hovered, m_pressedBy and the event system's selection; GetState ranks these, and ShowState
 * paints the result from LateUpdate. Enabling puts a control into the shared s_all list, disabling
 * or destroying takes it out, and FindAutomatic searches that list. IsNavigable filters both given
 * neighbours and automatic candidates.
 */
#include "engine/ui/Selectable.h"

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/LayoutWalk.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Theme.h"

#include <algorithm>

namespace Oak {

std::vector<Selectable*> Selectable::s_all;

ColorBlock ColorBlock::Themed()
{
    const Theme& theme = Theme::Current();
    return {theme.control, theme.controlHighlighted, theme.controlPressed, theme.controlSelected, theme.controlDisabled};
}

Color ColorBlock::For(SelectionState state) const
{
    switch (state) {
    case SelectionState::Highlighted: return highlighted;
    case SelectionState::Pressed: return pressed;
    case SelectionState::Selected: return selected;
    case SelectionState::Disabled: return disabled;
    default: return normal;
    }
}

Selectable::Selectable() : m_colors(ColorBlock::Themed())
{
}

Selectable::~Selectable()
{
    // s_all holds raw pointers, so this one must not outlive the object. Erasing is harmless when
    // OnDisable or OnDestroy has already removed it.
    std::erase(s_all, this);
}

bool Selectable::IsInteractable() const
{
    return m_interactable && CanvasGroup::InteractableAt(GetGameObject());
}

void Selectable::SetInteractable(bool interactable)
{
    m_interactable = interactable;
    if (!interactable) {
        // Drops held presses, so that the control does not show as pressed if it is made
        // interactable again before the pointer goes up.
        m_pressedBy = 0;
    }
    ShowState();
}

void Selectable::Select()
{
    EventSystem::Current().SetSelected(this);
}

bool Selectable::IsSelected() const
{
    return EventSystem::Current().GetSelected() == this;
}

SelectionState Selectable::GetState() const
{
    // The order of the tests ranks the states: disabled hides all others, a press shows over
    // selection, and selection over hover. A selected control under the pointer is therefore
    // Selected, not Highlighted.
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (IsPressed()) {
        return SelectionState::Pressed;
    }
    if (IsSelected()) {
        return SelectionState::Selected;
    }
    return m_hovered ? SelectionState::Highlighted : SelectionState::Normal;
}

bool Selectable::IsNavigable() const
{
    if (!IsActiveAndEnabled() || !GetGameObject().IsActiveInHierarchy()) {
        return false;
    }
    LayoutNode node = LayoutWalk::NodeOf(GetGameObject());
    if (!m_interactable || !node.interactable || node.alpha <= 0.001f) {
        return false;
    }
    Rect area = node.ScreenRect();
    if (node.navigationClip && Intersection(*node.navigationClip, area).IsEmpty()) {
        return false;
    }
    // Covered by something above it (a dialog over the screen): out of reach. A control
    // that a scroll view has scrolled out of sight stays in reach.
    Vector2 centre = area.Center();
    if (node.clip && !node.clip->Contains(centre)) {
        return true;
    }
    // The hit may be a child such as a label, so the walk climbs its parents until it meets this
    // object. Only the centre is probed: something that covers just an edge does not put the
    // control out of reach.
    for (GameObject* hit = EventSystem::Current().Raycast(centre); hit; hit = hit->GetParent()) {
        if (hit == &GetGameObject()) {
            return true;
        }
    }
    return false;
}

Selectable* Selectable::FindSelectable(Vector2 direction) const
{
    if (m_navigation.mode == Navigation::Mode::None) {
        return nullptr;
    }
    // The vertical part is judged first, so (0.7, 0.7) takes the up neighbour.
    const Ref<Selectable>& given = direction.y > 0.5f ? m_navigation.up
                                   : direction.y < -0.5f ? m_navigation.down
                                   : direction.x < 0.0f  ? m_navigation.left
                                                         : m_navigation.right;
    // A given neighbour that cannot be reached now counts as none: Automatic mode goes on to the
    // search, Explicit mode returns null.
    if (Selectable* neighbour = given.Get(); neighbour && neighbour->IsNavigable()) {
        return neighbour;
    }
    return m_navigation.mode == Navigation::Mode::Explicit ? nullptr : FindAutomatic(direction);
}

namespace {

// How far apart two spans of one axis are; 0 when they overlap.
float SpanGap(float low1, float high1, float low2, float high2)
{
    // At most one difference is positive: spans 0 to 10 and 15 to 20 give 5, in either order.
    return std::max({0.0f, low2 - high1, low1 - high2});
}

} // namespace

Selectable* Selectable::FindAutomatic(Vector2 direction) const
{
    // The nearest control ahead: the gap to it along the direction, plus twice how far it
    // lies off to the side, so that a control straight ahead beats a nearer-looking one
    // beside it (a wide row below beats a button below and to the left).
    const Rect from = LayoutWalk::NodeOf(GetGameObject()).ScreenRect();
    const bool across = direction.x != 0.0f;
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* candidate : s_all) {
        if (candidate == this || !candidate->IsNavigable()) {
            continue;
        }
        const Rect to = LayoutWalk::NodeOf(candidate->GetGameObject()).ScreenRect();
        Vector2 between = to.Center() - from.Center();
        // Skips controls whose centre is behind this one's, or exactly level with it.
        if (between.x * direction.x + between.y * direction.y <= 0.0f) {
            continue;
        }
        float ahead = across ? SpanGap(from.x, from.x + from.width, to.x, to.x + to.width)
                             : SpanGap(from.y, from.y + from.height, to.y, to.y + to.height);
        float aside = across ? SpanGap(from.y, from.y + from.height, to.y, to.y + to.height)
                             : SpanGap(from.x, from.x + from.width, to.x, to.x + to.width);
        // Among equals, the one whose centre is nearest.
        float score = ahead + 2.0f * aside + between.Length() * 0.001f;
        // A row 20 below that overlaps sideways scores about 20; a button 10 below but 15 to the
        // left scores about 10 + 30 = 40 and loses. On an exact tie the control enabled earlier
        // stays.
        if (!best || score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

void Selectable::OnPointerEnter()
{
    m_hovered = true;
}

void Selectable::OnPointerExit()
{
    m_hovered = false;
}

void Selectable::OnPointerDown(const PointerEventData&)
{
    if (!IsInteractable()) {
        return;
    }
    // Presses are counted, so with two held the control stays pressed until both are released.
    ++m_pressedBy;
    Select();
}

void Selectable::OnPointerUp(const PointerEventData&)
{
    // An up can arrive after the count was reset to 0. Without the clamp it would become -1, and
    // the next press would only bring it back to 0.
    m_pressedBy = std::max(0, m_pressedBy - 1);
}

void Selectable::OnEnable()
{
    s_all.push_back(this);
}

void Selectable::OnDisable()
{
    std::erase(s_all, this);
    m_pressedBy = 0;
    m_hovered = false;
}

void Selectable::OnDestroy()
{
    std::erase(s_all, this);
}

void Selectable::LateUpdate()
{
    ShowState();
}

void Selectable::ShowState()
{
    if (Image* image = m_targetGraphic.Get()) {
        image->SetColor(m_colors.For(GetState()));
    }
}

} // namespace Oak
