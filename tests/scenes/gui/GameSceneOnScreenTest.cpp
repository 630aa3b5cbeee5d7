/*
 * Runs the demo game in a real window and checks both what the components report and what reaches
 * the screen. The fixture registers the scenes on its engine, the test opens the game and runs
 * frames, and the last captured frame is judged by its number of colours.
 */
#include "engine/Text.h"
#include "libretro/Display.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"
#include "scenes/GameScene.h"
#include "scenes/SceneRegistry.h"
#include "shell/LocalSettings.h"
#include "tests/scenes/DemoGame.h"
#include "tests/support/SdlFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class GameScreen : public KestrelTest::SdlFixture {
protected:
    GameScreen() : SdlFixture(640, 448) { SceneRegistry::RegisterAll(engine->Scenes()); }

    // Built after the base fixture's engine and destroyed before it, so the core choice is in
    // place before a test body opens a game.
    KestrelTest::DemoCoreAsProgramCore demo;
};

} // namespace

TEST_F(GameScreen, InAWindowTheDemoIsShownWithItsShaderAndHeardThroughTheSpeaker)
{
    // Set before the game opens, since the debug text is looked at further down for its "FR: "
    // part.
    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingDisplayDebug, 1);
    ASSERT_TRUE(KestrelTest::OpenDemoGame(engine->Scenes(), data.Path(), [this](int frames) { RunFrames(frames); }));
    Oak::GameObject& root = *engine->Scenes().GetSceneByName(GameScene::NAME)->Find("Game");
    auto* display = root.GetComponentInChildren<Libretro::Display>();
    auto* speaker = root.GetComponentInChildren<Libretro::Speaker>();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(speaker, nullptr);
    RunFrames(60);

    ASSERT_NE(display->GetScreenTexture(), nullptr);
    EXPECT_EQ(display->GetScreenTexture()->Width(), 320);
    ASSERT_NE(display->GetShader(), nullptr);
    EXPECT_EQ(display->GetShader()->Name(), "plain") << "the default shader setting";
    EXPECT_GT(speaker->QueuedSamples(), 0);
    EXPECT_NE(root.GetComponentInChildren<Oak::Text>()->GetText().find("FR: "), std::string::npos);

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        // Packs one pixel into one number so that the set counts distinct colours: bytes 1, 2, 3
        // become 0x010203.
        colours.insert(std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    }
    EXPECT_GT(colours.size(), 4u) << "the game's picture and the text, not an empty window";
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}
