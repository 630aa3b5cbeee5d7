/*
 * Runs the demo core inside the engine and checks what reaches the window and the sound device.
 * DemoRunner drives the core from LateUpdate and passes frames and samples to whichever of display
 * and speaker it was given. DemoCoreOnScreen gives it a display only and compares the captured
 * window with the last raw frame, or cycles through the shader settings. DemoCoreSound gives it a
 * speaker only and compares overflow and starvation counts before and after a measured run.
 */
#include "cores/demo/DemoCoreLocation.h"
#include "engine/Application.h"
#include "engine/AudioSource.h"
#include "engine/Image.h"
#include "engine/SystemClock.h"
#include "libretro/Core.h"
#include "libretro/Display.h"
#include "libretro/Speaker.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"
#include "tests/support/Rgb565.h"
#include "tests/support/SdlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <utility>

using KestrelTest::SdlFixture;

namespace {

const std::vector<std::uint8_t> GAME = {'s', 'c', 'r', 'e', 'e', 'n'};

// Only the core's path is set; every other field keeps its default.
Libretro::LibretroDirs DemoDirs()
{
    Libretro::LibretroDirs dirs;
    dirs.m_libRetroPath = KESTREL_DEMO_CORE_FILE;
    return dirs;
}

// Runs the demo core once per frame, after every component has updated, sending its
// picture to the display and its sound to the speaker, as the game screen does.
class DemoRunner : public Oak::Component {
public:
    // Either pointer may be null, and that output is then dropped. Neither is owned, so both must
    // stay valid while the core is still running.
    DemoRunner(std::string pixelFormat, Libretro::Display* display, Libretro::Speaker* speaker)
        : m_pixelFormat(std::move(pixelFormat)), m_display(display), m_speaker(speaker)
    {
    }

    Libretro::Core core{DemoDirs()};
    // A copy of the latest raw frame in the core's own pixel format, since the span passed to the
    // callback does not own its data.
    std::vector<std::uint8_t> lastFrame;

    // The longest wall-clock time between two frames since the last call.
    std::chrono::steady_clock::duration TakeLongestFrameGap() { return std::exchange(m_longestGap, {}); }

protected:
    // The pixel format is set after Initialize and before LoadGame, so the choice is already in
    // place when the game loads. The handlers are attached last, so they see only what the core
    // sends after loading.
    void Awake() override
    {
        core.Initialize();
        core.Variables.Set("kestrel_demo_pixel_format", m_pixelFormat);
        core.LoadGame(GAME);
        core.VideoFrame.Attach(this, [this](std::span<const std::uint8_t> data) {
            lastFrame.assign(data.begin(), data.end());
            if (m_display) {
                // The geometry is read again for each frame, so a change of size, pitch or
                // rotation is passed on with the picture it belongs to.
                const Libretro::Screen& screen = core.Screen;
                m_display->RenderCallback(data, screen.Width, screen.Height, screen.DataPitch, screen.AspectRatio(), screen.PixelFormat,
                                          screen.Rotation());
            }
        });
        core.Audio.Attach(this, [this](std::span<const Libretro::AudioSample> samples) {
            if (!m_speaker) {
                return;
            }
            // Happens once, on the first batch and before it is queued, because the pitch depends
            // on the loaded core's timing as well as on the device's rate.
            if (!m_calibrated) {
                int rate = Oak::Engine::Current().GetBackend().GetAudio().SampleRate();
                m_speaker->Recalibrate(Libretro::Speaker::ExpectedPitch(core.Timing.SampleRate, core.Timing.FPS, rate));
                m_calibrated = true;
            }
            m_speaker->ReceiveAudioSamples(samples);
        });
    }
    void LateUpdate() override
    {
        auto now = std::chrono::steady_clock::now();
        // A default time point means that no frame has run yet; without this check the first gap
        // would be measured from the clock's epoch.
        if (m_lastFrame != std::chrono::steady_clock::time_point{}) {
            m_longestGap = std::max(m_longestGap, now - m_lastFrame);
        }
        // Taken before the core runs, so a gap reaches from the start of one frame to the start of
        // the next and includes the time spent in Run.
        m_lastFrame = now;
        core.Run();
    }
    void OnDestroy() override
    {
        // The handlers capture this component and were attached under it, so they are removed
        // before it goes away.
        core.VideoFrame.Detach(this);
        core.Audio.Detach(this);
    }

private:
    std::string m_pixelFormat;
    Libretro::Display* m_display;
    Libretro::Speaker* m_speaker;
    bool m_calibrated = false;
    std::chrono::steady_clock::time_point m_lastFrame{};
    // Taking the gap sets this to zero but leaves m_lastFrame alone, so the next gap still counts
    // from the last frame before the call.
    std::chrono::steady_clock::duration m_longestGap{};
};

class DemoCoreOnScreen : public SdlFixture {
protected:
    // The window has the size the tests expect of the core's frame, which the pixel comparison
    // relies on.
    DemoCoreOnScreen() : SdlFixture(320, 224) { Main().CreateGameObject("EventManager").AddComponent<EventManager>(); }

