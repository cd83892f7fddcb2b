// Editing a recorded transponder: statuses over time ranges, spike marking and removal, time
// shift, turning and moving, merging, splitting, inserting and sorting samples, raw export.
//
// These run on a loaded or finished session (no recording): they rewrite and move stored samples,
// which only a single thread may do.

#include "model/field/FieldTypes.h"
#include "model/seams/GroupServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/progress/Progress.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace yuf {

namespace {

// Turns a computed coordinate into a whole number that fits 32 bits. In the default rounding mode
// ties go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
std::int32_t roundToMM(double v)
{
    // Must come before the clamp: clamping passes NaN through, and converting NaN to an integer is
    // undefined behaviour.
    if (std::isnan(v))
        return 0;
    // Clamping happens before the cast because a double outside the int32 range has no defined
    // conversion. Both limits are exact as doubles.
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Moves samples 0..k of a sensor store to another (empty) store of the same kind and removes them
// here; the stores keep their other samples in order.
template <typename T>
void moveFront(TyufChunkedStore<T>& from, TyufChunkedStore<T>& to, std::int32_t k)
{
    const std::int32_t count = from.count();
    // A k past the end is cut to the last sample, so the whole store moves. An empty store gives k
    // = -1 and n = 0.
    k = std::min(k, count - 1);
    const std::int32_t n = k + 1; // k = -1: nothing moves
    to.clear();
    to.setCapacity(std::max(0, n));
    for (std::int32_t i = 0; i < n; ++i)
        to.at(i) = from.get(i);
    to.setCount(std::max(0, n));
    if (n <= 0)
        return;
    // Closes the gap by copying downwards. The target i - n lies below the source i, so ascending
    // order never overwrites a sample that is still to be read. With 10 samples and k = 3, samples
    // 4..9 become 0..5.
    for (std::int32_t i = n; i < count; ++i)
        from.at(i - n) = from.get(i);
    from.setCount(count - n);
    // Capacity shrinks by the number moved, so any spare room behind the samples keeps its size.
    from.setCapacity(from.capacity() - n);
}

// The entry of an index for slot s: the last entry when s lies beyond it, -1 when it is empty.
template <typename Index>
std::int32_t entryAt(const Index& index, std::int32_t s)
{
    // The index's capacity serves as its length. The value returned is whatever the slot holds, so
    // a slot that was never linked also gives -1.
    const std::int32_t length = index.capacity();
    if (length <= 0)
        return -1;
    return index.get(std::clamp(s, 0, length - 1));
}

// Appends the samples of another sensor store within the session (shifted), extending the store's
// 100 ms index (new entries -1) and linking each copy's slot.
template <typename T>
void appendSensorSamples(TyufIndexedSensorStore<T>& to, const TyufIndexedSensorStore<T>& from, std::int32_t offset,
                         std::int32_t duration)
{
    const std::int32_t add = from.Count();
    if (add <= 0)
        return;
    std::int32_t count = to.Count();
    to.Samples.setCapacity(count + add);
    // One slot per started 100 ms, including the one that holds the end time: a duration of 1000
    // gives 11 slots, 0..10. The range test in the loop below therefore keeps t / 100 inside the
    // index.
    const std::int32_t slotTotal = duration / 100 + 1;
    const std::int32_t old = to.Idx10Hz.capacity();
    if (old < slotTotal) {
        to.Idx10Hz.setCapacity(slotTotal);
        for (std::int32_t k = old; k < slotTotal; ++k)
            to.Idx10Hz.at(k) = -1;
    }
    for (std::int32_t j = 0; j < add; ++j) {
        T s = from.Samples.get(j);
        // The shifted time is worked out in 64 bits so that a large offset can't overflow before
        // the range test. Samples that land before 0 or after the duration are dropped, not
        // clamped.
        const std::int64_t t = static_cast<std::int64_t>(s.TimeStampInMS()) + offset;
        if (t < 0 || t > duration)
            continue;
        s.AddTimeInMS(offset);
        to.Samples.at(count) = s;
        // When several copies fall into one slot, the last one copied wins. A copy also replaces a
        // link to a sample that was here before.
        to.Idx10Hz.at(static_cast<std::int32_t>(t / 100)) = count;
        ++count;
    }
    to.Samples.setCount(count);
}

} // namespace

// ---- statuses ------------------------------------------------------------------------------------------------

void TyufTransponderData::ChangePositionStatus(std::int32_t aStartInMS, std::int32_t anEndInMS, TyufDataStatus aStatus)
{
    // Sets the status of stored samples up to and including anEndInMS, then marks the matching 100
    // ms slots. The second argument is the length of the range, not its end.
    const std::int32_t first = getFirstSampleIndexAfter(aStartInMS, anEndInMS - aStartInMS);
    const std::int32_t count = SampleCount();
    if (first < 0 || first >= count) // no sample after the start
        return;
    std::int32_t last = -1;
    // The first sample found may already lie past the end. The loop then does nothing, last stays
    // -1 and no slot is touched.
    for (std::int32_t i = first; i < count && FStore.Get(i).TimeStampInMS() <= anEndInMS; ++i) {
        FStore.At(i).SetStatus(aStatus);
        last = i;
    }
    if (last >= 0) {
        const std::int32_t capacity = FIndex.Capacity();
        const std::int32_t from = FStore.Get(first).TimeStampInMS() / 100;
        // Slots are flagged whole, even if the range covers only part of them: samples changed
        // from 250 to 420 flag slots 2, 3 and 4. The upper bound is capped because the index can
        // be shorter than the stored samples.
        const std::int32_t to = std::min(FStore.Get(last).TimeStampInMS() / 100, capacity - 1);
        for (std::int32_t n = from; n <= to; ++n)
            FIndex.Slot(n).SetInvalidated(aStatus != ldsOK);
    }
    // Positions worked out earlier may rest on samples whose status has just changed, so the cache
    // is dropped before listeners are told and read again.
    invalidatePositionCache();
    if (FNotices) {
        FNotices->NotifyItemChanged(this, itemFilter, FTPid);
        FNotices->SetChanged(true);
    }
}

void TyufTransponderData::InvalidatePositions(std::int32_t aStartInMS, std::int32_t anEndInMS)
{
    // The session is flagged before the change, so listeners notified inside ChangePositionStatus
    // already see that the indexes are out of date.
    if (FSession)
        FSession->SetIndexesNeedsToRebuild(true);
    ChangePositionStatus(aStartInMS, anEndInMS, ldsInvalidated);
}

void TyufTransponderData::RestorePositions(std::int32_t aStartInMS, std::int32_t anEndInMS)
{
    if (FSession)
        FSession->SetIndexesNeedsToRebuild(true);
    ChangePositionStatus(aStartInMS, anEndInMS, ldsOK);
}

void TyufTransponderData::clearMarks()
{
    const std::int32_t count = SampleCount();
    for (std::int32_t i = 0; i < count; ++i)
        FStore.At(i).SetStatus(ldsOK);
    invalidatePositionCache();
}

// ---- spikes -----------------------------------------------------------------------------------------------------

std::int32_t TyufTransponderData::markSpikes(std::int32_t aGapSizeInMS, std::int32_t aWindowSizeInMS, double aMaxSpeed)
{
    // Slides a gap over the recording in steps of 100 ms and judges the samples in it against a
    // calm window on either side. With gap 200 and window 500, g is 100. For centre 600 the
    // windows are 0..500 and 700..1200, and the samples from 500 to 700 are tested.
    const std::int32_t g = aGapSizeInMS / 2;
    const std::int32_t window = aWindowSizeInMS;
    const std::int64_t duration = durationInMS();
    const double windowS = window / 1000.0;
    const double spanS = (static_cast<double>(window) + aGapSizeInMS) / 1000.0;
    // Gaps of neighbouring steps can overlap, so one sample may be caught several times. This list
    // makes the result count samples, not hits.
    std::vector<bool> marked(static_cast<std::size_t>(std::max(0, SampleCount())), false);
    std::int32_t result = 0;
    // The bounds keep both windows inside the recording. If it is too short for two windows and
    // the gap, the loop never runs and the result is 0.
    for (std::int64_t c64 = static_cast<std::int64_t>(window) + g; c64 < duration - window - g; c64 += 100) {
        const std::int32_t c = static_cast<std::int32_t>(c64);
        std::int32_t nBefore = 0, nAfter = 0;
        RyufCalculatedPosition before, after;
        double stepBefore = 0, stepAfter = 0;
        calcRawWindowStats(c - window - g, c - g, nBefore, before, stepBefore);
        calcRawWindowStats(c + g, c + window + g, nAfter, after, stepAfter);
        // A window needs at least two samples to serve as a reference.
        if (nBefore < 2 || nAfter < 2)
            continue;
        // The windows themselves must be plausible. A step larger than the top speed allows within
        // one window suggests the reference is disturbed, so nothing is marked from it.
        if (stepBefore > aMaxSpeed * windowS || stepAfter > aMaxSpeed * windowS)
            continue;
        // The two window means lie window + gap apart in time, 700 ms in the example above. At 10
        // m/s they may differ by up to 7 m; beyond that the athlete can't be placed reliably and
        // the gap is left alone.
        if (std::hypot(after.XinM - before.XinM, after.YinM - before.YinM) > aMaxSpeed * spanS)
            continue;
        // The search bounds lie 1 ms outside the gap on each side, so samples exactly on its edges
        // are not lost to a search that excludes its bound.
        const std::int32_t first = getFirstSampleIndexAfter(c - g - 1, aGapSizeInMS);
        const std::int32_t last = getLastSampleIndexBefore(c + g + 1, aGapSizeInMS);
        if (first < 0 || last < 0 || last < first)
            continue;
        for (std::int32_t i = first; i <= last && i < SampleCount(); ++i) {
            const double d = std::hypot(samplePosX(i) - before.XinM, samplePosY(i) - before.YinM);
            // Seconds from the middle of the window before the gap to the sample. With window 500
            // and g 100, a sample at the centre is 350 ms away, so at 10 m/s it may lie up to 3.5
            // m from the earlier mean.
            const double dt = (static_cast<double>(sampleTime(i)) + window / 2 + g - c) / 1000.0;
            if (d > aMaxSpeed * dt) { // d / dt > maxSpeed, without dividing by a zero interval
                FStore.At(i).SetStatus(ldsInvalidated);
                if (!marked[static_cast<std::size_t>(i)]) {
                    marked[static_cast<std::size_t>(i)] = true;
                    ++result;
                }
            }
        }
    }
    return result;
}

std::int32_t TyufTransponderData::removeMarked()
{
    // Packs the kept samples to the front in one pass. The write position kept never overtakes i,
    // so no unread sample is overwritten. The return value is the number removed.
    const std::int32_t count = SampleCount();
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const RyufRawSample s = FStore.Get(i);
        // A sample is dropped when the bit of value 2 in val1 is set; other bits don't matter.
        if ((s.val1 & 2u) == 0)
            FStore.At(kept++) = s;
    }
    FStore.SetCount(kept);
    FStore.SetCapacity(kept);
    invalidatePositionCache();
    return count - kept;
}

