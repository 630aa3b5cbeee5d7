/*
 * Builds each control with the UI builder on a canvas of 1280 by 720, works it with simulated
 * pointer, key and text input, and checks its state, its look and what its handlers heard. Input
 * is posted to a headless engine and takes effect as frames run, so a frame usually lies between
 * an action and the check of its result. Positions count from the bottom left, and a control left
 * where the builder puts it is hit at the canvas's centre, 640, 360. Steps within a test build on
 * each other, so a step moved or removed changes what the later checks see.
 */
#include "engine/CanvasGroup.h"
#include "engine/ScreenSpace.h"
#include "engine/Text.h"
#include "engine/ui/AnimationPlayer.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiBuilder.h"
#include "tests/engine/ui/UiFixture.h"

#include <gmock/gmock.h>

using Oak::Vector2;

namespace {

class Controls : public KestrelTest::UiFixture {};

} // namespace

TEST_F(Controls, AToggleSwitchesByClickAndSubmitAndShowsItsCheckMarkOnlyWhenOn)
{
    Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
    Oak::Toggle& toggle = Oak::UiBuilder::CreateToggle(canvas, "Classics", "Classics only");
    std::vector<bool> heard;
    // Records each notification in order, so the check at the end covers the number of changes as
    // well as their values.
    toggle.OnValueChanged().Add([&heard](bool on) { heard.push_back(on); });
    Oak::Graphic* check = toggle.GetGameObject().Find("Check")->GetComponent<Oak::Image>();
    host.RunFrames(1);
    EXPECT_FALSE(check->IsEnabled());

    Click({640, 360});
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(check->IsEnabled());
    toggle.Select();
    // The pad's button 0 submits to whatever is selected, which is why the toggle is selected
    // first.
    Tap(Oak::KeyCode::JoystickButton0);
    EXPECT_FALSE(toggle.IsOn());
    // Turns the toggle on silently. SetIsOn(true) then finds it on already and tells nobody, so
    // the list holds just the click's true and the submit's false.
    toggle.SetIsOnWithoutNotify(true);
    toggle.SetIsOn(true);
    EXPECT_THAT(heard, testing::ElementsAre(true, false)) << "only real changes are told";

    toggle.SetInteractable(false);
    Click({640, 360});
    EXPECT_TRUE(toggle.IsOn()) << "a disabled toggle stays";
    // The disabled colour is read after a further frame, as are the button's colours in the next
    // test.
    host.RunFrames(1);
    EXPECT_EQ(toggle.GetState(), Oak::SelectionState::Disabled);
    EXPECT_EQ(toggle.GetTargetGraphic()->GetColor(), Oak::Theme::Current().controlDisabled);
}

TEST_F(Controls, AButtonShowsItsStateInItsBackground)
{
    Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
    Oak::Button& button = Oak::UiBuilder::CreateButton(canvas, "Play", "Play");
    host.RunFrames(1);
    const Oak::Theme& theme = Oak::Theme::Current();
    EXPECT_EQ(button.GetTargetGraphic()->GetColor(), theme.control);
    // Without a press, a hover is enough to highlight the button.
    Post(Oak::PlatformEvent::Hover(640, 360));
    host.RunFrames(1);
    EXPECT_EQ(button.GetTargetGraphic()->GetColor(), theme.controlHighlighted);
    Press(0, {640, 360});
    host.RunFrames(1);
    EXPECT_EQ(button.GetTargetGraphic()->GetColor(), theme.controlPressed);
    Release(0, {640, 360});
    host.RunFrames(1);
    // The press has also selected the button. The pointer still rests on it, but selected takes
    // precedence over highlighted.
    EXPECT_EQ(button.GetTargetGraphic()->GetColor(), theme.controlSelected);
    EXPECT_EQ(Oak::UiBuilder::LabelOf(button.GetGameObject())->GetText(), "Play");
}

