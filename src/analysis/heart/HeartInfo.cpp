/*
 * Sorts the heart rate of each step into zones and, once the range is finished, derives average,
 * peak and recovery from the transponder's stored heart rate. Init chooses the zones and clears
 * the running totals, and ProcessTimeFrame adds to them. Finalize does not use the steps: it
 * samples the stored curve around the end of the range, looks for the largest drop and expresses
 * it in percent. The stored section has a fixed field order shared by writeToStream and
 * ReadFromStream.
 */
#include "analysis/heart/HeartInfo.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "shared/types/MathSupport.h"
#include "shared/types/ModelInterfaces.h"

#include <algorithm>
#include <limits>

namespace yuf {

namespace {

// The peak: the highest heart rate held for 30 s within 10 bpm.
constexpr std::int32_t cPeakWindowS = 30;
constexpr double cPeakMaxDiff = 10;
// The recovery search also counts its seconds in these steps, so the limits of 60 and 120 mean one
// and two minutes only while a step is 1000 ms.
constexpr std::int32_t cSearchStepMS = 1000;

// The share of the starting rate that was lost: 180 to 120 bpm gives 33. The starting rate must
// not be 0; Finalize calls this only after a drop to a rate above cMinRecoveryHeartbeat, so it is
// higher still.
std::int32_t recoveryPercent(std::int32_t from, std::int32_t to)
{
    return RoundInt32((from - to) * 100.0 / from);
}

} // namespace

bool TyufHeartInfo::Init()
{
    const TyufZones* zones = nullptr;
    if (FCalculation)
        zones = FCalculation->HeartRateZone() != zoneAbsolute ? FCalculation->HeartbeatZonesRelative()
                                                              : FCalculation->HeartbeatZonesAbsolute();
    FillZoneBins(FBins, zones);
    FHighIntensityTime = 0;
    FAverage = 0;
    // 0 stands for no reading yet; the first valid step replaces it.
    FMinHB = 0;
    FMaxHB = 0;
    FTotalTimeInMS = 0;
    FPrevHeartbeatBin = -1;
    return true;
}

void TyufHeartInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    // A missing reading adds no time and forgets the previous zone, so the next valid reading is
    // placed without one.
    if (p.Heartbeat <= 0) {
        FPrevHeartbeatBin = -1;
        return;
    }
    const std::int32_t hb = RoundInt32(p.Heartbeat);
    if (FMinHB == 0 || FMinHB >= hb)
        FMinHB = hb;
    FMaxHB = std::max<std::int32_t>(FMaxHB, hb);

    IyufTransponderData* tp = Transponder();
    std::int32_t athleteMax = tp ? tp->GetAthleteMaxHeartbeat() : cDefaultMaxHeartbeat;
    if (athleteMax <= cMinRecoveryHeartbeat)
        athleteMax = cDefaultMaxHeartbeat;
    // Rounded to whole percent before the comparison: 180 bpm with a maximum of 200 gives 90.
    const std::int32_t percent = RoundInt32(p.Heartbeat * 100 / athleteMax);
    if (FCalculation && percent >= FCalculation->HIHBPerc())
        FHighIntensityTime += p.TimeFrameInMS;

    const bool relative = FCalculation && FCalculation->HeartRateZone() == zoneRelative;
    // Time outside all zones is left out of the total, so the zone shares refer to zoned time
    // only.
    if (PlaceInZone(FBins, relative ? percent : hb, FPrevHeartbeatBin, p.TimeFrameInMS, p.Distance) >= 0)
        FTotalTimeInMS += p.TimeFrameInMS;
}

