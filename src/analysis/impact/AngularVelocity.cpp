/*
 * Turns a run of positions into a turning load. Each accepted step writes its direction into a
 * ring of six; the bend of that ring, classed together with the speed, picks a weight, and the
 * result goes to one side and to the total. Init has to come first, because it fetches the limits
 * that steps are tested against: at their initial zero no step passes.
 */
#include "analysis/impact/AngularVelocity.h"

#include "analysis/core/CalculationCore.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <cmath>

namespace yuf {

bool TyufAngularVelocity::Init()
{
    if (FCalculation) {
        FMaxValidSpeed = FCalculation->Thresholds().MaxValidSpeed;
        FMaxValidAccel = FCalculation->Thresholds().MaxValidAccel;
    }
    FTotalValue = 0.0;
    FValueLeft = 0.0;
    FValueRight = 0.0;
    FLastAngle = 0;
    FLastPos.Clear();
    FAngleArray.fill(0);
    FAngleArrayindex = 0;
    return true;
}

double TyufAngularVelocity::DirectionChange(const std::array<double, cAngleCount>& a, std::int32_t aOldest)
{
    const double oldest = a[static_cast<std::size_t>(aOldest)];
    // Directions on both sides of the 0 / 2 pi seam can't be averaged raw, so the oldest entry
    // picks the branch. With the oldest at 6.2, 0.1 becomes 6.38; with the oldest at 0.1, 6.2
    // becomes -0.08.
    const auto unwrapped = [oldest](double v) {
        if (oldest > cPi)
            return v < cPiHalf ? v + c2Pi : v;
        return v > c3PiHalf ? v - c2Pi : v;
    };
    double older = 0, newer = 0;
    for (int k = 0; k < cAngleCount; ++k) {
        const double v = unwrapped(a[static_cast<std::size_t>((aOldest + k) % cAngleCount)]);
        // The four middle entries enter both means, so the result comes down to (newest - oldest)
        // / 5.
        if (k < cAngleCount - 1)
            older += v;
        if (k > 0)
            newer += v;
    }
    return AngleDifferenceRad(older / (cAngleCount - 1), newer / (cAngleCount - 1));
}

void TyufAngularVelocity::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (FLastPos.OnField && p.Pos.OnField && FMaxValidSpeed > p.Speed && std::fabs(p.Acceleration) < FMaxValidAccel) {
        const double a = AngleOfLineBetweenPoints(FLastPos, p.Pos);
        FAngleArray[static_cast<std::size_t>(FAngleArrayindex)] = a;
        // Advancing after the write leaves the index on the oldest entry, where DirectionChange
        // starts.
        if (++FAngleArrayindex == cAngleCount)
            FAngleArrayindex = 0;
        if (p.Speed < 1) {
            FAngleArray.fill(a);
            FAngleArrayindex = 1;
        } else {
            const double theta = 80 * DirectionChange(FAngleArray, FAngleArrayindex);
            // At 5 m/s and a change of 0.05 rad, theta is 4, row and column are both 2, the weight
            // is 21 and h about 53.8. The cap of 4 keeps fast or sharp steps inside the table.
            const auto s = static_cast<std::size_t>(std::min(std::trunc(p.Speed / 2), 4.0));
            const auto k = static_cast<std::size_t>(std::min(std::trunc(std::fabs(theta) / 1.8), 4.0));
            const double h = cAngularAngleSpeedWeight[s][k] * std::sqrt(theta * theta + p.Speed * p.Speed) * 0.4;
            if (h != 0) {
                if (theta < 0)
                    FValueLeft += h;
                else
                    FValueRight += h;
                FTotalValue += h;
            }
        }
        FLastTimeInMS = p.TimeInMS;
        FLastAngle = a;
    }
    FLastPos = p.Pos;
}

void TyufAngularVelocity::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    FTotalValue = r.f64();
    FValueLeft = r.f64();
    FValueRight = r.f64();
}

void TyufAngularVelocity::writeToStream(BinaryWriter& w) const
{
    w.f64(FTotalValue);
    w.f64(FValueLeft);
    w.f64(FValueRight);
}

} // namespace yuf
