#include "catalogue/RomDefinitions.h"
#include "catalogue/RomList.h"
#include "catalogue/RomManager.h"
#include "tests/catalogue/RomFolderGenerator.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr std::size_t UNRELATED_FILES = 2000;

// A folder with an archive of every supported set and 2000 other files, made once.
const std::string& FullFolder()
{
    static KestrelTest::TempFolder temp;
    static const std::string folder = [] {
        RomList romList;
        RomDefinitions::PopulateRomList(romList);
        KestrelTest::RomFolderGenerator generator(temp.Path() / "roms");
        generator.AddArchives(romList.RomNameList());
        generator.AddUnrelatedFiles(UNRELATED_FILES);
        return generator.Folder().string();
    }();
    return folder;
}

void Expect1771(std::int32_t found, benchmark::State& state)
{
    if (found != 1771) {
        state.SkipWithError("the folder did not scan to every set");
    }
}

// A manager's first scan: it fills the catalogue, lists the folder and sorts the sets.
void BM_FirstScan(benchmark::State& state)
{
    const std::string& folder = FullFolder();
    auto explorer = std::make_shared<Oak::FileExplorer>();
    for (auto _ : state) {
        RomManager manager(explorer);
        Expect1771(manager.RescanFolder(folder), state);
    }
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond);

// Scanning another folder once the catalogue is filled: the folder and the same path
// with a trailing slash count as two folders, so every call lists and sorts again.
void BM_ScanOfAnotherFolder(benchmark::State& state)
{
    const std::string& folder = FullFolder();
    const std::string paths[] = {folder, folder + "/"};
    RomManager manager(std::make_shared<Oak::FileExplorer>());
    std::size_t next = 0;
    for (auto _ : state) {
        Expect1771(manager.RescanFolder(paths[next++ % 2]), state);
    }
}
BENCHMARK(BM_ScanOfAnotherFolder)->Unit(benchmark::kMillisecond);

// Asking again for the folder scanned last, as every screen refresh does.
void BM_RepeatedScan(benchmark::State& state)
{
    const std::string& folder = FullFolder();
    RomManager manager(std::make_shared<Oak::FileExplorer>());
    manager.RescanFolder(folder);
    for (auto _ : state) {
        Expect1771(manager.RescanFolder(folder), state);
    }
}
BENCHMARK(BM_RepeatedScan);

// Filling a catalogue from the built-in table alone.
void BM_PopulateRomList(benchmark::State& state)
{
    for (auto _ : state) {
        RomList romList;
        RomDefinitions::PopulateRomList(romList);
        benchmark::DoNotOptimize(romList.GetSupportedRomCount());
    }
}
BENCHMARK(BM_PopulateRomList)->Unit(benchmark::kMicrosecond);

} // namespace
