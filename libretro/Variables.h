#pragma once

// The core's options: each key with its description, its allowed values and its current
// value. Keys are matched without regard to case.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Libretro {

class Variables {
public:
    Variables() = default;
    // Three parallel lists; each option starts at its first choice. A key that repeats
    // one before it (in any case) is ignored.
    Variables(const std::vector<std::string>& keys, const std::vector<std::string>& descriptions,
              const std::vector<std::vector<std::string>>& possibleChoices);

    // From libretro's declaration texts: "Description; choice1|choice2|...".
    struct Declaration {
        std::string key;
        std::string value;
    };
    static Variables FromDeclarations(const std::vector<Declaration>& declarations);

    std::vector<std::string> GetValidVariables() const;
    bool HasVariable(std::string_view variable) const;
    // For an undeclared key, one empty text.
    std::vector<std::string> GetChoices(std::string_view variable) const;
    // For an undeclared key an empty text, except "disabled" for "mame_nobuffer".
    std::string Get(std::string_view variable) const;
    std::string GetDescription(std::string_view variable) const;
    // Any value is taken, whether or not it is one of the choices. Fails for a key the
    // core never declared.
    void Set(std::string_view variable, std::string_view value);

    // Whether Set was called since the last time this was asked.
    bool TakeUpdated();

private:
    static std::string Lower(std::string_view text);

    bool updated = false;
    std::map<std::string, std::string> variables;
    std::map<std::string, std::string> descriptions;
    std::map<std::string, std::vector<std::string>> possibleChoices;
};

} // namespace Libretro
