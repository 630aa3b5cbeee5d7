/*
 * Starts a program with its output and errors going into one pipe, and gathers what it writes on a
 * reader thread. The reader appends to m_output under m_mutex and signals m_changed, on which
 * WaitForLine and Stop wait. Stop ends and reaps the program first, then joins the reader.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KestrelTest {

namespace {

constexpr auto STOP_TIMEOUT = std::chrono::seconds(20);

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    // execv wants writable, null-terminated strings. The pointers in `argv` point into `copies`,
    // which must not change once they are taken; both are built before the fork because allocating
    // after it is not async-signal-safe.
    std::vector<std::string> copies = arguments;
    copies.insert(copies.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int output[2];
    // Close-on-exec keeps the pipe's own descriptors out of the started program; the duplicates
    // made by dup2 do not carry the flag and stay open.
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
    // The parent's write end is closed by now; while it was open, the reader would never see the
    // end of the output.
    m_reader = std::thread([this, fd = output[0]] { ReadOutput(fd); });
}

ChildProcess::~ChildProcess()
{
    Stop();
}

std::string ChildProcess::WaitForLine(const std::string& text, std::chrono::seconds timeout) const
{
    std::unique_lock lock(m_mutex);
    std::string line;
    // For "a\nready 80\n" and the text "ready", `found` is 2, `end` 10 and `start` 2, which gives
    // "ready 80". A last line without its newline does not count, even when the output has ended.
    m_changed.wait_for(lock, timeout, [&] {
        auto found = m_output.find(text);
        auto end = found == std::string::npos ? found : m_output.find('\n', found);
        if (end == std::string::npos) {
            return m_outputEnded;
        }
        auto start = m_output.rfind('\n', found);
        start = start == std::string::npos ? 0 : start + 1;
        line = m_output.substr(start, end - start);
        return true;
    });
    return line;
}

std::string ChildProcess::Output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

void ChildProcess::Terminate()
{
    // A pid of -1 would make kill signal every process it may, hence the check.
    if (m_pid > 0 && !m_terminated) {
        ::kill(m_pid, SIGTERM);
        m_terminated = true;
    }
}

void ChildProcess::Stop()
{
    if (m_pid > 0) {
        Terminate();
        auto deadline = std::chrono::steady_clock::now() + STOP_TIMEOUT;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::unique_lock lock(m_mutex);
            // Woken by the output's end, which comes as the program exits.
            m_changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        // Once reaped, the pid may be given to another process; forgetting it also makes a second
        // Stop, such as the destructor's, harmless.
        m_pid = -1;
    }
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void ChildProcess::ReadOutput(int fd)
{
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Locked only after the read, which can block for long, so that waiting threads can look
        // at the output meanwhile.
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

} // namespace KestrelTest
