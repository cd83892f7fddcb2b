/*
 * Compares battery percentages, position weights, athlete names and integer conversions with fixed
 * expectations, largely through case tables. The weight test refills one table again and again, so
 * its steps depend on their order: one algorithm is expected to leave the earlier content alone.
 */
#include "shared/util/Utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;

TEST(BatteryVoltage, FollowsTheFitBetweenItsLimits)
{
    // Tolerance 0 marks results outside the fitted curve: 100 at 4072 and above it, 1 at 3616 and
    // for lower inputs, even -5, but 0 for exactly 0 mV.
    struct Case {
        int mv;
        double pct, tol;
    } cases[] = {{4072, 100, 0}, {5000, 100, 0}, {0, 0, 0}, {3616, 1, 0}, {1, 1, 0}, {-5, 1, 0},
                 {4000, 91.4, 0.05}, {3617, 1.06, 0.01}, {4071, 99.97, 0.01}};
    for (const auto& c : cases)
        EXPECT_NEAR(BatteryVoltageToPercentage(c.mv), c.pct, c.tol) << c.mv;
}

TEST(PositionWeights, FillTheTableByAlgorithm)
{
    TyufPositionWeightArray w;
    // The argument 10 gives a window of 100 entries on either side, limits included: index 100
    // still weighs 1 and 101 weighs 0.
    CalculatePositionWeights(posLinearInterpolation, 10, w);
    for (int i : {-999, -101, 101, 999})
        EXPECT_EQ(w[i], 0.0) << i;
    for (int i : {-100, 0, 100})
        EXPECT_EQ(w[i], 1.0) << i;

    CalculatePositionWeights(posWeightedAverage, 75, w);
    EXPECT_EQ(w[0], 1.0);
    // The curve passes e^-0.5, about 0.6065, between indexes 199 and 200, so the two neighbours
    // must lie strictly on either side of it.
    const double at1998 = std::pow(2.718281828, -0.5); // age 199.8 ms
    EXPECT_GT(w[199], at1998);
    EXPECT_LT(w[200], at1998);
    EXPECT_NEAR(w[-200], 0.6065, 1e-3);
    EXPECT_EQ(w[-123], w[123]);

    CalculatePositionWeights(posClosestKnown, 75, w);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(w[-999], 0.0);

    // Plants a marker first, so that a refill or a clearing by posUnknown would show.
    w[5] = 0.5;
    CalculatePositionWeights(posUnknown, 75, w); // left as it was
    EXPECT_EQ(w[5], 0.5);

    CalculatePositionWeights(posWeightedSportVU, 0, w); // no division by zero: the narrowest curve
    TyufPositionWeightArray narrow;
    CalculatePositionWeights(posWeightedSportVU, 1, narrow);
    EXPECT_EQ(w.values(), narrow.values());
    EXPECT_EQ(w[0], 1.0);
    EXPECT_THROW(w.at(1000), std::out_of_range);
}

TEST(MergeAthleteName, BuildsEveryRepresentation)
{
    // Empty parts take their separators with them. The last-first form puts the middle name before
    // the first, and the unknown value 9 falls back to last and first name without the middle one.
    struct Case {
        const char *first, *middle, *last, *shortName;
        TyufNameRepresenting rep;
        const char* expected;
    } cases[] = {
        {"Ann", "", "Lee", "AL", nrpLastFirst, "Lee, Ann"},
        {"Ann", "", "Lee", "AL", nrpNone, "Lee, Ann"},
        {"Ann", "", "", "AL", nrpNone, "Ann"},
        {"", "", "Lee", "AL", nrpNone, "Lee"},
        {"Ann", "B", "Lee", "AL", nrpFirstLast, "Ann B Lee"},
        {"Ann", "", "Lee", "AL", nrpFirstLast, "Ann Lee"},
        {"Ann", "B", "Lee", "AL", nrpLastFirst, "Lee, B Ann"},
        {"Ann", "", "", "AL", nrpLastFirst, "Ann"},
        {"Ann", "B", "Lee", "AL", nrpFirstName, "Ann"},
        {"Ann", "B", "Lee", "AL", nrpLastName, "Lee"},
        {"Ann", "B", "Lee", "AL", nrpShortName, "AL"},
        {"Ann", "B", "Lee", "AL", static_cast<TyufNameRepresenting>(9), "Lee, Ann"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeAthleteName(QString::fromLatin1(c.first), QString::fromLatin1(c.middle), QString::fromLatin1(c.last),
                                   QString::fromLatin1(c.shortName), c.rep),
                  QString::fromLatin1(c.expected))
            << c.expected;
}

TEST(VarToInt, ReadsTheVariantsText)
{
    // The fallback 7 differs from each converted number, so it can't be mistaken for one.
    // 2147483648 is one above the int range, and the text "1.0" is refused although the number 3.0
    // converts.
    struct Case {
        Variant v;
        int expected;
    } cases[] = {{Variant(), 7}, {Variant(12), 12}, {Variant(QStringLiteral(" -3 ")), -3}, {Variant(3.0), 3},
                 {Variant(3.5), 7}, {Variant(QStringLiteral("abc")), 7}, {Variant(true), 7},
                 {Variant(QStringLiteral("2147483648")), 7}, {Variant(QStringLiteral("1.0")), 7}};
    for (const auto& c : cases)
        EXPECT_EQ(VarToInt(c.v, 7), c.expected) << c.v.toText().toStdString();
}

TEST(ArrayOfIntToStr, JoinsWithSemicolons)
{
    // Qt treats a null and an empty string as equal, so either result passes.
    EXPECT_EQ(ArrayOfIntToStr({}), QString());
    EXPECT_EQ(ArrayOfIntToStr({5}), QStringLiteral("5"));
    EXPECT_EQ(ArrayOfIntToStr({1, -2, 300}), QStringLiteral("1;-2;300"));
}
