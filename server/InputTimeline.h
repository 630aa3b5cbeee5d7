#pragma once

#include "net/InputData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace KestrelServer {

// A room's input: for each player slot, the input word from each step on where it
// changed, sorted by step, kept by the rules the clients' own input timelines follow so
// that a client joining later rebuilds the same timeline. Beyond its record limit the
// oldest records go, each slot always keeping its newest one.
class InputTimeline {
public:
    static constexpr int SLOT_COUNT = 4;

    explicit InputTimeline(std::size_t maxRecords);

    // Stores a record whose step is the full (not wire-wrapped) step, also one older
    // than every record of its slot (records may arrive out of order, as they do at the
    // clients). A record that changes nothing is not stored; false then.
    bool Record(const Kestrel::InputData& record);

    // True when this very record (step and word) is stored.
    bool Holds(const Kestrel::InputData& record) const;

    // The newest record's word and step of a slot: 0 and -1 when it has none.
    std::uint16_t NewestInput(int slot) const;
    std::int32_t NewestStep(int slot) const;

    // What rebuilds the timeline from `step` on: every record from that step on and each
    // slot's last record before it, slot by slot in step order. From step 0 or before it
    // is every record.
    std::vector<Kestrel::InputData> From(std::int32_t step) const;

    std::size_t Size() const;
    // True once records have been let go to keep the limit.
    bool IsTrimmed() const;
    // True when From(step) gives every slot its true word at `step`: no slot has let go
    // of the record that was in force there.
    bool IsExactFrom(std::int32_t step) const;

private:
    struct Change {
        std::int32_t step;
        std::uint16_t input;
    };
    using Changes = std::deque<Change>;

    bool Insert(Changes& changes, const Kestrel::InputData& record);
    void TrimToLimit();

    std::size_t m_maxRecords;
    std::array<Changes, SLOT_COUNT> m_slots;
    // Per slot: records have gone, so its word before its oldest kept record is unknown.
    std::array<bool, SLOT_COUNT> m_trimmed{};
};

} // namespace KestrelServer
