#pragma once
// What every row class of the tables shares: setters that store a value and mark the row
// modified only when it changed.

#include "shared/db/DBComponent.h"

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

} // namespace yuf
