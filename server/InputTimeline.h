#pragma once

#include "net/InputData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace KestrelServer {

// A room's input: for each player slot, the input word from each step on that a record
// names, sorted by step, kept by the rules the clients' own input timelines follow so
// that a client joining later rebuilds the same timeline. Beyond its record limit the
// oldest records go, each slot always keeping its newest one.
class InputTimeline {
public:
    static constexpr int SLOT_COUNT = 4;

    explicit InputTimeline(std::size_t maxRecords);

    // Stores a record whose step is the full (not wire-wrapped) step, in whatever order
    // records come (they overtake one another on their way, as they do at the clients).
    // Every record is kept, also one that repeats the word before it: a record that
    // overtook it may still come to lie between them. A step keeps the first word
    // recorded for it, so that the room never hands out two words for one step; false
    // when the step held a record already (or there is no such slot).
    bool Record(const Kestrel::InputData& record);

    // True when this very record (step and word) is stored.
    bool Holds(const Kestrel::InputData& record) const;
    // The word recorded for exactly this step of the slot, if one is.
    std::optional<std::uint16_t> RecordedAt(int slot, std::int32_t step) const;
    // The slot's word at a step: that of its last record not after it, 0 before its first.
    std::uint16_t WordAt(int slot, std::int32_t step) const;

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

    static bool Insert(Changes& changes, const Kestrel::InputData& record);
    // The last record not after the step, or none.
    const Change* InForceAt(int slot, std::int32_t step) const;
    void TrimToLimit();

    std::size_t m_maxRecords;
    std::array<Changes, SLOT_COUNT> m_slots;
    // Per slot: records have gone, so its word before its oldest kept record is unknown.
    std::array<bool, SLOT_COUNT> m_trimmed{};
};

} // namespace KestrelServer
