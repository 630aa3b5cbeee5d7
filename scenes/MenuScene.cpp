/*
 * Lays out the main menu on one screen canvas and connects its components; nothing is kept here
 * once Build returns. Build makes the scrolling grid, the top bar and the side column in that
 * order, then puts MenuGameEntryList and MainMenu on the canvas. It makes no card itself: the list
 * gets the grid and two functions that lead to MakeCard. Clicks on the side buttons go to
 * MainMenu, while the quick toggles write to LocalSettings and raise GAME_FILTERS_CHANGED.
 */
#include "scenes/MenuScene.h"

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiBuilder.h"
#include "scenes/ScreenLayout.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/LocalSettings.h"
#include "ui/AutoScrollRect.h"
#include "ui/CustomGrid.h"
#include "ui/MainMenu.h"
#include "ui/MenuGameEntry.h"
#include "ui/MenuGameEntryList.h"
#include "ui/SideMenuButton.h"
#include "ui/TopUIBar.h"
#include "ui/VersionNumber.h"

using ScreenLayout::PlaceTopLeft;

namespace {

constexpr float TOP_BAR_HEIGHT = 64.0f;
constexpr float SIDE_WIDTH = 232.0f;
constexpr float SIDE_X = 16.0f;
// 264: the column's left margin, its width and a gap of 16 before the grid begins.
constexpr float GRID_X = SIDE_X + SIDE_WIDTH + 16.0f;
constexpr float PICTURE_HEIGHT = 132.0f;
// Margin between the card's edge and its contents, which leaves 230 - 2 * 10 = 210 units for a
// full line.
constexpr float CARD_INNER = 10.0f;
constexpr float PLAYER_ICON = 18.0f;
// The player count is a single digit (rooms hold at most four).
constexpr float PLAYER_DIGIT_WIDTH = 16.0f;

// Adds one line of text, empty until its text is set. `x` and `y` count from the corner of the
// parent, which in MakeCard is the card, its picture or the missing-ROM band. The defaults span a
// full line of the card, so a text that shares its line needs its own `x` and `width`; one too
// long for its width ends in an ellipsis.
Oak::Text& CardText(Oak::GameObject& card, const char* name, float y, float height, int size, bool bold, Oak::Color color,
                    Oak::TextAlignment alignment = Oak::TextAlignment::Left, float x = CARD_INNER,
                    float width = MenuScene::CARD_WIDTH - 2 * CARD_INNER)
{
    Oak::Text& text = Oak::UiBuilder::CreateText(card, name, "", size, {width, height}, bold);
    text.Style().color = color;
    text.Style().alignment = alignment;
    text.SetOverflow(Oak::TextOverflow::Ellipsis);
    PlaceTopLeft(text.GetGameObject(), x, y, width, height);
    return text;
}

// The player glyph, PLAYER_ICON square, `x` from the card's left on a line at `y`.
Oak::Image& PlayerIcon(Oak::GameObject& card, float x, float y, float lineHeight, Oak::Color color)
{
    Oak::GameObject& icon = card.CreateChild("PlayersIcon");
    PlaceTopLeft(icon, x, y + (lineHeight - PLAYER_ICON) / 2.0f, PLAYER_ICON, PLAYER_ICON);
    auto& image = icon.AddComponent<Oak::Image>();
    image.SetColor(color);
    image.SetRaycastTarget(false);
    // Hidden at first, so the holder of the returned image has to activate its object before the
    // glyph shows.
    icon.SetActive(false);
    return image;
}

// The card's face: its picture area, drawn or artwork, then the lines of text.
MenuGameEntry& MakeCard(Oak::GameObject& grid, bool room)
{
    // Both kinds of card share the button, picture and title; `room` decides the lines below them
    // and the missing-ROM band. The entry returned sits on the button's own object.
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Button& button = Oak::UiBuilder::CreateButton(grid, room ? "RoomCard" : "GameCard", "");
    Oak::GameObject& card = button.GetGameObject();
    card.GetRectTransform().sizeDelta = {MenuScene::CARD_WIDTH, MenuScene::CARD_HEIGHT};
    // Only the parts a card has are filled in: a room card leaves manuName, yearName and genreName
    // unassigned, a game card leaves missingRom unassigned.
    MenuGameEntry::Parts parts;
    parts.button = &button;

    Oak::GameObject& picture = card.CreateChild("Picture");
    PlaceTopLeft(picture, CARD_INNER, CARD_INNER, MenuScene::CARD_WIDTH - 2 * CARD_INNER, PICTURE_HEIGHT);
    // Later children are drawn over earlier ones. Artwork comes last in the picture and fills it,
    // so once active it covers the background, glyph and initials; until then the drawn face
    // shows.
    Oak::GameObject& drawn = picture.CreateChild("Drawn");
    drawn.GetRectTransform().Fill();
    parts.drawnBackground = &drawn.AddComponent<Oak::Image>();
    // The images on the card take no pointer hits, so that a press on the picture still reaches
    // the button.
    parts.drawnBackground->SetRaycastTarget(false);
    Oak::GameObject& glyph = picture.CreateChild("Glyph");
    PlaceTopLeft(glyph, 18.0f, (PICTURE_HEIGHT - 80.0f) / 2.0f, 80.0f, 80.0f);
    parts.drawnGlyph = &glyph.AddComponent<Oak::Image>();
    parts.drawnGlyph->SetRaycastTarget(false);
    parts.drawnGlyph->SetColor(Oak::Color::White().WithAlpha(0.9f));
    // The picture is 210 wide and the glyph covers 18 to 98 of it. The initials get 104 to 202,
    // centred in what remains, and are placed from the picture's corner, not the card's.
    parts.drawnInitials = &CardText(picture, "Initials", 0.0f, PICTURE_HEIGHT, theme.titleSize + 8, true, theme.text,
                                    Oak::TextAlignment::Center, 104.0f, MenuScene::CARD_WIDTH - 2 * CARD_INNER - 112.0f);
    Oak::GameObject& artwork = picture.CreateChild("Artwork");
    artwork.GetRectTransform().Fill();
    parts.romImage = &artwork.AddComponent<Oak::Image>();
    parts.romImage->SetRaycastTarget(false);
    artwork.SetActive(false);

    // `y` runs down the card from here: 10 + 132 + 8 = 150 for the title, then 182 for the first
    // line under it.
    float y = CARD_INNER + PICTURE_HEIGHT + 8.0f;
    parts.romName = &CardText(card, "Title", y, 30.0f, theme.smallSize + 2, true, theme.text);
    y += 32.0f;
    float half = (MenuScene::CARD_WIDTH - 2 * CARD_INNER) / 2.0f;
    if (room) {
        parts.playerIcon = &PlayerIcon(card, CARD_INNER, y, 26.0f, theme.accent);
        // The count follows the glyph: 10 + 18 + 6 = 34, leaving 230 - 10 - 34 = 186 units of
        // width.
        const float countX = CARD_INNER + PLAYER_ICON + 6.0f;
        parts.playerCount = &CardText(card, "Players", y, 26.0f, theme.smallSize, true, theme.accent, Oak::TextAlignment::Left, countX,
                                      MenuScene::CARD_WIDTH - CARD_INNER - countX);
        y += 28.0f;
        parts.romFileName = &CardText(card, "RomSet", y, 24.0f, theme.smallSize - 2, false, theme.textDim);
        Oak::GameObject& missing = card.CreateChild("Missing");
        // The band lies on the lower edge of the picture, from 108 to 142. It is a child of the
        // card made after the picture, so it stays on top of artwork too.
        PlaceTopLeft(missing, CARD_INNER, CARD_INNER + PICTURE_HEIGHT - 34.0f, MenuScene::CARD_WIDTH - 2 * CARD_INNER, 34.0f);
        auto& band = missing.AddComponent<Oak::Image>();
        band.SetColor(theme.danger);
        band.SetRaycastTarget(false);
        CardText(missing, "Text", 0.0f, 34.0f, theme.smallSize - 2, true, theme.text, Oak::TextAlignment::Center, 0.0f,
                 MenuScene::CARD_WIDTH - 2 * CARD_INNER)
            .SetText("Not in your ROM folder");
        missing.SetActive(false);
        parts.missingRom = &missing;
    } else {
        // Publisher and year share a line split 30 right of the middle: 135 units from x = 10 for
        // the name, 75 from x = 145 for the year, ending at 220, the card's inner edge.
        parts.manuName = &CardText(card, "Publisher", y, 24.0f, theme.smallSize, false, theme.textDim, Oak::TextAlignment::Left,
                                   CARD_INNER, half + 30.0f);
        parts.yearName = &CardText(card, "Year", y, 24.0f, theme.smallSize, false, theme.textDim, Oak::TextAlignment::Right,
                                   CARD_INNER + half + 30.0f, half - 30.0f);
        y += 28.0f;
        // The genre, and at the right edge the player glyph and count.
        const float countX = MenuScene::CARD_WIDTH - CARD_INNER - PLAYER_DIGIT_WIDTH;
        // Worked out from the right edge inwards: the digit at 204, the glyph at 204 - 4 - 18 =
        // 182, and the genre from 10 to 174, so a long genre is cut 8 units before the glyph.
        const float iconX = countX - 4.0f - PLAYER_ICON;
        parts.genreName = &CardText(card, "Genre", y, 24.0f, theme.smallSize, true, theme.accent, Oak::TextAlignment::Left, CARD_INNER,
                                    iconX - 8.0f - CARD_INNER);
        parts.playerIcon = &PlayerIcon(card, iconX, y, 24.0f, theme.text);
        parts.playerCount = &CardText(card, "Players", y, 24.0f, theme.smallSize, true, theme.text, Oak::TextAlignment::Right, countX,
                                      PLAYER_DIGIT_WIDTH);
        y += 28.0f;
        // The lowest line, from 238 to 260 of the card's 282. Another line or a taller one has to
        // fit in the 22 units left, or CARD_HEIGHT and with it the grid's cell must grow.
        parts.romFileName = &CardText(card, "RomSet", y, 22.0f, theme.smallSize - 3, false, theme.textDim);
    }
    auto& entry = card.AddComponent<MenuGameEntry>();
    entry.SetParts(parts);
    return entry;
}

// Makes a button of the side column with an accent strip at its left edge, 8 units short of the
// button at top and bottom. The button comes back through `button` because Build attaches the
// click handlers to it, while the returned SideMenuButton is what MainMenu takes for its two tabs.
SideMenuButton& SideButton(Oak::GameObject& side, const char* name, const char* label, float y, Oak::Button*& button)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    button = &Oak::UiBuilder::CreateButton(side, name, label);
    PlaceTopLeft(button->GetGameObject(), 0.0f, y, SIDE_WIDTH, static_cast<float>(theme.controlHeight));
    Oak::GameObject& marker = button->GetGameObject().CreateChild("Selected");
    PlaceTopLeft(marker, 0.0f, 8.0f, 6.0f, static_cast<float>(theme.controlHeight) - 16.0f);
    auto& strip = marker.AddComponent<Oak::Image>();
    strip.SetColor(theme.accent);
    strip.SetRaycastTarget(false);
    auto& side_button = button->GetGameObject().AddComponent<SideMenuButton>();
    side_button.SetGroups(&marker, nullptr);
    return side_button;
}

