/*
 * Checks how touches on a button, a fixed stick and a floating stick become bits of the input
 * word, and how the group around them shows, fades and hides. Build sets up the scene and fills
 * the fixture's pointers; Down, Move and Up then post touches by finger id at screen positions,
 * and Frame processes them and returns the word. Controls keep their state between frames, so a
 * held finger goes on counting until it is lifted or its control is hidden. A group with an alpha
 * control adds bits only while it is shown.
 */
#include "tests/input/InputFixture.h"

#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/ScreenSpace.h"
#include "input/OakInputTouchButton.h"
#include "input/OakInputTouchFixedStick.h"
#include "input/OakInputTouchFloatingStick.h"
#include "input/OakTouchInputGroup.h"

#include <cmath>
#include <numbers>

using Oak::PlatformEvent;
using Oak::Vector2;

namespace {

constexpr std::uint16_t UP = Bits(ELibRetroChannel::Up);
constexpr std::uint16_t DOWN = Bits(ELibRetroChannel::Down);
constexpr std::uint16_t LEFT = Bits(ELibRetroChannel::Left);
constexpr std::uint16_t RIGHT = Bits(ELibRetroChannel::Right);
constexpr std::uint16_t FIRE = Bits(ELibRetroChannel::A);
// A knob on a diagonal stays 70 from the centre like one on a straight direction, so each
// coordinate is 70 / sqrt(2).
constexpr float DIAGONAL_KNOB = 49.497475f;

// Seconds as a number of 1/60 s frames.
int Frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * 60.0));
}

// With both anchors in the parent's lower-left corner, the position is an offset from that corner
// and sizeDelta is the full size. With stretched anchors sizeDelta would be added to the anchored
// span instead.
Oak::GameObject& Place(Oak::GameObject& parent, const char* name, Vector2 lowerLeftOffset, Vector2 size)
{
    Oak::GameObject& object = parent.CreateChild(name);
    Oak::RectTransform& transform = object.GetRectTransform();
    transform.anchorMin = transform.anchorMax = {0.0f, 0.0f};
    transform.anchoredPosition = lowerLeftOffset;
    transform.sizeDelta = size;
    return object;
}

// On a 1280 x 720 screen: a fire button at the lower right, a fixed stick at the lower
// left, and a floating stick over the top-left quarter, all in one full-screen group.
class TouchControls : public KestrelTest::InputFixture {
protected:
    // Load runs the frame that builds the scene, so the pointers set in this callback are valid
    // when Build returns. Without withAlpha, groupAlpha stays null and the group has nothing to
    // fade, which keeps it shown.
    void Build(bool withAlpha)
    {
        Load([this, withAlpha](Oak::Scene& scene) {
            Oak::GameObject& root = scene.CreateGameObject("Touch");
            root.GetRectTransform().Fill();
            group = &root.AddComponent<OakTouchInputGroup>();
            if (withAlpha) {
                groupAlpha = &root.AddComponent<Oak::CanvasGroup>();
                group->SetCanvasGroup(groupAlpha);
            }
            fireObject = &Place(root, "Fire", {1100, 200}, {120, 120});
            fire = &fireObject->AddComponent<OakInputTouchButton>();
            fire->SetBinding(FIRE);

            Oak::GameObject& stickArea = Place(root, "Stick", {200, 200}, {300, 300});
            fixed = &stickArea.AddComponent<OakInputTouchFixedStick>();
            fixedBase = &stickArea.CreateChild("Base");
            fixedBase->GetRectTransform().sizeDelta = {150, 150};
            fixedKnob = &fixedBase->CreateChild("Knob");
            fixed->SetStickBase(fixedBase);
            fixed->SetStickHandle(fixedKnob);

            Oak::GameObject& floatArea = root.CreateChild("Float");
            // The anchors span the left half and the upper half of the screen, and a zero
            // sizeDelta adds nothing: x from 0 to 640, y from 360 to 720. A touch has to start in
            // there to raise the floating stick.
            floatArea.GetRectTransform().anchorMin = {0.0f, 0.5f};
            floatArea.GetRectTransform().anchorMax = {0.5f, 1.0f};
            floatArea.GetRectTransform().sizeDelta = {};
            floating = &floatArea.AddComponent<OakInputTouchFloatingStick>();
            floatAlpha = &floatArea.AddComponent<Oak::CanvasGroup>();
            // Set before the stick first runs, since it takes this value as its fully shown alpha
            // and then hides itself. A value other than 1 proves that it returns to this one.
            floatAlpha->SetAlpha(0.8f);
            floatBase = &floatArea.CreateChild("Base");
            floatKnob = &floatBase->CreateChild("Knob");
            floating->SetStickBase(floatBase);
            floating->SetStickHandle(floatKnob);
            floating->SetCanvasGroup(floatAlpha);
        });
    }

