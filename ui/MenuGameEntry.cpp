/*
 * Fills one card of the game list and acts on its click. A Populate method stores the game's
 * names, player limit and kind of entry and writes the texts. LoadImage reads those fields, so it
 * has to come afterwards; it shows either a picture from disk or the drawn one and hides the
 * other. OnClick uses the same fields to start a local game, join a room or create one. Any scene
 * part may be absent and is then skipped.
 */
#include "ui/MenuGameEntry.h"

#include "catalogue/RomList.h"
#include "catalogue/RomManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/OakUtils.h"
#include "engine/Renderer.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "net/ServerManager.h"
#include "net/messages/CreateRoom.h"
#include "net/messages/TryJoinRoom.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "ui/GameCardArt.h"
#include "ui/GamePictures.h"

#include <stdexcept>

namespace {

// Sent with each room this card creates, whatever the game.
constexpr std::int32_t ROOM_FPS = 60;

} // namespace

void MenuGameEntry::SetParts(const Parts& parts)
{
    m_parts = parts;
    if (m_parts.button) {
        // The handler holds this entry, so the entry must outlive the button's clicks. Another
        // SetParts call with the same button would add a second handler.
        m_parts.button->OnClick().Add([this] { OnClick(); });
    }
}

void MenuGameEntry::SetText(Oak::Text* text, const std::string& value)
{
    if (text) {
        text->SetText(value);
    }
}

void MenuGameEntry::PopulateStartRomInfo(const std::string& gameName, const std::string& romName, const std::string& manufacturer,
                                         FilterCategories genre, std::uint8_t maxPlayers, std::int16_t year)
{
    m_romName = romName;
    m_gameName = gameName;
    m_maxPlayers = maxPlayers;
    m_genre = genre;
    m_entryContext = EntryContext::StartNewGame;
    SetText(m_parts.romName, gameName);
    SetText(m_parts.manuName, manufacturer);
    SetText(m_parts.genreName, std::string(RomList::FilterCategoryName(genre)));
    SetText(m_parts.yearName, std::to_string(year));
    SetText(m_parts.romFileName, romName);
    // The number alone: a glyph before it says what it counts, and it fits a narrow card.
    SetText(m_parts.playerCount, std::to_string(maxPlayers));
    ShowPlayerIcon();
}

void MenuGameEntry::PopulateNetworkRomInfo(const std::string& gameName, const std::string& romName, std::int32_t roomID,
                                           std::int32_t numPlayers, std::uint8_t maxPlayers, bool ownedRom)
{
    m_roomID = roomID;
    m_romName = romName;
    m_gameName = gameName;
    m_maxPlayers = maxPlayers;
    m_entryContext = EntryContext::OnlineRoom;
    // The genre is not among the arguments, so it is looked up in the local catalogue; for a
    // romset unknown there, m_genre keeps its earlier value. The drawn picture takes its colour
    // and glyph from it.
    if (const RomDesc* rom = RomManager::Instance().GetRomInfo(romName)) {
        m_genre = rom->m_filterCategory;
    }
    SetText(m_parts.romName, gameName);
    // to_string widens the byte to an int, so it prints as a number: 2 players of 4 gives "2 / 4".
    SetText(m_parts.playerCount, std::to_string(numPlayers) + " / " + std::to_string(maxPlayers));
    ShowPlayerIcon();
    // ownedRom drives both the missing mark and the button, so a room whose game is not here does
    // not take clicks.
    if (m_parts.missingRom) {
        m_parts.missingRom->SetActive(!ownedRom);
    }
    SetText(m_parts.romFileName, romName);
    if (m_parts.button) {
        m_parts.button->SetInteractable(ownedRom);
    }
}

