#pragma once

// The settings a game file carries for the demo core: when the file is a zip archive
// with a stored member "kestrel-demo.cfg" of "option=value" lines, those values of the
// core's options are the game's own and win over the frontend's. Any other file has none.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace Demo {

class DemoGameSettings {
public:
    static constexpr const char* MEMBER = "kestrel-demo.cfg";

    // Never fails: bytes that are no such archive give no settings.
    static DemoGameSettings Read(std::span<const std::uint8_t> file);

    std::optional<std::string> Get(const std::string& option) const;

private:
    void ParseLines(std::string_view text);

    std::map<std::string, std::string> m_values;
};

} // namespace Demo
