/*
 * Feeds frames to the Display component in a headless host and checks the rectangle, texture,
 * filter, shader and log lines that come out. Frames go straight to the component through
 * RenderCallback, while settings travel as events and need a host frame before they arrive. A
 * changed setting then waits for the next core frame, so the tests keep host frames and core
 * frames apart. Log lines starting with SCREEN serve as the sign that a layout was done, which is
 * why several tests begin capturing only after an opening frame.
 */
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/headless/TestHost.h"
#include "libretro/Display.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using Libretro::Display;
using Libretro::GameAspectRatio;
using Libretro::PixelFormat;
using Oak::HeadlessRenderer;

namespace {

constexpr float RATIO_4_3 = 4.0f / 3.0f;

// gtest builds a new fixture for each test, so every test starts with a new host, a new Display
// and no picture yet.
class DisplayTest : public testing::Test {
protected:
    DisplayTest()
    {
        // Runs when the scene is loaded, not here; until then display is null.
        host.Scenes().Register("Game", [this](Oak::Scene& scene) {
            scene.CreateGameObject("EventManager").AddComponent<EventManager>();
            Oak::GameObject& picture = scene.CreateGameObject("Picture");
            picture.AddComponent<Oak::Image>();
            display = &picture.AddComponent<Display>();
        });
        host.Scenes().LoadSceneAsync("Game");
        // The scene load is asynchronous. Without this frame the SetShaders call below would go
        // through a null display.
        host.RunFrames(1);
        // The expected sizes in the tests rest on this screen: a 4:3 picture on it is 1440 by
        // 1080.
        Oak::Screen::SetSize(1920, 1080);
        Oak::Renderer& renderer = host.Backend().GetRenderer();
        // The order of the arguments matters, as the tests tell the shaders apart by these names:
        // cheap is the one in use while no shader setting has been made.
        display->SetShaders(renderer.CreateShader("cheap", ""), renderer.CreateShader("crt-h", ""), renderer.CreateShader("crt-v", ""),
                            renderer.CreateShader("lcd", ""));
    }

    // A frame of the size and format given, filled with one byte value.
    void Show(int width, int height, PixelFormat format = PixelFormat::XRGB8888, int rotation = 0, float ratio = RATIO_4_3,
              std::uint8_t fill = 0x5A)
    {
        // Rows are tight, so the pitch is just the texel size times the width: 320 texels give
        // 1280 bytes in XRGB8888 and 640 in the other formats.
        int pitch = width * (format == PixelFormat::XRGB8888 ? 4 : 2);
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(pitch) * height, fill);
        display->RenderCallback(frame, width, height, pitch, ratio, format, rotation);
    }

    void SetSetting(LocalSettingType setting, int value)
    {
        LocalSettings::Instance().SetIntProperty(setting, value);
        host.RunFrames(1);  // the event arrives
    }

    Oak::Vector2 RectSize() const { return display->GetGameObject().GetRectTransform().sizeDelta; }
    // Needs a frame shown first, since it dereferences the screen texture. The cast is unchecked
    // and holds because the headless renderer makes the textures here.
    const HeadlessRenderer::MemoryTexture& Texture() const
    {
        return static_cast<const HeadlessRenderer::MemoryTexture&>(*display->GetScreenTexture());
    }

    Oak::TestHost host;
    Display* display = nullptr;
};

} // namespace

