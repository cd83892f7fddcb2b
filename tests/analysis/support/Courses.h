#pragma once
// A straight agility course for tests: lines on the pitch every 10 m along X from X = 0, each
// crossed towards positive X, and the definition's lines naming them (ids 1..n).

#include "database/agility/Agility.h"
#include "model/field/Field.h"
#include "model/field/FieldObjects.h"

#include <QStringList>

namespace yuf::test {

// Each line reaches aHalfWidthMM to either side of Y = 0; widening makes line i (i + 1) times as
// wide, so that athletes can run side by side.
inline void AddStraightCourse(TyufField& aField, TyufdbAgilityDef& aDef, const QStringList& aNames,
                              std::int32_t aHalfWidthMM = 5000, bool aWidening = false)
{
    for (int i = 0; i < aNames.size(); ++i) {
        const std::int32_t half = aWidening ? aHalfWidthMM * (i + 1) : aHalfWidthMM;
        auto* line = new TyufFieldLineObject(&aField);
        line->SetName(aNames[i]);
        line->setStartPoint(10000 * i, -half);
        line->setEndPoint(10000 * i, half);
        TyufdbAgilityLine* l = aDef.AddLine();
        l->LineID = i + 1;
        l->LineName = aNames[i];
        l->CrossingDirection = lcdPositiveX;
    }
}

} // namespace yuf::test
