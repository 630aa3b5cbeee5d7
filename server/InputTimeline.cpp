/*
 * Keeps, for each slot, its input changes sorted by step, at most one to a step. A change is in
 * force until the slot's next one, so a lookup walks back from the newest to the last change at or
 * before the step asked for. Record inserts, then trims the oldest changes across the slots down
 * to the limit and marks the slots that lost some, which IsExactFrom consults.
 */
#include "server/InputTimeline.h"

#include <algorithm>

namespace KestrelServer {

InputTimeline::InputTimeline(std::size_t maxRecords) : m_maxRecords(maxRecords)
{
}

bool InputTimeline::Record(const Kestrel::InputData& record)
{
    if (record.slot >= SLOT_COUNT || !Insert(m_slots[record.slot], record)) {
        return false;
    }
    // This may drop the very record just inserted, when it is the oldest; the result is true all
    // the same.
    TrimToLimit();
    return true;
}

bool InputTimeline::Insert(Changes& changes, const Kestrel::InputData& record)
{
    // Nearly every record is the newest of its slot, so the walk starts at the end.
    auto later = std::find_if(changes.rbegin(), changes.rend(), [&](const Change& c) { return c.step <= record.step; });
    if (later != changes.rend() && later->step == record.step) {
        return false;
    }
    // base() is the place after the change found: step 5 among 3 and 7 goes before 7, and with
    // none found it goes first.
    changes.insert(later.base(), {record.step, record.input});
    return true;
}

void InputTimeline::TrimToLimit()
{
    while (Size() > m_maxRecords) {
        Changes* oldest = nullptr;
        for (Changes& changes : m_slots) {
            // A slot's last change is kept, as it is still in force, so Size can stay above a very
            // small limit.
            if (changes.size() > 1 && (!oldest || changes.front().step < oldest->front().step)) {
                oldest = &changes;
            }
        }
        if (!oldest) {
            return;
        }
        oldest->pop_front();
        m_trimmed[std::size_t(oldest - m_slots.data())] = true;
    }
}

bool InputTimeline::IsTrimmed() const
{
    return std::find(m_trimmed.begin(), m_trimmed.end(), true) != m_trimmed.end();
}

bool InputTimeline::IsExactFrom(std::int32_t step) const
{
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        // Trimming leaves a slot at least one change, so front() is valid. With its front at step
        // 8, a trimmed slot is exact from 8 but not from 7.
        if (m_trimmed[slot] && m_slots[slot].front().step > step) {
            return false;
        }
    }
    return true;
}

std::size_t InputTimeline::Size() const
{
    std::size_t size = 0;
    for (const Changes& changes : m_slots) {
        size += changes.size();
    }
    return size;
}

bool InputTimeline::Holds(const Kestrel::InputData& record) const
{
    return RecordedAt(record.slot, record.step) == record.input;
}

const InputTimeline::Change* InputTimeline::InForceAt(int slot, std::int32_t step) const
{
    if (slot < 0 || slot >= SLOT_COUNT) {
        return nullptr;
    }
    const Changes& changes = m_slots[std::size_t(slot)];
    auto at = std::find_if(changes.rbegin(), changes.rend(), [&](const Change& c) { return c.step <= step; });
    return at == changes.rend() ? nullptr : &*at;
}

std::optional<std::uint16_t> InputTimeline::RecordedAt(int slot, std::int32_t step) const
{
    const Change* at = InForceAt(slot, step);
    return at && at->step == step ? std::optional(at->input) : std::nullopt;
}

std::uint16_t InputTimeline::WordAt(int slot, std::int32_t step) const
{
    const Change* at = InForceAt(slot, step);
    return at ? at->input : 0;
}

std::uint16_t InputTimeline::NewestInput(int slot) const
{
    const Changes& changes = m_slots.at(std::size_t(slot));
    return changes.empty() ? 0 : changes.back().input;
}

std::int32_t InputTimeline::NewestStep(int slot) const
{
    const Changes& changes = m_slots.at(std::size_t(slot));
    return changes.empty() ? -1 : changes.back().step;
}

std::vector<Kestrel::InputData> InputTimeline::From(std::int32_t step) const
{
    std::vector<Kestrel::InputData> records;
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        const Changes& changes = m_slots[slot];
        auto first = std::lower_bound(changes.begin(), changes.end(), step,
            [](const Change& c, std::int32_t s) { return c.step < s; });
        // One back, to include the input in force before the step: with changes at 2, 6 and 9,
        // step 7 starts at 6, and step 6 at 2.
        if (first != changes.begin()) {
            --first;
        }
        for (auto c = first; c != changes.end(); ++c) {
            records.push_back({c->step, std::uint8_t(slot), c->input});
        }
    }
    return records;
}

} // namespace KestrelServer
