/*
 * Keeps the options in three maps that share lower-cased keys. FromDeclarations cuts the
 * declaration texts into parallel lists and hands them to the constructor, which fills the three
 * maps together; after that only the current values change, through Set. Set also raises a flag
 * that TakeUpdated reads and clears, so a change is reported once.
 */
#include "libretro/Variables.h"

#include "libretro/CoreError.h"

#include <algorithm>
#include <utility>

namespace Libretro {

namespace {

constexpr std::string_view DECLARATION_SEPARATOR = "; ";
constexpr char CHOICE_SEPARATOR = '|';
// Asked by arcade cores that never declare it; "disabled" is the answer they expect.
constexpr std::string_view MAME_NOBUFFER = "mame_nobuffer";

// Empty pieces are kept: "a||b" gives three parts, and an empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

} // namespace

Variables::Variables(const std::vector<std::string>& keys, const std::vector<std::string>& descriptions,
                     const std::vector<std::vector<std::string>>& possibleChoices)
{
    // Lists of unequal length are cut to the shortest, so that no index runs past an end.
    std::size_t count = std::min({keys.size(), descriptions.size(), possibleChoices.size()});
    for (std::size_t i = 0; i < count; ++i) {
        std::string key = Lower(keys[i]);
        if (variables.contains(key)) {
            continue;
        }
        const std::vector<std::string>& choices = possibleChoices[i];
        variables[key] = choices.empty() ? std::string() : choices.front();
        // The parameters hide the members of the same name, hence this->.
        this->descriptions[key] = descriptions[i];
        this->possibleChoices[key] = choices;
    }
}

Variables Variables::FromDeclarations(const std::vector<Declaration>& declarations)
{
    std::vector<std::string> keys;
    std::vector<std::string> descriptions;
    std::vector<std::vector<std::string>> choices;
    for (const Declaration& declaration : declarations) {
        std::string_view value = declaration.value;
        std::size_t separator = value.find(DECLARATION_SEPARATOR);
        keys.push_back(declaration.key);
        // Without a separator, substr takes the whole text, so all of it becomes the description.
        descriptions.emplace_back(value.substr(0, separator));
        if (separator == std::string_view::npos) {
            // No choices at all: the option answers an empty text.
            choices.emplace_back();
            continue;
        }
        std::string_view rest = value.substr(separator + DECLARATION_SEPARATOR.size());
        // Only the text up to a second separator is split: "Region; NTSC|PAL; more" gives NTSC and
        // PAL. When there is no second one, find returns npos and the whole rest is taken.
        choices.push_back(Split(rest.substr(0, rest.find(DECLARATION_SEPARATOR)), CHOICE_SEPARATOR));
    }
    return Variables(keys, descriptions, choices);
}

std::vector<std::string> Variables::GetValidVariables() const
{
    // The map yields the keys sorted and in lower case, not in the order or spelling they were
    // declared with.
    std::vector<std::string> keys;
    for (const auto& [key, value] : variables) {
        keys.push_back(key);
    }
    return keys;
}

bool Variables::HasVariable(std::string_view variable) const
{
    return variables.contains(Lower(variable));
}

std::vector<std::string> Variables::GetChoices(std::string_view variable) const
{
    auto found = possibleChoices.find(Lower(variable));
    return found != possibleChoices.end() ? found->second : std::vector<std::string>{std::string()};
}

std::string Variables::Get(std::string_view variable) const
{
    std::string key = Lower(variable);
    if (auto found = variables.find(key); found != variables.end()) {
        return found->second;
    }
    // The key is already lower-cased, so any spelling of the name matches.
    return key == MAME_NOBUFFER ? "disabled" : std::string();
}

std::string Variables::GetDescription(std::string_view variable) const
{
    auto found = descriptions.find(Lower(variable));
    return found != descriptions.end() ? found->second : std::string();
}

void Variables::Set(std::string_view variable, std::string_view value)
{
    std::string key = Lower(variable);
    auto found = variables.find(key);
    if (found == variables.end()) {
        throw CoreError("The variable " + key + " does not exist!");
    }
    found->second = value;
    // Raised even when the new value equals the old one.
    updated = true;
}

bool Variables::TakeUpdated()
{
    return std::exchange(updated, false);
}

std::string Variables::Lower(std::string_view text)
{
    // ASCII only, so that no locale changes what a key matches.
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

} // namespace Libretro
