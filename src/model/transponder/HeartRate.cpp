// Heart-rate samples of a transponder: decoding, appending, smoothing, means, spike removal, user
// invalidation, the per-second index and the telemetry export.

#include "model/transponder/HeartRate.h"

#include "model/transponder/OrderedInsert.h"
#include "model/seams/DatasetSettings.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace yuf {

// ---- the record ---------------------------------------------------------------------------------------

double decodeHeartbeat(std::uint8_t type, std::uint16_t data, bool useTelemetryIDs)
{
    // The two low bits of the type do not affect the class. Without telemetry ids every sample is
    // read as class 60, whatever its type says.
    const std::uint8_t kind = useTelemetryIDs ? static_cast<std::uint8_t>(type & 0xFC) : 60;
    // Has to come before the switch: masking turns type 1 into 0, which would end in the default.
    // The data is a beat interval in milliseconds, so 750 gives 80.
    if (useTelemetryIDs && type == 1)
        return data == 0 ? 0.0 : 60000.0 / data;
    switch (kind) {
    // 61440 is 60 times 1024, so the interval counts in 1024ths of a second: 768 gives 80. An
    // interval of 0 means no rate and must not be divided by.
    case 60: return data == 0 ? 0.0 : 61440.0 / data;
    // The rate itself sits in the high byte and the low byte is ignored: 0x5000 gives 80.
    case 56: return static_cast<double>(data >> 8);
    case 252: return data == 0 ? 0.0 : 60000.0 / data;
    default: return 0;
    }
}

namespace {
// Must accept the same classes as the switch in decodeHeartbeat. It lets GetHeartbeat reject an
// unknown class before a spike mark could be returned as its rate.
bool knownHeartbeatClass(std::uint8_t type, bool useTelemetryIDs)
{
    if (!useTelemetryIDs || type == 1)
        return true;
    const std::uint8_t kind = static_cast<std::uint8_t>(type & 0xFC);
    return kind == 60 || kind == 56 || kind == 252;
}
} // namespace

// The user's mark is the sign of the stored time: 5000 becomes -5000 and back, and repeating a
// call changes nothing. A sample at time 0 cannot carry the mark.
void RyufHeartbeatSample::SetInvalid(bool v)
{
    const std::int32_t t = FTimestampInMS;
    if (v && t > 0)
        FTimestampInMS = -t;
    else if (!v && t < 0)
        FTimestampInMS = TimeStampInMS();
}

// Takes the time without its sign, so the copy starts out valid even when the source was marked by
// the user. The spike mark is copied.
void RyufHeartbeatSample::Assign(const RyufHeartbeatSample& other)
{
    FTimestampInMS = other.TimeStampInMS();
    TelemetryType = other.TelemetryType.load();
    TelemetryInvalid = other.TelemetryInvalid.load();
    TelemetryData = other.TelemetryData.load();
}

void RyufHeartbeatSample::AddTimeInMS(std::int32_t ms)
{
    // The mark is read first because it lives in the time that is about to be replaced.
    const bool invalid = Invalid();
    // The sum is formed in 64 bits and limited to 0 through INT32_MAX, so a large shift neither
    // wraps nor flips the sign that holds the mark. A marked sample moved down to 0 loses its
    // mark.
    const std::int64_t t = std::max<std::int64_t>(0, std::int64_t{TimeStampInMS()} + ms);
    const std::int32_t moved = static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX));
    FTimestampInMS = invalid ? -moved : moved;
}

double RyufHeartbeatSample::GetHeartbeat(bool useTelemetryIDs, bool showSpikes) const
{
    if (Invalid())
        return 0;
    if (!knownHeartbeatClass(TelemetryType, useTelemetryIDs))
        return 0;
    // The mark has three meanings: 0 is a good value, 1 a spike without a replacement, and other
    // values are the replacement rate written by RemoveSpikes. With showSpikes the recorded value
    // is decoded instead.
    const std::uint8_t mark = TelemetryInvalid;
    if (!showSpikes && mark != 0)
        return mark;
    return decodeHeartbeat(TelemetryType, TelemetryData, useTelemetryIDs);
}

void RyufHeartbeatSample::writeTo(BinaryWriter& w) const
{
    // Writes the stored time with its sign, so the user's mark survives saving. readFrom takes the
    // fields in this same order.
    w.i32(FTimestampInMS);
    w.u8(TelemetryType);
    w.u8(TelemetryInvalid);
    w.u16(TelemetryData);
}