// A switch of one catalogue filter, as the filter page would set it.
void FilterToggle(Oak::GameObject& side, const char* name, const char* label, float y, LocalSettingType setting)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::Toggle& toggle = Oak::UiBuilder::CreateToggle(side, name, label);
    PlaceTopLeft(toggle.GetGameObject(), 0.0f, y, SIDE_WIDTH, static_cast<float>(theme.controlHeight) - 8.0f);
    // Any stored value above 0 counts as on. Setting it without notifying keeps building the menu
    // from counting as a change by the player.
    toggle.SetIsOnWithoutNotify(LocalSettings::Instance().TryGetIntProperty(setting) > 0);
    // `setting` is captured by value because the handler outlives this call. The value is stored
    // before the event goes out, so that a listener reading LocalSettings sees the new one;
    // without an EventManager it is stored all the same.
    toggle.OnValueChanged().Add([setting](bool on) {
        LocalSettings::Instance().SetIntProperty(setting, on ? 1 : 0);
        if (EventManager* events = EventManager::Instance()) {
            events->TriggerEvent(EventIndex::GAME_FILTERS_CHANGED, 0);
        }
    });
}

} // namespace

// Fixes the kind of card, so that the list can be handed a plain function of the grid alone;
// MakeRoomCard does the same for rooms.
MenuGameEntry& MenuScene::MakeStartCard(Oak::GameObject& grid)
{
    return MakeCard(grid, false);
}

