/*
 * Keeps saved states in lists whose nodes are spliced, never copied, so a frame's address holds
 * while it moves between ring, panic list and loan. In the ring and the panic list, entries
 * without a state stand in front and the others follow by rising step, so the back is the newest
 * and the front is the one to reuse. A save takes an entry with GetFrame, sets its step and bytes,
 * and returns it with PushFrame, or with DiscardFrame if saving failed. Rollback looks in the ring
 * first and turns to the panic list only when the ring has nothing old enough.
 */
#include "netplay/RollbackBuffer.h"

#include "netplay/StateHash.h"

#include "shell/ClientErrorType.h"
#include "shell/EventManager.h"

#include <algorithm>
#include <stdexcept>

namespace Kestrel {

RollbackBuffer::RollbackBuffer(std::size_t byteSize)
{
    for (std::int32_t i = 0; i < s_rollbackBufferSize; ++i) {
        m_rollbackList.push_back({NO_ROLLBACK_DATA, std::vector<std::uint8_t>(byteSize), std::nullopt});
    }
    for (std::int32_t i = 0; i < s_panicBufferSize; ++i) {
        m_panicList.push_back({NO_ROLLBACK_DATA, std::vector<std::uint8_t>(byteSize), std::nullopt});
    }
}

bool RollbackBuffer::HasData() const
{
    // Entries without a state stand in front, so an empty back means the whole ring is empty.
    return !m_rollbackList.empty() && HoldsState(m_rollbackList.back());
}

const RollbackFrameData* RollbackBuffer::FirstEntry() const
{
    return m_rollbackList.empty() ? nullptr : &m_rollbackList.front();
}

const RollbackFrameData* RollbackBuffer::OldestState() const
{
    auto oldest = std::find_if(m_rollbackList.begin(), m_rollbackList.end(), HoldsState);
    return oldest != m_rollbackList.end() ? &*oldest : FirstEntry();
}

RollbackFrameData& RollbackBuffer::GetFrame()
{
    if (m_rollbackList.empty()) {
        throw std::logic_error("Every entry of the rollback buffer is lent out");
    }
    m_lent.splice(m_lent.end(), m_rollbackList, m_rollbackList.begin());
    RollbackFrameData& oldest = m_lent.back();
    // An empty panic list has step -1 at its back, so with every step saved, 90 is the first state
    // kept (90 > 89) and 181 the next (181 > 180). An entry without a state never passes. The swap
    // is one for one, so the panic list keeps its size.
    if (oldest.m_step > m_panicList.back().m_step + s_panicBufferFrequency) {
        // Keep this old state as a last resort and hand out the oldest one kept so far.
        m_panicList.splice(m_panicList.end(), m_lent, std::prev(m_lent.end()));
        m_lent.splice(m_lent.end(), m_panicList, m_panicList.begin());
    }
    m_lent.back().m_hash.reset();
    return m_lent.back();
}

RollbackBuffer::FrameList::iterator RollbackBuffer::Lent(const RollbackFrameData& frame)
{
    // Compared by address, since a lent entry may still carry an old step that says nothing about
    // which one it is.
    auto lent = std::find_if(m_lent.begin(), m_lent.end(), [&](const RollbackFrameData& entry) { return &entry == &frame; });
    if (lent == m_lent.end()) {
        throw std::logic_error("Only an entry that GetFrame lent can be given back");
    }
    return lent;
}

void RollbackBuffer::PushFrame(RollbackFrameData& newFrame)
{
    auto lent = Lent(newFrame);
    // One less than the new step, so a state of the same step goes too: pushing 118 onto a ring
    // that ends at 120 drops 118, 119 and 120.
    DropStatesAfter(m_rollbackList, newFrame.m_step - 1);
    m_rollbackList.splice(m_rollbackList.end(), m_lent, lent);
}

void RollbackBuffer::DiscardFrame(RollbackFrameData& frame)
{
    auto lent = Lent(frame);
    // Reads the step before it is cleared below. The caller must have set it, even for a failed
    // save: GetFrame leaves the old step in place, and that would drop far more states.
    DropStatesAfter(m_rollbackList, frame.m_step - 1);
    frame.m_step = NO_ROLLBACK_DATA;
    m_rollbackList.splice(m_rollbackList.begin(), m_lent, lent);
}

void RollbackBuffer::KeepOldState(std::int32_t step, std::span<const std::uint8_t> state)
{
    DropStatesAfter(m_panicList, step - 1);
    // After the drop, the front is an entry without a state or else the oldest one, so the least
    // useful state is overwritten.
    RollbackFrameData& kept = m_panicList.front();
    if (state.size() != kept.m_data.size()) {
        throw std::logic_error("A state kept in the rollback buffer must be of its byte size");
    }
    std::copy(state.begin(), state.end(), kept.m_data.begin());
    kept.m_step = step;
    kept.m_hash.reset();
    m_panicList.splice(m_panicList.end(), m_panicList, m_panicList.begin());
}

const RollbackFrameData* RollbackBuffer::Rollback(std::int32_t step)
{
    // A state of `step` itself stays. With 100 to 159 in the ring, 150 drops 151 to 159 and
    // returns 150; 95 empties the ring and leaves it to the panic list.
    DropStatesAfter(m_rollbackList, step);
    if (const RollbackFrameData* state = NewestState(m_rollbackList)) {
        return state;
    }
    DropStatesAfter(m_panicList, step);
    if (const RollbackFrameData* state = NewestState(m_panicList)) {
        return state;
    }
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(EventIndex::GAME_FATAL_ERROR, static_cast<std::int32_t>(ClientErrorType::UnableToRollbackToRequiredFrame));
    }
    return nullptr;
}

void RollbackBuffer::DropStatesAfter(FrameList& list, std::int32_t step)
{
    // Looking at the back alone is enough because steps rise towards it. Each dropped entry goes
    // to the front without a state, so the loop ends at the latest when none is left.
    while (!list.empty() && HoldsState(list.back()) && list.back().m_step > step) {
        list.back().m_step = NO_ROLLBACK_DATA;
        list.splice(list.begin(), list, std::prev(list.end()));
    }
}

const RollbackFrameData* RollbackBuffer::NewestState(const FrameList& list)
{
    return !list.empty() && HoldsState(list.back()) ? &list.back() : nullptr;
}

template <class List>
auto RollbackBuffer::SavedIn(List& list, std::int32_t step) -> decltype(&list.back())
{
    // From the newest back; the first entry without a state ends the search, as only such entries
    // lie before it.
    for (auto it = list.rbegin(); it != list.rend() && HoldsState(*it); ++it) {
        if (it->m_step == step) {
            return &*it;
        }
    }
    return nullptr;
}

const RollbackFrameData* RollbackBuffer::Saved(std::int32_t step) const
{
    return SavedIn(m_rollbackList, step);
}

std::optional<std::uint32_t> RollbackBuffer::HashOf(std::int32_t step)
{
    RollbackFrameData* saved = SavedIn(m_rollbackList, step);
    if (!saved) {
        return std::nullopt;
    }
    if (!saved->m_hash) {
        saved->m_hash = StateHash::Of(saved->m_data);
    }
    return saved->m_hash;
}

} // namespace Kestrel
