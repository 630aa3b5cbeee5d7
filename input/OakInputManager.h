#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "input/ELibRetroChannel.h"
#include "input/OakInputBinding.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

class OakTouchInputGroup;

// Produces, once per displayed frame, the local player's input word: the bound keys and
// gamepad buttons and the four axes read as a digital pad, combined with the words of
// every registered touch group. Raises MENU_BUTTON_CLICK when Escape or the key bound to
// Menu goes down. The live manager is the one created last; the static operations act
// on it and answer nothing when there is none.
class OakInputManager : public Oak::Component {
public:
    static constexpr float DEADZONE = 0.5f;

    // The live manager's bindings, or null.
    static OakInputBinding* InputBinding();
    // Once each, in order of registration.
    static void RegisterTouchGroup(OakTouchInputGroup* inputGroup);
    static void RemoveTouchGroup(OakTouchInputGroup* inputGroup);
    static std::size_t TouchGroupCount();

    static std::uint16_t GetLibretroFrame();
    // Any of the channel's bits is set in this frame's word.
    static bool GetInput(ELibRetroChannel inputChannel);
    // None of the bits was set in the previous frame's word and one is now.
    static bool GetInputDown(ELibRetroChannel inputChannel);
    // One of the bits was set in the previous frame's word and none is now.
    static bool GetInputUp(ELibRetroChannel inputChannel);

    // The word from the keys, buttons and axes alone.
    std::uint16_t ReadPhysicalInput();

    // The test switch: random presses replace all input. Set with the scene.
    void SetRandomInput(bool randomInput) { m_randomInput = randomInput; }
    // Turns the switch on for every manager, as the command line does for soak tests.
    static void ForceRandomInput(bool randomInput) { s_forceRandomInput = randomInput; }
    // Only these bits of the random words are kept (all by default): a core whose
    // buttons keep state outside its saved state can be played with the others alone.
    static void SetRandomButtons(std::uint16_t buttons) { s_randomButtons = buttons; }
    bool IsRandomInput() const { return m_randomInput || s_forceRandomInput; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // One chance in RANDOM_BUTTON_CHANCE for each direction and button, one in
    // RANDOM_START_CHANCE for Start and Select.
    static constexpr int RANDOM_BUTTON_CHANCE = 3;
    static constexpr int RANDOM_START_CHANCE = 100;

    std::uint16_t ReadTouchInput() const;
    std::uint16_t DrawRandomInput();
    bool Draw(int chance);

    OakInputBinding m_inputBinding;
    static inline OakInputManager* _instance = nullptr;
    std::vector<Oak::Ref<OakTouchInputGroup>> m_touchInputGroups;
    std::uint16_t m_currentInput = 0;
    std::uint16_t m_previousInput = 0;
    bool m_randomInput = false;
    static inline std::atomic<bool> s_forceRandomInput{false};
    static inline std::atomic<std::uint16_t> s_randomButtons{0xFFFF};
    std::mt19937 m_random{std::random_device{}()};
};