void TyufTransponderData::RemovePositionSpikes()
{
    if (!FSession)
        return;
    IyufdbAnalyzeDefinitions* table = FSession->DBAnalyzeDefinitions();
    if (!table)
        return;
    // The settings have to be opened before the definition with id -1 is looked up. Without a
    // session, a table or that definition, nothing is changed.
    table->OpenSpikeSettings();
    if (IyufdbAnalyzeDef* def = table->AnalyzeDefByID(-1))
        RemovePositionSpikes(*def, true);
}

std::int32_t TyufTransponderData::RemovePositionSpikes(IyufdbAnalyzeDef& aSpikeSettings, bool aCanAccessDatabase)
{
    if (!FSession)
        return 0;
    IyufdbAnalyzeDef* def = &aSpikeSettings;
    // Remembered because InvalidatePositions raises this flag for each bad sprint. It is put back
    // at the end, once the indexes have been rebuilt here.
    const bool flag = FSession->IndexesNeedsToRebuild();
    const std::int32_t duration = durationInMS();
    std::unique_ptr<IyufCalculation> calc = newCalculation(def, true);
    if (!calc)
        return 0;
    // Only the sprint calculation is requested, over the full recording. Its results are the
    // candidates for spikes, since a position jump shows up as an impossible sprint.
    TyufCalculationTypes types;
    types.include(calcSprintAct);
    calc->ChangeInitCalcObjects(types);
    calc->SetStartTimeInMS(0);
    calc->SetEndTimeInMS(duration);
    calc->Execute(50);
    IyufSprints* sprints = calc->GetSprintAct();
    if (!sprints)
        return 0;
    std::int32_t invalidated = 0;
    const std::int32_t n = sprints->FSprintCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const RSprintBin sprint = sprints->GetSprint(i);
        double maxAccel = sprint.MaxAccelerationMS2;
        double maxDecel = sprint.MaxDecelerationMS2;
        bool valid = false;
        std::int32_t start = sprint.StartTimeInMS;
        const std::int32_t startLimit = sprint.StartTimeInMS - 1000;
        // Widens the sprint backwards by up to 1 s in 10 ms steps, collecting the highest
        // acceleration on the way. It stops early where the speed exceeds the sprint's own
        // maximum, and that time becomes the start of the range.
        for (; start > startLimit; start -= 10) {
            maxAccel = std::max(maxAccel, calcAcceleration(start));
            if (calcSpeedNoMax(start, valid, 0) > sprint.MaxSpeedMS)
                break;
        }
        std::int32_t end = sprint.EndTimeInMS;
        const std::int32_t endLimit = sprint.EndTimeInMS + 1000;
        // The same walk forwards from the sprint's end. Deceleration is negative, so the strongest
        // braking is the minimum.
        for (; end < endLimit; end += 10) {
            maxDecel = std::min(maxDecel, calcAcceleration(end));
            if (calcSpeedNoMax(end, valid, 0) > sprint.MaxSpeedMS)
                break;
        }
        // The limits are exclusive, and the acceleration limit also applies to braking. With a
        // limit of 8, an acceleration of 6 passes but a deceleration of -9 makes the sprint
        // invalid.
        const bool sprintValid = def->FMaxValidSpeed() > sprint.MaxSpeedMS && def->FMaxValidAccel() > maxAccel
            && def->FMaxValidAccel() > std::abs(maxDecel);
        if (!sprintValid) {
            // The widened range is invalidated, not just the sprint itself, so the samples leading
            // into and out of the jump go too.
            InvalidatePositions(start, end);
            ++invalidated;
        }
    }
    // The costly rebuild runs once after the loop, and not at all if every sprint was plausible.
    // The flag then returns to its earlier value, so a rebuild that was already due stays due.
    if (invalidated > 0) {
        rebuildIndexes(aCanAccessDatabase);
        FSession->SetIndexesNeedsToRebuild(flag);
    }
    return invalidated;
}