void TyufHeartInfo::Finalize()
{
    IyufTransponderData* tp = Transponder();
    if (!FCalculation || !tp)
        return;
    const std::int32_t t0 = FCalculation->StartTimeInMS();
    const std::int32_t t1 = FCalculation->EndTimeInMS();
    const std::int32_t before = FCalculation->HRTimeBeforeEndInMS();
    const std::int32_t after = FCalculation->HRTimeAfterEndInMS();
    IyufCalculationSource* source = FCalculation->Dataset();
    const std::int64_t duration = source ? source->DurationInMS() : std::numeric_limits<std::int32_t>::max();
    const auto heartRate = [tp](std::int64_t t) { return RoundInt32(tp->calcHeartbeat(static_cast<std::int32_t>(t), false)); };

    FAverage = tp->calcAverageHeartbeat(t0, t1);

    std::int32_t peakTime = 0, peak = 0;
    // The search runs on past the end of the range, as a peak may follow the effort. If no peak is
    // found, the highest rate of the steps stays.
    if (tp->calcMaxHeartbeat(t0, t1 + after, cPeakWindowS, cPeakMaxDiff, peakTime, peak)) {
        FMaxHB = peak;
        FMaxHBTime = peakTime;
    }

    // The largest drop within one (or two) minutes from a point around the end of the range.
    const std::int32_t ahead = FCalculation->HROnly1Min() ? 60 : 120;
    std::int32_t largestDrop = 0;
    std::int32_t dropFrom = 0, dropTo = 0;
    FHB0Time = t1 - before;
    // Tries every second around the end as a start and compares it with each following second.
    // With 30 s before and after, that is 60 starts of up to 120 comparisons. The 64-bit times
    // keep the additions from overflowing near the end of the 32-bit range.
    for (std::int64_t t = std::int64_t{t1} - before; t < std::int64_t{t1} + after && t <= duration;
         t += cSearchStepMS) {
        const std::int32_t h0 = heartRate(t);
        for (std::int32_t i = 1; i <= ahead; ++i) {
            const std::int64_t at = t + std::int64_t{i} * cSearchStepMS;
            if (at > duration)
                break;
            const std::int32_t h = heartRate(at);
            // The strict comparison keeps the earliest start and end among equal drops. Rates at
            // or below the minimum are skipped, so a signal dropout does not pass for a recovery.
            if (h > cMinRecoveryHeartbeat && h0 - h > largestDrop) {
                largestDrop = h0 - h;
                dropFrom = h0;
                dropTo = h;
                FHB0Time = static_cast<std::int32_t>(t);
                FHB2Time = static_cast<std::int32_t>(at);
            }
        }
    }
    FHBEndPart = largestDrop > 0 ? dropFrom : 0;
    // Without a drop the percentages become -1, which tells a missing recovery from one of 0
    // percent.
    if (largestDrop <= 0) {
        FHBEnd1Min = 0;
        FHR1Min = -1;
        FHBEnd2Min = 0;
        FHR2Min = -1;
        return;
    }
    if (FCalculation->HROnly1Min()) {
        FHBEnd1Min = dropTo;
        // The search stored the end of the drop in FHB2Time, whichever length it used; here it is
        // the one-minute point.
        FHB1Time = FHB2Time;
        FHR1Min = recoveryPercent(FHBEndPart, FHBEnd1Min);
        FHBEnd2Min = 0;
        FHR2Min = -1;
        return;
    }
    // The lowest heart rate within the first minute after the drop's start.
    FHBEnd1Min = FHBEndPart;
    for (std::int64_t t = FHB0Time; t < std::int64_t{FHB0Time} + 60000 && t <= duration; t += cSearchStepMS) {
        const std::int32_t h = heartRate(t);
        if (h > cMinRecoveryHeartbeat && h < FHBEnd1Min) {
            FHBEnd1Min = h;
            FHB1Time = static_cast<std::int32_t>(t);
        }
    }
    // Both percentages start from the same rate: 180 bpm falling to 140 in the first minute and
    // 110 at the end of the drop gives 22 and 39.
    FHR1Min = recoveryPercent(FHBEndPart, FHBEnd1Min);
    FHBEnd2Min = dropTo;
    FHR2Min = recoveryPercent(FHBEndPart, FHBEnd2Min);
}

// ---- stored section ------------------------------------------------------------------------------------

void TyufHeartInfo::writeToStream(BinaryWriter& w) const
{
    w.i32(FTotalTimeInMS);
    w.f64(FAverage);
    for (std::int32_t v : {FHBEndPart, FHBEnd1Min, FHBEnd2Min, FHB0Time, FHB1Time, FHB2Time, FHR1Min, FHR2Min,
                           FMinHB.load(), FMaxHB.load(), FMaxHBTime})
        w.i32(v);
    WriteZoneBins(w, FBins);
    w.i32(FHighIntensityTime);
}

void TyufHeartInfo::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    FTotalTimeInMS = r.i32();
    FAverage = r.f64();
    FHBEndPart = r.i32();
    FHBEnd1Min = r.i32();
    FHBEnd2Min = r.i32();
    FHB0Time = r.i32();
    FHB1Time = r.i32();
    FHB2Time = r.i32();
    FHR1Min = r.i32();
    FHR2Min = r.i32();
    FMinHB = r.i32();
    FMaxHB = r.i32();
    FMaxHBTime = r.i32();
    FBins = ReadZoneBins<RHeartbeatBin>(r, "Heart-rate zones");
    // Older records end before this field; reading it anyway would consume bytes of whatever
    // follows.
    FHighIntensityTime = aVersion >= cCalculationRecordVersionWithHighIntensityHeartTime ? r.i32() : 0;
}

} // namespace yuf
