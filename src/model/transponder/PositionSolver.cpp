// The position algorithms of a transponder over its samples, with the position cache.

#include "model/transponder/PositionSolver.h"

#include "model/seams/DatasetSession.h"
#include "model/seams/DatasetSettings.h"
#include "model/seams/DatasetStatistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace yuf {

namespace {

// Linear interpolation bridges at most this gap between two valid samples (ms).
constexpr std::int32_t cLinearMaxGapMS = 10000;

// Reads samples that lie near one another: the run of memory of the last one read is kept, so that
// most reads are an index into it.
class NearbySamples {
public:
    explicit NearbySamples(const TyufSampleStore& store) : storage_(store.Storage()) {}

    // Before the first fetch the range [begin_, end_) is empty, so the first call goes to fetch,
    // which asks the store for the run around i and remembers its bounds. Later calls inside those
    // bounds skip the store.
    const RyufRawSample& operator()(std::int32_t i)
    {
        if (i >= begin_ && i < end_)
            return run_[i - begin_];
        return fetch(i);
    }

private:
    const RyufRawSample& fetch(std::int32_t i)
    {
        run_ = storage_.runAt(i, begin_, end_);
        if (run_)
            return run_[i - begin_];
        // The empty range also keeps the next call from indexing the null run_: it asks the store
        // again instead.
        begin_ = end_ = 0; // a chunk never written: its elements read as the fill value
        return storage_.fillValue();
    }

    const TyufChunkedStore<RyufRawSample>& storage_;
    const RyufRawSample* run_ = nullptr;
    std::int32_t begin_ = 0, end_ = 0;
};

RyufCalculatedPosition invalidPosition()
{
    return RyufCalculatedPosition::Missing(0);
}

// Per-antenna sums of the weighted algorithms (antenna field 0..3).
struct AntennaSums {
    // Sums are kept per antenna so that one with more samples does not outweigh another. With
    // equal weights, three samples at x = 1 from antenna 0 and one at x = 2 from antenna 3 give
    // 1.5, not 1.25.
    std::array<double, 4> x{}, y{}, z{}, w{};

    void add(const RyufRawSample& s, double weight)
    {
        // The mask keeps the index within the four array elements whatever number the sample
        // carries.
        const std::size_t a = static_cast<std::size_t>(s.Antenna() & 3);
        x[a] += s.XinMM() / 1000.0 * weight;
        y[a] += s.YinMM() / 1000.0 * weight;
        z[a] += s.ZinMM() / 1000.0 * weight;
        w[a] += weight;
    }

    // Plain average of the per-antenna means, with the heading from antenna 3 towards antenna 0
    // when both were seen. Invalid when no antenna has weight.
    RyufCalculatedPosition result() const
    {
        RyufCalculatedPosition p = invalidPosition();
        int n = 0;
        double sx = 0, sy = 0, sz = 0;
        for (std::size_t a = 0; a < 4; ++a) {
            // An antenna whose samples all had weight 0 is passed over like one never seen, which
            // also avoids dividing by 0.
            if (w[a] > 0) {
                sx += x[a] / w[a];
                sy += y[a] / w[a];
                sz += z[a] / w[a];
                ++n;
            }
        }
        if (n == 0)
            return p;
        p.XinM = sx / n;
        p.YinM = sy / n;
        p.ZinM = sz / n;
        p.Angle = 0;
        // atan2 gives the direction from antenna 0 to antenna 3, and adding pi turns it round.
        // With antenna 3 at (0, 0) and antenna 0 at (0, 1) it is -pi/2 + pi = pi/2, which points
        // along +y. The angle lies in 0..2 pi.
        if (w[0] > 0 && w[3] > 0)
            p.Angle = std::atan2(y[3] / w[3] - y[0] / w[0], x[3] / w[3] - x[0] / w[0]) + std::numbers::pi;
        p.OnField = true;
        return p;
    }
};

// The Gaussian table of the weighted average for a sensitivity. Tables (16 KB each) are shared by
// the solvers of one sensitivity and freed with the last of them.
std::shared_ptr<const TyufPositionWeightArray> averageWeights(std::int32_t sensitivity)
{
    static std::mutex lock;
    static std::map<std::int32_t, std::weak_ptr<const TyufPositionWeightArray>> tables;
    // The lock covers the search, the clean-up and the insertion together, so two solvers built at
    // once for one sensitivity end up with the same table.
    std::lock_guard<std::mutex> guard(lock);
    if (const auto found = tables.find(sensitivity); found != tables.end())
        if (std::shared_ptr<const TyufPositionWeightArray> shared = found->second.lock())
            return shared;
    // The map holds weak pointers, so it does not keep a table alive by itself. Dropping expired
    // entries before each insertion keeps the map from growing with every sensitivity ever used,
    // and it lets go of the control blocks those entries still hold.
    std::erase_if(tables, [](const auto& entry) { return entry.second.expired(); });
    auto table = std::make_shared<TyufPositionWeightArray>();
    CalculatePositionWeights(posWeightedAverage, sensitivity, *table);
    tables[sensitivity] = table;
    return table;
}

// Either coordinate being exactly 0 mm is enough to leave a sample out, even when its status is
// ldsOK.
bool usableForAverage(const RyufRawSample& s)
{
    return s.getStatus() == ldsOK && s.XinMM() != 0 && s.YinMM() != 0;
}

} // namespace