// ---- time and place ---------------------------------------------------------------------------------------------

void TyufTransponderData::ChangeTimeStamp(std::int32_t aTimeShiftInMS)
{
    if (aTimeShiftInMS == 0)
        return;
    const std::int32_t count = SampleCount();
    for (std::int32_t i = 0; i < count; ++i)
        FStore.At(i).AddTimeInMS(aTimeShiftInMS);
    // Heart-rate samples shifted before the start are kept at time 0.
    const std::int32_t beats = FHeartRate.Count();
    for (std::int32_t i = 0; i < beats; ++i)
        FHeartRate.At(i).AddTimeInMS(aTimeShiftInMS);
    // Every position time has changed, so cached results go first and the time-based indexes are
    // then built anew from the shifted samples.
    invalidatePositionCache();
    rebuildIndexes(true);
}

void TyufTransponderData::RotatePositions(double aAngleRAD)
{
    // Turns each sample about the origin of the field, with the angle in radians. A quarter turn,
    // pi / 2, takes (1000, 0) to (0, 1000). Results are rounded to whole millimetres, so many
    // small turns can add up to a slight drift.
    const double c = std::cos(aAngleRAD);
    const double s = std::sin(aAngleRAD);
    const std::int32_t count = SampleCount();
    for (std::int32_t i = 0; i < count; ++i) {
        RyufRawSample& sample = FStore.At(i);
        // Both coordinates are read before SetXY writes, because each new value needs both old
        // ones.
        const double x = sample.XinMM();
        const double y = sample.YinMM();
        sample.SetXY(roundToMM(c * x - s * y), roundToMM(s * x + c * y));
    }
    invalidatePositionCache();
}

