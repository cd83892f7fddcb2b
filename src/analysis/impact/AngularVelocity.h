#pragma once
// The turning load of one athlete: every valid step's change of running direction (the mean of the
// newest five of the last six step directions against the mean of the oldest five), weighted by a
// table of speed class and turn sharpness, summed in total and apart for turns to the left and to
// the right. Below 1 m/s no load is added and the direction history restarts from the step's
// direction. A step with an invalid position or at or above the valid speed or acceleration adds
// nothing and leaves the history alone; its position is the next step's start all the same.

#include "analysis/core/CalculationObject.h"
#include "model/transponder/Relaxed.h"

#include <array>
#include <cstdint>

namespace yuf {

class TyufAngularVelocity final : public TyufCalculationObject {
public:
    // Weight by speed class (row, speed / 2 m/s) and turn class (column, |theta| / 1.8).
    static constexpr std::array<std::array<std::int32_t, 5>, 5> cAngularAngleSpeedWeight{{
      {0, 4, 7, 10, 13}, {0, 8, 14, 20, 26}, {0, 12, 21, 30, 39}, {0, 16, 28, 40, 52}, {0, 20, 35, 50, 65}}};
    static constexpr int cAngleCount = 6;

    explicit TyufAngularVelocity(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkAngularVelocity; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    double ValueTotal() const { return FTotalValue; }
    double ValueLeft() const { return FValueLeft; }
    double ValueRight() const { return FValueRight; }
    double LastAngle() const { return FLastAngle; }
    std::int32_t LastTimeInMS() const { return FLastTimeInMS; }

    // The direction change (rad, -pi .. pi) of the six directions of a ring whose oldest entry is
    // at aOldest.
    static double DirectionChange(const std::array<double, cAngleCount>& aAngles, std::int32_t aOldest);

private:
    double FMaxValidSpeed = 0;
    double FMaxValidAccel = 0;
    RyufCalculatedPosition FLastPos;
    double FLastAngle = 0;
    std::int32_t FLastTimeInMS = 0;
    TyufRelaxed<double> FTotalValue;
    TyufRelaxed<double> FValueLeft;
    TyufRelaxed<double> FValueRight;
    std::array<double, cAngleCount> FAngleArray{};
    std::int32_t FAngleArrayindex = 0;
};

} // namespace yuf