TyufPositionSolver::TyufPositionSolver(const TyufSampleStore& store, const TyufChunkedStore<RyufSampleIdx10Hz>& index,
                                       IyufDatasetSession* session, IyufDatasetSettings* settings,
                                       TyufDatasetStatistics* statistics)
    : FStore(store), FSlots(index), FSession(session), FSettings(settings), FStatistics(statistics)
{
    FTempPosition.Clear();
    // This table belongs to WeightedAveragePosition and is built for posWeightedAverage whatever
    // algorithm is selected. FWeights, filled by SetAlgorithm, follows the selected one.
    FAverageWeights = averageWeights(FSensitivity);
    SetAlgorithm(FAlgorithm);
}

// ---- algorithm and weights ----------------------------------------------------------------------

void TyufPositionSolver::SetAlgorithm(TyufPositionAlgorithm v)
{
    // The weights and the function pointer are set together, so the chosen function finds weights
    // made for its own algorithm. Values without a case of their own get closestKnown.
    FAlgorithm = v;
    CalculatePositionWeights(v, FSensitivity, FWeights);
    switch (v) {
    case posLastKnown: FFunction = &TyufPositionSolver::lastKnown; break;
    case posLinearInterpolation: FFunction = &TyufPositionSolver::linear; break;
    case posWeightedAverage: FFunction = &TyufPositionSolver::weighted; break;
    case posWeightedSportVU: FFunction = &TyufPositionSolver::weightedSportVU; break;
    default: FFunction = &TyufPositionSolver::closestKnown; break;
    }
}

void TyufPositionSolver::SetSensitivity(std::int32_t v)
{
    if (v == FSensitivity)
        return;
    FSensitivity = v;
    FAverageWeights = averageWeights(v);
}

// A session's duration is returned as it is, so callers that clamp to it first raise it to at
// least 0; std::clamp needs an upper bound that is not below the lower one.
std::int32_t TyufPositionSolver::DurationInMS() const
{
    if (FSession)
        return FSession->DurationInMS();
    return std::max(0, FStore.LastTime());
}

bool TyufPositionSolver::recording() const
{
    return FSession && FSession->Recording();
}

// ---- the cache -------------------------------------------------------------------------------------

bool TyufPositionSolver::Pinned(std::int32_t t, RyufCalculatedPosition& out)
{
    // OnField doubles as the mark that a position is pinned, and SpikeLow holds the time it is
    // pinned for.
    std::lock_guard<TyufRankedMutex> lock(FCacheLock);
    if (!FTempPosition.OnField)
        return false;
    if (FTempPosition.SpikeLow == t) {
        out = FTempPosition;
        return true;
    }
    // Asking for any other time drops the pin. After Pin at 5000, requests for 5000 return it
    // until one for 5010 comes; a later request for 5000 finds no pin.
    FTempPosition.Clear();
    return false;
}