// PictureSize is static and takes the screen size as an argument, so this test needs no host or
// scene.
TEST(DisplayLayout, TheRectangleFollowsTheAspectRatioMode)
{
    struct Case {
        GameAspectRatio mode;
        int rotation;
        float width;
        float height;
    };
    // Forced43 is 1080 * 1.3333 and Forced169 is 1080 * 1.7777, hence the sizes just short of 1440
    // and 1920. MatchPixels is 1080 * 320 / 224. Sizes are those before the turn: at 90 degrees
    // the width of 1080 runs along the screen's height, and 1080 / (4 / 3) gives 810. The mode 9
    // is outside the tested names and gets the result of Original.
    const Case cases[] = {
        {GameAspectRatio::Original, 0, 1.3333334f * 1080.0f, 1080.0f},  // 1440 by 1080
        {GameAspectRatio::Forced43, 0, 1439.964f, 1080.0f},
        {GameAspectRatio::Forced169, 0, 1919.9159f, 1080.0f},
        {GameAspectRatio::FullScreen, 0, 1920.0f, 1080.0f},
        {GameAspectRatio::MatchPixels, 0, 1542.857f, 1080.0f},
        {GameAspectRatio::Original, 90, 1080.0f, 810.0f},
        {GameAspectRatio::FullScreen, 270, 1080.0f, 1920.0f},
        {static_cast<GameAspectRatio>(9), 0, 1.3333334f * 1080.0f, 1080.0f},
    };
    for (const Case& c : cases) {
        // Joins mode and rotation into one number for the failure message; mode 9 unturned shows
        // as 9000.
        SCOPED_TRACE(static_cast<int>(c.mode) * 1000 + c.rotation);
        Oak::Vector2 size = Display::PictureSize({1920.0f, 1080.0f}, 320, 224, c.rotation, RATIO_4_3, c.mode);
        // The tolerance must stay well below 0.036, the gap between Original at 1440 and Forced43
        // at 1439.964.
        EXPECT_NEAR(size.x, c.width, 1e-3f);
        EXPECT_NEAR(size.y, c.height, 1e-3f);
    }
}

TEST_F(DisplayTest, TheFirstFrameMakesATextureSizesTurnsAndLoadsIt)
{
    KestrelTest::LogCapture logs;
    Oak::Image& picture = *display->GetGameObject().GetComponent<Oak::Image>();
    EXPECT_FALSE(picture.IsEnabled()) << "no blank box before the core's first frame";
    Show(320, 224, PixelFormat::XRGB8888, 90);
    EXPECT_TRUE(picture.IsEnabled());
    EXPECT_EQ(logs.Count(Oak::LogLevel::Info, "SCREEN - 320x224 @ XRGB8888"), 1);
    // The rectangle keeps its unturned axes and the rotation is applied on top, so a picture that
    // stands 1080 high on the screen has 1080 as its x size.
    EXPECT_FLOAT_EQ(RectSize().x, 1080.0f);
    EXPECT_FLOAT_EQ(RectSize().y, 810.0f);
    EXPECT_FLOAT_EQ(display->GetGameObject().GetRectTransform().localRotation, 90.0f);
    EXPECT_EQ(Texture().Format(), Oak::TextureFormat::BGRA32);
    // The frame that creates the texture is loaded into it as well, rather than waiting for a
    // second one.
    EXPECT_EQ(Texture().UploadCount(), 1);
    EXPECT_EQ(Texture().Texels()[0], 0x5A);
    EXPECT_EQ(display->GetGameObject().GetComponent<Oak::Image>()->GetTexture(), display->GetScreenTexture());
    EXPECT_EQ(Texture().Filter(), Oak::FilterMode::Point);
    EXPECT_EQ(display->GetShader()->Name(), "cheap");
}

