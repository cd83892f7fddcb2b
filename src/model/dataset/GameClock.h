#pragma once
// The game clock of a session: readings of a scoreboard clock at dataset times. The dataset owns
// one. The readings, their analysis (clock-based matches, goal events and markers, clock rows)
// and the clock's part of the live update come with the live recording.

#include <cstdint>

namespace yuf {

class TyufDataset;

class TyufTimeOnIce {
public:
    explicit TyufTimeOnIce(TyufDataset* aDataSet) : FDataSet(aDataSet) {}
    TyufDataset* DataSet() const { return FDataSet; }

private:
    TyufDataset* FDataSet = nullptr;
};

} // namespace yuf
