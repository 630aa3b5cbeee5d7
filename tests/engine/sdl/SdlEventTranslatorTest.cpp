/*
 * Feeds hand-made SDL events, and events from virtual gamepads, through a translator and compares
 * the platform events that come out as short lines of text. Keyboard, mouse, touch and window
 * tests build the SDL structures themselves and pass them straight in, while the gamepad tests
 * change a virtual pad and then drain SDL's own queue. The translator remembers what is held
 * between calls, so within one test the order of the steps matters and later expectations rest on
 * earlier input. Each test starts with a fresh translator, but the screen size is shared by the
 * whole program and has to be put back.
 */
#include "engine/Input.h"
#include "engine/KeyCode.h"
#include "engine/Screen.h"
#include "engine/sdl/SdlEventTranslator.h"
#include "engine/sdl/SdlKeyboardLayout.h"

#include <SDL.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

using Oak::PlatformEvent;
using Oak::SdlEventTranslator;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// One line per platform event, easy to compare.
std::string Describe(const PlatformEvent& event)
{
    using Type = PlatformEvent::Type;
    // Rounds before the cast, so that float noise doesn't reach the comparison: an axis at -16384
    // of 32767 is about -50.002 percent and reads "-50".
    auto number = [](float value) { return std::to_string(static_cast<int>(std::lround(value))); };
    switch (event.type) {
    case Type::KeyDown: return "down " + Oak::KeyCodes::Name(event.key);
    case Type::KeyUp: return "up " + Oak::KeyCodes::Name(event.key);
    case Type::Axis: return event.axis + " " + number(event.value * 100) + "%";
    case Type::PointerDown: return "pointer " + std::to_string(event.pointerId) + " down " + number(event.x) + "," + number(event.y);
    case Type::PointerMove: return "pointer " + std::to_string(event.pointerId) + " move " + number(event.x) + "," + number(event.y);
    case Type::PointerUp: return "pointer " + std::to_string(event.pointerId) + " up " + number(event.x) + "," + number(event.y);
    case Type::FocusGained: return "focus";
    case Type::FocusLost: return "no focus";
    case Type::Quit: return "quit";
    case Type::Hover: return "hover " + number(event.x) + "," + number(event.y);
    case Type::Wheel: return "wheel " + number(event.value);
    case Type::TextInput: return "text " + event.text;
    // A composition carries its caret position in the key field, so here the number is a place in
    // the text and not a key code.
    case Type::TextComposition: return "composing " + event.text + " at " + std::to_string(event.key);
    }
    // Reached only by a type with no case above. The switch has no default, which lets a compiler
    // warn when a new type is left out.
    return "?";
}

// SDL_Event is a union whose members all begin with the type, so event.type and event.key.type are
// the same storage. The place is the physical key and the symbol is what the layout types there;
// tests pass them apart to imitate other layouts.
SDL_Event Key(bool down, SDL_Scancode place, SDL_Keycode symbol, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = place;
    event.key.keysym.sym = symbol;
    return event;
}

