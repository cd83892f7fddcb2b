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
    std::lock_guard<TyufRankedSharedMutex> lock(FIndex.RunLock());
    const std::int32_t p = FStore.InsertInOrder(sample);
    FIndex.FollowInsertion(t / 100, lastTime / 100, p);
    invalidatePositionCache();
}

void TyufTransponderData::routeTelemetry(std::int32_t t, const RyufJEPSample& s)
{
    const std::uint8_t type = s.TelemetryType;
    const std::uint8_t kind = s.TelemetryKind();
    const bool ids = datasetUseTelemetryIDs();
    if (!ids || kind == tkHeartRateWord1 || kind == tkHeartRateWord2) {
        const std::int32_t count = FHeartRate.Count();
        if (count == 0) {
            FHeartRate.SetFiltered(false);
        } else {
            const RyufHeartbeatSample& last = FHeartRate.Get(count - 1);
            if (last.TelemetryType == type && last.TelemetryData == s.TelemetryData)
                return;
        }
        FHeartRate.Store(RyufHeartbeatSample::Make(t, type, s.TelemetryData), FIndex.RunLock());
        return;
    }
    switch (kind) {
    case tkAccelerometer:
        AddAccelerometerSample(t, s.TelemXAcceleration(), s.TelemYAcceleration(), s.TelemZAcceleration(),
                               (type & 3) == 0);
        break;
    case tkBattery: {
        // The store grows before the word is checked, as the recording always did.
        TyufChunkedStore<RyufBatterySample>& battery = FMotion.Battery();
        if (battery.count() >= battery.capacity())
            battery.setCapacity(battery.capacity() + cBatteryCapacityStep);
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
        FMotion.AddBatterySample(b);
        break;
    }
    case tkMUCOAccel: AddMUCOSample(mucoAccelerator, t, s.MUCOXAcceleration(), s.MUCOYAcceleration(), s.MUCOZAcceleration()); break;
    case tkMUCOGyro: AddMUCOSample(mocuGyrometer, t, s.MUCOXGyro(), s.MUCOYGyro(), s.MUCOZGyro()); break;
    case tkMUCOMagneto: AddMUCOSample(mocuMagnetometer, t, s.MUCOXMagneto(), s.MUCOYMagneto(), s.MUCOZMagneto()); break;
    case tkHeartRate: AddHeartbeatBPM(t, s.HeartbeatInBPM(), type); break;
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

void TyufTransponderData::updateLiveIndex(std::int32_t aRoundLimit)
{
    const std::int32_t delay = FSession ? FSession->LiveIndexCalcDelay() : 0;
    const std::int32_t phase = FID >= 0 ? FID % 10 : 0;
    // Most runs find nothing new (a transponder takes a slot every 100 ms): that is told from what
    // the last run kept, without reading the samples that the recording thread writes meanwhile.
    if (FCalculation &&
        FIndex.Idle(FSession ? FSession->DurationInMS() : durationInMS(), delay, FSpeedFrameInterval, phase, aRoundLimit))
        return;
    if (SampleCount() <= 0)
        return;
    std::lock_guard<TyufRankedSharedMutex> live(FIndex.RunLock());
    const std::int32_t lastSampleTime = getLastSampleTime();
    // The run's steps share the positions and steps of their speed windows.
    const LiveReadScope reads(*this, lastSampleTime);
    // The position cache's lines of the steps due (their slots lie far apart and were last
    // touched seconds ago): asked for together, before the steps ask for them one at a time.
    const std::int32_t next = FIndex.LiveUpdateTimestampCalculator();
    const std::int64_t due = std::int64_t{std::min(lastSampleTime, aRoundLimit)} - delay - FSpeedFrameInterval - 10 * phase;
    if (due >= next)
        FPositions.PrefetchCache(next, static_cast<std::int32_t>(std::min<std::int64_t>(due, next + 190)),
                                 cLiveTimeFrameMS);
    // The transponders of a dataset take their slots in ten groups by their place in its list.
    FIndex.Update(FCalculation.get(), lastSampleTime, durationInMS(), delay, FSpeedFrameInterval, phase, aRoundLimit);
}

} // namespace yuf
