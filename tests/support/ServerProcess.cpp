/*
 * Launches the server as a child process and learns from its printed output which ports it took.
 * The constructor passes port 0 for both transports, waits for the line that names the chosen
 * ports and parses it, so a constructed object has both port numbers. The remaining calls pass
 * through to the child process, which this object owns.
 */
#include "tests/support/ServerProcess.h"

#include <cstdio>
#include <stdexcept>

namespace KestrelTest {

namespace {

constexpr const char* TASKSET_PROGRAM = "/usr/bin/taskset";
// Sanitizer builds start slowly on a busy machine.
constexpr auto START_TIMEOUT = std::chrono::seconds(60);

} // namespace

ServerProcess::ServerProcess(Options options, std::optional<int> cpu)
{
    std::vector<std::string> arguments = {"--bind", "127.0.0.1", "--udp-port", "0", "--ws-port", "0"};
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    std::string program = KESTREL_SERVER_PROGRAM;
    // For cpu 2 the command becomes taskset -c 2, the server program, then --bind and the rest;
    // the program must go into the arguments before its name is replaced.
    if (cpu) {
        // taskset runs the server in its own process, so the pid stays the server's.
        arguments.insert(arguments.begin(), {"-c", std::to_string(*cpu), program});
        program = TASKSET_PROGRAM;
    }
    m_process = std::make_unique<ChildProcess>(program, arguments);
    std::string line = m_process->WaitForLine("kestrel-server: listening on udp ", START_TIMEOUT);
    unsigned udp = 0;
    unsigned ws = 0;
    // This also catches the timeout: WaitForLine then gives an empty line, from which nothing is
    // parsed.
    if (std::sscanf(line.c_str(), "kestrel-server: listening on udp %u and ws %u", &udp, &ws) != 2) {
        // The destructor does not run for a constructor that throws, so the child is stopped here,
        // before its output goes into the message.
        m_process->Stop();
        throw std::runtime_error("kestrel-server did not start listening; it printed:\n" + m_process->Output());
    }
    m_udpPort = std::uint16_t(udp);
    m_webSocketPort = std::uint16_t(ws);
}

ServerProcess::~ServerProcess()
{
    Stop();
}

std::uint16_t ServerProcess::UdpPort() const
{
    return m_udpPort;
}

std::uint16_t ServerProcess::WebSocketPort() const
{
    return m_webSocketPort;
}

void ServerProcess::Stop()
{
    m_process->Stop();
}

pid_t ServerProcess::Pid() const
{
    return m_process->Pid();
}

std::string ServerProcess::Output() const
{
    return m_process->Output();
}

std::string ServerProcess::WaitForLine(const std::string& text, std::chrono::seconds timeout) const
{
    return m_process->WaitForLine(text, timeout);
}

} // namespace KestrelTest