void MenuGameEntry::LoadImage()
{
    std::optional<std::filesystem::path> file = GamePictures::Find(m_useTitleImage ? GamePictures::TITLES : GamePictures::ICONS, m_romName);
    std::shared_ptr<Oak::Texture> picture;
    if (file) {
        picture = Oak::Engine::Current().GetBackend().GetRenderer().LoadPicture(*file);
    }
    // Having no file and having a file that yields no texture both end in the drawn picture.
    if (!picture) {
        ShowDrawnPicture();
        return;
    }
    if (m_parts.romImage) {
        m_parts.romImage->SetTexture(picture);
        m_parts.romImage->GetGameObject().SetActive(true);
    }
    // The casts give the list a single element type for parts of different classes; a null part
    // stays null.
    for (Oak::Component* drawn : {static_cast<Oak::Component*>(m_parts.drawnBackground), static_cast<Oak::Component*>(m_parts.drawnGlyph),
                                  static_cast<Oak::Component*>(m_parts.drawnInitials)}) {
        if (drawn) {
            drawn->GetGameObject().SetActive(false);
        }
    }
    m_picture = Picture::Artwork;
}

void MenuGameEntry::ShowDrawnPicture()
{
    if (m_parts.romImage) {
        m_parts.romImage->GetGameObject().SetActive(false);
    }
    if (m_parts.drawnBackground) {
        m_parts.drawnBackground->SetColor(GameCardArt::GenreColor(m_genre));
        m_parts.drawnBackground->GetGameObject().SetActive(true);
    }
    // The glyph needs the shared art object that keeps its texture. Colour and initials come from
    // static methods and appear without it.
    if (m_parts.drawnGlyph && m_cardArt) {
        m_parts.drawnGlyph->SetTexture(m_cardArt->Glyph(m_genre));
        m_parts.drawnGlyph->GetGameObject().SetActive(true);
    }
    if (m_parts.drawnInitials) {
        m_parts.drawnInitials->SetText(GameCardArt::Initials(m_gameName));
        m_parts.drawnInitials->GetGameObject().SetActive(true);
    }
    m_picture = Picture::Drawn;
}

void MenuGameEntry::ShowPlayerIcon()
{
    if (!m_parts.playerIcon) {
        return;
    }
    std::shared_ptr<Oak::Texture> glyph = m_cardArt ? m_cardArt->PlayerGlyph() : nullptr;
    m_parts.playerIcon->SetTexture(glyph);
    // Without its glyph it would be a plain square.
    m_parts.playerIcon->GetGameObject().SetActive(glyph != nullptr);
}

void MenuGameEntry::OnClick()
{
    // With no server manager, or in offline mode, a click starts the game on this machine,
    // whichever kind of entry this is.
    ServerManager* manager = ServerManager::Instance();
    if (!manager || manager->OfflineMode()) {
        GameFlowManager* flow = GameFlowManager::Instance();
        if (!flow) {
            return;
        }
        std::string path;
        try {
            // A romset without a known path throws; the click is then logged and the menu stays as
            // it is.
            path = RomManager::Instance().GetFullRomPath(m_romName);
        } catch (const std::out_of_range& error) {
            OakUtils::LogError(error.what());
            return;
        }
        flow->QueuePendingOfflineGame(m_romName, path);
        flow->RequestFlowState(FlowState::Game);
        if (EventManager* events = EventManager::Instance()) {
            events->TriggerEvent(EventIndex::GAME_JOINED_GAME, 0);
        }
        return;
    }
    // This only sends the request. MainMenu starts the game when the success answer arrives, and
    // on a refusal shows an error and asks for a new list.
    if (m_entryContext == EntryContext::OnlineRoom) {
        Kestrel::TryJoinRoom join;
        join.roomID = m_roomID;
        manager->SendMessage(join.Encode());
        return;
    }
    // While online, a start entry asks the server for a room named after the game, with the game's
    // own player limit.
    Kestrel::CreateRoom create;
    create.roomName = m_gameName;
    create.romName = m_romName;
    create.romFPS = ROOM_FPS;
    create.maxPlayers = m_maxPlayers;
    create.roomFlags = 0;
    manager->SendMessage(create.Encode());
}
