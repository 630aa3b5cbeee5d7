#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "net/messages/RoomDefinition.h"
#include "ui/GameCardArt.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Oak {
class GameObject;
}
class MenuGameEntry;

// Builds the menu's list of cards into one container: the found games that pass the
// filters, spread over frames (100 cards a frame, the first 20 pictures at once, the rest
// three a frame afterwards), or the server's rooms, in one frame.
class MenuGameEntryList : public Oak::Component {
public:
    static constexpr std::int32_t DEFAULT_IMAGES_LOADED_PER_FRAME = 3;
    static constexpr std::int32_t DEFAULT_PANELS_BUILT_PER_FRAME = 100;
    static constexpr std::int32_t DEFAULT_POPULATE_IMMEDIATELY = 20;

    // Makes one card under the given parent, as a template in the scene would.
    using EntryTemplate = std::function<MenuGameEntry&(Oak::GameObject& parent)>;

    // The scene's data.
    void SetContentContainer(Oak::GameObject* container) { m_contentContainer = container; }
    void SetStartEntryTemplate(EntryTemplate entryTemplate) { m_startEntryTemplate = std::move(entryTemplate); }
    void SetJoinEntryTemplate(EntryTemplate entryTemplate) { m_joinEntryTemplate = std::move(entryTemplate); }
    void SetImagesLoadedPerFrame(std::int32_t count) { m_imagesLoadedPerFrame = count; }
    void SetPanelsBuiltPerFrame(std::int32_t count) { m_panelsBuiltPerFrame = count; }
    void SetPopulateImmediately(std::int32_t count) { m_populateImmediately = count; }

    void RefreshStartGrid();
    void RefreshJoinGrid(const std::vector<Kestrel::RoomDefinition>& roomDefList);

    // The cards in the container, in order.
    std::vector<MenuGameEntry*> Entries() const;
    // Whether the last routine started has run to its end.
    bool IsBuilt() const { return m_built; }

protected:
    void OnDestroy() override;

private:
    void ClearEntries();
    void SelectFirstEntry() const;
    Oak::Routine PopulateStartList();
    Oak::Routine PopulateNetworkList(std::vector<Kestrel::RoomDefinition> roomDefList);

    Oak::GameObject* m_contentContainer = nullptr;
    EntryTemplate m_startEntryTemplate;
    EntryTemplate m_joinEntryTemplate;
    std::int32_t m_imagesLoadedPerFrame = DEFAULT_IMAGES_LOADED_PER_FRAME;
    std::int32_t m_panelsBuiltPerFrame = DEFAULT_PANELS_BUILT_PER_FRAME;
    std::int32_t m_populateImmediately = DEFAULT_POPULATE_IMMEDIATELY;
    GameCardArt m_cardArt;
    bool m_built = false;
};
