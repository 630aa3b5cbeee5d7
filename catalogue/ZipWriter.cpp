/*
 * Collects named texts and lays them out as a zip archive. Add copies a member and computes its
 * checksum; Finish writes a local header, name and content for each member, then a central
 * directory that points back at those headers, then the end record that locates the directory.
 * Numbers go out low byte first, through Put16 and Put32, whatever the machine's byte order.
 */
#include "catalogue/ZipWriter.h"

#include <zlib.h>

namespace {

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::uint16_t VERSION = 20;
constexpr std::uint16_t STORED = 0;
// 2026-01-01 00:00 in the archive's DOS format.
constexpr std::uint16_t DOS_TIME = 0;
// Years since 1980 sit from bit 9 up, the month in bits 5 to 8 and the day in the low five: 46 *
// 512 + 32 + 1 = 23585.
constexpr std::uint16_t DOS_DATE = ((2026 - 1980) << 9) | (1 << 5) | 1;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, static_cast<std::uint16_t>(value));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

void PutText(std::vector<std::uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// The fields that the local and the central header share, from the version needed on.
void PutCommonFields(std::vector<std::uint8_t>& out, std::uint32_t crc, std::size_t size, std::size_t nameSize)
{
    Put16(out, VERSION);
    Put16(out, 0);  // flags
    Put16(out, STORED);
    Put16(out, DOS_TIME);
    Put16(out, DOS_DATE);
    Put32(out, crc);
    // Stored members are not compressed, so both sizes are the same.
    Put32(out, static_cast<std::uint32_t>(size));  // compressed
    Put32(out, static_cast<std::uint32_t>(size));  // uncompressed
    Put16(out, static_cast<std::uint16_t>(nameSize));
    Put16(out, 0);  // extra field
}

} // namespace

void ZipWriter::Add(std::string_view name, std::string_view content)
{
    auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    m_members.push_back({std::string(name), std::string(content), crc});
}

std::vector<std::uint8_t> ZipWriter::Finish() const
{
    std::vector<std::uint8_t> out;
    std::vector<std::uint32_t> offsets;
    for (const Member& member : m_members) {
        // The central directory needs the position of each local header. A header takes 30 bytes
        // before its name, so a first member with a 10-character name and 80 bytes of content puts
        // the second at 30 + 10 + 80 = 120.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        Put32(out, LOCAL_HEADER);
        PutCommonFields(out, member.crc, member.content.size(), member.name.size());
        PutText(out, member.name);
        PutText(out, member.content);
    }
    auto directoryStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member& member = m_members[i];
        Put32(out, CENTRAL_HEADER);
        Put16(out, VERSION);  // made by
        PutCommonFields(out, member.crc, member.content.size(), member.name.size());
        Put16(out, 0);  // comment
        Put16(out, 0);  // disk
        Put16(out, 0);  // internal attributes
        Put32(out, 0);  // external attributes
        Put32(out, offsets[i]);
        PutText(out, member.name);
    }
    auto directorySize = static_cast<std::uint32_t>(out.size() - directoryStart);
    Put32(out, END_OF_DIRECTORY);
    // The two disk numbers are 0, as the archive is a single file.
    Put16(out, 0);
    Put16(out, 0);
    // The count goes out twice: members on this disk and members in all.
    Put16(out, static_cast<std::uint16_t>(m_members.size()));
    Put16(out, static_cast<std::uint16_t>(m_members.size()));
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, 0);  // comment
    return out;
}
