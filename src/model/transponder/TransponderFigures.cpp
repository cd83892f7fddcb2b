// Figures that the analysis engine asks a transponder for. The speed, acceleration, distance,
// on-field and energy figures are in SpeedFigures.cpp and EnergyFigures.cpp; the heart-rate and
// accelerometer figures build on the heart-rate and sensor stores; until they are in place each
// answers "no value" (0).

#include "model/transponder/TransponderData.h"

namespace yuf {

double TyufTransponderData::calcImpact(std::int32_t) { return 0; }
double TyufTransponderData::calcLowPassGrav(std::int32_t) { return 0; }
double TyufTransponderData::calcHeartbeat(std::int32_t, bool) { return 0; }
double TyufTransponderData::calcAverageHeartbeat(std::int32_t, std::int32_t) { return 0; }

} // namespace yuf
