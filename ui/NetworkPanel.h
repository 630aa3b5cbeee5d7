#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "netplay/EmulatorCore.h"
#include "netplay/NetworkFigures.h"

#include <string>

// The network panel over a running game: the connection's figures online (transport,
// round trip, clock offset, latency, steps ahead, rollbacks, catch-ups, restore frames,
// sync hashes), the frame and core times offline. F3 or its setting shows and hides it;
// shown, it writes its text a few times a second from the figures the game keeps.
class NetworkPanel : public Oak::Component {
public:
    static constexpr float REFRESH_SECONDS = 0.25f;

    struct Controls {
        EmulatorCore* game = nullptr;
        // Shown and hidden; holds the text.
        Oak::GameObject* panel = nullptr;
        Oak::Text* text = nullptr;
    };
    void SetControls(const Controls& controls);

    // The panel's text for these figures, a line each.
    static std::string Describe(const NetworkFigures& figures);

    bool IsShown() const;
    // What the panel says now; empty before its first refresh.
    std::string ShownText() const;
    void Show(bool show);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSettingUpdated(std::int32_t setting);
    void Refresh();

    Oak::Ref<EmulatorCore> m_game;
    Oak::Ref<Oak::GameObject> m_panel;
    Oak::Ref<Oak::Text> m_text;
    // Real time of the last text written; negative before the first.
    float m_refreshedAt = -1.0f;
};
