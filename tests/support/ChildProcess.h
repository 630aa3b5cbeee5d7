#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace KestrelTest {

// A program started in the background, with its standard output and error collected
// as it runs. It goes with SIGTERM (SIGKILL if it does not end), also when this process
// dies first.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return m_pid; }
    // Waits until the output holds a whole line containing `text`, or the program
    // ends, or the time is up; that line, or an empty text.
    std::string WaitForLine(const std::string& text, std::chrono::seconds timeout) const;
    std::string Output() const;
    // SIGTERM, without waiting: several programs told at once end at about the same time.
    void Terminate();
    // SIGTERM (unless Terminate sent it), then waits for the program to end.
    void Stop();

private:
    void ReadOutput(int fd);

    pid_t m_pid = -1;
    bool m_terminated = false;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_output;
    bool m_outputEnded = false;
    std::thread m_reader;
};

} // namespace KestrelTest
