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

bool IsContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

char32_t Utf8::Next(std::string_view text, std::size_t& i)
{
    auto lead = static_cast<unsigned char>(text[i]);
    int length = SequenceLength(lead);
    if (length <= 1) {
        ++i;
        return length == 0 ? REPLACEMENT : lead;
    }
    char32_t point = lead & (0x7F >> length);
    int taken = 1;
    for (; taken < length && i + taken < text.size(); ++taken) {
        if (!IsContinuation(text[i + taken])) {
            break;
        }
        point = (point << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
    }
    bool valid = taken == length && point >= SmallestFor(length) && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
    // A cut-short sequence gives up at the byte that broke it, which starts afresh.
    i += valid ? length : taken;
    return valid ? point : REPLACEMENT;
}

std::u32string Utf8::Decode(std::string_view text)
{
    std::u32string points;
    points.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        points.push_back(Next(text, i));
    }
    return points;
}

void Utf8::Append(std::string& text, char32_t point)
{
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        point = REPLACEMENT;
    }
    if (point < 0x80) {
        text.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (point >> 6)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (point >> 12)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (point >> 18)));
        text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

std::size_t Utf8::Count(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        Next(text, i);
    }
    return count;
}

std::size_t Utf8::Previous(std::string_view text, std::size_t at)
{
    // Step back to the start of the sequence holding the byte before `at`; a run of stray
    // continuation bytes longer than a sequence counts one by one, as Next reads them.
    if (at == 0) {
        return 0;
    }
    std::size_t start = at - 1;
    std::size_t limit = at >= 4 ? at - 4 : 0;
    while (start > limit && IsContinuation(text[start])) {
        --start;
    }
    std::size_t probe = start;
    Next(text, probe);
    return probe == at ? start : at - 1;
}

std::size_t Utf8::OffsetOf(std::string_view text, std::size_t index)
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < text.size(); ++n) {
        Next(text, i);
    }
    return i;
}

} // namespace Oak
