/*
 * Runs a demo game in a 1280 by 720 window, puts menus, a notice, an error dialog or the touch
 * controls over it, and checks the result by looking at the drawn pixels. The triggers go through
 * the shell's singletons rather than through simulated clicks, after which frames must run before
 * anything is checked. The checks then count pixels close to a theme colour inside a box of the
 * captured frame, so they hold for a moved or restyled element only while it stays in its box.
 */
#include "engine/ui/Button.h"
#include "engine/ui/Theme.h"
#include "input/OakTouchInputGroup.h"
#include "libretro/Display.h"
#include "scenes/ErrorMessageDialogScene.h"
#include "scenes/GameScene.h"
#include "scenes/SceneRegistry.h"
#include "scenes/SettingsScreenScene.h"
#include "shell/ActivityTracker.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "tests/scenes/DemoGame.h"
#include "tests/support/SdlFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// The menu, the dialog and the notice over a running demo game, in a window.
class OverlayOnScreen : public KestrelTest::SdlFixture {
protected:
    // The scenes are registered in the constructor because SetUp already opens the demo game
    // through the same registry.
    OverlayOnScreen() : SdlFixture(WIDTH, HEIGHT) { SceneRegistry::RegisterAll(engine->Scenes()); }

    void SetUp() override
    {
        ASSERT_TRUE(KestrelTest::OpenDemoGame(engine->Scenes(), data.Path(), [this](int frames) { RunFrames(frames); }));
        RunFrames(30);
    }

    // Pixels of the captured frame within `tolerance` of `colour` in the given box.
    static int CountNear(const std::vector<std::uint8_t>& rgb, Oak::Color colour, int x0, int y0, int x1, int y1, int tolerance = 10)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // The frame is packed as three bytes a pixel, row after row: pixel (400, 150)
                // starts at byte (150 * 1280 + 400) * 3 = 577200. The row length is WIDTH and not
                // the captured width, and nothing checks the box, so it has to lie inside the
                // frame.
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * WIDTH + x) * 3];
                // Theme channels are fractions of one and are scaled to bytes here. Each channel
                // has to match by itself: 0.5 becomes 127.5, which with a tolerance of 10 accepts
                // 118 to 137.
                if (std::abs(p[0] - colour.r * 255) <= tolerance && std::abs(p[1] - colour.g * 255) <= tolerance &&
                    std::abs(p[2] - colour.b * 255) <= tolerance) {
                    ++count;
                }
            }
        }
        return count;
    }

    // As a member it is constructed after the SdlFixture base and destroyed before it, so it is in
    // place through SetUp and the test body.
    KestrelTest::DemoCoreAsProgramCore demo;
};

} // namespace

TEST_F(OverlayOnScreen, TheMenuKeyShowsTheMenuOverTheGameWithTheNoticeAbove)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    EventManager::Instance()->TriggerEvent(EventIndex::MENU_BUTTON_CLICK, 1);
    ActivityTracker::Instance()->QueueMessage("Ada has joined the game. Good luck!");
    RunFrames(40);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    // CountNear steps through the rows by WIDTH, so a frame of another width would be read at the
    // wrong places.
    ASSERT_EQ(width, WIDTH);
    // The selected settings button wears the accent ring; the notice sits at the top centre.
    EXPECT_GT(CountNear(rgb, theme.accent, 400, 150, 880, 600), 200) << "the focus ring in the menu";
    // This box ends at row 72 and the menu's begins at row 150, so neither count can include the
    // other's pixels. The tolerance of 40 also lets in pixels somewhat off the pure text colour.
    EXPECT_GT(CountNear(rgb, theme.text, 300, 20, 980, 72, 40), 100) << "the notice's text";
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}

TEST_F(OverlayOnScreen, AGameThatEndsWithAnErrorShowsTheDialog)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    EventManager::Instance()->TriggerEvent(EventIndex::GAME_FATAL_ERROR, 3005);
    RunFrames(30);
    // Asserted before the capture, so that a dialog that did not load is told apart from one that
    // is drawn wrongly.
    ASSERT_TRUE(engine->Scenes().IsLoaded(ErrorMessageDialogScene::NAME));
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    EXPECT_GT(CountNear(rgb, theme.danger, 320, 200, 960, 300, 30), 100) << "the title in the danger colour";
    EXPECT_GT(CountNear(rgb, theme.accent, 320, 380, 960, 560), 100) << "the selected close button's ring";
}

TEST_F(OverlayOnScreen, TheSettingsOverTheGameSwitchTheShaderAtOnce)
{
    GameFlowManager::Instance()->TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::SystemSettings));
    RunFrames(30);
    Oak::Scene* settings = engine->Scenes().GetSceneByName(SettingsScreenScene::NAME);
    ASSERT_NE(settings, nullptr);
    Oak::GameObject* shaderRow = settings->GetRoot(0).Find("Shader");
    ASSERT_NE(shaderRow, nullptr);
    // The button is pressed directly, without going through key or pointer input, so the test does
    // not depend on which row has the focus.
    shaderRow->GetComponent<Oak::Button>()->Press();
    RunFrames(5);
    // Nothing has closed the settings, so the game scene is looked up by its name beneath them;
    // the shader must have changed there already.
    auto* display = engine->Scenes().GetSceneByName(GameScene::NAME)->Find("Game")->GetComponentInChildren<Libretro::Display>();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->GetShader(), nullptr);
    EXPECT_EQ(display->GetShader()->Name(), "crt_horizontal") << "under the open settings";
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    EXPECT_GT(CountNear(rgb, Oak::Theme::Current().accent, 100, 100, 1180, 700), 200) << "the list's value and the focus ring";
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}

TEST_F(OverlayOnScreen, TheTouchControlsShowOverThePictureAndTheControlsPageOverThem)
{
    Oak::GameObject* touch = engine->Scenes().GetSceneByName(GameScene::NAME)->Find("TouchCanvas");
    ASSERT_NE(touch, nullptr);
    // The timer is reset first because the controls are expected in the picture only as long as
    // they do not count as inactive.
    touch->GetComponentInChildren<OakTouchInputGroup>()->ResetInactiveTimer();
    RunFrames(40);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> shown = CaptureFrame(width, height);
    // The used buttons' accent rings at the lower right.
    EXPECT_GT(CountNear(shown, Oak::Theme::Current().accent, 760, 420, 1280, 720, 40), 100);
    // Keeps the picture of the touch controls under a name of its own before the second capture
    // below. Without an error code argument copy_file throws when the source is missing, which
    // fails the test, and overwrite_existing lets a repeated run replace the old copy.
    std::filesystem::copy_file(ArtifactFolder() / "TheTouchControlsShowOverThePictureAndTheControlsPageOverThem.png",
                               ArtifactFolder() / "TouchControlsOverTheDemo.png", std::filesystem::copy_options::overwrite_existing);

    GameFlowManager::Instance()->TriggerPopupMenu(static_cast<std::int32_t>(TriggeredMenuType::RemapControls));
    RunFrames(30);
    ASSERT_TRUE(engine->Scenes().IsLoaded(SettingsScreenScene::NAME));
    std::vector<std::uint8_t> page = CaptureFrame(width, height);
    EXPECT_GT(CountNear(page, Oak::Theme::Current().accent, 100, 100, 1180, 700), 200) << "the bound keys and the focus ring";
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}
