#include "ui/SettingsButtonIntToggle.h"

#include "shell/LocalSettings.h"

void SettingsButtonIntToggle::SetUp(LocalSettingType trackedSetting, Oak::Toggle* toggle)
{
    m_trackedSetting = trackedSetting;
    m_toggle = toggle;
    if (toggle) {
        toggle->OnValueChanged().Add([this](bool) { OnToggle(); });
    }
}

void SettingsButtonIntToggle::Start()
{
    m_value = LocalSettings::Instance().TryGetIntProperty(m_trackedSetting);
    UpdateSetting(false);
}

void SettingsButtonIntToggle::OnToggle()
{
    // Any stored value other than on counts as off, so one click always gives on or off.
    m_value = m_value > 0 ? 0 : 1;
    UpdateSetting(true);
}

void SettingsButtonIntToggle::UpdateSetting(bool save)
{
    if (save) {
        LocalSettings::Instance().SetIntProperty(m_trackedSetting, m_value);
    }
    if (Oak::Toggle* toggle = m_toggle.Get()) {
        toggle->SetIsOnWithoutNotify(m_value > 0);
    }
}