TEST_F(DisplayTest, LaterFramesOnlyLoadTheirBytes)
{
    Show(320, 224);
    // Created after the first frame, whose own SCREEN line would otherwise be counted.
    KestrelTest::LogCapture logs;
    for (int i = 0; i < 5; ++i) {
        Show(320, 224, PixelFormat::XRGB8888, 0, RATIO_4_3, static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(logs.Count(Oak::LogLevel::Info, "SCREEN"), 0) << "no layout work";
    // One upload from the opening frame and five from the loop; the last fill value is 4.
    EXPECT_EQ(Texture().UploadCount(), 6);
    EXPECT_EQ(Texture().Texels()[0], 4);
}

// Reuse of the texture goes by the number of texels: 320 * 240 and 240 * 320 are both 76800, while
// 320 * 224 is 71680.
TEST_F(DisplayTest, EqualAreaKeepsTheTextureAndItsFormatButAScreenChangeLaysOutAgain)
{
    Show(320, 240);
    const Oak::Texture* first = display->GetScreenTexture().get();
    Show(240, 320, PixelFormat::RGB565);
    EXPECT_EQ(display->GetScreenTexture().get(), first) << "same area, same texture";
    EXPECT_EQ(first->Format(), Oak::TextureFormat::BGRA32) << "its first format stays";

    KestrelTest::LogCapture logs;
    Oak::Screen::SetSize(1280, 720);
    Show(320, 240);
    EXPECT_EQ(logs.Count(Oak::LogLevel::Info, "SCREEN - 320x240"), 1);
    // The picture takes the full height of the new screen, since 960 by 720 fits within 1280 by
    // 720.
    EXPECT_FLOAT_EQ(RectSize().y, 720.0f);
    Show(320, 224);
    EXPECT_NE(display->GetScreenTexture().get(), first) << "another area, a new texture";
}

TEST_F(DisplayTest, TheDisplaySettingsTakeEffectAtTheNextFrameAndOthersDoNot)
{
    Show(320, 224, PixelFormat::XRGB8888, 270);
    SetSetting(LocalSettingType::SettingShader, 1);
    SetSetting(LocalSettingType::SettingSmoothTexture, 1);
    // SetSetting has already run a host frame, so the event has arrived; what is still lacking is
    // a frame from the core.
    EXPECT_EQ(display->GetShader()->Name(), "cheap") << "not before the next frame";
    Show(320, 224, PixelFormat::XRGB8888, 270);
    // Shader setting 1 gives crt-v for this picture turned by 270 degrees.
    EXPECT_EQ(display->GetShader()->Name(), "crt-v");
    EXPECT_EQ(display->GetGameObject().GetComponent<Oak::Image>()->GetMaterial().GetShader(), display->GetShader());
    EXPECT_EQ(Texture().Filter(), Oak::FilterMode::Bilinear);

    SetSetting(LocalSettingType::SettingShader, 2);
    SetSetting(LocalSettingType::SettingAspectRatio, static_cast<int>(GameAspectRatio::FullScreen));
    Show(320, 224, PixelFormat::XRGB8888, 0);
    EXPECT_EQ(display->GetShader()->Name(), "lcd");
    // FullScreen fills the width; the 4:3 ratio passed with the frame would have given 1440.
    EXPECT_FLOAT_EQ(RectSize().x, 1920.0f);

    KestrelTest::LogCapture logs;
    SetSetting(LocalSettingType::SettingMuteAudio, 1);
    // Same size, format, ratio and rotation as the frame before, so a SCREEN line could come only
    // from the mute setting.
    Show(320, 224);
    EXPECT_EQ(logs.Count(Oak::LogLevel::Info, "SCREEN"), 0) << "the mute setting leaves the layout alone";
}

TEST_F(DisplayTest, OtherFormatsFallBackTo565AndRgb555FramesAreNotLoaded)
{
    KestrelTest::LogCapture logs;
    // A value outside the named formats, for which Show makes rows of two bytes per texel.
    Show(16, 16, static_cast<PixelFormat>(7));
    EXPECT_EQ(logs.Count(Oak::LogLevel::Error, "Unsupported text format, falling back to 565."), 1);
    EXPECT_EQ(Texture().Format(), Oak::TextureFormat::RGB565);

    // The area differs from the 16 by 16 frame before, so this gets a new texture, whose upload
    // count starts at zero.
    Show(8, 8, PixelFormat::RGB555);
    EXPECT_EQ(Texture().UploadCount(), 0) << "a 555 frame keeps what the texture had";
}

TEST_F(DisplayTest, PaddedRowsArePackedTightlyByThePitchTheCoreGave)
{
    // Three rows of two 16-bit texels; 0xEE marks padding.
    struct Case {
        const char* name;
        int pitch;
        std::vector<std::uint8_t> frame;
    };
    // A row holds 4 bytes of picture. With a pitch of 6 the frame is 18 bytes, or 16 when the last
    // row ends at its last pixel (2 * 6 + 4), and both must be accepted.
    const Case cases[] = {
        {"tight", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"every row padded", 6, {1, 2, 3, 4, 0xEE, 0xEE, 5, 6, 7, 8, 0xEE, 0xEE, 9, 10, 11, 12, 0xEE, 0xEE}},
        {"last row unpadded", 6, {1, 2, 3, 4, 0xEE, 0xEE, 5, 6, 7, 8, 0xEE, 0xEE, 9, 10, 11, 12}},
        {"wide padding", 12, {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                              0xEE, 0xEE, 0xEE, 9, 10, 11, 12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display->RenderCallback(c.frame, 2, 3, c.pitch, 1.0f, PixelFormat::RGB565, 0);
        // Comparing the whole vector checks the length too: 3 rows of 4 bytes, with no padding
        // left at the end.
        EXPECT_EQ(Texture().Texels(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }
}

TEST_F(DisplayTest, WithoutAScreenFramesAreCheckedAndCountedButNotCopied)
{
    // Must come before the first frame, so that the texture is made while recording is off.
    host.Backend().GetHeadlessRenderer().SetRecording(false);
    KestrelTest::LogCapture logs;
    Show(4, 4);
    // The shortest frame that is whole at a pitch of 20: three full rows and the 16 picture bytes
    // of the last, 76 in all.
    const std::vector<std::uint8_t> padded(3 * 20 + 16, 1);
    display->RenderCallback(padded, 4, 4, 20, 1.0f, PixelFormat::XRGB8888, 0);
    EXPECT_EQ(Texture().UploadCount(), 2);
    EXPECT_TRUE(Texture().Texels().empty());
    // One byte short, 75 of 76. The length is checked even though nothing would be copied.
    display->RenderCallback(std::span(padded).first(padded.size() - 1), 4, 4, 20, 1.0f, PixelFormat::XRGB8888, 0);
    EXPECT_EQ(Texture().UploadCount(), 2);
    EXPECT_EQ(logs.Count(Oak::LogLevel::Error, "could not be loaded"), 1);
}

// The error is held back after its first report, and a frame that loads arms it again.
TEST_F(DisplayTest, AFrameThatCannotBeLoadedIsLoggedOnceUntilOneLoads)
{
    Show(4, 4);
    KestrelTest::LogCapture logs;
    const std::vector<std::uint8_t> shortFrame(10, 1);
    const std::vector<std::uint8_t> shortPadded(3 * 20 + 15, 1);
    // Alternates a tight frame, 10 bytes where 64 are needed, with a padded one, 75 where 76 are
    // needed. Six failures of both kinds share a single log line.
    for (int i = 0; i < 3; ++i) {
        display->RenderCallback(shortFrame, 4, 4, 16, 1.0f, PixelFormat::XRGB8888, 0);
        display->RenderCallback(shortPadded, 4, 4, 20, 1.0f, PixelFormat::XRGB8888, 0);
    }
    EXPECT_EQ(logs.Count(Oak::LogLevel::Error, "could not be loaded into the picture's texture of 4x4"), 1);
    EXPECT_EQ(Texture().Texels()[0], 0x5A) << "the picture stays as it was";
    Show(4, 4, PixelFormat::XRGB8888, 0, RATIO_4_3, 7);
    EXPECT_EQ(Texture().Texels()[0], 7);
    display->RenderCallback(shortFrame, 4, 4, 16, 1.0f, PixelFormat::XRGB8888, 0);
    EXPECT_EQ(logs.Count(Oak::LogLevel::Error, "could not be loaded"), 2) << "a new failure after a frame that loaded";
}

TEST_F(DisplayTest, AFrameOfNoSizeSkipsTheLayout)
{
    Show(320, 224);
    Oak::Vector2 before = RectSize();
    // Called directly with a width of zero after a real frame, so there is a rectangle of a known
    // size that must survive.
    display->RecalibrateScreen(0, 224, 0, RATIO_4_3);
    EXPECT_EQ(RectSize(), before);
}
