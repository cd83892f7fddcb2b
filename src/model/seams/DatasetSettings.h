#pragma once
// The measurement settings of a session dataset as its transponders read them: the defaults that
// new transponders (and transponders of older records) take, the limits of the figures, and the
// heart-rate and accelerometer smoothing weights.
//
// The session dataset (a higher layer) implements it. The settings change on the main thread
// while no recording runs; the weight getters are called from any thread.

#include "shared/types/Enums.h"

#include <cstdint>

namespace yuf {

class IyufDatasetSettings {
public:
    virtual ~IyufDatasetSettings() = default;

    // ---- defaults of new transponders
    virtual bool UseTelemetryIDs() const = 0;
    virtual TyufPositionAlgorithm PositionAlgorithm() const = 0;
    virtual std::int32_t PositionSensitivity() const = 0;
    virtual std::int32_t SpeedFrameInterval() const = 0; // ms
    virtual std::int32_t AccelFrameInterval() const = 0; // ms
    virtual std::int32_t DeviceTypeSetting() const = 0;
    virtual TyufDataSource DataSource() const = 0;

    // ---- figures
    // Sampling step of the distance in the index rebuild, ms.
    virtual std::int32_t DistanceInterval() const = 0;
    // Largest plausible speed, m/s.
    virtual std::int32_t MaxSpeed() const = 0;
    // Whether the live figures store the transponders' live position rows.
    virtual bool StoreLivePositions() const = 0;

    // ---- smoothing weights
    // 0 when |dt| >= 76 ms, else exp(-(|dt| / 15)^2 / 3.5555555555555554).
    virtual double getAccelerometerWeight(std::int32_t dt) const = 0;
    // Heart-rate smoothing weight of a distance dt (ms); 0 beyond HeartbeatInterval - 1.
    virtual double getHeartbeatWeight(std::int32_t dt) const = 0;
    virtual std::int32_t HeartbeatInterval() const = 0;
    virtual std::int32_t HeartbeatSensitivity() const = 0;
    virtual bool ShowHBSpikes() const = 0;
};

} // namespace yuf
