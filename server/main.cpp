// kestrel-server: the lobby and relay server that Kestrel clients play through.
#include "server/CommandLine.h"
#include "server/Server.h"

#include <csignal>
#include <ctime>
#include <iostream>
#include <pthread.h>

using namespace KestrelServer;

namespace {

constexpr int EXIT_BAD_COMMAND_LINE = 2;

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// True once SIGINT or SIGTERM has arrived. They are blocked in every thread, so they
// wait as pending until the main loop takes them here.
bool StopSignalArrived(const sigset_t& signals)
{
    timespec noWait{};
    return sigtimedwait(&signals, nullptr, &noWait) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    auto parsed = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<CommandLine::Help>(parsed)) {
        std::cout << CommandLine::HelpText();
        return 0;
    }
    if (std::holds_alternative<CommandLine::Version>(parsed)) {
        std::cout << "kestrel-server " << KESTREL_SERVER_VERSION << "\n";
        return 0;
    }
    if (auto* error = std::get_if<CommandLine::Error>(&parsed)) {
        std::cerr << "kestrel-server: " << error->reason << "\nTry 'kestrel-server --help'.\n";
        return EXIT_BAD_COMMAND_LINE;
    }
    // Blocked before any thread starts, so that every thread inherits the mask.
    sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A peer that goes away in the middle of a write must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    ServerLog log(std::cout);
    try {
        Server server(std::get<ServerSettings>(parsed), log);
        server.Run([&signals] { return StopSignalArrived(signals); });
    } catch (const std::exception& failure) {
        std::cerr << "kestrel-server: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