// Goes from the pinned position to the cache and then to Compute. The lock is released while
// computing, so two threads may compute the same time; each then stores its result in the same
// entry.
RyufCalculatedPosition TyufPositionSolver::Position(std::int32_t t)
{
    RyufCalculatedPosition result;
    const std::int32_t duration = DurationInMS();
    const std::int32_t at = std::clamp(t, 0, std::max(0, duration));
    bool hit = false;
    {
        // One visit of the lock: the pinned position first (asked for the time as given), then
        // the cache (for the clamped time).
        std::lock_guard<TyufRankedMutex> lock(FCacheLock);
        if (FTempPosition.OnField) {
            if (FTempPosition.SpikeLow == t)
                return FTempPosition;
            FTempPosition.Clear();
        }
        // A time after every one the cache holds is not looked for (while recording, the newest
        // second is asked most and never kept).
        hit = at <= FCacheNewest && FCache.lookup(at, result);
    }
    // A pinned position has already returned above, so it counts neither as a request nor as a
    // hit.
    if (FStatistics) {
        FStatistics->addCacheRequest();
        if (hit)
            FStatistics->addCacheHit();
    }
    if (hit)
        return result;
    t = at;
    result = Compute(t);
    // With a duration of 60000 while recording, times 59001..60000 are returned without being
    // stored and 59000 is stored. The duration was read before computing, so a record that grew
    // meanwhile makes this test stricter, not looser.
    if (recording() && t > duration - 1000)
        return result; // the newest second may still change
    std::lock_guard<TyufRankedMutex> lock(FCacheLock);
    FCache.store(t, result);
    // FCacheNewest must stay at or above every stored time, because Position skips the lookup for
    // later ones. It is raised under the same lock as the store.
    FCacheNewest = std::max(FCacheNewest, t);
    return result;
}

// Cached positions carry no trace of the samples, algorithm or sensitivity they came from, so a
// caller that changes one of these has to empty the cache here. Setting FCacheNewest to -1 makes
// the next requests skip the lookup altogether.
void TyufPositionSolver::Invalidate()
{
    std::lock_guard<TyufRankedMutex> lock(FCacheLock);
    FCache.invalidate();
    FCacheNewest = -1;
}

void TyufPositionSolver::PrefetchCache(std::int32_t from, std::int32_t to, std::int32_t step) const
{
    // A step of 0 or less would keep the loop below from ending.
    if (step <= 0)
        return;
    std::lock_guard<TyufRankedMutex> lock(FCacheLock);
    // The 64-bit counter lets t step past an upper bound near the 32-bit limit without
    // overflowing. Negative times are cut off because cache entries exist for t >= 0 only.
    for (std::int64_t t = std::max(from, 0); t <= to; t += step)
        FCache.prefetch(static_cast<std::int32_t>(t));
}

// The time is stored unclamped, and Position compares it with the time it was asked for before
// clamping, so a pin beyond the end of the record can still be found.
void TyufPositionSolver::Pin(std::int32_t t, double x, double y)
{
    std::lock_guard<TyufRankedMutex> lock(FCacheLock);
    FTempPosition.SpikeLow = t;
    FTempPosition.XinM = x;
    FTempPosition.YinM = y;
    FTempPosition.TransponderID = FTPid;
    FTempPosition.OnField = true;
}

std::size_t TyufPositionSolver::AllocatedBytes() const
{
    std::lock_guard<TyufRankedMutex> lock(FCacheLock);
    return FCache.allocatedBytes();
}

// Converts the stored millimetres to metres. The sample's status is not looked at here, and i must
// be the index of a stored sample.
RyufCalculatedPosition TyufPositionSolver::samplePosition(std::int32_t i) const
{
    const RyufRawSample& s = FStore.Get(i);
    RyufCalculatedPosition p;
    p.XinM = s.XinMM() / 1000.0;
    p.YinM = s.YinMM() / 1000.0;
    p.ZinM = s.ZinMM() / 1000.0;
    p.OnField = true;
    return p;
}

// ---- the five algorithms ----------------------------------------------------------------------------

RyufCalculatedPosition TyufPositionSolver::lastKnown(std::int32_t t) const
{
    const std::int32_t i = FStore.LastIndexBefore(t, 2000);
    return i >= 0 ? samplePosition(i) : invalidPosition();
}

