// Live recording of a transponder: storing live samples with their telemetry on the main thread,
// and extending the 100 ms index, the per-second tables and the bin indexes from the analysis
// calculation on the recorder's updater thread. Also the per-slot fatigue.

#include "model/transponder/LiveRecording.h"

#include "model/field/Field.h"
#include "model/transponder/OrderedInsert.h"
#include "model/transponder/TransponderData.h"
#include "shared/types/MathSupport.h"
#include "shared/types/Telemetry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yuf {

namespace {

// Nearest integer (halves to even) limited to the range of T; a value that is not a number gives 0.
template <typename T>
T roundInto(double v)
{
    if (!std::isfinite(v))
        return v > 0 ? std::numeric_limits<T>::max() : (v < 0 ? std::numeric_limits<T>::min() : T{0});
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(Round(std::clamp(v, lo, hi)));
}

template <typename T>
T roundIntoOrZero(double v)
{
    return std::isnan(v) ? T{0} : roundInto<T>(v);
}

} // namespace

// ---- recording -------------------------------------------------------------------------------------------

void TyufTransponderData::recordJEPSample(std::int32_t aTimeStampInMS, const RyufJEPSample& s)
{
    const std::int32_t t = aTimeStampInMS;
    if (t < 0)
        return;
    const std::int32_t antenna = FSession ? FSession->AntennaIndex(s.AntennaID) : 0;
    if (antenna < 0 || antenna > 4)
        return;

    std::int32_t x = s.XinMM & 0xFFFFF;
    std::int32_t y = s.YinMM & 0xFFFFF;
    if (TyufField* field = FSession ? FSession->GetField() : nullptr) {
        const std::int32_t ox = x, oy = y;
        switch (field->TransposeRotationdegrees()) {
        case 1: x = -oy; y = ox; break;
        case 2: x = -ox; y = -oy; break;
        case 3: x = oy; y = -ox; break;
        default: break;
        }
    }
    if (t > cMaxSampleTimeInMS) {
        // Refused with a log line by the store (a packed time cannot hold it).
        appendSample(t, x, y, s.ZinMM, antenna, s.Quality, s.DistanceMM, s.SpeedMMS, s.AccelMMSS);
        return;
    }
    RyufRawSample sample;
    sample.SetValues(t, x, y, s.ZinMM, antenna, s.Quality, 0, s.DistanceMM, s.SpeedMMS, s.AccelMMSS);
    storeRawSampleInOrder(sample);
    routeTelemetry(t, s);
}

void TyufTransponderData::storeRawSampleInOrder(const RyufRawSample& sample)
{
    const std::int32_t count = FStore.Count();
    const std::int32_t t = sample.TimeStampInMS();
    const std::int32_t lastTime = count > 0 ? FStore.Get(count - 1).TimeStampInMS() : -1;
    if (t >= lastTime) {
        appendRawSample(sample);
        return;
    }
    // Older than the newest sample: put it in its place so that every search stays valid. Samples
    // move, so this waits until the updater thread is not reading.
    std::lock_guard<std::mutex> lock(FLiveUpdateSection);
    const std::int32_t p = FStore.InsertInOrder(sample);
    followInsertion(t / 100, std::min(lastTime / 100, FSampleIdx10Hz.capacity() - 1), p, false,
                    [this](std::int32_t k) -> TyufRelaxed<std::int32_t>& { return FSampleIdx10Hz.at(k).LastSampleIndex; });
    invalidatePositionCache();
}