    void Touch(PlatformEvent::Type type, int id, Vector2 at) { Post(PlatformEvent::Pointer(type, id, at.x, at.y)); }
    void Down(int id, Vector2 at) { Touch(PlatformEvent::Type::PointerDown, id, at); }
    void Move(int id, Vector2 at) { Touch(PlatformEvent::Type::PointerMove, id, at); }
    void Up(int id, Vector2 at) { Touch(PlatformEvent::Type::PointerUp, id, at); }

    static Vector2 At(Oak::GameObject* object) { return Oak::ScreenSpace::PositionOf(*object); }
    Vector2 FixedKnobOffset() const { return At(fixedKnob) - At(fixedBase); }

    // The first two repeat the positions given to Place in Build and must change with them.
    // EMPTY_AT lies in the full-screen group but on none of its controls.
    const Vector2 FIRE_AT{1100, 200};
    const Vector2 STICK_AT{200, 200};
    const Vector2 EMPTY_AT{900, 600};

    OakTouchInputGroup* group = nullptr;
    Oak::CanvasGroup* groupAlpha = nullptr;
    Oak::GameObject* fireObject = nullptr;
    OakInputTouchButton* fire = nullptr;
    OakInputTouchFixedStick* fixed = nullptr;
    Oak::GameObject* fixedBase = nullptr;
    Oak::GameObject* fixedKnob = nullptr;
    OakInputTouchFloatingStick* floating = nullptr;
    Oak::CanvasGroup* floatAlpha = nullptr;
    Oak::GameObject* floatBase = nullptr;
    Oak::GameObject* floatKnob = nullptr;
};

// Evaluates actual once, and the loop around the body makes the macro a single statement. Each
// coordinate may be off by 0.001.
#define EXPECT_AT(actual, x_, y_)                  \
    do {                                           \
        Vector2 at_ = (actual);                    \
        EXPECT_NEAR(at_.x, (x_), 1e-3f) << #actual; \
        EXPECT_NEAR(at_.y, (y_), 1e-3f) << #actual; \
    } while (false)

// Sine gives x and cosine y, so angles run clockwise from up: 90 degrees points right, and -100 at
// length 40 gives about (-39.4, -6.9), left and slightly down.
Vector2 FromUp(float degrees, float length)
{
    float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    return {length * std::sin(radians), length * std::cos(radians)};
}

} // namespace

TEST_F(TouchControls, TheFixedStickReadsSectorsByAngleAndShowsTheDirectionWithItsKnob)
{
    Build(false);
    struct Case {
        Vector2 offset;
        std::uint16_t bits;
        Vector2 knob;
    };
    // Pairs of angles enclose the sector borders: 29 and 31, 59 and 61, 119 and 121 put them at
    // 30, 60 and 120 degrees from up. Right thus covers 60 degrees and the diagonal above it 30.
    // The knob shows the sector, not the finger: (3, 1.1), squared length 10.21, is just past the
    // dead zone and already puts it the full 70 to the right.
    const float d = DIAGONAL_KNOB;
    const Case cases[] = {
        {{10, 10}, UP | RIGHT, {d, d}},
        {{10, 2}, RIGHT, {70, 0}},  // 79 degrees from up
        {{1, 1}, 0, {0, 0}},        // squared length 2 is inside the dead zone of 10
        {{3, 1}, 0, {0, 0}},        // squared length exactly 10
        {{3, 1.1f}, RIGHT, {70, 0}},
        {FromUp(0, 40), UP, {0, 70}},
        {FromUp(29, 40), UP, {0, 70}},
        {FromUp(31, 40), UP | RIGHT, {d, d}},
        {FromUp(59, 40), UP | RIGHT, {d, d}},
        {FromUp(61, 40), RIGHT, {70, 0}},
        {FromUp(119, 40), RIGHT, {70, 0}},
        {FromUp(121, 40), DOWN | RIGHT, {d, -d}},
        {FromUp(180, 40), DOWN, {0, -70}},
        {FromUp(-100, 40), LEFT, {-70, 0}},
        {FromUp(-150, 40), DOWN | LEFT, {-d, -d}},
        {FromUp(-45, 40), UP | LEFT, {-d, d}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y);
        Down(1, STICK_AT + c.offset);
        EXPECT_EQ(Frame(), c.bits);
        EXPECT_EQ(fixed->GetLibretroInput(), c.bits);
        EXPECT_AT(FixedKnobOffset(), c.knob.x, c.knob.y);
        Up(1, STICK_AT + c.offset);
        EXPECT_EQ(Frame(), 0);
        EXPECT_AT(FixedKnobOffset(), 0, 0);
        EXPECT_FALSE(fixed->IsHeld());
    }
}

