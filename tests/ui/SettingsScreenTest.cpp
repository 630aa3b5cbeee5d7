/*
 * Opens the settings screen as a popup and checks it from both sides: what its controls show and
 * what ends up in LocalSettings. The tests reach a page through Open, find rows by object name and
 * work them by submit, press, direct call or a scripted stick axis. The last two tests look at
 * events, loaded scenes and the flow state instead. Values a test needs beforehand are written to
 * LocalSettings before the page opens.
 */
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"
#include "shell/LocalSettings.h"
#include "tests/netplay/EventRecorder.h"
#include "tests/ui/PopupFixture.h"
#include "ui/SettingsButtonFilterToggle.h"
#include "ui/SettingsButtonIntList.h"
#include "ui/SettingsButtonIntToggle.h"
#include "ui/SettingsMenu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr const char* SCREEN = SettingsScreenScene::NAME;

class SettingsScreen : public KestrelTest::PopupFixture {
protected:
    // Runs two frames before looking for the scene, as the popup request is not expected to load
    // it within the call. A failed ASSERT leaves only this helper; the calling test records the
    // failure and carries on.
    void Open(TriggeredMenuType page)
    {
        Flow().TriggerPopupMenu(static_cast<std::int32_t>(page));
        host.RunFrames(2);
        ASSERT_TRUE(host.Scenes().IsLoaded(SCREEN));
    }

    static LocalSettings& Settings() { return LocalSettings::Instance(); }
    static std::int32_t Stored(LocalSettingType setting) { return Settings().TryGetIntProperty(setting); }
    // The row must have a child named "Value" that carries a Text.
    Oak::Text& ValueOf(const char* row) { return *Named<Oak::Button>(SCREEN, row).GetGameObject().Find("Value")->GetComponent<Oak::Text>(); }
};

TEST_F(SettingsScreen, FilterTogglesOverTheDefaultMaskClearAndRestoreOnlyTheirBit)
{
    // -1 has all 32 bits set, so each filter has to start switched on.
    ASSERT_EQ(Stored(LocalSettingType::FilterGenre), -1);
    Open(TriggeredMenuType::RomFilters);
    std::vector<SettingsButtonFilterToggle*> filters;
    // The order in which the toggles are found is taken as their bit order: the first owns bit 1,
    // the second bit 2, the twelfth bit 2048.
    host.Scenes().GetSceneByName(SCREEN)->GetRoot(0).GetComponentsInChildren<SettingsButtonFilterToggle>(filters);
    ASSERT_EQ(filters.size(), 12u);
    for (SettingsButtonFilterToggle* filter : filters) {
        Oak::Toggle& toggle = *filter->GetComponent<Oak::Toggle>();
        EXPECT_TRUE(toggle.IsOn()) << filter->GetGameObject().GetName();
    }
    std::int32_t bit = 1;
    for (SettingsButtonFilterToggle* filter : filters) {
        SCOPED_TRACE(filter->GetGameObject().GetName());
        Oak::Toggle& toggle = *filter->GetComponent<Oak::Toggle>();
        // The second submit puts the full mask back, so each filter is tested from -1. For the
        // third toggle bit is 4: the stored value goes to ~4 = -5 and then back to -1.
        toggle.OnSubmit();
        EXPECT_EQ(Stored(LocalSettingType::FilterGenre), ~bit) << "that bit cleared, every other still set";
        EXPECT_FALSE(toggle.IsOn());
        toggle.OnSubmit();
        EXPECT_EQ(Stored(LocalSettingType::FilterGenre), -1);
        EXPECT_TRUE(toggle.IsOn());
        bit <<= 1;
    }
}

TEST_F(SettingsScreen, ListsWrapAroundAndTogglesStoreOnAndOff)
{
    // 2 is the last entry, so a single step forward already has to wrap.
    Settings().SetIntProperty(LocalSettingType::SettingShader, 2);
    Open(TriggeredMenuType::SystemSettings);
    auto& shader = *Named<Oak::Button>(SCREEN, "Shader").GetComponent<SettingsButtonIntList>();
    EXPECT_EQ(ValueOf("Shader").GetText(), "LCD");
    shader.OnNext();
    EXPECT_EQ(Stored(LocalSettingType::SettingShader), 0) << "forward from the last label gives the first";
    EXPECT_EQ(ValueOf("Shader").GetText(), "Plain");
    shader.OnPrev();
    EXPECT_EQ(Stored(LocalSettingType::SettingShader), 2) << "back from the first gives the last";
    EXPECT_EQ(ValueOf("Shader").GetText(), "LCD");

    Oak::Toggle& mute = Named<Oak::Toggle>(SCREEN, "Mute the sound");
    EXPECT_FALSE(mute.IsOn());
    mute.OnSubmit();
    EXPECT_EQ(Stored(LocalSettingType::SettingMuteAudio), 1);
    EXPECT_TRUE(mute.IsOn());
    mute.OnSubmit();
    EXPECT_EQ(Stored(LocalSettingType::SettingMuteAudio), 0);
}