void TyufTransponderData::TransposePositions(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aRotationDegrees)
{
    const std::int32_t count = SampleCount();
    for (std::int32_t i = 0; i < count; ++i) {
        RyufRawSample& sample = FStore.At(i);
        // A sample at exactly (0, 0) is left where it is, neither shifted nor turned. The slots
        // below follow the same rule.
        if (sample.XinMM() == 0 && sample.YinMM() == 0)
            continue;
        RyufFieldPosition p{sample.XinMM(), sample.YinMM()};
        // Shift first, then turn. Swapping the two steps would give different places.
        p.Transpose(aXinMM, aYinMM);
        p.Rotate(aRotationDegrees);
        sample.SetXY(p.XinMM, p.YinMM);
    }
    const std::int32_t slotCount = FIndex.Capacity();
    for (std::int32_t n = 0; n < slotCount; ++n) {
        // The 100 ms slots hold positions of their own and must move along with the samples. Slots
        // without storage have nothing to move.
        if (!FIndex.Slots().isAllocated(n))
            continue;
        RyufSampleIdx10Hz& slot = FIndex.Slot(n);
        const std::int32_t x = slot.XinMM, y = slot.YinMM;
        // cNoPositionInMM is a marker, not a coordinate. Shifting or turning it would make an
        // empty slot look like a real position.
        if ((x == 0 && y == 0) || x == cNoPositionInMM || y == cNoPositionInMM)
            continue;
        RyufFieldPosition p{x, y};
        p.Transpose(aXinMM, aYinMM);
        p.Rotate(aRotationDegrees);
        slot.XinMM = p.XinMM;
        slot.YinMM = p.YinMM;
    }
    invalidatePositionCache();
    if (FNotices)
        FNotices->NotifyItemChanged(this, itemTransponder, FTPid);
}