RyufCalculatedPosition TyufPositionSolver::closestKnown(std::int32_t t) const
{
    // The count is read before the search. If a sample is published in between, i may reach or
    // pass count - 1, and then i is used alone; otherwise i + 1 is below the count and can be
    // read.
    const std::int32_t count = FStore.Count();
    const std::int32_t i = FStore.LastIndexBefore(t, 2000);
    if (i < 0)
        return invalidPosition();
    if (i >= count - 1)
        return samplePosition(i);
    // With samples at 1000 and 1100, t = 1049 gives 49 < 51 and takes the earlier one; t = 1050
    // gives 50 against 50 and takes the later one.
    const std::int32_t d1 = t - FStore.Time(i);
    const std::int32_t d2 = FStore.Time(i + 1) - t;
    return samplePosition(d1 < d2 ? i : i + 1); // a tie takes the later sample
}

RyufCalculatedPosition TyufPositionSolver::linear(std::int32_t t) const
{
    LinearSpan span;
    return linearNear(t, span);
}

// A caller that steps through nearby times passes the same span again, and the search is repeated
// only when the time leaves [Lo, Hi]. The span is not checked against the store, so it must be
// dropped once the samples or the sensitivity change.
RyufCalculatedPosition TyufPositionSolver::linearNear(std::int32_t t, LinearSpan& span) const
{
    const std::int32_t t2 = std::clamp(t, 0, std::max(0, DurationInMS()));
    if (t2 < span.Lo || t2 > span.Hi) {
        span = linearSpan(t2);
    } else if (FStatistics) {
        // Counted as the computation it stands for.
        FStatistics->incGaussianCalculationCount();
        if (span.Averaged)
            FStatistics->incGaussianUsedSamplesCount(span.UsedSamples);
    }
    if (!span.Valid)
        return invalidPosition();
    // Valid promises At > Bt, so the divisor is positive. With ends at 1000 and 1100 and x of 2
    // and 3, t2 = 1025 gives f = 0.25 and x = 2.25.
    const double f = static_cast<double>(t2 - span.Bt) / static_cast<double>(span.At - span.Bt);
    RyufCalculatedPosition p;
    p.XinM = span.Bx + (span.Ax - span.Bx) * f;
    p.YinM = span.By + (span.Ay - span.By) * f;
    p.ZinM = span.Bz + (span.Az - span.Bz) * f;
    p.OnField = true;
    return p;
}

