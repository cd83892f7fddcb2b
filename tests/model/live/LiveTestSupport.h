/*
 * Lets a test run the real live index code on values it can predict. The dataset hands a
 * transponder its calculation and keeps a plain pointer to it, through which the test sets the
 * hook and reads the step count. Each processed step collects its values in a fresh struct, passes
 * them to the hook and then stores them. The getters and the small figure objects read that stored
 * copy, so they answer for the last step processed.
 */
#pragma once
// A calculation for tests of live recording: each processed time step reads the transponder the
// way the analysis engine does (position through the position cache and algorithm, heart rate,
// accelerometer impact) and reports the path's distance from the samples' own cumulative distance.
// A hook may override any value of the step. A dataset stand-in hands this calculation to its
// transponders.

#include "model/support/FakeDataset.h"
#include "model/transponder/TransponderData.h"

#include <functional>
#include <memory>

namespace yuf::test {

// The values of one time step. They start anew for each step, so a hook that sets a value at one
// time does not affect the next.
struct LiveStepValues {
    RyufCalculatedPosition position;
    double speed = 0, acceleration = 0, heartbeat = 0, impact = 0;
    double distanceMM = 0, hidMM = 0, energyKcal = 0, hmlMM = 0;
    double speedIndex = 0, accelIndex = 0, decelIndex = 0, heartIndex = 0;
    std::int32_t hiTimeMS = 0;
    double mip[10] = {};
    TyufArrayBinZoneSamples bins; // for every bin figure
};

// Stands in for the analysis engine's calculation. Figures it does not offer are returned as null,
// so the code that copies a step into the index has to cope with their absence.
class LiveTestCalculation final : public IyufCalculation {
public:
    // Keeps a reference to the transponder object, which must exist and outlive the calculation.
    explicit LiveTestCalculation(IyufTransponderData& tp) : tp_(*tp.GetTransponderObject()) {}

    // Called after the step's values were read from the transponder; may change them.
    std::function<void(std::int32_t t, LiveStepValues& v)> hook;
    // Read when the figure is asked for, so a test can switch it on after the transponder has made
    // its calculation. While it is false the distance figure is null.
    bool withMIP = false;
    bool withSpeedAbs = true;
    // Counts calls of ProcessTimeFrame. Equal counts before and after an update show that the
    // update processed nothing.
    std::int64_t steps = 0;

    TyufCalculation* GetCalculationObject() override { return nullptr; }
    // Is 0 until the transponder sets a time step, so tests can check that it was set to 10 ms.
    std::int32_t FTimeFrame() const override { return timeFrame_; }
    void SetTimeFrame(std::int32_t ms) override { timeFrame_ = ms; }
    std::int32_t FTransponderID() const override { return id_; }
    void SetTransponderID(std::int32_t id) override { id_ = id; }
    RyufCalculatedPosition FPosition() const override { return v_.position; }
    double FSpeed() const override { return v_.speed; }
    double FAcceleration() const override { return v_.acceleration; }
    double FHeartbeat() const override { return v_.heartbeat; }
    IyufEnergyFigure* FEnergy() override { return &energy_; }
    IyufHMLDistanceFigure* FHMLDistance() override { return &hml_; }
    IyufMIPDistInfo* FMIPDistInfo() override { return withMIP ? &mip_ : nullptr; }
    TyufZoneClass FHeartRateZone() const override { return zoneAbsolute; }
    TyufZoneClass FAccelZone() const override { return zoneAbsolute; }
    std::int32_t FSprintActCount() const override { return 0; }
    IyufSprints* GetSprintAct() override { return nullptr; }
    IyufAccelActivity* GetAccelActivity() override { return nullptr; }
    IyufIcehockeyShifts* GetIcehockeyShifts() override { return nullptr; }
    IyufImpactInfo* FImpacts() override { return nullptr; }
    IyufEquestrianInfo* FEquestrianInfo() override { return nullptr; }
    IyufMIPInfo* FMIPInfo() override { return nullptr; }
    IyufAccelFigure* GetAccelInfo() override { return &accel_; }
    IyufDistanceFigure* GetDistanceInfo() override { return &distance_; }
    IyufHeartFigure* GetHeartInfo() override { return &heart_; }
    IyufSpeedFigure* GetSpeedInfoDef() override { return &speed_; }
    // The absolute figure is the same object as the default one, so both give the same index and
    // bins.
    IyufSpeedFigure* GetSpeedInfoAbs() override { return withSpeedAbs ? &speed_ : nullptr; }
    IyufSpeedFigure* GetSpeedInfoRel() override { return nullptr; }
    void ChangeInitCalcObjects(TyufCalculationTypes) override {}
    void SetStartTimeInMS(std::int32_t) override {}
    void SetEndTimeInMS(std::int32_t) override {}
    bool Execute(std::int32_t) override { return true; }
    void ReadFromStream(BinaryReader&, std::int32_t) override {}
    void writeToStream(BinaryWriter&) const override {}
    void SetCanAccessDatabase(bool) override {}
    void AddAgility(IyufdbAgilityDefinition*) override {}
    void Finalize() override {}

