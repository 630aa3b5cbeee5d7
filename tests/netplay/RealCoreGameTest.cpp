// Games of Debian's real cores through the game screen, as the program plays them.
#include "engine/Image.h"
#include "engine/headless/HeadlessRenderer.h"
#include "libretro/CoreLocator.h"
#include "libretro/Display.h"
#include "tests/libretro/TestRoms.h"
#include "tests/netplay/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

class RealCoreGame : public KestrelTest::GameFixture {
protected:
    // An offline game of `library` playing `image`, shown by a display on the game screen.
    EmulatorCore& Start(const char* library, const std::vector<std::uint8_t>& image, const char* romName)
    {
        Libretro::CoreLocator::Places places;
        places.folders = Libretro::CoreLocator::SystemFolders();
        Libretro::CoreLocator::SetCommandLineCore(Libretro::CoreLocator::Find(library, places));
        std::filesystem::path path = host.DataDir() / romName;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        extendGame = [this](Oak::Scene& scene, EmulatorCore& core) {
            Oak::GameObject& picture = scene.CreateGameObject("Picture");
            picture.AddComponent<Oak::Image>();
            display = &picture.AddComponent<Libretro::Display>();
            core.SetDisplay(display);
        };
        EmulatorCore& game = StartOffline(path);
        game.GetCore()->VideoFrame.Attach(this, [this](std::span<const std::uint8_t> frame) { lastFrame.assign(frame.begin(), frame.end()); });
        return game;
    }

    const Oak::HeadlessRenderer::MemoryTexture& Texture() const
    {
        return static_cast<const Oak::HeadlessRenderer::MemoryTexture&>(*display->GetScreenTexture());
    }

    Libretro::Display* display = nullptr;
    std::vector<std::uint8_t> lastFrame;
};

} // namespace

TEST_F(RealCoreGame, GambattesPaddedRowsReachTheDisplayUnsheared)
{
    EmulatorCore& game = Start("gambatte_libretro", KestrelTest::TestRoms::GameBoy(), "test.gb");
    // Up held: the last of the four shades turns darker than the other three.
    game.GetCore()->JoypadButtonStateRequest.Attach(this, [](Libretro::JoypadEvent e) { return e.m_button == Libretro::JoypadButton::Up; });
    host.RunFrames(30);
    const Libretro::Screen& screen = game.GetCore()->Screen;
    ASSERT_EQ(screen.PixelFormat, Libretro::PixelFormat::RGB565);
    const std::size_t row = static_cast<std::size_t>(screen.Width) * 2;
    ASSERT_GT(static_cast<std::size_t>(screen.DataPitch), row) << "gambatte pads its rows";
    ASSERT_EQ(Texture().Width(), screen.Width);
    ASSERT_EQ(Texture().Height(), screen.Height);
    // The core's own buffer, its last row ending at its last pixel.
    ASSERT_EQ(lastFrame.size(), static_cast<std::size_t>(screen.Height - 1) * static_cast<std::size_t>(screen.DataPitch) + row);

    // The picture is columns of the four shades, the same on every row: the last row's
    // pixels are where the core put them, and match the first row's.
    const std::vector<std::uint8_t>& texels = Texture().Texels();
    const std::size_t last = static_cast<std::size_t>(screen.Height) - 1;
    for (std::size_t x : {std::size_t{0}, std::size_t{3}, std::size_t{6}, static_cast<std::size_t>(screen.Width) - 1}) {
        SCOPED_TRACE(x);
        const std::uint8_t* core = lastFrame.data() + last * static_cast<std::size_t>(screen.DataPitch) + 2 * x;
        const std::uint8_t* shown = texels.data() + last * row + 2 * x;
        EXPECT_EQ(shown[0], core[0]);
        EXPECT_EQ(shown[1], core[1]);
        EXPECT_EQ(shown[0], texels[2 * x]);
        EXPECT_EQ(shown[1], texels[2 * x + 1]);
    }
    EXPECT_NE(texels[0], texels[2 * 6]) << "the columns differ, so a shear would show";
}