// Coordinates are in window units counted from the top left, as SDL gives them. The default for
// which is an ordinary mouse; SDL_TOUCH_MOUSEID marks a mouse event that SDL made out of a touch.
SDL_Event MouseButton(bool down, Uint8 button, int x, int y, Uint32 which = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.type = event.type;
    event.button.which = which;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The button state in the event stays zero, even for a drag. A test that expects a pointer move
// therefore relies on the translator remembering the left button's earlier press.
SDL_Event MouseMotion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y counted from the top.
// SDL_MOUSE_TOUCHID as the device marks a touch that SDL made out of the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1)
{
    SDL_Event event{};
    event.type = type;
    event.tfinger.type = type;
    event.tfinger.touchId = device;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

class SdlEvents : public testing::Test {
protected:
    // Where the mouse hovers is left out unless asked for.
    std::vector<std::string> Translate(std::initializer_list<SDL_Event> events, bool withHover = false)
    {
        // One list collects the output of all the events, so the result shows the order both
        // within an event and between events. What is held stays in the translator for the next
        // call in the same test.
        std::vector<PlatformEvent> translated;
        for (const SDL_Event& event : events) {
            translator.Translate(event, translated);
        }
        std::vector<std::string> lines;
        for (const PlatformEvent& event : translated) {
            if (withHover || event.type != PlatformEvent::Type::Hover) {
                lines.push_back(Describe(event));
            }
        }
        return lines;
    }

    SdlEventTranslator translator;
};

} // namespace

TEST_F(SdlEvents, KeysTakeTheCodeOfWhatTheyTypeAndIgnoreRepeats)
{
    // The middle event is a repeat of the held key and adds no second "down".
    EXPECT_THAT(Translate({Key(true, SDL_SCANCODE_SPACE, SDLK_SPACE), Key(true, SDL_SCANCODE_SPACE, SDLK_SPACE, true),
                           Key(false, SDL_SCANCODE_SPACE, SDLK_SPACE)}),
                ElementsAre("down Space", "up Space"));
    struct Case {
        SDL_Scancode place;
        SDL_Keycode symbol;
        const char* name;
    };
    // None of these places stands in for a gamepad button, so each press and each release gives
    // exactly one line. In the last row the symbol 0xE9, the letter é, has no key code of its own,
    // and the place decides: Alpha2.
    const Case cases[] = {
        {SDL_SCANCODE_M, SDLK_m, "M"},
        {SDL_SCANCODE_5, SDLK_5, "Alpha5"},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "Escape"},
        {SDL_SCANCODE_F5, SDLK_F5, "F5"},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "KeypadEnter"},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, "LeftShift"},
        {SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, "Escape"},
        // A French layout: what the key types counts, else what a US layout types there.
        {SDL_SCANCODE_SEMICOLON, SDLK_m, "M"},
        {SDL_SCANCODE_2, 0xE9, "Alpha2"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Translate({Key(true, c.place, c.symbol), Key(false, c.place, c.symbol)}),
                    ElementsAre(std::string("down ") + c.name, std::string("up ") + c.name));
    }
    // A key without a key code is dropped on the way down and on the way up.
    EXPECT_THAT(Translate({Key(true, SDL_SCANCODE_F24, SDLK_F24), Key(false, SDL_SCANCODE_F24, SDLK_F24)}), IsEmpty());
}

TEST_F(SdlEvents, SomeKeysStandInForGamepadButtonsByTheirPlace)
{
    struct Case {
        SDL_Scancode place;
        SDL_Keycode symbol;
        const char* key;
        const char* button;
    };
    // The first name follows the symbol and the second follows the place, which is why the last
    // row pairs A with the button that Q has on a US layout.
    const Case cases[] = {
        {SDL_SCANCODE_Z, SDLK_z, "Z", "JoystickButton0"},          {SDL_SCANCODE_X, SDLK_x, "X", "JoystickButton1"},
        {SDL_SCANCODE_A, SDLK_a, "A", "JoystickButton2"},          {SDL_SCANCODE_S, SDLK_s, "S", "JoystickButton3"},
        {SDL_SCANCODE_W, SDLK_w, "W", "JoystickButton4"},          {SDL_SCANCODE_Q, SDLK_q, "Q", "JoystickButton5"},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, "Return", "JoystickButton8"},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "Backspace", "JoystickButton11"},
        // On a French layout the key in Q's place types A and still stands in for button 5.
        {SDL_SCANCODE_Q, SDLK_a, "A", "JoystickButton5"},
    };
    // The key's own event comes before the button's, for the press and for the release alike. Each
    // case lets go again, so the next one starts with nothing held.
    for (const Case& c : cases) {
        EXPECT_THAT(Translate({Key(true, c.place, c.symbol), Key(false, c.place, c.symbol)}),
                    ElementsAre(std::string("down ") + c.key, std::string("down ") + c.button, std::string("up ") + c.key,
                                std::string("up ") + c.button));
    }
}

TEST_F(SdlEvents, ThePlayerIsToldWhichKeyStandsInForAPadButton)
{
    using Oak::KeyCode;
    using Oak::SdlKeyboardLayout;
    // This is the lookup in the other direction, from a button number to its key: 0 gives Z, just
    // as Z gives JoystickButton0 above.
    EXPECT_EQ(SdlKeyboardLayout::StandInKey(0), KeyCode::Z);
    EXPECT_EQ(SdlKeyboardLayout::StandInKey(3), KeyCode::S);
    EXPECT_EQ(SdlKeyboardLayout::StandInKey(8), KeyCode::Return);
    EXPECT_EQ(SdlKeyboardLayout::StandInKey(11), KeyCode::Backspace);
    for (int button : {-1, 6, 7, 12, 19, 400}) {
        EXPECT_EQ(SdlKeyboardLayout::StandInKey(button), KeyCode::None) << button;
    }
}

