/*
 * Guards the key code table that the rest of the engine relies on: the numbers and names used for
 * storage, the separate labels shown to players, and the fallback for numbers that are no key.
 * Fixed samples catch a changed value, while loops over KeyCodes::All() check properties that must
 * hold for the whole set, such as unique names and labels.
 */
#include "engine/Input.h"
#include "engine/KeyCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using Oak::KeyCode;
using Oak::KeyCodes;

TEST(KeyCode, StoredNumbersAndNamesStayFixed)
{
    struct Case {
        KeyCode code;
        int number;
        const char* name;
    };
    const Case cases[] = {
        {KeyCode::None, 0, "None"},
        {KeyCode::Backspace, 8, "Backspace"},
        {KeyCode::Tab, 9, "Tab"},
        {KeyCode::Return, 13, "Return"},
        {KeyCode::Escape, 27, "Escape"},
        {KeyCode::Space, 32, "Space"},
        {KeyCode::Alpha0, 48, "Alpha0"},
        {KeyCode::Alpha9, 57, "Alpha9"},
        {KeyCode::A, 97, "A"},
        {KeyCode::Q, 113, "Q"},
        {KeyCode::Z, 122, "Z"},
        {KeyCode::Delete, 127, "Delete"},
        {KeyCode::Keypad0, 256, "Keypad0"},
        {KeyCode::KeypadEnter, 271, "KeypadEnter"},
        {KeyCode::UpArrow, 273, "UpArrow"},
        {KeyCode::DownArrow, 274, "DownArrow"},
        {KeyCode::RightArrow, 275, "RightArrow"},
        {KeyCode::LeftArrow, 276, "LeftArrow"},
        {KeyCode::F1, 282, "F1"},
        {KeyCode::F15, 296, "F15"},
        {KeyCode::RightShift, 303, "RightShift"},
        {KeyCode::LeftShift, 304, "LeftShift"},
        {KeyCode::LeftControl, 306, "LeftControl"},
        {KeyCode::LeftAlt, 308, "LeftAlt"},
        {KeyCode::Mouse0, 323, "Mouse0"},
        {KeyCode::Mouse6, 329, "Mouse6"},
        {KeyCode::JoystickButton0, 330, "JoystickButton0"},
        {KeyCodes::JoystickButton(8), 338, "JoystickButton8"},
        {KeyCode::JoystickButton19, 349, "JoystickButton19"},
    };
    for (const Case& c : cases) {
        // Checks the code in three ways: its number, its name, and that the number is recognised.
        // JoystickButton(8), for instance, must be 330 + 8 = 338. None counts as defined here
        // although All() leaves it out.
        EXPECT_EQ(static_cast<int>(c.code), c.number) << c.name;
        EXPECT_EQ(KeyCodes::Name(c.code), c.name);
        EXPECT_TRUE(KeyCodes::IsDefined(c.number)) << c.name;
    }
}

TEST(KeyCode, EveryCodeHasItsOwnNameAndTheInputTracksIt)
{
    std::set<std::string> names;
    // Starting at 0 with a strict comparison rejects None, whose number is 0, and the rising order
    // also rules out two entries with the same number.
    int previous = 0;
    for (KeyCode code : KeyCodes::All()) {
        int number = static_cast<int>(code);
        EXPECT_GT(number, previous) << "ascending, without None";
        previous = number;
        // The limit is exclusive: a code equal to it would fail.
        EXPECT_LT(number, Oak::Input::KEY_CODE_LIMIT);
        std::string name = KeyCodes::Name(code);
        // A leading digit is refused because undefined numbers are named by their digits, and a
        // real key's name must not look like one. The cast is needed since isdigit is undefined
        // for negative char values.
        EXPECT_FALSE(name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) << number;
        EXPECT_TRUE(names.insert(name).second) << "two codes named " << name;
    }
    for (int button = 0; button < KeyCodes::JOYSTICK_BUTTON_COUNT; ++button) {
        EXPECT_EQ(KeyCodes::Name(KeyCodes::JoystickButton(button)), "JoystickButton" + std::to_string(button));
    }
}

TEST(KeyCode, NumbersThatAreNoKeyCodeAreNamedByTheirNumber)
{
    // Covers a negative number, gaps between defined codes, 350 just past JoystickButton19 (349),
    // and a number far beyond the table.
    for (int number : {-1, 1, 200, 350, 100000}) {
        EXPECT_FALSE(KeyCodes::IsDefined(number)) << number;
        EXPECT_EQ(KeyCodes::Name(number), std::to_string(number));
    }
}

TEST(KeyCode, PlayersSeeTheNamesTheyKnowWhileTheStoredNamesStay)
{
    struct Case {
        KeyCode code;
        const char* label;
    };
    // Labels may differ from both name and number: Mouse3 counts from zero but reads "Mouse 4",
    // and Keypad4 keeps its prefix so that it cannot be mistaken for the digit key 4.
    const Case cases[] = {
        {KeyCode::None, "None"},
        {KeyCode::Z, "Z"},
        {KeyCode::Alpha7, "7"},
        {KeyCode::Return, "Enter"},
        {KeyCode::Escape, "Esc"},
        {KeyCode::Space, "Space"},
        {KeyCode::Comma, ","},
        {KeyCode::Keypad4, "Keypad 4"},
        {KeyCode::KeypadEnter, "Keypad Enter"},
        {KeyCode::UpArrow, "Up arrow"},
        {KeyCode::F12, "F12"},
        {KeyCode::LeftShift, "Left Shift"},
        {KeyCode::RightControl, "Right Ctrl"},
        {KeyCode::Mouse0, "Left click"},
        {KeyCode::Mouse3, "Mouse 4"},
        {KeyCodes::JoystickButton(0), "Pad bottom"},
        {KeyCodes::JoystickButton(1), "Pad right"},
        {KeyCodes::JoystickButton(4), "Pad right shoulder"},
        {KeyCodes::JoystickButton(8), "Pad Start"},
        {KeyCodes::JoystickButton(11), "Pad Back"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodes::Label(static_cast<int>(c.code)), c.label);
    }
    EXPECT_EQ(KeyCodes::Name(KeyCode::Return), "Return") << "the stored name is not the label";
    EXPECT_EQ(KeyCodes::Name(KeyCodes::JoystickButton(0)), "JoystickButton0");

    // No two keys look alike to a player, and a number that is no key shows as itself.
    std::set<std::string> labels;
    for (KeyCode code : KeyCodes::All()) {
        std::string label = KeyCodes::Label(static_cast<int>(code));
        EXPECT_FALSE(label.empty()) << static_cast<int>(code);
        // insert reports false in second when the label is already in the set, which exposes a
        // duplicate.
        EXPECT_TRUE(labels.insert(label).second) << "two keys labelled " << label;
    }
    EXPECT_EQ(KeyCodes::Label(350), "350");
    EXPECT_EQ(KeyCodes::Label(-4), "-4");
}
