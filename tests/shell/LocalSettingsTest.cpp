/*
 * Checks that settings have defaults, are saved at once when they change, and are announced over
 * the event bus. A write goes through LocalSettings to the preference file and raises
 * SETTING_UPDATED, which the fixture collects in `updates` when the next frame delivers it. The
 * tests look at the file separately from the settings object, to tell what is stored from what is
 * only held in memory. The restart tests make their own hosts over one data folder instead of
 * using the fixture.
 */
#include "tests/shell/BusFixture.h"

#include "engine/Application.h"
#include "shell/LocalSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>

#include <fstream>

using testing::ElementsAre;

namespace {

class Settings : public KestrelTest::BusFixture {
protected:
    // The base constructor has already run a frame, so the bus exists here and no update raised by
    // a test body is missed.
    Settings() { Bus().StartListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &Settings::OnSettingUpdated)); }

    void OnSettingUpdated(std::int32_t setting) { updates.push_back(setting); }
    // Tells whether anything has been saved: a device on which no setting was changed has no file.
    bool PreferenceFileExists() const { return std::filesystem::exists(Oak::Application::PreferencesFile()); }

    std::vector<std::int32_t> updates;
};

// One setting with its stored key and type. `intDefault` is read only where `isString` is false;
// the 0 in text rows is a filler.
struct Row {
    LocalSettingType type;
    const char* key;
    bool isString;
    std::int32_t intDefault;
};

// Keys exactly as stored, "SETTING." and "SETTINGS." both.
const Row ROWS[] = {
    {LocalSettingType::FilterGenre, "FILTER.GENRE", false, -1},
    {LocalSettingType::FilterClassics, "FILTER.CLASSICS", false, 0},
    {LocalSettingType::FilterMulti, "FILTER.MULTI", false, 0},
    {LocalSettingType::PlayerName, "PROFILE.PLAYER_NAME", true, 0},
    {LocalSettingType::SettingAspectRatio, "SETTING.ASPECT_RATIO", false, 0},
    {LocalSettingType::SettingMuteAudio, "SETTING.MUTE_AUDIO", false, 0},
    {LocalSettingType::SettingShader, "SETTING.SHADER", false, 0},
    {LocalSettingType::SettingDisplayDebug, "SETTING.DISPLAY_DEBUG", false, 0},
    {LocalSettingType::SettingSmoothTexture, "SETTING.SMOOTH_TEXTURE", false, 0},
    {LocalSettingType::SettingFilterLobbies, "SETTING.FILTER_LOBBIES", false, 0},
    {LocalSettingType::SettingServerSelection, "SETTINGS.SERVER_SELECTION", false, 0},
    {LocalSettingType::SettingRomPath, "SETTINGS.ROM_PATH", true, 0},
};

} // namespace

TEST_F(Settings, AFreshDeviceHasTheDefaultsAndNoStoredKey)
{
    LocalSettings& settings = LocalSettings::Instance();
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.key);
        // A default is an answer and not a stored value, so the property counts as absent even
        // though reading it succeeds.
        EXPECT_FALSE(settings.HasProperty(row.type));
        if (row.isString) {
            EXPECT_EQ(settings.TryGetStringProperty(row.type), "");
        } else {
            EXPECT_EQ(settings.TryGetIntProperty(row.type), row.intDefault);
        }
    }
    // Checked after all the reads, to show that reading a setting does not create the file.
    EXPECT_FALSE(PreferenceFileExists());
}

TEST_F(Settings, WritingTheValueASettingHoldsStoresNothingAndAnnouncesNothing)
{
    LocalSettings& settings = LocalSettings::Instance();
    // -1 is the default of this setting, so writing it changes nothing although no key is stored
    // yet.
    settings.SetIntProperty(LocalSettingType::FilterGenre, -1);
    settings.SetStringProperty(LocalSettingType::PlayerName, "");
    // Gives a wrongly queued announcement the chance to arrive; without this frame `updates` would
    // be empty in any case.
    host.RunFrames(1);
    EXPECT_TRUE(updates.empty());
    EXPECT_FALSE(settings.HasProperty(LocalSettingType::FilterGenre));
    EXPECT_FALSE(PreferenceFileExists());
}

