/*
 * Checks how the event bus queues, orders and delivers events. Raising an event only queues it, so
 * the tests raise events first, run a frame to deliver them, and then compare the shared `heard`
 * list with the expected calls. Listeners write to that one list, which makes the order across
 * different listeners and events visible. Some listeners also act on the bus while it is
 * delivering, to fix what such a change affects.
 */
#include "tests/shell/BusFixture.h"

#include "shell/LocalSettingType.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// Records what reached it as "name=value".
struct Listener {
    std::string name;
    // Points at the fixture's list, which the listeners made by Make share; separate lists would
    // lose the order between listeners.
    std::vector<std::string>* heard;
    // Empty unless a test sets it. It runs after the value is recorded, so a test can raise events
    // or change registrations from inside a delivery.
    std::function<void(std::int32_t)> also;

    void OnEvent(std::int32_t value)
    {
        heard->push_back(name + "=" + std::to_string(value));
        if (also) {
            also(value);
        }
    }
};

class EventBus : public KestrelTest::BusFixture {
protected:
    // The listener lives behind a unique_ptr, so the returned reference and the address given to
    // the bus stay valid when later calls make the vector grow.
    Listener& Make(const std::string& name)
    {
        listeners.push_back(std::make_unique<Listener>(Listener{name, &heard, {}}));
        return *listeners.back();
    }
    // Builds a new event object on each call. Stopping still works with a fresh one, because
    // equality compares owner and method and not the object's identity.
    static IntParamEvent Of(Listener& listener) { return IntParamEvent(&listener, &Listener::OnEvent); }

    std::vector<std::string> heard;
    std::vector<std::unique_ptr<Listener>> listeners;
};

} // namespace

TEST_F(EventBus, EventsReachTheirListenersInTheNextDeliveryInTheOrderRaised)
{
    Listener& a = Make("a");
    Listener& b = Make("b");
    Bus().StartListening(EventIndex::GAME_SLOT_TAKEN, Of(a));
    Bus().StartListening(EventIndex::GAME_FATAL_ERROR, Of(b));
    Bus().TriggerEvent(EventIndex::GAME_SLOT_TAKEN, 1);
    Bus().TriggerEvent(EventIndex::GAME_FATAL_ERROR, 3001);
    // Raised last although its event type was also raised first: delivery must follow the raising
    // order, 1, 3001, 2, and not group the two GAME_SLOT_TAKEN events together.
    Bus().TriggerEvent(EventIndex::GAME_SLOT_TAKEN, 2);
    EXPECT_TRUE(heard.empty()) << "raising never calls a listener";
    host.RunFrames(1);
    EXPECT_THAT(heard, ElementsAre("a=1", "b=3001", "a=2"));
    EXPECT_EQ(Bus().QueuedEventCount(), 0u);
}

TEST_F(EventBus, AnEventRaisedDuringDeliveryWaitsForTheNextFrame)
{
    Listener& a = Make("a");
    Listener& b = Make("b");
    // Raises a second event while the first is being delivered. The first frame therefore gives
    // only "a=1", and "b=9" needs another one; a listener that raises its own event again cannot
    // keep one frame busy forever.
    a.also = [this](std::int32_t) { Bus().TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 9); };
    Bus().StartListening(EventIndex::GAME_SLOT_TAKEN, Of(a));
    Bus().StartListening(EventIndex::MENU_BUTTON_CLICK, Of(b));
    Bus().TriggerEvent(EventIndex::GAME_SLOT_TAKEN, 1);
    host.RunFrames(1);
    EXPECT_THAT(heard, ElementsAre("a=1"));
    host.RunFrames(1);
    EXPECT_THAT(heard, ElementsAre("a=1", "b=9"));
}

TEST_F(EventBus, AnEventNobodyListensForIsDroppedForGood)
{
    Bus().TriggerEvent(EventIndex::GAME_JOINED_GAME, 0);
    // This frame takes the event off the queue although nobody listens. The listener added
    // afterwards hears nothing in two more frames, so events are not kept for latecomers.
    host.RunFrames(1);
    Listener& late = Make("late");
    Bus().StartListening(EventIndex::GAME_JOINED_GAME, Of(late));
    host.RunFrames(2);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Bus().QueuedEventCount(), 0u);
}

