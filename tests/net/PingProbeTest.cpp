/*
 * Checks that a probe is four fixed letters followed by its token, lowest byte first, and that a
 * wrong length or letter yields no token.
 */
#include "net/PingProbe.h"

#include <gtest/gtest.h>

#include <vector>

using Kestrel::PingProbe;

TEST(PingProbe, CarriesItsTokenAndIsToldApartFromOtherDatagrams)
{
    PingProbe::Datagram probe = PingProbe::Make(0x0102030405060708ULL);
    EXPECT_EQ(std::vector<std::uint8_t>(probe.begin(), probe.end()),
              (std::vector<std::uint8_t>{'K', 'P', 'N', 'G', 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(PingProbe::TokenOf(probe), 0x0102030405060708ULL);

    // Thirteen bytes instead of twelve: a correct beginning does not make up for the length.
    std::vector<std::uint8_t> longer(probe.begin(), probe.end());
    longer.push_back(0);
    std::vector<std::uint8_t> otherMagic(probe.begin(), probe.end());
    otherMagic[0] = 'k';
    EXPECT_FALSE(PingProbe::TokenOf(longer));
    EXPECT_FALSE(PingProbe::TokenOf(otherMagic));
    EXPECT_FALSE(PingProbe::IsProbe({}));
}
