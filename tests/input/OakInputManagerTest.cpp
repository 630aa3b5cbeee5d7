/*
 * Checks how the input manager turns axis values, key presses, bindings and its random mode into
 * one 16-bit word per frame. Tests on the InputManager fixture start with the input scene loaded,
 * post events and then call Frame, which lets the manager take them in and returns the word. Axes
 * and keys stay as last posted until another event changes them, so a test has to post the neutral
 * value or a key-up before its next independent case. Random mode has static switches besides the
 * manager's own, and the tests that use them set them back.
 */
#include "tests/input/InputFixture.h"

#include "engine/Application.h"
#include "engine/InputAxis.h"
#include "engine/KeyCode.h"
#include "input/OakTouchInputGroup.h"

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

using Oak::KeyCode;
using Oak::PlatformEvent;

namespace {

using Channel = ELibRetroChannel;

constexpr std::uint16_t Word(std::initializer_list<Channel> channels)
{
    std::uint16_t word = 0;
    for (Channel channel : channels) {
        word |= Bits(channel);
    }
    return word;
}

int Button(int n)
{
    return static_cast<int>(Oak::KeyCodes::JoystickButton(n));
}

class InputManager : public KestrelTest::InputFixture {
protected:
    void SetUp() override { Load(); }
};

} // namespace

// The limit of 0.5 does not itself count: 0.5 and -0.5 give 0, while 0.51 and -0.51 on AXIS1 set
// Right and Left. Negative values mean left or up.
TEST_F(InputManager, AnAxisSetsADirectionOnlyStrictlyBeyondHalfWay)
{
    struct Case {
        std::string_view axis;
        float value;
        std::uint16_t word;
    };
    const Case cases[] = {
        {Oak::InputAxis::AXIS1, -0.5f, 0},  {Oak::InputAxis::AXIS1, 0.5f, 0},   {Oak::InputAxis::AXIS1, -0.51f, Word({Channel::Left})},
        {Oak::InputAxis::AXIS1, 0.51f, Word({Channel::Right})},                 {Oak::InputAxis::AXIS2, -0.5f, 0},
        {Oak::InputAxis::AXIS2, 0.5f, 0},   {Oak::InputAxis::AXIS2, -1.0f, Word({Channel::Up})},
        {Oak::InputAxis::AXIS2, 1.0f, Word({Channel::Down})},                   {Oak::InputAxis::AXIS5, -0.5f, 0},
        {Oak::InputAxis::AXIS5, 0.5f, 0},   {Oak::InputAxis::AXIS5, -0.6f, Word({Channel::Left})},
        {Oak::InputAxis::AXIS5, 0.6f, Word({Channel::Right})},                  {Oak::InputAxis::AXIS6, -0.5f, 0},
        {Oak::InputAxis::AXIS6, 0.5f, 0},   {Oak::InputAxis::AXIS6, -0.6f, Word({Channel::Up})},
        {Oak::InputAxis::AXIS6, 0.6f, Word({Channel::Down})},
        // Only the four named axes count.
        {Oak::InputAxis::HORIZONTAL, 1.0f, 0},
    };
    for (const Case& c : cases) {
        Post(PlatformEvent::Axis(std::string(c.axis), c.value));
        EXPECT_EQ(Frame(), c.word) << c.axis << " at " << c.value;
        // An axis keeps its value until its next event, so without this return to 0 its bit would
        // still be set when the next case runs.
        Post(PlatformEvent::Axis(std::string(c.axis), 0.0f));
        EXPECT_EQ(Frame(), 0) << c.axis << " back at 0";
    }
}

// Axis1 and Axis5 both steer left and right, Axis2 and Axis6 up and down. Their bits are combined,
// so opposite values give both directions instead of cancelling out.
TEST_F(InputManager, TheTwoAxesOfAPairCanSetOppositeDirectionsTogether)
{
    Post(PlatformEvent::Axis("Axis1", -0.7f));
    Post(PlatformEvent::Axis("Axis5", 0.7f));
    EXPECT_EQ(Frame(), Word({Channel::Left, Channel::Right}));
    Post(PlatformEvent::Axis("Axis1", 0.0f));
    Post(PlatformEvent::Axis("Axis5", 0.0f));
    Post(PlatformEvent::Axis("Axis2", 0.9f));
    Post(PlatformEvent::Axis("Axis6", -0.9f));
    EXPECT_EQ(Frame(), Word({Channel::Up, Channel::Down}));
}

TEST_F(InputManager, ExtraGivesStartInItsFirstFrameThenSelectWhileHeld)
{
    Post(PlatformEvent::KeyDown(Button(8)));
    // A braced list evaluates its elements from left to right, so these are three frames in order:
    // the press itself, then two with the button held.
    std::vector<std::uint16_t> words{Frame(), Frame(), Frame()};
    Post(PlatformEvent::KeyUp(Button(8)));
    words.push_back(Frame());
    EXPECT_THAT(words, testing::ElementsAre(Word({Channel::Start}), Word({Channel::Select}), Word({Channel::Select}), 0));
}