TEST_F(EventBus, AListenerRegisteredTwiceRunsTwiceAndOneStopLeavesOne)
{
    Listener& a = Make("a");
    Bus().StartListening(EventIndex::SETTING_UPDATED, Of(a));
    Bus().StartListening(EventIndex::SETTING_UPDATED, IntParamEvent(&a, &Listener::OnEvent));
    Bus().TriggerEvent(EventIndex::SETTING_UPDATED, 5);
    host.RunFrames(1);
    EXPECT_THAT(heard, ElementsAre("a=5", "a=5"));

    heard.clear();
    // Takes away one of the two equal registrations, so the value 6 is heard once where 5 was
    // heard twice.
    Bus().StopListening(EventIndex::SETTING_UPDATED, Of(a));
    Bus().TriggerEvent(EventIndex::SETTING_UPDATED, 6);
    host.RunFrames(1);
    EXPECT_THAT(heard, ElementsAre("a=6"));
}

TEST_F(EventBus, StopListeningRemovesTheMostRecentEqualListenerOnly)
{
    Listener& a = Make("a");
    Listener& b = Make("b");
    Bus().StartListening(EventIndex::SETTING_UPDATED, Of(a));
    Bus().StartListening(EventIndex::SETTING_UPDATED, Of(b));
    Bus().StartListening(EventIndex::SETTING_UPDATED, Of(a));
    // The list is a, b, a at this point. Removing the last a leaves a, b; removing the first one
    // would leave b, a and turn the expected order round.
    Bus().StopListening(EventIndex::SETTING_UPDATED, Of(a));
    Bus().StopListening(EventIndex::GAME_FILTERS_CHANGED, Of(a));  // never registered: nothing
    Bus().TriggerEvent(EventIndex::SETTING_UPDATED, 1);
    host.RunFrames(1);
    EXPECT_THAT(heard, ElementsAre("a=1", "b=1"));
}

TEST_F(EventBus, TheListenerListIsTakenWhenEachEventsDeliveryBegins)
{
    Listener& a = Make("a");
    Listener& added = Make("added");
    // Acts on the value 1 only, while that event is being delivered: "added" joins too late to
    // hear 1, and a is already gone when 2 is delivered.
    a.also = [&](std::int32_t value) {
        if (value == 1) {
            Bus().StartListening(EventIndex::GAME_SLOT_TAKEN, Of(added));
            Bus().StopListening(EventIndex::GAME_SLOT_TAKEN, Of(a));
        }
    };
    Bus().StartListening(EventIndex::GAME_SLOT_TAKEN, Of(a));
    Bus().TriggerEvent(EventIndex::GAME_SLOT_TAKEN, 1);
    // Queued together with the first event, so one frame delivers both, and the second delivery
    // has to read the changed list.
    Bus().TriggerEvent(EventIndex::GAME_SLOT_TAKEN, 2);
    host.RunFrames(1);
    // The first event's list is fixed; the change shows from the second event on.
    EXPECT_THAT(heard, ElementsAre("a=1", "added=2"));
}

TEST_F(EventBus, SettingUpdatedCarriesTheSettingsNumberForListenersToPickTheirOwn)
{
    struct MuteWatcher {
        int mutedChanges = 0;
        void OnSetting(std::int32_t setting)
        {
            mutedChanges += setting == static_cast<std::int32_t>(LocalSettingType::SettingMuteAudio) ? 1 : 0;
        }
    } watcher;
    Bus().StartListening(EventIndex::SETTING_UPDATED, IntParamEvent(&watcher, &MuteWatcher::OnSetting));
    // The bus calls the watcher for this setting too. Only the comparison in OnSetting keeps the
    // count at 1 instead of 2.
    Bus().TriggerEvent(EventIndex::SETTING_UPDATED, static_cast<std::int32_t>(LocalSettingType::PlayerName));
    Bus().TriggerEvent(EventIndex::SETTING_UPDATED, static_cast<std::int32_t>(LocalSettingType::SettingMuteAudio));
    host.RunFrames(1);
    EXPECT_EQ(watcher.mutedChanges, 1);
}

TEST(IntParamEventEquality, EqualForTheSameOwnerAndMethodOnly)
{
    struct Owner {
        void First(std::int32_t) {}
        void Second(std::int32_t) {}
    } one, two;
    // Two separately built objects are compared, then the method and the owner are varied one at a
    // time, so each is shown to matter. StopListening in the tests above depends on this equality.
    EXPECT_EQ(IntParamEvent(&one, &Owner::First), IntParamEvent(&one, &Owner::First));
    EXPECT_NE(IntParamEvent(&one, &Owner::First), IntParamEvent(&one, &Owner::Second));
    EXPECT_NE(IntParamEvent(&one, &Owner::First), IntParamEvent(&two, &Owner::First));
}
