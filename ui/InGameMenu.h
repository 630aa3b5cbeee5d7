#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/ui/AnimationPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/PackedPlaces.h"
#include "netplay/ServerLink.h"
#include "shell/EventIndex.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// The menu over a running game, opened and closed with the menu key: take a player slot
// or switch to watching, move to the next free slot (those two online only), open the
// settings or the control remapping. An open menu holds one level of the game's input pause.
class InGameMenu : public Oak::Component {
public:
    static constexpr std::int32_t EMPTY_SLOT = -1;
    static constexpr double FOCUS_DELAY_SECONDS = 0.1;
    static constexpr const char* NO_EMPTY_SLOTS = "NO EMPTY SLOTS!";

    struct Controls {
        // The menu panel, with an "Open" clip.
        Oak::AnimationPlayer* panelAnimator = nullptr;
        Oak::Button* primaryButton = nullptr;
        Oak::Button* nextSlotButton = nullptr;
        Oak::Button* settingButton = nullptr;
        Oak::Button* remapButton = nullptr;
        // Below the others, when there is one.
        Oak::Button* leaveButton = nullptr;
        // The primary button's two looks.
        Oak::GameObject* primaryJoinSet = nullptr;
        Oak::GameObject* primarySpectateSet = nullptr;
    };
    // Scene data; binds the buttons.
    void SetControls(const Controls& controls);
    // Where the menu's requests go; the server manager unless set.
    void SetServerLink(std::shared_ptr<ServerLink> server) { m_server = std::move(server); }

    // The empty slot the next-slot button asks for: the first after `localSlot` (when the
    // local player holds one), else the first from slot 0; none when every slot is taken.
    static std::optional<std::int32_t> NextFreeSlot(std::span<const std::int32_t> slots, std::int32_t localSlot);

    bool IsShown() const;
    bool PrimaryJoins() const { return m_primaryButtonJoin; }

    // Event bus listeners.
    void ToggleMenu(std::int32_t param);
    void UpdateButtons(std::int32_t param);

    void ClickPrimary();
    void ClickNextSlot();
    void ClickSettings();
    void ClickRemap();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Oak::Routine SelectInAMo();
    static void RaiseEvent(EventIndex event, std::int32_t value);

    Oak::Ref<Oak::AnimationPlayer> m_panelAnimator;
    Oak::Ref<Oak::Button> m_primaryButton;
    Oak::Ref<Oak::Button> m_nextSlotButton;
    Oak::Ref<Oak::Button> m_settingButton;
    Oak::Ref<Oak::Button> m_remapButton;
    Oak::Ref<Oak::GameObject> m_primaryJoinSet;
    Oak::Ref<Oak::GameObject> m_primarySpectateSet;
    // The buttons' column; the panel fits the ones shown.
    Oak::PackedPlaces m_rows;
    bool m_primaryButtonJoin = false;
    std::shared_ptr<ServerLink> m_server;
    Oak::RoutineHandle m_focusRoutine;
    bool m_listening = false;
};
