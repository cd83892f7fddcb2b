// The inline rounding of the position road against the program's checked rounding.
#include "measurement/base/NearestInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace yuf;

TEST(NearestInt, RoundsAsRoundInt32AndRaisesItsErrors)
{
    const double values[] = {0.0, -0.0, 0.4999999999999999, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 2.4999999, -2.5000001,
                             12345.5, -12345.5, 1e-300, -1e-300, 61440.0 / 7, 56755.84, 1073741824.5,
                             2147483646.4, 2147483646.5, 2147483646.5000002, -2147483646.5, -2147483647.4,
                             -2147483647.5, -2147483648.4, 2147483647.4};
    for (double v : values)
        EXPECT_EQ(RoundInt32Near(v), RoundInt32(v)) << v;
    // Every half between -4096 and 4096 in steps of a quarter: ties go to the even neighbour.
    for (int q = -16384; q <= 16384; ++q)
        ASSERT_EQ(RoundInt32Near(q / 4.0), RoundInt32(q / 4.0)) << q / 4.0;

    EXPECT_THROW(RoundInt32Near(2147483647.5), EyufOverflow);
    EXPECT_THROW(RoundInt32Near(-2147483648.5000005), EyufOverflow);
    EXPECT_THROW(RoundInt32Near(1e300), EyufInvalidOp);
    EXPECT_THROW(RoundInt32Near(std::numeric_limits<double>::quiet_NaN()), EyufInvalidOp);
    EXPECT_THROW(RoundInt32Near(-std::numeric_limits<double>::infinity()), EyufInvalidOp);
}
