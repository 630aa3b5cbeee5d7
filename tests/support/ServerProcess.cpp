#include "tests/support/ServerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KestrelTest {

namespace {

// Sanitizer builds start slowly on a busy machine.
constexpr auto START_TIMEOUT = std::chrono::seconds(60);
constexpr auto STOP_TIMEOUT = std::chrono::seconds(20);
constexpr const char* LISTENING = "kestrel-server: listening on udp ";

} // namespace

ServerProcess::ServerProcess(Options options)
{
    std::vector<std::string> arguments = {KESTREL_SERVER_PROGRAM, "--bind", "127.0.0.1", "--udp-port", "0",
        "--ws-port", "0"};
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    m_pid = ::fork();
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (m_pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    m_reader = std::thread([this, fd = output[0]] { ReadOutput(fd); });
    WaitUntilListening();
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
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        Reap();
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

std::string ServerProcess::Output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

void ServerProcess::ReadOutput(int fd)
{
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        if (count <= 0) {
            m_outputEnded = true;
            m_changed.notify_all();
            break;
        }
        m_output.append(buffer, std::size_t(count));
        m_changed.notify_all();
    }
    ::close(fd);
}

void ServerProcess::WaitUntilListening()
{
    std::unique_lock lock(m_mutex);
    bool listening = m_changed.wait_for(lock, START_TIMEOUT, [this] {
        auto line = m_output.find(LISTENING);
        if (line == std::string::npos || m_output.find('\n', line) == std::string::npos) {
            return m_outputEnded;
        }
        unsigned udp = 0;
        unsigned ws = 0;
        if (std::sscanf(m_output.c_str() + line, "kestrel-server: listening on udp %u and ws %u", &udp, &ws) == 2) {
            m_udpPort = std::uint16_t(udp);
            m_webSocketPort = std::uint16_t(ws);
        }
        return true;
    });
    if (listening && m_udpPort != 0 && m_webSocketPort != 0) {
        return;
    }
    std::string output = m_output;
    lock.unlock();
    Stop();
    throw std::runtime_error("kestrel-server did not start listening; it printed:\n" + output);
}

void ServerProcess::Reap()
{
    auto deadline = std::chrono::steady_clock::now() + STOP_TIMEOUT;
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::unique_lock lock(m_mutex);
        // Woken by the output's end, which comes as the server exits.
        m_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

} // namespace KestrelTest
