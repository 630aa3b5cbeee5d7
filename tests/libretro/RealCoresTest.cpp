// The host against two cores that nobody here wrote: Debian's nestopia and gambatte,
// each playing a tiny image that the tests build.
#include "libretro/Core.h"
#include "libretro/CoreLocator.h"
#include "tests/libretro/CoreDriver.h"
#include "tests/libretro/TestRoms.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

using KestrelTest::CoreDriver;

namespace {

struct RealCore {
    const char* library;
    std::vector<std::uint8_t> (*rom)();
    const char* romName;
    // Whether the core's saved state holds its sound as well as its picture.
    bool soundInState;
    // Whether the image reads the second player's joypad too.
    bool secondPlayer;
};

const RealCore NESTOPIA{"nestopia_libretro", &KestrelTest::TestRoms::Nes, "test.nes", true, true};
const RealCore GAMBATTE{"gambatte_libretro", &KestrelTest::TestRoms::GameBoy, "test.gb", false, false};

// GoogleTest finds this overload when it prints the parameter, so failures show the library name
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RealCore& core)
{
    return out << core.library;
}

// Takes its argument by value, so the caller's frames keep their sound. With `sound` zeroed on
// both sides, a comparison can no longer differ there.
std::vector<CoreDriver::Frame> PicturesOnly(std::vector<CoreDriver::Frame> frames)
{
    for (CoreDriver::Frame& frame : frames) {
        frame.sound = 0;
    }
    return frames;
}

class RealCoresTest : public testing::TestWithParam<RealCore> {
protected:
    // The members below are initialized before this body runs, so `romPath` is ready here and the
    // image is on disk before Start() loads it.
    RealCoresTest()
    {
        std::vector<std::uint8_t> image = GetParam().rom();
        std::ofstream(romPath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    Libretro::LibretroDirs Dirs() const
    {
        Libretro::CoreLocator::Places places;
        places.folders = Libretro::CoreLocator::SystemFolders();
        Libretro::LibretroDirs dirs;
        dirs.m_libRetroPath = Libretro::CoreLocator::Find(GetParam().library, places).string();
        dirs.m_system = dirs.m_save = dirs.m_coreAssets = temp.Path().string();
        return dirs;
    }

    // Initialized, loaded and with a joypad on the first port (nestopia reads none
    // until one is plugged in).
    void Start()
    {
        core.Initialize();
        core.LoadGame(romPath);
        ASSERT_TRUE(core.IsGameLoaded());
        core.SetDevice(0, Libretro::DeviceType::Joypad);
    }

    // Declaration order matters: `romPath` and Dirs() both read `temp`, so it must come first.
    // Destruction runs backwards, so the core is gone before its folder object is.
    KestrelTest::TempFolder temp;
    std::filesystem::path romPath = temp.Path() / GetParam().romName;
    Libretro::Core core{Dirs()};
};

} // namespace

TEST_P(RealCoresTest, InitializesLoadsAndRunsWithPictureSoundAndInput)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(core.Info->Name.empty());
    EXPECT_GT(core.Timing.FPS, 50.0);
    EXPECT_GT(core.Timing.SampleRate, 0.0);
    EXPECT_GT(core.Screen.Width, 0);
    EXPECT_GT(core.GetSerializationSize(), 0);

    CoreDriver driver(core);
    std::vector<CoreDriver::Frame> frames = driver.Run(600, CoreDriver::RandomScript(1));
    EXPECT_GE(driver.PicturesDelivered(), 590);
    double expectedSound = 600 / core.Timing.FPS * core.Timing.SampleRate;
    EXPECT_NEAR(static_cast<double>(driver.SoundFramesDelivered()), expectedSound, expectedSound * 0.1);
    EXPECT_GT(driver.InputQueries(), 0);
    // The core's own buffer, its last row ending at its last pixel.
    std::size_t row = static_cast<std::size_t>(core.Screen.Width) * (core.Screen.PixelFormat == Libretro::PixelFormat::XRGB8888 ? 4 : 2);
    std::size_t pitch = static_cast<std::size_t>(core.Screen.DataPitch);
    EXPECT_EQ(static_cast<std::size_t>(core.Screen.Height - 1) * pitch + std::min(row, pitch), driver.LastPicture().size());
    std::set<std::uint64_t> pictures;
    for (const CoreDriver::Frame& frame : frames) {
        pictures.insert(frame.picture);
    }
    EXPECT_GT(pictures.size(), 4u) << "the picture follows the buttons";
}

