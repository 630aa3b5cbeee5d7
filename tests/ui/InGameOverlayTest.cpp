/*
 * Tests what is laid over a running game: the error dialog, the in-game menu, the activity notices
 * and the strip of player slots. Events on the bus, button presses, a posted touch and server
 * messages delivered through a fake link drive it. Results are read from the widgets, from the
 * bytes the link was asked to send and from the recorded input pauses. LoadGameOverlay gives an
 * offline game without a link and an online one with it, where client 7 is the local player.
 * States change as frames go by, so checks often follow a run of frames or seconds.
 */
#include "engine/CanvasGroup.h"
#include "engine/ScreenSpace.h"
#include "engine/Text.h"
#include "engine/headless/TestHost.h"
#include "engine/ui/Button.h"
#include "engine/LayoutWalk.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "net/ID.h"
#include "net/ServerManager.h"
#include "net/messages/PlayerToSpecator.h"
#include "net/messages/SpectatorToPlayer.h"
#include "net/messages/TryTakeSlot.h"
#include "netplay/SessionData.h"
#include "scenes/ActivityNotice.h"
#include "scenes/ErrorMessageDialogScene.h"
#include "scenes/InGameOverlay.h"
#include "shell/ActivityTracker.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "shell/TriggeredMenuType.h"
#include "tests/netplay/EventRecorder.h"
#include "tests/netplay/FakeServerLink.h"
#include "tests/ui/PopupFixture.h"
#include "ui/ErrorMessageDialog.h"
#include "ui/InGameMenu.h"
#include "ui/SlotPositionTracker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

using Overlay = KestrelTest::PopupFixture;

// --- The error dialog ---

struct DialogCase {
    // Also what the dialog reports as its type. The 9999 case is a code without a text of its own,
    // which gets the general message and leads to the connection screen.
    std::int32_t code;
    const char* title;
    const char* message;
    // The screen after closing; Game when the screen stays.
    FlowState next;
};

TEST_F(Overlay, TheErrorDialogShowsTheCodeAndClosesToItsScreen)
{
    const DialogCase cases[] = {
        {2001, "Error <2001>", "Room no longer exists, refreshing.", FlowState::Game},
        {3003, "Error <3003>", "Unstable connection detected, removing from room.", FlowState::Menu},
        {3005, "Error <3005>", "Error loading rom, image incomplete or unsupported.", FlowState::Menu},
        {3006, "Error <3006>", "Your game kept drifting from the other players', leaving the room.", FlowState::Menu},
        {1001, "Error <1001>", "Disconnected from game server.", FlowState::Connection},
        {9999, "Error <9999>", "Unknown Error!", FlowState::Connection},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.code);
        // The game screen is where a game ends with an error.
        Flow().RequestFlowState(FlowState::Game);
        host.RunFrames(1);
        Flow().TriggerErrorMessageDialog(c.code);
        host.RunFrames(2);
        ASSERT_TRUE(host.Scenes().IsLoaded(ErrorMessageDialogScene::NAME));
        auto& dialog = Find<ErrorMessageDialog>(ErrorMessageDialogScene::NAME);
        EXPECT_EQ(dialog.DialogType(), c.code);
        // The lookup by type yields the title; the message is therefore fetched by name, through
        // the close button's parent.
        EXPECT_EQ(Find<Oak::Text>(ErrorMessageDialogScene::NAME).GetText(), c.title);
        Oak::Button& close = ButtonNamed(ErrorMessageDialogScene::NAME, "Close");
        EXPECT_TRUE(close.IsSelected()) << "the pad and keys reach the close button at once";
        EXPECT_TRUE(close.GetGameObject().IsActiveInHierarchy());
        Oak::GameObject* message = close.GetGameObject().GetParent()->Find("Message");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetComponent<Oak::Text>()->GetText(), c.message);

        close.Press();
        // Checked before another frame runs: the press itself hides the dialog, while its scene is
        // unloaded in the frames that follow.
        EXPECT_FALSE(close.GetGameObject().IsActiveInHierarchy()) << "hidden at once";
        host.RunFrames(2);
        EXPECT_FALSE(host.Scenes().IsLoaded(ErrorMessageDialogScene::NAME));
        EXPECT_EQ(Flow().CurrentFlowState(), c.next);
    }
}

// --- The in-game menu ---

