// Figures that the analysis engine asks a transponder for. The speed, acceleration, distance,
// on-field and energy figures are in SpeedFigures.cpp and EnergyFigures.cpp; the heart-rate
// figures in HeartRate.cpp and the accelerometer figures in MotionSensors.cpp.

#include "model/transponder/TransponderData.h"

namespace yuf {


} // namespace yuf
