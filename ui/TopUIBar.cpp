/*
 * Writes the ROM count once at Start, then refreshes the clock and ping in a routine that
 * OnDestroy stops. That routine ends at once when both of its texts are absent.
 */
#include "ui/TopUIBar.h"

#include "catalogue/RomManager.h"
#include "engine/Text.h"
#include "net/ServerManager.h"

#include <ctime>
#include <filesystem>

std::string TopUIBar::SupportedRomsText(std::int32_t found, std::int32_t supported)
{
    return std::to_string(found) + "/" + std::to_string(supported) + " SUPPORTED ROMS DETECTED";
}

std::string TopUIBar::PingText()
{
    ServerManager* manager = ServerManager::Instance();
    if (manager && manager->IsConnected()) {
        return "Ping: " + std::to_string(manager->LastPing());
    }
    return "Offline";
}

std::string TopUIBar::ClockText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Room for the five characters of the time and the closing null.
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

void TopUIBar::Start()
{
    if (m_supportedRomsText) {
        RomManager& roms = RomManager::Instance();
        // Stays 0 when counting throws, so the line still appears, with 0 found.
        std::int32_t found = 0;
        try {
            found = roms.GetFoundRomCount();
        } catch (const std::filesystem::filesystem_error&) {
            // A folder that cannot be read holds no set we can play.
        }
        roms.LoadCatalogue();
        m_supportedRomsText->SetText(SupportedRomsText(found, roms.GetSupportedRomCount()));
    }
    m_updateRoutine = StartRoutine(UpdateText());
}

void TopUIBar::OnDestroy()
{
    StopRoutine(m_updateRoutine);
}

Oak::Routine TopUIBar::UpdateText()
{
    if (!m_pingText && !m_clockText) {
        co_return;
    }
    while (true) {
        if (m_clockText) {
            m_clockText->SetText(ClockText());
        }
        if (m_pingText) {
            m_pingText->SetText(PingText());
        }
        // The loop has no other point where it suspends, so this wait is what gives control back
        // to the engine between refreshes.
        co_await Oak::WaitForSeconds{UPDATE_SECONDS};
    }
}
