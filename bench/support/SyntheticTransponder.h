#pragma once
// A transponder's recording made up for the stream benchmarks: 25 Hz positions on an ellipse, the
// 100 ms index, heart-rate samples, accelerometer samples (when asked), a zone-bin index of a
// sample a second and 20 laps of 4 minutes, over the whole session.

#include "model/transponder/TransponderData.h"

#include <cmath>
#include <cstdint>

namespace yuf::bench {

inline void FillSyntheticTransponder(TyufTransponderData& tp, int k, std::int32_t sessionMS, std::int32_t heartRateStepMS,
                                     bool accelerometer)
{
    tp.SetTPid(k + 1);
    tp.SetAthleteName(QStringLiteral("Athlete %1").arg(k + 1));
    for (std::int32_t t = 0; t <= sessionMS; t += 40) {
        const double a = t / 20000.0 + k;
        tp.appendSample(t, static_cast<std::int32_t>(30000 * std::cos(a)), static_cast<std::int32_t>(20000 * std::sin(a)),
                        1200, 1 + (t / 40) % 2, 0x2800, t / 10, 3000 + k, -100);
    }
    for (std::int32_t n = 0; n <= sessionMS / 100; ++n) {
        RyufSampleIdx10Hz& s = tp.Sample10Hz(n);
        s.XinMM = n;
        s.CumDistanceInMM = n * 300;
    }
    tp.SetLiveUpdateTimestamp(sessionMS);
    for (std::int32_t t = 0; t <= sessionMS; t += heartRateStepMS)
        tp.AddHeartbeat(t, 500 + (t / heartRateStepMS) % 40, 60);
    tp.SetHeartbeatFiltered(true);
    if (accelerometer)
        for (std::int32_t t = 0; t <= sessionMS; t += 20)
            tp.AddAccelerometerSample(t, static_cast<std::int8_t>(t % 7), 3, 56, false);
    TyufArrayBinZoneSamples zones(5);
    tp.BinIndexes().SpeedAbs.Reset(0, 5);
    for (std::int32_t t = 0; t <= sessionMS; t += 1000) {
        zones[static_cast<std::size_t>((t / 1000) % 5)].CumTimeInMS += 1000;
        tp.BinIndexes().SpeedAbs.AddSample(t, zones);
    }
    for (std::int32_t lap = 1; lap <= 20; ++lap)
        tp.AddLap(lap * 240000);
}

} // namespace yuf::bench
