// Runs the demo core for a number of frames with a scripted input for all four players
// and prints hashes of its final state, of every picture and of all the sound, so that
// two processes (or two machines) can be compared.
#include "cores/demo/DemoCoreLocation.h"
#include "libretro/Core.h"
#include "tests/libretro/CoreDriver.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_core_run FRAMES SCRIPT_SEED\n");
        return 2;
    }
    try {
        int frames = std::atoi(argv[1]);
        auto seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
        Libretro::LibretroDirs dirs;
        dirs.m_libRetroPath = KESTREL_DEMO_CORE_FILE;
        Libretro::Core core(dirs);
        core.Initialize();
        const std::string rom = "a demo game file";
        core.LoadGame(std::span(reinterpret_cast<const std::uint8_t*>(rom.data()), rom.size()));
        KestrelTest::CoreDriver driver(core);
        std::uint64_t pictures = 0;
        std::uint64_t sound = 0;
        for (const KestrelTest::CoreDriver::Frame& frame : driver.Run(frames, KestrelTest::CoreDriver::RandomScript(seed))) {
            pictures = pictures * 31 + frame.picture;
            sound = sound * 31 + frame.sound;
        }
        std::uint64_t state = KestrelTest::CoreDriver::Hash(driver.Save());
        std::printf("state %016llx pictures %016llx sound %016llx\n", static_cast<unsigned long long>(state),
                    static_cast<unsigned long long>(pictures), static_cast<unsigned long long>(sound));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo_core_run: %s\n", error.what());
        return 1;
    }
}
