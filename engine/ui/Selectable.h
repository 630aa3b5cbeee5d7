#pragma once

#include "engine/Color.h"
#include "engine/Image.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"
#include "engine/ui/PointerHandler.h"

#include <vector>

namespace Oak {



enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

// The colours a control's target graphic takes in each state.
struct ColorBlock {
    Color normal;
    Color highlighted;
    Color pressed;
    Color selected;
    Color disabled;

    // The theme's control colours.
    static ColorBlock Themed();
    Color For(SelectionState state) const;
};

class Selectable;

// How the selection leaves a control by arrow, pad or stick: automatically to the nearest
// control in that direction, or to the neighbours given (in Automatic mode a neighbour
// given for a direction wins over the nearest), or not at all.
struct Navigation {
    enum class Mode { Automatic, Explicit, None };
    Mode mode = Mode::Automatic;
    Ref<Selectable> up;
    Ref<Selectable> down;
    Ref<Selectable> left;
    Ref<Selectable> right;
};

// A control that can be selected (by the event system, by navigation or by the pointer),
// pressed and used: the base of buttons, toggles, drop-downs, input fields. It shows its
// state by tinting its target graphic; a non-interactable one (or one under a
// non-interactable canvas group) shows as disabled and cannot be selected or used.
class Selectable : public Component, public PointerHandler {
public:
    Selectable();
    ~Selectable() override;

    bool IsInteractable() const;
    void SetInteractable(bool interactable);
    Image* GetTargetGraphic() const { return m_targetGraphic.Get(); }
    // The image tinted by state (usually the control's background).
    void SetTargetGraphic(Image* image) { m_targetGraphic = image; }
    const ColorBlock& GetColors() const { return m_colors; }
    void SetColors(const ColorBlock& colors) { m_colors = colors; }
    const Navigation& GetNavigation() const { return m_navigation; }
    Navigation& GetNavigation() { return m_navigation; }
    void SetNavigation(Navigation navigation) { m_navigation = std::move(navigation); }

    // Makes this the event system's selected control.
    void Select();
    bool IsSelected() const;
    bool IsPressed() const { return m_pressedBy > 0; }
    bool IsHovered() const { return m_hovered; }
    SelectionState GetState() const;

    // The control that navigation in `direction` (a unit vector, y up) reaches from this
    // one, or null.
    Selectable* FindSelectable(Vector2 direction) const;
    // Can be reached by navigation now: active, interactable, not transparent, not clipped
    // out, not covered by something above it.
    bool IsNavigable() const;

    // The event system's calls. Submit and cancel return true when they were used.
    virtual bool OnSubmit() { return false; }
    virtual bool OnCancel() { return false; }
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // A press landed somewhere that is not this control while it was selected.
    virtual void OnPointerDownElsewhere() {}
    // True while the control takes the keyboard for itself (text editing): the event
    // system then sends it no submit or cancel, and left and right stay with it.
    virtual bool CapturesKeyboard() const { return false; }

    void OnPointerEnter() override;
    void OnPointerExit() override;
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;

    // Every enabled selectable of the running engine, in the order they were enabled.
    static const std::vector<Selectable*>& All() { return s_all; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    Selectable* FindAutomatic(Vector2 direction) const;
    void ShowState();

    static std::vector<Selectable*> s_all;

    bool m_interactable = true;
    Ref<Image> m_targetGraphic;
    ColorBlock m_colors;
    Navigation m_navigation;
    int m_pressedBy = 0;
    bool m_hovered = false;
};

} // namespace Oak