// The ends of the interpolation at t2 and the times that share them. Each test below that depends
// on the time narrows [lo, hi] to the times that pass it the same way; where following that is
// not worth it (samples skipped for their status, no position) the span holds t2 alone.
TyufPositionSolver::LinearSpan TyufPositionSolver::linearSpan(std::int32_t t2) const
{
    if (FStatistics)
        FStatistics->incGaussianCalculationCount();
    LinearSpan span;
    span.Lo = span.Hi = t2;
    const std::int32_t count = FStore.Count(); // every sample below count is published
    if (count <= 0)
        return span;
    NearbySamples sample(FStore);
    auto timeOf = [&](std::int32_t i) { return sample(i).TimeStampInMS(); };
    auto isOK = [&](std::int32_t i) { return sample(i).getStatus() == ldsOK; };
    auto x = [&](std::int32_t i) { return sample(i).XinMM() / 1000.0; };
    auto y = [&](std::int32_t i) { return sample(i).YinMM() / 1000.0; };
    auto z = [&](std::int32_t i) { return sample(i).ZinMM() / 1000.0; };
    const std::int32_t last = count - 1;
    // At or after the last sample there is no later one to interpolate towards, so even the exact
    // time of the last sample gives no position.
    if (t2 >= timeOf(last))
        return span;

    // The times of t2's slot search the same slots.
    std::int64_t lo = t2 / 100 * 100, hi = lo + 99;
    // For t2 = 1234 the slot covers 1200..1299. If the last sample is at 1280, hi drops to 1279,
    // because 1280 itself would fail the test above.
    hi = std::min<std::int64_t>(hi, timeOf(last) - 1);
    // The nearest slot at or before t2 that links a sample. A sample further back than the
    // longest gap bridged gives no position, so the search ends there (a record with long empty
    // stretches is not walked back over every slot for every time); it reads the slots in place.
    const std::int32_t slotCount = FSlots.capacity();
    if (t2 / 100 > slotCount - 1)
        lo = hi = t2; // the search starts at the last slot for every such time
    std::int32_t link = -1;
    // The search runs from t2's slot backwards: for t2 = 25034 from slot 250 down to slot 150. The
    // test stores each index it sees in link, so link ends with the first one found, or stays
    // negative when no slot in reach has a sample.
    FSlots.findLast(std::min(t2 / 100, slotCount - 1), (t2 - cLinearMaxGapMS) / 100,
                    [&link](const RyufSampleIdx10Hz& s) { return (link = s.LastSampleIndex) >= 0; });
    if (link < 0)
        return span;
    // The slot may already name a sample published after the count was read; the cap keeps the
    // work within the samples counted.
    std::int32_t i = std::min(link, last);
    // The linked sample may be later than t2. Each one stepped over limits hi to just before its
    // own time, since from that time on the walk would stop there. With samples at 1220 and 1270
    // and t2 = 1234, the walk stops at 1220, hi is 1269 and lo becomes 1220.
    while (i >= 0 && timeOf(i) > t2) {
        hi = std::min<std::int64_t>(hi, timeOf(i) - 1);
        --i;
    }
    if (i < 0)
        return span;
    lo = std::max<std::int64_t>(lo, timeOf(i));
    // Sample b: the last valid sample at or before t2 (within a second).
    if (!isOK(i)) {
        lo = hi = t2;
        while (i >= 0 && !isOK(i) && timeOf(i) > t2 - 999)
            --i;
        if (i < 0 || !isOK(i))
            return span;
    }
    const std::int32_t b = i;
    // Sample a: the first valid sample after b (within a second of t2).
    std::int32_t a = b + 1;
    // The loop stops at the last sample even if that one is not valid, so the status is tested
    // once more afterwards.
    if (a < last && !isOK(a)) {
        lo = hi = t2;
        while (a < last && !isOK(a) && timeOf(a) < t2 + 999)
            ++a;
    }
    if (a > last || !isOK(a))
        return span;
    // A gap of exactly cLinearMaxGapMS is still bridged: samples at 1000 and 11000 give a
    // position, samples at 1000 and 11001 do not.
    if (timeOf(a) - timeOf(b) > cLinearMaxGapMS)
        return span;

    double bx = x(b), by = y(b), bz = z(b);
    double ax = x(a), ay = y(a), az = z(a);
    std::int64_t bt = timeOf(b), at = timeOf(a);
    const std::int32_t s = FSensitivity;
    if (s > 1) {
        // The window is ten milliseconds per unit of sensitivity, so 5 gives 50 ms on each side of
        // t2. It is measured from t2, not from a or b.
        const std::int64_t window = static_cast<std::int64_t>(s) * 10;
        // Mean of the valid samples from `from` on in direction `step` while inside(j), with the
        // end sample itself; returns how many were used.
        auto average = [&](std::int32_t from, std::int32_t step, auto inside, double& ex, double& ey, double& ez,
                           std::int64_t& et) {
            // The count starts at 1 for the end sample itself, so the divisions below are always
            // defined. A sample that is not valid is skipped but does not end the walk; only
            // inside(j) does.
            std::int32_t n = 1;
            double sx = ex, sy = ey, sz = ez;
            std::int64_t st = et;
            for (std::int32_t j = from; inside(j); j += step) {
                if (!isOK(j))
                    continue;
                sx += x(j);
                sy += y(j);
                sz += z(j);
                // Times are averaged with the coordinates, so the averaged point stays at the
                // moment it stands for. Samples at 1000 and 980 give an end at 990.
                st += timeOf(j);
                ++n;
            }
            ex = sx / n;
            ey = sy / n;
            ez = sz / n;
            et = st / n;
            return n;
        };
        // Samples after t2 - window behind b, before t2 + window after a.
        const std::int32_t nb = average(
            b - 1, -1,
            [&](std::int32_t j) {
                if (j < 0)
                    return false;
                // Each test also narrows the span to the times that would decide the same way.
                // With a window of 50 and t2 = 1010, a sample at 980 is taken and stays in up to
                // 1029, while one at 950 is refused and stays out from 1000 on.
                const std::int64_t tj = timeOf(j);
                if (tj > t2 - window) {
                    hi = std::min(hi, tj + window - 1);
                    return true;
                }
                lo = std::max(lo, tj + window);
                return false;
            },
            bx, by, bz, bt);
        const std::int32_t na = average(
            a + 1, +1,
            [&](std::int32_t j) {
                if (j > last)
                    return false;
                // The mirror of the walk behind b: with the same numbers, a sample at 1040 is
                // taken for times from 991 on, and one at 1080 is refused for times up to 1030.
                const std::int64_t tj = timeOf(j);
                if (tj < t2 + window) {
                    lo = std::max(lo, tj - window + 1);
                    return true;
                }
                hi = std::min(hi, tj - window);
                return false;
            },
            ax, ay, az, at);
        // Kept in the span so that linearNear can add the same number to the statistics for each
        // time it answers without a new search.
        span.Averaged = true;
        span.UsedSamples = nb + na;
        if (FStatistics)
            FStatistics->incGaussianUsedSamplesCount(nb + na);
    }
    // linearNear divides by At - Bt, so a span without a positive length is never marked valid.
    if (at <= bt)
        return span;
    // The wider range is written only here, so every earlier return leaves a span that covers t2
    // alone.
    span.Lo = lo;
    span.Hi = hi;
    span.Valid = true;
    span.Bx = bx;
    span.By = by;
    span.Bz = bz;
    span.Ax = ax;
    span.Ay = ay;
    span.Az = az;
    span.Bt = bt;
    span.At = at;
    return span;
}

