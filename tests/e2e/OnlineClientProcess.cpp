/*
 * Starts one online client in its own data folder and reads back what it leaves. Its hashes come
 * from the file it writes, and its figures, the client error among them, are searched in its
 * output by label. Both are complete only after the process has ended. The hashes of two clients
 * then meet in a comparison that skips the steps still open to replay.
 */
#include "tests/e2e/OnlineClientProcess.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace KestrelTest {

OnlineClientProcess::OnlineClientProcess(const std::filesystem::path& folder, const std::string& name, const std::string& server,
                                         std::vector<std::string> extraArguments)
    : m_name(name)
    , m_hashFile(folder / (name + ".hashes"))
{
    std::filesystem::path data = folder / name;
    std::filesystem::create_directories(data);
    std::vector<std::string> arguments = {"--server", server, "--name", name, "--rom", Rom(folder).string(),
                                          "--data-dir", data.string(), "--hashes", m_hashFile.string()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // The process starts last, once the data folder and the ROM file named in its arguments exist.
    m_process = std::make_unique<ChildProcess>(KESTREL_ONLINE_CLIENT, arguments);
}

void OnlineClientProcess::Signal(int signal) const
{
    ::kill(m_process->Pid(), signal);
}

OnlineClientProcess::StepHashes OnlineClientProcess::Hashes() const
{
    StepHashes hashes;
    std::ifstream in(m_hashFile);
    std::int32_t step = 0;
    std::uint64_t hash = 0;
    // A missing file reads as no hashes, since the stream fails at once.
    while (in >> step >> hash) {
        hashes[step] = hash;
    }
    return hashes;
}

std::optional<double> OnlineClientProcess::Figure(const std::string& label) const
{
    std::string output = Output();
    std::size_t at = output.rfind(label);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const char* start = output.c_str() + at + label.size();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    // `strtod` leaves `end` at the start when no number follows the label.
    return end == start ? std::nullopt : std::optional<double>(value);
}

std::optional<int> OnlineClientProcess::ClientError() const
{
    std::optional<double> code = Figure("client error ");
    return code ? std::optional<int>(static_cast<int>(*code)) : std::nullopt;
}

std::filesystem::path OnlineClientProcess::Rom(const std::filesystem::path& folder)
{
    std::filesystem::path rom = folder / "kestrel_demo.kdemo";
    if (!std::filesystem::exists(rom)) {
        std::ofstream(rom, std::ios::binary) << "Kestrel demo game for an online test\n";
    }
    return rom;
}

StateComparison CompareStates(const OnlineClientProcess::StepHashes& a, const OnlineClientProcess::StepHashes& b,
                              std::int32_t unsettled)
{
    StateComparison result;
    if (a.empty() || b.empty()) {
        return result;
    }
    // With last steps 1000 and 1010 and 20 unsettled, steps up to 980 count.
    std::int32_t settled = std::min(a.rbegin()->first, b.rbegin()->first) - unsettled;
    for (const auto& [step, hash] : a) {
        auto other = b.find(step);
        if (step > settled || other == b.end()) {
            continue;
        }
        ++result.compared;
        // The map runs in step order, so the first mismatch met is the earliest.
        if (other->second != hash && !result.firstDifference) {
            result.firstDifference = step;
        }
    }
    return result;
}

} // namespace KestrelTest
