// Older records hold 10-byte extended values; the fixtures of the record tests check the common
// values against a python encoder, this covers the special encodings.

#include "analysis/core/RecordValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace yuf {
namespace {

std::array<std::uint8_t, 10> extended(std::uint64_t mantissa, std::uint16_t signExp)
{
    std::array<std::uint8_t, 10> b{};
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    b[8] = static_cast<std::uint8_t>(signExp);
    b[9] = static_cast<std::uint8_t>(signExp >> 8);
    return b;
}

TEST(RecordValues, ExtendedEncodings)
{
    constexpr std::uint64_t one = 1ull << 63;
    struct Case {
        std::uint64_t mantissa;
        std::uint16_t signExp;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
      {one, 16383, 1.0},
      {one | (1ull << 62), 0x8000 | 16383, -1.5},
      {0, 0, 0.0},
      {one, 0x7FFF, inf},
      {one, 0xFFFF, -inf},
      {one, 16383 + 2000, inf},        // beyond the double range
      {one, 16383 - 1074, 0x1p-1074},  // the smallest double denormal
      {one, 16383 - 1100, 0.0},        // below every double
      {1, 0, 0.0},                     // an extended denormal
      {one | 0x400, 16383, 1.0},             // rounded to 53 bits: a half to the even side (down)
      {one | 0xC00, 16383, 1.0 + 0x1p-51},   // a half to the even side (up)
      {one | 0x401, 16383, 1.0 + 0x1p-52},   // above the half: up
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtendedToDouble(extended(c.mantissa, c.signExp)), c.expected) << std::hex << c.mantissa << " " << c.signExp;
    EXPECT_TRUE(std::isnan(ExtendedToDouble(extended(one | 1, 0x7FFF)))) << "NaN";
    EXPECT_TRUE(std::isnan(ExtendedToDouble(extended(1ull << 62, 16383)))) << "an unnormal";
}

TEST(RecordValues, FloatOfVersion)
{
    BinaryWriter w;
    w.f64(2.5);
    const auto e = extended(1ull << 63 | 1ull << 61, 16384); // 2.5
    w.bytes(e.data(), e.size());
    BinaryReader r(w.buffer());
    EXPECT_EQ(ReadRecordFloat(r, 157), 2.5);
    EXPECT_EQ(ReadRecordFloat(r, 156), 2.5);
    EXPECT_TRUE(r.atEnd());
    BinaryReader shortOne(e.data(), 9);
    EXPECT_THROW(ReadExtended(shortOne), EStreamError);
}

} // namespace
} // namespace yuf
