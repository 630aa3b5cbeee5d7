#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace KestrelTest {

// Runs a program to its end and keeps what it printed.
struct ProcessResult {
    // The exit status, or -1 when it was killed by a signal or the timeout.
    int status = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::chrono::seconds timeout = std::chrono::seconds(60));

} // namespace KestrelTest
