/*
 * Drives one screen of UI controls through a single scripted journey with mouse, keyboard and
 * gamepad, and checks both control state and drawn pixels. Mouse and key input goes out through
 * the xdotool program and comes back as X events, so those steps poll with RunUntil. Pad input is
 * set inside SDL, so PadTap can run a fixed number of frames instead. Pictures come from Shot, and
 * PixelAt and RingShows read colours out of them. The steps share the current selection and the
 * click log, so each one depends on those before it.
 */
#include "engine/Application.h"
#include "engine/CanvasGroup.h"
#include "engine/Input.h"
#include "engine/Image.h"
#include "engine/ScreenSpace.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiBuilder.h"
#include "tests/support/Process.h"
#include "tests/support/SdlFixture.h"

#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

using Oak::Vector2;

namespace {

// The size is also the basis of the y flips in MouseTo and PixelAt, which take one screen unit as
// one window pixel.
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// A screen holding every control, in a window of the reference size, driven by real X
// input (xdotool) and a virtual SDL gamepad.
class ToolkitOnScreen : public KestrelTest::SdlFixture {
protected:
    ToolkitOnScreen() : SdlFixture(WIDTH, HEIGHT) {}

    // The layout is part of the test: Quit lies right of Play, with the toggle, drop-down and
    // field below in that order, and the arrow and d-pad steps follow it. Focus comes last because
    // xdotool sends its keys to whichever window holds it.
    void SetUp() override
    {
        const Oak::Theme& theme = Oak::Theme::Current();
        Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(Main(), "Canvas");
        Oak::GameObject& back = canvas.CreateChild("Background");
        back.GetRectTransform().Fill();
        back.AddComponent<Oak::Image>().SetColor(theme.background);

        Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(canvas, "Controls", {600, 640});
        panel.GetRectTransform().anchoredPosition = {-300, 0};
        Oak::Text& title = Oak::UiBuilder::CreateText(panel, "Title", "Every control", theme.titleSize, {520, 60}, true);
        title.GetRectTransform().anchoredPosition = {0, 270};
        play = &Place(Oak::UiBuilder::CreateButton(panel, "Play", "Play", {240, 64}), {-130, 180});
        quit = &Place(Oak::UiBuilder::CreateButton(panel, "Quit", "Quit", {240, 64}), {130, 180});
        classics = &Place(Oak::UiBuilder::CreateToggle(panel, "Classics", "Classics only", {500, 64}), {0, 90});
        roots = &Place(Oak::UiBuilder::CreateDropdown(panel, "Roots", {500, 64}), {0, 0});
        roots->AddOptions(std::vector<std::string>{"/home", "/media/usb", "/mnt"});
        name = &Place(Oak::UiBuilder::CreateInputField(panel, "Name", "Your name", {500, 64}), {0, -90});
        name->SetCharacterLimit(12);
        status = &Oak::UiBuilder::CreateText(panel, "Status", "", theme.smallSize, {520, 40});
        status->GetRectTransform().anchoredPosition = {0, -270};
        status->Style().color = theme.textDim;
        for (Oak::Button* button : {play, quit}) {
            // Captures the pointer by value, since the loop variable is gone by the time a click
            // arrives. Each click appends a name and a space, so Play then Quit reads "Play Quit
            // ".
            button->OnClick().Add([this, button] { clicks += button->GetGameObject().GetName() + " "; });
        }

        list = &Oak::UiBuilder::CreateScrollView(canvas, "List", {420, 420});
        list->GetRectTransform().anchoredPosition = {330, 90};
        Oak::GameObject& content = *list->GetContent();
        // Twelve rows of 64 with gaps of 8 make 12 * 72 + 8 = 872, taller than the view's 420, so
        // there is something to scroll.
        content.GetRectTransform().sizeDelta.y = 12 * 72.0f + 8;
        for (int i = 0; i < 12; ++i) {
            std::string label = "Game ";
            label += std::to_string(i + 1);
            Oak::Button& row = Oak::UiBuilder::CreateButton(content, label, label, {380, 64});
            Oak::RectTransform& rect = row.GetRectTransform();
            // Anchor and pivot both sit at the top centre, so offsets count down from the
            // content's top edge: row 0 starts at -8 and row 11 at -800, ending at -864 with 8 to
            // spare.
            rect.anchorMin = rect.anchorMax = {0.5f, 1.0f};
            rect.pivot = {0.5f, 1.0f};
            rect.anchoredPosition = {0, -8.0f - 72.0f * static_cast<float>(i)};
        }

        // White at half alpha over the background, to read back.
        Oak::GameObject& faded = canvas.CreateChild("Faded");
        Oak::RectTransform& fadedRect = faded.GetRectTransform();
        // Measured from the lower left, the image covers x 900 to 1240 and y 40 to 160, which
        // takes in the point (1200, 60) the test reads back.
        fadedRect.anchorMin = fadedRect.anchorMax = fadedRect.pivot = {0.0f, 0.0f};
        fadedRect.anchoredPosition = {900, 40};
        fadedRect.sizeDelta = {340, 120};
        faded.AddComponent<Oak::CanvasGroup>().SetAlpha(0.5f);
        faded.AddComponent<Oak::Image>();
        Oak::Text& note = Oak::UiBuilder::CreateText(faded, "Note", "Half faded", theme.bodySize, {300, 40});
        note.Style().color = Oak::Color::Black();
        note.GetRectTransform().anchoredPosition = {0, 30};

        RunFrames(2);
        FocusWindow();
    }