RyufCalculatedPosition TyufPositionSolver::weightedBy(std::int32_t t, const TyufPositionWeightArray& weights) const
{
    const std::int32_t first = FStore.FirstIndexAfter(t - 999, 1998);
    if (first < 0)
        return invalidPosition();
    if (FStatistics)
        FStatistics->incGaussianCalculationCount();
    const std::int32_t count = FStore.Count();
    AntennaSums sums;
    std::int32_t used = 0;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        const std::int32_t time = s.TimeStampInMS();
        if (time >= t + 999)
            break;
        if (!usableForAverage(s))
            continue;
        const std::int32_t dt = t - time;
        // Samples outside the table's range get weight 0 instead of an index beyond it. They still
        // count as used, so the result can be invalid although used is above 0.
        sums.add(s, dt < -TyufPositionWeightArray::cRange || dt > TyufPositionWeightArray::cRange ? 0.0 : weights[dt]);
        ++used;
    }
    if (FStatistics && used > 0)
        FStatistics->incGaussianUsedSamplesCount(used);
    return sums.result();
}

RyufCalculatedPosition TyufPositionSolver::weightedSportVU(std::int32_t t) const
{
    const std::int32_t first = FStore.FirstIndexAfter(t - 999, 1998);
    const std::int32_t mid = FStore.FirstIndexAfter(t, 999);
    const std::int32_t last = FStore.LastIndexBefore(t + 999, 1998);
    // The passes start at the first sample after t, or at the last one in reach if that comes
    // earlier. A negative index from either search makes c negative, and the next test then gives
    // up.
    const std::int32_t c = std::min(mid, last);
    if (first < 0 || last < 0 || c < 0 || last < first || last - first > 2000)
        return invalidPosition();
    if (FStatistics)
        FStatistics->incGaussianCalculationCount();

    // For the ball neither the speed limit nor the gap limit applies, so the passes run to their
    // bounds.
    const bool checkSpeed = !FBall;
    const double maxSpeed = FSettings ? FSettings->MaxSpeed() : 20.0;
    AntennaSums sums;
    std::int32_t accumulated = 0;
    std::int32_t spikeLow = 0, spikeHigh = 0;

    // One pass from c in direction step (-1 backward, +1 forward) up to the bound.
    auto pass = [&](int step, std::int32_t bound, bool accumulateFirst, std::int32_t& spike) {
        bool havePrev = false;
        std::int32_t prevX = 0, prevY = 0, prevTime = 0;
        for (std::int32_t i = c; step < 0 ? i >= bound : i <= bound; i += step) {
            const RyufRawSample& s = FStore.Get(i);
            if (!usableForAverage(s))
                continue;
            const std::int32_t time = s.TimeStampInMS();
            // Both passes start at c, but the forward one takes its first usable sample just for
            // comparison. With first = 8, c = 10 and last = 12, all usable, the backward pass adds
            // 10, 9 and 8 and the forward pass adds 11 and 12, so c is not added twice.
            if (!havePrev && !accumulateFirst) {
                havePrev = true;
                prevX = s.XinMM();
                prevY = s.YinMM();
                prevTime = time;
                continue;
            }
            std::int32_t dt = 0;
            float v = 0;
            if (havePrev) {
                dt = step < 0 ? std::abs(time - prevTime) : time - prevTime;
                // Samples with equal times keep v at 0, which avoids a division by 0 and lets them
                // pass the speed test.
                if (dt != 0) {
                    const float dx = static_cast<float>(s.XinMM() - prevX);
                    const float dy = static_cast<float>(s.YinMM() - prevY);
                    // Millimetres per millisecond equal metres per second, so v compares directly
                    // with maxSpeed: 300 mm in 10 ms is 30, which is over the default of 20.
                    v = std::sqrt(dx * dx + dy * dy) / static_cast<float>(dt);
                }
            }
            // The first jump or gap of 250 ms ends the whole pass, because samples beyond it can't
            // be tied to the ones near t. The spike time is that of the last sample before the
            // break, and it stays 0 when the pass reaches its bound.
            if (checkSpeed && (v >= maxSpeed || dt >= 250)) {
                spike = prevTime;
                return;
            }
            sums.add(s, Weight(t - time));
            ++accumulated;
            havePrev = true;
            prevX = s.XinMM();
            prevY = s.YinMM();
            prevTime = time;
        }
    };
    pass(-1, first, true, spikeLow);
    pass(+1, last, false, spikeHigh);
    if (FStatistics && accumulated > 0)
        FStatistics->incGaussianUsedSamplesCount(accumulated);

    // Fewer than 4 accumulated samples give no position, but the spike times are still reported
    // below.
    RyufCalculatedPosition p = accumulated >= 4 ? sums.result() : invalidPosition();
    if (!p.OnField)
        p = invalidPosition();
    p.SpikeLow = spikeLow;
    p.SpikeHigh = spikeHigh;
    return p;
}

