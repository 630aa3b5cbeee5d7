/*
 * Keeps one key code per channel in memory, filled from the preference store by Init and written
 * through on each change. Until Init has run, the bindings are the defaults. The key queries look
 * up the binding on each call, so a new one counts at once. Methods that take a channel reach the
 * arrays through Index, which throws for a value outside the ten.
 */
#include "input/OakInputBinding.h"

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/KeyCode.h"
#include "engine/OakUtils.h"

#include <stdexcept>

void OakInputBinding::Init()
{
    if (m_init) {
        return;
    }
    Oak::PreferenceStore& preferences = Oak::Application::Preferences();
    for (std::size_t index = 0; index < COUNT; ++index) {
        auto channel = static_cast<Channel>(index);
        std::int32_t stored = preferences.GetInt(PreferenceKey(channel), m_defaultKey[index]);
        if (!Oak::KeyCodes::IsDefined(stored)) {
            OakUtils::LogWarning("Stored binding " + PreferenceKey(channel) + " is not a key code (" + std::to_string(stored) +
                                 "); using the default");
            stored = m_defaultKey[index];
        }
        m_inputBinding[index] = stored;
    }
    // Set last, so that if a read throws, the next call starts over.
    m_init = true;
}

std::int32_t OakInputBinding::GetKeyBind(Channel channel) const
{
    return m_inputBinding[Index(channel)];
}

void OakInputBinding::SetKeyBind(Channel channel, std::int32_t keyCode)
{
    // Index throws before anything changes, so a bad channel reaches neither the array nor the
    // store.
    m_inputBinding[Index(channel)] = keyCode;
    Oak::PreferenceStore& preferences = Oak::Application::Preferences();
    preferences.SetInt(PreferenceKey(channel), keyCode);
    preferences.Save();
}

std::int32_t OakInputBinding::ResetKeyBind(Channel channel)
{
    std::int32_t keyCode = GetDefaultKeyBind(channel);
    SetKeyBind(channel, keyCode);
    return keyCode;
}

std::int32_t OakInputBinding::GetDefaultKeyBind(Channel channel) const
{
    return m_defaultKey[Index(channel)];
}

std::string OakInputBinding::PreferenceKey(Channel channel) const
{
    // Channel::B gives "CONTROLBIND_B". Changing either part would leave bindings stored under the
    // old name unread.
    return m_binderName + std::string(m_bindChannelName[Index(channel)]);
}

// Input never reports key code 0 as held or pressed, so an unbound channel reads as up.
bool OakInputBinding::GetKey(Channel channel) const
{
    return Oak::Input::Current().GetKey(GetKeyBind(channel));
}

bool OakInputBinding::GetKeyDown(Channel channel) const
{
    return Oak::Input::Current().GetKeyDown(GetKeyBind(channel));
}

std::size_t OakInputBinding::Index(Channel channel)
{
    auto index = static_cast<std::size_t>(channel);
    // A negative channel becomes a huge size_t, so this one test catches it as well as Count (10).
    if (index >= COUNT) {
        throw std::out_of_range("No binding channel " + std::to_string(static_cast<std::int32_t>(channel)));
    }
    return index;
}