void TyufTransponderData::routeTelemetry(std::int32_t t, const RyufJEPSample& s)
{
    const std::uint8_t type = s.TelemetryType;
    const std::uint8_t kind = s.TelemetryKind();
    const bool ids = datasetUseTelemetryIDs();
    if (!ids || kind == 56 || kind == 60) {
        const std::int32_t count = FHeartbeat.count();
        if (count == 0) {
            FHeartbeatFiltered = false;
        } else {
            const RyufHeartbeatSample& last = FHeartbeat.get(count - 1);
            if (last.TelemetryType == type && last.TelemetryData == s.TelemetryData)
                return;
        }
        storeHeartbeatSample(RyufHeartbeatSample::Make(t, type, s.TelemetryData));
        return;
    }
    switch (kind) {
    case 124:
        AddAccelerometerSample(t, s.TelemXAcceleration(), s.TelemYAcceleration(), s.TelemZAcceleration(),
                               (type & 3) == 0);
        break;
    case 100: {
        const std::int32_t count = FBatteryStatus.count();
        if (count >= FBatteryStatus.capacity())
            FBatteryStatus.setCapacity(FBatteryStatus.capacity() + cBatteryCapacityStep);
        RyufTelemetry word;
        word.CRC = s.TelemetryCRC;
        word.Data = s.TelemetryData;
        word.Type_ = type;
        if (!word.CheckTelemertyCRC())
            break;
        RyufBatterySample b;
        b.TimeStampInMS = t;
        b.Flag = type;
        b.Voltage = s.TelemetryData;
        b.CRC = s.TelemetryCRC;
        FBatteryStatus.at(count) = b;
        FBatteryStatus.setCount(count + 1);
        break;
    }
    case 196: AddMUCOSample(mucoAccelerator, t, s.MUCOXAcceleration(), s.MUCOYAcceleration(), s.MUCOZAcceleration()); break;
    case 200: AddMUCOSample(mocuGyrometer, t, s.MUCOXGyro(), s.MUCOYGyro(), s.MUCOZGyro()); break;
    case 204: AddMUCOSample(mocuMagnetometer, t, s.MUCOXMagneto(), s.MUCOYMagneto(), s.MUCOZMagneto()); break;
    case 252: AddHeartbeatBPM(t, s.HeartbeatInBPM(), type); break;
    default: break;
    }
}

void TyufTransponderData::InitLiveNewTransponder()
{
    // The live time step first: it holds also when saving the database row raises (that error
    // reaches the caller, and the transponder records live all the same).
    if (FCalculation)
        FCalculation->SetTimeFrame(cLiveTimeFrameMS);
    if (FSettings && FSettings->StoreLivePositions()) {
        IyufdbTransponders* table = FSession->DBTransponders();
        const bool withDatabase = FSession->GetDatabase() != nullptr || table != nullptr;
        if (withDatabase) {
            if (FFactories)
                FDBPosition = FFactories->createDBPosition(FSession->GetDtsID(), FTPid);
            if (FDBTransponder) {
                FDBTransponder->SetDtsID(FSession->GetDtsID());
                FDBTransponder->SetTpID(FTPid);
                FDBTransponder->SetAthleteName(FAthleteName);
                FDBTransponder->SetVestID(FVestID);
                FDBTransponder->SetMaxHB(FAthleteMaxHeartbeat);
                FDBTransponder->SetMaxSpeed(FAthleteMaxSpeed);
                FDBTransponder->SetMaxAccel(FAthleteMaxAcceleration);
                FDBTransponder->SetMaxDecel(FAthleteMaxDeceleration);
                FDBTransponder->SetColor(FAthleteColor);
                if (table)
                    table->Save(*FDBTransponder);
            }
        } else {
            FDBPosition.reset();
        }
    }
}

// ---- the live index ----------------------------------------------------------------------------------------

void TyufTransponderData::growMIPDist1HzTo(std::int32_t second)
{
    if (second < FMIPDist1Hz.capacity())
        return;
    std::lock_guard<std::mutex> lock(FCriticalIndexSection);
    std::int32_t capacity = FMIPDist1Hz.capacity();
    while (capacity - 1 < second)
        capacity += cMIPDist1HzCapacityStep;
    FMIPDist1Hz.setCapacity(capacity);
}

std::int32_t TyufTransponderData::MIPDist1Hz(std::int32_t second, std::int32_t period) const
{
    if (second < 0 || second >= FMIPDist1Hz.capacity() || period < 0 || period >= cMIPDistPeriods)
        return 0;
    return FMIPDist1Hz.get(second).Values[static_cast<std::size_t>(period)];
}

