#pragma once
// Equestrian figures: the impact signal of a horse (the low-pass filtered gravity magnitude of the
// step record) turned into a classified list of hoof impacts, gallop strides between them and,
// around the obstacles of the course (the intermediate lines of the agility definitions the
// calculation follows), take-off, flight and landing.
//
// The list grows without moving; an item's kind and its sent mark are words that other threads
// may read (the live feeds mark items sent from their own threads), every other field is written
// before the item is published. The impact being built is kept apart until it is judged.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/FigureList.h"
#include "database/results/CalculationResults.h"
#include "model/seams/Calculation.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>

namespace yuf {

// One classified item.
struct RyufEquestrianData {
    std::int32_t StartTimeInMS = 0; // 0: an impact not started
    std::int32_t EndTimeInMS = 0;
    double MaxImpact = 0;
    std::int32_t PeekTimeInMS = 0;
    RyufCalculatedPosition PeekPos; // X, Y and the valid flag (OnField) only
    TyufRelaxed<std::uint8_t> DataType{imtNone};
    std::int32_t DistanceToJumpMM = 0; // flight: from the take-off peak to the crossing point
    std::int32_t CrossingNr = 0;       // flight: index of the crossed line in its definition
    TyufRelaxed<std::int32_t> IsSended{0};

    std::int32_t DurationInMS() const { return EndTimeInMS - StartTimeInMS; }
    TyufImpactType Type() const { return static_cast<TyufImpactType>(DataType.load()); }
    // The peak: value, time and place.
    void SetPeak(double aValue, std::int32_t aTimeInMS, const RyufCalculatedPosition& aPos);
};

class TyufEquestrianInfo final : public TyufCalculationObject,
                                 public IyufEquestrianInfo,
                                 public IyufEquestrianResults {
public:
    // The gap between two impact peaks (ms) up to which the second lies within the flight, from
    // which they make a stride, and below which they make no stride item.
    static constexpr std::int32_t cFlightGapMS = 210;
    static constexpr std::int32_t cStrideGapMS = 350;
    static constexpr std::int32_t cNoStrideGapMS = 2000;
    // A stride over an obstacle shorter than this (ms) moves the take-off back one impact.
    static constexpr std::int32_t cMinFlightMS = 900;
    static constexpr double cImpactCoeficient = 4.2;

    explicit TyufEquestrianInfo(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkEquestrian; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // Judges the impact being built; whether a new impact may start at once.
    bool CheckImpacts(std::int32_t aTimeInMS);
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    // The items (any thread).
    std::int32_t Count() const override { return FItems.Count(); }
    RyufEquestrianData Data(std::int32_t anIndex) const { return FItems.Get(anIndex); }
    TyufEquestrianData GetData(std::int32_t anIndex) const override;
    RyufEquestrianItem GetItem(std::int32_t anIndex) const override;
    void SetSended(std::int32_t anIndex) override;
    // The impact being built (stepping thread).
    const RyufEquestrianData& CurrentImpact() const { return FCurrent; }

private:
    // Appends the current impact and starts a new one of kind imtImpact; its index.
    std::int32_t handOver();
    void mark(std::int32_t anIndex, TyufImpactType aType);

    TyufFigureList<RyufEquestrianData> FItems;
    RyufEquestrianData FCurrent;
    bool FHasCurrent = false;
    std::int32_t FLastImpact = -1; // indexes into the list, -1 for none
    std::int32_t FLastGallop = -1;
    std::int32_t FPrevLastImpact = -1;
    double FLastImpactValue = 0;
    double FMinImpact = 0;
    std::int32_t FMinDurationInMS = 0;
    std::int32_t FMinThresholdMS = 0;
    double FMinDistObstacle = 0; // m
    double FExitImpact = 0;
};

} // namespace yuf
