#pragma once

#include "net/ServerConfig.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrel {

// The servers on offer, kept as a JSON array of entries with the fields of ServerConfig
// ("serverType" is "ReliableUdp" or "Websockets"; "flag" and "development" may be left
// out). The program's list is the bundled servers.json of the assets folder, unless the
// user's own servers.json in the data folder, or a file named on the command line,
// replaces it. A file that cannot be used is reported by name and line, and the bundled
// list is used instead.
class ServerList {
public:
    static constexpr const char* FILE_NAME = "servers.json";

    struct Parsed {
        std::vector<ServerConfig> servers;
        // Empty when the text was a usable list; else "line N: what is wrong".
        std::string error;
    };

    static Parsed Parse(std::string_view text);

    // The file given on the command line, which replaces the user's; none for the usual choice.
    static void ChooseFile(std::optional<std::filesystem::path> file);

    // The program's list, read afresh.
    static std::vector<ServerConfig> Load();

    static std::filesystem::path BundledFile();
    static std::filesystem::path UserFile();

private:
    // Read and parsed; none, with the reason logged, when it cannot be used.
    static std::optional<std::vector<ServerConfig>> LoadFile(const std::filesystem::path& file);

    static inline std::optional<std::filesystem::path> s_chosenFile;
};

} // namespace Kestrel