// ---- merge and split ----------------------------------------------------------------------------------------

void TyufTransponderData::AppendTransponderData(std::int32_t aTimeOffestInMS, TyufTransponderData* aTP,
                                                std::int32_t aTransposeRotate)
{
    if (!aTP || aTP == this)
        return;
    // Taken before anything is added: this transponder's own length limits what is accepted, and a
    // merge can't extend it.
    const std::int32_t duration = std::max(0, durationInMS());

    // position samples
    std::int32_t count = SampleCount();
    const std::int32_t other = aTP->SampleCount();
    FStore.SetCapacity(count + other);
    for (std::int32_t j = 0; j < other; ++j) {
        RyufRawSample s = aTP->Sample(j);
        const std::int64_t t = static_cast<std::int64_t>(s.TimeStampInMS()) + aTimeOffestInMS;
        // With duration 60000 and offset -5000, a sample at 3000 lands at -2000 and is dropped,
        // while one at 65000 lands on 60000 and is kept. Samples whose status is not ldsOK are
        // left behind.
        if (t < 0 || t > duration || s.getStatus() != ldsOK)
            continue;
        s.AddTimeInMS(aTimeOffestInMS);
        if (aTransposeRotate != 0)
            s.Rotate(aTransposeRotate);
        // Copies go behind the existing samples whatever their times, so the store may be out of
        // time order afterwards. SortSamplesOnTime puts it right.
        FStore.At(count++) = s;
    }
    FStore.SetCount(count);
    SetSampleIdx10HzCapacity(duration / 100 + 1);

    // heart rate
    const std::int32_t beats = aTP->HeartbeatCount();
    if (beats > 0) {
        std::int32_t h = FHeartRate.Count();
        FHeartRate.Samples().setCapacity(h + beats);
        // The heart-rate index has one slot per second: a duration of 60000 needs 61 slots. New
        // slots start at -1, meaning no sample.
        const std::int32_t seconds = duration / 1000 + 1;
        const std::int32_t old = FHeartRate.Index1Hz().capacity();
        if (old < seconds) {
            FHeartRate.Index1Hz().setCapacity(seconds);
            for (std::int32_t s = old; s < seconds; ++s)
                FHeartRate.Index1Hz().at(s) = -1;
        }
        for (std::int32_t j = 0; j < beats; ++j) {
            RyufHeartbeatSample s = aTP->HeartbeatSampleConst(j);
            const std::int64_t t = static_cast<std::int64_t>(s.TimeStampInMS()) + aTimeOffestInMS;
            if (t < 0 || t > duration)
                continue;
            s.AddTimeInMS(aTimeOffestInMS);
            FHeartRate.At(h) = s;
            FHeartRate.Index1Hz().at(static_cast<std::int32_t>(t / 1000)) = h;
            ++h;
        }
        FHeartRate.Samples().setCount(h);
    }

    // accelerometer and motion unit
    appendSensorSamples(FMotion.Accelerometer(), aTP->FMotion.Accelerometer(), aTimeOffestInMS, duration);
    appendSensorSamples(FMotion.MUCOAccelerometer(), aTP->FMotion.MUCOAccelerometer(), aTimeOffestInMS, duration);
    appendSensorSamples(FMotion.MUCOGyrometer(), aTP->FMotion.MUCOGyrometer(), aTimeOffestInMS, duration);
    appendSensorSamples(FMotion.MUCOMagnetometer(), aTP->FMotion.MUCOMagnetometer(), aTimeOffestInMS, duration);
    invalidatePositionCache();
}

