/*
 * Turns the menu key event into a quit of the running game: Start listens on the event bus,
 * OnMenuButton logs and quits, OnDestroy stops listening.
 */
#include "ui/GameQuitKey.h"

#include "engine/OakUtils.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"
#include "shell/EventManager.h"

void GameQuitKey::Start()
{
    if (EventManager* events = EventManager::Instance()) {
        events->StartListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(this, &GameQuitKey::OnMenuButton));
        m_listening = true;
    }
}

void GameQuitKey::OnDestroy()
{
    // The bus may be gone by now, or may not have been there at Start.
    if (EventManager* events = EventManager::Instance(); events && m_listening) {
        events->StopListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(this, &GameQuitKey::OnMenuButton));
    }
    m_listening = false;
}

void GameQuitKey::OnMenuButton(std::int32_t /*value*/)
{
    if (m_speaker) {
        OakUtils::Log("Leaving the game for the menu, " + std::to_string(m_speaker->QueuedSamples()) + " sound samples queued");
    }
    m_game.Quit();
}