    bool ProcessTimeFrame(std::int32_t t, bool) override
    {
        ++steps;
        LiveStepValues v;
        v.position = tp_.calcPosition(t);
        bool valid = false;
        // The valid flag is required by the call but not looked at: the speed is taken as
        // returned.
        v.speed = tp_.calcSpeedRAW(t, valid);
        v.heartbeat = tp_.calcHeartbeat(t, false);
        v.impact = tp_.calcImpact(t);
        // Distance interpolated between the samples around t.
        const std::int32_t i = tp_.getLastSampleIndexBefore(t, 2000);
        // Without a sample to start from the distance stays 0.
        if (i >= 0) {
            const double d0 = tp_.Sample(i).DistanceInMM();
            const std::int32_t t0 = tp_.Sample(i).TimeStampInMS();
            v.distanceMM = d0;
            // Interpolates only towards a sample with a later time. Samples may share a time, and
            // t1 - t0 would then be 0. With no later sample the distance stays at that of the
            // sample found.
            if (i + 1 < tp_.SampleCount() && tp_.Sample(i + 1).TimeStampInMS() > t0) {
                const std::int32_t t1 = tp_.Sample(i + 1).TimeStampInMS();
                // With 120 mm at 40 ms and 240 mm at 80 ms, t = 50 gives 120 + 120 * 10 / 40 = 150
                // mm. As d0 is a double, the division keeps its fraction.
                v.distanceMM = d0 + (tp_.Sample(i + 1).DistanceInMM() - d0) * (t - t0) / (t1 - t0);
            }
        }
        // The first bin carries the distance, cut to whole mm, and the step's time; the other two
        // stay at their defaults. Built before the hook runs, it does not follow a distance
        // changed there.
        v.bins = {RyufBinZoneSample{static_cast<std::int32_t>(v.distanceMM), t}, RyufBinZoneSample{}, RyufBinZoneSample{}};
        // Calling an empty std::function throws, so a test without a hook must skip this.
        if (hook)
            hook(t, v);
        // Stored only after the hook, so during the hook the getters still give the previous step.
        v_ = v;
        return true;
    }

private:
    // The figures hold no values of their own. They read v_ when asked, so a pointer taken once
    // shows the newest step.
    struct Energy final : IyufEnergyFigure {
        const LiveTestCalculation& c;
        explicit Energy(const LiveTestCalculation& o) : c(o) {}
        double EnergyInkCal() const override { return c.v_.energyKcal; }
        TyufArrayBinZoneSamples GetBinValues() const override { return c.v_.bins; }
    };
    struct HML final : IyufHMLDistanceFigure {
        const LiveTestCalculation& c;
        explicit HML(const LiveTestCalculation& o) : c(o) {}
        double GetTotalDistanceInMM() const override { return c.v_.hmlMM; }
    };
    struct Distance final : IyufDistanceFigure {
        const LiveTestCalculation& c;
        explicit Distance(const LiveTestCalculation& o) : c(o) {}
        double FTotalValue() const override { return c.v_.distanceMM; }
        double GetHIDinMM() const override { return c.v_.hidMM; }
    };
    struct Heart final : IyufHeartFigure {
        const LiveTestCalculation& c;
        explicit Heart(const LiveTestCalculation& o) : c(o) {}
        double Index() const override { return c.v_.heartIndex; }
        std::int32_t FHITimeInMS() const override { return c.v_.hiTimeMS; }
        TyufArrayBinZoneSamples GetBinValues() const override { return c.v_.bins; }
    };
    struct Speed final : IyufSpeedFigure {
        const LiveTestCalculation& c;
        explicit Speed(const LiveTestCalculation& o) : c(o) {}
        double Index() const override { return c.v_.speedIndex; }
        TyufArrayBinZoneSamples GetBinValues() const override { return c.v_.bins; }
    };
    struct Accel final : IyufAccelFigure {
        const LiveTestCalculation& c;
        explicit Accel(const LiveTestCalculation& o) : c(o) {}
        double AccelIndex() const override { return c.v_.accelIndex; }
        double DecelIndex() const override { return c.v_.decelIndex; }
        TyufArrayBinZoneSamples GetAccelBinValues() const override { return c.v_.bins; }
        TyufArrayBinZoneSamples GetDecelBinZones() const override { return c.v_.bins; }
    };
    struct MIP final : IyufMIPDistInfo {
        const LiveTestCalculation& c;
        explicit MIP(const LiveTestCalculation& o) : c(o) {}
        // The index is checked because the array has ten entries; outside 0 to 9 the answer is 0.
        double GetValue(std::int32_t i) const override { return i >= 0 && i < 10 ? c.v_.mip[i] : 0.0; }
    };