TyufTransponderData* TyufTransponderData::SplitTransponderData(IjepProgress* progress, std::int32_t aTimeInMS)
{
    if (progress) {
        progress->updateCaption(QStringLiteral("Split Transponder data"));
        progress->updateMessage(FAthleteName);
        progress->updateDetails(QString());
        progress->Show();
        // Seven steps are announced and seven IncrementPosition calls follow on the full path.
        // Keep both in line when adding or removing a stage.
        progress->beginSection(7);
        progress->updateDetails(QStringLiteral("Find free AntennaID"));
    }
    IyufDatasetGroupServices* lookup = FDataSet ? FDataSet->GroupServices() : nullptr;
    std::uint16_t antenna = FAntenna1ID;
    // At most 6554 steps of 10 go round the 16-bit ids once.
    for (int step = 0; step < 6554; ++step) {
        // Candidates lie 10 apart and wrap at 16 bits, so 65530 is followed by 4. Without a lookup
        // the first candidate is taken.
        antenna = static_cast<std::uint16_t>(antenna + 10);
        if (!lookup || !lookup->GetTransponderByAtenna(antenna))
            break;
    }
    TyufTransponderData* created = FFactories ? FFactories->AddTransponder(antenna, nullptr, 0) : nullptr;
    // Up to here no data has been touched, so a failed creation leaves this transponder as it was.
    // The open progress section still has to be closed.
    if (!created || created == this) {
        if (progress)
            progress->endSection();
        return nullptr;
    }
    // Must run before the player id is cleared and the name changed below. The new transponder
    // takes over the player and the original name along with the earlier part of the data; this
    // one keeps the later part.
    created->AssignFromOther(this);

    if (FDBTransponder)
        FDBTransponder->SetPlrID(0);
    FPlayerID = 0;
    FAthleteName += QStringLiteral("Split");
    if (progress) {
        progress->IncrementPosition();
        progress->updateDetails(QStringLiteral("Split position data"));
    }
    moveFront(FStore.Storage(), created->FStore.Storage(), getSampleIndex(aTimeInMS));
    invalidatePositionCache();
    created->invalidatePositionCache();

    if (progress)
        progress->updateDetails(QStringLiteral("Split position Accelerometer data"));
    // Sensor stores are cut through their slot index, so the cut is only as fine as one slot. Time
    // 12345 gives slot 123 here and slot 12 for the heart rate.
    const std::int32_t slot = aTimeInMS / 100;
    moveFront(FMotion.Accelerometer().Samples, created->FMotion.Accelerometer().Samples, entryAt(FMotion.Accelerometer().Idx10Hz, slot));
    moveFront(FMotion.MUCOAccelerometer().Samples, created->FMotion.MUCOAccelerometer().Samples, entryAt(FMotion.MUCOAccelerometer().Idx10Hz, slot));
    moveFront(FMotion.MUCOGyrometer().Samples, created->FMotion.MUCOGyrometer().Samples, entryAt(FMotion.MUCOGyrometer().Idx10Hz, slot));
    moveFront(FMotion.MUCOMagnetometer().Samples, created->FMotion.MUCOMagnetometer().Samples,
              entryAt(FMotion.MUCOMagnetometer().Idx10Hz, slot));
    // The cut above reads the old indexes, so they may be rebuilt only after all moves. Both sides
    // need it, because samples left here have new numbers and the new transponder has no links
    // yet.
    for (TyufTransponderData* tp : {this, created}) {
        tp->rebuildAccelerometerIndexes();
        tp->rebuildMUCOAccelerometerIndexes();
        tp->rebuildMUCOGyrometerIndexes();
        tp->rebuildMUCOMagnetometerIndexes();
    }
    if (progress) {
        progress->IncrementPosition();
        progress->updateDetails(QStringLiteral("Split position heart rate data"));
    }
    moveFront(FHeartRate.Samples(), created->FHeartRate.Samples(), entryAt(FHeartRate.Index1Hz(), aTimeInMS / 1000));
    created->FHeartRate.SetFiltered(FHeartRate.Filtered());
    rebuildHeartbeatIndexes();
    created->rebuildHeartbeatIndexes();
    if (progress) {
        progress->IncrementPosition();
        progress->updateDetails(QStringLiteral("Recalculate indexes"));
        progress->IncrementPosition();
    }
    CalcFilteredAccelerometerData(0.8);
    created->CalcFilteredAccelerometerData(0.8);
    if (progress)
        progress->IncrementPosition();
    // Runs after every store has been split and the sensor indexes are in place, so both halves
    // are indexed from their final samples.
    rebuildIndexes(true);
    if (progress)
        progress->IncrementPosition();
    created->rebuildIndexes(true);
    if (progress) {
        progress->IncrementPosition();
        progress->endSection();
    }
    if (FNotices)
        FNotices->NotifyItemChanged(this, itemTransponder, FTPid);
    return created;
}