TEST_F(InputManager, TheDefaultBindingsPutTheGamepadButtonsOnTheirChannels)
{
    struct Case {
        int key;
        std::uint16_t word;
    };
    const Case cases[] = {
        {Button(0), Word({Channel::B})},  {Button(1), Word({Channel::A})},  {Button(2), Word({Channel::Y})},
        {Button(3), Word({Channel::X})},  {Button(4), Word({Channel::R1})}, {Button(5), Word({Channel::L1})},
        {Button(11), Word({Channel::Select})},
        // Nothing is bound to the other buttons, nor to any key.
        {Button(6), 0}, {Button(19), 0}, {static_cast<int>(KeyCode::Return), 0}, {static_cast<int>(KeyCode::Z), 0},
    };
    for (const Case& c : cases) {
        Post(PlatformEvent::KeyDown(c.key));
        EXPECT_EQ(Frame(), c.word) << Oak::KeyCodes::Name(c.key);
        Post(PlatformEvent::KeyUp(c.key));
        EXPECT_EQ(Frame(), 0);
    }
}

TEST_F(InputManager, WithNothingStoredStartAndMenuAreUnboundAndNothingIsWritten)
{
    OakInputBinding& binding = *OakInputManager::InputBinding();
    EXPECT_EQ(binding.GetKeyBind(OakInputBinding::Channel::Start), 0);
    EXPECT_EQ(binding.GetKeyBind(OakInputBinding::Channel::Menu), 0);
    // Reading the two unset bindings must not store them, so the preference is still missing after
    // the calls above.
    EXPECT_FALSE(Oak::Application::Preferences().HasKey("CONTROLBIND_START"));
    // A key code of 0 from the platform is no key at all.
    Post(PlatformEvent::KeyDown(0));
    EXPECT_EQ(Frame(), 0);
    // Start and Menu are both bound to 0, the number of the key just posted. Were 0 treated as a
    // real key, Start would read as held and Menu would queue its click event.
    EXPECT_FALSE(binding.GetKey(OakInputBinding::Channel::Start));
    EXPECT_FALSE(binding.GetKeyDown(OakInputBinding::Channel::Menu));
    EXPECT_EQ(EventManager::Instance()->QueuedEventCount(), 0u);
}

TEST_F(InputManager, EscapeOrTheMenuBindingRaisesTheMenuClickAndSetsNoBit)
{
    std::vector<std::int32_t> clicks;
    struct Listener {
        std::vector<std::int32_t>* clicks;
        void OnClick(std::int32_t value) { clicks->push_back(value); }
    } listener{&clicks};
    // The delegate refers to the local listener, so it has to be removed before the test ends; an
    // equal one, built from the same object and method, does that below.
    EventManager::Instance()->StartListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(&listener, &Listener::OnClick));

    Post(PlatformEvent::KeyDown(static_cast<int>(KeyCode::Escape)));
    EXPECT_EQ(Frame(), 0);
    // Held down, it raises nothing more.
    host.RunFrames(2);
    EXPECT_THAT(clicks, testing::ElementsAre(1));

    OakInputManager::InputBinding()->SetKeyBind(OakInputBinding::Channel::Menu, static_cast<int>(KeyCode::F1));
    Post(PlatformEvent::KeyDown(static_cast<int>(KeyCode::F1)));
    EXPECT_EQ(Frame(), 0);
    host.RunFrames(1);
    EXPECT_THAT(clicks, testing::ElementsAre(1, 1));
    EventManager::Instance()->StopListening(EventIndex::MENU_BUTTON_CLICK, IntParamEvent(&listener, &Listener::OnClick));
}

// One axis event holds Up, value 16, for three frames. GetInput follows the word itself, while
// GetInputDown and GetInputUp are true only in the frame where the bit differs from the frame
// before.
TEST_F(InputManager, AChangeOfTheWordShowsAsDownOrUpForOneFrameOnly)
{
    Post(PlatformEvent::Axis("Axis6", -1.0f));
    std::vector<bool> down;
    std::vector<bool> held;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Frame(), 16);
        down.push_back(OakInputManager::GetInputDown(Channel::Up));
        held.push_back(OakInputManager::GetInput(Channel::Up));
        EXPECT_FALSE(OakInputManager::GetInputUp(Channel::Up));
    }
    EXPECT_THAT(down, testing::ElementsAre(true, false, false));
    EXPECT_THAT(held, testing::ElementsAre(true, true, true));
    // Several bits at once: down when the first of them is set.
    EXPECT_FALSE(OakInputManager::GetInputDown(Channel::Up | Channel::Down));

    Post(PlatformEvent::Axis("Axis6", 0.0f));
    Frame();
    EXPECT_TRUE(OakInputManager::GetInputUp(Channel::Up));
    EXPECT_FALSE(OakInputManager::GetInput(Channel::Up));
    Frame();
    EXPECT_FALSE(OakInputManager::GetInputUp(Channel::Up));
}

