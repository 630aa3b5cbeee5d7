#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "input/OakInputBinding.h"

#include <cstdint>
#include <string>

// One row of the controls page: shows the key bound to a channel and, when clicked, opens
// the capture overlay for it; takes the captured key, or the channel's default when the
// controls are reset.
class SettingsRemapButton : public Oak::Component {
public:
    // Scene data.
    void SetUp(OakInputBinding::Channel trackedBinding, Oak::Text* textField)
    {
        m_trackedBinding = trackedBinding;
        m_textField = textField;
    }

    void OnClick();
    // Listeners of GAME_BUTTON_BIND_UPDATED and GAME_BUTTON_BIND_RESET.
    void UpdateBinding(std::int32_t param);
    void ResetBind(std::int32_t param);
    void UpdateButtonName();
    // What the row shows for a key code: a player's name for it, and for a pad button the
    // key that stands in for it ("Pad bottom / Z").
    static std::string BindingLabel(std::int32_t keyCode);
    std::int32_t KeyBind() const { return m_keybind; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    OakInputBinding::Channel m_trackedBinding = OakInputBinding::Channel::B;
    Oak::Ref<Oak::Text> m_textField;
    std::int32_t m_keybind = 0;
    bool m_listening = false;
};
