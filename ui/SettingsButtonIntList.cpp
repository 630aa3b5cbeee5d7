#include "ui/SettingsButtonIntList.h"

#include "shell/LocalSettings.h"

void SettingsButtonIntList::SetUp(LocalSettingType trackedSetting, std::vector<std::string> nameValues, Oak::Text* textField)
{
    m_trackedSetting = trackedSetting;
    m_nameValues = std::move(nameValues);
    m_textField = textField;
}

void SettingsButtonIntList::Start()
{
    m_value = LocalSettings::Instance().TryGetIntProperty(m_trackedSetting);
    // A stored value that names no label (an older version's, or edited by hand) shows as
    // the first; it is stored again only when the user steps.
    if (m_value < 0 || m_value >= LabelCount()) {
        m_value = 0;
    }
    UpdateSetting(false);
}

void SettingsButtonIntList::OnNext()
{
    if (LabelCount() == 0) {
        return;
    }
    m_value = (m_value + 1) % LabelCount();
    UpdateSetting(true);
}

void SettingsButtonIntList::OnPrev()
{
    if (LabelCount() == 0) {
        return;
    }
    m_value = m_value > 0 ? m_value - 1 : LabelCount() - 1;
    UpdateSetting(true);
}

void SettingsButtonIntList::UpdateSetting(bool save)
{
    if (save) {
        LocalSettings::Instance().SetIntProperty(m_trackedSetting, m_value);
    }
    Oak::Text* text = m_textField.Get();
    if (text && m_value >= 0 && m_value < LabelCount()) {
        text->SetText(m_nameValues[static_cast<std::size_t>(m_value)]);
    }
}
