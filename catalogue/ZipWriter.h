#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds a zip archive in memory whose members are stored uncompressed, with a fixed
// date, so that the same members always give the same bytes.
class ZipWriter {
public:
    // Member names are kept as given ('/' separates folders).
    void Add(std::string_view name, std::string_view content);
    // The whole archive: the members, the central directory and its end record.
    std::vector<std::uint8_t> Finish() const;

private:
    struct Member {
        std::string name;
        std::string content;
        std::uint32_t crc;
    };

    std::vector<Member> m_members;
};