TEST_F(Controls, APanelsOpenAnimationGrowsAndFadesItInAFifthOfASecond)
{
    Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
    Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(canvas, "Menu", {600, 400});
    auto* player = panel.GetComponent<Oak::AnimationPlayer>();
    ASSERT_NE(player, nullptr);
    // An unknown animation is refused with false and leaves the player as it was.
    EXPECT_FALSE(player->Play("Missing"));
    ASSERT_TRUE(player->Play("Open"));
    // Play puts the first values in place at once, before a frame runs, so the panel isn't seen at
    // full size for a moment.
    EXPECT_FLOAT_EQ(panel.GetRectTransform().localScale.x, 0.9f);
    EXPECT_FLOAT_EQ(panel.GetComponent<Oak::CanvasGroup>()->GetAlpha(), 0.0f);
    // At sixty frames a second the fifth of a second is twelve frames. Six of them bring alpha to
    // about 0.5, and the seven that follow make thirteen, one past the end.
    host.RunFrames(6);
    float scale = panel.GetRectTransform().localScale.x;
    float alpha = panel.GetComponent<Oak::CanvasGroup>()->GetAlpha();
    EXPECT_GT(scale, 0.9f);
    EXPECT_LT(scale, 1.0f);
    EXPECT_NEAR(alpha, 0.5f, 0.05f) << "halfway through";
    EXPECT_TRUE(player->IsPlaying());
    host.RunFrames(7);
    EXPECT_FLOAT_EQ(panel.GetRectTransform().localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(panel.GetComponent<Oak::CanvasGroup>()->GetAlpha(), 1.0f);
    EXPECT_FALSE(player->IsPlaying());

    // A panel not shown yet cannot animate; it opens at once instead of staying invisible.
    canvas.SetActive(false);
    // Play still answers true here: the animation exists, and its final values, scale 1 and alpha
    // 1, are set without a frame having to run.
    ASSERT_TRUE(player->Play("Open"));
    EXPECT_FLOAT_EQ(panel.GetRectTransform().localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(panel.GetComponent<Oak::CanvasGroup>()->GetAlpha(), 1.0f);
    EXPECT_FALSE(player->IsPlaying());
}

namespace {

// Prepares an input field that is selected but not yet being edited; a test starts the editing
// itself, with Return or a tap. Each change and each end of editing is recorded.
class Field : public KestrelTest::UiFixture {
public:
    void SetUp() override
    {
        Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
        field = &Oak::UiBuilder::CreateInputField(canvas, "Name", "Your name");
        field->OnValueChanged().Add([this](const std::string& text) { changes.push_back(text); });
        field->OnEndEdit().Add([this](const std::string& text) { ends.push_back(text); });
        host.RunFrames(1);
        field->Select();
    }

    // The engine goes first: ending it ends the editing, which tells the handlers.
    void TearDown() override { host.Shutdown(); }

    // Posts finished text, as a keyboard or an input method delivers it, and runs a frame so the
    // field takes it in. Keys that edit or move the caret go through Tap instead.
    void Type(const std::string& text)
    {
        Post(Oak::PlatformEvent::TextInput(text));
        host.RunFrames(1);
    }
    Oak::HeadlessBackend& Backend() { return host.Backend(); }

    Oak::InputField* field = nullptr;
    // The handlers write here through this. Members of this class are destroyed before those of
    // the fixture it derives from, host among them, so the engine has to be shut down while these
    // lists still exist.
    std::vector<std::string> changes;
    std::vector<std::string> ends;
};

} // namespace

TEST_F(Field, EditsWholeCharactersOfAnyLengthAtTheCaret)
{
    Type("ignored");
    EXPECT_EQ(field->GetText(), "") << "not editing yet";
    // The first Return starts editing and the next one ends it.
    Tap(Oak::KeyCode::Return);
    ASSERT_TRUE(field->IsEditing());
    EXPECT_TRUE(Backend().IsTextInputActive());
    Type("zoë");
    Type("日本");
    EXPECT_EQ(field->GetText(), "zoë日本");
    // The caret counts characters: five here, although the text takes ten bytes in UTF-8.
    EXPECT_EQ(field->GetCaret(), 5u);
    struct Step {
        Oak::KeyCode key;
        const char* text;
        std::size_t caret;
    };
    // Each step continues from the one before. Backspace takes 日's neighbour 本 whole, two steps
    // left put the caret at 2, and Delete removes ë behind it without moving the caret. Backspace
    // at the start and Delete at the end change nothing.
    for (Step step : {Step{Oak::KeyCode::Backspace, "zoë日", 4}, Step{Oak::KeyCode::LeftArrow, "zoë日", 3},
                      Step{Oak::KeyCode::LeftArrow, "zoë日", 2}, Step{Oak::KeyCode::Delete, "zo日", 2},
                      Step{Oak::KeyCode::Home, "zo日", 0}, Step{Oak::KeyCode::Backspace, "zo日", 0},
                      Step{Oak::KeyCode::End, "zo日", 3}, Step{Oak::KeyCode::Delete, "zo日", 3}}) {
        Tap(step.key);
        EXPECT_EQ(field->GetText(), step.text);
        EXPECT_EQ(field->GetCaret(), step.caret);
    }
    // Space and the keys that stand in for the pad's buttons type; they do not submit.
    Post(Oak::PlatformEvent::KeyDown(static_cast<int>(Oak::KeyCode::Space)));
    // These two keys arrive in the same frame as the text below, just as real typing sends a key
    // and its text together.
    Post(Oak::PlatformEvent::KeyDown(static_cast<int>(Oak::KeyCode::JoystickButton1)));
    Type(" x\tq\n");
    EXPECT_EQ(field->GetText(), "zo日 xq") << "control characters are left out";
    EXPECT_TRUE(field->IsEditing());

    // What an input method composes shows at the caret but is not the text yet.
    Post(Oak::PlatformEvent::TextComposition("に", 1));
    host.RunFrames(1);
    // The builder's label lookup finds the placeholder's text, so the typed text has to be found
    // by its object's name.
    EXPECT_EQ(Oak::UiBuilder::LabelOf(field->GetGameObject())->GetText(), "Your name") << "the placeholder comes first";
    EXPECT_EQ(field->GetGameObject().Find("Text")->GetComponent<Oak::Text>()->GetText(), "zo日 xqに");
    // The finished text takes the place of the composition; the character is not there twice.
    Type("に");
    EXPECT_EQ(field->GetText(), "zo日 xqに");

    Tap(Oak::KeyCode::Return);
    EXPECT_FALSE(field->IsEditing());
    EXPECT_FALSE(Backend().IsTextInputActive());
    // Editing has ended once, and the handler received the whole text.
    EXPECT_EQ(ends, std::vector<std::string>{"zo日 xqに"});
    EXPECT_EQ(changes.back(), "zo日 xqに");
}

TEST_F(Field, KeepsToItsLimitInCharactersPastesOneLineAndEscapePutsTheTextBack)
{
    field->SetCharacterLimit(5);
    // The limit also holds for text set from code, not just for typing.
    field->SetText("1234567");
    EXPECT_EQ(field->GetText(), "12345");
    // Editing begins with this empty text, and that is what Escape returns to further down.
    field->SetText("");
    Tap(Oak::KeyCode::Return);
    Type("éééééé");
    EXPECT_EQ(field->GetText(), "ééééé") << "five characters of two bytes each";
    Tap(Oak::KeyCode::Backspace);
    Tap(Oak::KeyCode::Backspace);
    Backend().SetClipboardText("pasted\nsecond line");
    // Control is pressed without a release, so it is still down when v arrives. Tap would let go
    // of it too early.
    Post(Oak::PlatformEvent::KeyDown(static_cast<int>(Oak::KeyCode::LeftControl)));
    host.RunFrames(1);
    Tap(static_cast<Oak::KeyCode>('v'));
    // Two backspaces left three characters, so the limit of five leaves room for two: "pasted"
    // becomes "pa", and the line after the break is dropped.
    EXPECT_EQ(field->GetText(), "ééépa") << "the first line, cut to the limit";
    Post(Oak::PlatformEvent::KeyUp(static_cast<int>(Oak::KeyCode::LeftControl)));
    Tap(Oak::KeyCode::Escape);
    EXPECT_FALSE(field->IsEditing());
    EXPECT_EQ(field->GetText(), "") << "Escape puts back the text editing began with";
    // A cancelled edit is reported as an end as well, with the restored text.
    EXPECT_EQ(ends, std::vector<std::string>{""});

    // A press elsewhere ends editing and keeps the text.
    Tap(Oak::KeyCode::Return);
    Type("ab");
    Click({5, 5});
    EXPECT_FALSE(field->IsEditing());
    EXPECT_EQ(field->GetText(), "ab");

    // A finger's tap starts editing too, asking for the screen's keyboard over the field.
    Press(1, {640, 360});
    Release(1, {640, 360});
    host.RunFrames(1);
    EXPECT_TRUE(field->IsEditing());
    ASSERT_TRUE(Backend().TextInputArea().has_value());
    // This is the field's own rectangle, 360 by 64 around the canvas's centre: 460 + 180 = 640 and
    // 328 + 32 = 360.
    EXPECT_EQ(*Backend().TextInputArea(), (Oak::Rect{460, 328, 360, 64}));
}

TEST_F(Controls, ADropdownOpensOverEverythingIsNavigatedAndClosesOnChoiceCancelOrAClickOutside)
{
    Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
    Oak::Dropdown& roots = Oak::UiBuilder::CreateDropdown(canvas, "Roots");
    // 200 above the centre, so the dropdown is clicked at y 360 + 200 = 560 and the button Below
    // keeps the centre to itself.
    roots.GetRectTransform().anchoredPosition = {0, 200};
    Oak::Button& below = Oak::UiBuilder::CreateButton(canvas, "Below", "Below");
    below.OnClick().Add([this] { clicks += "Below "; });
    std::vector<int> heard;
    roots.OnValueChanged().Add([&heard](int value) { heard.push_back(value); });
    EXPECT_EQ(roots.GetValue(), -1);
    roots.AddOptions(std::vector<std::string>{"/home", "/media/usb", "/mnt"});
    // The first options move the value from -1, which means no option, to 0. The handler isn't
    // told: its list later starts with 2.
    EXPECT_EQ(roots.GetValue(), 0);
    Oak::Text* caption = roots.GetGameObject().Find("Label")->GetComponent<Oak::Text>();
    EXPECT_EQ(caption->GetText(), "/home");
    host.RunFrames(1);

    // Opened by submit; the current option is selected; down and submit choose the next.
    roots.Select();
    Tap(Oak::KeyCode::Return);
    ASSERT_TRUE(roots.IsExpanded());
    EXPECT_EQ(SelectedName(), "Item 0");
    Tap(Oak::KeyCode::DownArrow);
    EXPECT_EQ(SelectedName(), "Item 1");
    Tap(Oak::KeyCode::DownArrow);
    // The third press finds no further item and leaves the selection on the last one.
    Tap(Oak::KeyCode::DownArrow);
    EXPECT_EQ(SelectedName(), "Item 2") << "the list holds the selection: Below is out of reach";
    Tap(Oak::KeyCode::Return);
    EXPECT_FALSE(roots.IsExpanded());
    EXPECT_EQ(roots.GetValue(), 2);
    EXPECT_EQ(caption->GetText(), "/mnt");
    // Closing the list hands the selection back to the dropdown, so keys go on working from there.
    EXPECT_EQ(SelectedName(), "Roots");
    EXPECT_EQ(heard, std::vector<int>{2});

    // Cancel closes it and changes nothing.
    Tap(Oak::KeyCode::JoystickButton0);
    ASSERT_TRUE(roots.IsExpanded());
    Tap(Oak::KeyCode::Escape);
    EXPECT_FALSE(roots.IsExpanded());
    EXPECT_EQ(roots.GetValue(), 2);

    // Opened by a click; a click outside closes it and does not reach what lies there.
    Click({640, 560});
    ASSERT_TRUE(roots.IsExpanded());
    // This is where Below lies. While the list is open, the click closes it and goes no further.
    Click({640, 360});
    EXPECT_FALSE(roots.IsExpanded());
    EXPECT_EQ(clicks, "") << "the list's blocker took the click";
    host.RunFrames(1);
    // The same click one frame later, with the list closed, reaches the button.
    Click({640, 360});
    EXPECT_EQ(clicks, "Below ");

    // A click on an option chooses it; no change, no news.
    Click({640, 560});
    ASSERT_TRUE(roots.IsExpanded());
    // The open list is looked up in the scene and not under the dropdown's own object. Its place
    // is asked for instead of being written down, so the test doesn't depend on row heights.
    Oak::Rect first = Oak::ScreenSpace::RectOf(*roots.GetGameObject().GetScene().Find("Item 0"));
    Click(first.Center());
    EXPECT_FALSE(roots.IsExpanded());
    EXPECT_EQ(roots.GetValue(), 0);
    roots.SetValueWithoutNotify(9);
    // 9 is beyond the three options and becomes the last index, 2. The handler hears nothing of
    // it, as the next check shows.
    EXPECT_EQ(roots.GetValue(), 2) << "clamped";
    EXPECT_EQ(heard, (std::vector<int>{2, 0}));
    roots.ClearOptions();
    // With no options left the value is -1 again and the caption is empty, as before any were
    // added.
    EXPECT_EQ(roots.GetValue(), -1);
    EXPECT_EQ(caption->GetText(), "");
}

TEST_F(Controls, ADropdownShowsTheChosenPictureAndItsLongListKeepsTheSelectedOptionInView)
{
    Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
    Oak::Dropdown& games = Oak::UiBuilder::CreateDropdown(canvas, "Games");
    games.GetRectTransform().anchoredPosition = {0, 250};
    auto picture = host.Backend().GetRenderer().CreateTexture(4, 4, Oak::TextureFormat::BGRA32, false);
    std::vector<Oak::Dropdown::Option> options;
    for (int i = 0; i < 12; ++i) {
        // Even options get the picture and odd ones none, so neighbouring rows differ.
        options.push_back({"Game " + std::to_string(i), i % 2 == 0 ? picture : nullptr});
    }
    games.AddOptions(options);
    Oak::Image* caption = games.GetGameObject().Find("Picture")->GetComponent<Oak::Image>();
    EXPECT_TRUE(caption->IsEnabled()) << "option 0 has a picture";
    games.SetValue(9);
    EXPECT_FALSE(caption->IsEnabled()) << "option 9 has none";
    host.RunFrames(1);

    Oak::Scene& scene = games.GetGameObject().GetScene();
    // A row is in view when its bottom and top edges both lie within the viewport, with half a
    // unit to spare for rounding. The objects found are used without a check, so call this while
    // the list is open.
    auto inView = [&scene](int item) {
        Oak::Rect list = Oak::ScreenSpace::RectOf(*scene.Find("Viewport"));
        Oak::Rect row = Oak::ScreenSpace::RectOf(*scene.Find("Item " + std::to_string(item)));
        return row.y >= list.y - 0.5f && row.y + row.height <= list.y + list.height + 0.5f;
    };
    games.Select();
    Tap(Oak::KeyCode::Return);
    ASSERT_TRUE(games.IsExpanded());
    EXPECT_EQ(SelectedName(), "Item 9");
    EXPECT_TRUE(inView(9)) << "opened scrolled to the current option";
    EXPECT_FALSE(inView(0));
    EXPECT_NE(scene.Find("Item 8")->Find("Picture"), nullptr);
    // A row for an option without a picture has no picture object at all, not merely a hidden one.
    EXPECT_EQ(scene.Find("Item 9")->Find("Picture"), nullptr);
    // Nine steps up lead from item 9 to item 0.
    for (int i = 0; i < 9; ++i) {
        Tap(Oak::KeyCode::UpArrow);
    }
    EXPECT_EQ(SelectedName(), "Item 0");
    EXPECT_TRUE(inView(0)) << "the list follows the selection up";
    Tap(Oak::KeyCode::Return);
    EXPECT_EQ(games.GetValue(), 0);
    EXPECT_TRUE(caption->IsEnabled());
    EXPECT_EQ(caption->GetTexture(), picture);
}

TEST_F(Controls, AScrollViewMovesByWheelAndDragWithinItsContentAndClipsIt)
{
    Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
    Oak::ScrollRect& view = Oak::UiBuilder::CreateScrollView(canvas, "View", {400, 300});
    Oak::GameObject& content = *view.GetContent();
    // Content 1000 high in a view of 300 leaves 1000 - 300 = 700 to scroll.
    content.GetRectTransform().sizeDelta.y = 1000;
    Oak::Button& row = Oak::UiBuilder::CreateButton(content, "Row", "Row", {300, 100});
    // Anchors and pivot at the top middle fix the row's upper edge to the content's upper edge, so
    // the row is visible at position 1.
    row.GetRectTransform().anchorMin = row.GetRectTransform().anchorMax = {0.5f, 1.0f};
    row.GetRectTransform().pivot = {0.5f, 1.0f};
    row.OnClick().Add([this] { clicks += "Row "; });
    std::vector<float> heard;
    view.OnValueChanged().Add([&heard](float position) { heard.push_back(position); });
    host.RunFrames(1);
    EXPECT_FLOAT_EQ(view.ScrollableHeight(), 700.0f);
    EXPECT_FLOAT_EQ(view.GetVerticalNormalizedPosition(), 1.0f) << "at the top";

    // A wheel event carries no position. The hover puts the pointer over the view, so the wheel
    // has something to scroll.
    Post(Oak::PlatformEvent::Hover(640, 360));
    Post(Oak::PlatformEvent::Wheel(-2.0f));
    host.RunFrames(1);
    // One line is 60 units, so two make 120 of the 700.
    EXPECT_NEAR(view.GetVerticalNormalizedPosition(), 1.0f - 120.0f / 700.0f, 1e-4f) << "two lines down";
    Post(Oak::PlatformEvent::Wheel(10.0f));
    host.RunFrames(1);
    EXPECT_FLOAT_EQ(view.GetVerticalNormalizedPosition(), 1.0f) << "no further than the top";

    // A drag that starts on the row moves the content and is no click.
    Vector2 onRow = Oak::ScreenSpace::RectOf(row.GetGameObject()).Center();
    Press(0, onRow);
    host.RunFrames(1);
    // The content follows the pointer one to one. The view's top edge is at 510 and the row covers
    // 410 to 510; dragged up by 200 it covers 610 to 710, wholly outside the view.
    Drag(0, onRow + Vector2{0, 200});
    host.RunFrames(1);
    Release(0, onRow + Vector2{0, 200});
    host.RunFrames(1);
    EXPECT_NEAR(view.GetVerticalNormalizedPosition(), 1.0f - 200.0f / 700.0f, 1e-4f);
    EXPECT_EQ(clicks, "");
    Click(Oak::ScreenSpace::RectOf(row.GetGameObject()).Center());
    EXPECT_EQ(clicks, "") << "scrolled out of the view, the row cannot be clicked";
    view.SetVerticalNormalizedPosition(1.0f);
    // The row's place is asked for again right after the position is set, without a frame in
    // between, and already gives the new one.
    Click(Oak::ScreenSpace::RectOf(row.GetGameObject()).Center());
    EXPECT_EQ(clicks, "Row ") << "a tap still clicks it";
    // Positions outside 0 to 1 are clamped, here to the bottom.
    view.SetVerticalNormalizedPosition(-1.0f);
    EXPECT_FLOAT_EQ(view.GetVerticalNormalizedPosition(), 0.0f);
    // One call each for the wheel down, the wheel back up, the drag, and the two positions set
    // from code.
    EXPECT_EQ(heard.size(), 5u);

    // What lies in the content is drawn clipped to the viewport.
    host.RunFrames(1);
    auto& renderer = host.Backend().GetHeadlessRenderer();
    Oak::Rect viewport = Oak::ScreenSpace::RectOf(*view.GetViewport());
    bool clipped = false;
    for (const auto& text : renderer.Texts()) {
        // The clip is optional, so its presence is tested before it is compared. One matching text
        // is enough.
        clipped = clipped || (text.text == "Row" && text.clip && *text.clip == viewport);
    }
    EXPECT_TRUE(clipped);
}
