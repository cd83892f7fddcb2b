/*
 * Checks how a value definition converts a raw value to a display unit, and how a collection keeps
 * definitions by type. Conversion takes a variant and a unit index, scales by the definition's
 * unit type and rounds to that unit's decimals. Null, unit types without a conversion and indexes
 * beyond the known ones pass through unchanged. The conversion tests build their definitions
 * through one helper that varies just the unit type, while the collection test fills its own
 * collection.
 */
#include "shared/dyna/DynaValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace yuf;

namespace {

TyufDynaValueDef def(TyufDynaValueUnitType unit)
{
    return TyufDynaValueDef(dvSpeed, {dvscopeGraphs, dvscopeExport}, QStringLiteral("Cat"), QStringLiteral("S"),
                            QStringLiteral("Long"), dvatNone, unit, QStringLiteral("Caption"), {dvotTransponder});
}

} // namespace

// The distance rows show scale and decimals together: 0.123456 times 100 is 12.3456, kept to one
// decimal as 12.3, while divided by 1000 it vanishes at three decimals and gives 0. Speed unit 1
// multiplies by 3.6, so -2.5 becomes -9. Acceleration and percentage round the same way whatever
// the index.
TEST(ConvertToUnit, ConvertsAndRoundsHalvesAwayFromZero)
{
    const double pi = std::numbers::pi;
    struct Case {
        TyufDynaValueUnitType kind;
        Variant in;
        int unit;
        double out;
    } cases[] = {
        {dvutDistance, 0.123456, 0, 0.123},   {dvutDistance, 0.123456, 1, 0},
        {dvutDistance, 0.123456, 2, 12.3},    {dvutDistance, 0.123456, 3, 123},
        {dvutCoordinate, 1234.5678, 1, 1.235}, {dvutCoordinate, -0.0005, 0, -0.001},
        {dvutCoordinate, 0.0005, 0, 0.001},   {dvutDistance, 7, 3, 7000},
        {dvutSpeed, 10, 1, 36},               {dvutSpeed, 0.375, 0, 0.38},
        {dvutSpeed, -2.5, 1, -9},
        {dvutAcceleration, -0.125, 0, -0.13}, {dvutAcceleration, 0.125, 7, 0.13},
        {dvutPercentage, 12.25, 0, 12.3},     {dvutPercentage, -12.25, 3, -12.3},
        {dvutAngle, pi, 1, 180},              {dvutAngle, 2, 0, 2.0},
        {dvutEnergy, 4186.8, 3, 1},           {dvutEnergy, 4186.8, 2, 1000},
        {dvutEnergy, 5000, 1, 5},             {dvutEnergy, 5, 0, 5.0},
        {dvutDistance, QStringLiteral("1.5"), 2, 150},
    };
    for (const auto& c : cases) {
        const Variant r = def(c.kind).convertToUnit(c.in, c.unit);
        // The integer 7 and the text "1.5" must come back as Double as well, so a conversion
        // settles the kind of the result.
        ASSERT_EQ(r.kind(), Variant::Kind::Double) << c.in.toText().toStdString();
        EXPECT_NEAR(r.asDouble(), c.out, 1e-12) << c.kind << " " << c.in.toText().toStdString() << " u" << c.unit;
    }
    // Default rounding (halves to even) would give -0.12 here.
    EXPECT_EQ(std::nearbyint(-12.5) / 100, -0.12);
}

TEST(ConvertToUnit, KeepsNullOtherUnitsAndOtherKinds)
{
    // Walks the enumeration by number, so it covers the unit types from dvutNone to dvutFloat in
    // their declared order, including indexes for which no conversion exists.
    for (int kind = dvutNone; kind <= dvutFloat; ++kind)
        for (int unit = 0; unit < 5; ++unit)
            EXPECT_TRUE(def(static_cast<TyufDynaValueUnitType>(kind)).convertToUnit(Variant(), unit).isNull())
                << kind << " u" << unit;

    struct Case {
        TyufDynaValueUnitType kind;
        Variant in;
        int unit;
    } unchanged[] = {
        {dvutDistance, 0.123456, 4},  {dvutSpeed, 3.33333, 2},  {dvutAngle, 1.5, 2},
        {dvutEnergy, 12, 4},          {dvutInteger, 5, 0},      {dvutHeartbeat, 150.5, 1},
        {dvutTimestamp, 123456789LL, 1}, {dvutNone, QStringLiteral("abc"), 0},
        {dvutSpeed, 1e300, 1},        {dvutDistance, std::numeric_limits<double>::infinity(), 0}, // rounding has no result
    };
    for (const auto& c : unchanged)
        EXPECT_EQ(def(c.kind).convertToUnit(c.in, c.unit), c.in) << c.kind << " u" << c.unit;
    // The kind is checked besides the value: a converting unit type would have turned the integer
    // into a Double.
    EXPECT_EQ(def(dvutInteger).convertToUnit(5, 0).kind(), Variant::Kind::Int);

    const Variant nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself, so it can't stand in the table above, which compares with ==.
    EXPECT_TRUE(std::isnan(def(dvutSpeed).convertToUnit(nan, 0).asDouble()));
    // Text that is no number raises only where a conversion needs the number; under dvutNone the
    // same "abc" passes through.
    EXPECT_THROW(def(dvutDistance).convertToUnit(QStringLiteral("abc"), 0), EVariantError);
}

TEST(DynaValueCollection, HoldsOneDefinitionPerSlot)
{
    // Reads the shared collection, which must still be empty, so code in this program that fills
    // it beforehand would break the check.
    for (int t = 0; t < cDynaValueSlots; ++t)
        EXPECT_EQ(gDynaValues().getItem(static_cast<TyufDynaValueType>(t)), nullptr) << t;

    TyufDynaValueCollection c;
    c.add(dvGroupArea, {dvscopeExport}, QStringLiteral("Group"), QStringLiteral("Area"), QStringLiteral("Group area"),
          dvatGroup, dvutArea, QStringLiteral("Area"), {dvotGroup});
    // The second add for the same type takes over the slot, and both getters then return the
    // pointer given here.
    const TyufDynaValueDef* second = c.add(dvGroupArea, {dvscopeGraphs}, QStringLiteral("Group"), QStringLiteral("A2"),
                                           QString(), dvatGroup, dvutArea, QStringLiteral("A2"), {dvotGroup, dvotGame});
    EXPECT_EQ(c.getItem(dvGroupArea), second);
    EXPECT_EQ(c.getValue(dvGroupArea), second);
    EXPECT_EQ(c.getItem(dvHigh), nullptr);
    EXPECT_EQ(second->Short(), QStringLiteral("A2"));
    EXPECT_TRUE(second->ObjectTypes().contains(dvotGame));
    // The scope is replaced along with the rest, not merged: the first definition's dvscopeExport
    // is gone.
    EXPECT_FALSE(second->Scope().contains(dvscopeExport));
    EXPECT_EQ(second->DynaType(), dvGroupArea);

    const TyufDynaValueSet set{dvNone, dvHigh, dvTPMIPDist};
    EXPECT_TRUE(set.contains(dvHigh));
    EXPECT_TRUE(set.contains(dvTPMIPDist));
    EXPECT_FALSE(set.contains(dvBMLQ));
}
