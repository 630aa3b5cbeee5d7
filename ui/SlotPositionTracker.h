#pragma once

#include "engine/CanvasGroup.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "netplay/ServerLink.h"
#include "ui/PosTrackerState.h"

#include <cstdint>
#include <memory>
#include <vector>

// The strip over an online game that shows who holds each player slot. It fades in when
// the slots change and while the settings are open, fades out when left alone, and lets
// the user take a free slot by touching or clicking it. Offline it removes itself.
class SlotPositionTracker : public Oak::Component {
public:
    static constexpr const char* EMPTY_SLOT_TEXT = "-";

    // Scene data: one button per slot position, each with its text; the canvas group on
    // this object gives the strip's opacity.
    void SetSlots(std::vector<Oak::Button*> playerButton, std::vector<Oak::Text*> playerText);
    void SetTimes(float displayTime, float fadeTime)
    {
        m_displayTime = displayTime;
        m_fadeTime = fadeTime;
    }
    // Where the strip's requests go; the server manager unless set.
    void SetServerLink(std::shared_ptr<ServerLink> server) { m_server = std::move(server); }

    // Event bus listeners.
    void OnPlayerSlotsUpdated(std::int32_t param);
    void OnSettingsDisplay(std::int32_t on);

    void Show(bool forceShow);
    void Hide();
    void SetState(PosTrackerState trackerState);
    void ClickPlayerButton(std::int32_t index);

    PosTrackerState GetState() const { return m_state; }
    float Opacity() const;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetOpacity(float alpha) const;

    float m_displayTime = 1.5f;
    float m_fadeTime = 0.5f;
    std::vector<Oak::Ref<Oak::Button>> m_playerButton;
    std::vector<Oak::Ref<Oak::Text>> m_playerText;
    bool m_forceShow = false;
    Oak::Ref<Oak::CanvasGroup> m_canvasGroup;
    PosTrackerState m_state = PosTrackerState::Hidden;
    float m_stateTime = 0.0f;
    std::shared_ptr<ServerLink> m_server;
    bool m_listening = false;
};
