#pragma once
// One slot of a transponder's 100 ms index: slot n covers session time n x 100 .. n x 100 + 99 ms.
//
// The slot is written in files as 66 packed bytes (fields in declaration order, little-endian).
// In memory each field is a word that the recording thread and the recorder's updater thread may
// touch at the same time (the sample link on one side, the computed values on the other), so the
// fields are relaxed atomics that behave like plain numbers.

#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"

#include <cstdint>

namespace yuf {

// A slot without a position holds this value in XinMM, YinMM and ZinMM (99999.999 m).
inline constexpr std::int32_t cNoPositionInMM = 99999999;
// Bytes of one slot in files and messages.
inline constexpr int cSampleIdx10HzSize = 66;

struct RyufSampleIdx10Hz {
    TyufRelaxed<std::uint32_t> FStatus{1}; // bit 0 on field, bit 1 invalidated
    TyufRelaxed<std::int32_t> LastSampleIndex{-1};
    TyufRelaxed<std::int32_t> XinMM;
    TyufRelaxed<std::int32_t> YinMM;
    TyufRelaxed<std::int32_t> ZinMM;
    TyufRelaxed<std::uint16_t> FSpeedMMS;
    TyufRelaxed<std::int16_t> FAcceleration;
    TyufRelaxed<std::uint16_t> FHeartbeat; // 1/100 bpm
    TyufRelaxed<std::int32_t> CumDistanceInMM;
    TyufRelaxed<std::int32_t> CumHIDInMM;
    TyufRelaxed<std::int32_t> CumEnergyConsumption;
    TyufRelaxed<std::int32_t> CumSpeedIndex;
    TyufRelaxed<std::int32_t> CumAccelIndex;
    TyufRelaxed<std::int32_t> CumDecelIndex;
    TyufRelaxed<std::int32_t> CumHeartIndex;
    TyufRelaxed<std::int32_t> CumHIHBTimeMS;
    TyufRelaxed<std::int32_t> CumHMLDinMM;
    TyufRelaxed<std::uint16_t> FFatigueTemporary; // 1/100 %
    TyufRelaxed<std::uint16_t> FFatigueChroncal;  // 1/100 %

    // A fresh slot: on field, not invalidated, no sample, every other field 0.
    static RyufSampleIdx10Hz Fresh() { return RyufSampleIdx10Hz{}; }

    double Speed() const { return GetInvalidated() ? 0.0 : FSpeedMMS / 1000.0; }
    double Acceleration() const { return GetInvalidated() ? 0.0 : FAcceleration / 1000.0; }
    double Heartbeat() const { return FHeartbeat / 100.0; }
    double Fatigue() const
    {
        return (FFatigueTemporary / 100.0) * (FFatigueChroncal / 100.0) / 100.0;
    }

    bool GetOnfield() const { return (FStatus & 1u) != 0; }
    void SetOnfield(bool v) { FStatus = v ? (FStatus | 1u) : (FStatus & ~1u); }
    bool Onfield() const { return GetOnfield(); }
    bool GetInvalidated() const { return (FStatus & 2u) != 0; }
    void SetInvalidated(bool v) { FStatus = v ? (FStatus | 2u) : (FStatus & ~2u); }
    bool Invalidated() const { return GetInvalidated(); }
    void SetStatus(std::uint32_t v) { FStatus = v; }

    // Copies every field except LastSampleIndex, which keeps its value.
    void Assign(const RyufSampleIdx10Hz& other);

    void writeTo(BinaryWriter& w) const;
    static RyufSampleIdx10Hz readFrom(BinaryReader& r);
};

} // namespace yuf
