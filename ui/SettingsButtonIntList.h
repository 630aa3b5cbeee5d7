#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "shell/LocalSettingType.h"

#include <cstdint>
#include <string>
#include <vector>

// An integer setting stepped through a list of labels, value n showing label n; steps wrap
// around at both ends.
class SettingsButtonIntList : public Oak::Component {
public:
    // Scene data: the setting, one label per value (at least one), and the text showing it.
    void SetUp(LocalSettingType trackedSetting, std::vector<std::string> nameValues, Oak::Text* textField);

    void OnNext();
    void OnPrev();
    // With `save`, writes the value; then shows its label.
    void UpdateSetting(bool save);
    std::int32_t Value() const { return m_value; }

protected:
    void Start() override;

private:
    std::int32_t LabelCount() const { return static_cast<std::int32_t>(m_nameValues.size()); }

    LocalSettingType m_trackedSetting = LocalSettingType::SettingShader;
    std::vector<std::string> m_nameValues;
    Oak::Ref<Oak::Text> m_textField;
    std::int32_t m_value = 0;
};
