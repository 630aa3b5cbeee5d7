/*
 * Decides which example pictures the page shows from the game's button map. SetEntries has to run
 * before Start, because Start reads the map just once, switches each picture that still exists on
 * or off by its bit, and then packs the row.
 */
#include "input/RemapControlsPage.h"

#include "input/OakInputManager.h"

void RemapControlsPage::SetEntries(std::vector<RemapPageButtonEntry> buttonEntryList)
{
    m_buttonEntryList = std::move(buttonEntryList);
    std::vector<Oak::GameObject*> pictures;
    for (const RemapPageButtonEntry& entry : m_buttonEntryList) {
        if (Oak::GameObject* example = entry.m_exampleButton.Get()) {
            pictures.push_back(example);
        }
    }
    m_row.SetItems(pictures);
}

void RemapControlsPage::Start()
{
    OakInputBinding* binding = OakInputManager::InputBinding();
    m_buttonMap = binding ? binding->GetButtonMap() : OakInputBinding::NO_BUTTON_MAP;
    for (const RemapPageButtonEntry& entry : m_buttonEntryList) {
        if (Oak::GameObject* example = entry.m_exampleButton.Get()) {
            example->SetActive((static_cast<std::uint32_t>(m_buttonMap) & Bits(entry.m_entryMapping)) != 0);
        }
    }
    m_row.Pack();
}
