// Accelerometer, motion-unit and IMU samples of a transponder: appending with the 100 ms indexes,
// the live and batch gravity filters, the windowed accelerometer figures, the axis readers and the
// index rebuilds.

#include "model/transponder/MotionSensors.h"

#include "model/transponder/OrderedInsert.h"
#include "model/seams/DatasetSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace yuf {

// Raw samples enter through the Add methods, which store them in time order and extend a 100 ms
// index; accelerometer samples also step a low-pass gravity filter. Only the filter's state every
// 32 samples is kept, so gravity-free values are worked out on demand by stepping on from the
// nearest earlier checkpoint. The windowed figures find their first sample by search or cursor and
// average with the settings' weights, while the axis readers start from the index. Samples must be
// in time order and checkpoints must match them, so a late insertion refilters from the checkpoint
// before it.
double RyufAccelerometerFiltered::GetAcceleration() const
{
    // Widened to double first, so the squares and their sum are not rounded to float.
    const double x = XAcceleration, y = YAcceleration, z = ZAcceleration;
    return std::sqrt(x * x + y * y + z * z);
}

namespace {

// Sample i with time(i) <= key and either i the last sample or key < time(i+1); -1 when key lies
// before the first sample or there are no samples.
template <typename TimeOf>
std::int32_t searchAtOrBefore(std::int32_t count, std::int32_t key, TimeOf timeOf)
{
    // Past this guard sample 0 is at or before the key, so with times in order the loop is certain
    // to find its sample.
    if (count <= 0 || key < timeOf(0))
        return -1;
    std::int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (timeOf(mid) <= key) {
            // Testing for the last sample first keeps timeOf(mid + 1) inside the count. Among
            // equal times the last one wins: for times 0, 40, 40, 90 and key 40, mid 1 fails
            // because sample 2 is also at 40, and mid 2 is returned.
            if (mid == count - 1 || key < timeOf(mid + 1))
                return mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

// Appends (or, when older than the newest sample, inserts in order) one sample and keeps the
// 100 ms index: skipped slots before the new slot point at the previous sample. afterWrite(p,
// newCount, inserted) runs once the sample is at p and before the new count is published.
template <typename T, typename AfterWrite>
void addIndexedSample(TyufIndexedSensorStore<T>& st, std::int32_t t, const T& sample, TyufRankedSharedMutex& moveLock,
                      AfterWrite afterWrite)
{
    const std::int32_t count = st.Samples.count();
    // One sample is added per call, so a single growth step is enough here, unlike for the index
    // below.
    if (count >= st.Samples.capacity())
        st.Samples.setCapacity(st.Samples.capacity() + cSensorCapacityStep);
    const std::int32_t s = t / 100;
    // A gap in time can skip more slots than one growth step holds (25000 slots cover 2500 s),
    // hence a loop.
    while (s >= st.Idx10Hz.capacity())
        st.Idx10Hz.setCapacity(st.Idx10Hz.capacity() + cSensorIdx10HzCapacityStep);
    // With an empty store the -1 sends every t from 0 up to the append branch; the callers have
    // already turned negative times away.
    const std::int32_t lastTime = count > 0 ? st.Samples.get(count - 1).TimeStampInMS() : -1;
    // A sample with the same time as the newest is appended after it, so equal times stay in order
    // of arrival.
    if (t >= lastTime) {
        st.Samples.at(count) = sample;
        afterWrite(count, count + 1, false);
        // Every skipped slot, also a single one, points at the previous sample.
        for (std::int32_t k = std::max(0, st.Idx10HzLast + 1); k <= s - 1; ++k)
            st.Idx10Hz.at(k) = count - 1;
        // Example: with last slot 2 and sample 7 arriving at 530 ms, the loop above sets slots 3
        // and 4 to 6, and slot 5 then gets 7.
        st.Idx10HzLast = std::max(st.Idx10HzLast, s);
        // A further sample in the same 100 ms overwrites the entry, so while appending a slot
        // names the newest sample in it.
        st.Idx10Hz.at(s) = count;
        st.Samples.setCount(count + 1);
        return;
    }
    // Only this branch shifts samples that readers may be looking at; an append leaves the
    // published ones untouched and needs no lock.
    std::lock_guard<TyufRankedSharedMutex> lock(moveLock);
    auto timeOf = [&st](std::int32_t i) { return st.Samples.get(i).TimeStampInMS(); };
    const std::int32_t p = orderedInsertPosition(st.Samples, count, t, timeOf);
    insertIntoStore(st.Samples, count, p, sample);
    // The new count is handed over because the store still reports the old one, and the filter has
    // to run through the last shifted sample.
    afterWrite(p, count + 1, true);
    // Index entries must follow the samples that moved up by one. The upper bound keeps the walk
    // within slots that were both written and allocated.
    followInsertion(s, std::min(st.Idx10HzLast, st.Idx10Hz.capacity() - 1), p, true,
                    [&st](std::int32_t k) -> TyufRelaxed<std::int32_t>& { return st.Idx10Hz.at(k); });
    st.Samples.setCount(count + 1);
}

// Builds the index anew from neighbouring pairs of samples: each pair fills the slots from the
// earlier one's time to the later one's with the later one's index. Slots no pair reaches stay at
// -1.
template <typename T>
void rebuildSensorIndex(TyufIndexedSensorStore<T>& st, std::int32_t duration)
{
    // A negative duration counts as 0, so there is at least one slot; a duration of 250 ms gives
    // slots 0 to 2.
    const std::int32_t capacity = std::max(0, duration) / 100 + 1;
    st.Idx10Hz.setCapacity(capacity);
    for (std::int32_t k = 0; k < capacity; ++k)
        st.Idx10Hz.at(k) = -1;
    const std::int32_t count = st.Samples.count();
    // Going from newest to oldest lets earlier pairs overwrite later ones where they share a slot.
    // For times 0, 40, 250, sample 2 first fills slots 0 to 2, then sample 1 takes slot 0, leaving
    // 1, 2, 2.
    for (std::int32_t b = count - 1; b >= 1; --b) {
        const std::int32_t from = st.Samples.get(b - 1).TimeStampInMS() / 100;
        // Samples later than the duration are cut to the last slot; when both of a pair lie beyond
        // it, the inner loop does not run.
        const std::int32_t to = std::min(st.Samples.get(b).TimeStampInMS() / 100, capacity - 1);
        for (std::int32_t k = from; k <= to; ++k)
            st.Idx10Hz.at(k) = b;
    }
}

// Value of one axis at t from a store and its index (see the class notes).
template <typename T, typename ValueOf>
double sensorAxisAt(const TyufIndexedSensorStore<T>& st, std::int32_t t, ValueOf valueOf)
{
    // Needed before the division, which rounds towards zero: -50 / 100 would give slot 0.
    if (t < 0)
        return 0;
    const std::int32_t slot = t / 100;
    if (slot >= st.Idx10Hz.capacity())
        return 0;
    std::int32_t i = st.Idx10Hz.get(slot);
    if (i < 0)
        return 0;
    const std::int32_t count = st.Samples.count();
    // The walk only goes forward from the slot's sample, so samples before that entry are not
    // considered.
    while (i < count && st.Samples.get(i).TimeStampInMS() < t)
        ++i;
    // Also covers a slot that already names a sample whose count is not yet published: i then
    // equals the count and the result is 0.
    return i < count ? valueOf(st.Samples.get(i)) : 0.0;
}

} // namespace

// ---- appending ---------------------------------------------------------------------------------------------

void TyufMotionSensors::AddAccelerometerSample(std::int32_t t, std::int8_t x, std::int8_t y, std::int8_t z, bool amt8G,
                                               TyufRankedSharedMutex& moveLock)
{
    // A negative time would give a negative index slot.
    if (t < 0)
        return;
    RyufAccelerometerSample sample;
    sample.SetData(t, x, y, z, amt8G);
    // The filter runs while the sample is written but not yet counted. An insertion changes the
    // gravity of every later sample, so those are filtered again; an append needs just one step.
    addIndexedSample(FAccelerometer, t, sample, moveLock, [this](std::int32_t p, std::int32_t newCount, bool inserted) {
        if (inserted)
            refilterAccelerometerFrom(p, newCount);
        else
            FilterAccelerometerData(p);
    });
}

// Motion-unit samples go through the same ordering and indexing as accelerometer samples, but have
// no gravity filter, so the callback is empty. A type without a store is ignored.
void TyufMotionSensors::AddMUCOSample(TyufSensorType type, std::int32_t t, std::int8_t x, std::int8_t y, std::int8_t z,
                                      TyufRankedSharedMutex& moveLock)
{
    TyufIndexedSensorStore<RyufMUCOSample>* st = MUCOStore(type);
    if (!st || t < 0)
        return;
    RyufMUCOSample sample;
    sample.SetData(t, x, y, z, type);
    addIndexedSample(*st, t, sample, moveLock, [](std::int32_t, std::int32_t, bool) {});
}

TyufIndexedSensorStore<RyufMUCOSample>* TyufMotionSensors::MUCOStore(TyufSensorType type)
{
    switch (type) {
    case mucoAccelerator: return &FMUCOAccelerometer;
    case mocuGyrometer: return &FMUCOGyrometer;
    case mocuMagnetometer: return &FMUCOMagnetometer;
    default: return nullptr;
    }
}

// ---- gravity filter -------------------------------------------------------------------------------------

namespace {

using gravity::cAxisInG;
using gravity::pulled;

// The three axes of a sample in g (as GetAccelValue gives them).
struct Axes {
    double x, y, z;
    explicit Axes(const RyufAccelerometerSample& raw)
    {
        // The pointer is set on the entry for byte 0, so negative bytes index backwards from it.
        // In the 2 g range byte 56 reads entry 184, which is 1.0; in the 8 g range byte -14 reads
        // entry 370, which is -1.0.
        const double* range = cAxisInG.data() + (raw.GetAccelmeterType() == amt8G ? 384 : 128);
        x = range[raw.FXAcceleration];
        y = range[raw.FYAcceleration];
        z = range[raw.FZAcceleration];
    }
};

// One step of the filter: the first sample starts the gravity, every sample then pulls it by 1 - a.
void gravityStep(RyufAccelerometerFilteringData& g, const Axes& s, bool first)
{
    const double sx = s.x, sy = s.y, sz = s.z;
    // Without this start the gravity would climb from zero: at a steady 1 g and weight 0.8 it
    // would read 0.2, then 0.36. It also discards whatever state was there, so filtering again
    // from sample 0 does not depend on the past.
    if (first) {
        g.GravityX = sx;
        g.GravityY = sy;
        g.GravityZ = sz;
    }
    const double a = g.Alpha;
    g.GravityX = pulled(a, g.GravityX, sx);
    g.GravityY = pulled(a, g.GravityY, sy);
    g.GravityZ = pulled(a, g.GravityZ, sz);
}

// For callers that need the axes just for the step; filteredWindow converts them itself because it
// uses them twice.
void gravityStep(RyufAccelerometerFilteringData& g, const RyufAccelerometerSample& raw, bool first)
{
    gravityStep(g, Axes(raw), first);
}

// The sample without the (unit) gravity, after the step for it.
RyufAccelerometerFiltered withoutGravity(const RyufAccelerometerFilteringData& g, const RyufAccelerometerSample& raw,
                                         const Axes& s)
{
    const double sx = s.x, sy = s.y, sz = s.z;
    const double m = std::sqrt(g.GravityX * g.GravityX + g.GravityY * g.GravityY + g.GravityZ * g.GravityZ);
    // A gravity of almost no length has no usable direction and would divide by zero, so it is
    // then subtracted as it is.
    const double scale = std::abs(m) < 1e-5 ? 1.0 : 1.0 / m;
    RyufAccelerometerFiltered f;
    f.TimeStampInMS = raw.TimeStampInMS();
    // Only the direction of gravity is used, with length 1. A sample of (0, 0, 1.02) with equal
    // gravity leaves 0.02 on z, not 0.
    f.XAcceleration = static_cast<float>(sx - g.GravityX * scale);
    f.YAcceleration = static_cast<float>(sy - g.GravityY * scale);
    f.ZAcceleration = static_cast<float>(sz - g.GravityZ * scale);
    // The length before scaling, so calcLowPassGrav sees the filter's own value.
    f.LowPassGrav = m;
    return f;
}

} // namespace

// Must be called for consecutive samples, since the shared state has to be the gravity after
// sample i - 1.
void TyufMotionSensors::FilterAccelerometerData(std::int32_t i)
{
    if (i % cGravityStep == 0) {
        const std::int32_t k = i / cGravityStep;
        if (FGravity.capacity() <= k)
            FGravity.setCapacity(k + 1 + 1024);
        // Stored before the step, so checkpoint k is the state that sample k * 32 starts from.
        FGravity.at(k) = Gravity{FAccelerometerFilteringData.GravityX, FAccelerometerFilteringData.GravityY,
                                 FAccelerometerFilteringData.GravityZ};
        // Filtering again after an insertion rewrites earlier checkpoints; the maximum keeps the
        // count from shrinking meanwhile.
        FGravity.setCount(std::max(FGravity.count(), k + 1));
    }
    gravityStep(FAccelerometerFilteringData, FAccelerometer.Samples.get(i), i == 0);
}

void TyufMotionSensors::refilterAccelerometerFrom(std::int32_t p, std::int32_t newCount)
{
    // From the checkpoint at or before p (samples before p did not change).
    const std::int32_t k = p / cGravityStep;
    // For p = 70 this is checkpoint 2, and filtering restarts at sample 64. The checkpoint takes
    // over the current weight, so the filter continues with the same alpha.
    FAccelerometerFilteringData = checkpoint(k);
    for (std::int32_t i = k * cGravityStep; i < newCount; ++i)
        FilterAccelerometerData(i);
}

TyufMotionSensors::Gravity TyufMotionSensors::filterSamples(Gravity g, double alpha, const RyufAccelerometerSample* s,
                                                           std::int32_t n, bool first)
{
    // In locals, so that the chain of steps stays in registers.
    double x = g.X, y = g.Y, z = g.Z;
    for (std::int32_t k = 0; k < n; ++k) {
        const Axes v(s[k]);
        // Only sample 0 of the whole session may start the gravity; a later stretch has to
        // continue from the g passed in.
        if (first && k == 0) {
            x = v.x;
            y = v.y;
            z = v.z;
        }
        x = pulled(alpha, x, v.x);
        y = pulled(alpha, y, v.y);
        z = pulled(alpha, z, v.z);
    }
    return Gravity{x, y, z};
}

void TyufMotionSensors::CalcFilteredAccelerometerData(double alpha)
{
    // The steps of FilterAccelerometerData for every sample, walking the samples a run at a time.
    Gravity g;
    // Stands in for samples in runs that have no memory of their own, which the walk reports with
    // a null pointer.
    const RyufAccelerometerSample fill = FAccelerometer.Samples.fillValue();
    FGravity.clear();
    const std::int32_t count = FAccelerometer.Count();
    FGravity.setCapacity(count / cGravityStep + 1);
    std::int32_t i = 0;
    FAccelerometer.Samples.forEachRun(0, count, [&](const RyufAccelerometerSample* p, std::int32_t n) {
        for (std::int32_t j = 0; j < n;) {
            // Here i counts over the session and j within the run. A run of 50 that begins at i =
            // 20 is split into 12, 32 and 6 samples, with checkpoints stored at 32 and 64.
            if (i % cGravityStep == 0)
                FGravity.at(i / cGravityStep) = g;
            // The samples up to the next checkpoint.
            const std::int32_t m = std::min(n - j, cGravityStep - i % cGravityStep);
            if (p) {
                g = filterSamples(g, alpha, p + j, m, i == 0);
            } else {
                // There is a single fill sample rather than an array of them, so the filter is
                // called with one at a time.
                for (std::int32_t k = 0; k < m; ++k)
                    g = filterSamples(g, alpha, &fill, 1, i + k == 0);
            }
            i += m;
            j += m;
        }
    });
    // One checkpoint for each started group of 32: 64 samples give 2, 65 give 3.
    FGravity.setCount(count > 0 ? (count - 1) / cGravityStep + 1 : 0);
    // Alpha is kept with the state, so later live steps and every checkpoint read back use the
    // weight these checkpoints were made with.
    FAccelerometerFilteringData = RyufAccelerometerFilteringData{g.X, g.Y, g.Z, alpha};
}

TyufMotionSensors::ReadingFilter::ReadingFilter(TyufMotionSensors& sensors, std::int32_t count, double alpha)
    : sensors_(sensors), alpha_(alpha)
{
    TyufChunkedStore<Gravity>& checkpoints = sensors_.FGravity;
    checkpoints.clear();
    checkpoints.setCapacity(count / cGravityStep + 1);
    // The callback has nothing to do: asking for writable runs is what puts memory behind the
    // checkpoints that makeRun will write.
    checkpoints.forEachWritableRun(0, count > 0 ? (count - 1) / cGravityStep + 1 : 0, [](Gravity*, std::int32_t) {});
}

// Counts the samples really made, not the number announced to the constructor, and hands the state
// to the store so that live filtering can go on from it. Until then the store's filter state is
// still the previous one.
void TyufMotionSensors::ReadingFilter::finish()
{
    sensors_.FGravity.setCount(i_ > 0 ? (i_ - 1) / cGravityStep + 1 : 0);
    sensors_.FAccelerometerFilteringData = RyufAccelerometerFilteringData{x_, y_, z_, alpha_};
}

// Checkpoint 0 gives zero gravity, which the first step replaces. The weight comes from the
// current state, as checkpoints do not hold it.
RyufAccelerometerFilteringData TyufMotionSensors::checkpoint(std::int32_t k) const
{
    RyufAccelerometerFilteringData g;
    g.Alpha = FAccelerometerFilteringData.Alpha;
    if (k > 0) {
        const Gravity& c = FGravity.get(k);
        g.GravityX = c.X;
        g.GravityY = c.Y;
        g.GravityZ = c.Z;
    }
    return g;
}

// Takes at most 32 steps: for i = 70 it starts from checkpoint 2 and steps over samples 64 to 70.
// The last step is for sample i itself, as withoutGravity expects.
RyufAccelerometerFiltered TyufMotionSensors::AccelerometerFiltered(std::int32_t i) const
{
    const std::int32_t k = i / cGravityStep;
    RyufAccelerometerFilteringData g = checkpoint(k);
    for (std::int32_t j = k * cGravityStep; j <= i; ++j)
        gravityStep(g, FAccelerometer.Samples.get(j), j == 0);
    const RyufAccelerometerSample& raw = FAccelerometer.Samples.get(i);
    return withoutGravity(g, raw, Axes(raw));
}

// ---- windowed figures --------------------------------------------------------------------------------------

template <typename TimeOf, typename ValueOf>
double TyufMotionSensors::accelerometerWindow(std::int32_t t, TimeOf timeOf, ValueOf valueOf, double fallback) const
{
    const std::int32_t count = FAccelerometer.Count();
    // The weights come from the settings, so without them no mean can be formed.
    if (!FSettings)
        return fallback;
    const std::int32_t from = t - 75;
    // A window needs a sample at or before its left edge; with the first sample at 0 and t = 50
    // the edge is -25 and the fallback is returned.
    const std::int32_t start = searchAtOrBefore(count, from, timeOf);
    if (start < 0)
        return fallback;
    double sumW = 0, sumWv = 0;
    for (std::int32_t i = start; i < count; ++i) {
        const std::int32_t time = timeOf(i);
        if (time >= t + 75)
            break;
        // Both edges are excluded: for t = 1000 the samples from 926 to 1074 count. The start
        // sample lies at or before the edge, so it is passed over here.
        if (time <= from)
            continue;
        const double w = FSettings->getAccelerometerWeight(time - t);
        sumW += w;
        sumWv += w * valueOf(i);
    }
    // The sum stays zero when no sample falls inside or all weights are zero; this check avoids
    // dividing by it.
    return sumW > 0 ? sumWv / sumW : fallback;
}

// Like accelerometerWindow, but the gravity must be stepped through every sample on the way. The
// optional cursor saves both the search and the steps from the checkpoint when windows move
// forward in time.
template <typename ValueOf>
double TyufMotionSensors::filteredWindow(std::int32_t t, ValueOf valueOf, RyufGravityCursor* cursor) const
{
    const std::int32_t count = FAccelerometer.Count();
    if (!FSettings)
        return 0;
    // The window's samples lie in one chunk or two: each is looked up once.
    TyufChunkedStore<RyufAccelerometerSample>::Reader samples(FAccelerometer.Samples);
    auto timeOf = [&samples](std::int32_t i) { return samples.get(i).TimeStampInMS(); };
    const std::int32_t from = t - 75;
    // A window with a cursor starts a little after the cursor's (or after the last one of the
    // previous run): forward from there, a few samples at most, to the last sample at or before
    // its beginning. The samples are in time order, so that is the sample the search finds.
    const auto forwardFrom = [&](std::int32_t s) {
        // A start beyond the window's edge or outside the count cannot be walked forward from, so
        // the full search takes over.
        if (s < 0 || s >= count || timeOf(s) > from)
            return -1;
        // Gives up after 64 steps, because over a larger gap the binary search is cheaper.
        for (int n = 0; s + 1 < count && timeOf(s + 1) <= from; ++s)
            if (++n > 64)
                return -1;
        return s;
    };
    // A fresh cursor has no start of its own yet and tries the hint left by the last window that
    // had one.
    std::int32_t start = cursor ? forwardFrom(cursor->Start >= 0 ? cursor->Start : FWindowHint) : -1;
    if (start < 0)
        start = searchAtOrBefore(count, from, timeOf);
    if (start < 0)
        return 0;
    if (cursor)
        FWindowHint = start;
    // The gravity is carried from the checkpoint before the window (or from where the previous
    // window began, when that lies between) through every sample of it.
    const std::int32_t k = start / cGravityStep;
    RyufAccelerometerFilteringData g;
    std::int32_t j = k * cGravityStep;
    // The cursor's state is used only when it lies between the checkpoint and the start. For start
    // 70 a cursor at 67 leaves 3 steps instead of the 6 from checkpoint 64; a cursor past the
    // start could not be stepped back.
    if (cursor && cursor->Start >= j && cursor->Start <= start) {
        g = cursor->State;
        j = cursor->Start;
    } else {
        g = checkpoint(k);
    }
    // Stops short of the start sample, so g is the state before it, which is what the cursor must
    // hold.
    for (; j < start; ++j)
        gravityStep(g, samples.get(j), j == 0);
    // Saved before the window's own steps carry g onwards, since the next window overlaps this one
    // and begins at this start or a little later.
    if (cursor) {
        cursor->Start = start;
        cursor->State = g;
    }
    double sumW = 0, sumWv = 0;
    for (std::int32_t i = start; i < count; ++i) {
        const RyufAccelerometerSample& raw = samples.get(i);
        const std::int32_t time = raw.TimeStampInMS();
        if (time >= t + 75)
            break;
        const Axes axes(raw);
        // Stepped before the edge test: samples at or before the edge carry no weight but still
        // shape the gravity of those after them.
        gravityStep(g, axes, i == 0);
        if (time <= from)
            continue;
        const double w = FSettings->getAccelerometerWeight(time - t);
        sumW += w;
        sumWv += w * valueOf(withoutGravity(g, raw, axes));
    }
    return sumW > 0 ? sumWv / sumW : 0;
}

// Passes no cursor, so each call searches and starts from a checkpoint, and the window hint is
// left alone.
double TyufMotionSensors::calcImpact(std::int32_t t) const
{
    return filteredWindow(t, [](const RyufAccelerometerFiltered& f) { return f.GetAcceleration(); });
}

double TyufMotionSensors::calcLowPassGrav(std::int32_t t, RyufGravityCursor* cursor) const
{
    return filteredWindow(t, [](const RyufAccelerometerFiltered& f) { return f.LowPassGrav; }, cursor);
}

// Works on the raw length with gravity still in it, so the filter and its checkpoints play no
// part. The fallback of 1.0 is the reading of a sensor at rest.
double TyufMotionSensors::calcAcceleration2(std::int32_t t) const
{
    return accelerometerWindow(
        t, [this](std::int32_t i) { return FAccelerometer.Samples.get(i).TimeStampInMS(); },
        [this](std::int32_t i) { return FAccelerometer.Samples.get(i).GetAcceleration(); }, 1.0);
}

// Gives the value of one sample, without averaging; 0 also stands for no sample found, so the
// caller cannot tell the two apart.
double TyufMotionSensors::calcAccelerationAxis(std::int32_t t, std::int32_t axis) const
{
    return sensorAxisAt(FAccelerometer, t, [axis](const RyufAccelerometerSample& s) { return s.GetAccelValue(axis); });
}

double TyufMotionSensors::CalcMUCOAcceleroAxis(std::int32_t t, std::int32_t axis) const
{
    return sensorAxisAt(FMUCOAccelerometer, t, [axis](const RyufMUCOSample& s) { return s.GetValue(axis); });
}

double TyufMotionSensors::CalcMUCOGyroAxis(std::int32_t t, std::int32_t axis) const
{
    return sensorAxisAt(FMUCOGyrometer, t, [axis](const RyufMUCOSample& s) { return s.GetValue(axis); });
}

double TyufMotionSensors::CalcMUCOMagnetoAxis(std::int32_t t, std::int32_t axis) const
{
    return sensorAxisAt(FMUCOMagnetometer, t, [axis](const RyufMUCOSample& s) { return s.GetValue(axis); });
}

// ---- index rebuilds --------------------------------------------------------------------------------------------

void TyufMotionSensors::rebuildAccelerometerIndexes(std::int32_t duration)
{
    rebuildSensorIndex(FAccelerometer, duration);
}

void TyufMotionSensors::rebuildMUCOAccelerometerIndexes(std::int32_t duration)
{
    rebuildSensorIndex(FMUCOAccelerometer, duration);
}

void TyufMotionSensors::rebuildMUCOGyrometerIndexes(std::int32_t duration)
{
    rebuildSensorIndex(FMUCOGyrometer, duration);
}

void TyufMotionSensors::rebuildMUCOMagnetometerIndexes(std::int32_t duration)
{
    rebuildSensorIndex(FMUCOMagnetometer, duration);
}

// ---- IMU ---------------------------------------------------------------------------------------------------------

void TyufMotionSensors::IMUValueInit(const QStringList& headers)
{
    // Samples of the previous channel layout are dropped, so all samples in the store match the
    // headers set here.
    FIMUSamples.clear();
    FIMUValues = static_cast<std::int32_t>(headers.size());
    FIMUHeaders = headers;
}

void TyufMotionSensors::IMUValueAdd(std::int32_t t, const std::vector<double>& values)
{
    // Ignores values until channels are set up, and rows whose length differs from the channel
    // count.
    if (FIMUValues == 0 || static_cast<std::size_t>(FIMUValues) != values.size())
        return;
    const std::int32_t count = FIMUSamples.count();
    if (count >= FIMUSamples.capacity())
        FIMUSamples.setCapacity(FIMUSamples.capacity() + cIMUCapacityStep);
    // The reference is taken after any growth, and the element is filled in completely before the
    // count below makes it visible.
    RyufIMUSample& s = FIMUSamples.at(count);
    s.FTimestampInMS = t;
    s.SetCount(FIMUValues);
    for (std::int32_t i = 0; i < FIMUValues; ++i)
        s.SetValue(i, values[static_cast<std::size_t>(i)]);
    FIMUSamples.setCount(count + 1);
}

// Afterwards IMUValueAdd ignores its input until channels are set again.
void TyufMotionSensors::IMUValuesClear()
{
    FIMUSamples.clear();
    FIMUValues = 0;
    FIMUHeaders.clear();
}

std::int32_t TyufMotionSensors::IMUGetFirstSampleIndex(std::int32_t t) const
{
    const std::int32_t count = FIMUSamples.count();
    if (count <= 0)
        return -1;
    auto timeOf = [this](std::int32_t i) { return FIMUSamples.get(i).FTimestampInMS; };
    // A time before the first sample gives sample 0 instead of -1, which is left to mean an empty
    // store. For times 100, 200, 300: t = 50 gives 0, 250 gives 1, 900 gives 2.
    if (t < timeOf(0))
        return 0;
    // Relies on rising times, as IMUValueAdd keeps samples in order of arrival and does not sort
    // late ones.
    return searchAtOrBefore(count, t, timeOf);
}

// ---- battery -----------------------------------------------------------------------------------------------------

void TyufMotionSensors::AddBatterySample(const RyufBatterySample& b)
{
    const std::int32_t count = FBatteryStatus.count();
    if (count >= FBatteryStatus.capacity())
        FBatteryStatus.setCapacity(FBatteryStatus.capacity() + cBatteryCapacityStep);
    // Reports are kept in order of arrival, with no ordering by time and no index.
    FBatteryStatus.at(count) = b;
    FBatteryStatus.setCount(count + 1);
}

// Sums the chunked stores, indexes and gravity checkpoints included; the header strings and the
// object itself are not counted.
std::size_t TyufMotionSensors::AllocatedBytes() const
{
    return FAccelerometer.Samples.allocatedBytes() + FAccelerometer.Idx10Hz.allocatedBytes() +
           FGravity.allocatedBytes() + FMUCOAccelerometer.Samples.allocatedBytes() +
           FMUCOAccelerometer.Idx10Hz.allocatedBytes() + FMUCOGyrometer.Samples.allocatedBytes() +
           FMUCOGyrometer.Idx10Hz.allocatedBytes() + FMUCOMagnetometer.Samples.allocatedBytes() +
           FMUCOMagnetometer.Idx10Hz.allocatedBytes() + FIMUSamples.allocatedBytes() + FBatteryStatus.allocatedBytes();
}

} // namespace yuf
