#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "engine/ui/AnimationPlayer.h"
#include "shell/TriggeredMenuType.h"
#include "ui/SettingsPageSubMenu.h"

#include <array>
#include <cstdint>
#include <string>

// The settings screen ("SettingsScreen", a popup over the current screen): shows the page
// the flow manager was asked for, steps the selected list with the stick or the arrow
// keys, and closes with its buttons or the menu key. While it is open the game's input
// is paused; on closing it tells the rest of the program which page was open.
class SettingsMenu : public Oak::Component {
public:
    static constexpr const char* SCENE = "SettingsScreen";
    static constexpr std::size_t PAGE_COUNT = 3;
    // The stick must lean past STEP_THRESHOLD to step and come back under REARM_THRESHOLD
    // before the next step.
    static constexpr float STEP_THRESHOLD = 0.7f;
    static constexpr float REARM_THRESHOLD = 0.2f;

    struct SettingConfig {
        std::string m_menuName;
        Oak::Ref<SettingsPageSubMenu> m_settingRoot;
    };

    // Scene data: the pages by TriggeredMenuType, the page title, and what the screen shows
    // (its panel opens with an "Open" clip; all of it is hidden on closing).
    void SetUp(std::array<SettingConfig, PAGE_COUNT> settingConfigs, Oak::Text* settingTitle, Oak::GameObject* screen);

    std::int32_t SelectionIndex() const { return m_selectionIndex; }
    void SetSelection();

    void ResetControls();
    void CloseAndApply();
    void LogOut();
    // Listener of MENU_BUTTON_CLICK.
    void OnMenuClick(std::int32_t param);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void StepSelectedList(float horizontal);
    void RaiseClosingEvent() const;

    std::array<SettingConfig, PAGE_COUNT> m_settingConfigs;
    Oak::Ref<Oak::Text> m_settingTitle;
    std::int32_t m_selectionIndex = 0;
    bool m_selectDown = false;
    Oak::Ref<Oak::GameObject> m_oldObject;
    Oak::Ref<Oak::GameObject> m_screen;
    std::int64_t m_openedFrame = -1;
    bool m_listening = false;
    bool m_closing = false;
};
