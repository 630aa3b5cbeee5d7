#pragma once

#include "netplay/RollbackFrameData.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <span>

namespace Kestrel {

// Saved core states of the recent past, for going back to the state before a step whose
// input changed: a ring with the newest state of every step, and a small panic list of
// a few much older states for a rollback that reaches past the ring. Every state buffer
// is made at creation; saving reuses the oldest one, and list nodes only move.
class RollbackBuffer {
public:
    static constexpr std::int32_t NO_ROLLBACK_DATA = -1;
    static constexpr std::int32_t s_rollbackBufferSize = 60;
    static constexpr std::int32_t s_rollbackFrequency = 1;
    static constexpr std::int32_t s_panicBufferSize = 6;
    // A state falling off the ring enters the panic list only when it is more than this
    // many steps after the panic list's newest.
    static constexpr std::int32_t s_panicBufferFrequency = 90;

    // Every entry gets `byteSize` zero bytes and no state.
    explicit RollbackBuffer(std::size_t byteSize);

    // The ring's newest entry holds a state.
    bool HasData() const;
    // The ring's oldest entry, which may hold no state.
    const RollbackFrameData* FirstEntry() const;
    // The ring's oldest entry that holds a state; the ring's oldest entry when none does.
    const RollbackFrameData* OldestState() const;

    // An entry to save the next state into; it still holds its old step and bytes, not
    // their hash. It stays the buffer's, lent to the caller until PushFrame gives it
    // back. Throws std::logic_error when the whole ring is lent out.
    RollbackFrameData& GetFrame();
    // Gives a filled entry back as the newest; saved states of the same or later steps,
    // no longer valid, are dropped first. Throws std::logic_error for an entry that was
    // not lent by GetFrame.
    void PushFrame(RollbackFrameData& newFrame);
    // Gives back an entry whose state could not be saved: it holds no state, and the
    // states of its step and later ones are dropped, as a push would have replaced them.
    void DiscardFrame(RollbackFrameData& frame);

    // Keeps a state from elsewhere (a late joiner's restored one) as the panic list's
    // newest, so that a replay can start from it after the ring has moved on; newer panic
    // states are dropped. `state` must be of the buffer's byte size.
    void KeepOldState(std::int32_t step, std::span<const std::uint8_t> state);

    // The newest saved state at or before `step`, dropping every newer one; it stays in
    // its list. None, with client error 3001 raised, when no state is that old.
    const RollbackFrameData* Rollback(std::int32_t step);

    // The ring's saved state of exactly `step`, or none.
    const RollbackFrameData* Saved(std::int32_t step) const;
    // The hash of the ring's saved state of exactly `step`, taken once per state; none
    // when the ring holds no state of that step.
    std::optional<std::uint32_t> HashOf(std::int32_t step);

    bool RequiresRollback(std::int32_t step) const { return m_saveThreshold < step; }
    void SetSaveThreshold(std::int32_t saveThreshold) { m_saveThreshold = saveThreshold; }

private:
    using FrameList = std::list<RollbackFrameData>;

    static bool HoldsState(const RollbackFrameData& frame) { return frame.m_step != NO_ROLLBACK_DATA; }
    // Marks every newest state of `list` later than `step` as none and moves it to the front.
    static void DropStatesAfter(FrameList& list, std::int32_t step);
    static const RollbackFrameData* NewestState(const FrameList& list);
    // The newest state of exactly `step` in `list`, or none.
    template <class List>
    static auto SavedIn(List& list, std::int32_t step) -> decltype(&list.back());
    FrameList::iterator Lent(const RollbackFrameData& frame);

    std::int32_t m_saveThreshold = 0;
    FrameList m_rollbackList;
    FrameList m_panicList;
    // Entries lent out by GetFrame.
    FrameList m_lent;
};

} // namespace Kestrel
