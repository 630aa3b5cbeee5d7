#include "engine/Utf8.h"

namespace Oak {

namespace {

// Length of the sequence a lead byte starts, and the bits it carries; 0 for a byte that
// cannot start one.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

char32_t SmallestFor(int length)
{
    return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
}

} // namespace

std::u32string Utf8::Decode(std::string_view text)
{
    std::u32string points;
    points.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        int length = SequenceLength(lead);
        if (length == 0) {
            points.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        if (length == 1) {
            points.push_back(lead);
            ++i;
            continue;
        }
        char32_t point = lead & (0x7F >> length);
        int taken = 1;
        for (; taken < length && i + taken < text.size(); ++taken) {
            auto next = static_cast<unsigned char>(text[i + taken]);
            if ((next & 0xC0) != 0x80) {
                break;
            }
            point = (point << 6) | (next & 0x3F);
        }
        bool valid = taken == length && point >= SmallestFor(length) && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
        points.push_back(valid ? point : REPLACEMENT);
        // A cut-short sequence gives up at the byte that broke it, which starts afresh.
        i += valid ? length : taken;
    }
    return points;
}

} // namespace Oak
