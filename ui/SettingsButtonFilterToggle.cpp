/*
 * Mirrors one bit of the FilterGenre mask in a toggle: Start reads the bit, and a change of the
 * toggle flips m_value and writes it back.
 */
#include "ui/SettingsButtonFilterToggle.h"

#include "shell/LocalSettings.h"

void SettingsButtonFilterToggle::SetUp(FilterCategories filterType, Oak::Toggle* toggle)
{
    m_filterType = filterType;
    m_toggle = toggle;
    if (toggle) {
        toggle->OnValueChanged().Add([this](bool) { OnToggle(); });
    }
}

void SettingsButtonFilterToggle::Start()
{
    std::int32_t mask = LocalSettings::Instance().TryGetIntProperty(LocalSettingType::FilterGenre);
    m_value = (mask & static_cast<std::int32_t>(m_filterType)) != 0;
    UpdateSetting(false);
}

void SettingsButtonFilterToggle::OnToggle()
{
    m_value = !m_value;
    UpdateSetting(true);
}

void SettingsButtonFilterToggle::UpdateSetting(bool save)
{
    if (save) {
        LocalSettings& settings = LocalSettings::Instance();
        std::int32_t mask = settings.TryGetIntProperty(LocalSettingType::FilterGenre);
        auto bit = static_cast<std::int32_t>(m_filterType);
        // The mask is read again just before this write, so bits stored by others since Start
        // survive: with bit 4, mask 3 becomes 7 when on, and 7 becomes 3 when off.
        settings.SetIntProperty(LocalSettingType::FilterGenre, m_value ? mask | bit : mask & ~bit);
    }
    if (Oak::Toggle* toggle = m_toggle.Get()) {
        // Without notify, since a notification would run OnToggle and flip m_value again.
        toggle->SetIsOnWithoutNotify(m_value);
    }
}
