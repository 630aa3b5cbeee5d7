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
#include "tests/support/SdlFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using KestrelTest::SdlFixture;

namespace {

const std::vector<std::uint8_t> GAME = {'s', 'c', 'r', 'e', 'e', 'n'};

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
    DemoRunner(std::string pixelFormat, Libretro::Display* display, Libretro::Speaker* speaker)
        : m_pixelFormat(std::move(pixelFormat)), m_display(display), m_speaker(speaker)
    {
    }

    Libretro::Core core{DemoDirs()};
    std::vector<std::uint8_t> lastFrame;

protected:
    void Awake() override
    {
        core.Initialize();
        core.Variables.Set("kestrel_demo_pixel_format", m_pixelFormat);
        core.LoadGame(GAME);
        core.VideoFrame.Attach(this, [this](std::span<const std::uint8_t> data) {
            lastFrame.assign(data.begin(), data.end());
            if (m_display) {
                const Libretro::Screen& screen = core.Screen;
                m_display->RenderCallback(data, screen.Width, screen.Height, screen.AspectRatio(), screen.PixelFormat, screen.Rotation());
            }
        });
        core.Audio.Attach(this, [this](std::span<const Libretro::AudioSample> samples) {
            if (!m_speaker) {
                return;
            }
            if (!m_calibrated) {
                int rate = Oak::Engine::Current().GetBackend().GetAudio().SampleRate();
                m_speaker->Recalibrate(Libretro::Speaker::ExpectedPitch(core.Timing.SampleRate, core.Timing.FPS, rate));
                m_calibrated = true;
            }
            m_speaker->ReceiveAudioSamples(samples);
        });
    }
    void LateUpdate() override { core.Run(); }
    void OnDestroy() override
    {
        core.VideoFrame.Detach(this);
        core.Audio.Detach(this);
    }

private:
    std::string m_pixelFormat;
    Libretro::Display* m_display;
    Libretro::Speaker* m_speaker;
    bool m_calibrated = false;
};

class DemoCoreOnScreen : public SdlFixture {
protected:
    DemoCoreOnScreen() : SdlFixture(320, 224) { Main().CreateGameObject("EventManager").AddComponent<EventManager>(); }

    DemoRunner& ShowDemo(const std::string& pixelFormat)
    {
        // A scale of exactly one: the frame fills the window pixel for pixel.
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingAspectRatio, 2);
        Oak::GameObject& picture = Main().CreateGameObject("Picture");
        picture.AddComponent<Oak::Image>();
        auto& display = picture.AddComponent<Libretro::Display>();
        display.SetShaders(Gl().CreateShader("plain", ReadPlainShader()), nullptr, nullptr, nullptr);
        return Main().CreateGameObject("Runner").AddComponent<DemoRunner>(pixelFormat, &display, nullptr);
    }

    static std::string ReadPlainShader()
    {
        std::ifstream in(Oak::Application::AssetsFolder() / "shaders" / "plain.frag");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Widening 5 or 6 bits to 8: rounding or bit repetition, both exact (Mesa repeats).
bool Widened(std::uint8_t got, int value, int bits)
{
    auto rounded = static_cast<std::uint8_t>(std::lround(value * 255.0 / ((1 << bits) - 1)));
    auto repeated = static_cast<std::uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
    return got == rounded || got == repeated;
}

} // namespace

TEST_F(DemoCoreOnScreen, AnXrgbFrameAppearsPixelForPixelWithThePlainShader)
{
    DemoRunner& runner = ShowDemo("xrgb8888");
    RunFrames(30);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    // The capture frame ran the core once more; its frame is the one on screen.
    ASSERT_EQ(runner.lastFrame.size(), 320u * 224 * 4);
    ASSERT_EQ(width * height, 320 * 224);
    int mismatches = 0;
    for (std::size_t i = 0; i < 320u * 224; ++i) {
        const std::uint8_t* core = &runner.lastFrame[i * 4];
        const std::uint8_t* shown = &rgb[i * 3];
        mismatches += shown[0] != core[2] || shown[1] != core[1] || shown[2] != core[0] ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(DemoCoreOnScreen, AnRgb565FrameAppearsPixelForPixelWithThePlainShader)
{
    DemoRunner& runner = ShowDemo("rgb565");
    RunFrames(30);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    ASSERT_EQ(runner.lastFrame.size(), 320u * 224 * 2);
    int mismatches = 0;
    for (std::size_t i = 0; i < 320u * 224; ++i) {
        int value = runner.lastFrame[i * 2] | runner.lastFrame[i * 2 + 1] << 8;
        const std::uint8_t* shown = &rgb[i * 3];
        bool same = Widened(shown[0], value >> 11, 5) && Widened(shown[1], (value >> 5) & 63, 6) && Widened(shown[2], value & 31, 5);
        mismatches += same ? 0 : 1;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(DemoCoreOnScreen, EveryShaderSettingShowsThePictureWithoutGlErrorsAsTheWindowChanges)
{
    ShowDemo("xrgb8888");
    auto* display = Main().Find("Picture")->GetComponent<Libretro::Display>();
    auto load = [this](const char* name) {
        std::ifstream in(Oak::Application::AssetsFolder() / "shaders" / (std::string(name) + ".frag"));
        return Gl().CreateShader(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    };
    display->SetShaders(load("plain"), load("crt_horizontal"), load("crt_vertical"), load("lcd"));
    for (int shader = 0; shader <= 2; ++shader) {
        LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingShader, shader);
        for (auto [width, height] : {std::pair{320, 224}, {800, 600}, {1920, 1080}, {600, 1000}}) {
            Backend().SetWindowSize(width, height);
            RunFrames(2);
            EXPECT_EQ(Gl().TakeErrorCount(), 0) << shader << " at " << width << "x" << height;
        }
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
        speaker = &sound.AddComponent<Libretro::Speaker>();
        Main().CreateGameObject("Runner").AddComponent<DemoRunner>("xrgb8888", nullptr, speaker);
    }

    Oak::AudioSource* source = nullptr;
    Libretro::Speaker* speaker = nullptr;
};

} // namespace

TEST_F(DemoCoreSound, TenSecondsPlayWithoutTheQueueOverflowingOrRunningDry)
{
    Oak::SdlAudioDevice& device = Backend().GetSdlAudio();
    ASSERT_TRUE(device.IsOpen());
    ASSERT_EQ(device.SampleRate(), DEVICE_RATE);
    Oak::Application::SetTargetFrameRate(60);
    engine->Run(60);
    EXPECT_NEAR(source->GetPitch(), 48000.0f / DEVICE_RATE, 1e-5f);
    const std::int64_t overflows = speaker->Overflows();
    const std::int64_t starved = device.StarvedFrames();
    engine->Run(540);
    EXPECT_EQ(speaker->Overflows(), overflows) << "the queue overflowed";
    EXPECT_EQ(device.StarvedFrames(), starved) << "the output ran dry";
    EXPECT_LT(speaker->QueuedSamples(), 8192);
}
