/*
 * Drives the controls page of the settings the way a player does: open the page, press a row, then
 * press a key while the capture overlay waits. The overlay goes from appearing to waiting to done,
 * and the tests check which phase accepts a key. Results are read in several places: the live
 * binding, the stored preference, the row's label and the events on the bus. The last test covers
 * the example pictures, which follow the game's button map instead of the bindings.
 */
#include "engine/Application.h"
#include "engine/CanvasGroup.h"
#include "engine/KeyCode.h"
#include "input/OakInputManager.h"
#include "input/RemapButton.h"
#include "input/RemapControlsPage.h"
#include "input/SettingsRemapButton.h"
#include "tests/netplay/EventRecorder.h"
#include "tests/ui/PopupFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using Channel = OakInputBinding::Channel;
using testing::IsEmpty;

namespace {

constexpr const char* SCREEN = SettingsScreenScene::NAME;
constexpr const char* OVERLAY = RemapButtonScene::NAME;
constexpr int SPACE = static_cast<int>(Oak::KeyCode::Space);
constexpr int ESCAPE = static_cast<int>(Oak::KeyCode::Escape);

class RemapControls : public KestrelTest::PopupFixture {
protected:
    // The assertion returns from this helper alone; a test that calls it carries on after a
    // failure.
    void OpenPage()
    {
        Flow().TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::RemapControls));
        host.RunFrames(2);
        ASSERT_TRUE(host.Scenes().IsLoaded(SCREEN));
    }

    // Clicks the row of `channel` and runs the frame that opens the overlay.
    RemapButton& StartCapture(const char* row)
    {
        // Row objects are named "Remap" plus the channel, so "A" finds "RemapA".
        ButtonNamed(SCREEN, std::string("Remap") + row).Press();
        host.RunFrames(1);
        // The reference points into the overlay's scene and is dead once that closes, so read its
        // state before running the frames that unload it.
        return Find<RemapButton>(OVERLAY);
    }

    void PressNextFrame(int key)
    {
        // Just one frame runs after scripting the key, so the caller can look at the capture's
        // state right after the press is seen.
        host.Script().Hold(host.FramesRun() + 1, key, 2);
        host.RunFrames(1);
    }

    SettingsRemapButton& Row(const char* row) { return *ButtonNamed(SCREEN, std::string("Remap") + row).GetComponent<SettingsRemapButton>(); }
    std::string Shown(const char* row) { return ButtonNamed(SCREEN, std::string("Remap") + row).GetGameObject().Find("Key")->GetComponent<Oak::Text>()->GetText(); }
    static OakInputBinding& Binding() { return *OakInputManager::InputBinding(); }
    // Reads the preference itself, past the live binding, to show what was stored; -1 means that
    // nothing is stored.
    static int Stored(Channel channel) { return Oak::Application::Preferences().GetInt(Binding().PreferenceKey(channel), -1); }
};