void TyufTransponderData::AssignFromOther(TyufTransponderData* aTP)
{
    if (!aTP || aTP == this)
        return;
    // Copies the athlete and the settings but no samples. Transponder and antenna ids are not
    // taken over, so both objects stay distinct.
    FRole = aTP->FRole;
    // Needs the new role, so it has to follow the assignment above.
    FPositions.SetIdentity(FTPid, FRole == roleBall);
    FPlayerRole = aTP->FPlayerRole;
    FAthleteName = aTP->FAthleteName;
    FExternalID = aTP->FExternalID;
    FSystemID = aTP->FSystemID;
    FPlayerID = aTP->GetPlayerID();
    FAthleteCategory = aTP->FAthleteCategory;
    FAthleteColor = aTP->FAthleteColor;
    FVisibleIn3D = aTP->FVisibleIn3D;
    FAthleteMaxHeartbeat = aTP->FAthleteMaxHeartbeat;
    FAthleteMaxSpeed = aTP->FAthleteMaxSpeed;
    FAthleteMaxAcceleration = aTP->FAthleteMaxAcceleration;
    FAthleteMaxDeceleration = aTP->FAthleteMaxDeceleration;
    FShirtNumber = aTP->FShirtNumber;
    FAthleteWeight = aTP->FAthleteWeight;
    FAthleteHeight = aTP->FAthleteHeight;
    FAthleteRecon = aTP->FAthleteRecon;
    FAthleteFTP = aTP->FAthleteFTP;
    FAthleteFTPtime = aTP->FAthleteFTPtime;
    FAthletePreferredArm = aTP->FAthletePreferredArm;
    FRemark = aTP->FRemark;
    FBadData = aTP->FBadData;
    FBadHB = aTP->FBadHB;
    FDataSource = aTP->FDataSource;
    FSpeedFrameInterval = aTP->FSpeedFrameInterval;
    SetPositionAlgorithm(aTP->PositionAlgorithm());
    FUseSensorSpeed = aTP->FUseSensorSpeed;
    FAccelFrameInterval = aTP->FAccelFrameInterval;
    FDeviceTypeSetting = aTP->FDeviceTypeSetting;
    // The database record, if there is one, receives the copied name, system id, maximum heart
    // rate, colour and player id so that it agrees with the fields.
    if (FDBTransponder) {
        FDBTransponder->SetAthleteName(FAthleteName);
        FDBTransponder->SetSystemID(FSystemID);
        FDBTransponder->SetMaxHB(FAthleteMaxHeartbeat);
        FDBTransponder->SetColor(FAthleteColor);
        FDBTransponder->SetPlrID(FPlayerID);
    }
}

// ---- inserting and sorting --------------------------------------------------------------------------------------

void TyufTransponderData::InsertRangeSamples(const std::vector<RyufRawSample>& Values)
{
    const std::int32_t k = static_cast<std::int32_t>(Values.size());
    if (k == 0)
        return;
    if (FNotices)
        FNotices->SetChanged(true);
    const std::int32_t count = SampleCount();
    // The first and last entries of Values define the time range to replace, so Values must be in
    // ascending time order.
    const std::int32_t firstTime = Values.front().TimeStampInMS();
    const std::int32_t lastTime = Values.back().TimeStampInMS();
    std::int32_t n = getSampleIndex(firstTime);
    std::int32_t newCount;
    // The new samples start at or after the end of the stored ones, so they are simply appended.
    // An empty store also comes here if the search returns -1.
    if (n == count - 1) {
        FStore.SetCapacity(count + k);
        for (std::int32_t i = 0; i < k; ++i)
            FStore.At(count + i) = Values[static_cast<std::size_t>(i)];
        newCount = count + k;
    } else {
        // Steps back until n is the last sample strictly before the range, or -1. With samples at
        // 0, 100, 200, 300, 400 and values at 150, 200, 250, n becomes 1.
        while (n >= 0 && FStore.Get(n).TimeStampInMS() >= firstTime)
            --n;
        std::int32_t b = std::max(n + 1, 0);
        while (b < count && FStore.Get(b).TimeStampInMS() <= lastTime)
            ++b;
        // The number of old samples inside the range, which the new ones replace. In the example b
        // is 3, so e is 1 and the new count is 5 + 3 - 1 = 7.
        const std::int32_t e = b - n - 1;
        // The samples behind the range are copied out first, since the new ones may be written
        // over them. In the example 300 and 400 return at positions 5 and 6.
        std::vector<RyufRawSample> tail;
        tail.reserve(static_cast<std::size_t>(count - b));
        for (std::int32_t i = b; i < count; ++i)
            tail.push_back(FStore.Get(i));
        newCount = count + k - e;
        if (newCount > FStore.Capacity())
            FStore.SetCapacity(newCount);
        for (std::int32_t i = 0; i < k; ++i)
            FStore.At(n + 1 + i) = Values[static_cast<std::size_t>(i)];
        for (std::size_t i = 0; i < tail.size(); ++i)
            FStore.At(n + 1 + k + static_cast<std::int32_t>(i)) = tail[i];
    }
    FStore.SetCount(newCount);
    FStore.SetCapacity(newCount);
    invalidatePositionCache();

    const std::int32_t needed = FStore.Get(newCount - 1).TimeStampInMS() / 100 + 1;
    if (FIndex.Capacity() < needed)
        SetSampleIdx10HzCapacity(needed);
    const std::int32_t slotCount = FIndex.Capacity();
    // Old links point to numbers that may have shifted, so they are cleared before relinking. A
    // slot that receives no sample then keeps -1.
    for (std::int32_t s = 0; s < slotCount; ++s)
        if (FIndex.Slots().isAllocated(s))
            FIndex.Slot(s).LastSampleIndex = -1;
    // Ascending order matters: the last sample in a slot overwrites earlier ones, which is what
    // LastSampleIndex stands for. Samples at 200 and 250 share slot 2, and the second is kept.
    for (std::int32_t i = 0; i < newCount; ++i) {
        const std::int32_t s = FStore.Get(i).TimeStampInMS() / 100;
        if (s < slotCount)
            FIndex.Slot(s).LastSampleIndex = i;
    }
}

