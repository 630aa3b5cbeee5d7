/*
 * Joins a row to the capture overlay through RemapButton's static fields and two events. A click
 * stores the row's channel and loads the overlay scene; when the capture is reported, the row
 * compares that channel with its own before taking the key and writing it to the binding. Start, a
 * capture and a reset all end by redrawing the label from m_keybind.
 */
#include "input/SettingsRemapButton.h"

#include "engine/Engine.h"
#include "engine/KeyCode.h"
#include "input/OakInputManager.h"
#include "input/RemapButton.h"
#include "shell/EventManager.h"

std::string SettingsRemapButton::BindingLabel(std::int32_t keyCode)
{
    std::string label = Oak::KeyCodes::Label(keyCode);
    int padButton = keyCode - static_cast<int>(Oak::KeyCode::JoystickButton0);
    if (padButton < 0 || padButton >= Oak::KeyCodes::JOYSTICK_BUTTON_COUNT) {
        return label;
    }
    Oak::KeyCode standIn = Oak::Engine::Current().GetBackend().StandInKey(padButton);
    return standIn == Oak::KeyCode::None ? label : label + " / " + Oak::KeyCodes::Label(static_cast<int>(standIn));
}

void SettingsRemapButton::Start()
{
    if (OakInputBinding* binding = OakInputManager::InputBinding()) {
        m_keybind = binding->GetKeyBind(m_trackedBinding);
    }
    UpdateButtonName();
    if (EventManager* bus = EventManager::Instance()) {
        bus->StartListening(EventIndex::GAME_BUTTON_BIND_UPDATED, IntParamEvent(this, &SettingsRemapButton::UpdateBinding));
        bus->StartListening(EventIndex::GAME_BUTTON_BIND_RESET, IntParamEvent(this, &SettingsRemapButton::ResetBind));
        // Tells OnDestroy that there are listeners to remove; it stays false if Start never ran or
        // found no bus.
        m_listening = true;
    }
}

void SettingsRemapButton::OnDestroy()
{
    EventManager* bus = EventManager::Instance();
    if (m_listening && bus) {
        bus->StopListening(EventIndex::GAME_BUTTON_BIND_UPDATED, IntParamEvent(this, &SettingsRemapButton::UpdateBinding));
        bus->StopListening(EventIndex::GAME_BUTTON_BIND_RESET, IntParamEvent(this, &SettingsRemapButton::ResetBind));
    }
}

void SettingsRemapButton::OnClick()
{
    // One overlay at a time: a second click while one is open would stack another.
    if (RemapButton::IsCapturing()) {
        return;
    }
    // Stored before the scene loads, since UpdateBinding later reads it to tell whose capture this
    // was.
    RemapButton::CURRENT_REMAP_CHANNEL = m_trackedBinding;
    Oak::Engine::Current().Scenes().LoadSceneAsync(RemapButton::SCENE, Oak::LoadSceneMode::Additive);
}

void SettingsRemapButton::UpdateBinding(std::int32_t param)
{
    OakInputBinding* binding = OakInputManager::InputBinding();
    // Other rows listen to the same event, so the channel has to match. With a param other than 1
    // the binding stays as it was.
    if (param == 1 && m_trackedBinding == RemapButton::CURRENT_REMAP_CHANNEL && binding) {
        m_keybind = RemapButton::RETURN_BUTTON_ID;
        binding->SetKeyBind(m_trackedBinding, m_keybind);
    }
    UpdateButtonName();
}

void SettingsRemapButton::ResetBind(std::int32_t)
{
    if (OakInputBinding* binding = OakInputManager::InputBinding()) {
        m_keybind = binding->ResetKeyBind(m_trackedBinding);
    }
    UpdateButtonName();
}

void SettingsRemapButton::UpdateButtonName()
{
    if (Oak::Text* text = m_textField.Get()) {
        text->SetText(BindingLabel(m_keybind));
    }
}