TEST_F(InputManager, ATouchGroupIsRegisteredOnceAndRemovedCleanly)
{
    Oak::GameObject& object = host.Scenes().GetSceneByName("Input")->CreateGameObject("Touch");
    auto& group = object.AddComponent<OakTouchInputGroup>();
    host.RunFrames(1);
    EXPECT_EQ(OakInputManager::TouchGroupCount(), 1u) << "a group registers when it starts";
    // The group has already registered itself, so this second call with the same pointer must
    // leave the count at 1.
    OakInputManager::RegisterTouchGroup(&group);
    EXPECT_EQ(OakInputManager::TouchGroupCount(), 1u);
    Oak::Component::Destroy(&object);
    host.RunFrames(1);
    EXPECT_EQ(OakInputManager::TouchGroupCount(), 0u) << "a destroyed group leaves";
}

// No scene is loaded, so there is no manager: the binding is null, the word is 0, and registering
// or removing a null group changes nothing.
TEST(InputManagerAbsent, TheStaticOperationsAnswerNothing)
{
    Oak::TestHost host;
    host.RunFrames(1);
    EXPECT_EQ(OakInputManager::InputBinding(), nullptr);
    EXPECT_EQ(OakInputManager::GetLibretroFrame(), 0);
    EXPECT_FALSE(OakInputManager::GetInput(Channel::B));
    EXPECT_FALSE(OakInputManager::GetInputUp(Channel::B));
    OakInputManager::RemoveTouchGroup(nullptr);
    OakInputManager::RegisterTouchGroup(nullptr);
    EXPECT_EQ(OakInputManager::TouchGroupCount(), 0u);
}

TEST_F(InputManager, RandomInputReplacesAllInputByPressesOfTheRightOdds)
{
    constexpr int FRAMES = 3000;
    OakInputManager& manager = *host.Scenes().GetSceneByName("Input")->Find("InputManager")->GetComponent<OakInputManager>();
    manager.SetRandomInput(true);
    // Held all along, yet it does not count.
    Post(PlatformEvent::KeyDown(Button(0)));
    std::array<int, 16> counts{};
    for (int frame = 0; frame < FRAMES; ++frame) {
        std::uint16_t word = Frame();
        for (int bit = 0; bit < 16; ++bit) {
            counts[bit] += (word >> bit) & 1;
        }
    }
    // Far more than five standard deviations each way.
    for (Channel often : {Channel::Left, Channel::Right, Channel::Up, Channel::Down, Channel::A, Channel::B, Channel::X, Channel::Y,
                          Channel::R1, Channel::L1}) {
        // Each channel is a single bit, so its number of trailing zeros is its index in counts:
        // Up, 16, gives 4.
        int bit = std::countr_zero(Bits(often));
        // The count must lie between 750 and 1250 of 3000 frames, a range centred on one frame in
        // three. At those odds the standard deviation is about 26 presses, so chance alone will
        // hardly fail the test.
        EXPECT_GT(counts[bit], FRAMES / 4) << "bit " << bit;
        EXPECT_LT(counts[bit], FRAMES * 5 / 12) << "bit " << bit;
    }
    for (Channel rarely : {Channel::Start, Channel::Select}) {
        int bit = std::countr_zero(Bits(rarely));
        EXPECT_GT(counts[bit], 5) << "bit " << bit;
        EXPECT_LT(counts[bit], 80) << "bit " << bit;
    }
    for (Channel never : {Channel::L2, Channel::R2, Channel::L3, Channel::R3}) {
        EXPECT_EQ(counts[std::countr_zero(Bits(never))], 0);
    }

    manager.SetRandomInput(false);
    EXPECT_EQ(Frame(), Word({Channel::B})) << "the held button counts again";
    // This static switch turns the mode on although the manager's own setting is off. It is set
    // back so that it does not reach past this test.
    OakInputManager::ForceRandomInput(true);
    EXPECT_TRUE(manager.IsRandomInput()) << "the command line's switch holds for every manager";
    OakInputManager::ForceRandomInput(false);
    EXPECT_FALSE(manager.IsRandomInput());
}

// Combining 300 frames into one word checks both halves at once: a kept button that never came up
// would leave its bit 0, and any other button pressed even once would add a bit.
TEST_F(InputManager, RandomInputCanBeKeptToSomeButtons)
{
    OakInputManager& manager = *host.Scenes().GetSceneByName("Input")->Find("InputManager")->GetComponent<OakInputManager>();
    manager.SetRandomInput(true);
    const std::uint16_t kept = Word({Channel::Up, Channel::Down, Channel::Left, Channel::Right, Channel::B, Channel::A});
    OakInputManager::SetRandomButtons(kept);
    std::uint16_t seen = 0;
    for (int frame = 0; frame < 300; ++frame) {
        seen = static_cast<std::uint16_t>(seen | Frame());
    }
    // The mask is static, so it is opened again to all 16 bits before the check.
    OakInputManager::SetRandomButtons(0xFFFF);
    EXPECT_EQ(seen, kept) << "each kept button pressed at times, no other ever";
}
