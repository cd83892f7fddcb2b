#pragma once
// The area an athlete covered: milliseconds per square metre of the measurement box for the steps
// on the field with the game clock running, then the squares holding more than a threshold (the
// tenth root of the most time in one square, at least one step) counted as square metres, with the
// bounding rectangle of those squares. Square i covers the metre centred on the box's left edge
// plus i metres.

#include "analysis/core/CalculationObject.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>
#include <vector>

namespace yuf {

struct RAreaBin {
    std::int32_t TimeInBinMS = 0;
    void AddTime(std::int32_t aTimeInMS) { TimeInBinMS += aTimeInMS; }
};

class TyufCovertArea final : public TyufCalculationObject {
public:
    static constexpr std::int32_t cResolutionMM = 1000;
    // The most squares kept (a 4 km x 4 km box); a larger box counts none.
    static constexpr std::int64_t cMaxSquares = 16'000'000;

    explicit TyufCovertArea(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkCoveredArea; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void Finalize() override;
    // The results only (28 bytes); the squares are not stored.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t XResolution() const { return FXResolution; }
    std::int32_t YResolution() const { return FYResolution; }
    std::int32_t MaxTimeInSquare() const { return FMaxTimeInSquare; }
    double SquareMeters() const { return FSquareMeters; }
    std::int32_t MinXPosInMM() const { return FMinXPosInMM; }
    std::int32_t MaxXPosInMM() const { return FMaxXPosInMM; }
    std::int32_t MinYPosInMM() const { return FMinYPosInMM; }
    std::int32_t MaxYPosInMM() const { return FMaxYPosInMM; }
    std::int32_t Square(std::int32_t i, std::int32_t j) const;
    // The time a square must exceed to count: aTimeFrame when aMaxTime < aTimeFrame, else
    // 2^(log2(aMaxTime) x 0.1) with the logarithm in single precision.
    static double Threshold(std::int32_t aMaxTime, std::int32_t aTimeFrame);

private:
    std::vector<RAreaBin> FSectors; // X-major
    std::int32_t FXmin = 0, FXmax = 0, FYmin = 0, FYmax = 0;
    std::int32_t FResolutionMM = cResolutionMM;
    std::int32_t FXResolution = 0;
    std::int32_t FYResolution = 0;
    TyufRelaxed<std::int32_t> FMinXPosInMM;
    TyufRelaxed<std::int32_t> FMinYPosInMM;
    TyufRelaxed<double> FSquareMeters;
    TyufRelaxed<std::int32_t> FMaxXPosInMM;
    TyufRelaxed<std::int32_t> FMaxTimeInSquare;
    TyufRelaxed<std::int32_t> FMaxYPosInMM;
};

} // namespace yuf
