#pragma once

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KestrelTest {

// One kestrel-online-client process of a game and what it left behind: its output, the
// hash of its core's state after each step, and the figures of its summary line.
class OnlineClientProcess {
public:
    using StepHashes = std::map<std::int32_t, std::uint64_t>;

    // `folder` holds the game's ROM file and each client's data folder and hash file.
    OnlineClientProcess(const std::filesystem::path& folder, const std::string& name, const std::string& server,
                        std::vector<std::string> extraArguments);

    // The line that holds `text`, or an empty text once the time is up or the client ended.
    std::string WaitFor(const std::string& text, std::chrono::seconds timeout) const { return m_process->WaitForLine(text, timeout); }
    void Stop() { m_process->Stop(); }
    void Signal(int signal) const;
    std::string Output() const { return m_process->Output(); }
    const std::string& Name() const { return m_name; }

    StepHashes Hashes() const;
    // A number that follows `label` on the client's last line that has it, if any.
    std::optional<double> Figure(const std::string& label) const;
    // The client error that ended its game, if one did.
    std::optional<int> ClientError() const;

    // Every client plays the same ROM file.
    static std::filesystem::path Rom(const std::filesystem::path& folder);

private:
    std::string m_name;
    std::filesystem::path m_hashFile;
    std::unique_ptr<ChildProcess> m_process;
};

// How two clients' states compare on the steps that both ran and neither could still
// replay (the last `unsettled` steps of the one that stopped first).
struct StateComparison {
    std::size_t compared = 0;
    // The first step whose states differ.
    std::optional<std::int32_t> firstDifference;
};
StateComparison CompareStates(const OnlineClientProcess::StepHashes& a, const OnlineClientProcess::StepHashes& b,
                              std::int32_t unsettled);

} // namespace KestrelTest