TEST_F(RemapControls, AKeyIsTakenOnlyAfterTheOverlayHasAppearedAndBeforeTheCountdownEnds)
{
    OpenPage();
    const int defaultA = Binding().GetKeyBind(Channel::A);
    ASSERT_EQ(Shown("A"), "Pad right") << "a player's name for the key, not its stored one";

    // At 0.1 s the overlay is still appearing: the key is not taken, and the countdown then
    // closes it with every binding as it was.
    KestrelTest::EventRecorder results(Bus(), EventIndex::GAME_BUTTON_BIND_UPDATED);
    RemapButton& early = StartCapture("A");
    // With the frame already run by StartCapture this makes six, or 0.1 s.
    host.RunFrames(5);
    PressNextFrame(SPACE);
    EXPECT_EQ(early.GetState(), RemapButton::State::AnimIn);
    // Waits for the state itself, so the countdown below is measured from the start of waiting and
    // not from the opening.
    ASSERT_TRUE(host.RunUntil([&] { return early.GetState() == RemapButton::State::Waiting; }, 30));
    host.RunFrames(1);
    Oak::GameObject& overlay = host.Scenes().GetSceneByName(OVERLAY)->GetRoot(0);
    EXPECT_FLOAT_EQ(Oak::CanvasGroup::AlphaAt(*overlay.Find("Prompt")), 1.0f) << "the prompt has faded in by the time it waits";
    EXPECT_EQ(overlay.Find("Hint")->GetComponent<Oak::Text>()->GetText(), "Or wait to keep Pad right");
    // The countdown's bar runs out with the time left to press.
    const float fullBar = overlay.Find("CountdownTrack")->GetRectTransform().sizeDelta.x;
    RunSeconds(1.0);
    // The countdown lasts two seconds, so one second leaves half the bar. The tolerance is a
    // twentieth of the full width: for a track 200 wide, 90 to 110 passes.
    EXPECT_NEAR(overlay.Find("Countdown")->GetRectTransform().sizeDelta.x, fullBar / 2, fullBar / 20) << "halfway after a second";
    RunSeconds(1.0);
    host.RunFrames(2);
    EXPECT_FALSE(host.Scenes().IsLoaded(OVERLAY)) << "gone by 2.0 s of waiting";
    ASSERT_FALSE(results.Values().empty());
    // A capture that runs out without a key reports 0.
    EXPECT_EQ(results.Values().front(), 0);
    EXPECT_EQ(Binding().GetKeyBind(Channel::A), defaultA);

    // At 1.9 s of waiting the key is taken, for that channel alone, and stored at once.
    RemapButton& late = StartCapture("A");
    ASSERT_TRUE(host.RunUntil([&] { return late.GetState() == RemapButton::State::Waiting; }, 30));
    // 113 frames plus the one run by the press make 114, and 114 / 60 is 1.9 s, just inside the
    // two seconds.
    host.RunFrames(113);
    EXPECT_TRUE(host.Scenes().IsLoaded(OVERLAY));
    PressNextFrame(SPACE);
    // Checked before more frames run, because the overlay and `late` with it are gone two frames
    // later.
    EXPECT_EQ(late.GetState(), RemapButton::State::Done);
    host.RunFrames(2);
    EXPECT_FALSE(host.Scenes().IsLoaded(OVERLAY));
    EXPECT_EQ(Binding().GetKeyBind(Channel::A), SPACE);
    // The settings page is still open here, so storing does not wait for it to close.
    EXPECT_EQ(Stored(Channel::A), SPACE);
    EXPECT_EQ(Shown("A"), "Space");
    EXPECT_EQ(Binding().GetKeyBind(Channel::B), Binding().GetDefaultKeyBind(Channel::B)) << "other rows keep theirs";
    EXPECT_EQ(Row("B").KeyBind(), Binding().GetDefaultKeyBind(Channel::B));
}

TEST_F(RemapControls, EscapeCapturedForABindingOnlyBindsIt)
{
    OpenPage();
    // Listening starts before the capture, so a menu click set off by the captured Escape would be
    // recorded.
    KestrelTest::EventRecorder menuClicks(Bus(), EventIndex::MENU_BUTTON_CLICK);
    Oak::Button& row = ButtonNamed(SCREEN, "RemapMenu");
    // The row gets the focus first, so that the test can see it taken away during the capture and
    // given back afterwards.
    row.Select();
    RemapButton& capture = StartCapture("Menu");
    EXPECT_EQ(Oak::EventSystem::Current().GetSelected(), nullptr) << "no control has the focus meanwhile";
    ASSERT_TRUE(host.RunUntil([&] { return capture.GetState() == RemapButton::State::Waiting; }, 30));
    PressNextFrame(ESCAPE);
    host.RunFrames(3);
    EXPECT_EQ(Binding().GetKeyBind(Channel::Menu), ESCAPE);
    EXPECT_TRUE(host.Scenes().IsLoaded(SCREEN)) << "the settings stay open";
    EXPECT_THAT(menuClicks.Values(), IsEmpty());
    EXPECT_TRUE(row.IsSelected()) << "the focus comes back to the row";

    // The same key may drive two channels; afterwards Escape closes the screen again.
    StartCapture("A");
    // A quarter of a second gets past the appearing phase, in which the key would be ignored.
    host.RunFrames(15);
    PressNextFrame(ESCAPE);
    host.RunFrames(3);
    EXPECT_EQ(Binding().GetKeyBind(Channel::A), ESCAPE);
    EXPECT_EQ(Binding().GetKeyBind(Channel::Menu), ESCAPE);
    // No capture is open now, so the same key acts on the settings screen and closes it.
    PressNextFrame(ESCAPE);
    host.RunFrames(3);
    EXPECT_FALSE(host.Scenes().IsLoaded(SCREEN));
}

