#pragma once

#include "catalogue/FilterCategories.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Toggle.h"

// A switch for one genre category of the game list's filter mask.
class SettingsButtonFilterToggle : public Oak::Component {
public:
    // Scene data: the category and the toggle it drives (its changes come back here).
    void SetUp(FilterCategories filterType, Oak::Toggle* toggle);

    void OnToggle();
    // With `save`, writes the category's bit into the mask; then shows the toggle.
    void UpdateSetting(bool save);
    bool Value() const { return m_value; }

protected:
    void Start() override;

private:
    FilterCategories m_filterType = FilterCategories::BeatEmUp;
    Oak::Ref<Oak::Toggle> m_toggle;
    bool m_value = false;
};
