/*
 * Checks the host's answers to libretro environment calls, made as a core would make them. Most
 * tests send a command through the callback that the host gave the probe library, then look at the
 * returned flag, the data written back and the state recorded in Core. Initialize has to come
 * first, since the callback is handed over there, and the tests that need screen limits or a
 * running game load one as well. The last test turns this round: a second library issues a whole
 * list of commands itself, and its exported functions report what it was told.
 */
#include "libretro/Core.h"
#include "tests/libretro/ProbeLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

using Libretro::Core;
using KestrelTest::ProbeLibrary;

namespace {

// A running probe core whose environment calls reach the host through the callback
// the host handed it.
class EnvironmentTest : public testing::Test {
protected:
    EnvironmentTest()
    {
        core.Initialize();
    }

    static Libretro::LibretroDirs Dirs()
    {
        // The save directory stays unset on purpose, so that the answer for an empty folder can be
        // tested.
        Libretro::LibretroDirs dirs;
        dirs.m_libRetroPath = PROBE_LIBRETRO;
        dirs.m_system = "/data/system";
        dirs.m_coreAssets = "/data/assets";
        return dirs;
    }

    // The callback takes an untyped pointer, so the compiler cannot check that T is the type
    // libretro defines for the command. A wrong type would make the host read or write the wrong
    // number of bytes.
    template <class T>
    bool Send(unsigned command, T& data)
    {
        return probe.Environment(command, &data);
    }

    // Takes the list by value to append the record with a null key that ends it; without that the
    // host would read past the array. The array is gone after the call, so later answers must come
    // from what the host kept.
    bool Declare(std::vector<retro_variable> declarations)
    {
        declarations.push_back({nullptr, nullptr});
        return probe.Environment(RETRO_ENVIRONMENT_SET_VARIABLES, declarations.data());
    }

    // Returns "(null)" for a null value, which keeps it apart from an empty string. The key check
    // compares pointers, not text: the host must leave that field untouched.
    std::string Ask(const char* key)
    {
        retro_variable variable{key, nullptr};
        EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_VARIABLE, variable));
        EXPECT_EQ(variable.key, key);
        return variable.value ? variable.value : "(null)";
    }

    // Declared before the core, so it is built first and destroyed last, and stays in place while
    // the core shuts down. Both are given the same library path.
    ProbeLibrary probe{PROBE_LIBRETRO};
    Core core{Dirs()};
};

} // namespace

TEST_F(EnvironmentTest, AnswersTheQuestionsOfTheTable)
{
    bool flag = false;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_OVERSCAN, flag));
    EXPECT_TRUE(flag);
    // Reset so that the next true must have been written by the host and is not left over from the
    // call above.
    flag = false;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_CAN_DUPE, flag));
    EXPECT_TRUE(flag);

    const char* text = "unset";
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, text));
    EXPECT_STREQ(text, "/data/system");
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_CORE_ASSETS_DIRECTORY, text));
    EXPECT_STREQ(text, "/data/assets");
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_LIBRETRO_PATH, text));
    EXPECT_STREQ(text, PROBE_LIBRETRO);
    // Set again to a non-null text, so the null found below proves that the host wrote it.
    text = "unset";
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, text)) << "an empty folder answers null, and true";
    EXPECT_EQ(text, nullptr);

    std::uint64_t capabilities = 0;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_INPUT_DEVICE_CAPABILITIES, capabilities));
    // The answer is a mask with one bit for each device type: RETRO_DEVICE_JOYPAD is 1, so 1 << 1
    // = 2 offers the joypad alone.
    EXPECT_EQ(capabilities, 2u);
    unsigned language = 99;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_LANGUAGE, language));
    EXPECT_EQ(language, 0u);
}

TEST_F(EnvironmentTest, RecordsWhatTheCoreAnnounces)
{
    unsigned rotation = 3;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_ROTATION, rotation));
    EXPECT_EQ(core.Screen.rotation, 3);
    unsigned level = 12;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL, level));
    EXPECT_EQ(core.Info->PerformanceLevel, 12);
    bool noGame = true;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, noGame));
    EXPECT_TRUE(core.Info->SupportsNoGame);
    // The odd value 7 must be stored as it is. Choosing a fallback is left to the code that shows
    // the picture.
    std::int32_t format = 7;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, format)) << "every format is accepted";
    EXPECT_EQ(static_cast<int>(core.Screen.PixelFormat), 7);
    format = RETRO_PIXEL_FORMAT_XRGB8888;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, format));
    EXPECT_EQ(core.Screen.PixelFormat, Libretro::PixelFormat::XRGB8888);
}