TEST_P(RealCoresTest, TheGameSeesTheJoypadWithoutAnyonePluggingItIn)
{
    core.Initialize();
    // The library stays loaded between tests: unplug what an earlier one plugged in.
    core.SetDevice(0, Libretro::DeviceType::None);
    core.LoadGame(romPath);
    ASSERT_TRUE(core.IsGameLoaded());
    CoreDriver driver(core);
    std::vector<CoreDriver::Frame> pressed = driver.Run(120, CoreDriver::RandomScript(1));
    std::set<std::uint64_t> pictures;
    for (const CoreDriver::Frame& frame : pressed) {
        pictures.insert(frame.picture);
    }
    EXPECT_GT(pictures.size(), 4u) << "the picture follows the buttons";

    if (GetParam().secondPlayer) {
        auto secondRight = [](int, int port) -> std::uint16_t { return port == 1 ? 1 << 7 : 0; };
        EXPECT_NE(PicturesOnly(driver.Run(10, secondRight)).back(), PicturesOnly(driver.Run(10, CoreDriver::Hold(0))).back())
            << "the second player's joypad counts too";
    }
}

TEST_P(RealCoresTest, ARestoredStateReplaysTheSameFramesForTheSameInput)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CoreDriver driver(core);
    driver.Run(120, CoreDriver::RandomScript(1));
    std::vector<std::uint8_t> state = driver.Save();
    // Seed 2 is played twice from the same state and must match; seed 3 must then differ, which
    // shows that the comparison can fail at all.
    std::vector<CoreDriver::Frame> first = driver.Run(60, CoreDriver::RandomScript(2));
    driver.Load(state);
    std::vector<CoreDriver::Frame> replay = driver.Run(60, CoreDriver::RandomScript(2));
    driver.Load(state);
    std::vector<CoreDriver::Frame> other = driver.Run(60, CoreDriver::RandomScript(3));

    if (GetParam().soundInState) {
        EXPECT_EQ(replay, first);
    }
    EXPECT_EQ(PicturesOnly(replay), PicturesOnly(first));
    EXPECT_NE(PicturesOnly(other), PicturesOnly(first));
}

INSTANTIATE_TEST_SUITE_P(DebianCores, RealCoresTest,
                         testing::Values(NESTOPIA, GAMBATTE),
                         [](const testing::TestParamInfo<RealCore>& info) { return std::string(info.param.library); });

// Cores whose saves of one moment are the same bytes each time. gambatte's are not: for a
// game without a bank controller, as the test's, it saves bank fields it never sets, so
// they hold what its memory held (the first save after loading differs from the next,
// even into a zeroed buffer).
class RepeatableStateCores : public RealCoresTest {};

TEST_P(RepeatableStateCores, EqualStatesFillEqualBuffersWhateverTheyHeld)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Buffers are made once, at the size the core asks for when the game is loaded;
    // nestopia's state is smaller after its first frames.
    const auto atLoad = static_cast<std::size_t>(core.GetSerializationSize());
    CoreDriver(core).Run(120, CoreDriver::RandomScript(1));
    const std::size_t size = std::max(atLoad, static_cast<std::size_t>(core.GetSerializationSize()));
    std::vector<std::uint8_t> fresh(size, 0);
    std::vector<std::uint8_t> reused(size, 0xFF);
    ASSERT_TRUE(core.Serialize(fresh));
    ASSERT_TRUE(core.Serialize(reused));
    EXPECT_EQ(fresh, reused);
}

INSTANTIATE_TEST_SUITE_P(DebianCores, RepeatableStateCores,
                         testing::Values(NESTOPIA),
                         [](const testing::TestParamInfo<RealCore>& info) { return std::string(info.param.library); });
