#pragma once
// Step records for feeding figure objects directly.

#include "analysis/core/CalculationParam.h"

namespace yuf::test {

// A step of 10 ms on the field with the clock running, at speed m/s, at (x, y) metres.
inline TyufCalculationParam stepAt(std::int32_t t, double speed, double x = 0, double y = 0, std::int32_t frame = 10)
{
    TyufCalculationParam p;
    p.TimeInMS = t;
    p.TimeFrameInMS = frame;
    p.OnField = true;
    p.Pos.XinM = x;
    p.Pos.YinM = y;
    p.Pos.OnField = true;
    p.Speed = speed;
    p.FifaSpeed = speed;
    p.Distance = speed * frame;
    return p;
}

} // namespace yuf::test
