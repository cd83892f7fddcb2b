#pragma once
// What every row class of the tables shares: setters that store a value and mark the row
// modified only when it changed, the stored text of a GUID and today's date.

#include "shared/db/DBComponent.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cmath>

namespace yuf {

// Stores aValue in aField; marks aRow modified and answers true when it differed.
template <class T, class U>
bool ChangeField(TyufDBComponent& aRow, T& aField, const U& aValue)
{
    if (aField == aValue)
        return false;
    aField = aValue;
    aRow.SetModified(true);
    return true;
}

// The same for a date-time or other double: a NaN on either side counts as a change.
inline bool ChangeFloat(TyufDBComponent& aRow, double& aField, double aValue)
{
    if (aField == aValue && !std::isnan(aField) && !std::isnan(aValue))
        return false;
    aField = aValue;
    aRow.SetModified(true);
    return true;
}

// The same for rows that keep their own modified flag.
template <class T, class U>
bool ChangeField(bool& aModified, T& aField, const U& aValue)
{
    if (aField == aValue)
        return false;
    aField = aValue;
    aModified = true;
    return true;
}

inline bool ChangeFloat(bool& aModified, double& aField, double aValue)
{
    if (aField == aValue && !std::isnan(aField) && !std::isnan(aValue))
        return false;
    aField = aValue;
    aModified = true;
    return true;
}

// The 38-character stored form of a GUID: upper-case hexadecimal groups between braces.
inline QString GUIDToText(const QUuid& aGUID) { return aGUID.toString(QUuid::WithBraces).toUpper(); }

// Today's date without a time.
inline TDateTime TodayDate() { return DaysFromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))); }

} // namespace yuf
