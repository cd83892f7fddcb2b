#pragma once
// Motion-sensor and battery stores of a transponder: accelerometer samples with their gravity-free
// filtered form, motion-unit accelerometer, gyrometer and magnetometer samples, each with a 100 ms
// index, IMU samples with named channels, and battery reports.
//
// The recording thread appends while the recorder's updater thread reads; the stores are chunked
// (elements never move) and every store publishes its count after the new element, its filtered
// entry and its index slot are written. Index slots are relaxed words.

#include "model/core/LockRanks.h"
#include "model/transponder/ChunkedStore.h"
#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace yuf {

// Growth steps (samples of the sensor stores, slots of their 100 ms indexes, IMU and battery).
inline constexpr std::int32_t cSensorCapacityStep = 250000;
inline constexpr std::int32_t cSensorIdx10HzCapacityStep = 25000;
inline constexpr std::int32_t cIMUCapacityStep = 120000;
inline constexpr std::int32_t cBatteryCapacityStep = 240;

// An accelerometer sample with gravity removed. Derived from the raw samples when asked (nothing of
// it is stored): the gravity filter runs from the nearest checkpoint before the sample.
struct RyufAccelerometerFiltered {
    std::int32_t TimeStampInMS = 0;
    float XAcceleration = 0; // g
    float YAcceleration = 0;
    float ZAcceleration = 0;
    double LowPassGrav = 0; // g: length of the low-pass gravity vector

    // Length of the gravity-free acceleration, g.
    double GetAcceleration() const;
};

// State of the gravity filter: the low-pass gravity after the last sample filtered.
struct RyufAccelerometerFilteringData {
    double GravityX = 0;
    double GravityY = 0;
    double GravityZ = 0;
    double Alpha = 0.8; // weight of the previous gravity
};

// Where a window of the gravity filter began, for the next window of a later time: the filter's
// state before sample Start (-1: none yet). Such a window steps the filter on from there instead
// of from the checkpoint before it when that is nearer, with the same result (the checkpoints are
// states of the same filter over the same samples). Only while the samples do not move.
struct RyufGravityCursor {
    std::int32_t Start = -1;
    RyufAccelerometerFilteringData State;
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

// The arithmetic of the accelerometer's gravity filter, shared by every walk that runs it.
namespace gravity {

// Every axis byte divided by the counts per g of the 2 g range (entries 0..255, byte + 128) and
// of the 8 g range (256..511): the quotients that GetAccelValue computes, taken from a table.
inline constexpr std::array<double, 512> cAxisInG = [] {
    std::array<double, 512> table{};
    for (int v = -128; v < 128; ++v) {
        table[static_cast<std::size_t>(v + 128)] = v / 56.0;
        table[static_cast<std::size_t>(v + 384)] = v / 14.0;
    }
    return table;
}();

// One axis of the gravity pulled towards the sample by 1 - a.
inline double pulled(double a, double gravity, double sample) { return a * gravity + (1 - a) * sample; }

} // namespace gravity

class IyufDatasetSettings;

// The motion-sensor and battery stores of a transponder and what is read from them.
//
// Threads: the recording thread appends, other threads read; a late sample is put in order under
// the move lock the caller passes (the transponder's live update lock). The accelerometer
// smoothing reads the dataset's weights; without settings the windowed figures give their
// fallback values.
class TyufMotionSensors {
public:
    explicit TyufMotionSensors(IyufDatasetSettings* settings) : FSettings(settings) {}
    TyufMotionSensors(const TyufMotionSensors&) = delete;
    TyufMotionSensors& operator=(const TyufMotionSensors&) = delete;

