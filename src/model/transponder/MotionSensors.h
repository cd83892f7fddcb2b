#pragma once
// Motion-sensor and battery stores of a transponder: accelerometer samples with their gravity-free
// filtered form, motion-unit accelerometer, gyrometer and magnetometer samples, each with a 100 ms
// index, IMU samples with named channels, and battery reports.
//
// The recording thread appends while the recorder's updater thread reads; the stores are chunked
// (elements never move) and every store publishes its count after the new element, its filtered
// entry and its index slot are written. Index slots are relaxed words.

#include "model/transponder/ChunkedStore.h"
#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Records.h"

#include <atomic>
#include <cstdint>

namespace yuf {

// Growth steps (samples of the sensor stores, slots of their 100 ms indexes, IMU and battery).
inline constexpr std::int32_t cSensorCapacityStep = 250000;
inline constexpr std::int32_t cSensorIdx10HzCapacityStep = 25000;
inline constexpr std::int32_t cIMUCapacityStep = 120000;
inline constexpr std::int32_t cBatteryCapacityStep = 240;

// An accelerometer sample with gravity removed (memory only, recomputed after reading).
struct RyufAccelerometerFiltered {
    std::int32_t TimeStampInMS = 0;
    float XAcceleration = 0; // g
    float YAcceleration = 0;
    float ZAcceleration = 0;
    double LowPassGrav = 0; // g: length of the low-pass gravity vector

    // Length of the gravity-free acceleration, g.
    double GetAcceleration() const;
};

// State of the live gravity filter.
struct RyufAccelerometerFilteringData {
    double GravityX = 0;
    double GravityY = 0;
    double GravityZ = 0;
    double Alpha = 0.8; // weight of the previous gravity
};

// One battery report (8 bytes in files): time, telemetry type (100..103, low two bits the state),
// voltage in mV, the telemetry word's check byte.
struct RyufBatterySample {
    static constexpr std::size_t cSize = 8;
    std::int32_t TimeStampInMS = 0;
    std::uint8_t Flag = 0;
    std::uint16_t Voltage = 0;
    std::uint8_t CRC = 0;

    void writeTo(BinaryWriter& w) const
    {
        w.i32(TimeStampInMS);
        w.u8(Flag);
        w.u16(Voltage);
        w.u8(CRC);
    }
    void readFrom(BinaryReader& r)
    {
        r.need(cSize, "battery sample");
        TimeStampInMS = r.i32();
        Flag = r.u8();
        Voltage = r.u16();
        CRC = r.u8();
    }
    bool operator==(const RyufBatterySample&) const = default;
};

// A 100 ms index over a sensor store: slot n (times n x 100 .. n x 100 + 99) holds a sample index
// or -1.
using TyufSensorIdx10Hz = TyufChunkedStore<TyufRelaxed<std::int32_t>>;

// A sensor store with its 100 ms index and the last slot the recorder wrote.
template <typename T>
struct TyufIndexedSensorStore {
    TyufChunkedStore<T> Samples;
    TyufSensorIdx10Hz Idx10Hz{TyufRelaxed<std::int32_t>(-1)};
    std::int32_t Idx10HzLast = -1; // recording thread only

    std::int32_t Count() const { return Samples.count(); }
    std::int32_t Capacity() const { return Samples.capacity(); }
    std::int32_t Idx10HzCapacity() const { return Idx10Hz.capacity(); }
    std::int32_t Idx10HzSlot(std::int32_t n) const { return Idx10Hz.get(n).load(); }
};

} // namespace yuf