TEST_F(RemapControls, ResetRestoresEveryDefaultAndStoresIt)
{
    // Moves the channels to one key before the page opens, so the rows start out showing "Space"
    // and the reset has something to undo.
    for (std::size_t i = 0; i < OakInputBinding::COUNT; ++i) {
        Binding().SetKeyBind(static_cast<Channel>(i), SPACE);
    }
    OpenPage();
    EXPECT_EQ(Shown("X"), "Space");
    ButtonNamed(SCREEN, "ResetControls").Press();
    host.RunFrames(2);
    for (std::size_t i = 0; i < OakInputBinding::COUNT; ++i) {
        auto channel = static_cast<Channel>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(Binding().GetKeyBind(channel), Binding().GetDefaultKeyBind(channel));
        // The reset has to write the defaults to the preferences as well, or the old keys would
        // come back from there.
        EXPECT_EQ(Stored(channel), Binding().GetDefaultKeyBind(channel));
    }
    EXPECT_EQ(Shown("X"), Oak::KeyCodes::Label(Binding().GetDefaultKeyBind(Channel::X)));
    EXPECT_EQ(Shown("Start"), "None");
}

// A button map as a bit mask and the pictures expected for it. -1 has every bit set and shows all
// eight; 0 shows none.
struct ExampleCase {
    std::int32_t buttonMap;
    std::vector<std::string> shown;
};

TEST_F(RemapControls, TheExamplesShowTheButtonsTheGameUsesPackedFromTheLeft)
{
    const ExampleCase cases[] = {
        {-1, {"B", "A", "Y", "X", "L", "R", "Start", "Select"}},
        {static_cast<std::int32_t>(Bits(ELibRetroChannel::B) | Bits(ELibRetroChannel::A)), {"B", "A"}},
        {static_cast<std::int32_t>(Bits(ELibRetroChannel::Start) | Bits(ELibRetroChannel::Y)), {"Y", "Start"}},
        {static_cast<std::int32_t>(Bits(ELibRetroChannel::A)), {"A"}},
        {0, {}},
    };
    // Where the pictures sit when all are shown (the first case).
    std::vector<float> places;
    // The case with all pictures must come first, because its positions are the reference for the
    // others.
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.buttonMap);
        // Set while the page is closed; each pass closes it at the end, so the next one opens with
        // the new map.
        Binding().SetButtonMap(c.buttonMap);
        OpenPage();
        std::vector<std::string> shown;
        std::vector<float> shownAt;
        // The names run in the pictures' order from left to right, so Start with Y is expected as
        // Y, Start whatever the order of the bits.
        for (const char* name : {"B", "A", "Y", "X", "L", "R", "Start", "Select"}) {
            Oak::GameObject& example = *host.Scenes().GetSceneByName(SCREEN)->GetRoot(0).Find(std::string("Example") + name);
            if (example.IsActiveSelf()) {
                shown.push_back(name);
                shownAt.push_back(example.GetRectTransform().anchoredPosition.x);
            }
        }
        EXPECT_EQ(shown, c.shown);
        if (places.empty()) {
            places = shownAt;
            ASSERT_EQ(places.size(), 8u);
            EXPECT_LT(places[0], places[1]);
        }
        // Hidden pictures leave no gap: with Y and Start shown, Start sits in the second place and
        // not in the seventh, where it is when all are shown.
        EXPECT_EQ(shownAt, std::vector<float>(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(shownAt.size())))
            << "the shown ones take the first places, in order";
        EXPECT_EQ(Find<RemapControlsPage>(SCREEN).ButtonMap(), c.buttonMap);
        // Closing the page here lets the next pass find a freshly built one under the same scene
        // name.
        ButtonNamed(SCREEN, "Close").Press();
        host.RunFrames(2);
    }
}

} // namespace
