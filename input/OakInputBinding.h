#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The key code bound to each of the ten binding channels, with a default for each. Every
// change goes to the preference store at once, under "CONTROLBIND" and the channel's
// suffix, so bindings survive a restart. Also holds the mask of the joypad buttons the
// running game uses, for the remapping screens.
class OakInputBinding {
public:
    enum class Channel : std::int32_t { B = 0, A = 1, Y = 2, X = 3, R = 4, L = 5, Start = 6, Select = 7, Menu = 8, Extra = 9, Count = 10 };
    static constexpr std::size_t COUNT = static_cast<std::size_t>(Channel::Count);
    static constexpr std::int32_t NO_BUTTON_MAP = -1;

    // Reads the ten bindings from the preference store, the first time only. A stored
    // value that is not a key code leaves the channel at its default.
    void Init();

    std::int32_t GetKeyBind(Channel channel) const;
    // Binds and stores at once.
    void SetKeyBind(Channel channel, std::int32_t keyCode);
    // Binds the channel's default, stores it and returns it.
    std::int32_t ResetKeyBind(Channel channel);
    std::int32_t GetDefaultKeyBind(Channel channel) const;
    std::string PreferenceKey(Channel channel) const;

    // The bound key is held now; a channel bound to no key (0) never is.
    bool GetKey(Channel channel) const;
    // The bound key went down in this frame.
    bool GetKeyDown(Channel channel) const;

    void SetButtonMap(std::int32_t buttonMap) { m_buttonMap = buttonMap; }
    std::int32_t GetButtonMap() const { return m_buttonMap; }
    void ClearButtonMap() { m_buttonMap = NO_BUTTON_MAP; }

private:
    static std::size_t Index(Channel channel);

    std::array<std::string_view, COUNT> m_bindChannelName = {"_B", "_A", "_Y", "_X", "_R", "_L", "_START", "_SELECT", "_MENU", "_EXTRA"};
    // Gamepad buttons 0 to 5 for the face and shoulder buttons, 11 for Select, 8 for
    // Extra; Start and Menu unbound.
    std::array<std::int32_t, COUNT> m_defaultKey = {330, 331, 332, 333, 334, 335, 0, 341, 0, 338};
    bool m_init = false;
    std::int32_t m_buttonMap = NO_BUTTON_MAP;
    std::string m_binderName = "CONTROLBIND";
    std::array<std::int32_t, COUNT> m_inputBinding = m_defaultKey;
};
