/*
 * Holds the names, display labels and list of known key codes in one table built at first use.
 * BuildTable writes the names, collects the codes that got one, and then has FillLabels copy the
 * names and replace those a player should read differently. The public lookups go through that
 * table: a code counts as defined when its name is not empty, and an undefined one is shown as its
 * number. Code 0 is handled outside the table as no key.
 */
#include "engine/KeyCode.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace Oak {

namespace {

// Both arrays are indexed by the code's numeric value, so values without a key hold empty strings.
struct KeyTable {
    std::array<std::string, KeyCodes::LIMIT> names{};
    std::array<std::string, KeyCodes::LIMIT> labels{};
    // In ascending order of code, without 0.
    std::vector<KeyCode> codes;
};

// Names `count` consecutive codes from `first`, so the enum has to keep such a run unbroken.
// Keypad0 with count 10, prefix Keypad and first number 0 gives Keypad0 to Keypad9. What an entry
// held before is overwritten.
void NameRun(std::array<std::string, KeyCodes::LIMIT>& names, KeyCode first, int count, std::string_view prefix, int firstNumber)
{
    for (int i = 0; i < count; ++i) {
        names[static_cast<std::size_t>(first) + i] = std::string(prefix) + std::to_string(firstNumber + i);
    }
}

// Where a player's name differs from the stored one; the rest (letters, F1, Space,
// Home...) are called what they are named.
void FillLabels(KeyTable& table)
{
    // Copied first, so a code without an entry below keeps its name as its label, as Backspace and
    // Insert do.
    table.labels = table.names;
    // A code listed here needs a name in BuildTable too, as Label looks at the name to see whether
    // the code is defined.
    static constexpr std::pair<KeyCode, std::string_view> LABELS[] = {
        {KeyCode::Return, "Enter"}, {KeyCode::Escape, "Esc"}, {KeyCode::Exclaim, "!"}, {KeyCode::DoubleQuote, "\""},
        {KeyCode::Hash, "#"}, {KeyCode::Dollar, "$"}, {KeyCode::Percent, "%"}, {KeyCode::Ampersand, "&"},
        {KeyCode::Quote, "'"}, {KeyCode::LeftParen, "("}, {KeyCode::RightParen, ")"}, {KeyCode::Asterisk, "*"},
        {KeyCode::Plus, "+"}, {KeyCode::Comma, ","}, {KeyCode::Minus, "-"}, {KeyCode::Period, "."}, {KeyCode::Slash, "/"},
        {KeyCode::Colon, ":"}, {KeyCode::Semicolon, ";"}, {KeyCode::Less, "<"}, {KeyCode::Equals, "="},
        {KeyCode::Greater, ">"}, {KeyCode::Question, "?"}, {KeyCode::At, "@"}, {KeyCode::LeftBracket, "["},
        {KeyCode::Backslash, "\\"}, {KeyCode::RightBracket, "]"}, {KeyCode::Caret, "^"}, {KeyCode::Underscore, "_"},
        {KeyCode::BackQuote, "`"}, {KeyCode::LeftCurlyBracket, "{"}, {KeyCode::Pipe, "|"},
        {KeyCode::RightCurlyBracket, "}"}, {KeyCode::Tilde, "~"},
        {KeyCode::KeypadPeriod, "Keypad ."}, {KeyCode::KeypadDivide, "Keypad /"}, {KeyCode::KeypadMultiply, "Keypad *"},
        {KeyCode::KeypadMinus, "Keypad -"}, {KeyCode::KeypadPlus, "Keypad +"}, {KeyCode::KeypadEnter, "Keypad Enter"},
        {KeyCode::KeypadEquals, "Keypad ="}, {KeyCode::UpArrow, "Up arrow"}, {KeyCode::DownArrow, "Down arrow"},
        {KeyCode::RightArrow, "Right arrow"}, {KeyCode::LeftArrow, "Left arrow"}, {KeyCode::PageUp, "Page Up"},
        {KeyCode::PageDown, "Page Down"}, {KeyCode::Numlock, "Num Lock"}, {KeyCode::CapsLock, "Caps Lock"},
        {KeyCode::ScrollLock, "Scroll Lock"}, {KeyCode::RightShift, "Right Shift"}, {KeyCode::LeftShift, "Left Shift"},
        {KeyCode::RightControl, "Right Ctrl"}, {KeyCode::LeftControl, "Left Ctrl"}, {KeyCode::RightAlt, "Right Alt"},
        {KeyCode::LeftAlt, "Left Alt"}, {KeyCode::RightMeta, "Right Super"}, {KeyCode::LeftMeta, "Left Super"},
        {KeyCode::Print, "Print Screen"}, {KeyCode::SysReq, "SysRq"}, {KeyCode::Menu, "Menu key"},
        {KeyCode::Mouse0, "Left click"}, {KeyCode::Mouse1, "Right click"}, {KeyCode::Mouse2, "Middle click"},
    };
    for (const auto& [code, label] : LABELS) {
        table.labels[static_cast<std::size_t>(code)] = std::string(label);
    }
    NameRun(table.labels, KeyCode::Alpha0, 10, "", 0);
    // Overwrites the copied names, so Keypad7 reads as Keypad 7.
    NameRun(table.labels, KeyCode::Keypad0, 10, "Keypad ", 0);
    // The side buttons, counted on from the three above.
    NameRun(table.labels, KeyCode::Mouse3, 4, "Mouse ", 4);
    // By place, not by letter: pads letter their face buttons differently, and the
    // game's B and A (bottom and right on their own pad) would read as swapped.
    static constexpr std::string_view PAD[KeyCodes::JOYSTICK_BUTTON_COUNT] = {
        "bottom", "right", "left", "top", "right shoulder", "left shoulder", "left trigger", "right trigger",
        "Start", "left stick press", "right stick press", "Back", "Guide", "Share", "paddle 1", "paddle 2",
        "paddle 3", "paddle 4", "touchpad", "button 19",
    };
    // The position in PAD is the button number: button 0 reads Pad bottom and button 8 Pad Start.
    // Reordering the list would relabel the buttons.
    for (int button = 0; button < KeyCodes::JOYSTICK_BUTTON_COUNT; ++button) {
        table.labels[static_cast<std::size_t>(KeyCodes::JoystickButton(button))] = "Pad " + std::string(PAD[button]);
    }
}

// The order of steps matters: the codes are gathered from finished names, and the labels start as
// a copy of them.
KeyTable BuildTable()
{
    KeyTable table;
    // Keys that belong to no numbered or lettered run. A key added to the enum stays undefined,
    // and missing from All, until it is named here or in a run below.
    static constexpr std::pair<KeyCode, std::string_view> SINGLE_NAMES[] = {
        {KeyCode::Backspace, "Backspace"}, {KeyCode::Tab, "Tab"}, {KeyCode::Clear, "Clear"}, {KeyCode::Return, "Return"},
        {KeyCode::Pause, "Pause"}, {KeyCode::Escape, "Escape"}, {KeyCode::Space, "Space"}, {KeyCode::Exclaim, "Exclaim"},
        {KeyCode::DoubleQuote, "DoubleQuote"}, {KeyCode::Hash, "Hash"}, {KeyCode::Dollar, "Dollar"},
        {KeyCode::Percent, "Percent"}, {KeyCode::Ampersand, "Ampersand"}, {KeyCode::Quote, "Quote"},
        {KeyCode::LeftParen, "LeftParen"}, {KeyCode::RightParen, "RightParen"}, {KeyCode::Asterisk, "Asterisk"},
        {KeyCode::Plus, "Plus"}, {KeyCode::Comma, "Comma"}, {KeyCode::Minus, "Minus"}, {KeyCode::Period, "Period"},
        {KeyCode::Slash, "Slash"}, {KeyCode::Colon, "Colon"}, {KeyCode::Semicolon, "Semicolon"}, {KeyCode::Less, "Less"},
        {KeyCode::Equals, "Equals"}, {KeyCode::Greater, "Greater"}, {KeyCode::Question, "Question"}, {KeyCode::At, "At"},
        {KeyCode::LeftBracket, "LeftBracket"}, {KeyCode::Backslash, "Backslash"}, {KeyCode::RightBracket, "RightBracket"},
        {KeyCode::Caret, "Caret"}, {KeyCode::Underscore, "Underscore"}, {KeyCode::BackQuote, "BackQuote"},
        {KeyCode::LeftCurlyBracket, "LeftCurlyBracket"}, {KeyCode::Pipe, "Pipe"},
        {KeyCode::RightCurlyBracket, "RightCurlyBracket"}, {KeyCode::Tilde, "Tilde"}, {KeyCode::Delete, "Delete"},
        {KeyCode::KeypadPeriod, "KeypadPeriod"}, {KeyCode::KeypadDivide, "KeypadDivide"},
        {KeyCode::KeypadMultiply, "KeypadMultiply"}, {KeyCode::KeypadMinus, "KeypadMinus"},
        {KeyCode::KeypadPlus, "KeypadPlus"}, {KeyCode::KeypadEnter, "KeypadEnter"},
        {KeyCode::KeypadEquals, "KeypadEquals"}, {KeyCode::UpArrow, "UpArrow"}, {KeyCode::DownArrow, "DownArrow"},
        {KeyCode::RightArrow, "RightArrow"}, {KeyCode::LeftArrow, "LeftArrow"}, {KeyCode::Insert, "Insert"},
        {KeyCode::Home, "Home"}, {KeyCode::End, "End"}, {KeyCode::PageUp, "PageUp"}, {KeyCode::PageDown, "PageDown"},
        {KeyCode::Numlock, "Numlock"}, {KeyCode::CapsLock, "CapsLock"}, {KeyCode::ScrollLock, "ScrollLock"},
        {KeyCode::RightShift, "RightShift"}, {KeyCode::LeftShift, "LeftShift"}, {KeyCode::RightControl, "RightControl"},
        {KeyCode::LeftControl, "LeftControl"}, {KeyCode::RightAlt, "RightAlt"}, {KeyCode::LeftAlt, "LeftAlt"},
        {KeyCode::RightMeta, "RightMeta"}, {KeyCode::LeftMeta, "LeftMeta"}, {KeyCode::AltGr, "AltGr"},
        {KeyCode::Help, "Help"}, {KeyCode::Print, "Print"}, {KeyCode::SysReq, "SysReq"}, {KeyCode::Menu, "Menu"},
    };
    for (const auto& [code, name] : SINGLE_NAMES) {
        table.names[static_cast<std::size_t>(code)] = std::string(name);
    }
    NameRun(table.names, KeyCode::Alpha0, 10, "Alpha", 0);
    // Done apart from NameRun, which appends numbers; letter 2 gives C. The codes from A on have
    // to be consecutive.
    for (int letter = 0; letter < 26; ++letter) {
        table.names[static_cast<std::size_t>(KeyCode::A) + letter] = std::string(1, static_cast<char>('A' + letter));
    }
    NameRun(table.names, KeyCode::Keypad0, 10, "Keypad", 0);
    // Function keys count from 1, so the 15 codes become F1 to F15.
    NameRun(table.names, KeyCode::F1, 15, "F", 1);
    NameRun(table.names, KeyCode::Mouse0, 7, "Mouse", 0);
    NameRun(table.names, KeyCode::JoystickButton0, KeyCodes::JOYSTICK_BUTTON_COUNT, "JoystickButton", 0);
    // Starts past 0, so All does not offer "no key" among the keys.
    for (int code = 1; code < KeyCodes::LIMIT; ++code) {
        if (!table.names[code].empty()) {
            table.codes.push_back(static_cast<KeyCode>(code));
        }
    }
    FillLabels(table);
    return table;
}

const KeyTable& Table()
{
    // Built once, on the first call, even if several threads arrive together; being const, it can
    // then be read without a lock.
    static const KeyTable table = BuildTable();
    return table;
}

} // namespace

bool KeyCodes::IsDefined(int code)
{
    // The range is tested before the index is used, so negative codes and those from LIMIT up are
    // simply undefined.
    return code == 0 || (code > 0 && code < LIMIT && !Table().names[code].empty());
}

std::string KeyCodes::Name(int code)
{
    if (code == 0) {
        return "None";
    }
    // Unknown codes still give distinct text: -5 becomes the string -5.
    return IsDefined(code) ? Table().names[code] : std::to_string(code);
}

std::string KeyCodes::Label(int code)
{
    if (code == 0) {
        return "None";
    }
    // For an undefined code Name gives the number, so both lookups show it alike.
    return IsDefined(code) ? Table().labels[code] : Name(code);
}

std::span<const KeyCode> KeyCodes::All()
{
    // The span looks into the static table, so it stays valid after the return and callers do not
    // own what it shows.
    return Table().codes;
}

} // namespace Oak
