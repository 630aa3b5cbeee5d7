/*
 * Builds one 16-bit input word per Update from keys, axes and touch groups, or from random draws
 * when the test switch is on. The word of the Update before is kept beside it, and the down and up
 * queries compare the two. Other code reaches the live manager through a static pointer that Awake
 * sets and OnDestroy clears, so Awake must have run before touch groups register.
 */
#include "input/OakInputManager.h"

#include "engine/Input.h"
#include "engine/InputAxis.h"
#include "engine/KeyCode.h"
#include "input/OakTouchInputGroup.h"
#include "input/RemapButton.h"
#include "shell/EventManager.h"

#include <algorithm>

namespace {

using Channel = OakInputBinding::Channel;

std::uint16_t If(bool condition, ELibRetroChannel channel)
{
    return condition ? Bits(channel) : 0;
}

} // namespace

OakInputBinding* OakInputManager::InputBinding()
{
    return _instance ? &_instance->m_inputBinding : nullptr;
}

// Registers with the manager that is live at this moment: with none the call is dropped, and a
// manager created later starts with an empty list. References to destroyed groups are cleared out
// on the way.
void OakInputManager::RegisterTouchGroup(OakTouchInputGroup* inputGroup)
{
    if (!_instance || !inputGroup) {
        return;
    }
    auto& groups = _instance->m_touchInputGroups;
    std::erase_if(groups, [](const Oak::Ref<OakTouchInputGroup>& group) { return !group; });
    if (std::none_of(groups.begin(), groups.end(), [inputGroup](const auto& group) { return group.Get() == inputGroup; })) {
        groups.emplace_back(inputGroup);
    }
}

void OakInputManager::RemoveTouchGroup(OakTouchInputGroup* inputGroup)
{
    if (_instance) {
        std::erase_if(_instance->m_touchInputGroups, [inputGroup](const auto& group) { return !group || group.Get() == inputGroup; });
    }
}

std::size_t OakInputManager::TouchGroupCount()
{
    return _instance ? _instance->m_touchInputGroups.size() : 0;
}

std::uint16_t OakInputManager::GetLibretroFrame()
{
    return _instance ? _instance->m_currentInput : 0;
}

bool OakInputManager::GetInput(ELibRetroChannel inputChannel)
{
    return (GetLibretroFrame() & Bits(inputChannel)) != 0;
}

bool OakInputManager::GetInputDown(ELibRetroChannel inputChannel)
{
    // Treats the channel's bits as a set: for A|B, pressing B while A is already held is no new
    // press, as the previous word shares a bit with the mask.
    return _instance && (_instance->m_previousInput & Bits(inputChannel)) == 0 && (_instance->m_currentInput & Bits(inputChannel)) != 0;
}

bool OakInputManager::GetInputUp(ELibRetroChannel inputChannel)
{
    return _instance && (_instance->m_previousInput & Bits(inputChannel)) != 0 && (_instance->m_currentInput & Bits(inputChannel)) == 0;
}