TEST_F(Overlay, EachOpenMenuHoldsOneInputPauseAndOfflineOnlyTheSettingsCanBeUsed)
{
    // Listens before the overlay is loaded, so that it also records the 0 sent when the menu hides
    // itself at creation. A 1 opens a pause and a 0 closes one.
    KestrelTest::EventRecorder pauses(Bus(), EventIndex::GAME_INPUT_PAUSE_STACK);
    LoadGameOverlay();
    auto& menu = Find<InGameMenu>("Game");
    EXPECT_FALSE(menu.IsShown()) << "it starts hidden";
    host.RunFrames(1);
    EXPECT_THAT(pauses.Values(), ElementsAre(0)) << "the hide at creation closes a pause that is not open";

    Bus().TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    host.RunFrames(1);
    EXPECT_TRUE(menu.IsShown());
    EXPECT_EQ(Oak::EventSystem::Current().GetSelected(), nullptr) << "the focus waits a moment";
    RunSeconds(0.2);
    EXPECT_THAT(pauses.Values(), ElementsAre(0, 1));
    Oak::Button& settings = ButtonNamed("Game", "Settings");
    EXPECT_TRUE(settings.IsSelected());
    EXPECT_FALSE(menu.PrimaryJoins());

    // Slots mean nothing offline: their buttons are hidden, the settings and controls move
    // up into their places, the panel closes up under them, and navigation skips them.
    Oak::Button& primary = ButtonNamed("Game", "Primary");
    Oak::Button& nextSlot = ButtonNamed("Game", "NextSlot");
    Oak::Button& controls = ButtonNamed("Game", "Controls");
    EXPECT_FALSE(primary.GetGameObject().IsActiveInHierarchy());
    EXPECT_FALSE(nextSlot.GetGameObject().IsActiveInHierarchy());
    // The hidden buttons keep their own positions, so equal positions show that the visible ones
    // took over the places of Primary and NextSlot.
    EXPECT_EQ(settings.GetRectTransform().anchoredPosition, primary.GetRectTransform().anchoredPosition);
    EXPECT_EQ(controls.GetRectTransform().anchoredPosition, nextSlot.GetRectTransform().anchoredPosition);
    host.RunFrames(6);
    Oak::Rect panel = Oak::LayoutWalk::NodeOf(*settings.GetGameObject().GetParent()).ScreenRect();
    Oak::Rect last = Oak::LayoutWalk::NodeOf(controls.GetGameObject()).ScreenRect();
    // Screen y grows upwards: the last button's lower edge lies above the panel's, by less than
    // the height of one control.
    EXPECT_GT(last.y, panel.y);
    EXPECT_LT(last.y - panel.y, Oak::Theme::Current().controlHeight) << "no empty rows under the last button";
    // Upwards from Settings there is nothing, as the buttons above it are hidden; down and up lead
    // between the two that are left.
    EXPECT_EQ(settings.FindSelectable({0.0f, 1.0f}), nullptr);
    EXPECT_EQ(settings.FindSelectable({0.0f, -1.0f}), &controls);
    EXPECT_EQ(controls.FindSelectable({0.0f, 1.0f}), &settings);

    // A second click closes it: the menu is never open twice.
    Bus().TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    host.RunFrames(2);
    EXPECT_FALSE(menu.IsShown());
    EXPECT_THAT(pauses.Values(), ElementsAre(0, 1, 0));

    // The settings button closes the menu and opens the settings page.
    Bus().TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    host.RunFrames(2);
    // The record gains a 1 from the settings page and then a 0 from the menu. The pauses held go
    // from one to two and back to one, so the game's input does not resume in between.
    settings.Press();
    host.RunFrames(2);
    EXPECT_FALSE(menu.IsShown());
    ASSERT_TRUE(host.Scenes().IsLoaded(SettingsScreenScene::NAME)) << "the click that closed the menu leaves the settings open";
    EXPECT_EQ(Flow().NextMenuType, TriggeredMenuType::SystemSettings);
    // The settings hold their own pause as the menu lets go of its one.
    EXPECT_THAT(pauses.Values(), ElementsAre(0, 1, 0, 1, 1, 0));
}