    // ---- the stores
    TyufIndexedSensorStore<RyufAccelerometerSample>& Accelerometer() { return FAccelerometer; }
    const TyufIndexedSensorStore<RyufAccelerometerSample>& Accelerometer() const { return FAccelerometer; }
    // Accelerometer sample i with gravity removed (i below the count).
    RyufAccelerometerFiltered AccelerometerFiltered(std::int32_t i) const;
    // The gravity after the newest sample.
    RyufAccelerometerFilteringData& FilteringData() { return FAccelerometerFilteringData; }
    // The motion-unit store of a sensor type (nullptr for mucoNone).
    TyufIndexedSensorStore<RyufMUCOSample>* MUCOStore(TyufSensorType type);
    TyufIndexedSensorStore<RyufMUCOSample>& MUCOAccelerometer() { return FMUCOAccelerometer; }
    TyufIndexedSensorStore<RyufMUCOSample>& MUCOGyrometer() { return FMUCOGyrometer; }
    TyufIndexedSensorStore<RyufMUCOSample>& MUCOMagnetometer() { return FMUCOMagnetometer; }
    TyufChunkedStore<RyufIMUSample>& IMUSamples() { return FIMUSamples; }
    const TyufChunkedStore<RyufIMUSample>& IMUSamples() const { return FIMUSamples; }
    const QStringList& IMUHeaders() const { return FIMUHeaders; }
    std::int32_t IMUValuesCount() const { return FIMUValues; }
    // Headers and channel count as a stored record holds them (the samples are read apart).
    void SetIMUChannels(const QStringList& headers)
    {
        FIMUHeaders = headers;
        FIMUValues = static_cast<std::int32_t>(headers.size());
    }
    TyufChunkedStore<RyufBatterySample>& Battery() { return FBatteryStatus; }
    const TyufChunkedStore<RyufBatterySample>& Battery() const { return FBatteryStatus; }

    // ---- appending
    // Appends (or puts in order) one sample, filters it and extends the 100 ms index.
    void AddAccelerometerSample(std::int32_t t, std::int8_t x, std::int8_t y, std::int8_t z, bool amt8G,
                                TyufRankedSharedMutex& moveLock);
    void AddMUCOSample(TyufSensorType type, std::int32_t t, std::int8_t x, std::int8_t y, std::int8_t z,
                       TyufRankedSharedMutex& moveLock);
    void AddBatterySample(const RyufBatterySample& b);

    // ---- gravity filter
    // Samples between two gravity checkpoints.
    static constexpr std::int32_t cGravityStep = 32;
    // Filters sample i (the newest) with the store's filter state, keeping a checkpoint every
    // cGravityStep samples.
    void FilterAccelerometerData(std::int32_t i);
    // The filter over every sample again with the weight alpha of the previous gravity (callers
    // pass 0.8): the checkpoints and the state after the newest sample.
    void CalcFilteredAccelerometerData(double alpha);

    // The filter of CalcFilteredAccelerometerData(alpha) for a reader that makes samples
    // 0..count-1 anew in order, a run at a time: the filter steps over each sample as soon as it
    // is made, while it is at hand; finish() after the last. The checkpoints are allocated up
    // front, so a run never allocates.
    class ReadingFilter {
    public:
        ReadingFilter(TyufMotionSensors& sensors, std::int32_t count, double alpha);
        // Has make(at) construct each of the next n samples at p + k in turn, and steps the
        // filter over them.
        template <typename Make>
        void makeRun(RyufAccelerometerSample* p, std::int32_t n, Make&& make)
        {
            // In locals, so that the chain of steps stays in registers; the checkpoint is stored
            // between the stretches of samples from one checkpoint to the next.
            const double a = alpha_;
            double x = x_, y = y_, z = z_;
            std::int32_t i = i_;
            for (std::int32_t k = 0; k < n;) {
                if (i % cGravityStep == 0)
                    sensors_.FGravity.at(i / cGravityStep) = Gravity{x, y, z};
                const std::int32_t end = k + std::min(n - k, cGravityStep - i % cGravityStep);
                for (; k < end; ++k, ++i) {
                    make(p + k);
                    const RyufAccelerometerSample& s = p[k];
                    const double* range = gravity::cAxisInG.data() + (s.GetAccelmeterType() == amt8G ? 384 : 128);
                    const double sx = range[s.FXAcceleration], sy = range[s.FYAcceleration],
                                 sz = range[s.FZAcceleration];
                    if (i == 0) {
                        x = sx;
                        y = sy;
                        z = sz;
                    }
                    x = gravity::pulled(a, x, sx);
                    y = gravity::pulled(a, y, sy);
                    z = gravity::pulled(a, z, sz);
                }
            }
            x_ = x;
            y_ = y;
            z_ = z;
            i_ = i;
        }
        // The checkpoints' count and the state after the last sample.
        void finish();

