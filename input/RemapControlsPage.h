#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/PackedPlaces.h"
#include "input/ELibRetroChannel.h"

#include <cstdint>
#include <vector>

// On the controls page: an example picture for each joypad button, shown only for the
// buttons the running game uses (all of them while no game has said), packed in a row.
class RemapControlsPage : public Oak::Component {
public:
    struct RemapPageButtonEntry {
        ELibRetroChannel m_entryMapping;
        Oak::Ref<Oak::GameObject> m_exampleButton;
    };

    // Scene data: the pictures in order, at their places in the row.
    void SetEntries(std::vector<RemapPageButtonEntry> buttonEntryList);
    std::int32_t ButtonMap() const { return m_buttonMap; }

protected:
    void Start() override;

private:
    std::vector<RemapPageButtonEntry> m_buttonEntryList;
    Oak::PackedPlaces m_row;
    std::int32_t m_buttonMap = -1;
};