TEST_F(Overlay, TheControlsPageOpensOverTheMenuWhichTakesTheFocusBackWhenItCloses)
{
    KestrelTest::EventRecorder pauses(Bus(), EventIndex::GAME_INPUT_PAUSE_STACK);
    LoadGameOverlay();
    auto& menu = Find<InGameMenu>("Game");
    host.RunFrames(1);
    Bus().TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    RunSeconds(0.2);
    Oak::Button& controls = ButtonNamed("Game", "Controls");
    // Selected first, because Press alone need not move the focus and the end of the test expects
    // it back on this button.
    controls.Select();
    controls.Press();
    host.RunFrames(2);
    ASSERT_TRUE(host.Scenes().IsLoaded(SettingsScreenScene::NAME));
    EXPECT_EQ(Flow().NextMenuType, TriggeredMenuType::RemapControls);
    EXPECT_TRUE(menu.IsShown()) << "the page lies over the open menu";
    EXPECT_FALSE(controls.IsSelected()) << "the page has the focus";
    // Two pauses are held here, one by the menu and one by the page; closing the page releases
    // only its own.
    EXPECT_THAT(pauses.Values(), ElementsAre(0, 1, 1));

    ButtonNamed(SettingsScreenScene::NAME, "Close").Press();
    host.RunFrames(2);
    EXPECT_FALSE(host.Scenes().IsLoaded(SettingsScreenScene::NAME));
    EXPECT_TRUE(menu.IsShown());
    EXPECT_TRUE(controls.IsSelected()) << "back on the button that opened the page";
    EXPECT_THAT(pauses.Values(), ElementsAre(0, 1, 1, 0)) << "the menu still holds its pause";
}

struct SlotCase {
    // The client id in each slot, with -1 for an empty one. A localSlot of -1 is a spectator, and
    // no value in asked means that nothing is free.
    std::vector<std::int32_t> slots;
    std::int32_t localSlot;
    std::optional<std::int32_t> asked;
};

TEST(InGameMenuSlots, TheNextFreeSlotIsAfterTheOwnThenFromTheStart)
{
    const SlotCase cases[] = {
        {{5, 6, 7, -1}, 2, 3},
        {{-1, 6, 7, -1}, 2, 3},
        {{-1, 6, 7, 8}, 2, 0},
        {{5, 6, 7, 8}, 2, std::nullopt},
        {{-1, 6, -1, 8}, 3, 0},
        // A spectator asks for the first.
        {{5, -1, -1}, -1, 1},
        {{}, -1, std::nullopt},
    };
    // The search starts one past the own slot and wraps round. From slot 2 in {-1, 6, 7, 8}, slot
    // 3 is held, so it is 0. From slot 3 in {-1, 6, -1, 8} it wraps at once and finds 0 before 2.
    // A spectator's -1 makes it start at 0.
    for (const SlotCase& c : cases) {
        EXPECT_EQ(InGameMenu::NextFreeSlot(c.slots, c.localSlot), c.asked) << testing::PrintToString(c.slots) << " from " << c.localSlot;
    }
}

TEST_F(Overlay, OnlineTheMenuTakesTheNextSlotOrSwitchesToWatching)
{
    auto link = std::make_shared<KestrelTest::FakeServerLink>();
    // Makes client 7 the local one, so the message below, which puts 7 into slot 2, is about this
    // player.
    link->clientID = 7;
    // The local player in slot 2 of 4, slots 0 and 3 empty.
    SessionData session(link, std::vector<std::int32_t>{-1, 5, -1, -1}, 1, 5);
    link->Deliver(Kestrel::SpectatorToPlayer{{}, 7, "Me", 0, {-1, 5, 7, -1}, 0}.Encode());
    LoadGameOverlay(link);
    auto& menu = Find<InGameMenu>("Game");
    Bus().TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    RunSeconds(0.2);
    Oak::Button& primary = ButtonNamed("Game", "Primary");
    // Online the first button is in use and takes the focus, which offline goes to Settings.
    EXPECT_TRUE(primary.IsSelected());
    EXPECT_TRUE(ButtonNamed("Game", "NextSlot").GetGameObject().IsActiveInHierarchy());
    EXPECT_EQ(primary.FindSelectable({0.0f, -1.0f}), &ButtonNamed("Game", "NextSlot"));
    ASSERT_EQ(session.GetLocalSlot(), 2);
    EXPECT_FALSE(menu.PrimaryJoins()) << "a player is offered to watch";
    EXPECT_FALSE(Oak::UiBuilder::LabelOf(primary.GetGameObject())->GetGameObject().IsActiveSelf());
    ButtonNamed("Game", "NextSlot").Press();
    // From slot 2 the next slot is 3, which is empty, so it is asked for and not slot 0.
    EXPECT_EQ(link->Sent().back(), (Kestrel::TryTakeSlot{{}, 3}.Encode()));
    primary.Press();
    EXPECT_EQ(link->Sent().back(), std::vector<std::uint8_t>{Kestrel::ID::SpectateGame});

    // Watching, with every slot taken: the primary button would join, and finds no slot.
    link->Deliver(Kestrel::PlayerToSpecator{{}, 7, 1, {4, 5, 6, 8}, 0}.Encode());
    host.RunFrames(2);
    EXPECT_TRUE(menu.PrimaryJoins());
    // Counted before the press, so that the check after it shows that no request went out.
    std::size_t sent = link->Sent().size();
    primary.Press();
    EXPECT_EQ(link->Sent().size(), sent);
    // The last notice is the press's answer when no slot is free. The two before it come from the
    // delivered messages and are shown first, as notices queue.
    std::vector<std::string> shown = NoticesFor(12.0);
    EXPECT_THAT(shown, ElementsAre("Me has joined the game. Good luck!", "Me switched to spectator.", InGameMenu::NO_EMPTY_SLOTS));
}