// ---- averaged positions ---------------------------------------------------------------------------

bool TyufPositionSolver::WeightedAveragePosition(std::int32_t t, RyufCalculatedPosition& out) const
{
    // Uses the shared table and not FWeights, so the result does not depend on the selected
    // algorithm. It goes past the cache in both directions.
    out = weightedBy(std::clamp(t, 0, std::max(0, DurationInMS())), *FAverageWeights);
    out.TransponderID = FTPid;
    return out.OnField;
}

RyufCalculatedPosition TyufPositionSolver::LongAveragePosition(std::int32_t start, std::int32_t stop) const
{
    RyufCalculatedPosition invalid = invalidPosition();
    invalid.TransponderID = FTPid;
    const std::int32_t first = FStore.FirstIndexAfter(start, stop - start);
    if (first < 0)
        return invalid;
    const std::int32_t count = FStore.Count();
    AntennaSums sums;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        // The stop time is excluded, so ranges that follow one another do not share a sample.
        if (s.TimeStampInMS() >= stop)
            break;
        if (usableForAverage(s))
            sums.add(s, 1.0);
    }
    RyufCalculatedPosition p = sums.result();
    p.TransponderID = FTPid;
    return p;
}

// ---- raw speed, acceleration and distance ---------------------------------------------------------------

// Interpolates a sample value between the samples before and after t (the last-known variant).
template <typename ValueOf>
double TyufPositionSolver::interpolateAround(std::int32_t t, bool& valid, ValueOf valueOf) const
{
    valid = false;
    std::int32_t b = FStore.LastIndexBefore(t, 1000);
    std::int32_t a = FStore.FirstIndexAfter(t, 1000);
    // A sample is needed on both sides of t; if either search fails, valid stays false and the 0
    // returned means nothing.
    if (a < 0 || b < 0)
        return 0;
    const std::int32_t last = FStore.Count() - 1;
    b = std::min(b, last);
    a = std::min(a, last);
    valid = true;
    const double vb = valueOf(b);
    // One sample found from both sides, or two with equal times below, gives its value directly
    // and avoids dividing by 0.
    if (a == b)
        return vb;
    const std::int32_t tb = FStore.Time(b);
    const std::int32_t ta = FStore.Time(a);
    if (ta == tb)
        return vb;
    // A value of 4 at 1000 and 6 at 1200 gives 4.5 for t = 1050.
    return vb + (valueOf(a) - vb) * static_cast<double>(t - tb) / static_cast<double>(ta - tb);
}

