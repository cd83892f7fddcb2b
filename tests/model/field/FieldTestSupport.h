#pragma once
// A dataset stand-in for field tests: counts what the field reports to its owner.

#include "model/field/Field.h"

namespace yuf::test {

class RecordingDataset : public IyufFieldDataset {
public:
    void NotifyFieldChanged() override { ++fieldChanged; }
    void SetSportType(TyufSports aSport) override
    {
        sport = aSport;
        ++sportSet;
    }
    TyufSports SportType() const override { return sport; }

    int fieldChanged = 0;
    int sportSet = 0;
    TyufSports sport = sportGeneric;
};

} // namespace yuf::test