TEST_F(EnvironmentTest, MessagesAndShutdownRequestsGoToTheirHandlersWhenThereAreAny)
{
    // With no handler attached, both requests must answer false, so the core can tell that nobody
    // dealt with them.
    retro_message message{"Hello", 120};
    EXPECT_FALSE(Send(RETRO_ENVIRONMENT_SET_MESSAGE, message));
    EXPECT_FALSE(probe.Environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr));

    std::string shown;
    std::uint32_t frames = 0;
    core.Message.Attach(this, [&](std::string_view text, std::uint32_t count) {
        // Copies the text into a string, since the view need not outlive the call.
        shown = text;
        frames = count;
    });
    core.ShutdownRequest.Attach(this, [] { return true; });
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_MESSAGE, message));
    EXPECT_EQ(shown, "Hello");
    EXPECT_EQ(frames, 120u);
    EXPECT_TRUE(probe.Environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr));
    // Attached again under the same owner, the new handler's answer is the one that counts.
    core.ShutdownRequest.Attach(this, [] { return false; });
    EXPECT_FALSE(probe.Environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr)) << "the handler's answer";
}

TEST_F(EnvironmentTest, InputDescriptorsAreReplacedWholeByEachDeclaration)
{
    // Covers the reading rules in one list: port 0 names button A twice and the later text wins,
    // the record with a null description ends the list, and the X entry behind it must not be
    // read.
    retro_input_descriptor first[] = {
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Punch"},
        {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Kick"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Jab"},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y, "Aim up/down"},
        {0, 0, 0, 0, nullptr},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "after the end"},
    };
    EXPECT_TRUE(probe.Environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, first));
    EXPECT_EQ(core.GetJoypadDescription(0, Libretro::JoypadButton::A), "Jab") << "a later record replaces";
    EXPECT_EQ(core.GetJoypadDescription(1, Libretro::JoypadButton::B), "Kick");
    EXPECT_EQ(core.GetJoypadDescription(0, Libretro::JoypadButton::X), "");
    EXPECT_EQ(core.GetAnalogJoypadDescription(0, Libretro::ThumbStick::Right, Libretro::ThumbStickDirection::Y), "Aim up/down");
    // The description was given for the right stick, so the stick index must be part of the
    // lookup.
    EXPECT_EQ(core.GetAnalogJoypadDescription(0, Libretro::ThumbStick::Left, Libretro::ThumbStickDirection::Y), "");

    // Neither earlier button is mentioned here, so both must lose their text; merging the lists
    // would leave old names behind.
    retro_input_descriptor second[] = {
        {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Pause"},
        {0, 0, 0, 0, nullptr},
    };
    EXPECT_TRUE(probe.Environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, second));
    EXPECT_EQ(core.GetJoypadDescription(1, Libretro::JoypadButton::Start), "Pause");
    EXPECT_EQ(core.GetJoypadDescription(0, Libretro::JoypadButton::A), "");
    EXPECT_EQ(core.GetJoypadDescription(1, Libretro::JoypadButton::B), "");
}

TEST_F(EnvironmentTest, VariablesAreDeclaredAskedAndUpdated)
{
    // A declaration reads as a description, a semicolon, then choices split by bars. The first
    // choice becomes the value, and what follows a second semicolon is dropped.
    EXPECT_TRUE(Declare({{"fbneo-speed", "Speed; 0|1|2"}, {"fbneo-sound", "Sound; on|off; extra"}}));
    EXPECT_EQ(Ask("fbneo-speed"), "0");
    EXPECT_EQ(core.Variables.GetChoices("fbneo-speed"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(core.Variables.GetChoices("fbneo-sound"), (std::vector<std::string>{"on", "off"}));
    EXPECT_EQ(core.Variables.GetDescription("FBNEO-SPEED"), "Speed");
    // This name was not declared, yet it gets a fixed answer of its own. Other undeclared names
    // still return true, with an empty string.
    EXPECT_EQ(Ask("MAME_NoBuffer"), "disabled");
    EXPECT_EQ(Ask("never-declared"), "");

    // Starts true so that the false must come from the host: declaring variables does not count as
    // an update. After Set, the first question answers true and clears the mark, so the second
    // answers false.
    bool updated = true;
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, updated));
    EXPECT_FALSE(updated);
    core.Variables.Set("FBNeo-Speed", "2");
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, updated));
    EXPECT_TRUE(updated);
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(Ask("fbneo-speed"), "2");

    // A value handed out stays readable while others are asked for.
    retro_variable kept{"fbneo-speed", nullptr};
    ASSERT_TRUE(Send(RETRO_ENVIRONMENT_GET_VARIABLE, kept));
    // The store now holds "1" and the key is asked again, but the pointer given out earlier must
    // still read "2". The host therefore cannot reuse or free that text on a change.
    core.Variables.Set("fbneo-speed", "1");
    EXPECT_EQ(Ask("fbneo-speed"), "1");
    EXPECT_STREQ(kept.value, "2");

    // A new declaration replaces the store, and every value starts afresh.
    EXPECT_TRUE(Declare({{"fbneo-speed", "Speed; 0|1|2"}}));
    EXPECT_EQ(Ask("fbneo-speed"), "0");
    EXPECT_FALSE(core.Variables.HasVariable("fbneo-sound"));

    // Without a key there is nothing to look up, and the call is declined.
    retro_variable keyless{nullptr, nullptr};
    EXPECT_FALSE(Send(RETRO_ENVIRONMENT_GET_VARIABLE, keyless));
}

