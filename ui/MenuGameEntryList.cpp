/*
 * Fills one container with menu cards by running one of two coroutines, which the refresh methods
 * start after stopping whatever ran before. Both coroutines empty the container, wait a frame,
 * filter, make cards through a template and then offer the first card for selection. No member
 * keeps a list of cards, so Entries reads the container's children anew on every call. m_built
 * turns true on a routine's last line, so a routine stopped halfway leaves it false.
 */
#include "ui/MenuGameEntryList.h"

#include "catalogue/RomFilter.h"
#include "catalogue/RomList.h"
#include "catalogue/RomManager.h"
#include "engine/GameObject.h"
#include "engine/OakUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "shell/LocalSettings.h"
#include "ui/ContainerClearing.h"
#include "ui/MenuGameEntry.h"

void MenuGameEntryList::RefreshStartGrid()
{
    // The old routine has to end first: it keeps raw card pointers across frames, and the new one
    // clears the container those cards sit in.
    StopAllRoutines();
    StartRoutine(PopulateStartList());
}

void MenuGameEntryList::RefreshJoinGrid(const std::vector<Kestrel::RoomDefinition>& roomDefList)
{
    StopAllRoutines();
    StartRoutine(PopulateNetworkList(roomDefList));
}

void MenuGameEntryList::OnDestroy()
{
    StopAllRoutines();
}

std::vector<MenuGameEntry*> MenuGameEntryList::Entries() const
{
    std::vector<MenuGameEntry*> entries;
    if (!m_contentContainer) {
        return entries;
    }
    for (std::size_t i = 0; i < m_contentContainer->ChildCount(); ++i) {
        Oak::GameObject& child = m_contentContainer->GetChild(i);
        // Children without a MenuGameEntry are passed over, so an index here can differ from the
        // child index.
        if (auto* entry = child.GetComponent<MenuGameEntry>()) {
            entries.push_back(entry);
        }
    }
    return entries;
}

void MenuGameEntryList::ClearEntries()
{
    if (m_contentContainer) {
        ClearChildren(*m_contentContainer);
    }
}

Oak::Routine MenuGameEntryList::PopulateStartList()
{
    m_built = false;
    ClearEntries();
    co_await Oak::NextFrame{};
    RomManager& roms = RomManager::Instance();
    try {
        // The count itself is not used. An unreadable folder is reported here, and the build goes
        // on with whatever the found map holds, even nothing.
        roms.GetFoundRomCount();
    } catch (const std::filesystem::filesystem_error& error) {
        OakUtils::LogWarning(std::string("The ROM folder cannot be read: ") + error.what());
    }
    RomFilter filter = RomFilter::FromSettings(LocalSettings::Instance());
    std::vector<MenuGameEntry*> deferred;
    deferred.reserve(roms.GetFoundRoms().Count());
    std::int32_t built = 0;
    // The found map is copied: a rescan while the list builds must not pull it away.
    std::vector<std::string> romNames;
    for (const auto& [romName, path] : roms.GetFoundRoms()) {
        romNames.push_back(romName);
    }
    for (const std::string& romName : romNames) {
        // Looked up anew for each name, so no RomDesc pointer is held across the frame pauses
        // below.
        const RomDesc* rom = roms.GetRomInfo(romName);
        if (!rom || !filter.Passes(*rom) || !m_startEntryTemplate || !m_contentContainer) {
            continue;
        }
        MenuGameEntry& entry = m_startEntryTemplate(*m_contentContainer);
        entry.SetCardArt(&m_cardArt);
        entry.PopulateStartRomInfo(rom->m_gameName, rom->m_romName, rom->m_publisher, rom->m_filterCategory, rom->m_maxPlayers,
                                   rom->m_year);
        // With 20, the cards built while the counter reads 0 to 19 load at once and the 21st is
        // the first to wait.
        if (built < m_populateImmediately) {
            entry.LoadImage();
        } else {
            deferred.push_back(&entry);
        }
        ++built;
        // Tested after the increment, so 100 pauses after cards 100 and 200. Zero or less turns
        // the pauses off and also keeps the modulo from dividing by zero.
        if (m_panelsBuiltPerFrame > 0 && built % m_panelsBuiltPerFrame == 0) {
            co_await Oak::NextFrame{};
        }
    }
    // Selection comes before the deferred pictures, so navigation does not wait for them.
    SelectFirstEntry();
    for (std::size_t i = 0; i < deferred.size(); ++i) {
        deferred[i]->LoadImage();
        // With 3, the pauses fall after indexes 0, 3 and 6.
        if (m_imagesLoadedPerFrame > 0 && i % static_cast<std::size_t>(m_imagesLoadedPerFrame) == 0) {
            co_await Oak::NextFrame{};
        }
    }
    m_built = true;
}

// The rooms are taken by value because the coroutine outlives the call that starts it; a reference
// could dangle after the first pause.
Oak::Routine MenuGameEntryList::PopulateNetworkList(std::vector<Kestrel::RoomDefinition> roomDefList)
{
    m_built = false;
    ClearEntries();
    co_await Oak::NextFrame{};
    LocalSettings& settings = LocalSettings::Instance();
    RomFilter filter(settings.TryGetIntProperty(LocalSettingType::FilterGenre), settings.TryGetIntProperty(LocalSettingType::FilterClassics) >= 1,
                     settings.TryGetIntProperty(LocalSettingType::FilterMulti) >= 1);
    RomManager& roms = RomManager::Instance();
    for (const Kestrel::RoomDefinition& room : roomDefList) {
        bool owned = roms.GetFoundRoms().Contains(room.romName);
        const RomDesc* rom = roms.GetRomInfo(room.romName);
        if (!rom) {
            continue;
        }
        // The genre, classics and multiplayer filters apply to rooms only when this setting is on.
        // A room whose game is not owned still gets a card, marked through the owned flag.
        if (settings.TryGetIntProperty(LocalSettingType::SettingFilterLobbies) >= 1 && !filter.Passes(*rom)) {
            continue;
        }
        if (!m_joinEntryTemplate || !m_contentContainer) {
            continue;
        }
        MenuGameEntry& entry = m_joinEntryTemplate(*m_contentContainer);
        entry.SetCardArt(&m_cardArt);
        entry.PopulateNetworkRomInfo(rom->m_gameName, rom->m_romName, room.roomID, room.numPlayers, rom->m_maxPlayers, owned);
        entry.LoadImage();
    }
    SelectFirstEntry();
    m_built = true;
}

// A keyboard or gamepad has somewhere to start from once the old cards are gone.
void MenuGameEntryList::SelectFirstEntry() const
{
    Oak::EventSystem& events = Oak::EventSystem::Current();
    std::vector<MenuGameEntry*> entries = Entries();
    // An existing selection is left alone.
    if (events.GetSelected() || entries.empty() || !entries.front()->GetButton()) {
        return;
    }
    events.SetSelected(entries.front()->GetButton());
}