// --- The activity notice ---

TEST_F(Overlay, QueuedNoticesShowOneAfterAnotherEachFadingInAndOut)
{
    auto& tracker = *ActivityTracker::Instance();
    for (const char* message : {"one", "two", "three"}) {
        tracker.QueueMessage(message);
    }
    // Runs of frames showing one text, with the highest opacity of each.
    std::vector<std::string> shown;
    std::vector<float> peak;
    std::int64_t lastShownFrame = 0;
    // 360 frames leave room to spare: three notices take 270 at the most by the limits below.
    for (std::int64_t frame = 1; frame <= 6 * 60; ++frame) {
        host.RunFrames(1);
        if (!NoticeText().GetGameObject().IsActiveSelf()) {
            continue;
        }
        // A new run begins when the text changes or a frame without a notice lay between, so a
        // notice that vanished and came back would be listed twice.
        if (shown.empty() || frame != lastShownFrame + 1 || shown.back() != NoticeText().GetText()) {
            shown.push_back(NoticeText().GetText());
            peak.push_back(0.0f);
        }
        // The highest value has to reach 1, which shows that each notice was fully visible before
        // it faded.
        peak.back() = std::max(peak.back(), NoticeAlpha());
        lastShownFrame = frame;
    }
    EXPECT_THAT(shown, ElementsAre("one", "two", "three"));
    EXPECT_THAT(peak, ElementsAre(1.0f, 1.0f, 1.0f));
    // Each takes a fade in, the display time and a fade out (84 frames), and a frame or
    // two per change of state.
    EXPECT_GE(lastShownFrame, 3 * 84);
    // Between 252 and 270 frames for the three: a notice shown at the same time as another would
    // fall below, a long gap between them would go above.
    EXPECT_LE(lastShownFrame, 3 * (84 + 6));
    EXPECT_EQ(tracker.GetState(), EActivityTrackerState::Idle);
    EXPECT_FLOAT_EQ(NoticeAlpha(), 0.0f);
}

TEST_F(Overlay, APausedNoticeStandsStill)
{
    auto& tracker = *ActivityTracker::Instance();
    tracker.QueueMessage("held");
    // Short enough to stop in the middle of the fade in, as the two checks on the opacity make
    // sure.
    RunSeconds(0.1);
    float alpha = NoticeAlpha();
    EXPECT_GT(alpha, 0.0f);
    EXPECT_LT(alpha, 1.0f);
    tracker.SetPause(true);
    // Longer than a whole notice lasts, so without the pause it would have come and gone by now.
    RunSeconds(3.0);
    EXPECT_FLOAT_EQ(NoticeAlpha(), alpha);
    EXPECT_EQ(tracker.GetState(), EActivityTrackerState::FadeIn);
    tracker.SetPause(false);
    RunSeconds(0.2);
    EXPECT_EQ(tracker.GetState(), EActivityTrackerState::Display);
}

} // namespace