TEST_F(SdlEvents, TheArrowKeysDriveTheDirectionalAxes)
{
    // The three calls share one state. Left alone is -100, right pressed as well adds 100 and
    // gives 0, and letting go of left leaves 100. Horizontal is sent after Axis5 with the same
    // value.
    EXPECT_THAT(Translate({Key(true, SDL_SCANCODE_LEFT, SDLK_LEFT)}), ElementsAre("down LeftArrow", "Axis5 -100%", "Horizontal -100%"));
    EXPECT_THAT(Translate({Key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT)}), ElementsAre("down RightArrow", "Axis5 0%", "Horizontal 0%"));
    EXPECT_THAT(Translate({Key(false, SDL_SCANCODE_LEFT, SDLK_LEFT)}), ElementsAre("up LeftArrow", "Axis5 100%", "Horizontal 100%"));
    // Up is the negative end of Axis6. No named axis accompanies it, unlike Axis5 with Horizontal.
    EXPECT_THAT(Translate({Key(true, SDL_SCANCODE_UP, SDLK_UP), Key(true, SDL_SCANCODE_DOWN, SDLK_DOWN), Key(false, SDL_SCANCODE_UP, SDLK_UP)}),
                ElementsAre("down UpArrow", "Axis6 -100%", "down DownArrow", "Axis6 0%", "up UpArrow", "Axis6 100%"));
}

TEST_F(SdlEvents, TheMouseIsOnePointerWhileItsLeftButtonIsDown)
{
    EXPECT_THAT(Translate({MouseMotion(5, 5)}), IsEmpty()) << "no pointer while hovering";
    // The platform's y counts from the bottom of a screen 720 high, so 50 from the top becomes
    // 670. The key event comes before the pointer's, on the press and on the release.
    EXPECT_THAT(Translate({MouseButton(true, SDL_BUTTON_LEFT, 100, 50), MouseMotion(110, 60), MouseButton(false, SDL_BUTTON_LEFT, 120, 70)}),
                ElementsAre("down Mouse0", "pointer -1 down 100,670", "pointer -1 move 110,660", "up Mouse0", "pointer -1 up 120,650"));
    // Other buttons are keys without a pointer, so a right click gives no "pointer" lines.
    EXPECT_THAT(Translate({MouseButton(true, SDL_BUTTON_RIGHT, 1, 1), MouseButton(false, SDL_BUTTON_RIGHT, 1, 1)}),
                ElementsAre("down Mouse1", "up Mouse1"));
    // The finger itself arrives as a finger event. Taking this copy too would report one touch
    // twice.
    EXPECT_THAT(Translate({MouseButton(true, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID)}), IsEmpty()) << "SDL's copy of a touch";
    // A window of half the screen's pixels, as on a high-density display.
    translator.SetWindowSize(640, 360);
    // Window units are scaled to screen pixels before y is turned over: 100 * 2 = 200 across, and
    // 720 - 50 * 2 = 620 up.
    EXPECT_THAT(Translate({MouseButton(true, SDL_BUTTON_LEFT, 100, 50)}), ElementsAre("down Mouse0", "pointer -1 down 200,620"));
}

TEST_F(SdlEvents, TheMouseReportsWhereItHoversTheWheelAndTypedOrComposedText)
{
    EXPECT_THAT(Translate({MouseMotion(5, 5)}, true), ElementsAre("hover 5,715")) << "a hover, but no pointer";
    // With the button down each mouse event gives a hover as well as a pointer event, the hover
    // first, so the position is known before the press or move is handled.
    EXPECT_THAT(Translate({MouseButton(true, SDL_BUTTON_LEFT, 100, 50), MouseMotion(110, 60)}, true),
                ElementsAre("down Mouse0", "hover 100,670", "pointer -1 down 100,670", "hover 110,660", "pointer -1 move 110,660"));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    // SDL marks a wheel as flipped when the system reverses the scrolling direction; the
    // translator negates such a value, so the same 2 arrives as -2.
    SDL_Event flipped = wheel;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_THAT(Translate({wheel, flipped}), ElementsAre("wheel 2", "wheel -2"));

    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // SDL keeps the text in a fixed array inside the event. snprintf keeps within its size and
    // ends it with a zero.
    std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", "zoë");
    SDL_Event composing{};
    composing.type = SDL_TEXTEDITING;
    std::snprintf(composing.edit.text, sizeof(composing.edit.text), "%s", "にほ");
    // The position counts characters, not bytes: 2 is the end of these two characters, which take
    // six bytes in UTF-8.
    composing.edit.start = 2;
    EXPECT_THAT(Translate({typed, composing}), ElementsAre("text zoë", "composing にほ at 2"));
}

