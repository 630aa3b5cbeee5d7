#pragma once

#include "engine/PingSource.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Oak {

// The system's ping: ICMP echo through an unprivileged ICMP datagram socket where the
// system allows one (Linux: net.ipv4.ping_group_range), else through a raw socket where the
// program has the privilege, else by timing a probe datagram that the server sends back
// unchanged on a UDP port. Each request waits for its answer on a thread of its own, so
// that no request delays another or the main thread.
class SystemPingSource final : public PingSource {
public:
    enum class Method { IcmpDatagram, IcmpRaw, UdpEcho };

    // A datagram, made from a random token, that the server answers with the same bytes.
    struct EchoProbe {
        std::uint16_t port = 0;
        std::function<std::vector<std::uint8_t>(std::uint64_t token)> datagram;
    };

    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{2000};

    struct Options {
        // Tried in this order for each request; the first that can open a socket is used.
        std::vector<Method> methods = {Method::IcmpDatagram, Method::IcmpRaw, Method::UdpEcho};
        // Needed by UdpEcho, which is skipped without it.
        std::optional<EchoProbe> probe;
        // A request without an answer by then fails.
        std::chrono::milliseconds timeout = DEFAULT_TIMEOUT;
    };

    SystemPingSource();
    explicit SystemPingSource(Options options);
    SystemPingSource(const SystemPingSource&) = delete;
    SystemPingSource& operator=(const SystemPingSource&) = delete;
    // Ends the running requests (as failures) and waits for their threads.
    ~SystemPingSource() override;

    std::shared_ptr<const PingResult> Start(const std::string& address) override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<PingResult> result;
    };

    void Run(const std::string& address, const std::shared_ptr<PingResult>& result);
    int Echo(const std::string& address);
    void ReapFinished();
    // Logs which method the requests use, when it changes; none when no method can be used.
    void AnnounceMethod(std::optional<Method> method);

    Options m_options;
    // Readable once the source is going away; every waiting request watches it.
    int m_stopEvent = -1;
    std::mutex m_workersMutex;
    std::vector<Worker> m_workers;
    static constexpr int NOT_ANNOUNCED = -2;
    static constexpr int NO_METHOD = -1;
    std::atomic<int> m_announcedMethod{NOT_ANNOUNCED};
};

} // namespace Oak