    TyufTransponderData& tp_;
    LiveStepValues v_;
    std::int32_t timeFrame_ = 0;
    std::int32_t id_ = 0;
    // The figures refer back to this object. In a copy of the calculation they would still read
    // the original's values, so it has to stay where it was made.
    Energy energy_{*this};
    HML hml_{*this};
    Distance distance_{*this};
    Heart heart_{*this};
    Speed speed_{*this};
    Accel accel_{*this};
    MIP mip_{*this};
};

// A dataset whose transponders get a LiveTestCalculation (the last one made is kept for tests).
class LiveDataset : public FakeDataset {
public:
    // Sets up a live session. With linear interpolation a position on a straight path can be
    // worked out by hand, as in x = -5000 + 3 * t.
    LiveDataset()
    {
        recording = true;
        useTelemetryIDs = true;
        positionAlgorithm = posLinearInterpolation;
        positionSensitivity = 5;
    }
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& tp, IyufdbAnalyzeDef*, TyufCheckIsCanceled,
                                                       bool) override
    {
        ++calculationsCreated;
        auto calc = std::make_unique<LiveTestCalculation>(tp);
        // The plain pointer is taken before the return hands ownership to the caller.
        lastCalculation = calc.get();
        return calc;
    }
    // Does not own the calculation and dangles once its owner drops it. With several transponders
    // it points to the newest calculation only; reach the others through Calculation().
    LiveTestCalculation* lastCalculation = nullptr;
};

// A live sample at (x, y) mm with the cumulative distance and a telemetry word.
inline RyufJEPSample liveSample(std::uint16_t antenna, std::int32_t x, std::int32_t y, std::int32_t distanceMM = 0,
                                std::uint8_t telemetryType = 0, std::uint16_t telemetryData = 0,
                                std::uint8_t telemetryCRC = 0)
{
    RyufJEPSample s;
    s.AntennaID = antenna;
    s.XinMM = x;
    s.YinMM = y;
    // The height is the same for all samples, so tests can expect 1000 mm without passing it.
    s.ZinMM = 1000;
    s.DistanceMM = distanceMM;
    s.TelemetryType = telemetryType;
    s.TelemetryData = telemetryData;
    // The check byte is passed in as it is, not computed, so a test can send a wrong one.
    s.TelemetryCRC = telemetryCRC;
    return s;
}

} // namespace yuf::test
