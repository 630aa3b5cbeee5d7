#pragma once

#include "engine/Component.h"

#include <cstdint>

class EmulatorCore;
namespace Libretro {
class Speaker;
}

// Until the game screen has its menu, the menu key (Escape, Android's back) leaves the
// game for the main menu.
class GameQuitKey : public Oak::Component {
public:
    // `speaker`, when the game is heard, for the log line that says how much sound waits.
    GameQuitKey(EmulatorCore& game, const Libretro::Speaker* speaker) : m_game(game), m_speaker(speaker) {}

    void OnMenuButton(std::int32_t value);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    EmulatorCore& m_game;
    const Libretro::Speaker* m_speaker;
    bool m_listening = false;
};
