/*
 * Turns the JSON text of a server list into ServerConfig entries and decides which file supplies
 * that text. Parse first scans for a syntax error and its place, then builds the document and
 * converts one element after another; a bad entry is thrown as an EntryError and caught there to
 * gain its line and entry number. One bad entry rejects the whole list. Load tries the replacing
 * file first and falls back to the bundled one, with LoadFile logging why a file failed.
 */
#include "net/ServerList.h"

#include "engine/Application.h"
#include "engine/OakUtils.h"
#include "net/HostAndPort.h"
#include "net/WebsocketUrl.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace Kestrel {

namespace {

using Json = nlohmann::json;

// A reason an entry cannot be used.
struct EntryError {
    std::string text;
};

// Lines count from 1, so the result is one more than the newlines before the offset. The offset is
// clamped because an error may lie at the very end of the text.
int LineAt(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line on which each element of the top-level array begins; the text is known to be
// valid JSON.
std::vector<int> ElementLines(std::string_view text)
{
    std::vector<int> lines;
    int depth = 0;
    int line = 1;
    bool inString = false;
    bool expectElement = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            ++line;
        }
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        // The test for the closing bracket keeps an empty array from recording an element.
        if (expectElement && !blank && c != ']') {
            lines.push_back(line);
            expectElement = false;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before it is compared, so only the outermost bracket reaches 1,
            // and only an array there starts a wait for an element.
            expectElement = ++depth == 1 && c == '[';
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectElement = true;
        }
    }
    return lines;
}

// Finds a required field and checks its type through the given member function of Json, throwing
// EntryError on failure. The reference returned points into the entry and lasts no longer than it.
const Json& Field(const Json& entry, const char* name, bool (Json::*isType)() const noexcept, const char* typeName)
{
    auto found = entry.find(name);
    if (found == entry.end()) {
        throw EntryError{std::string("\"") + name + "\" is missing"};
    }
    if (!((*found).*isType)()) {
        throw EntryError{std::string("\"") + name + "\" must be " + typeName};
    }
    return *found;
}

std::string Text(const Json& entry, const char* name)
{
    return Field(entry, name, &Json::is_string, "a text").get<std::string>();
}

ServerType TypeOf(const Json& entry)
{
    std::string type = Text(entry, "serverType");
    if (type == "ReliableUdp") {
        return ServerType::ReliableUdp;
    }
    if (type == "Websockets") {
        return ServerType::Websockets;
    }
    throw EntryError{"\"serverType\" must be \"ReliableUdp\" or \"Websockets\", not \"" + type + "\""};
}

// The checks run in order and the first failure is thrown, so one problem is reported per entry.
// Fields with other names are ignored.
ServerConfig EntryFrom(const Json& entry)
{
    if (!entry.is_object()) {
        throw EntryError{"an entry must be an object"};
    }
    ServerConfig config;
    config.displayName = Text(entry, "displayName");
    config.pingIP = Text(entry, "pingIP");
    config.connectAddress = Text(entry, "connectAddress");
    config.serverType = TypeOf(entry);
    // An optional field may be absent, but once present it must have the right type.
    config.flag = entry.contains("flag") ? Text(entry, "flag") : "";
    config.development = entry.contains("development") && Field(entry, "development", &Json::is_boolean, "true or false").get<bool>();
    if (config.displayName.empty() || config.pingIP.empty()) {
        throw EntryError{"\"displayName\" and \"pingIP\" must not be empty"};
    }
    // The form of the address depends on the server type, which therefore has to be read before
    // this check.
    if (config.serverType == ServerType::ReliableUdp && !HostAndPort::Parse(config.connectAddress)) {
        throw EntryError{"\"connectAddress\" must be a host, a colon and a port from 0 to 65535, not \"" + config.connectAddress + "\""};
    }
    if (config.serverType == ServerType::Websockets && !WebsocketUrl::Parse(config.connectAddress)) {
        throw EntryError{"\"connectAddress\" must be a ws:// or wss:// URL, not \"" + config.connectAddress + "\""};
    }
    return config;
}

