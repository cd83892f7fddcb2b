#pragma once
// The live game-speed distances of one athlete: a ring of the distances of the last 10 minutes in
// 100 ms slots and, for each of the ten game-speed windows, the sum of the newest window and the
// largest such sum since it was last read. The transponder's live updater reads the ten maxima
// once a second into its per-second game-speed table. Nothing is stored in the calculation record.
//
// The ring has one slot more than the longest window and is indexed by the step's 100 ms slot
// modulo its size, so the windows stay whole across every wrap.

#include "analysis/core/CalculationObject.h"
#include "model/seams/Calculation.h"

#include <array>
#include <cstdint>
#include <vector>

namespace yuf {

class TyufMIPDistanceInfo;

// The moving window of one game-speed period.
struct TyufMIPDistRecord {
    const TyufMIPDistanceInfo* Owner = nullptr;
    std::int32_t ValueCount = 0; // slots in the window so far
    std::int32_t MaxValues = 0;  // window length in slots
    double CurrentDistanceMM = 0; // sum of the window (m)
    double MaxDistanceMM = 0;     // largest window sum since the last read (m)

    void Init(const TyufMIPDistanceInfo* anOwner, std::int32_t aPeriodInMS);
    // The ring slot aIndex, holding aValue, enters the window.
    void AddNewValue(std::int32_t aIndex, double aValue);
    // The largest sum since the last call; the maximum then starts again from the current window.
    double RetreiveCurrentMaxDistance();
};

class TyufMIPDistanceInfo final : public TyufCalculationObject, public IyufMIPDistInfo {
public:
    // 10 minutes of 100 ms slots, and one more.
    static constexpr std::int32_t cRingSlots = 600000 / 100 + 1;

    explicit TyufMIPDistanceInfo(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkGameSpeedDistance; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void ReadFromStream(BinaryReader&, std::int32_t) override {}
    void writeToStream(BinaryWriter&) const override {}

    // The largest window sum (m) of period i since the previous read (see TyufMIPDistRecord).
    double GetValue(std::int32_t i) const override;
    double Value(std::int32_t i) const { return GetValue(i); }
    // A ring slot; a negative index counts back from the end.
    double DistanceIndexValue(std::int32_t anIndex) const;
    std::int32_t WriteIndex() const { return FWriteIndex; }

private:
    std::vector<double> FDistanceArray;
    std::int32_t FDistanceArrayCount = cRingSlots;
    std::int32_t FWriteIndex = 0;
    mutable std::array<TyufMIPDistRecord, 10> FMIPValues{};
    RyufCalculatedPosition FLastPos;
};

} // namespace yuf
