/*
 * Writes the demo ROM when the file is missing, and queues the demo again only when the current
 * flow manager is not the one served last.
 */
#include "app/DemoStarter.h"

#include <fstream>
#include <stdexcept>

std::filesystem::path DemoStarter::PrepareRom(const std::filesystem::path& dataFolder)
{
    std::filesystem::path rom = dataFolder / ROM_FILE;
    if (!std::filesystem::is_regular_file(rom)) {
        std::filesystem::create_directories(rom.parent_path());
        std::ofstream out(rom, std::ios::binary);
        out << "Kestrel demo game\n";
        // A failed open ends here too, because writing to an unopened stream leaves it in a failed
        // state.
        if (!out) {
            throw std::runtime_error("Cannot write the demo ROM " + rom.string());
        }
    }
    return rom;
}

void DemoStarter::Update()
{
    GameFlowManager* flow = GameFlowManager::Instance();
    if (!flow || m_served.Get() == flow) {
        return;
    }
    m_served = flow;
    flow->QueuePendingOfflineGame(ROM_NAME, m_romPath.string());
    flow->RequestFlowState(FlowState::Game);
}
