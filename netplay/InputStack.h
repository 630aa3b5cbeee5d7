#pragma once

#include "net/InputData.h"
#include "netplay/InputStackParent.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The input timeline of one game: for each of the four player slots, the input word that
// holds from a step on, stored only where it changes. It answers the core's button
// questions for a step, samples the local player's word once per target step (and online
// sends it), takes the remote players' words, and asks the frame loop for a replay when
// a word arrives for a step that already ran.
class InputStack {
public:
    static constexpr std::int32_t PLAYER_COUNT = 4;
    static constexpr std::size_t INITIAL_LIST_CAPACITY = 2048;
    // How far behind the frame loop's step input is kept: well beyond the oldest saved
    // state a replay can start from. A full list lets older changes go (the word in
    // force at that point stays), so that a long game never grows it.
    static constexpr std::int32_t KEEP_STEPS = 1024;
    static constexpr std::int32_t HIGHEST_BUTTON = 15;

    InputStack(InputStackParent& parentCore, bool online);

    // Empties every slot's list and accepts input for every step again.
    void CreateInputStack();
    // Fills the lists from launch data; records of slots beyond the four are skipped, and
    // input for steps before `oldestValidInput` is refused from then on.
    void CreateInputStack(std::span<const Kestrel::InputData> launchdata, std::int32_t oldestValidInput);

    // Once per displayed frame while the game runs: samples the local word for `targetStep`.
    void Update(std::int32_t targetStep);
    void SubmitInput(std::uint16_t input, std::int32_t slot, std::int32_t targetStep);
    void SubmitInput(const Kestrel::InputData& newValue) { SubmitInput(newValue.input, newValue.slot, newValue.step); }
    bool QueryInput(std::int32_t step, std::int32_t slot, std::int32_t buttonIndex);
    // The whole input word of a slot at a step, as the core sees it.
    std::uint16_t WordAt(std::int32_t step, std::int32_t slot) const;

    void LocalPlayerTakeSlot(std::int32_t slotIndex);
    void LocalPlayerSpectate() { m_localPlayerActive = false; }
    void InputPauseStack(bool increment);

    bool IsLocalPlayerActive() const { return m_localPlayerActive; }

private:
    struct InputChange {
        std::int32_t step;
        std::uint16_t input;
    };
    using InputList = std::vector<InputChange>;

    void ShareUsedButtonMap();
    // False when no step's word changed, which needs no replay.
    static bool Store(InputList& list, std::uint16_t input, std::int32_t targetStep);
    // The last entry not after the step, or none.
    static const InputChange* InForceAt(const InputList& list, std::int32_t step);
    // Lets the changes before `oldest` go but the one in force there.
    static void Forget(InputList& list, std::int32_t oldest);

    InputStackParent& m_parentCore;
    std::int32_t m_playerCount = PLAYER_COUNT;
    bool m_online;
    bool m_localPlayerActive = false;
    std::uint8_t m_localPlayerSlot = 0;
    std::int32_t m_inputPauseStackValue = 0;
    std::int32_t m_highestInput = 0;
    std::int32_t m_lowestInput = 0;
    std::array<InputList, PLAYER_COUNT> m_inputList;
    std::int32_t m_usedButtonMap = 0;
    bool m_usedButtonMapShared = false;
};