TEST_F(Settings, AChangeIsSavedAtOnceAndAnnouncedWithTheSettingsNumberInTheNextFrame)
{
    LocalSettings& settings = LocalSettings::Instance();
    settings.SetIntProperty(LocalSettingType::SettingMuteAudio, 1);
    EXPECT_TRUE(settings.HasProperty(LocalSettingType::SettingMuteAudio));
    // A second store opened on the same file reads what is on disk, so a value held only in the
    // memory of `settings` would not pass.
    EXPECT_EQ(Oak::PreferenceStore(Oak::Application::PreferencesFile()).GetInt("SETTING.MUTE_AUDIO"), 1)
        << "on disk before the frame ends";
    EXPECT_TRUE(updates.empty());
    host.RunFrames(1);
    // 5 is the number of SettingMuteAudio, not its new value, which is 1; a listener has to read
    // the value itself.
    EXPECT_THAT(updates, ElementsAre(5));
}

TEST_F(Settings, TheSameTextTwiceIsOneChange)
{
    LocalSettings& settings = LocalSettings::Instance();
    settings.SetStringProperty(LocalSettingType::PlayerName, "Ana");
    // The setting already holds "Ana", so only the first write raises an event, and `updates` has
    // a single 3, the number of PlayerName.
    settings.SetStringProperty(LocalSettingType::PlayerName, "Ana");
    host.RunFrames(1);
    EXPECT_THAT(updates, ElementsAre(3));
    EXPECT_EQ(settings.TryGetStringProperty(LocalSettingType::PlayerName), "Ana");
}

TEST_F(Settings, AnAccessOfTheWrongTypeChangesNothing)
{
    LocalSettings& settings = LocalSettings::Instance();
    // The text "5" is not converted for an integer setting: FilterGenre keeps -1. The integer
    // write to a text setting below is ignored in the same way, with no event and no file.
    settings.SetStringProperty(LocalSettingType::FilterGenre, "5");
    settings.SetIntProperty(LocalSettingType::PlayerName, 5);
    host.RunFrames(1);
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(settings.TryGetIntProperty(LocalSettingType::FilterGenre), -1);
    EXPECT_FALSE(PreferenceFileExists());
}

TEST(SettingsAcrossRestarts, ValuesComeBackUnderTheirOwnKeys)
{
    KestrelTest::TempFolder data;
    {
        // The inner block ends this host before the next one starts on the same folder, which
        // stands for closing and reopening the program.
        Oak::TestHost host({.dataDir = data.Path()});
        LocalSettings& settings = LocalSettings::Instance();
        for (const Row& row : ROWS) {
            if (row.isString) {
                settings.SetStringProperty(row.type, std::string("value of ") + row.key);
            } else {
                // Gives each integer setting a value of its own, for example 5 + 100 = 105 for
                // SettingMuteAudio, so two settings that shared a key or swapped keys would be
                // noticed. None of these values equals a default, which would not be stored.
                settings.SetIntProperty(row.type, static_cast<std::int32_t>(row.type) + 100);
            }
        }
    }
    Oak::TestHost host({.dataDir = data.Path()});
    LocalSettings& settings = LocalSettings::Instance();
    Oak::PreferenceStore onDisk(data.Path() / "preferences.json");
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.key);
        // Looks for the literal key in the file. Reading back through `settings` alone would also
        // succeed if both directions used the same wrong key.
        EXPECT_TRUE(onDisk.HasKey(row.key));
        if (row.isString) {
            EXPECT_EQ(settings.TryGetStringProperty(row.type), std::string("value of ") + row.key);
        } else {
            EXPECT_EQ(settings.TryGetIntProperty(row.type), static_cast<std::int32_t>(row.type) + 100);
        }
    }
}

TEST(SettingsAcrossRestarts, ADamagedPreferenceFileIsKeptAsideAndTheDefaultsApply)
{
    KestrelTest::TempFolder data;
    // The closing brace is missing, so this is not valid JSON. The temporary stream closes at the
    // end of the statement, so the text is on disk before the host starts.
    std::ofstream(data.Path() / "preferences.json") << "{\"FILTER.GENRE\": 4";
    // Capturing starts before the host is made, so the warning is caught whether the file is read
    // at startup or at first use.
    KestrelTest::LogCapture logs;
    Oak::TestHost host({.dataDir = data.Path()});
    LocalSettings& settings = LocalSettings::Instance();
    // The default, not the 4 that stands in the damaged text: nothing is salvaged from it.
    EXPECT_EQ(settings.TryGetIntProperty(LocalSettingType::FilterGenre), -1);
    EXPECT_EQ(logs.Count(Oak::LogLevel::Warning, "preferences.json.corrupt"), 1);
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "preferences.json.corrupt"));
    settings.SetIntProperty(LocalSettingType::FilterGenre, 4);
    // Saving works again under the normal name after the damaged file was moved aside.
    EXPECT_EQ(Oak::PreferenceStore(data.Path() / "preferences.json").GetInt("FILTER.GENRE"), 4);
}