    // Returns the same control it was given, so SetUp can create, position and keep the address of
    // one in a single expression.
    template <class T>
    T& Place(T& control, Vector2 at)
    {
        control.GetRectTransform().anchoredPosition = at;
        return control;
    }

    unsigned long WindowId()
    {
        SDL_SysWMinfo info;
        // SDL checks this version to know which struct layout the caller was built with, so it
        // must be filled in before the call.
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(Backend().Window(), &info)) << SDL_GetError();
        // The x11 member holds a window only when SDL runs on its X11 video driver.
        return static_cast<unsigned long>(info.info.x11.window);
    }

    // Returns void because ASSERT_EQ needs that; a failed assertion leaves this helper, not the
    // test that called it.
    void Xdotool(std::vector<std::string> arguments)
    {
        KestrelTest::ProcessResult result = KestrelTest::RunProgram("/usr/bin/xdotool", arguments, std::chrono::seconds(10));
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // With --sync xdotool waits until the window really has the focus, so keys sent afterwards do
    // not go elsewhere.
    void FocusWindow() { Xdotool({"windowfocus", "--sync", std::to_string(WindowId())}); }

    // Moves the mouse to a control's centre (window coordinates run down from the top).
    void MouseTo(Oak::Component& control)
    {
        Vector2 at = Oak::ScreenSpace::RectOf(control.GetGameObject()).Center();
        // A centre at y 540 from the bottom becomes 720 - 540 = 180 from the top.
        Xdotool({"mousemove", "--window", std::to_string(WindowId()), std::to_string(std::lround(at.x)),
                 std::to_string(std::lround(HEIGHT - at.y))});
    }
    // Only sends the click; the engine sees it once frames run, so callers follow with RunUntil.
    void ClickOn(Oak::Component& control)
    {
        MouseTo(control);
        Xdotool({"click", "1"});
    }
    void Key(const std::string& key) { Xdotool({"key", "--clearmodifiers", key}); }

    // Runs frames until `done` holds, for up to three seconds of real time.
    bool RunUntil(const std::function<bool()>& done)
    {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < giveUp) {
            // A frame runs before the first check, so input already waiting gets a chance to be
            // handled.
            RunFrames(1);
            if (done()) {
                return true;
            }
            // Leaves the X server and the window time to deliver events instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string Selected()
    {
        Oak::GameObject* selected = Oak::EventSystem::Current().GetSelectedObject();
        return selected ? selected->GetName() : "none";
    }

    // A virtual gamepad's button pressed and let go, a frame of the screen between.
    void PadTap(SDL_GameControllerButton button)
    {
        // SDL applies a virtual button's state at its next joystick update, so without frames
        // between the two calls the press would be overwritten by the release and never seen.
        SDL_JoystickSetVirtualButton(m_pad, button, 1);
        RunFrames(2);
        SDL_JoystickSetVirtualButton(m_pad, button, 0);
        RunFrames(2);
    }
    void PlugInPad()
    {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        // Kept before the next assertion, so that TearDown detaches the pad even if that one
        // fails.
        m_padIndex = index;
        RunFrames(2);
        // This lookup finds only joysticks that are already open, and nothing here opens one: the
        // pad has to be picked up during the two frames above.
        m_pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        ASSERT_NE(m_pad, nullptr);
    }
    void TearDown() override
    {
        if (m_padIndex >= 0) {
            SDL_JoystickDetachVirtual(m_padIndex);
        }
    }

    // The pixel at a screen point (y up) of a captured frame.
    static std::array<int, 3> PixelAt(const std::vector<std::uint8_t>& rgb, int width, Vector2 at)
    {
        int x = static_cast<int>(at.x);
        // Captured rows run from the top, three bytes a pixel. At 1280 wide, (1200, 60) is row 659
        // and byte (659 * 1280 + 1200) * 3. The point must lie inside the frame.
        int y = HEIGHT - 1 - static_cast<int>(at.y);
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
        return {p[0], p[1], p[2]};
    }
    // Whether the pixel just outside a control's top edge, in the middle, is the ring's colour.
    static bool RingShows(const std::vector<std::uint8_t>& rgb, int width, Oak::Component& control)
    {
        const Oak::Theme& theme = Oak::Theme::Current();
        Oak::Rect rect = Oak::ScreenSpace::RectOf(control.GetGameObject());
        // The middle of the ring's stroke: a gap of 2 and a width of 4 would sample 4 above the
        // edge.
        float outside = theme.focusRingGap + theme.focusRingWidth * 0.5f;
        std::array<int, 3> pixel = PixelAt(rgb, width, {rect.Center().x, rect.y + rect.height + outside});
        // Compares a 0 to 255 byte with a 0 to 1 colour, leaving room for blending at the edge:
        // 0.5 becomes 128 and accepts 104 to 152.
        auto near = [](int value, float wanted) { return std::abs(value - static_cast<int>(std::lround(wanted * 255.0f))) <= 24; };
        return near(pixel[0], theme.focusRing.r) && near(pixel[1], theme.focusRing.g) && near(pixel[2], theme.focusRing.b);
    }

    std::vector<std::uint8_t> Shot(const std::string& step, int& width, int& height)
    {
        std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
        // The capture's picture is named after the running test, so each step renames its own
        // before the next capture can replace it. A missing picture makes rename throw.
        std::filesystem::rename(ArtifactFolder() / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"),
                                ArtifactFolder() / ("toolkit-" + step + ".png"));
        return rgb;
    }

    // Set in SetUp to controls built under the canvas; the fixture does not delete them.
    Oak::Button* play = nullptr;
    Oak::Button* quit = nullptr;
    Oak::Toggle* classics = nullptr;
    Oak::Dropdown* roots = nullptr;
    Oak::InputField* name = nullptr;
    Oak::ScrollRect* list = nullptr;
    Oak::Text* status = nullptr;
    std::string clicks;

private:
    // Null until PlugInPad has run, which must come before any PadTap.
    SDL_Joystick* m_pad = nullptr;
    // -1 means no pad is attached, since 0 is a valid device index.
    int m_padIndex = -1;
};

} // namespace

TEST_F(ToolkitOnScreen, EveryControlAnswersTheMouseTheKeyboardAndAGamepad)
{
    // The mouse clicks Play: clicked, selected, ringed.
    ClickOn(*play);
    ASSERT_TRUE(RunUntil([this] { return clicks == "Play "; })) << clicks;
    EXPECT_EQ(Selected(), "Play");
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = Shot("1-play-selected", width, height);
    ASSERT_EQ(width, WIDTH);
    EXPECT_TRUE(RingShows(rgb, width, *play)) << "the focus ring around the selected button";
    EXPECT_FALSE(RingShows(rgb, width, *quit));
    // White at half alpha over the theme's background.
    const Oak::Color background = Oak::Theme::Current().background;
    std::array<int, 3> half = PixelAt(rgb, width, {1200, 60});
    // Half of white gives 127.5 and half of the background the rest: a channel of 0.1 expects
    // 140.25 and accepts 138 to 143.
    EXPECT_NEAR(half[0], 127.5 + background.r * 127.5, 3);
    EXPECT_NEAR(half[1], 127.5 + background.g * 127.5, 3);
    EXPECT_NEAR(half[2], 127.5 + background.b * 127.5, 3);
    int drawCalls = Gl().DrawCallsLastFrame();
    EXPECT_LE(drawCalls, 16) << "the whole screen in a few batches";
    RecordProperty("DrawCalls", drawCalls);
    std::printf("draw calls for the whole screen: %d\n", drawCalls);

    // The keyboard: right to Quit, Return clicks it.
    Key("Right");
    ASSERT_TRUE(RunUntil([this] { return Selected() == "Quit"; })) << Selected() << " focused " << Oak::Application::IsFocused() << " right held " << Oak::Input::Current().GetKey(Oak::KeyCode::RightArrow);
    Key("Return");
    ASSERT_TRUE(RunUntil([this] { return clicks == "Play Quit "; })) << clicks;

    // A gamepad: down to the toggle, the bottom face button switches it on.
    PlugInPad();
    PadTap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(Selected(), "Classics");
    PadTap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(classics->IsOn());
    // On down to the drop-down, opened, the second option chosen.
    PadTap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(Selected(), "Roots");
    PadTap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(roots->IsExpanded());
    PadTap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(Selected(), "Item 1");
    rgb = Shot("2-dropdown-open", width, height);
    Oak::GameObject* item = Main().Find("Item 1");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(RingShows(rgb, width, *item->GetComponent<Oak::Button>())) << "the ring on the option, over the list";
    PadTap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(roots->IsExpanded());
    // Values count from zero, so 1 is "/media/usb".
    EXPECT_EQ(roots->GetValue(), 1);
    // The right face button cancels an open list.
    PadTap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(roots->IsExpanded());
    PadTap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(roots->IsExpanded());
    EXPECT_EQ(roots->GetValue(), 1);

    // Text typed into the field through X's keyboard.
    ClickOn(*name);
    // Typing must wait for editing to begin, or the characters would arrive at a field not yet
    // taking them.
    ASSERT_TRUE(RunUntil([this] { return name->IsEditing(); }));
    // Six characters, well inside the field's limit of 12, so nothing is cut off.
    Xdotool({"type", "--delay", "20", "Zoe 42"});
    ASSERT_TRUE(RunUntil([this] { return name->GetText() == "Zoe 42"; })) << name->GetText();
    Key("BackSpace");
    ASSERT_TRUE(RunUntil([this] { return name->GetText() == "Zoe 4"; })) << name->GetText();
    Key("Return");
    ASSERT_TRUE(RunUntil([this] { return !name->IsEditing(); }));
    EXPECT_EQ(name->GetText(), "Zoe 4");

    // The wheel over the list scrolls it.
    MouseTo(*list);
    // X reports the wheel as buttons, and 5 is one notch down.
    Xdotool({"click", "--repeat", "3", "5"});
    ASSERT_TRUE(RunUntil([this] { return list->GetVerticalNormalizedPosition() < 0.99f; }));
    // The log already ends in a space, so this reads "clicks: Play Quit | name: Zoe 4" in the last
    // picture.
    status->SetText("clicks: " + clicks + "| name: " + name->GetText());
    RunFrames(2);
    rgb = Shot("3-after-the-journey", width, height);
    EXPECT_FALSE(RingShows(rgb, width, *play)) << "only the selected control is ringed";
    // The field keeps the selection after Return ends editing, and moving the mouse to the list
    // does not take it away.
    EXPECT_TRUE(RingShows(rgb, width, *name)) << "a field's ring is not cut by the field's own clip";
}
