/*
 * Moves the event system's selection to the page's initial control.
 */
#include "ui/SettingsPageSubMenu.h"

#include "engine/ui/EventSystem.h"

void SettingsPageSubMenu::Select()
{
    Oak::EventSystem::Current().SetSelected(m_initialSelection.Get());
}