void TyufTransponderData::updateLiveIndex()
{
    if (SampleCount() <= 0)
        return;
    std::lock_guard<std::mutex> live(FLiveUpdateSection);
    const std::int32_t duration = std::max(0, durationInMS());
    growSampleIdx10HzTo(duration / 100);
    growMIPDist1HzTo(duration / 1000);

    const std::int32_t capacity = FSampleIdx10Hz.capacity();
    const std::int32_t delay = FSession ? FSession->LiveIndexCalcDelay() : 0;
    std::int32_t e = std::min((getLastSampleTime() - delay - FSpeedFrameInterval) / 100, capacity - 1);
    const std::int32_t d = (duration - delay - FSpeedFrameInterval) / 100;
    if (d < e)
        e = std::min(d, capacity - 1);
    if (e <= 0)
        return;

    if (IyufCalculation* calc = FCalculation.get()) {
        std::int32_t step = calc->FTimeFrame();
        if (step <= 0)
            step = cLiveTimeFrameMS; // a calculation without a time step would never advance
        std::int32_t c = FLiveUpdateTimestampCalculator;
        while (std::int64_t{e} * 100 >= c) {
            calc->ProcessTimeFrame(c, true);
            if (c % 100 == 0)
                writeLiveSlot(*calc, c);
            if (c % 1000 == 0)
                writeLiveSecond(*calc, c);
            c += step;
        }
        FLiveUpdateTimestampCalculator = c;
    }

    // Provisional slots up to the session duration: the last computed totals, no position.
    const std::int32_t p = FPreliminaryIndex;
    if (e < p && p < capacity && FSampleIdx10Hz.get(e).CumDistanceInMM == FSampleIdx10Hz.get(p).CumDistanceInMM)
        e = p;
    const std::int32_t end = std::min(duration / 100, capacity - 1);
    for (std::int32_t i = e + 1; i <= end; ++i) {
        const RyufSampleIdx10Hz& prev = FSampleIdx10Hz.get(i - 1);
        RyufSampleIdx10Hz& slot = FSampleIdx10Hz.at(i);
        slot.XinMM = 0;
        slot.YinMM = 0;
        slot.ZinMM = 0;
        slot.CumDistanceInMM = prev.CumDistanceInMM.load();
        slot.CumHIDInMM = prev.CumHIDInMM.load();
        slot.CumEnergyConsumption = prev.CumEnergyConsumption.load();
        slot.CumSpeedIndex = prev.CumSpeedIndex.load();
        slot.CumAccelIndex = prev.CumAccelIndex.load();
        slot.CumDecelIndex = prev.CumDecelIndex.load();
        slot.CumHeartIndex = prev.CumHeartIndex.load();
        slot.CumHIHBTimeMS = prev.CumHIHBTimeMS.load();
        slot.CumHMLDinMM = prev.CumHMLDinMM.load();
        slot.FFatigueTemporary = prev.FFatigueTemporary.load();
        slot.FFatigueChroncal = prev.FFatigueChroncal.load();
        slot.FSpeedMMS = 0;
        slot.FAcceleration = 0;
        slot.FHeartbeat = 0;
        FPreliminaryIndex = i;
    }
}

void TyufTransponderData::writeLiveSlot(IyufCalculation& calc, std::int32_t c)
{
    const std::int32_t n = c / 100;
    if (n >= FSampleIdx10Hz.capacity())
        return;
    RyufSampleIdx10Hz& slot = FSampleIdx10Hz.at(n);
    const RyufCalculatedPosition pos = calc.FPosition();
    slot.XinMM = roundIntoOrZero<std::int32_t>(pos.XinM * 1000);
    slot.YinMM = roundIntoOrZero<std::int32_t>(pos.YinM * 1000);
    slot.ZinMM = roundIntoOrZero<std::int32_t>(pos.ZinM * 1000);
    if (IyufDistanceFigure* dist = calc.GetDistanceInfo()) {
        slot.CumDistanceInMM = roundIntoOrZero<std::int32_t>(dist->FTotalValue());
        slot.CumHIDInMM = roundIntoOrZero<std::int32_t>(dist->GetHIDinMM());
    }
    CalcFatigueAt10HzIndex(n);
    if (IyufEnergyFigure* energy = calc.FEnergy())
        slot.CumEnergyConsumption = roundIntoOrZero<std::int32_t>(energy->EnergyInkCal());
    if (IyufSpeedFigure* speed = calc.GetSpeedInfoDef())
        slot.CumSpeedIndex = roundIntoOrZero<std::int32_t>(speed->Index() * 1000);
    if (IyufAccelFigure* accel = calc.GetAccelInfo()) {
        slot.CumAccelIndex = roundIntoOrZero<std::int32_t>(accel->AccelIndex() * 1000);
        slot.CumDecelIndex = roundIntoOrZero<std::int32_t>(accel->DecelIndex() * 1000);
    }
    if (IyufHeartFigure* heart = calc.GetHeartInfo()) {
        slot.CumHeartIndex = roundIntoOrZero<std::int32_t>(heart->Index() * 1000);
        slot.CumHIHBTimeMS = heart->FHITimeInMS();
    }
    if (IyufHMLDistanceFigure* hml = calc.FHMLDistance())
        slot.CumHMLDinMM = roundIntoOrZero<std::int32_t>(hml->GetTotalDistanceInMM());
    slot.FSpeedMMS = roundIntoOrZero<std::uint16_t>(calc.FSpeed() * 1000);
    const double a = calc.FAcceleration();
    slot.FAcceleration = std::abs(a) < 32 ? roundIntoOrZero<std::int16_t>(a * 1000) : std::int16_t{0};
    slot.FHeartbeat = roundIntoOrZero<std::uint16_t>(calc.FHeartbeat() * 100);
    SetLiveUpdateTimestamp(c);
}

