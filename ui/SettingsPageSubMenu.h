#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Selectable.h"

// One page of the settings screen: its controls are its object's children.
class SettingsPageSubMenu : public Oak::Component {
public:
    // Scene data: the control that gets the focus when the page opens.
    void SetInitialSelection(Oak::Selectable* initialSelection) { m_initialSelection = initialSelection; }
    void Select();

private:
    Oak::Ref<Oak::Selectable> m_initialSelection;
};