namespace {

// --- The slot strip ---

class SlotStrip : public KestrelTest::PopupFixture {
protected:
    SlotStrip()
    {
        // Client 5 has to have a name before the strip can show "Ada"; the message then puts the
        // local client 7 into slot 1 and leaves slot 2 empty.
        link->AddClientName(5, "Ada");
        link->Deliver(Kestrel::SpectatorToPlayer{{}, 7, "Me", 0, {5, 7, -1}, 0}.Encode());
        LoadGameOverlay(link);
        // The slots of joining show the strip once; let that pass.
        RunSeconds(3.0);
    }

    SlotPositionTracker& Strip() { return Find<SlotPositionTracker>("Game"); }
    void SlotsUpdated() { Bus().TriggerEvent(EventIndex::GAME_PLAYER_SLOTS_UPDATED, 3); }

    static std::shared_ptr<KestrelTest::FakeServerLink> MakeLink()
    {
        auto link = std::make_shared<KestrelTest::FakeServerLink>();
        link->clientID = 7;
        return link;
    }

    // Must stay ahead of session, which is built from it, and the client id is set in MakeLink so
    // that it is in place by then.
    std::shared_ptr<KestrelTest::FakeServerLink> link = MakeLink();
    SessionData session{link, std::vector<std::int32_t>{5, -1, -1}, 0, 5};
};

TEST_F(Overlay, OfflineThereIsNoSlotStrip)
{
    LoadGameOverlay();
    Oak::Scene& game = *host.Scenes().GetSceneByName("Game");
    // Without a root object the loop would check nothing and the test would pass for no reason.
    ASSERT_GT(game.RootCount(), 0u);
    for (std::size_t root = 0; root < game.RootCount(); ++root) {
        std::vector<SlotPositionTracker*> strips;
        game.GetRoot(root).GetComponentsInChildren<SlotPositionTracker>(strips);
        EXPECT_TRUE(strips.empty()) << game.GetRoot(root).GetName();
    }
}

TEST_F(SlotStrip, ShowsWhoHoldsEachSlotAndFadesWhenLeftAlone)
{
    EXPECT_EQ(Strip().GetState(), PosTrackerState::Hidden);
    EXPECT_FALSE(ButtonNamed("Game", "Slot0").IsInteractable()) << "hidden, it takes no touch";
    SlotsUpdated();
    host.RunFrames(1);
    std::vector<std::string> names;
    for (const char* slot : {"Slot0", "Slot1", "Slot2"}) {
        // The strip shows the names of the clients in slots {5, 7, -1}; the empty slot becomes
        // "-".
        names.push_back(Oak::UiBuilder::LabelOf(ButtonNamed("Game", slot).GetGameObject())->GetText());
    }
    EXPECT_THAT(names, ElementsAre("Ada", "Me", "-"));
    // The button exists but is switched off, which is why it can be looked up by name.
    EXPECT_FALSE(ButtonNamed("Game", "Slot3").GetGameObject().IsActiveSelf()) << "a room of three has no fourth slot";
    EXPECT_EQ(Strip().GetState(), PosTrackerState::FadeIn);
    // Half a second of fading in, 1.5 seconds shown and half a second of fading out: the checks at
    // about 0.6, 2.2 and 2.8 seconds fall inside Shown, FadeOut and Hidden.
    RunSeconds(0.6);
    EXPECT_EQ(Strip().GetState(), PosTrackerState::Shown);
    EXPECT_FLOAT_EQ(Strip().Opacity(), 1.0f);
    RunSeconds(1.6);
    EXPECT_EQ(Strip().GetState(), PosTrackerState::FadeOut);
    RunSeconds(0.6);
    EXPECT_EQ(Strip().GetState(), PosTrackerState::Hidden);
    EXPECT_FLOAT_EQ(Strip().Opacity(), 0.0f);
}

TEST_F(SlotStrip, AnUpdateDuringTheFadeOutReversesItFromWhereItIs)
{
    SlotsUpdated();
    RunSeconds(0.5 + 1.5 + 0.05);
    ASSERT_TRUE(host.RunUntil([&] { return Strip().GetState() == PosTrackerState::FadeOut; }, 10));
    // 0.2 of the half second leaves an opacity of about 0.6, far enough from both ends for a jump
    // to be seen.
    RunSeconds(0.2);
    float before = Strip().Opacity();
    ASSERT_GT(before, 0.4f);
    ASSERT_LT(before, 0.8f);
    SlotsUpdated();
    host.RunFrames(1);
    EXPECT_EQ(Strip().GetState(), PosTrackerState::FadeIn);
    // A fade in that began again from nothing would be near 0 after one frame, not near the
    // earlier value.
    EXPECT_NEAR(Strip().Opacity(), before, 0.05f) << "no jump";
    host.RunFrames(3);
    EXPECT_GT(Strip().Opacity(), before);
}

TEST_F(SlotStrip, StaysFullyShownWhileTheSettingsAreOpen)
{
    Bus().TriggerEvent(EventIndex::SETTING_SCREEN_DISPLAY, 1);
    RunSeconds(0.6);
    float lowest = 1.0f;
    // Ten seconds of frames, far beyond the display time of 1.5. Keeping the lowest opacity
    // catches even a single frame in which the strip dims.
    for (int frame = 0; frame < 600; ++frame) {
        host.RunFrames(1);
        lowest = std::min(lowest, Strip().Opacity());
        // An update halfway must neither start the fade in again nor set off the usual fading out.
        if (frame == 300) {
            SlotsUpdated();
        }
    }
    EXPECT_FLOAT_EQ(lowest, 1.0f);
    EXPECT_EQ(Strip().GetState(), PosTrackerState::Shown);
    Bus().TriggerEvent(EventIndex::SETTING_SCREEN_DISPLAY, 0);
    host.RunFrames(2);
    EXPECT_EQ(Strip().GetState(), PosTrackerState::FadeOut) << "at once, not after the display time";
    EXPECT_LT(Strip().Opacity(), 1.0f);
}

TEST_F(SlotStrip, OverTheOpenSettingsItIsInSightBelowTheirPanelAndTakesATouch)
{
    Flow().TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::SystemSettings));
    RunSeconds(0.8);
    ASSERT_TRUE(host.Scenes().IsLoaded(SettingsScreenScene::NAME));
    Oak::GameObject* panel = host.Scenes().GetSceneByName(SettingsScreenScene::NAME)->GetRoot(0).Find("Panel");
    ASSERT_NE(panel, nullptr);
    Oak::Rect settings = Oak::ScreenSpace::RectOf(*panel);
    Oak::Rect strip = Oak::ScreenSpace::RectOf(Strip().GetGameObject());
    // With y growing upwards, the strip's upper edge must not pass the panel's lower one.
    EXPECT_LE(strip.y + strip.height, settings.y) << "neither covers the other";

    std::size_t sent = link->Sent().size();
    // Slot 2 is the free one, so a touch on it has an effect that can be seen in what is sent.
    Oak::Vector2 free = Oak::ScreenSpace::RectOf(ButtonNamed("Game", "Slot2").GetGameObject()).Center();
    // Posted as a pointer event and not pressed on the button, so that the hit test has to choose
    // between the strip and the settings lying over the game. Down and up each get a frame of
    // their own.
    host.Backend().Post(Oak::PlatformEvent::Pointer(Oak::PlatformEvent::Type::PointerDown, 1, free.x, free.y));
    host.RunFrames(1);
    host.Backend().Post(Oak::PlatformEvent::Pointer(Oak::PlatformEvent::Type::PointerUp, 1, free.x, free.y));
    host.RunFrames(1);
    ASSERT_EQ(link->Sent().size(), sent + 1) << "the touch reached the strip, not the settings' shade";
    EXPECT_EQ(link->Sent().back(), (Kestrel::TryTakeSlot{{}, 2}.Encode()));
    EXPECT_TRUE(host.Scenes().IsLoaded(SettingsScreenScene::NAME));
}

TEST_F(SlotStrip, OnlyAFreeSlotThatIsNotOnesOwnCanBeTaken)
{
    SlotsUpdated();
    // The strip must be in sight first, since hidden its buttons are not interactable and no press
    // would count.
    RunSeconds(0.6);
    std::size_t sent = link->Sent().size();
    // Slot 0 is Ada's and slot 1 the local player's own; neither press may send a request, while
    // the one on the empty slot 2 sends exactly one.
    ButtonNamed("Game", "Slot0").Press();
    ButtonNamed("Game", "Slot1").Press();
    EXPECT_EQ(link->Sent().size(), sent) << "taken, and one's own";
    ButtonNamed("Game", "Slot2").Press();
    ASSERT_EQ(link->Sent().size(), sent + 1);
    EXPECT_EQ(link->Sent().back(), (Kestrel::TryTakeSlot{{}, 2}.Encode()));
}

} // namespace