    DemoRunner& ShowDemo(const std::string& pixelFormat)
    {
        // A scale of exactly one: the frame fills the window pixel for pixel.
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingAspectRatio, 2);
        Oak::GameObject& picture = Main().CreateGameObject("Picture");
        picture.AddComponent<Oak::Image>();
        auto& display = picture.AddComponent<Libretro::Display>();
        // Only the first shader is supplied here; a test that selects the others must set them
        // first.
        display.SetShaders(LoadShader("plain"), nullptr, nullptr, nullptr);
        return Main().CreateGameObject("Runner").AddComponent<DemoRunner>(pixelFormat, &display, nullptr);
    }

    std::shared_ptr<Oak::Shader> LoadShader(const std::string& name)
    {
        std::ifstream in(Oak::Application::AssetsFolder() / "shaders" / (name + ".frag"));
        return Gl().CreateShader(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }

    // Runs the demo a while, shows its last frame, and counts the pixels on screen that
    // do not show the core's pixel (`bytes` wide) at the same place.
    int MismatchesOnScreen(const std::string& pixelFormat, std::size_t bytes,
                           const std::function<bool(const std::uint8_t* core, const std::uint8_t* shown)>& shows)
    {
        DemoRunner& runner = ShowDemo(pixelFormat);
        RunFrames(30);
        int width = 0;
        int height = 0;
        // The capture frame runs the core once more; its frame is the one on screen.
        std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
        EXPECT_EQ(width * height, 320 * 224);
        // With no padding between rows, a frame is 286720 bytes at 4 bytes a pixel and 143360 at
        // 2.
        EXPECT_EQ(runner.lastFrame.size(), 320u * 224 * bytes);
        // The expectations above do not stop the function, so this keeps the loop from indexing
        // past a short buffer. The callers expect 0, so -1 fails them as well.
        if (runner.lastFrame.size() != 320u * 224 * bytes || rgb.size() != 320u * 224 * 3) {
            return -1;
        }
        int mismatches = 0;
        // One index walks both buffers: pixel 320, the first of the second row, is at byte 1280 of
        // an XRGB frame and at byte 960 of the capture.
        for (std::size_t i = 0; i < 320u * 224; ++i) {
            mismatches += shows(&runner.lastFrame[i * bytes], &rgb[i * 3]) ? 0 : 1;
        }
        return mismatches;
    }
};

} // namespace

TEST_F(DemoCoreOnScreen, AnXrgbFrameAppearsPixelForPixelWithThePlainShader)
{
    // The core's pixels are B, G, R and a filler byte.
    EXPECT_EQ(MismatchesOnScreen("xrgb8888", 4,
                                 [](const std::uint8_t* core, const std::uint8_t* shown) {
                                     return shown[0] == core[2] && shown[1] == core[1] && shown[2] == core[0];
                                 }),
              0);
}

TEST_F(DemoCoreOnScreen, AnRgb565FrameAppearsPixelForPixelWithThePlainShader)
{
    EXPECT_EQ(MismatchesOnScreen("rgb565", 2,
                                 [](const std::uint8_t* core, const std::uint8_t* shown) {
                                     // The low byte comes first: bytes 0x00, 0xF8 make 0xF800,
                                     // which is pure red in RGB565.
                                     return KestrelTest::ShowsRgb565(shown, core[0] | core[1] << 8);
                                 }),
              0);
}

