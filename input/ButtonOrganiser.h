#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"
#include "input/ELibRetroChannel.h"
#include "input/OakInputTouchButton.h"

#include <cstdint>
#include <map>
#include <vector>

// Arranges the touch buttons to fit the running game: all start hidden, and once the game
// has said which joypad buttons it uses, those take the first places of the layout in
// the listed order while the others stay hidden.
class ButtonOrganiser : public Oak::Component {
public:
    // Scene data: the buttons in the layout's order; where each one stands when the scene
    // starts is place n of the layout.
    void SetButtonList(std::vector<OakInputTouchButton*> buttonList) { m_buttonList.assign(buttonList.begin(), buttonList.end()); }

    // Listener of GAME_BUTTON_MAP_UPDATED: the mask of the buttons the game uses.
    void OnReceiveUsedButtonMap(std::int32_t foundButtons);
    // Puts the button of `channel` in place `positionID` when the game uses it; the next
    // free place.
    std::size_t TryPlaceButton(std::int32_t foundButtons, ELibRetroChannel channel, std::size_t positionID);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::vector<Oak::Ref<OakInputTouchButton>> m_buttonList;
    std::vector<Oak::Vector2> m_buttonPositions;
    std::vector<ELibRetroChannel> m_idealButtonOrder;
    std::map<ELibRetroChannel, Oak::Ref<Oak::GameObject>> m_buttonMap;
    bool m_listening = false;
};