double TyufPositionSolver::SpeedRAWLastknown(std::int32_t t, bool& valid) const
{
    return interpolateAround(t, valid, [this](std::int32_t i) { return FStore.Get(i).SpeedInMS(); });
}

double TyufPositionSolver::SpeedRAWLinear(std::int32_t t, bool& valid) const
{
    valid = false;
    const std::int32_t first = FStore.FirstIndexAfter(t - 999, 1998);
    if (first < 0)
        return 0;
    const std::int32_t count = FStore.Count();
    double sum = 0;
    std::int32_t n = 0;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        if (s.TimeStampInMS() >= t + 999)
            break;
        // Each sample in the window counts equally and whatever its status, unlike in
        // SpeedRAWGaussian.
        sum += s.SpeedInMS();
        ++n;
    }
    if (n == 0)
        return 0;
    valid = true;
    return sum / n;
}

double TyufPositionSolver::SpeedRAWGaussian(std::int32_t t, bool& valid) const
{
    valid = false;
    const std::int32_t first = FStore.FirstIndexAfter(t - 999, 1998);
    if (first < 0)
        return 0;
    const std::int32_t count = FStore.Count();
    double sum = 0, weights = 0;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        const std::int32_t time = s.TimeStampInMS();
        if (time >= t + 999)
            break;
        // Samples with status ldsAllZeroCoords count here although usableForAverage refuses them,
        // because this sum reads their speed and not their coordinates.
        const TyufDataStatus status = s.getStatus();
        if (status != ldsOK && status != ldsAllZeroCoords)
            continue;
        const double w = Weight(t - time);
        sum += s.SpeedInMS() * w;
        weights += w;
    }
    // Covers both a window without a usable sample and one whose samples all got weight 0.
    if (weights == 0)
        return 0;
    valid = true;
    return sum / weights;
}

double TyufPositionSolver::SpeedRAW(std::int32_t t, bool& valid) const
{
    // The cases go by the numeric value of the algorithm, so renumbering the enumeration would
    // change the choice without a compile error.
    switch (static_cast<std::uint8_t>(FAlgorithm)) {
    case 0:
    case 1: return SpeedRAWLastknown(t, valid);
    case 2: return SpeedRAWLinear(t, valid);
    case 3:
    case 4: return SpeedRAWGaussian(t, valid);
    default: throw std::runtime_error("calSpeedRAW not implemented for this filter");
    }
}

double TyufPositionSolver::AccelerationRAW(std::int32_t t, bool& valid) const
{
    return interpolateAround(t, valid, [this](std::int32_t i) { return FStore.Get(i).Acceleration(); });
}

double TyufPositionSolver::DistanceRAW(std::int32_t start, std::int32_t end) const
{
    // The distance is the difference of two readings of DistanceInMM, one near each end. The
    // reading for the start is looked for at or before it first, and inside the range if nothing
    // is found there.
    std::int32_t b = FStore.LastIndexBefore(start, 2000);
    if (b == -1)
        b = FStore.FirstIndexAfter(start, end - start);
    // The end is handled the other way round: after it first, then back into the range. The result
    // can therefore include some movement from just outside start..end.
    std::int32_t a = FStore.FirstIndexAfter(end, 2000);
    if (a == -1)
        a = FStore.LastIndexBefore(end, end - start);
    if (a == -1 || b == -1)
        return 0;
    const std::int32_t last = FStore.Count() - 1;
    a = std::min(a, last);
    b = std::min(b, last);
    const double da = FStore.Get(a).DistanceInMM();
    const double db = FStore.Get(b).DistanceInMM();
    // Readings of 4000 and 1500 give 2.5 m.
    return (da - db) / 1000.0;
}

} // namespace yuf
