#pragma once

#include "catalogue/FilterCategories.h"
#include "engine/Component.h"
#include "ui/EntryContext.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Oak {
class Button;
class GameObject;
class Image;
class Text;
}
class GameCardArt;

// One card of the menu's game lists: a game to start or a room to join, with its
// picture, title, romset name, publisher, year, genre and player count. A click starts
// the game offline, or asks the server to create or join a room.
class MenuGameEntry : public Oak::Component {
public:
    // The card's parts; any may be absent.
    struct Parts {
        Oak::Image* romImage = nullptr;
        Oak::Text* romName = nullptr;
        Oak::Text* romFileName = nullptr;
        Oak::Text* manuName = nullptr;
        Oak::Text* yearName = nullptr;
        Oak::Text* genreName = nullptr;
        Oak::Text* roomName = nullptr;
        Oak::Text* playerCount = nullptr;
        // The player glyph before the count.
        Oak::Image* playerIcon = nullptr;
        Oak::GameObject* lockIcon = nullptr;
        Oak::GameObject* missingRom = nullptr;
        Oak::GameObject* content = nullptr;
        Oak::Button* button = nullptr;
        // The picture drawn when there is no artwork: the genre's colour behind the
        // genre's glyph and the title's initials.
        Oak::Image* drawnBackground = nullptr;
        Oak::Image* drawnGlyph = nullptr;
        Oak::Text* drawnInitials = nullptr;
    };

    enum class Picture { None, Artwork, Drawn };

    // The scene's data.
    void SetParts(const Parts& parts);
    void SetUseTitleImage(bool useTitleImage) { m_useTitleImage = useTitleImage; }
    void SetCardArt(GameCardArt* art) { m_cardArt = art; }

    void PopulateStartRomInfo(const std::string& gameName, const std::string& romName, const std::string& manufacturer,
                              FilterCategories genre, std::uint8_t maxPlayers, std::int16_t year);
    void PopulateNetworkRomInfo(const std::string& gameName, const std::string& romName, std::int32_t roomID,
                                std::int32_t numPlayers, std::uint8_t maxPlayers, bool ownedRom);
    void LoadImage();
    void OnClick();

    const std::string& RomName() const { return m_romName; }
    const std::string& GameName() const { return m_gameName; }
    EntryContext Context() const { return m_entryContext; }
    std::uint8_t MaxPlayers() const { return m_maxPlayers; }
    std::int32_t RoomID() const { return m_roomID; }
    Picture ShownPicture() const { return m_picture; }
    Oak::Button* GetButton() const { return m_parts.button; }

private:
    static void SetText(Oak::Text* text, const std::string& value);
    void ShowDrawnPicture();
    void ShowPlayerIcon();

    std::string m_romName;
    std::string m_gameName;
    EntryContext m_entryContext = EntryContext::StartNewGame;
    std::uint8_t m_maxPlayers = 0;
    std::int32_t m_roomID = 0;
    FilterCategories m_genre = FilterCategories::MiniGames;
    Parts m_parts;
    bool m_useTitleImage = false;
    GameCardArt* m_cardArt = nullptr;
    Picture m_picture = Picture::None;
};
