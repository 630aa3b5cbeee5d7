#include "netplay/InputStack.h"

#include "input/OakInputManager.h"
#include "shell/EventManager.h"

#include <algorithm>

InputStack::InputStack(InputStackParent& parentCore, bool online) : m_parentCore(parentCore), m_online(online)
{
    for (InputList& list : m_inputList) {
        list.reserve(INITIAL_LIST_CAPACITY);
    }
}

void InputStack::CreateInputStack()
{
    for (InputList& list : m_inputList) {
        list.clear();
    }
    m_lowestInput = 0;
}

void InputStack::CreateInputStack(std::span<const Kestrel::InputData> launchdata, std::int32_t oldestValidInput)
{
    CreateInputStack();
    for (const Kestrel::InputData& record : launchdata) {
        if (record.slot < m_playerCount) {
            SubmitInput(record);
        }
    }
    // Set only after the loop, because SubmitInput would otherwise refuse records from before this
    // step whose words still hold at it.
    m_lowestInput = oldestValidInput;
}

void InputStack::Update(std::int32_t targetStep)
{
    if (!m_usedButtonMapShared && m_usedButtonMap > 0) {
        ShareUsedButtonMap();
    }
    if (!m_localPlayerActive || m_highestInput >= targetStep || m_inputPauseStackValue > 0) {
        return;
    }
    m_highestInput = targetStep;
    std::uint16_t word = OakInputManager::GetLibretroFrame();
    // Compared with the slot's word there rather than with the last word sampled: the
    // server may have released the slot since (the player went quiet), and a player who
    // holds the same buttons on must have them back. A word stored for a step not sampled
    // yet came from the server and is the room's: the next step brings the player's back.
    const InputChange* inForce = InForceAt(m_inputList[m_localPlayerSlot], targetStep);
    bool roomsWord = inForce && inForce->step == targetStep;
    if (roomsWord || word == (inForce ? inForce->input : 0)) {
        return;
    }
    SubmitInput(word, m_localPlayerSlot, targetStep);
    if (m_online) {
        Kestrel::InputData record;
        record.step = targetStep;
        record.slot = m_localPlayerSlot;
        record.input = word;
        m_parentCore.SendInput(record);
    }
}

void InputStack::ShareUsedButtonMap()
{
    m_usedButtonMapShared = true;
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(EventIndex::GAME_BUTTON_MAP_UPDATED, m_usedButtonMap);
    }
    if (OakInputBinding* binding = OakInputManager::InputBinding()) {
        binding->SetButtonMap(m_usedButtonMap);
    }
}

void InputStack::SubmitInput(std::uint16_t input, std::int32_t slot, std::int32_t targetStep)
{
    if (targetStep < m_lowestInput || slot < 0 || slot >= m_playerCount) {
        return;
    }
    InputList& list = m_inputList[static_cast<std::size_t>(slot)];
    if (list.size() == list.capacity()) {
        std::int32_t oldest = m_parentCore.GetActualStep() - KEEP_STEPS;
        Forget(list, oldest);
        m_lowestInput = std::max(m_lowestInput, oldest);
        if (targetStep < m_lowestInput) {
            return;
        }
    }
    if (!Store(list, input, targetStep)) {
        return;
    }
    if (targetStep < m_parentCore.GetActualStep()) {
        m_parentCore.RequestRollback(targetStep);
    }
}

bool InputStack::Store(InputList& list, std::uint16_t input, std::int32_t targetStep)
{
    if (list.empty() || list.back().step < targetStep) {
        list.push_back({targetStep, input});
        return true;
    }
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        if (entry->step == targetStep) {
            if (entry->input == input) {
                return false;
            }
            entry->input = input;
            return true;
        }
        if (entry->step < targetStep) {
            list.insert(entry.base(), {targetStep, input});
            return true;
        }
    }
    // Older than every entry: records overtake one another on their way (their copies
    // travel unordered), so this one still goes first, a 0 too: it changes nothing now
    // (before the first entry the word was 0), but a record older still may come later,
    // and the 0 must end it where it ends on every other client.
    list.insert(list.begin(), {targetStep, input});
    return input != 0;
}

void InputStack::Forget(InputList& list, std::int32_t oldest)
{
    auto kept = std::find_if(list.begin(), list.end(), [oldest](const InputChange& change) { return change.step > oldest; });
    if (kept != list.begin()) {
        --kept;
    }
    list.erase(list.begin(), kept);
}

bool InputStack::QueryInput(std::int32_t step, std::int32_t slot, std::int32_t buttonIndex)
{
    if (buttonIndex < 0 || buttonIndex > HIGHEST_BUTTON || slot < 0 || slot >= m_playerCount) {
        return false;
    }
    std::int32_t mask = 1 << buttonIndex;
    if (!m_usedButtonMapShared) {
        m_usedButtonMap |= mask;
    }
    return (WordAt(step, slot) & mask) != 0;
}

std::uint16_t InputStack::WordAt(std::int32_t step, std::int32_t slot) const
{
    if (slot < 0 || slot >= m_playerCount) {
        return 0;
    }
    const InputChange* inForce = InForceAt(m_inputList[static_cast<std::size_t>(slot)], step);
    return inForce ? inForce->input : 0;
}

const InputStack::InputChange* InputStack::InForceAt(const InputList& list, std::int32_t step)
{
    auto entry = std::find_if(list.rbegin(), list.rend(), [step](const InputChange& change) { return change.step <= step; });
    return entry == list.rend() ? nullptr : &*entry;
}

void InputStack::LocalPlayerTakeSlot(std::int32_t slotIndex)
{
    m_localPlayerActive = slotIndex >= 0 && slotIndex < m_playerCount;
    if (m_localPlayerActive) {
        m_localPlayerSlot = static_cast<std::uint8_t>(slotIndex);
    }
}

void InputStack::InputPauseStack(bool increment)
{
    if (increment) {
        ++m_inputPauseStackValue;
    } else if (m_inputPauseStackValue > 0) {
        // Pauses nest, and the count stops at zero so that a surplus release cannot cancel a later
        // pause.
        --m_inputPauseStackValue;
    }
}
