#include "engine/CanvasGroup.h"
#include "engine/Text.h"
#include "engine/ui/AnimationPlayer.h"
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
    toggle.OnValueChanged().Add([&heard](bool on) { heard.push_back(on); });
    Oak::Graphic* check = toggle.GetGameObject().Find("Check")->GetComponent<Oak::Image>();
    host.RunFrames(1);
    EXPECT_FALSE(check->IsEnabled());

    Click({640, 360});
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(check->IsEnabled());
    toggle.Select();
    Tap(Oak::KeyCode::JoystickButton0);
    EXPECT_FALSE(toggle.IsOn());
    toggle.SetIsOnWithoutNotify(true);
    toggle.SetIsOn(true);
    EXPECT_THAT(heard, testing::ElementsAre(true, false)) << "only real changes are told";

    toggle.SetInteractable(false);
    Click({640, 360});
    EXPECT_TRUE(toggle.IsOn()) << "a disabled toggle stays";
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
    Post(Oak::PlatformEvent::Hover(640, 360));
    host.RunFrames(1);
    EXPECT_EQ(button.GetTargetGraphic()->GetColor(), theme.controlHighlighted);
    Press(0, {640, 360});
    host.RunFrames(1);
    EXPECT_EQ(button.GetTargetGraphic()->GetColor(), theme.controlPressed);
    Release(0, {640, 360});
    host.RunFrames(1);
    EXPECT_EQ(button.GetTargetGraphic()->GetColor(), theme.controlSelected);
    EXPECT_EQ(Oak::UiBuilder::LabelOf(button.GetGameObject())->GetText(), "Play");
}

TEST_F(Controls, APanelsOpenAnimationGrowsAndFadesItInAFifthOfASecond)
{
    Oak::GameObject& canvas = Place("Canvas", {0, 0, 1280, 720});
    Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(canvas, "Menu", {600, 400});
    auto* player = panel.GetComponent<Oak::AnimationPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->Play("Missing"));
    ASSERT_TRUE(player->Play("Open"));
    EXPECT_FLOAT_EQ(panel.GetRectTransform().localScale.x, 0.9f);
    EXPECT_FLOAT_EQ(panel.GetComponent<Oak::CanvasGroup>()->GetAlpha(), 0.0f);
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
}