TEST_F(DemoCoreOnScreen, EveryShaderSettingShowsThePictureWithoutGlErrorsAsTheWindowChanges)
{
    ShowDemo("xrgb8888");
    auto* display = Main().Find("Picture")->GetComponent<Libretro::Display>();
    display->SetShaders(LoadShader("plain"), LoadShader("crt_horizontal"), LoadShader("crt_vertical"), LoadShader("lcd"));
    for (int shader = 0; shader <= 2; ++shader) {
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingShader, shader);
        // The sizes cover an exact fit, two larger windows and one that is taller than wide.
        for (auto [width, height] : {std::pair{320, 224}, {800, 600}, {1920, 1080}, {600, 1000}}) {
            Backend().SetWindowSize(width, height);
            RunFrames(2);
            EXPECT_EQ(Gl().TakeErrorCount(), 0) << shader << " at " << width << "x" << height;
        }
        // Stops the test on null, because the next line dereferences the shader. Setting 1 must
        // pick the horizontal CRT shader for this picture, and setting 2 the LCD one.
        ASSERT_NE(display->GetShader(), nullptr);
        EXPECT_EQ(display->GetShader()->Name(), shader == 0 ? "plain" : shader == 1 ? "crt_horizontal" : "lcd");
    }
}

namespace {

// The game screen's sound path on a real clock: the demo core's sound through the speaker
// to SDL's dummy output, which plays in real time, at 44.1 kHz so that the stream is
// resampled at the pitch the speaker computes.
class DemoCoreSound : public SdlFixture {
protected:
    static constexpr int DEVICE_RATE = 44100;

    DemoCoreSound() : SdlFixture(64, 64, std::make_shared<Oak::SystemClock>(), DEVICE_RATE)
    {
        Main().CreateGameObject("EventManager").AddComponent<EventManager>();
        Oak::GameObject& sound = Main().CreateGameObject("Sound");
        source = &sound.AddComponent<Oak::AudioSource>();
        // The speaker sits on the same object as the source, whose pitch the test reads to see the
        // calibration.
        speaker = &sound.AddComponent<Libretro::Speaker>();
        runner = &Main().CreateGameObject("Runner").AddComponent<DemoRunner>("xrgb8888", nullptr, speaker);
    }

    Oak::AudioSource* source = nullptr;
    Libretro::Speaker* speaker = nullptr;
    DemoRunner* runner = nullptr;
};

} // namespace

TEST_F(DemoCoreSound, TenSecondsPlayWithoutTheQueueOverflowingOrRunningDry)
{
    Oak::SdlAudioDevice& device = Backend().GetSdlAudio();
    ASSERT_TRUE(device.IsOpen());
    ASSERT_EQ(device.SampleRate(), DEVICE_RATE);
    Oak::Application::SetTargetFrameRate(60);
    // One second at 60 frames per second lets playback settle; the counts taken afterwards are the
    // baseline for the remaining nine.
    engine->Run(60);
    // 48000 / 44100 is about 1.088, so the source consumes samples faster than the device's rate.
    EXPECT_NEAR(source->GetPitch(), 48000.0f / DEVICE_RATE, 1e-5f);
    const std::int64_t overflows = speaker->Overflows();
    const std::int64_t starved = device.StarvedFrames();
    // Both results are dropped on purpose: taking them resets the measurements, so delays during
    // the first second cannot excuse a later imbalance.
    device.TakeLongestAbsence();
    runner->TakeLongestFrameGap();
    engine->Run(540);
    // A loaded machine can hold either thread up for longer than the buffers cover; that
    // says nothing about the balance between them.
    auto audioAway = std::chrono::duration_cast<std::chrono::milliseconds>(device.TakeLongestAbsence());
    auto frameGap = std::chrono::duration_cast<std::chrono::milliseconds>(runner->TakeLongestFrameGap());
    bool balanced = speaker->Overflows() == overflows && device.StarvedFrames() == starved;
    // Skips only when the counts moved and a long delay was measured too. A balanced run is still
    // checked in spite of delays, and an imbalance without one fails below.
    if (!balanced && (audioAway > std::chrono::milliseconds(60) || frameGap > std::chrono::milliseconds(50))) {
        GTEST_SKIP() << "held up by the machine: the audio thread was away " << audioAway.count() << " ms, the longest frame gap "
                     << frameGap.count() << " ms";
    }
    std::string held = " (audio thread away at most " + std::to_string(audioAway.count()) + " ms, frames at most " +
                       std::to_string(frameGap.count()) + " ms apart)";
    EXPECT_EQ(speaker->Overflows(), overflows) << "the queue overflowed" << held;
    EXPECT_EQ(device.StarvedFrames(), starved) << "the output ran dry" << held;
    EXPECT_LT(speaker->QueuedSamples(), 8192);
}