TEST_F(TouchControls, TheFixedStickInAxisModeReadsEachAxisPastTheDeadZone)
{
    Build(false);
    fixed->SetAngularStick(false);
    struct Case {
        bool circularGate;
        Vector2 offset;
        std::uint16_t bits;
        Vector2 knob;
    };
    // Each axis counts by itself and only beyond 10, here a distance and not a squared length:
    // (10, -10) gives nothing, (-11, -11) both directions. The circular gate keeps a diagonal knob
    // 70 from the centre, about 49.5 on each axis; without it each axis goes the full 70.
    const Case cases[] = {
        {true, {-15, 5}, LEFT, {-70, 0}},
        {true, {10, -10}, 0, {0, 0}},
        {true, {-11, -11}, LEFT | DOWN, {-DIAGONAL_KNOB, -DIAGONAL_KNOB}},
        {true, {-15, 15}, LEFT | UP, {-DIAGONAL_KNOB, DIAGONAL_KNOB}},
        {false, {-15, 15}, LEFT | UP, {-70, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y << " gate " << c.circularGate);
        fixed->SetCircularGate(c.circularGate);
        Down(1, STICK_AT + c.offset);
        EXPECT_EQ(Frame(), c.bits);
        EXPECT_AT(FixedKnobOffset(), c.knob.x, c.knob.y);
        Up(1, STICK_AT + c.offset);
        EXPECT_EQ(Frame(), 0);
    }
}

// The stick answers to the finger that pressed it first, 4, by its id. Finger 5's places would
// read as RIGHT and then LEFT if it were followed.
TEST_F(TouchControls, TheFixedStickFollowsOnlyTheTouchThatHoldsIt)
{
    Build(false);
    Down(4, STICK_AT);
    EXPECT_EQ(Frame(), 0);
    Move(4, STICK_AT + Vector2{0, -40});
    EXPECT_EQ(Frame(), DOWN);
    // A second finger on the stick changes nothing, and its lifting does not let go.
    Down(5, STICK_AT + Vector2{40, 0});
    EXPECT_EQ(Frame(), DOWN);
    Move(5, STICK_AT + Vector2{-40, 0});
    EXPECT_EQ(Frame(), DOWN);
    Up(5, STICK_AT + Vector2{-40, 0});
    EXPECT_EQ(Frame(), DOWN);
    // The holding finger may leave the stick's area and still steer.
    Move(4, {600, 200});
    EXPECT_EQ(Frame(), RIGHT);
    Up(4, {600, 200});
    EXPECT_EQ(Frame(), 0);
}

TEST_F(TouchControls, TheFloatingStickAppearsWhereTouchedAndClampsItsKnob)
{
    Build(false);
    const Vector2 down{300, 500};
    Down(3, down);
    EXPECT_EQ(Frame(), 0);
    EXPECT_AT(At(floatBase), down.x, down.y);
    EXPECT_AT(At(floatKnob), down.x, down.y);

    struct Step {
        Vector2 to;
        std::uint16_t bits;
        Vector2 knobOffset;
    };
    // The knob follows the finger up to 70 from where it went down, and the stick's value is that
    // offset, not a fraction. At (0, 5) the knob moves though no bit is set; at (8, -50) the
    // length is about 50.6, so nothing is clamped.
    const Step steps[] = {
        {{500, 500}, RIGHT, {70, 0}},  // 200 to the right, kept at 70
        {{300, 505}, 0, {0, 5}},       // inside the dead zone
        {{308, 450}, DOWN, {8, -50}},
        {{100, 700}, LEFT | UP, {-DIAGONAL_KNOB, DIAGONAL_KNOB}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "to " << step.to.x << ", " << step.to.y);
        Move(3, step.to);
        EXPECT_EQ(Frame(), step.bits);
        EXPECT_AT(floating->GetStickValue(), step.knobOffset.x, step.knobOffset.y);
        EXPECT_AT(At(floatKnob) - down, step.knobOffset.x, step.knobOffset.y);
    }
    Up(3, {100, 700});
    EXPECT_EQ(Frame(), 0);
    EXPECT_AT(At(floatKnob), down.x, down.y);
    EXPECT_AT(floating->GetStickValue(), 0, 0);
}

TEST_F(TouchControls, TheFloatingStickFadesInAndOutOnRealTimeFromWhereItIs)
{
    Build(false);
    EXPECT_FLOAT_EQ(floatAlpha->GetAlpha(), 0.0f) << "hidden until touched";
    Down(3, {300, 500});
    // The added frame takes in the touch and starts the fade. After 0.25 s the alpha is half of
    // 0.8, so the full fade lasts about 0.5 s, and the next 0.3 s are enough to end it.
    host.RunFrames(1 + Frames(0.25));
    EXPECT_NEAR(floatAlpha->GetAlpha(), 0.4f, 0.02f);
    host.RunFrames(Frames(0.3));
    EXPECT_FLOAT_EQ(floatAlpha->GetAlpha(), 0.8f) << "shown at the alpha it had when the scene loaded";
    EXPECT_FALSE(floating->IsFading());

    Up(3, {300, 500});
    host.RunFrames(1 + Frames(0.25));
    EXPECT_NEAR(floatAlpha->GetAlpha(), 0.4f, 0.02f);
    // Touched again half way out: it turns back from where it is, without a jump.
    Down(6, {200, 400});
    host.RunFrames(1);
    EXPECT_NEAR(floatAlpha->GetAlpha(), 0.4f, 0.03f);
    host.RunFrames(Frames(0.25));
    EXPECT_FLOAT_EQ(floatAlpha->GetAlpha(), 0.8f);
    Up(6, {200, 400});
    host.RunFrames(1 + Frames(0.5));
    EXPECT_FLOAT_EQ(floatAlpha->GetAlpha(), 0.0f);
}

// The button does not count its fingers: lifting finger 1 releases it with finger 2 still on it,
// and it takes a new press to set it again.
TEST_F(TouchControls, AButtonIsReleasedByTheFirstFingerLiftedFromIt)
{
    Build(false);
    Down(1, FIRE_AT);
    EXPECT_EQ(Frame(), FIRE);
    Down(2, FIRE_AT + Vector2{30, 30});
    EXPECT_EQ(Frame(), FIRE);
    Up(1, FIRE_AT);
    EXPECT_EQ(Frame(), 0) << "though the second finger is still down";
    Up(2, FIRE_AT + Vector2{30, 30});
    EXPECT_EQ(Frame(), 0);
    Down(2, FIRE_AT);
    EXPECT_EQ(Frame(), FIRE);
}

TEST_F(TouchControls, ControlsHeldTogetherCombineAndAHiddenButtonLetsGo)
{
    Build(false);
    Down(1, STICK_AT + Vector2{40, 0});
    Down(2, FIRE_AT);
    EXPECT_EQ(Frame(), RIGHT | FIRE);
    fireObject->SetActive(false);
    EXPECT_EQ(Frame(), RIGHT) << "a hidden button hears no more of its touch, so it lets go";
    Down(3, FIRE_AT);
    EXPECT_EQ(Frame(), RIGHT) << "and a touch where it was finds nothing";
    // Showing the button again does not bring back a press: fingers 2 and 3 are still down, yet
    // the bit returns only with the new touch of finger 4.
    fireObject->SetActive(true);
    EXPECT_EQ(Frame(), RIGHT);
    Up(2, FIRE_AT);
    Up(3, FIRE_AT);
    Down(4, FIRE_AT);
    EXPECT_EQ(Frame(), RIGHT | FIRE);
}

TEST_F(TouchControls, AGroupWithoutAnAlphaControlIsAlwaysShown)
{
    Build(false);
    EXPECT_TRUE(group->IsGroupActive());
    EXPECT_EQ(group->ElementCount(), 3u);
    host.RunFrames(Frames(10));
    EXPECT_TRUE(group->IsGroupActive());
    Down(1, FIRE_AT);
    EXPECT_EQ(Frame(), FIRE) << "counts from the first frame";
}

TEST_F(TouchControls, AGroupShowsWhenTouchedAndFadesOutAfterItsTimeout)
{
    Build(true);
    host.RunFrames(Frames(1));
    EXPECT_FALSE(group->IsGroupActive()) << "hidden until touched";
    EXPECT_FLOAT_EQ(groupAlpha->GetAlpha(), 0.0f);

    // The first touch wakes the group; its bits count only once the group is shown.
    Down(1, FIRE_AT);
    EXPECT_EQ(Frame(), 0);
    EXPECT_TRUE(fire->IsHeld());
    // Counts the frames that gave 0, beginning with the one above; the loop's condition runs each
    // next one. A result of 3 would mean that the bit came in the fourth frame, and the limit of
    // 10 ends the loop if it never comes.
    int frames = 1;
    for (; frames < 10 && Frame() == 0; ++frames) {
    }
    EXPECT_LE(frames, 3);
    EXPECT_TRUE(group->IsGroupActive());
    EXPECT_EQ(OakInputManager::GetLibretroFrame(), FIRE);
    host.RunFrames(Frames(0.5));
    EXPECT_FLOAT_EQ(groupAlpha->GetAlpha(), 1.0f);

    // Held for longer than the timeout, it stays shown.
    host.RunFrames(Frames(6));
    EXPECT_TRUE(group->IsGroupActive());
    Up(1, FIRE_AT);
    // The timeout runs from the lift: 294 frames later the group is still shown, and 12 frames
    // after that it is not, which puts the timeout near 5 s.
    host.RunFrames(Frames(4.9));
    EXPECT_TRUE(group->IsGroupActive());
    EXPECT_FLOAT_EQ(groupAlpha->GetAlpha(), 1.0f);
    host.RunFrames(Frames(0.2));
    EXPECT_FALSE(group->IsGroupActive());
    float previous = groupAlpha->GetAlpha();
    EXPECT_LT(previous, 1.0f);
    for (int frame = 0; frame < Frames(0.5); ++frame) {
        host.RunFrames(1);
        EXPECT_LE(groupAlpha->GetAlpha(), previous);
        previous = groupAlpha->GetAlpha();
    }
    EXPECT_FLOAT_EQ(groupAlpha->GetAlpha(), 0.0f);
    EXPECT_EQ(group->GetLibretroInput(), 0);

    // A touch on the group's own area, off its controls, wakes it too.
    Down(2, EMPTY_AT);
    host.RunFrames(2);
    EXPECT_TRUE(group->IsGroupActive());
    EXPECT_EQ(OakInputManager::GetLibretroFrame(), 0);
}

TEST_F(TouchControls, AGroupStartedActiveShowsAtOnce)
{
    // These settings are made while the scene is built, before the group's first frame, because
    // they decide how it starts.
    Load([this](Oak::Scene& scene) {
        Oak::GameObject& root = scene.CreateGameObject("Touch");
        root.GetRectTransform().Fill();
        group = &root.AddComponent<OakTouchInputGroup>();
        groupAlpha = &root.AddComponent<Oak::CanvasGroup>();
        group->SetCanvasGroup(groupAlpha);
        group->SetStartActive(true);
        group->SetGroupAlpha(0.6f);
        group->SetFadeoutTime(0.0f);
    });
    host.RunFrames(1);
    EXPECT_TRUE(group->IsGroupActive());
    EXPECT_FLOAT_EQ(groupAlpha->GetAlpha(), 0.6f) << "no fade time: the alpha is set at once";
    EXPECT_EQ(group->GetLibretroInput(), 0) << "no controls, nothing to add";
}

TEST_F(TouchControls, ADialogAboveTheControlsTakesTheTouchesThatLandOnIt)
{
    Build(false);
    Oak::GameObject* dialog = nullptr;
    host.Scenes().Register("Dialog", [&dialog](Oak::Scene& scene) {
        dialog = &scene.CreateGameObject("Dialog");
        Oak::RectTransform& rect = dialog->GetRectTransform();
        // With anchors and pivot all at the lower left, the dialog covers x from 900 to 1280 and y
        // from 50 to 450. That takes in FIRE_AT at (1100, 200) but not the stick near x 200.
        rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
        rect.anchoredPosition = {900, 50};
        rect.sizeDelta = {380, 400};
        dialog->AddComponent<Oak::Image>();
    });
    host.Scenes().LoadSceneAsync("Dialog");
    host.RunFrames(1);
    ASSERT_NE(dialog, nullptr);

    Down(1, FIRE_AT);
    Down(2, STICK_AT + Vector2{40, 0});
    EXPECT_EQ(Frame(), RIGHT) << "the fire button lies under the dialog; the stick does not";
    Up(1, FIRE_AT);
    dialog->SetActive(false);
    Frame();
    Down(3, FIRE_AT);
    EXPECT_EQ(Frame(), RIGHT | FIRE) << "with the dialog gone the button hears its touch";
}