TEST_F(SdlEvents, TouchesArePointersOnTheScreenWithIdsNotReusedAtOnce)
{
    // The fractions are easy to check on this size: 0.25 * 1000 = 250 across, and (1 - 0.2) * 500
    // = 400 up from the bottom.
    Oak::Screen::SetSize(1000, 500);
    // SDL's finger 71 is pointer 0 until it lifts. When the same finger comes down again it
    // becomes pointer 2, not 0, so a new touch can't be taken for the one that just ended; finger
    // 72 keeps pointer 1 throughout.
    EXPECT_THAT(Translate({Finger(SDL_FINGERDOWN, 71, 0.25f, 0.2f), Finger(SDL_FINGERDOWN, 72, 0.5f, 0.5f),
                           Finger(SDL_FINGERMOTION, 71, 0.3f, 0.2f), Finger(SDL_FINGERUP, 71, 0.3f, 0.2f),
                           Finger(SDL_FINGERDOWN, 71, 0.1f, 0.9f), Finger(SDL_FINGERUP, 72, 0.5f, 0.5f)}),
                ElementsAre("pointer 0 down 250,400", "pointer 1 down 500,250", "pointer 0 move 300,400", "pointer 0 up 300,400",
                            "pointer 2 down 100,50", "pointer 1 up 500,250"));
    // Finger 99 moves without having come down, so it has no pointer to move.
    EXPECT_THAT(Translate({Finger(SDL_FINGERMOTION, 99, 0.1f, 0.1f), Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f, SDL_MOUSE_TOUCHID)}), IsEmpty())
        << "an unknown finger, and SDL's copy of the mouse";
    // The size is static and outlives this test. The checks above are EXPECT and not ASSERT, so
    // this line is reached even when one of them fails.
    Oak::Screen::SetSize(Oak::Screen::DEFAULT_WIDTH, Oak::Screen::DEFAULT_HEIGHT);
}

TEST_F(SdlEvents, QuitPassesThroughAndTheBackgroundIsAMinimisedOrHiddenWindowNotALostKeyboard)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto window = [](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        return event;
    };
    auto app = [](Uint32 type) {
        SDL_Event event{};
        event.type = type;
        return event;
    };
    EXPECT_THAT(Translate({window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_MOVED), window(SDL_WINDOWEVENT_FOCUS_GAINED)}),
                IsEmpty())
        << "another window taking the keyboard is not the background";
    // Eight events give eight lines in order. Maximising reports "focus" although showing the
    // window has just done so: the translator passes repeats on, and whoever receives them has to
    // bear a second one.
    EXPECT_THAT(Translate({window(SDL_WINDOWEVENT_MINIMIZED), window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_HIDDEN),
                           window(SDL_WINDOWEVENT_SHOWN), window(SDL_WINDOWEVENT_MAXIMIZED), app(SDL_APP_DIDENTERBACKGROUND),
                           app(SDL_APP_DIDENTERFOREGROUND), quit}),
                ElementsAre("no focus", "focus", "no focus", "focus", "focus", "no focus", "focus", "quit"));
}

