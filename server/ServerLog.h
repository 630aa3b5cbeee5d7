#pragma once

#include <mutex>
#include <ostream>
#include <string>

namespace KestrelServer {

// The server's log on standard output: one line per event, each with its UTC time, and
// flushed at once so that whoever reads the output sees it as it happens.
class ServerLog {
public:
    explicit ServerLog(std::ostream& out);

    void Line(const std::string& text);
    // A line as it stands, without the time: the line that says where the server listens.
    void Plain(const std::string& text);

private:
    std::mutex m_mutex;
    std::ostream& m_out;
};

} // namespace KestrelServer
