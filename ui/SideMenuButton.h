#pragma once

#include "engine/Component.h"

namespace Oak {
class GameObject;
}

// The look of a tab's side button: one group shown while its tab is selected, the other
// while it is not.
class SideMenuButton : public Oak::Component {
public:
    // The scene's data; either may be absent.
    void SetGroups(Oak::GameObject* selectedGroup, Oak::GameObject* deselectedGroup)
    {
        m_selectedGroup = selectedGroup;
        m_deselectedGroup = deselectedGroup;
    }

    void SelectButton(bool selected);
    bool IsSelected() const { return m_selected; }

private:
    Oak::GameObject* m_selectedGroup = nullptr;
    Oak::GameObject* m_deselectedGroup = nullptr;
    bool m_selected = false;
};
