// Rebuilding everything a transponder derives from its samples: sensor indexes, the filtered
// accelerometer data, the 100 ms index (sample links, positions, on-field flags, running totals),
// the per-second metabolic-power table, the bin indexes, laps and sectors.

#include "model/transponder/TransponderData.h"

#include "shared/log/Logger.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace yuf {

namespace {

// A slot on the field needs a sample no further than this from its start (ms).
constexpr std::int32_t cOnFieldSampleRangeInMS = 5000;
// A step of the simple path faster than this adds no distance (m/s).
constexpr double cMaxDistanceSpeed = 50.0;
// Energy cost factor of the simple path.
constexpr double cSimpleEnergyCostFactor = 4.0;
// Filter factor of the accelerometer data.
constexpr double cAccelerometerFilterFactor = 0.8;
// Time step of the replayed calculation (ms).
constexpr std::int32_t cRebuildTimeFrameMS = 10;

// Sets the flag for the lifetime of the guard, also when an error ends the rebuild.
class RebuildFlag {
public:
    explicit RebuildFlag(TyufTransponderData& tp) : tp_(tp) { tp_.SetRebuildingIndexes(true); }
    ~RebuildFlag() { tp_.SetRebuildingIndexes(false); }
    RebuildFlag(const RebuildFlag&) = delete;
    RebuildFlag& operator=(const RebuildFlag&) = delete;

private:
    TyufTransponderData& tp_;
};

} // namespace

