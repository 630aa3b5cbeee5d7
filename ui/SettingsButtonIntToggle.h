#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Toggle.h"
#include "shell/LocalSettingType.h"

#include <cstdint>

// A switch over an integer setting used as off (0) and on (1).
class SettingsButtonIntToggle : public Oak::Component {
public:
    // Scene data: the setting and the toggle it drives (its changes come back here).
    void SetUp(LocalSettingType trackedSetting, Oak::Toggle* toggle);

    void OnToggle();
    // With `save`, writes the value; then shows the toggle on when the value is above 0.
    void UpdateSetting(bool save);
    std::int32_t Value() const { return m_value; }

protected:
    void Start() override;

private:
    LocalSettingType m_trackedSetting = LocalSettingType::FilterClassics;
    Oak::Ref<Oak::Toggle> m_toggle;
    std::int32_t m_value = 0;
};
