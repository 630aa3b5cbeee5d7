#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

class EmulatorCore;
namespace Libretro {
class Speaker;
}

// The in-game menu's way back to the main menu: ends the game as its quit control does,
// saying in the log how much sound the game made.
class LeaveGameButton : public Oak::Component {
public:
    // `speaker` when the game is heard.
    LeaveGameButton(EmulatorCore& game, Libretro::Speaker* speaker) : m_game(&game), m_speaker(speaker) {}

    void Leave();

private:
    Oak::Ref<EmulatorCore> m_game;
    Oak::Ref<Libretro::Speaker> m_speaker;
};
