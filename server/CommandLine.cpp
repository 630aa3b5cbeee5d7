/*
 * Turns the program's arguments into a ServerSettings, or into a request for help or the version,
 * or the reason they were refused. A table maps each option's name to a Setter, which checks the
 * value's text and writes one field. Parse splits name from value, finds the setter and runs it; a
 * setter returns nothing on success and otherwise a phrase for what it wanted, which Parse builds
 * into its message. Fields that no option sets keep the defaults of ServerSettings. The help text
 * is written by hand, so a changed option, range or default has to be changed there as well.
 */
#include "server/CommandLine.h"

#include "server/EnetListener.h"

#include <arpa/inet.h>
#include <charconv>
#include <functional>
#include <map>
#include <optional>

namespace KestrelServer {

namespace {

// Both bounds are allowed values. The whole text has to be the number: "", " 7", "+7" and "7a" all
// give nothing, and so does a number too large for long long.
std::optional<long long> Number(const std::string& text, long long low, long long high)
{
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports success for "12x" and merely stops at the x, so the end has to be
    // compared too.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// inet_pton takes only the full dotted form with four parts, so host names, "127.1" and IPv6
// addresses fail.
bool IsIpv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Sets one option from its value; the reason when the value is bad.
using Setter = std::function<std::optional<std::string>(ServerSettings&, const std::string&)>;

// An option whose value is a whole number from `low` to `high`, given to `assign`.
template <class Assign>
Setter Whole(long long low, long long high, Assign assign)
{
    // Captured by copy, because the setter stays in the table long after the call to Whole has
    // returned.
    return [=](ServerSettings& settings, const std::string& value) -> std::optional<std::string> {
        auto number = Number(value, low, high);
        if (!number) {
            // Worded to fit between "needs" and "not" in Parse: "--udp-threads needs a whole
            // number from 1 to 16, not '99'".
            return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        }
        // The assign functions cast without a check of their own, so the bounds must fit the
        // field: with a limit above 65535, port 65536 would become 0.
        assign(settings, *number);
        return std::nullopt;
    };
}

// The pointer to a member lets one function serve every file option. The file is not opened here,
// so a missing one goes unnoticed by Parse.
Setter File(std::string ServerSettings::*field)
{
    return [=](ServerSettings& settings, const std::string& value) -> std::optional<std::string> {
        // "--cert=" arrives here as an empty value; stored, it would look to the pair check in
        // Parse as if the option had never been given.
        if (value.empty()) {
            return "a file name";
        }
        settings.*field = value;
        return std::nullopt;
    };
}

std::optional<std::string> SetBindAddress(ServerSettings& settings, const std::string& value)
{
    if (!IsIpv4(value)) {
        return "an IPv4 address such as 0.0.0.0 or 127.0.0.1";
    }
    settings.bindAddress = value;
    return std::nullopt;
}

// Built on the first call and constant afterwards, so the iterators and references that Parse
// takes from it stay valid.
const std::map<std::string, Setter>& Options()
{
    using Settings = ServerSettings;
    // The keys carry their dashes, exactly as Parse looks them up. A new option needs only an
    // entry here and a line in HelpText.
    static const std::map<std::string, Setter> options = {
        {"--udp-port", Whole(0, 65535, [](Settings& s, long long n) { s.udpPort = std::uint16_t(n); })},
        {"--ws-port", Whole(0, 65535, [](Settings& s, long long n) { s.webSocketPort = std::uint16_t(n); })},
        {"--bind", SetBindAddress},
        {"--cert", File(&Settings::certificateFile)},
        {"--key", File(&Settings::keyFile)},
        {"--max-clients",
            Whole(1, EnetListener::MAX_PEERS, [](Settings& s, long long n) { s.limits.maxClients = int(n); })},
        {"--max-connections-per-address", Whole(1, EnetListener::MAX_PEERS, [](Settings& s, long long n) {
             s.maxConnectionsPerAddress = int(n);
         })},
        {"--handshake-timeout-ms", Whole(1, 600'000, [](Settings& s, long long n) {
             s.handshakeTimeout = std::chrono::milliseconds(n);
         })},
        {"--max-rooms", Whole(1, LobbyLimits::MAX_ROOMS, [](Settings& s, long long n) { s.limits.maxRooms = int(n); })},
        {"--max-input-history",
            Whole(1000, LobbyLimits::MAX_INPUT_HISTORY, [](Settings& s, long long n) { s.limits.maxInputHistory = int(n); })},
        {"--message-rate", Whole(1, 100'000, [](Settings& s, long long n) { s.limits.messageRate = int(n); })},
        {"--max-bad-messages",
            Whole(0, 1'000'000, [](Settings& s, long long n) { s.limits.maxBadMessages = int(n); })},
        {"--supplier-timeout-ms", Whole(1, 600'000, [](Settings& s, long long n) {
             s.limits.supplierTimeout = std::chrono::milliseconds(n);
         })},
        {"--udp-threads", Whole(1, 16, [](Settings& s, long long n) { s.udpThreads = int(n); })},
        {"--counters-interval",
            Whole(1, 86'400, [](Settings& s, long long n) { s.countersInterval = std::chrono::seconds(n); })},
    };
    return options;
}

} // namespace

// Reads from left to right and returns at the first argument that settles the result: "--help
// --bogus" gives the help, "--bogus --help" an error. An empty list gives the default settings.
CommandLine::Result CommandLine::Parse(const std::vector<std::string>& arguments)
{
    ServerSettings settings;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        // Compared before the split at "=", and absent from the table, so "--help=x" ends as an
        // unknown option.
        if (name == "--help" || name == "-h") {
            return Help{};
        }
        if (name == "--version") {
            return Version{};
        }
        // Optional, so that "--cert=" (an empty value) differs from "--cert" (the value is the
        // next argument).
        std::optional<std::string> value;
        // Only the first "=" splits, so a value may contain more: "--key=a=b.pem" gives "a=b.pem".
        if (auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        auto option = Options().find(name);
        if (option == Options().end()) {
            // Shows the argument as typed, since the name has lost its "=value" part by now.
            return Error{"unknown option " + arguments[i]};
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                return Error{name + " needs a value"};
            }
            // Moving the index on keeps the loop from reading the value as an option. The value is
            // taken whatever it looks like, even with leading dashes.
            value = arguments[++i];
        }
        if (auto wanted = option->second(settings, *value)) {
            return Error{name + " needs " + *wanted + ", not '" + *value + "'"};
        }
    }
    // True when exactly one of the two is set. It waits until the loop is over because the two may
    // come in either order; with neither set, the settings pass.
    if (settings.certificateFile.empty() != settings.keyFile.empty()) {
        return Error{"--cert and --key go together"};
    }
    return settings;
}

std::string CommandLine::HelpText()
{
    // The raw string starts right after its parenthesis and ends with a line break, so the text
    // can be printed as it is.
    return R"(Usage: kestrel-server [options]

The lobby and relay server of Kestrel: rooms, player slots, input relay and launch data,
over reliable UDP (ENet) and WebSocket. Stops cleanly on SIGINT or SIGTERM.

  --udp-port N              reliable-UDP port, 0 for any free one (default 7000);
                            it also answers ping probes
  --ws-port N               WebSocket port, 0 for any free one (default 7001)
  --bind ADDRESS            IPv4 address to listen on (default 0.0.0.0)
  --cert FILE --key FILE    certificate chain and private key (PEM): WebSocket over TLS (wss)
  --max-clients N           connections at once (default 1000, at most 2800)
  --max-connections-per-address N
                            connections at once from one IP address, both
                            transports together (default 16)
  --handshake-timeout-ms N  time a WebSocket connection has for its handshakes, and
                            for its close once its last messages are out (default 10000)
  --max-rooms N             rooms at once (default 500, at most 20000)
  --max-input-history N     input records a room keeps (default 200000, 1000 to 1000000)
  --message-rate N          messages a second a client may send (default 120; bursts of 2N)
  --max-bad-messages N      malformed, oversized or over-the-rate messages a client may
                            send in a minute before it is disconnected (default 10)
  --supplier-timeout-ms N   time a client asked for a restore frame has to send it,
                            after which a joining client starts from step 0 (default 5000)
  --udp-threads N           reliable-UDP hosts on the port, a thread each (default 2)
  --counters-interval N     seconds between two lines of counters (default 60)
  --version                 print the version and exit
  --help                    print this help and exit

A bad command line prints the reason and exits with status 2.
)";
}

} // namespace KestrelServer
