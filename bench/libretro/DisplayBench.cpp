// The cost of showing one 320x224 core frame: loading it into the display's texture and
// drawing the window with each picture shader, against a frame that draws nothing,
// measured in the same run. Runs on a private Xvfb display (Mesa's software GL).
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/ManualClock.h"
#include "engine/Scene.h"
#include "engine/sdl/SdlBackend.h"
#include "libretro/Display.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 224;

// One window and engine for the whole run.
struct Stage {
    KestrelTest::VirtualDisplay display;
    KestrelTest::TempFolder data;
    std::shared_ptr<Oak::ManualClock> clock = std::make_shared<Oak::ManualClock>();
    Oak::SdlBackend* backend = nullptr;
    std::unique_ptr<Oak::Engine> engine;
    Libretro::Display* picture = nullptr;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);

    Stage()
    {
        Oak::Application::Configure(Oak::AppFolders::Resolve([](const char*) { return nullptr; }, data.Path()));
        Oak::SdlBackend::Options options;
        options.width = 1280;
        options.height = 720;
        auto sdl = std::make_unique<Oak::SdlBackend>(options);
        backend = sdl.get();
        engine = std::make_unique<Oak::Engine>(std::move(sdl), clock);
        engine->Scenes().Register("Game", [this](Oak::Scene& scene) {
            scene.CreateGameObject("EventManager").AddComponent<EventManager>();
            Oak::GameObject& object = scene.CreateGameObject("Picture");
            object.AddComponent<Oak::Image>();
            picture = &object.AddComponent<Libretro::Display>();
        });
        engine->Scenes().LoadSceneAsync("Game");
        Frame();
        Oak::Renderer& renderer = backend->GetRenderer();
        picture->SetShaders(Load(renderer, "plain"), Load(renderer, "crt_horizontal"), Load(renderer, "crt_vertical"), Load(renderer, "lcd"));
        std::mt19937 random(7);
        for (std::uint8_t& byte : frame) {
            byte = static_cast<std::uint8_t>(random());
        }
    }

    static std::shared_ptr<Oak::Shader> Load(Oak::Renderer& renderer, const char* name)
    {
        std::ifstream in(Oak::Application::AssetsFolder() / "shaders" / (std::string(name) + ".frag"));
        return renderer.CreateShader(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }

    void Frame()
    {
        clock->Advance(std::chrono::nanoseconds(16'666'667));
        engine->RunFrame();
        // Count the drawing itself, not just the queueing of it.
        glFinish();
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

void EmptyFrame(benchmark::State& state)
{
    Stage& stage = TheStage();
    stage.picture->GetGameObject().SetActive(false);
    for (auto _ : state) {
        stage.Frame();
    }
    stage.picture->GetGameObject().SetActive(true);
}
// Mesa draws on threads of its own: wall time is what counts.
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Shader setting 0 plain, 1 CRT (rotation 0 horizontal, 90 vertical), 2 LCD.
void UploadAndDraw(benchmark::State& state)
{
    Stage& stage = TheStage();
    auto shader = static_cast<std::int32_t>(state.range(0));
    auto rotation = static_cast<std::int32_t>(state.range(1));
    LocalSettings::Instance().SetIntProperty(LocalSettingType::SettingShader, shader);
    stage.Frame();
    // A new rotation alone does not lay the picture out again; make it.
    stage.picture->RenderCallback(stage.frame, WIDTH, HEIGHT, WIDTH * 4, 4.0f / 3.0f, Libretro::PixelFormat::XRGB8888, rotation);
    stage.picture->RecalibrateScreen(WIDTH, HEIGHT, rotation, 4.0f / 3.0f);
    for (auto _ : state) {
        stage.picture->RenderCallback(stage.frame, WIDTH, HEIGHT, WIDTH * 4, 4.0f / 3.0f, Libretro::PixelFormat::XRGB8888, rotation);
        stage.Frame();
    }
    state.SetLabel(stage.picture->GetShader()->Name());
}
BENCHMARK(UploadAndDraw)->Args({0, 0})->Args({1, 0})->Args({1, 90})->Args({2, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
