/*
 * Checks how key bindings are looked up, stored and reset through the preference store. The tests
 * that depend on stored values build a host on a temporary folder, load the input scene, and take
 * the binding from the running OakInputManager. They compare it with what a newly opened
 * PreferenceStore reads from the same file, or with what a second host on that folder starts with.
 * A binding reads its preferences once, so stored values have to be in place before the scene
 * loads.
 */
#include "tests/input/InputFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include "engine/Application.h"
#include "engine/KeyCode.h"
#include "engine/PreferenceStore.h"

#include <gmock/gmock.h>

using Channel = OakInputBinding::Channel;

namespace {

// Hosts built one after the other on the same folder share its preferences file.
Oak::TestHost::Options In(const KestrelTest::TempFolder& folder)
{
    return {.dataDir = folder.Path()};
}

} // namespace

TEST(InputBinding, EachChannelHasItsPreferenceKeyAndDefault)
{
    struct Case {
        Channel channel;
        const char* key;
        int defaultKey;
    };
    // The defaults count up from joystick button 0 at 330, so Extra's 338 is button 8 and Select's
    // 341 is button 11. A default of 0 leaves the channel without a key.
    const Case cases[] = {
        {Channel::B, "CONTROLBIND_B", 330},         {Channel::A, "CONTROLBIND_A", 331},
        {Channel::Y, "CONTROLBIND_Y", 332},         {Channel::X, "CONTROLBIND_X", 333},
        {Channel::R, "CONTROLBIND_R", 334},         {Channel::L, "CONTROLBIND_L", 335},
        {Channel::Start, "CONTROLBIND_START", 0},   {Channel::Select, "CONTROLBIND_SELECT", 341},
        {Channel::Menu, "CONTROLBIND_MENU", 0},     {Channel::Extra, "CONTROLBIND_EXTRA", 338},
    };
    Oak::TestHost host;
    OakInputBinding binding;
    binding.Init();
    for (const Case& c : cases) {
        EXPECT_EQ(binding.PreferenceKey(c.channel), c.key);
        EXPECT_EQ(binding.GetKeyBind(c.channel), c.defaultKey) << c.key;
        EXPECT_EQ(binding.GetDefaultKeyBind(c.channel), c.defaultKey) << c.key;
    }
    // Count is no channel of its own, so a lookup with it has to throw instead of answering a key.
    EXPECT_THROW(binding.GetKeyBind(Channel::Count), std::out_of_range);
}

TEST(InputBinding, ABindingIsStoredAtOnceAndReadBackAfterARestart)
{
    KestrelTest::TempFolder data;
    {
        // The block destroys the first host before the second one opens the same folder, which
        // makes the second a restart.
        Oak::TestHost host(In(data));
        KestrelTest::LoadInputScene(host);
        OakInputBinding& binding = *OakInputManager::InputBinding();
        EXPECT_EQ(binding.GetButtonMap(), OakInputBinding::NO_BUTTON_MAP);
        binding.SetKeyBind(Channel::A, 333);
        // On disk before anything else happens.
        Oak::PreferenceStore onDisk(Oak::Application::PreferencesFile());
        EXPECT_EQ(onDisk.GetInt("CONTROLBIND_A"), 333);
        // Read once only: a second Init leaves the bindings alone.
        Oak::Application::Preferences().SetInt("CONTROLBIND_A", 97);
        binding.Init();
        EXPECT_EQ(binding.GetKeyBind(Channel::A), 333);
        // Puts the 97 above back to 333, so that the next host cannot pick it up from the shared
        // folder.
        Oak::Application::Preferences().SetInt("CONTROLBIND_A", 333);
    }
    Oak::TestHost host(In(data));
    KestrelTest::LoadInputScene(host);
    EXPECT_EQ(OakInputManager::InputBinding()->GetKeyBind(Channel::A), 333);
    // X keeps its default, the same button: one press now sets both.
    host.Backend().Post(Oak::PlatformEvent::KeyDown(333));
    host.RunFrames(1);
    EXPECT_EQ(OakInputManager::GetLibretroFrame(), Bits(ELibRetroChannel::A | ELibRetroChannel::X));
}

TEST(InputBinding, StoredValuesThatAreNotKeyCodesFallBackToTheDefaults)
{
    KestrelTest::TempFolder data;
    Oak::TestHost host(In(data));
    Oak::PreferenceStore& preferences = Oak::Application::Preferences();
    preferences.SetInt("CONTROLBIND_B", 99999);
    preferences.SetInt("CONTROLBIND_A", -4);
    preferences.SetInt("CONTROLBIND_Y", 200);  // between the defined codes
    preferences.SetString("CONTROLBIND_X", "space");
    preferences.SetInt("CONTROLBIND_R", static_cast<int>(Oak::KeyCode::W));
    preferences.SetInt("CONTROLBIND_START", static_cast<int>(Oak::KeyCode::Return));
    preferences.Save();
    // Has to exist before the scene loads, because loading is when the binding reads the stored
    // values and warns.
    KestrelTest::LogCapture log;
    KestrelTest::LoadInputScene(host);
    OakInputBinding& binding = *OakInputManager::InputBinding();
    EXPECT_EQ(binding.GetKeyBind(Channel::B), 330);
    EXPECT_EQ(binding.GetKeyBind(Channel::A), 331);
    EXPECT_EQ(binding.GetKeyBind(Channel::Y), 332);
    EXPECT_EQ(binding.GetKeyBind(Channel::X), 333);
    EXPECT_EQ(binding.GetKeyBind(Channel::R), 119);
    EXPECT_EQ(binding.GetKeyBind(Channel::Start), 13);
    // Four stored values are rejected but three warnings are expected: one each for the numbers
    // 99999, -4 and 200, none for the text under X.
    EXPECT_EQ(log.Count(Oak::LogLevel::Warning, "is not a key code"), 3);
    // What the user stored is left as it was.
    EXPECT_EQ(preferences.GetInt("CONTROLBIND_B"), 99999);
}

TEST(InputBinding, ResetRestoresTheDefaultAndStoresIt)
{
    KestrelTest::TempFolder data;
    Oak::TestHost host(In(data));
    KestrelTest::LoadInputScene(host);
    OakInputBinding& binding = *OakInputManager::InputBinding();
    binding.SetKeyBind(Channel::Extra, static_cast<int>(Oak::KeyCode::Space));
    EXPECT_EQ(binding.ResetKeyBind(Channel::Extra), 338);
    EXPECT_EQ(binding.GetKeyBind(Channel::Extra), 338);
    // A new store reads the file itself, so ResetKeyBind must have saved the default without a
    // call to Save here.
    EXPECT_EQ(Oak::PreferenceStore(Oak::Application::PreferencesFile()).GetInt("CONTROLBIND_EXTRA"), 338);
}
