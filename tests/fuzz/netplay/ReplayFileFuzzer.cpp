// Any bytes as a replay file, and as the records inside one (compressed here, since the
// fuzzer cannot write zlib streams). A file either reads to at least one stretch of play,
// each hash within its stretch and in order, or is refused with a reason.
#include "netplay/ReplayReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <zlib.h>

#include <span>
#include <vector>

namespace {

void Check(std::span<const std::uint8_t> file)
{
    ReplayReader::Replay replay;
    try {
        replay = ReplayReader::Parse(file);
    } catch (const ReplayReader::Error& error) {
        KestrelFuzz::Require(error.what()[0] != '\0', "a refusal gives its reason");
        return;
    }
    KestrelFuzz::Require(!replay.segments.empty() && !replay.game.romName.empty(), "a replay names its game and holds play");
    for (const ReplayReader::Segment& segment : replay.segments) {
        std::int32_t last = segment.firstStep;
        for (const auto& [step, hash] : segment.hashes) {
            KestrelFuzz::Require(step >= last && step >= segment.firstStep && step <= segment.EndStep(), "hashes lie in their stretch, in order");
            last = step;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check({data, size});
    uLongf compressedSize = compressBound(uLong(size));
    std::vector<std::uint8_t> file(ReplayFormat::HEADER_SIZE + compressedSize);
    std::copy(ReplayFormat::MAGIC.begin(), ReplayFormat::MAGIC.end(), file.begin());
    file[4] = std::uint8_t(ReplayFormat::VERSION);
    file[5] = std::uint8_t(ReplayFormat::VERSION >> 8);
    compress(file.data() + ReplayFormat::HEADER_SIZE, &compressedSize, data, uLong(size));
    file.resize(ReplayFormat::HEADER_SIZE + compressedSize);
    Check(file);
    return 0;
}