namespace {

// SDL's game controller subsystem with gamepads that the test plugs in and pulls out.
class SdlSession {
public:
    // SDL_Init answers 0 for success. A constructor can't use ASSERT, so the result is kept for
    // the fixture's SetUp to check.
    SdlSession() { m_ok = SDL_Init(SDL_INIT_GAMECONTROLLER) == 0; }
    ~SdlSession() { SDL_Quit(); }
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

// A change to a virtual pad takes effect when SDL next pumps its events, so tests press or push
// first and then call Poll. What Poll translates also goes into input; events that a test hands to
// the translator itself do not.
class SdlGamepads : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Ok()) << SDL_GetError(); }

    // Plugs in a gamepad; answers its instance id.
    SDL_JoystickID PlugIn()
    {
        // The numbers are those of axes, buttons and hats. There are no hats because the
        // directional pad counts among the controller's buttons.
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        // A device index shifts as other pads come and go, while the instance id stays with this
        // pad, so the tests keep the id.
        return SDL_JoystickGetDeviceInstanceID(index);
    }

    void PullOut(SDL_JoystickID id)
    {
        // SDL detaches by index, so the id is looked up again. The count is read anew in each
        // round, which keeps the loop within range after a pad has gone.
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id) {
                SDL_JoystickDetachVirtual(index);
            }
        }
    }

    void Press(SDL_JoystickID id, SDL_GameControllerButton button, bool down)
    {
        // SDL finds a joystick by instance id only once it is open. The fixture doesn't open pads;
        // the translator does so when it meets the arrival event, so a Poll has to come between
        // PlugIn and the first Press or Push.
        SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(id), button, down ? 1 : 0);
    }

    void Push(SDL_JoystickID id, SDL_GameControllerAxis axis, Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(id), axis, value);
    }

    // A virtual gamepad's triggers are full-range axes, which SDL maps onto 0 to 32767.
    void Pull(SDL_JoystickID id, SDL_GameControllerAxis trigger, float travel)
    {
        // Travel runs from 0 to 1 and covers the whole signed range: 0 gives -32768, 0.6 gives
        // 6553 and 1 gives 32767. Anything beyond 0 to 1 would not fit a Sint16.
        Push(id, trigger, static_cast<Sint16>(std::lround(travel * 65535.0f - 32768.0f)));
    }

    // What the translator makes of the events SDL has queued.
    std::vector<std::string> Poll()
    {
        std::vector<PlatformEvent> translated;
        SDL_Event event;
        // Empties the queue, so the next call reports only what happens after this one.
        while (SDL_PollEvent(&event)) {
            translator.Translate(event, translated);
        }
        std::vector<std::string> lines;
        for (const PlatformEvent& platformEvent : translated) {
            lines.push_back(Describe(platformEvent));
            input.Apply(platformEvent);
        }
        return lines;
    }

    // Declared before the translator: SDL is started before the translator is built, and shut down
    // after the translator is destroyed.
    SdlSession session;
    SdlEventTranslator translator;
    Oak::Input input;
};

} // namespace

TEST_F(SdlGamepads, ButtonsComeInTheirFixedOrder)
{
    SDL_JoystickID pad = PlugIn();
    // Lets the translator meet the new pad and throws away whatever the arrival itself produced.
    Poll();
    ASSERT_EQ(translator.GamepadCount(), 1);
    struct Case {
        SDL_GameControllerButton button;
        const char* code;
    };
    // The numbers follow the engine's order, not SDL's: the right shoulder is 4 and the left is 5,
    // while SDL numbers the left one first. 6 and 7 are missing here because the triggers are axes
    // in SDL.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "JoystickButton0"},          {SDL_CONTROLLER_BUTTON_B, "JoystickButton1"},
        {SDL_CONTROLLER_BUTTON_X, "JoystickButton2"},          {SDL_CONTROLLER_BUTTON_Y, "JoystickButton3"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "JoystickButton4"}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "JoystickButton5"},
        {SDL_CONTROLLER_BUTTON_START, "JoystickButton8"},      {SDL_CONTROLLER_BUTTON_LEFTSTICK, "JoystickButton9"},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "JoystickButton10"}, {SDL_CONTROLLER_BUTTON_BACK, "JoystickButton11"},
        {SDL_CONTROLLER_BUTTON_MISC1, "JoystickButton13"},
        {SDL_CONTROLLER_BUTTON_PADDLE1, "JoystickButton14"},   {SDL_CONTROLLER_BUTTON_PADDLE4, "JoystickButton17"},
    };
    for (const Case& c : cases) {
        Press(pad, c.button, true);
        EXPECT_THAT(Poll(), ElementsAre(std::string("down ") + c.code));
        Press(pad, c.button, false);
        EXPECT_THAT(Poll(), ElementsAre(std::string("up ") + c.code));
    }
    // The triggers press buttons 6 and 7 past half way, and let go well below it.
    Pull(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.6f);
    EXPECT_THAT(Poll(), ElementsAre("down JoystickButton6"));
    // 0.4 is below the half that pressed the button but above the point where it lets go, so
    // nothing is sent. The gap keeps a trigger resting near half way from flickering.
    Pull(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.4f);
    EXPECT_THAT(Poll(), IsEmpty());
    Pull(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.1f);
    EXPECT_THAT(Poll(), ElementsAre("up JoystickButton6"));
    Pull(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
    EXPECT_THAT(Poll(), ElementsAre("down JoystickButton7"));
}

