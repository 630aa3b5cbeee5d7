/*
 * Switches two optional object groups so that just the one matching the selected state is active.
 */
#include "ui/SideMenuButton.h"

#include "engine/GameObject.h"

void SideMenuButton::SelectButton(bool selected)
{
    m_selected = selected;
    if (m_selectedGroup) {
        m_selectedGroup->SetActive(selected);
    }
    if (m_deselectedGroup) {
        m_deselectedGroup->SetActive(!selected);
    }
}
