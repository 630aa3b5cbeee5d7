// kestrel_udp_relay: a poor network between clients and a server, for the end-to-end
// tests. Prints "relay: listening on udp <port>" once it relays.
//
//   kestrel_udp_relay --target PORT [--min-delay MS] [--max-delay MS] [--drop CHANCE] [--seed N]
#include "tests/e2e/UdpRelay.h"

#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The handler receives nothing but the signal number, so it finds the relay through this pointer.
// It stays null until main has built the relay.
KestrelTest::UdpRelay* s_relay = nullptr;

// Sets the relay's atomic stop flag and does no more; Run then returns in main, which prints the
// totals.
extern "C" void OnStopSignal(int)
{
    if (s_relay) {
        s_relay->Stop();
    }
}

} // namespace

int main(int argc, char** argv)
{
    KestrelTest::UdpRelay::Options options;
    options.target.sin_family = AF_INET;
    options.target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Options are read as name and value pairs, so a last name without a value is not looked at.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--target") {
            options.target.sin_port = htons(static_cast<std::uint16_t>(std::atoi(value)));
        } else if (name == "--min-delay") {
            options.minimumDelay = std::chrono::milliseconds(std::atoi(value));
        } else if (name == "--max-delay") {
            options.maximumDelay = std::chrono::milliseconds(std::atoi(value));
        } else if (name == "--drop") {
            options.dropChance = std::atof(value);
        } else if (name == "--seed") {
            options.seed = static_cast<std::uint32_t>(std::atoi(value));
        } else {
            std::fprintf(stderr, "kestrel_udp_relay: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // Zero is the same in either byte order, so no ntohs is needed. Text that is not a number also
    // ends here, since atoi turns it into 0.
    if (options.target.sin_port == 0) {
        std::fprintf(stderr, "kestrel_udp_relay: --target PORT is needed\n");
        return 2;
    }
    KestrelTest::UdpRelay relay(options);
    // Set before the handlers are installed, so a signal that reaches them finds the relay.
    s_relay = &relay;
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    std::printf("relay: listening on udp %u\n", relay.Port());
    // Output to a pipe is buffered in blocks and Run does not return for a long time, so without
    // the flush a waiting parent process would not see the line.
    std::fflush(stdout);
    relay.Run();
    std::printf("relay: relayed %llu, dropped %llu\n", static_cast<unsigned long long>(relay.Relayed()),
                static_cast<unsigned long long>(relay.Dropped()));
    return 0;
}