bool TyufTransponderData::rebuildIndexes(bool aCanAccessDatabase)
{
    if (FDataSource == dscManualData)
        return true;
    if (FSession && FSession->Recording()) {
        Logger().LogMessage(QStringLiteral("Transponder %1 (%2): indexes are not rebuilt while the session is recorded")
                   .arg(FTPid)
                   .arg(FAthleteName));
        return false;
    }
    // The live update waits for the rebuild (and a rebuild for a live update that runs).
    std::lock_guard<TyufRankedMutex> live(FIndex.RunLock());
    RebuildFlag flag(*this);
    invalidatePositionCache();
    FCalculation.reset();

    rebuildAccelerometerIndexes();
    rebuildMUCOAccelerometerIndexes();
    rebuildMUCOGyrometerIndexes();
    rebuildMUCOMagnetometerIndexes();
    CalcFilteredAccelerometerData(cAccelerometerFilterFactor);
    rebuildHeartbeatIndexes();

    IyufdbAnalyzeDef* def = FSession ? FSession->AnalyzeDef() : nullptr;
    FCalculation = newCalculation(def, false);
    if (FCalculation) {
        FCalculation->SetTransponderID(FTPid);
        FCalculation->SetCanAccessDatabase(aCanAccessDatabase);
        FCalculation->SetTimeFrame(cRebuildTimeFrameMS);
        if (IyufdbAgilityDefinitions* agility = FSession->AgilityDefs())
            for (std::int32_t i = 0; i < agility->Count(); ++i)
                FCalculation->AddAgility(agility->GetDefinition(i));
    }

    const auto resetBins = [this, def](std::int32_t seconds) { FIndex.ResetBins(seconds, def); };

    const std::int32_t count = SampleCount();
    if (count <= 0) {
        SetSampleIdx10HzCapacity(0);
        FIndex.MIPTable().setCapacity(0);
        resetBins(0);
        return true;
    }

    // Slots and rows up to the last sample (existing ones keep their contents).
    const std::int32_t L = getLastSampleTime();
    const std::int32_t slotCount = L / 100 + 1;
    SetSampleIdx10HzCapacity(slotCount);
    const std::int32_t seconds = L / 1000 + 1;
    FIndex.MIPTable().setCapacity(seconds);
    for (std::int32_t n = 0; n < slotCount; ++n) {
        RyufSampleIdx10Hz& slot = FIndex.Slot(n);
        slot.SetOnfield(false);
        slot.LastSampleIndex = -1;
    }
    SetLiveUpdateTimestamp(slotCount * 100);
    resetBins(seconds);

    // Sample links: each slot the last sample of its 100 ms.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t t = sampleTime(i);
        if (t >= 0 && t / 100 < slotCount)
            FIndex.Slot(t / 100).LastSampleIndex = i;
    }

    // Positions at every slot start (the one after the last slot too, for its on-field test).
    std::vector<RyufCalculatedPosition> pos(static_cast<std::size_t>(slotCount) + 1);
    std::vector<char> inBox(pos.size());
    for (std::int32_t n = 0; n <= slotCount; ++n) {
        pos[static_cast<std::size_t>(n)] = calcPosition(n * 100);
        inBox[static_cast<std::size_t>(n)] = isOnField(pos[static_cast<std::size_t>(n)]);
    }
    for (std::int32_t n = 0; n < slotCount; ++n) {
        const RyufCalculatedPosition& p = pos[static_cast<std::size_t>(n)];
        RyufSampleIdx10Hz& slot = FIndex.Slot(n);
        slot.XinMM = RoundClamped<std::int32_t>(p.XinM * 1000);
        slot.YinMM = RoundClamped<std::int32_t>(p.YinM * 1000);
        slot.ZinMM = RoundClamped<std::int32_t>(p.ZinM * 1000);
        const std::int32_t t = n * 100;
        const std::int32_t nearest = std::max(0, getSampleIndex(t));
        const bool recent = std::abs(t - sampleTime(nearest)) <= cOnFieldSampleRangeInMS;
        slot.SetOnfield(inBox[static_cast<std::size_t>(n)] && inBox[static_cast<std::size_t>(n) + 1] && recent);
    }

    {
        RyufSampleIdx10Hz& s0 = FIndex.Slot(0);
        s0.CumDistanceInMM = 0;
        s0.CumHIDInMM = 0;
        s0.CumEnergyConsumption = 0;
        s0.CumSpeedIndex = 0;
        s0.CumAccelIndex = 0;
        s0.CumDecelIndex = 0;
        s0.CumHeartIndex = 0;
        s0.CumHIHBTimeMS = 0;
        s0.CumHMLDinMM = 0;
        s0.FFatigueTemporary = 0;
        s0.FFatigueChroncal = 0;
        s0.FSpeedMMS = 0;
        s0.FAcceleration = 0;
        s0.FHeartbeat = 0;
    }

    IyufCalculation* calc = FCalculation.get();
    const bool calculationPath = FRole != roleBall && calc && FSession && FSession->GetDatabase() &&
                                 FSession->DBAnalyzeDefinitions();
    const std::int32_t step = calc && calc->FTimeFrame() > 0 ? calc->FTimeFrame() : cRebuildTimeFrameMS;
    std::int32_t c = 0; // next time of the replayed calculation

    std::int32_t interval = FSettings ? FSettings->DistanceInterval() : 20;
    if (interval <= 0)
        interval = 20; // a step of 0 would never advance
    std::int32_t tau = 0;
    RyufCalculatedPosition prev = pos[0];
    bool prevOn = inBox[0] != 0;
    const bool showSpikes = datasetShowHBSpikes();

    for (std::int32_t n = 1; n < slotCount; ++n) {
        const std::int32_t e = n * 100;
        RyufSampleIdx10Hz& slot = FIndex.Slot(n);
        const RyufSampleIdx10Hz& before = FIndex.Get(n - 1);
        slot.CumDistanceInMM = before.CumDistanceInMM.load();
        slot.CumEnergyConsumption = before.CumEnergyConsumption.load();
        if (calculationPath) {
            while (c <= e) {
                calc->ProcessTimeFrame(c, false);
                c += step;
            }
            // The slot as the live update writes it, keeping the position and the live time stamp.
            const std::int32_t x = slot.XinMM, y = slot.YinMM, z = slot.ZinMM;
            const std::int32_t live = LiveUpdateTimestamp();
            FIndex.WriteSlot(*calc, e);
            slot.XinMM = x;
            slot.YinMM = y;
            slot.ZinMM = z;
            SetLiveUpdateTimestamp(live);
            if (n % 10 == 0)
                FIndex.WriteSecond(*calc, e);
            continue;
        }
        for (tau += interval; tau <= e; tau += interval) {
            const RyufCalculatedPosition q = calcPosition(tau);
            const bool qOn = isOnField(q);
            if (qOn && prevOn) {
                const double d = std::hypot(q.XinM - prev.XinM, q.YinM - prev.YinM);
                if (d / (interval / 1000.0) < cMaxDistanceSpeed)
                    slot.CumDistanceInMM += RoundClamped<std::int32_t>(d * 1000);
            }
            bool valid = false;
            const double speed = calcSpeed(tau, valid, 0);
            if (valid) {
                const double accel = calcAcceleration(tau);
                slot.FSpeedMMS = RoundClamped<std::uint16_t>(speed * 1000);
                slot.FAcceleration = RoundClamped<std::int16_t>(accel * 1000);
                if (n > 12 && FRole != roleBall) {
                    slot.FHeartbeat = RoundClamped<std::uint16_t>(calcHeartbeat(tau, showSpikes) * 100);
                    slot.CumEnergyConsumption += RoundClamped<std::int32_t>(
                        calcEnergy(speed, accel, cSimpleEnergyCostFactor) * interval / 1000.0 * FAthleteWeight);
                }
            }
            prevOn = qOn;
            prev = q;
        }
        tau -= interval; // the last sample time taken
    }

    if (calc)
        calc->Finalize();
    RecalculateLapsAndSectors();
    return true;
}

} // namespace yuf
