/*
 * Walks the local headers of a zip file from its first byte until it finds the settings member,
 * then cuts that member's text into a map in which Get looks up options. The walk ends quietly at
 * the first thing that is not a complete member, leaving the map empty.
 */
#include "cores/demo/DemoGameSettings.h"

#include "cores/demo/ByteReader.h"

#include <string_view>

namespace Demo {

namespace {

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint16_t STORED = 0;

} // namespace

DemoGameSettings DemoGameSettings::Read(std::span<const std::uint8_t> file)
{
    DemoGameSettings settings;
    std::size_t at = 0;
    // The members follow one another from the start, each behind its local header.
    while (file.size() - at >= 30) {
        ByteReader in(file.subspan(at, 30));
        if (in.U32() != LOCAL_HEADER) {
            break;
        }
        in.U16();  // version
        in.U16();  // flags
        std::uint16_t method = in.U16();
        in.U32();  // time and date
        in.U32();  // crc
        std::size_t size = in.U32();
        in.U32();  // uncompressed size
        std::size_t nameSize = in.U16();
        std::size_t extraSize = in.U16();
        std::size_t dataAt = at + 30 + nameSize + extraSize;
        // Subtracting keeps the size test from overflowing, and passing it keeps at within the
        // file, so the unsigned file.size() - at in the loop condition cannot wrap.
        if (dataAt > file.size() || size > file.size() - dataAt) {
            break;
        }
        std::string_view name(reinterpret_cast<const char*>(file.data() + at + 30), nameSize);
        if (name == MEMBER && method == STORED) {
            settings.ParseLines({reinterpret_cast<const char*>(file.data() + dataAt), size});
            break;
        }
        at = dataAt + size;
    }
    return settings;
}

std::optional<std::string> DemoGameSettings::Get(const std::string& option) const
{
    auto found = m_values.find(option);
    return found == m_values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void DemoGameSettings::ParseLines(std::string_view text)
{
    while (!text.empty()) {
        std::string_view line = text.substr(0, text.find('\n'));
        // The last line may have no newline; the min then keeps the + 1 from reaching past the
        // end.
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
            // Only the first equals sign splits, so a=b=c stores b=c under a; a repeated option
            // keeps its last value.
            m_values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        }
    }
}

} // namespace Demo
