/*
 * Maps key codes to names and lists the codes that have one. BuildTable fills an array indexed by
 * code, from a list of single names and from runs of consecutive codes, and then collects the
 * named codes. Table builds this once, on first use, and the KeyCodes functions read from it. An
 * empty name marks a code as undefined, so naming a code in BuildTable is what makes it defined.
 */
#include "engine/KeyCode.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace Oak {

namespace {

struct KeyTable {
    // Indexed by key code, so a code named here must be below KeyCodes::LIMIT.
    std::array<std::string, KeyCodes::LIMIT> names{};
    std::vector<KeyCode> codes;
};

// Names `count` codes in a row, counting up from firstNumber: F1, 15, "F" and 1 give "F1" to
// "F15". The enum values of a run must be consecutive, or names land on the wrong codes.
void NameRun(KeyTable& table, KeyCode first, int count, std::string_view prefix, int firstNumber)
{
    for (int i = 0; i < count; ++i) {
        table.names[static_cast<std::size_t>(first) + i] = std::string(prefix) + std::to_string(firstNumber + i);
    }
}

KeyTable BuildTable()
{
    KeyTable table;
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
    NameRun(table, KeyCode::Alpha0, 10, "Alpha", 0);
    for (int letter = 0; letter < 26; ++letter) {
        // Letter 2 lands on KeyCode::A + 2 and is named 'A' + 2, which is "C".
        table.names[static_cast<std::size_t>(KeyCode::A) + letter] = std::string(1, static_cast<char>('A' + letter));
    }
    NameRun(table, KeyCode::Keypad0, 10, "Keypad", 0);
    NameRun(table, KeyCode::F1, 15, "F", 1);
    NameRun(table, KeyCode::Mouse0, 7, "Mouse", 0);
    NameRun(table, KeyCode::JoystickButton0, KeyCodes::JOYSTICK_BUTTON_COUNT, "JoystickButton", 0);
    // Has to follow the naming above, since it picks up the codes whose name is filled in. Going
    // upwards from 1 leaves the list in ascending order and without 0.
    for (int code = 1; code < KeyCodes::LIMIT; ++code) {
        if (!table.names[code].empty()) {
            table.codes.push_back(static_cast<KeyCode>(code));
        }
    }
    return table;
}

const KeyTable& Table()
{
    // A local static is initialised once even if threads race to it, and the table is const
    // afterwards, so readers need no lock.
    static const KeyTable table = BuildTable();
    return table;
}

} // namespace

// 0 counts as defined although it has no name in the table. The range test precedes the lookup, so
// negative and too large codes give false instead of indexing outside the array.
bool KeyCodes::IsDefined(int code)
{
    return code == 0 || (code > 0 && code < LIMIT && !Table().names[code].empty());
}

// A code without a name is given as its number, so -5 becomes "-5".
std::string KeyCodes::Name(int code)
{
    if (code == 0) {
        return "None";
    }
    return IsDefined(code) ? Table().names[code] : std::to_string(code);
}

// The span views the static table, so callers may keep it while the program runs. It leaves out 0,
// which IsDefined accepts.
std::span<const KeyCode> KeyCodes::All()
{
    return Table().codes;
}

} // namespace Oak