// Reads the text through without building anything, for where the first error is:
// nlohmann reports a number too large for a double as well as a syntax error there.
class ErrorFinder : public nlohmann::json_sax<Json> {
public:
    std::optional<std::size_t> position;
    std::string problem;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }

    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& error) override
    {
        position = at;
        problem = WithoutPrefix(error.what());
        // Returning false stops the scan, so the first error is the one kept.
        return false;
    }

private:
    // nlohmann's text after its own "[json.exception.name] " and "... column C: " prefixes.
    static std::string WithoutPrefix(const std::string& what)
    {
        std::size_t column = what.find("column ");
        if (std::size_t start = what.find(": ", column); column != std::string::npos && start != std::string::npos) {
            return what.substr(start + 2);
        }
        // Some messages, such as the one for a number out of range, name no column; for these only
        // the bracketed name is cut off.
        std::size_t name = what.find("] ");
        return name == std::string::npos ? what : what.substr(name + 2);
    }
};

} // namespace

ServerList::Parsed ServerList::Parse(std::string_view text)
{
    ErrorFinder finder;
    Json::sax_parse(text, &finder);
    if (finder.position) {
        // The position counts characters from 1 and is turned into an offset from 0, so 3 becomes
        // 2. Zero is kept as it is, since subtracting from it would wrap round to a huge value.
        std::size_t at = *finder.position == 0 ? 0 : *finder.position - 1;
        return {{}, "line " + std::to_string(LineAt(text, at)) + ": " + finder.problem};
    }
    // This call would throw on a syntax error, which the scan above has already ruled out.
    Json document = Json::parse(text);
    if (!document.is_array()) {
        return {{}, "line 1: the list must be an array of entries"};
    }
    std::vector<int> lines = ElementLines(text);
    Parsed parsed;
    for (std::size_t i = 0; i < document.size(); ++i) {
        try {
            parsed.servers.push_back(EntryFrom(document[i]));
        } catch (const EntryError& error) {
            int line = i < lines.size() ? lines[i] : 1;
            return {{}, "line " + std::to_string(line) + ": entry " + std::to_string(i + 1) + ": " + error.text};
        }
    }
    // An empty array is refused here as well, because none_of is true for an empty range.
    if (std::none_of(parsed.servers.begin(), parsed.servers.end(), [](const ServerConfig& server) { return !server.development; })) {
        return {{}, "line 1: the list offers no server that is not a development entry"};
    }
    return parsed;
}

void ServerList::ChooseFile(std::optional<std::filesystem::path> file)
{
    // Load looks at this choice on each call, so it has to be set before the Load it should
    // affect.
    s_chosenFile = std::move(file);
}

std::vector<ServerConfig> ServerList::Load()
{
    std::error_code error;
    std::optional<std::filesystem::path> replacement = s_chosenFile;
    // The error code keeps a failed lookup from throwing. A missing user file is normal and passes
    // silently, whereas a chosen file is not tested here, so its absence is logged by LoadFile.
    if (!replacement && std::filesystem::exists(UserFile(), error)) {
        replacement = UserFile();
    }
    if (replacement) {
        if (std::optional<std::vector<ServerConfig>> servers = LoadFile(*replacement)) {
            return *servers;
        }
        OakUtils::LogWarning("Using the bundled server list instead");
    }
    // If the bundled list fails too, the result is empty, and callers must be ready for that.
    return LoadFile(BundledFile()).value_or(std::vector<ServerConfig>{});
}

std::filesystem::path ServerList::BundledFile()
{
    return Oak::Application::AssetsFolder() / FILE_NAME;
}

std::filesystem::path ServerList::UserFile()
{
    return Oak::Application::PersistentDataPath() / FILE_NAME;
}

std::optional<std::vector<ServerConfig>> ServerList::LoadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened ends here. An empty file gets past this test and is reported
    // by Parse as malformed.
    if (!in) {
        OakUtils::LogError("Cannot read the server list " + file.string());
        return std::nullopt;
    }
    Parsed parsed = Parse(text.str());
    if (!parsed.error.empty()) {
        OakUtils::LogError("The server list " + file.string() + " is malformed: " + parsed.error);
        return std::nullopt;
    }
    return parsed.servers;
}

} // namespace Kestrel