    private:
        TyufMotionSensors& sensors_;
        double alpha_;
        double x_ = 0, y_ = 0, z_ = 0;
        std::int32_t i_ = 0;
    };

    // ---- readers
    // Weighted mean of the filtered acceleration length (impact) or the gravity length within
    // 75 ms of t; 0 without samples.
    double calcImpact(std::int32_t t) const;
    double calcLowPassGrav(std::int32_t t) const { return calcLowPassGrav(t, nullptr); }
    // With a cursor (or nullptr) that windows of increasing times pass on.
    double calcLowPassGrav(std::int32_t t, RyufGravityCursor* cursor) const;
    // Weighted mean of the raw acceleration length around t (1 g without samples).
    double calcAcceleration2(std::int32_t t) const;
    double calcAccelerationAxis(std::int32_t t, std::int32_t axis) const;
    double CalcMUCOAcceleroAxis(std::int32_t t, std::int32_t axis) const;
    double CalcMUCOGyroAxis(std::int32_t t, std::int32_t axis) const;
    double CalcMUCOMagnetoAxis(std::int32_t t, std::int32_t axis) const;

    // ---- 100 ms indexes over the session's duration
    void rebuildAccelerometerIndexes(std::int32_t duration);
    void rebuildMUCOAccelerometerIndexes(std::int32_t duration);
    void rebuildMUCOGyrometerIndexes(std::int32_t duration);
    void rebuildMUCOMagnetometerIndexes(std::int32_t duration);

    // ---- IMU samples with named channels
    void IMUValueInit(const QStringList& headers);
    void IMUValueAdd(std::int32_t t, const std::vector<double>& values);
    void IMUValuesClear();
    std::int32_t IMUGetFirstSampleIndex(std::int32_t t) const;

    std::size_t AllocatedBytes() const;

private:
    void refilterAccelerometerFrom(std::int32_t p, std::int32_t newCount);
    template <typename TimeOf, typename ValueOf>
    double accelerometerWindow(std::int32_t t, TimeOf timeOf, ValueOf valueOf, double fallback) const;
    // Weighted mean over the filtered samples within 75 ms of t of value(filtered sample).
    template <typename ValueOf>
    double filteredWindow(std::int32_t t, ValueOf valueOf, RyufGravityCursor* cursor = nullptr) const;

    IyufDatasetSettings* FSettings;
    TyufIndexedSensorStore<RyufAccelerometerSample> FAccelerometer;
    // Checkpoint k: the gravity before sample k x cGravityStep (checkpoint 0 is not used: the first
    // sample starts the gravity).
    struct Gravity {
        double X = 0, Y = 0, Z = 0;
    };
    TyufChunkedStore<Gravity> FGravity;
    // The gravity after the filter's steps over the n samples at s, from g (first: the first of
    // them starts the gravity).
    static Gravity filterSamples(Gravity g, double alpha, const RyufAccelerometerSample* s, std::int32_t n, bool first);
    // The filter state at checkpoint k (the first sample starts the filter at checkpoint 0).
    RyufAccelerometerFilteringData checkpoint(std::int32_t k) const;
    RyufAccelerometerFilteringData FAccelerometerFilteringData; // recording thread
    // Where the last window with a cursor began (the live update's thread): the next run's first
    // window looks from there.
    mutable std::int32_t FWindowHint = -1;
    TyufIndexedSensorStore<RyufMUCOSample> FMUCOAccelerometer;
    TyufIndexedSensorStore<RyufMUCOSample> FMUCOGyrometer;
    TyufIndexedSensorStore<RyufMUCOSample> FMUCOMagnetometer;
    QStringList FIMUHeaders;
    TyufChunkedStore<RyufIMUSample> FIMUSamples;
    std::int32_t FIMUValues = 0;
    TyufChunkedStore<RyufBatterySample> FBatteryStatus;
};

} // namespace yuf