TEST_F(SdlGamepads, TheStickAndThePadDriveTheAxesTogetherWithTheArrowKeys)
{
    SDL_JoystickID pad = PlugIn();
    Poll();
    Push(pad, SDL_CONTROLLER_AXIS_LEFTX, -16384);
    Push(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    // The stick's x goes to Axis1 and to Horizontal, its y to Axis2 alone. Down is positive, as in
    // SDL.
    EXPECT_THAT(Poll(), ElementsAre("Axis1 -50%", "Horizontal -50%", "Axis2 100%"));
    Press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    // The stick still holds Horizontal at -50, yet the pad's 100 is reported as it is: the
    // stronger push wins and the two are not added to 50.
    EXPECT_THAT(Poll(), ElementsAre("Axis5 100%", "Horizontal 100%"));
    Press(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_THAT(Poll(), ElementsAre("Axis6 -100%"));
    // The arrow keys pushed as far: the reading stays; let go of the pad and they hold it.
    std::vector<PlatformEvent> events;
    translator.Translate(Key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT), events);
    EXPECT_EQ(events.size(), 1u) << "only the key itself";
    Press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    Press(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    // Axis5 sends nothing, since the right arrow still holds it at 100. Nothing else holds Axis6,
    // which returns to 0.
    EXPECT_THAT(Poll(), ElementsAre("Axis6 0%"));
    Push(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    Push(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    // Horizontal is absent because the arrow key keeps it at 100 whatever the stick does.
    EXPECT_THAT(Poll(), ElementsAre("Axis1 0%", "Axis2 0%"));
}

TEST_F(SdlGamepads, GamepadsComeAndGoAndLetGoOfWhatTheyHeld)
{
    SDL_JoystickID first = PlugIn();
    SDL_JoystickID second = PlugIn();
    Poll();
    ASSERT_EQ(translator.GamepadCount(), 2);
    // The same button on two pads, and a key that stands in for it: one key code, held
    // until the last of them lets go.
    Press(first, SDL_CONTROLLER_BUTTON_A, true);
    // The second pad becomes another holder of a code that is already down, so Poll below reports
    // a single press.
    Press(second, SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_THAT(Poll(), ElementsAre("down JoystickButton0"));
    Push(second, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_THAT(Poll(), ElementsAre("Axis1 100%", "Horizontal 100%"));
    std::vector<PlatformEvent> events;
    // Z is now the third holder of JoystickButton0. This event goes to the translator alone and is
    // not applied to input.
    translator.Translate(Key(true, SDL_SCANCODE_Z, SDLK_z), events);
    Press(first, SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_THAT(Poll(), IsEmpty());

    PullOut(second);
    // Pulling out the pad centres its stick and gives up its hold on button A. No "up" appears
    // because Z remains as a holder.
    EXPECT_THAT(Poll(), ElementsAre("Axis1 0%", "Horizontal 0%"));
    EXPECT_EQ(translator.GamepadCount(), 1);
    EXPECT_TRUE(input.GetKey(Oak::KeyCode::JoystickButton0)) << "Z still holds it";
    events.clear();
    translator.Translate(Key(false, SDL_SCANCODE_Z, SDLK_z), events);
    // Z's own release comes first and the button's second, now that its last holder has let go.
    // 330 is the code of JoystickButton0.
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back().type, PlatformEvent::Type::KeyUp);
    EXPECT_EQ(events.back().key, 330);

    // Plugged in again, a pad works at once.
    SDL_JoystickID again = PlugIn();
    Poll();
    EXPECT_EQ(translator.GamepadCount(), 2);
    Press(again, SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_THAT(Poll(), ElementsAre("down JoystickButton1"));
    // Both pads go before the next Poll, which handles the two departures together. B is still
    // down on the first of them.
    PullOut(again);
    PullOut(first);
    Poll();
    EXPECT_EQ(translator.GamepadCount(), 0);
    // Poll has applied the release to input. JoystickButton0 would still read as held here,
    // because its release above went into events and not into input.
    EXPECT_FALSE(input.GetKey(Oak::KeyCode::JoystickButton1)) << "a pad pulled out with a button down lets go of it";
}
