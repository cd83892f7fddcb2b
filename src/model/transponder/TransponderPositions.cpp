// Positions of a transponder as the front answers them: the solver's positions, the position of
// the 100 ms index, GPS and running-track positions.

#include "model/field/Field.h"
#include "model/field/TrackUtils.h"
#include "model/transponder/TransponderData.h"

namespace yuf {

// ---- the index position -------------------------------------------------------------------

RyufCalculatedPosition TyufTransponderData::IndexPosition(std::int32_t t)
{
    // A pinned position for t wins over the index and is returned unchanged. Without one, a
    // negative slot number returns the result as it was declared, with no transponder ID set.
    RyufCalculatedPosition result;
    if (FPositions.Pinned(t, result))
        return result;
    const std::int32_t n = Get10HzIndex(t, false);
    if (n < 0)
        return result;
    const RyufSampleIdx10Hz& slot = FIndex.Get(n);
    const std::int32_t x = slot.XinMM, y = slot.YinMM, z = slot.ZinMM;
    result.TransponderID = FTPid;
    result.XinM = x / 1000.0;
    result.YinM = y / 1000.0;
    result.ZinM = z / 1000.0;
    // The coordinates are filled in even when a slot holds cNoPositionInMM, so callers must test
    // OnField before using them.
    result.OnField = x != cNoPositionInMM && y != cNoPositionInMM;
    const std::int32_t within = t % 100;
    // Interpolation needs a following slot below the live update time. 25 ms into a slot gives f =
    // 0.25, a quarter of the way to the next slot.
    if (within > 0 && n + 1 < LiveUpdateTimestamp() / 100) {
        const RyufSampleIdx10Hz& next = FIndex.Get(n + 1);
        const double f = within / 100.0;
        result.XinM += (next.XinMM - x) / 1000.0 * f;
        result.YinM += (next.YinMM - y) / 1000.0 * f;
        result.ZinM += (next.ZinMM - z) / 1000.0 * f;
    }
    return result;
}

// ---- GPS and track positions ----------------------------------------------------------------------------

RyufGPSPosition TyufTransponderData::calcGPSPosition(std::int32_t t)
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    if (!field)
        return RyufGPSPosition::Create();
    return field->calcGPSPosition(calcPosition(t));
}

double TyufTransponderData::calcTrackPositionInM(std::int32_t t)
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    // Zero is also a valid-looking track position, so a result of 0 does not prove that a track
    // exists.
    if (!field || !field->HasTrack())
        return 0;
    const RyufCalculatedPosition p = calcPosition(t);
    return mapPositionToTrackInM(*field, p.XinM, p.YinM);
}

} // namespace yuf
