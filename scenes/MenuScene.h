#pragma once

#include "engine/Scene.h"

class MenuGameEntry;
namespace Oak {
class GameObject;
}

// "Menu": the top bar, the side buttons and quick filters, and the grid of game or room
// cards.
class MenuScene {
public:
    static constexpr const char* NAME = "Menu";
    static constexpr float CARD_WIDTH = 230.0f;
    static constexpr float CARD_HEIGHT = 282.0f;

    static void Build(Oak::Scene& scene);
    // The two card templates.
    static MenuGameEntry& MakeStartCard(Oak::GameObject& grid);
    static MenuGameEntry& MakeRoomCard(Oak::GameObject& grid);
};
