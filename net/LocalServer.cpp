/*
 * Runs a server as a child process and follows it through its process ID and its log file. The
 * static helpers judge addresses, choose ports and find the executable without touching the
 * object's state. Start takes such results, forks and stores the child in m_pid; IsRunning,
 * IsListening and Stop work from there, with -1 meaning no child. IsRunning and Stop both collect
 * the ended child and reset m_pid.
 */
#include "net/LocalServer.h"

#include "engine/OakUtils.h"
#include "net/HostAndPort.h"
#include "net/WebsocketUrl.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace Kestrel {

namespace {

// IsListening looks for this text anywhere in the log, so it must match what the server prints.
constexpr std::string_view LISTENING_LINE = "kestrel-server: listening on";
constexpr auto STOP_GRACE = std::chrono::seconds(2);

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "::1") {
        return true;
    }
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

std::optional<std::string> HostOf(const ServerConfig& server)
{
    if (server.serverType == ServerType::ReliableUdp) {
        std::optional<HostAndPort> address = HostAndPort::Parse(server.connectAddress);
        return address ? std::optional<std::string>(address->host) : std::nullopt;
    }
    std::optional<WebsocketUrl> url = WebsocketUrl::Parse(server.connectAddress);
    return url ? std::optional<std::string>(url->host) : std::nullopt;
}

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    // An unreadable link gives an empty path, which FindProgram takes as not found.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

bool IsExecutable(const std::filesystem::path& file)
{
    std::error_code error;
    // access also succeeds for a folder that may be entered, hence the second test.
    return access(file.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(file, error);
}

} // namespace

LocalServer& LocalServer::Instance()
{
    static LocalServer s_instance;
    return s_instance;
}

LocalServer::~LocalServer()
{
    Stop();
}

bool LocalServer::IsLoopback(const ServerConfig& server)
{
    std::optional<std::string> host = HostOf(server);
    return host && IsLoopbackHost(*host);
}

LocalServer::Ports LocalServer::ListedPorts(const std::vector<ServerConfig>& servers)
{
    Ports ports;
    bool udpFound = false;
    bool wsFound = false;
    for (const ServerConfig& server : servers) {
        if (!IsLoopback(server)) {
            continue;
        }
        if (server.serverType == ServerType::ReliableUdp && !udpFound) {
            ports.udp = HostAndPort::Parse(server.connectAddress)->port;
            udpFound = true;
        } else if (server.serverType == ServerType::Websockets && !wsFound) {
            std::optional<WebsocketUrl> url = WebsocketUrl::Parse(server.connectAddress);
            // A wss entry leaves wsFound unset, so a later plain ws entry can still give the port.
            if (!url->secure) {
                ports.ws = static_cast<std::uint16_t>(std::stoi(url->port));
                wsFound = true;
            }
        }
    }
    return ports;
}

std::optional<std::filesystem::path> LocalServer::FindProgram()
{
    std::filesystem::path folder = ProgramFolder();
    if (folder.empty()) {
        return std::nullopt;
    }
    // With the program in /build/client this tries /build/client/kestrel-server, then
    // /build/server/kestrel-server.
    for (const std::filesystem::path& candidate : {folder / PROGRAM, folder.parent_path() / "server" / PROGRAM}) {
        if (IsExecutable(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool LocalServer::Start(const std::filesystem::path& program, Ports ports, const std::filesystem::path& logFile)
{
    if (IsRunning()) {
        OakUtils::LogWarning("A server of this program is running already");
        return false;
    }
    // O_TRUNC removes an earlier run's listening line, which IsListening would otherwise take for
    // this one's. O_CLOEXEC closes this descriptor at exec, while the copies that dup2 makes below
    // stay open.
    int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        OakUtils::LogError("Cannot write the server's log " + logFile.string() + ": " + std::strerror(errno));
        return false;
    }
    // Everything the child needs is made before fork: after it, only exec.
    std::string udp = std::to_string(ports.udp);
    std::string ws = std::to_string(ports.ws);
    std::string path = program.string();
    const char* arguments[] = {path.c_str(), "--udp-port", udp.c_str(), "--ws-port", ws.c_str(), nullptr};
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The server stops when the program does, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come; the child then has
        // another parent, and the changed ID shows it.
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execv(path.c_str(), const_cast<char* const*>(arguments));
        // Reached when exec fails. _exit skips the exit handlers and buffered output copied from
        // the parent, which learns of the failure through IsRunning.
        _exit(127);
    }
    close(log);
    if (pid < 0) {
        OakUtils::LogError(std::string("Cannot start the server: ") + std::strerror(errno));
        return false;
    }
    m_pid = pid;
    m_logFile = logFile;
    OakUtils::Log("Started " + path + " on udp " + udp + " and ws " + ws + ", its log in " + logFile.string());
    return true;
}

bool LocalServer::IsRunning()
{
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    // With WNOHANG the result is 0 while the child runs and its ID once it has ended; that call
    // also removes the zombie.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        OakUtils::LogWarning("The server this program started has stopped; its log is " + m_logFile.string());
        m_pid = -1;
        return false;
    }
    return true;
}

bool LocalServer::IsListening()
{
    if (!IsRunning()) {
        return false;
    }
    std::ifstream in(m_logFile);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text.find(LISTENING_LINE) != std::string::npos;
}

void LocalServer::Stop()
{
    if (m_pid <= 0) {
        return;
    }
    // The ID of an uncollected child is not reused, so the signals cannot reach another process.
    // The loop below blocks the caller, looking every 10 ms, until the child ends or the grace
    // period is over.
    kill(m_pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + STOP_GRACE;
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

} // namespace Kestrel