// Does more than read: it also raises the menu event, so a second call in the same frame could
// raise it twice.
std::uint16_t OakInputManager::ReadPhysicalInput()
{
    const Oak::Input& input = Oak::Input::Current();
    float axis1 = input.GetAxis(Oak::InputAxis::AXIS1);
    float axis2 = input.GetAxis(Oak::InputAxis::AXIS2);
    float axis5 = input.GetAxis(Oak::InputAxis::AXIS5);
    float axis6 = input.GetAxis(Oak::InputAxis::AXIS6);

    // A key being captured for a binding does only that.
    bool menuKey = input.GetKeyDown(Oak::KeyCode::Escape) || m_inputBinding.GetKeyDown(Channel::Menu);
    if (menuKey && !RemapButton::IsCapturing()) {
        if (EventManager* bus = EventManager::Instance()) {
            bus->TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
        }
    }

    // Each pair of axes is read on its own, so the two of a pair can disagree.
    std::uint16_t word = If(axis1 < -DEADZONE || axis5 < -DEADZONE, ELibRetroChannel::Left) |
                         If(axis1 > DEADZONE || axis5 > DEADZONE, ELibRetroChannel::Right) |
                         If(axis2 < -DEADZONE || axis6 < -DEADZONE, ELibRetroChannel::Up) |
                         If(axis2 > DEADZONE || axis6 > DEADZONE, ELibRetroChannel::Down);

    // Extra gives Start in the frame it goes down and Select while it stays held.
    if (m_inputBinding.GetKeyDown(Channel::Extra)) {
        // The going-down test comes before the held test because a key that has just gone down is
        // held too; the other way round, Extra would give Select at once and not Start.
        word |= Bits(ELibRetroChannel::Start);
    } else if (m_inputBinding.GetKey(Channel::Extra)) {
        word |= Bits(ELibRetroChannel::Select);
    }

    word |= If(m_inputBinding.GetKey(Channel::Start), ELibRetroChannel::Start) |
            If(m_inputBinding.GetKey(Channel::Select), ELibRetroChannel::Select) |
            If(m_inputBinding.GetKey(Channel::B), ELibRetroChannel::B) | If(m_inputBinding.GetKey(Channel::A), ELibRetroChannel::A) |
            If(m_inputBinding.GetKey(Channel::Y), ELibRetroChannel::Y) | If(m_inputBinding.GetKey(Channel::X), ELibRetroChannel::X) |
            If(m_inputBinding.GetKey(Channel::L), ELibRetroChannel::L1) | If(m_inputBinding.GetKey(Channel::R), ELibRetroChannel::R1);
    return word;
}

void OakInputManager::Awake()
{
    _instance = this;
}

void OakInputManager::Start()
{
    m_inputBinding.Init();
    m_inputBinding.ClearButtonMap();
}

void OakInputManager::Update()
{
    // Has to come before the new word is stored, or both words would be equal and no press or
    // release would be seen.
    m_previousInput = m_currentInput;
    // The random branch replaces the whole OR, so in that mode neither keys nor touches are read
    // and no menu event is raised. Otherwise A on a key (256) and Left on a touch control (64)
    // give 320.
    m_currentInput = IsRandomInput() ? DrawRandomInput() : ReadPhysicalInput() | ReadTouchInput();
}

void OakInputManager::OnDestroy()
{
    // A newer manager may have taken over in its own Awake; clearing the pointer then would cut
    // off the one in use.
    if (_instance == this) {
        _instance = nullptr;
    }
}

std::uint16_t OakInputManager::ReadTouchInput() const
{
    std::uint16_t word = 0;
    for (const Oak::Ref<OakTouchInputGroup>& group : m_touchInputGroups) {
        if (group) {
            word |= group->GetLibretroInput();
        }
    }
    return word;
}

std::uint16_t OakInputManager::DrawRandomInput()
{
    // One draw per bit, always in this order.
    static constexpr ELibRetroChannel BUTTONS[] = {
        ELibRetroChannel::Left, ELibRetroChannel::Right, ELibRetroChannel::Up, ELibRetroChannel::Down, ELibRetroChannel::A,
        ELibRetroChannel::B,    ELibRetroChannel::X,     ELibRetroChannel::Y,  ELibRetroChannel::R1,   ELibRetroChannel::L1,
    };
    std::uint16_t word = 0;
    for (ELibRetroChannel button : BUTTONS) {
        word |= If(Draw(RANDOM_BUTTON_CHANCE), button);
    }
    word |= If(Draw(RANDOM_START_CHANCE), ELibRetroChannel::Start);
    word |= If(Draw(RANDOM_START_CHANCE), ELibRetroChannel::Select);
    return static_cast<std::uint16_t>(word & s_randomButtons.load());
}

bool OakInputManager::Draw(int chance)
{
    // Both bounds are included, so a chance of 3 picks from 0, 1 and 2 and hits once in three. The
    // chance must be at least 1.
    return std::uniform_int_distribution<int>(0, chance - 1)(m_random) == 0;
}
