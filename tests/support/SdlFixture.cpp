/*
 * Runs a whole engine on the SDL backend for a test and reads drawn frames back as pixels. The
 * constructor configures the folders, builds the backend, hands it to the engine and requests the
 * scene, then runs one frame. Later frames come from RunFrames, which moves the fixture's clock
 * before each; CaptureFrame goes through it too and passes the picture on by way of a PNG file.
 */
#include "tests/support/SdlFixture.h"

#include "engine/AppFolders.h"
#include "engine/Application.h"

#include <SDL2/SDL_image.h>

namespace KestrelTest {

SdlFixture::SdlFixture(int width, int height, std::shared_ptr<Oak::Clock> engineClock, int audioRate)
{
    Oak::Application::Configure(Oak::AppFolders::Resolve([](const char*) { return nullptr; }, data.Path()));
    Oak::SdlBackend::Options options;
    options.width = width;
    options.height = height;
    options.fontFile = FONT;
    options.boldFontFile = BOLD_FONT;
    options.audioRate = audioRate;
    auto sdl = std::make_unique<Oak::SdlBackend>(options);
    // The engine owns the backend after the move below, so this pointer is good only as long as
    // the engine lives.
    backend = sdl.get();
    engine = std::make_unique<Oak::Engine>(std::move(sdl), engineClock ? engineClock : clock);
    engine->Scenes().Register("Main", [](Oak::Scene&) {});
    engine->Scenes().LoadSceneAsync("Main");
    RunFrames(1);
}

SdlFixture::~SdlFixture()
{
    engine.reset();
}

void SdlFixture::RunFrames(int count)
{
    for (int i = 0; i < count; ++i) {
        // A sixtieth of a second, rounded up. An engine that was given another clock does not feel
        // this step.
        clock->Advance(std::chrono::nanoseconds(16'666'667));
        engine->RunFrame();
    }
}

std::vector<std::uint8_t> SdlFixture::CaptureFrame(int& width, int& height)
{
    std::filesystem::path file = data.Path() / "capture.png";
    // Asked for before the frame runs, since it applies to the next one drawn.
    Gl().CaptureNextFrame(file);
    RunFrames(1);
    std::vector<std::uint8_t> rgb;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    // The failure does not end the test: the caller gets an empty vector, with width and height
    // untouched.
    if (!loaded) {
        ADD_FAILURE() << "no capture: " << IMG_GetError();
        return rgb;
    }
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    width = surface->w;
    height = surface->h;
    for (int y = 0; y < height; ++y) {
        // Rows are copied singly because the pitch may exceed three bytes per pixel: 321 pixels
        // need 963 bytes, which SDL may pad to 964.
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        rgb.insert(rgb.end(), row, row + static_cast<std::ptrdiff_t>(width) * 3);
    }
    SDL_FreeSurface(surface);
    // Named after the running test, so a second capture in one test replaces the first.
    std::filesystem::copy_file(file, ArtifactFolder() / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
    return rgb;
}

Oak::GameObject& SdlFixture::PlaceObject(const char* name, float x, float y, float width, float height)
{
    Oak::GameObject& object = Main().CreateGameObject(name);
    Oak::RectTransform& rect = object.GetRectTransform();
    // With anchors and pivot in the lower left corner, the position is that corner's offset and
    // sizeDelta is the size itself.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
    rect.anchoredPosition = {x, y};
    rect.sizeDelta = {width, height};
    return object;
}

std::filesystem::path SdlFixture::ArtifactFolder() const
{
    // Screenshots stay in the build tree for people to look at after a run.
    std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace KestrelTest
