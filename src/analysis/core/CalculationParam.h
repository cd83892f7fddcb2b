#pragma once
// The record of one time step that a calculation builds once and hands to every figure object.

#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <cstdint>

namespace yuf {

struct TyufCalculationParam {
    std::int32_t TimeInMS = 0;      // dataset time of the step
    std::int32_t TimeFrameInMS = 0; // the step's length
    // The athlete counts as on the field and the step's motion as valid.
    bool OnField = false;
    // The step's position (metres); its own OnField byte holds the plain field test of this step.
    RyufCalculatedPosition Pos;
    double Distance = 0;     // mm covered in the step: Speed x TimeFrameInMS when OnField, else 0
    double Speed = 0;        // m/s
    double FifaSpeed = 0;    // m/s over +-950 ms
    double Acceleration = 0; // m/s^2, negative when slowing down
    double Heartbeat = 0;    // bpm, 0 when there is none or it is not used
    double Impact = 0;       // low-pass gravity signal when impacts or gallops are computed
    bool TeamHasPossession = false;
    TyufPlayDirection PlayDirection = pldNone;
    bool BallAlive = true;
    bool ClockIsRunning = true;
};

} // namespace yuf
