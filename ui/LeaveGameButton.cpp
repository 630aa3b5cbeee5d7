/*
 * Logs the speaker's total of queued samples, then quits the game; either step is skipped when its
 * reference gives no object.
 */
#include "ui/LeaveGameButton.h"

#include "engine/OakUtils.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"

void LeaveGameButton::Leave()
{
    if (Libretro::Speaker* speaker = m_speaker.Get()) {
        OakUtils::Log("Leaving the game for the menu, " + std::to_string(speaker->TotalQueuedSamples()) + " sound samples queued in all");
    }
    if (EmulatorCore* game = m_game.Get()) {
        game->Quit();
    }
}
