// Figures that the analysis engine asks a transponder for. The speed, acceleration, heart-rate,
// accelerometer, distance, on-field and energy figures are computed by the figure code of the
// transponder store, which builds on the heart-rate and sensor stores; until it is in place each
// answers "no value" (0, invalid, not on the field).

#include "model/transponder/TransponderData.h"

namespace yuf {

double TyufTransponderData::calcSpeed(std::int32_t, bool& valid, std::int32_t)
{
    valid = false;
    return 0;
}

double TyufTransponderData::calcSpeed(std::int32_t t, std::int32_t frameInterval)
{
    bool valid = false;
    return calcSpeed(t, valid, frameInterval);
}

double TyufTransponderData::calcSpeedNoMax(std::int32_t, bool& valid, std::int32_t)
{
    valid = false;
    return 0;
}

double TyufTransponderData::calcAcceleration(std::int32_t) { return 0; }
double TyufTransponderData::calcImpact(std::int32_t) { return 0; }
double TyufTransponderData::calcLowPassGrav(std::int32_t) { return 0; }
double TyufTransponderData::calcHeartbeat(std::int32_t, bool) { return 0; }
double TyufTransponderData::calcAverageHeartbeat(std::int32_t, std::int32_t) { return 0; }
double TyufTransponderData::calcDistance(std::int32_t, std::int32_t) { return 0; }
bool TyufTransponderData::isOnField(std::int32_t) { return false; }
bool TyufTransponderData::isOnField(const RyufCalculatedPosition&) { return false; }
double TyufTransponderData::calcEnergy(double, double, double) { return 0; }

} // namespace yuf
