#pragma once

#include "engine/Engine.h"
#include "engine/ManualClock.h"
#include "engine/Scene.h"
#include "engine/sdl/SdlBackend.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace KestrelTest {

// An engine on the SDL backend in a window of a chosen size on a private display, with a
// loaded scene "Main" to put objects in.
class SdlFixture : public testing::Test {
protected:
    static constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    explicit SdlFixture(int width = 320, int height = 224, std::shared_ptr<Oak::Clock> engineClock = nullptr,
                        int audioRate = Oak::SdlAudioDevice::PREFERRED_RATE);
    ~SdlFixture() override;

    void RunFrames(int count);
    Oak::Scene& Main() { return *engine->Scenes().GetSceneByName("Main"); }
    Oak::SdlBackend& Backend() { return *backend; }
    Oak::GlRenderer& Gl() { return backend->GetGlRenderer(); }

    // Draws one frame and reads it back as R, G, B bytes, top row first.
    std::vector<std::uint8_t> CaptureFrame(int& width, int& height);
    // An object whose rectangle is exactly the given pixels, from the lower left.
    Oak::GameObject& PlaceObject(const char* name, float x, float y, float width, float height);

    std::filesystem::path ArtifactFolder() const;

    VirtualDisplay display;
    TempFolder data;
    // The clock the fixture's frames advance; a test may run the engine on a real one instead.
    std::shared_ptr<Oak::ManualClock> clock = std::make_shared<Oak::ManualClock>();
    Oak::SdlBackend* backend = nullptr;
    std::unique_ptr<Oak::Engine> engine;
};

} // namespace KestrelTest