void TyufTransponderData::writeLiveSecond(IyufCalculation& calc, std::int32_t c)
{
    const std::int32_t second = c / 1000;
    if (IyufMIPDistInfo* mip = calc.FMIPDistInfo(); mip && second < FMIPDist1Hz.capacity()) {
        RyufMIPDistRow& row = FMIPDist1Hz.at(second);
        for (int p = 0; p < cMIPDistPeriods; ++p)
            row.Values[static_cast<std::size_t>(p)] = roundIntoOrZero<std::int32_t>(mip->GetValue(p) * 1000);
    }
    if (IyufSpeedFigure* abs = calc.GetSpeedInfoAbs())
        FBinIndexes.SpeedAbs.AddSample(c, abs->GetBinValues());
    if (IyufSpeedFigure* rel = calc.GetSpeedInfoRel())
        FBinIndexes.SpeedRel.AddSample(c, rel->GetBinValues());
    if (IyufHeartFigure* heart = calc.GetHeartInfo())
        (calc.FHeartRateZone() != zoneAbsolute ? FBinIndexes.HeartbeatRel : FBinIndexes.HeartbeatAbs)
            .AddSample(c, heart->GetBinValues());
    if (IyufAccelFigure* accel = calc.GetAccelInfo()) {
        const bool relative = calc.FAccelZone() != zoneAbsolute;
        (relative ? FBinIndexes.AccelRel : FBinIndexes.AccelAbs).AddSample(c, accel->GetAccelBinValues());
        (relative ? FBinIndexes.DecelRel : FBinIndexes.DecelAbs).AddSample(c, accel->GetDecelBinZones());
    }
    if (IyufEnergyFigure* energy = calc.FEnergy())
        FBinIndexes.PowerAbs.AddSample(c, energy->GetBinValues());
}

// ---- fatigue ------------------------------------------------------------------------------------------------

namespace {
struct FatigueRow {
    std::int32_t from, to;
    double reference, weight;
};
constexpr FatigueRow cFatigueRows[] = {
    {30, 0, 7.8, 1.0 / 7},     {60, 0, 7.1, 1.0 / 7},     {135, 0, 5.5, 1.0 / 7},    {300, 0, 4.1, 1.0 / 7},
    {600, 0, 3.3, 1.0 / 7},    {1200, 0, 2.8, 1.0 / 7},   {3000, 0, 2.5, 1.0 / 7},   {60, 30, 7.8, 1.0 / 14},
    {90, 60, 7.8, 1.0 / 28},   {120, 60, 7.1, 1.0 / 14},  {180, 120, 7.1, 1.0 / 28}, {270, 135, 5.5, 1.0 / 14},
    {405, 270, 5.5, 1.0 / 28},
};
constexpr double cFatigueBaseSpeed = 2.037;
} // namespace

void TyufTransponderData::CalcFatigueAt10HzIndex(std::int32_t k)
{
    if (k < 0 || k >= FSampleIdx10Hz.capacity())
        return;
    auto C = [this](std::int32_t n) { return static_cast<double>(FSampleIdx10Hz.get(std::max(n, 0)).CumDistanceInMM); };
    double sum = 0;
    for (const FatigueRow& row : cFatigueRows) {
        const double speed = (C(k - row.to) - C(k - row.from)) / ((row.from - row.to) * 100.0);
        const double excess = std::max(0.0, speed - cFatigueBaseSpeed);
        sum += excess / (row.reference - cFatigueBaseSpeed) * 100 * row.weight;
    }
    RyufSampleIdx10Hz& slot = FSampleIdx10Hz.at(k);
    const double temporary = (100 - sum) * 100;
    slot.FFatigueTemporary = temporary < 0 ? std::uint16_t{0} : roundInto<std::uint16_t>(temporary);
    const double chronic =
        (100 - (C(k) * 10 / 11000000.0 + static_cast<double>(slot.CumHIDInMM) * 20 / 2500000.0)) * 100;
    slot.FFatigueChroncal = chronic < 0 ? std::uint16_t{0} : roundInto<std::uint16_t>(chronic);
}

} // namespace yuf