TEST_F(SettingsScreen, AStoredValueOutsideTheListShowsTheFirstLabelUntilStepped)
{
    // 42 matches no entry of the list and has to survive the opening of the page.
    Settings().SetIntProperty(LocalSettingType::SettingAspectRatio, 42);
    Open(TriggeredMenuType::SystemSettings);
    EXPECT_EQ(ValueOf("Picture shape").GetText(), "Original");
    EXPECT_EQ(Stored(LocalSettingType::SettingAspectRatio), 42) << "not rewritten by looking";
    // Pressing steps forward from the label shown, index 0, so 1 is stored and not 43.
    Named<Oak::Button>(SCREEN, "Picture shape").Press();
    EXPECT_EQ(Stored(LocalSettingType::SettingAspectRatio), 1);
}

TEST_F(SettingsScreen, TheStickStepsTheSelectedListOncePerPush)
{
    Open(TriggeredMenuType::SystemSettings);
    Oak::Button& row = Named<Oak::Button>(SCREEN, "Shader");
    row.Select();
    // A step needs a fresh push: 1.0 takes the shader from 0 to 1, holding it or easing to 0.5
    // changes nothing, 0.1 re-arms, and 0.9 then gives 2.
    struct Push {
        float horizontal;
        std::int32_t shader;
    };
    // Each held for a few frames; the stored shader after it.
    const Push pushes[] = {
        {1.0f, 1},  {1.0f, 1}, {0.5f, 1}, {1.0f, 1}, // between the thresholds neither steps nor re-arms
        {0.1f, 1},  {0.9f, 2},                        // re-armed below 0.2
        {0.0f, 2},  {-0.8f, 1}, {0.0f, 1}, {-1.0f, 0},
        {0.15f, 0}, {0.75f, 1},
    };
    // Axis values are scripted by absolute frame number. If 10 frames have run, the first push
    // begins on frame 11 and the next on 15, so frame must grow by exactly what RunFrames runs.
    std::int64_t frame = host.FramesRun();
    for (const Push& push : pushes) {
        host.Script().Axis(frame + 1, "Horizontal", push.horizontal);
        host.RunFrames(4);
        frame += 4;
        EXPECT_EQ(Stored(LocalSettingType::SettingShader), push.shader) << "after " << push.horizontal;
        EXPECT_TRUE(row.IsSelected()) << "left and right step the list, they do not leave it";
    }
}

// The values each event must carry, in order; an empty list means that the event must not be
// raised.
struct PageCase {
    TriggeredMenuType page;
    std::vector<std::int32_t> displayEvents;
    std::vector<std::int32_t> filterEvents;
};

TEST_F(SettingsScreen, EachPageTellsOnClosingWhatItChangedAndLiftsItsPause)
{
    const PageCase cases[] = {
        {TriggeredMenuType::SystemSettings, {1, 0}, {}},
        {TriggeredMenuType::RomFilters, {1}, {1}},
        {TriggeredMenuType::RemapControls, {1}, {}},
    };
    for (bool byMenuKey : {false, true}) {
        for (const PageCase& c : cases) {
            // Page number and way of closing in one figure: page 2 closed by the menu key reads
            // 21.
            SCOPED_TRACE(static_cast<int>(c.page) * 10 + byMenuKey);
            // The recorders exist before the page opens, so events raised on opening count too,
            // and they are made anew for each case.
            KestrelTest::EventRecorder display(Bus(), EventIndex::SETTING_SCREEN_DISPLAY);
            KestrelTest::EventRecorder filters(Bus(), EventIndex::GAME_FILTERS_CHANGED);
            KestrelTest::EventRecorder pauses(Bus(), EventIndex::GAME_INPUT_PAUSE_STACK);
            Open(c.page);
            EXPECT_EQ(Find<SettingsMenu>(SCREEN).SelectionIndex(), static_cast<std::int32_t>(c.page));
            if (byMenuKey) {
                Bus().TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
            } else {
                ButtonNamed(SCREEN, "Close").Press();
            }
            host.RunFrames(3);
            EXPECT_FALSE(host.Scenes().IsLoaded(SCREEN));
            EXPECT_EQ(display.Values(), c.displayEvents);
            EXPECT_EQ(filters.Values(), c.filterEvents);
            // One pause and one release, whichever way the page is closed.
            EXPECT_THAT(pauses.Values(), ElementsAre(1, 0));
        }
    }
}

TEST_F(SettingsScreen, LogOutReturnsToTheConnectionScreenAndCloses)
{
    // Starting from Menu makes the Connection state seen below the result of logging out.
    Flow().RequestFlowState(FlowState::Menu);
    host.RunFrames(1);
    Open(TriggeredMenuType::SystemSettings);
    ButtonNamed(SCREEN, "LogOut").Press();
    host.RunFrames(3);
    EXPECT_EQ(Flow().CurrentFlowState(), FlowState::Connection);
    EXPECT_FALSE(host.Scenes().IsLoaded(SCREEN));
}

} // namespace