RyufHeartbeatSample RyufHeartbeatSample::readFrom(BinaryReader& r)
{
    r.need(cHeartbeatSampleSize, "heart-rate sample");
    RyufHeartbeatSample s;
    s.FTimestampInMS = r.i32();
    s.TelemetryType = r.u8();
    s.TelemetryInvalid = r.u8();
    s.TelemetryData = r.u16();
    return s;
}

// ---- dataset settings -----------------------------------------------------------------------------------

bool TyufHeartRateStore::useTelemetryIDs() const
{
    return FSettings && FSettings->UseTelemetryIDs();
}

bool TyufHeartRateStore::showSpikes() const
{
    return FSettings && FSettings->ShowHBSpikes();
}

std::int32_t TyufHeartRateStore::interval() const
{
    // Without settings the interval is 0; Frequency then gives 0 for lack of a window, and Value
    // because its weights are 0 too.
    return FSettings ? FSettings->HeartbeatInterval() : 0;
}

// ---- store ------------------------------------------------------------------------------------------------

std::int32_t TyufHeartRateStore::Locate(std::int32_t key) const
{
    // Index of the last sample at or before key. Empty storage and a key before the first sample
    // also give 0, so callers have to check the count and the times themselves. User marks do not
    // disturb the search, as it compares times without their sign.
    const std::int32_t count = FSamples.count();
    if (count <= 0 || key < FSamples.get(0).TimeStampInMS())
        return 0;
    std::int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (FSamples.get(mid).TimeStampInMS() <= key) {
            if (mid == count - 1 || key < FSamples.get(mid + 1).TimeStampInMS())
                return mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return 0;
}

void TyufHeartRateStore::Store(const RyufHeartbeatSample& sample, TyufRankedSharedMutex& moveLock)
{
    const std::int32_t count = FSamples.count();
    while (FSamples.capacity() < count + 1)
        FSamples.setCapacity(FSamples.capacity() + cHeartbeatCapacityStep);
    const std::int32_t t = sample.TimeStampInMS();
    const std::int32_t second = t / 1000;
    // The index needs an entry for the sample's second before either path below writes to it.
    while (FIdx1Hz.capacity() - 1 < second)
        FIdx1Hz.setCapacity(FIdx1Hz.capacity() + cHeartbeatIdx1HzCapacityStep);

    const std::int32_t lastTime = count > 0 ? FSamples.get(count - 1).TimeStampInMS() : -1;
    // The usual case appends without taking moveLock, since no stored sample moves. An equal time
    // also lands here and goes behind the existing one.
    if (t >= lastTime) {
        FSamples.at(count) = sample;
        // A later sample in the same second overwrites the entry, so it points to the last one.
        // The count is raised after sample and index are in place.
        FIdx1Hz.at(second) = count;
        FSamples.setCount(count + 1);
        return;
    }
    // Older than the newest stored sample: put it in order, so that every search stays valid.
    std::lock_guard<TyufRankedSharedMutex> lock(moveLock);
    auto timeOf = [this](std::int32_t i) { return FSamples.get(i).TimeStampInMS(); };
    const std::int32_t p = orderedInsertPosition(FSamples, count, t, timeOf);
    insertIntoStore(FSamples, count, p, sample);
    // The samples from p on moved up by one, so the index entries from this second to that of the
    // newest sample have to follow. The upper second is held within the index.
    followInsertion(second, std::min(lastTime / 1000, FIdx1Hz.capacity() - 1), p, false,
                    [this](std::int32_t k) -> TyufRelaxed<std::int32_t>& { return FIdx1Hz.at(k); });
    FSamples.setCount(count + 1);
}

void TyufHeartRateStore::Add(std::int32_t t, std::int32_t interval, std::uint8_t type, TyufRankedSharedMutex& moveLock)
{
    // A negative time would read as a user mark.
    if (t < 0)
        return;
    Store(RyufHeartbeatSample::Make(t, type, static_cast<std::uint16_t>(interval)), moveLock);
}

// Turns a reported rate into one beat interval and chains it to the last sample, so that frequent
// reports do not produce overlapping beats.
void TyufHeartRateStore::AddBPM(std::int32_t t, std::uint16_t bpm, std::uint8_t type, TyufRankedSharedMutex& moveLock)
{
    if (bpm < 30 || bpm > 250)
        return;
    const std::int32_t count = FSamples.count();
    std::int64_t b = 0;
    if (count > 0) {
        const RyufHeartbeatSample& last = FSamples.get(count - 1);
        // End of the last stored beat, taking its data as milliseconds. A report up to that moment
        // is already covered and is dropped.
        b = std::int64_t{last.TimeStampInMS()} + last.TelemetryData;
    }
    if (t <= b)
        return;
    const double interval = 60000.0 / bpm;
    // A last beat at 10000 with 750 ms ends at 10750. At 80 per minute a report at 11000 is stored
    // at 10750, closing the gap, while one at 12000 is more than an interval later and keeps its
    // own time. The cast fits because b is below t here.
    const std::int32_t time = t > b + interval ? t : static_cast<std::int32_t>(b);
    Add(time, static_cast<std::int32_t>(Round(interval)), type, moveLock);
}

void TyufHeartRateStore::Clear(std::int32_t n)
{
    FSamples.clear();
    FSamples.setCapacity(std::max(0, n));
}

void TyufHeartRateStore::FinalizeImport()
{
    FSamples.setCapacity(FSamples.count());
}

double TyufHeartRateStore::RawValue(std::int32_t i) const
{
    const RyufHeartbeatSample& s = FSamples.get(i);
    // Ignores the user's mark and the spike mark, so RemoveSpikes judges the recorded values even
    // when it ran before.
    return decodeHeartbeat(s.TelemetryType, s.TelemetryData, useTelemetryIDs());
}

// ---- reading heart rates ------------------------------------------------------------------------------------

double TyufHeartRateStore::Value(std::int32_t t, bool showSpikes, TyufHeartRateMemo* memo) const
{
    std::int32_t count = 0;
    if (!memo)
        count = FSamples.count();
    else if ((count = memo->FCount) < 0)
        count = memo->FCount = FSamples.count();
    if (t < 0 || count <= 0)
        return 0;
    const bool ids = useTelemetryIDs();
    const std::int32_t hi = interval();
    // Time and value of sample i, from the memo when there is one.
    const auto remembered = [&](std::int32_t i) -> const TyufHeartRateMemo::Entry& {
        // Each sample has one possible place, by its index modulo the table size, and samples
        // sharing a place replace each other. An entry counts only if run, index and both settings
        // match, so a new run number outdates the table without clearing it.
        TyufHeartRateMemo::Entry& e = memo->FEntries[static_cast<std::uint32_t>(i) % TyufHeartRateMemo::cEntries];
        if (e.run != memo->FRun || e.i != i || e.ids != ids || e.showSpikes != showSpikes) {
            const RyufHeartbeatSample& s = FSamples.get(i);
            e = {memo->FRun, i, s.TimeStampInMS(), ids, showSpikes, s.GetHeartbeat(ids, showSpikes)};
        }
        return e;
    };
    const auto timeOf = [&](std::int32_t i) { return memo ? remembered(i).time : FSamples.get(i).TimeStampInMS(); };
    const auto valueOf = [&](std::int32_t i) {
        return memo ? remembered(i).value : FSamples.get(i).GetHeartbeat(ids, showSpikes);
    };
    double result = 0;
    const std::int32_t lastTime = timeOf(count - 1);
    if (t >= lastTime) {
        // At or after the newest sample its own value holds, unsmoothed, for less than one
        // interval: with an interval of 2000 and a last time of 60000, up to 61999.
        if (std::int64_t{t} < std::int64_t{lastTime} + hi)
            result = valueOf(count - 1);
    } else {
        const std::int32_t idxCapacity = FIdx1Hz.capacity();
        // Starts at the second where the window ends and walks down over empty entries, no further
        // than the second where it begins.
        std::int32_t slot = std::min((t + hi) / 1000, idxCapacity - 1);
        while (slot >= 0 && FIdx1Hz.get(slot) == -1 && (t - hi) / 1000 < slot)
            --slot;
        if (slot < 0)
            return 0;
        std::int32_t start = FIdx1Hz.get(slot);
        // An entry may be empty or lie beyond the count in use, so it is brought into range first.
        start = start < 0 ? 0 : std::min(start, count - 1);
        // The entry need not be the window's first sample, because Store leaves the last one of a
        // second there. Stepping back picks up the earlier ones.
        while (start > 0 && timeOf(start - 1) > t - hi)
            --start;
        double sumW = 0, sumWv = 0;
        for (std::int32_t i = start; i < count; ++i) {
            const std::int32_t time = timeOf(i);
            if (time >= t + hi)
                break;
            const double v = valueOf(i);
            if (v >= cMinPlausibleHeartbeat && v < cMaxPlausibleHeartbeat) {
                const double w = FSettings ? FSettings->getHeartbeatWeight(t - time) : 0.0;
                sumW += w;
                // Summing w / v averages the beat intervals rather than the rates: 60 and 120 with
                // equal weights give 2 / (1/60 + 1/120) = 80, not 90.
                sumWv += w / v;
            }
        }
        result = sumW > 0 && sumWv > 0 ? sumW / sumWv : 0;
    }
    // Applies to the unsmoothed newest value as well, which has not been checked until here.
    if (result < cMinPlausibleHeartbeat || result > cMaxPlausibleHeartbeat)
        return 0;
    return result;
}

double TyufHeartRateStore::Frequency(std::int32_t t) const
{
    const std::int32_t count = FSamples.count();
    const std::int32_t hi = interval();
    if (count <= 0 || hi <= 0)
        return 0;
    const bool ids = useTelemetryIDs();
    const bool spikes = showSpikes();
    std::int32_t n = 0;
    for (std::int32_t i = Locate(t - hi); i < count; ++i) {
        const RyufHeartbeatSample& s = FSamples.get(i);
        const std::int32_t time = s.TimeStampInMS();
        if (time >= t + hi)
            break;
        // Locate gives the last sample at or before the window's start, which lies outside the
        // open window.
        if (time <= t - hi)
            continue;
        const double v = s.GetHeartbeat(ids, spikes);
        if (v >= cMinPlausibleHeartbeat && v < cMaxPlausibleHeartbeat)
            ++n;
    }
    // Samples per second over a window of twice the interval: 20 samples with an interval of 5000
    // give 2.
    return n > 0 ? n * 1000.0 / (2.0 * hi) : 0;
}

// Unweighted harmonic mean over start up to but not including end: 100 and 150 give 120. A single
// plausible value is not enough and gives 0.
double TyufHeartRateStore::Average(std::int32_t start, std::int32_t end) const
{
    const std::int32_t count = FSamples.count();
    if (start < 0 || end < start || count <= 0)
        return 0;
    const bool ids = useTelemetryIDs();
    const bool spikes = showSpikes();
    std::int32_t n = 0;
    double sumInv = 0;
    for (std::int32_t i = Locate(start); i < count; ++i) {
        const RyufHeartbeatSample& s = FSamples.get(i);
        const std::int32_t time = s.TimeStampInMS();
        if (time >= end)
            break;
        if (time < start)
            continue;
        const double v = s.GetHeartbeat(ids, spikes);
        if (v >= cMinPlausibleHeartbeat && v < cMaxPlausibleHeartbeat) {
            ++n;
            sumInv += 1.0 / v;
        }
    }
    return n >= 2 ? n / sumInv : 0;
}

// Searches for the highest smoothed rate inside a stretch of seconds that stays steady, so that a
// short jump is not taken for the maximum. When it returns false, timeOfMax holds start and maxBpm
// is untouched.
bool TyufHeartRateStore::Max(std::int32_t start, std::int32_t end, std::int32_t duration, std::int32_t minIntervalS,
                             double maxPeakDiff, std::int32_t& timeOfMax, std::int32_t& maxBpm) const
{
    timeOfMax = start;
    double best = 0;
    // A start before the session scans from its first second.
    const std::int32_t s0 = std::max(0, start / 1000);
    const std::int32_t s1 = std::min(end / 1000, duration / 1000);
    const std::int32_t L = std::max(0, minIntervalS);
    // The range must be longer than the required stretch, otherwise no window fits.
    if (s1 - L <= s0)
        return false;
    // Each second's smoothed heart rate, computed once.
    std::vector<double> hr(static_cast<std::size_t>(s1 - s0 + 1));
    for (std::int32_t k = s0; k <= s1; ++k)
        hr[static_cast<std::size_t>(k - s0)] = Value(k * 1000, false);
    for (std::int32_t s = s0; s < s1 - L; ++s) {
        double lo = hr[static_cast<std::size_t>(s - s0)];
        double high = lo;
        std::int32_t highSecond = s;
        for (std::int32_t k = s + 1; k <= s + L; ++k) {
            const double v = hr[static_cast<std::size_t>(k - s0)];
            lo = std::min(lo, v);
            if (v > high) {
                high = v;
                highSecond = k;
            }
        }
        // With a limit of 10, the seconds 170, 172, 171 spread by 2 and offer 172. A second
        // without a rate counts as 0 and so rules out the windows containing it when the spread
        // reaches the limit. Of equal maxima the earliest stays.
        if (maxPeakDiff > high - lo && high > best) {
            best = high;
            timeOfMax = highSecond * 1000;
            maxBpm = static_cast<std::int32_t>(Round(high));
        }
    }
    return best != 0;
}

// ---- user marks and spike removal ---------------------------------------------------------------------------

void TyufHeartRateStore::SetInvalid(std::int32_t start, std::int32_t end, bool invalid)
{
    const std::int32_t count = FSamples.count();
    if (count <= 0)
        return;
    // Begins with the last sample at or before start, so the one in force at that moment is
    // included; end is exclusive.
    for (std::int32_t i = Locate(start); i < count; ++i) {
        RyufHeartbeatSample& s = FSamples.at(i);
        if (s.TimeStampInMS() >= end)
            break;
        s.SetInvalid(invalid);
    }
}

void TyufHeartRateStore::RemoveSpikes()
{
    const std::int32_t count = FSamples.count();
    if (count < 2)
        return;
    std::vector<double> v(static_cast<std::size_t>(count));
    // Decoded once up front, because the passes below jump back and read the same values
    // repeatedly.
    for (std::int32_t i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] = RawValue(i);
    auto val = [&v](std::int32_t i) { return v[static_cast<std::size_t>(i)]; };
    auto inRange = [](double x) { return x >= 40 && x <= 230; };
    auto similar = [](double a, double b) { return std::abs(a - b) <= 10; };
    auto mark = [this](std::int32_t i) -> TyufRelaxed<std::uint8_t>& { return FSamples.at(i).TelemetryInvalid; };

    // First pass: mark the values that do not belong to a run of similar values.
    double prev = val(0);
    // Locked means a trusted level was found. lastGood is the last accepted index, run counts
    // similar values in a row before the lock, and misses counts the rejected ones.
    bool locked = false;
    std::int32_t lastGood = -1, run = 0, runStart = 0, misses = 0;
    if (!inRange(val(0)))
        mark(0) = 1;
    // The backward jumps always leave some progress; the guard only protects against a loop.
    std::int64_t guard = std::int64_t{count} * 64 + 1024;
    for (std::int32_t i = 1; i < count && guard > 0; ++i, --guard) {
        const double cur = val(i);
        if (!inRange(cur)) {
            mark(i) = 1;
            // prev stays as it was, so the next value is compared with the level before the
            // implausible one.
            ++misses;
            continue;
        }
        if (similar(prev, cur)) {
            if (locked) {
                // Back at the known level, what lay between is a spike: in 120, 121, 180, 122 the
                // 180 is marked once 122 matches 121.
                for (std::int32_t j = lastGood + 1; j <= i - 1; ++j)
                    mark(j) = 1;
                mark(i) = 0;
                lastGood = i;
                misses = 0;
                run = 0;
            } else {
                if (run == 0)
                    runStart = i;
                ++run;
                // Six similar steps establish the level. Values before the run are then judged by
                // their distance from the current one.
                if (run > 5) {
                    locked = true;
                    for (std::int32_t j = lastGood + 1; j <= runStart - 1; ++j)
                        mark(j) = similar(val(j), cur) ? 0 : 1;
                    lastGood = i;
                }
            }
            prev = cur;
        } else if (locked) {
            ++misses;
            if (misses > 10) {
                // After more than ten misses the level itself may have changed. The scan returns
                // to the first of them, if they were consecutive, and tries to build a new run: at
                // i = 30 with 11 misses it goes back to 20.
                i = std::max(0, i - misses + 1);
                locked = false;
                prev = val(i);
                misses = 0;
            }
        } else {
            ++misses;
            // The run broke before it could lock, so its values are marked: with run = 3 at i = 10
            // these are 7, 8 and 9.
            for (std::int32_t j = std::max(0, i - run); j <= i - 1; ++j)
                mark(j) = 1;
            run = 0;
            if (misses > 5) {
                // prev does not move on dissimilar values, so without a new reference the search
                // could stay tied to one bad value. At i = 12 it takes value 7 and goes on with 8.
                i = std::max(0, i - 5);
                prev = val(i);
                misses = 0;
            }
        }
    }

    // Second pass: replace each run of spikes by the line between its plausible neighbours.
    std::int32_t i = 0;
    while (i < count) {
        // Only 1 is an open spike; replaced samples carry their rate here and are passed over.
        if (mark(i) != 1) {
            ++i;
            continue;
        }
        const std::int32_t before = i - 1;
        std::int32_t next = i;
        bool reachedEnd = false;
        for (;;) {
            while (next < count && mark(next) == 1)
                ++next;
            if (next == count) {
                reachedEnd = true;
                break;
            }
            const std::int32_t after = next;
            // Spikes at the very start have no good value before them and take the one after,
            // which gives a flat line.
            const double a = before >= 0 ? val(before) : val(after);
            const double b = val(after);
            // Allows 10 per replaced sample. With 100 before two spikes, 115 after them is
            // accepted and the spikes become 105 and 110; 130 exceeds 20, is marked too and the
            // gap grows.
            if (std::abs(b - a) > (after - before - 1) * 10.0) {
                mark(after) = 1;
                next = after + 1;
                continue;
            }
            for (std::int32_t k = before + 1; k <= after - 1; ++k) {
                const double r = a + (b - a) * (k - before) / (after - before);
                // The replacement goes into the mark, limited to its byte, and the recorded data
                // stays unchanged.
                mark(k) = static_cast<std::uint8_t>(std::clamp<std::int64_t>(Round(r), 0, 255));
            }
            i = after + 1;
            break;
        }
        // Spikes reaching the last sample have no right neighbour and keep the mark 1.
        if (reachedEnd)
            break;
    }
    FFiltered = true;
}

void TyufHeartRateStore::ForceSwissTiming()
{
    const std::int32_t count = FSamples.count();
    for (std::int32_t i = 0; i < count; ++i) {
        RyufHeartbeatSample& s = FSamples.at(i);
        const std::uint8_t type = s.TelemetryType;
        if (type >= 60 && type <= 63)
            s.TelemetryType = static_cast<std::uint8_t>((type & 0x0C) | 0x38);
        // RemoveSpikes does not reset old marks, so replacement values of an earlier pass must be
        // cleared before it runs.
        s.TelemetryInvalid = 0;
    }
    RemoveSpikes();
}

void TyufHeartRateStore::RebuildIndex(std::int32_t duration)
{
    // Walking the samples from the last down to the second, each sample b claims the seconds from
    // its predecessor's second to its own; worked out on plain arrays, then stored.
    const std::int32_t capacity = std::max(0, duration) / 1000 + 1;
    const std::int32_t count = FSamples.count();
    std::vector<std::int32_t> second;
    second.reserve(static_cast<std::size_t>(std::max(0, count)));
    FSamples.forEachRun(0, count, [&](const RyufHeartbeatSample* p, std::int32_t n) {
        // A run without storage arrives as a null pointer and stands for fill values.
        for (std::int32_t i = 0; i < n; ++i)
            second.push_back((p ? p[i] : FSamples.fillValue()).TimeStampInMS() / 1000);
    });
    std::vector<std::int32_t> index(static_cast<std::size_t>(capacity), -1);
    // Going downwards lets the earlier sample win. Sample seconds 0, 2, 2, 5 give the entries 1,
    // 1, 1, 3, 3, 3. Seconds no sample claims stay at -1, which Value skips.
    for (std::int32_t b = count - 1; b >= 1; --b) {
        // Samples beyond the duration are cut off at the last index entry.
        const std::int32_t to = std::min(second[static_cast<std::size_t>(b)], capacity - 1);
        for (std::int32_t s = second[static_cast<std::size_t>(b - 1)]; s <= to; ++s)
            index[static_cast<std::size_t>(s)] = b;
    }
    FIdx1Hz.setCapacity(capacity);
    for (std::int32_t s = 0; s < capacity; ++s)
        FIdx1Hz.at(s) = index[static_cast<std::size_t>(s)];
}

// One entry per sample, the rounded rate followed by two semicolons. Samples marked invalid are
// kept and appear as 0, so the list still has an entry for each sample walked.
void TyufHeartRateStore::ExportRaw(QStringList& list, std::int32_t begin, std::int32_t end) const
{
    const std::int32_t count = FSamples.count();
    if (count <= 0)
        return;
    const bool ids = useTelemetryIDs();
    const bool spikes = showSpikes();
    for (std::int32_t i = Locate(begin); i < count; ++i) {
        const RyufHeartbeatSample& s = FSamples.get(i);
        if (s.TimeStampInMS() >= end)
            break;
        list.append(QString::number(Round(s.GetHeartbeat(ids, spikes))) + QStringLiteral(";;"));
    }
}

} // namespace yuf