TEST_F(EnvironmentTest, GeometryKeepsTheMaximumWhileAVInfoReplacesAll)
{
    // Loading the game fills in the 640 by 480 maximum, which the geometry call must then leave
    // alone.
    core.LoadGame(std::vector<std::uint8_t>{1});
    ASSERT_EQ(core.Screen.MaxWidth, 640);
    // The 999 limits are there to be ignored; only the current size and the aspect ratio are taken
    // over.
    retro_game_geometry geometry{256, 224, 999, 999, 1.5f};
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_GEOMETRY, geometry));
    EXPECT_EQ(core.Screen.Width, 256);
    EXPECT_EQ(core.Screen.Height, 224);
    EXPECT_FLOAT_EQ(core.Screen.aspect, 1.5f);
    EXPECT_EQ(core.Screen.MaxWidth, 640);
    EXPECT_EQ(core.Screen.MaxHeight, 480);

    int reinitialized = 0;
    core.Reinitialize.Attach(this, [&] { ++reinitialized; });
    // Unlike the geometry call, this one replaces the limits, 640 by 480 becoming 400 by 256, as
    // well as the timing, and fires Reinitialize once.
    retro_system_av_info info{{384, 224, 400, 256, 0.0f}, {57.5, 48000.0}};
    EXPECT_TRUE(Send(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, info));
    EXPECT_EQ(core.Screen.Width, 384);
    EXPECT_EQ(core.Screen.MaxWidth, 400);
    EXPECT_EQ(core.Screen.MaxHeight, 256);
    EXPECT_DOUBLE_EQ(core.Timing.FPS, 57.5);
    EXPECT_DOUBLE_EQ(core.Timing.SampleRate, 48000.0);
    EXPECT_EQ(reinitialized, 1);
}

TEST_F(EnvironmentTest, DeclinesWhatItDoesNotOfferAndLeavesTheDataAlone)
{
    // The bare numbers and the private command stand beside named ones to show that declining does
    // not depend on the host knowing the command.
    for (unsigned command : std::initializer_list<unsigned>{RETRO_ENVIRONMENT_GET_LOG_INTERFACE, RETRO_ENVIRONMENT_SET_HW_RENDER, 0u, 38u, 40u,
                             RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, RETRO_ENVIRONMENT_PRIVATE | 1u}) {
        unsigned char data[256];
        // A known pattern fills the buffer, so a single changed byte gives away a write by a
        // command that was declined.
        std::memset(data, 0x5A, sizeof(data));
        EXPECT_FALSE(probe.Environment(command, data)) << command;
        EXPECT_TRUE(std::all_of(std::begin(data), std::end(data), [](unsigned char b) { return b == 0x5A; })) << command;
    }
}

TEST(EnvironmentSweep, EveryCommandFromInsideTheCoreGetsItsAnswerAndNoneCrashes)
{
    // The core below loads the same path, so the results recorded during its calls can be read
    // through this object.
    ProbeLibrary probe(FAULT_ENVIRONMENT_SWEEP_LIBRETRO);
    Libretro::LibretroDirs dirs;
    dirs.m_libRetroPath = FAULT_ENVIRONMENT_SWEEP_LIBRETRO;
    Core core(dirs);
    core.Initialize();
    core.LoadGame(std::vector<std::uint8_t>{1});
    core.Run();

    // With zeroed data; the message, shutdown and get-variable commands need a handler
    // or a key, which zeroed data does not give.
    const std::set<unsigned> answered = {1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 30, 31, 32, 37, 39};
    auto count = probe.Get<std::size_t (*)()>("probe_sweep_count")();
    // Guards the loop: a library that reported few or no commands would otherwise let the test
    // pass without checking much.
    ASSERT_GT(count, 71u);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned command = probe.Get<unsigned (*)(std::size_t)>("probe_sweep_command")(i);
        EXPECT_EQ(probe.Get<bool (*)(std::size_t)>("probe_sweep_answer")(i), answered.contains(command)) << command;
        // The same commands sent with a null pointer must be declined, including those answered
        // above, as there is nowhere to read or write.
        EXPECT_FALSE(probe.Get<bool (*)(std::size_t)>("probe_sweep_answer_without_data")(i)) << command;
    }
    EXPECT_TRUE(core.IsGameLoaded());
    // Zeroed data for SET_VARIABLES begins with a null key, which is the end mark, so the list
    // declared is empty.
    EXPECT_TRUE(core.Variables.GetValidVariables().empty()) << "an empty declaration empties the store";
}
