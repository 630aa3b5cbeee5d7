/*
 * Turns the argument list into LaunchOptions by way of one table of options. Parse looks up each
 * argument, works out whether a value belongs to it and hands that to the entry's apply function,
 * which checks and stores it. HelpText walks the same table, so an entry added there is both
 * parsed and listed. Parsing stops at the first mistake, and what earlier arguments set stays in
 * the result beside the error text.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <functional>
#include <optional>

namespace {

struct OptionSpec {
    std::string_view name;
    std::string_view valueName;  // empty for a flag
    std::string_view help;
    // Applies the value; returns an error text, empty when the value was good.
    std::function<std::string(LaunchOptions&, std::string_view)> apply;
};

// The whole text must be the number: from_chars stops at the first character it can't use, so the
// end check refuses "10x", and empty text or a number too big for 64 bits comes back as an error.
// "0" and "-3" parse but fail the lower bound.
std::optional<std::int64_t> PositiveWholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

// Built on the first call and unchanged after it, so the pointers FindOption gives out stay good.
// The order here is the order of the help text.
const std::vector<OptionSpec>& Options()
{
    static const std::vector<OptionSpec> options = {
        {"--headless", "", "run without a window, sound or devices",
         [](LaunchOptions& o, std::string_view) { o.headless = true; return std::string(); }},
        {"--fast", "", "run frames as fast as they go, not 60 a second (for timing)",
         [](LaunchOptions& o, std::string_view) { o.fast = true; return std::string(); }},
        {"--core", "PATH", "play with the core library at PATH",
         [](LaunchOptions& o, std::string_view value) {
             // "--core=" gets here with an empty value, because Parse only checks that a value was
             // given.
             if (value.empty()) {
                 return std::string("--core needs the path of a core library");
             }
             o.corePath = std::filesystem::path(value);
             return std::string();
         }},
        {"--frames", "N", "stop after N frames (a whole number from 1 up)",
         [](LaunchOptions& o, std::string_view value) {
             // A refused value leaves frames empty, even if an earlier --frames had set it, and
             // that emptiness then picks the error text.
             o.frames = PositiveWholeNumber(value);
             return o.frames ? std::string() : "--frames takes a whole number of frames from 1 up, not '" + std::string(value) + "'";
         }},
        {"--data-dir", "DIR", "keep the data folder and the preferences in DIR",
         [](LaunchOptions& o, std::string_view value) {
             if (value.empty()) {
                 return std::string("--data-dir needs a folder");
             }
             o.dataDir = std::filesystem::path(value);
             return std::string();
         }},
        {"--demo", "", "play the demo games on the demo core, even when an arcade core is there",
         [](LaunchOptions& o, std::string_view) { o.demo = true; return std::string(); }},
        {"--servers", "FILE", "offer the servers listed in FILE (JSON) instead of the usual list",
         [](LaunchOptions& o, std::string_view value) {
             if (value.empty()) {
                 return std::string("--servers needs a file");
             }
             o.serversFile = std::filesystem::path(value);
             return std::string();
         }},
        {"--replay", "FILE", "play the recorded game FILE back and check it (with --fast: as fast as it goes)",
         [](LaunchOptions& o, std::string_view value) {
             if (value.empty()) {
                 return std::string("--replay needs a recording");
             }
             o.replayFile = std::filesystem::path(value);
             return std::string();
         }},
        {"--random-input", "", "replace all input by random presses (for soak tests)",
         [](LaunchOptions& o, std::string_view) { o.randomInput = true; return std::string(); }},
        {"--version", "", "print the version and exit",
         [](LaunchOptions& o, std::string_view) { o.showVersion = true; return std::string(); }},
        {"--help", "", "print this help and exit",
         [](LaunchOptions& o, std::string_view) { o.showHelp = true; return std::string(); }},
    };
    return options;
}

const OptionSpec* FindOption(std::string_view name)
{
    for (const OptionSpec& spec : Options()) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

} // namespace

// The list must not include the program's name, as the first element is read like the others. The
// result keeps no views into the arguments: paths and messages are copies.
CommandLine::Result CommandLine::Parse(const std::vector<std::string_view>& arguments)
{
    Result result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "-h") {
            argument = "--help";
        }
        std::string_view name = argument;
        std::optional<std::string_view> inlineValue;
        // Splits at the first '=' only, so "--data-dir=a=b" gives the name --data-dir and the
        // value "a=b".
        if (std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        const OptionSpec* spec = FindOption(name);
        if (!spec) {
            result.error = argument.starts_with("-") ? "unknown option '" + std::string(name) + "'"
                                                     : "unexpected argument '" + std::string(argument) + "'";
            return result;
        }
        std::string_view value;
        if (!spec->valueName.empty()) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                // Stepping i past the value keeps the loop from reading it as an option of its
                // own.
                value = arguments[++i];
            } else {
                result.error = std::string(name) + " needs a value: " + std::string(name) + " " + std::string(spec->valueName);
                return result;
            }
        } else if (inlineValue) {
            // An empty value counts too: "--fast=" is refused.
            result.error = std::string(name) + " takes no value";
            return result;
        }
        if (std::string error = spec->apply(result.options, value); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    return result;
}

std::string CommandLine::HelpText()
{
    std::string text = "Usage: kestrel [options]\n\nPlays arcade games alone or online with friends.\n\nOptions:\n";
    for (const OptionSpec& spec : Options()) {
        std::string left("  ");
        left.append(spec.name);
        if (!spec.valueName.empty()) {
            left.append(" ").append(spec.valueName);
        }
        // Help texts line up after 22 characters: "  --frames N" has 12 and gets 10 spaces. An
        // entry over 20 characters would push its help to the right but keep two spaces before it.
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text.append(left).append(spec.help).append("\n");
    }
    return text;
}