void TyufTransponderData::SortSamplesOnTime()
{
    const std::int32_t count = SampleCount();
    // Gives back the spare room that AppendTransponderData reserves for samples it then drops.
    FStore.SetCapacity(count);
    std::vector<RyufRawSample> all;
    all.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        all.push_back(FStore.Get(i));
    // A stable sort keeps samples with equal times in their stored order, so after a merge this
    // transponder's own sample comes before the appended one.
    std::stable_sort(all.begin(), all.end(), [](const RyufRawSample& a, const RyufRawSample& b) {
        return a.TimeStampInMS() < b.TimeStampInMS();
    });
    for (std::int32_t i = 0; i < count; ++i)
        FStore.At(i) = all[static_cast<std::size_t>(i)];
}

// ---- export ------------------------------------------------------------------------------------------------------

void TyufTransponderData::exportRawPosition(QStringList& list, std::int32_t aBeginInMS, std::int32_t anEndInMS) const
{
    // Appends one line per sample to the list and leaves earlier entries in place. Samples are
    // written whatever their status.
    const std::int32_t first = getFirstSampleIndexAfter(aBeginInMS, anEndInMS - aBeginInMS);
    if (first < 0)
        return;
    const std::int32_t count = SampleCount();
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        // The end is exclusive here, unlike in ChangePositionStatus, so adjoining ranges can be
        // exported one after the other without repeating a sample at the shared limit.
        if (s.TimeStampInMS() >= anEndInMS)
            break;
        // Six fields separated by tabs: this transponder's antenna id, the sample's own antenna,
        // the time in ms, then x, y and z in mm.
        list.append(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                        .arg(FAntenna1ID)
                        .arg(s.Antenna())
                        .arg(s.TimeStampInMS())
                        .arg(s.XinMM())
                        .arg(s.YinMM())
                        .arg(s.ZinMM()));
    }
}

// ---- heart-rate marks ------------------------------------------------------------------------------

void TyufTransponderData::ChangeHeartbeatStatus(std::int32_t start, std::int32_t end, bool invalid)
{
    // Without heart-rate samples there is nothing to mark, so the session is not flagged as
    // changed and no notice goes out from here.
    if (FHeartRate.Count() <= 0)
        return;
    FHeartRate.SetInvalid(start, end, invalid);
    if (FNotices) {
        FNotices->SetChanged(true);
        FNotices->NotifyItemChanged(this, itemFilter, FTPid);
    }
}

void TyufTransponderData::InvalidateHeartbeat(std::int32_t start, std::int32_t end)
{
    ChangeHeartbeatStatus(start, end, true);
    // This notice is sent even when there are no heart-rate samples and ChangeHeartbeatStatus has
    // returned early.
    if (FNotices)
        FNotices->NotifyItemChanged(this, itemFilter, FTPid);
}

void TyufTransponderData::RestoreHeartbeat(std::int32_t start, std::int32_t end)
{
    ChangeHeartbeatStatus(start, end, false);
}

} // namespace yuf
