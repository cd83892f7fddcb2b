/*
 * Holds independent helpers for converting variants, joining integers, estimating battery charge,
 * composing names and filling the position weight table. The table is indexed by signed age in
 * milliseconds, and CalculatePositionWeights writes it through the unchecked operator, keeping its
 * loops within the range itself. Nothing is shared between the calls.
 */
#include "shared/util/Utils.h"

#include "shared/util/NumberText.h"
#include "shared/util/StrUtils.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace yuf {

// The checked counterpart of operator[], which shifts the age by cRange without testing it: age
// -999 is element 0 and age 0 is element 999.
double TyufPositionWeightArray::at(int ageMs) const
{
    if (ageMs < -cRange || ageMs > cRange)
        throw std::out_of_range("position weight age out of range");
    return values_[index(ageMs)];
}

std::int32_t VarToInt(const Variant& value, std::int32_t defaultValue)
{
    const QString text = value.isNull() ? QString::number(defaultValue) : value.toText();
    return TextToInt32(text).value_or(defaultValue);
}

QString ArrayOfIntToStr(const std::vector<std::int32_t>& values)
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(values.size()));
    for (std::int32_t v : values)
        parts.append(QString::number(v));
    return parts.join(QLatin1Char(';'));
}

double BatteryVoltageToPercentage(std::int32_t millivolts)
{
    if (millivolts > 4071)
        return 100.0;
    if (millivolts < 3617)
        return millivolts == 0 ? 0.0 : 1.0;
    // The fit takes volts. The limits above lie where the curve nearly meets the fixed results:
    // about 99.97 at 4071 mV and 1.06 at 3617 mV. 3700 mV gives about 36.8.
    const double x = millivolts / 1000.0;
    return 1063.6 * x * x * x - 12685.0 * x * x + 50537.0 * x - 67167.0;
}

QString MergeAthleteName(const QString& firstName, const QString& middleName, const QString& lastName,
                         const QString& shortName, TyufNameRepresenting representing)
{
    const QString blank(QLatin1Char(' '));
    switch (representing) {
    case nrpFirstName: return firstName;
    case nrpLastName: return lastName;
    case nrpShortName: return shortName;
    // The inner trim removes the blank left by an empty middle name, so "Ann", "" and "Lee" give
    // "Ann Lee" with a single blank.
    case nrpFirstLast: return TrimBlanks(TrimBlanks(firstName + blank + middleName) + blank + lastName);
    case nrpLastFirst: {
        const QString lead = lastName.isEmpty() ? QString() : lastName + QStringLiteral(", ");
        return TrimBlanks(TrimBlanks(lead + middleName) + blank + firstName);
    }
    case nrpNone:
    default: {
        // The comma appears only when both names are present; a single name stands alone.
        QString name;
        if (!lastName.isEmpty())
            name = lastName + (firstName.isEmpty() ? QString() : QStringLiteral(", "));
        return name + firstName;
    }
    }
}

void CalculatePositionWeights(TyufPositionAlgorithm algorithm, std::int32_t sensitivity,
                              TyufPositionWeightArray& weights)
{
    constexpr int r = TyufPositionWeightArray::cRange;
    switch (algorithm) {
    case posLastKnown:
    case posClosestKnown:
        weights.fill(0.0);
        weights[0] = 1.0;
        break;
    case posLinearInterpolation: {
        // Computed in 64 bits so that a large sensitivity cannot overflow. A sensitivity of 5 sets
        // the ages -50..50 to 1.
        const std::int64_t half = 10 * static_cast<std::int64_t>(sensitivity);
        for (int i = -r; i <= r; ++i)
            weights[i] = std::llabs(i) <= half ? 1.0 : 0.0;
        break;
    }
    case posWeightedAverage:
    case posWeightedSportVU: {
        // A width of 0 would divide by zero; the narrowest curve (sensitivity 1) stands in for it.
        const double a = (sensitivity != 0 ? sensitivity : 1) / 75.0;
        for (int i = -r; i <= r; ++i) {
            // Scales the ages -999..999 to -5..5. The weight is 1 at age 0 and the table is not
            // normalised to a sum of 1; with sensitivity 75, a is 1 and age 200 weighs about 0.61.
            const double t = i / 199.8;
            weights[i] = std::pow(2.718281828, -(t * t) / (2.0 * a * a));
        }
        break;
    }
    case posUnknown:
    default:
        break;
    }
}

} // namespace yuf