MenuGameEntry& MenuScene::MakeRoomCard(Oak::GameObject& grid)
{
    return MakeCard(grid, true);
}

void MenuScene::Build(Oak::Scene& scene)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    float controlHeight = static_cast<float>(theme.controlHeight);
    Oak::GameObject& canvas = Oak::UiBuilder::CreateScreenCanvas(scene, "Canvas");

    // The grid first, so that the bars stay on top of cards scrolled under them. It takes
    // what the side column leaves of the screen, so a wider screen shows more columns.
    Oak::ScrollRect& scroll = Oak::UiBuilder::CreateScrollView(canvas, "Games", {1280.0f - GRID_X - 8.0f, 720.0f - TOP_BAR_HEIGHT - 16.0f});
    // Replaces the size given at creation with margins to the canvas edges. At 1280x720 both come
    // to the same: 1280 - 264 - 8 = 1008 wide and 720 - 72 - 8 = 640 high.
    ScreenLayout::PlaceStretched(scroll.GetGameObject(), GRID_X, TOP_BAR_HEIGHT + 8.0f, 8.0f, 8.0f);
    Oak::GameObject& grid = *scroll.GetContent();
    auto& layout = grid.AddComponent<CustomGrid>();
    layout.CellSize = Oak::Vector2{CARD_WIDTH, CARD_HEIGHT};
    layout.Border = Oak::Vector2{10.0f, 10.0f};
    layout.MinSpacing = Oak::Vector2{12.0f, 16.0f};
    auto& follow = scroll.GetGameObject().AddComponent<AutoScrollRect>();
    follow.SetContentField(&grid);
    follow.SetScrollRect(&scroll);

    Oak::GameObject& topBar = Oak::UiBuilder::CreatePanel(canvas, "TopBar", {});
    ScreenLayout::PlaceRow(topBar, 0.0f, TOP_BAR_HEIGHT);
    Oak::Text& logo = Oak::UiBuilder::CreateText(topBar, "Logo", "KESTREL", theme.headingSize, {}, true);
    PlaceTopLeft(logo.GetGameObject(), 24.0f, 0.0f, 220.0f, TOP_BAR_HEIGHT);
    Oak::Text& supported = Oak::UiBuilder::CreateText(topBar, "SupportedRoms", "", theme.smallSize, {}, true);
    supported.Style().alignment = Oak::TextAlignment::Center;
    // Centred, while ping and clock keep to the right edge. At 1280 this text ends at 940, ping
    // runs from 960 to 1140 and the clock from 1150 to 1256; a wider screen only adds room between
    // the first two.
    ScreenLayout::PlaceTopCentre(supported.GetGameObject(), 0.0f, 600.0f, TOP_BAR_HEIGHT);
    Oak::Text& ping = Oak::UiBuilder::CreateText(topBar, "Ping", "", theme.smallSize, {}, false);
    ping.Style().alignment = Oak::TextAlignment::Right;
    ping.Style().color = theme.textDim;
    ScreenLayout::PlaceTopRight(ping.GetGameObject(), 140.0f, 0.0f, 180.0f, TOP_BAR_HEIGHT);
    Oak::Text& clock = Oak::UiBuilder::CreateText(topBar, "Clock", "", theme.bodySize, {}, true);
    clock.Style().alignment = Oak::TextAlignment::Right;
    ScreenLayout::PlaceTopRight(clock.GetGameObject(), 24.0f, 0.0f, 106.0f, TOP_BAR_HEIGHT);
    topBar.AddComponent<TopUIBar>().SetTexts(&supported, &ping, &clock);

    Oak::GameObject& side = Oak::UiBuilder::CreatePanel(canvas, "Side", {});
    ScreenLayout::PlaceColumn(side, SIDE_X, SIDE_WIDTH, TOP_BAR_HEIGHT + 8.0f, 8.0f);
    Oak::Button* startButton = nullptr;
    Oak::Button* joinButton = nullptr;
    Oak::Button* filtersButton = nullptr;
    Oak::Button* settingsButton = nullptr;
    SideMenuButton& startSide = SideButton(side, "StartTab", "Games", 16.0f, startButton);
    SideMenuButton& joinSide = SideButton(side, "JoinTab", "Online rooms", 16.0f + controlHeight + 8.0f, joinButton);
    Oak::Text& filtersLabel = Oak::UiBuilder::CreateText(side, "FiltersLabel", "Show only", theme.smallSize, {}, false);
    filtersLabel.Style().color = theme.textDim;
    PlaceTopLeft(filtersLabel.GetGameObject(), 12.0f, 190.0f, SIDE_WIDTH - 24.0f, 26.0f);
    FilterToggle(side, "Classics", "Classics", 220.0f, LocalSettingType::FilterClassics);
    // The rows below the tabs start at fixed heights, which fit as long as theme.controlHeight is
    // at most 80: the second toggle ends at 212 + 2 * controlHeight, and the next button starts at
    // 372.
    FilterToggle(side, "Multiplayer", "2+ players", 220.0f + controlHeight, LocalSettingType::FilterMulti);
    SideButton(side, "Filters", "All filters", 372.0f, filtersButton);
    SideButton(side, "Settings", "Settings", 372.0f + controlHeight + 8.0f, settingsButton);
    Oak::Text& version = Oak::UiBuilder::CreateText(side, "Version", "", theme.smallSize, {}, false);
    version.Style().color = theme.textDim;
    // At the foot of the column, clear of the last button on a screen as wide as 21:9.
    ScreenLayout::PlaceBottomLeft(version.GetGameObject(), 12.0f, 8.0f, SIDE_WIDTH - 24.0f, 26.0f);
    version.GetGameObject().AddComponent<VersionNumber>();

    auto& list = canvas.AddComponent<MenuGameEntryList>();
    list.SetContentContainer(&grid);
    // The templates are functions, not hidden sample cards, so the grid starts out empty.
    list.SetStartEntryTemplate(&MenuScene::MakeStartCard);
    list.SetJoinEntryTemplate(&MenuScene::MakeRoomCard);
    auto& menu = canvas.AddComponent<MainMenu>();
    menu.SetListPopulator(&list);
    menu.SetSideButtons(&startSide, &joinSide);
    // The handlers hold a reference to the MainMenu component, which sits on the canvas above
    // these buttons and so belongs to the same scene.
    startButton->OnClick().Add([&menu] { menu.ViewStartTab(); });
    joinButton->OnClick().Add([&menu] { menu.ViewLobbiesTab(); });
    filtersButton->OnClick().Add([&menu] { menu.ViewFiltersPage(); });
    settingsButton->OnClick().Add([&menu] { menu.ViewSettingsPage(); });
    // Only where the settings screen exists.
    bool settings = Oak::Engine::Current().Scenes().IsRegistered(GameFlowManager::SETTINGS_SCENE);
    // Decided once, as the menu is built: a settings scene registered later would not bring these
    // buttons back. The two quick toggles stay in either case.
    filtersButton->GetGameObject().SetActive(settings);
    settingsButton->GetGameObject().SetActive(settings);
}
