/*
 * Turns computed quantities into display units and keeps the descriptions that say which kind of
 * unit each one has. A caller registers a definition with add, finds it by quantity number through
 * getItem and hands raw values to its convertToUnit. That method picks factor and decimals from
 * the stored unit kind and the unit number, and rounds lengths, speeds, accelerations and
 * percentages through RoundHalfAwayFromZero.
 */
#include "shared/dyna/DynaValue.h"

#include <cmath>
#include <numbers>

namespace yuf {

std::optional<double> RoundHalfAwayFromZero(double x, int digits)
{
    const double f = 1.0 / std::pow(10.0, digits);
    // The half is added away from zero before the cut: 1234.5678 at 1 digit gives about 12345.678
    // + 0.5 = 12346.178, cut to 12346 and scaled back to 1234.6.
    const double scaled = x / f + (x >= 0 ? 0.5 : -0.5);
    // The integer part must exist as a 64-bit integer (as a truncation to one would require).
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
        return std::nullopt;
    return std::trunc(scaled) * f;
}

TyufDynaValueDef::TyufDynaValueDef(TyufDynaValueType type, TyufDynaValueScope scope, const QString& category,
                                   const QString& shortDescr, const QString& longDescr,
                                   TyufDynaValueArgumentType argumentType, TyufDynaValueUnitType unitType,
                                   const QString& caption, TyufDynaValueObjectTypes objectTypes)
    : FType(type), FScope(scope), FCategory(category), FShortDescr(shortDescr), FLongDescr(longDescr),
      FArgumentType(argumentType), FUnitType(unitType), FCaption(caption), FObjectTypes(objectTypes)
{
}

namespace {

double number(const Variant& v)
{
    if (auto d = v.toDouble())
        return *d;
    throw EVariantError("The value \"" + v.toText().toStdString() + "\" is not a number");
}

} // namespace

Variant TyufDynaValueDef::convertToUnit(const Variant& value, int unitNr) const
{
    if (value.isNull())
        return value;
    // Rounded value, or the value unchanged when the rounding has no result.
    auto rounded = [&](double x, int digits) -> Variant {
        if (auto r = RoundHalfAwayFromZero(x, digits))
            return *r;
        return value;
    };
    // number runs only in the cases that compute, so text passes through untouched for an unlisted
    // kind or unit and raises for a listed one.
    switch (FUnitType) {
    case dvutCoordinate:
    case dvutDistance:
        switch (unitNr) {
        case 0: return rounded(number(value), 3);
        case 1: return rounded(number(value) / 1000.0, 3);
        case 2: return rounded(number(value) * 100.0, 1);
        case 3: return rounded(number(value) * 1000.0, 0);
        default: return value;
        }
    case dvutAngle:
        switch (unitNr) {
        case 0: return number(value);
        case 1: return number(value) * 360.0 / (2.0 * std::numbers::pi);
        default: return value;
        }
    case dvutSpeed:
        switch (unitNr) {
        case 0: return rounded(number(value), 2);
        case 1: return rounded(number(value) * 3.6, 2);
        default: return value;
        }
    case dvutAcceleration: return rounded(number(value), 2);
    case dvutPercentage: return rounded(number(value), 1);
    // Energy is not rounded; with 4.1868 J to the calorie, 8373.6 J becomes 2000 cal or 2 kcal.
    case dvutEnergy:
        switch (unitNr) {
        case 0: return number(value);
        case 1: return number(value) / 1000.0;
        case 2: return number(value) / 4.1868;
        case 3: return number(value) / 4186.8;
        default: return value;
        }
    default: return value;
    }
}

TyufDynaValueDef* TyufDynaValueCollection::add(TyufDynaValueType type, TyufDynaValueScope scope,
                                               const QString& category, const QString& shortDescr,
                                               const QString& longDescr, TyufDynaValueArgumentType argumentType,
                                               TyufDynaValueUnitType unitType, const QString& caption,
                                               TyufDynaValueObjectTypes objectTypes)
{
    // at throws std::out_of_range for a number past the last slot, before anything is built.
    // Storing destroys the slot's earlier definition, so pointers to that one must no longer be
    // used.
    auto& slot = FList.at(type);
    slot = std::make_unique<TyufDynaValueDef>(type, scope, category, shortDescr, longDescr, argumentType, unitType,
                                              caption, objectTypes);
    return slot.get();
}

const TyufDynaValueDef* TyufDynaValueCollection::getItem(TyufDynaValueType type) const
{
    // Unlike add, an out-of-range number gives null here, the same answer as an empty slot.
    const auto index = static_cast<std::size_t>(type);
    return index < FList.size() ? FList[index].get() : nullptr;
}

TyufDynaValueCollection& gDynaValues()
{
    static TyufDynaValueCollection collection;
    return collection;
}

} // namespace yuf
