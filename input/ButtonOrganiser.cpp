/*
 * Packs the touch buttons a game uses into the first places of the layout. Start records where
 * each listed button stands, hides it and subscribes to the event bus; a mask that arrives is
 * walked in listed order, with the slot index passed from one TryPlaceButton call to the next. The
 * positions have to be read in Start, since placing a button overwrites its own.
 */
#include "input/ButtonOrganiser.h"

#include "engine/RectTransform.h"
#include "shell/EventManager.h"

void ButtonOrganiser::Start()
{
    m_buttonPositions.clear();
    m_idealButtonOrder.clear();
    for (const auto& listed : m_buttonList) {
        OakInputTouchButton* button = listed.Get();
        if (!button) {
            continue;
        }
        Oak::GameObject& object = button->GetGameObject();
        m_buttonPositions.push_back(object.GetRectTransform().anchoredPosition);
        auto bit = static_cast<ELibRetroChannel>(button->GetBinding());
        m_idealButtonOrder.push_back(bit);
        object.SetActive(false);
        m_buttonMap[bit] = &object;
    }
    if (EventManager* bus = EventManager::Instance()) {
        bus->StartListening(EventIndex::GAME_BUTTON_MAP_UPDATED, IntParamEvent(this, &ButtonOrganiser::OnReceiveUsedButtonMap));
        m_listening = true;
    }
}

void ButtonOrganiser::OnDestroy()
{
    EventManager* bus = EventManager::Instance();
    if (m_listening && bus) {
        bus->StopListening(EventIndex::GAME_BUTTON_MAP_UPDATED, IntParamEvent(this, &ButtonOrganiser::OnReceiveUsedButtonMap));
    }
}

void ButtonOrganiser::OnReceiveUsedButtonMap(std::int32_t foundButtons)
{
    std::size_t slot = 0;
    // With B, Y and A listed and a mask of 257 (B 1 + A 256), B takes place 0, Y leaves the slot
    // at 1, and A moves into place 1, where Y stood.
    for (ELibRetroChannel bit : m_idealButtonOrder) {
        slot = TryPlaceButton(foundButtons, bit, slot);
    }
}

std::size_t ButtonOrganiser::TryPlaceButton(std::int32_t foundButtons, ELibRetroChannel channel, std::size_t positionID)
{
    auto used = static_cast<std::uint16_t>(foundButtons) & Bits(channel);
    auto found = m_buttonMap.find(channel);
    Oak::GameObject* button = found != m_buttonMap.end() ? found->second.Get() : nullptr;
    if (used == 0 || !button || positionID >= m_buttonPositions.size()) {
        return positionID;
    }
    button->GetRectTransform().anchoredPosition = m_buttonPositions[positionID];
    button->SetActive(true);
    return positionID + 1;
}
