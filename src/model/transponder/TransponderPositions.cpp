// Positions of a transponder: the cached position at a time by the selected algorithm, the pinned
// temporary position, the position of the 100 ms index, averages, raw speed, acceleration and
// distance from the samples, GPS and running-track positions.

#include "model/field/Field.h"
#include "model/field/TrackUtils.h"
#include "model/transponder/TransponderData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace yuf {

namespace {

RyufCalculatedPosition invalidPosition()
{
    return RyufCalculatedPosition::Missing(0);
}

// Per-antenna sums of the weighted algorithms (antenna field 0..3).
struct AntennaSums {
    std::array<double, 4> x{}, y{}, z{}, w{};

    void add(const RyufRawSample& s, double weight)
    {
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
        if (w[0] > 0 && w[3] > 0)
            p.Angle = std::atan2(y[3] / w[3] - y[0] / w[0], x[3] / w[3] - x[0] / w[0]) + std::numbers::pi;
        p.OnField = true;
        return p;
    }
};

bool usableForAverage(const RyufRawSample& s)
{
    return s.getStatus() == ldsOK && s.XinMM() != 0 && s.YinMM() != 0;
}

} // namespace

// ---- weight table and algorithm selection ---------------------------------------------------------

void TyufTransponderData::SetPositionAlgorithm(TyufPositionAlgorithm v)
{
    FPositionAlgorithm = v;
    CalculatePositionWeights(v, FPositionSensitivity, FPositionWeight);
    switch (v) {
    case posLastKnown: FCalcPositionFunction = &TyufTransponderData::calcPositionLastKnown; break;
    case posLinearInterpolation: FCalcPositionFunction = &TyufTransponderData::calcPositionLinear; break;
    case posWeightedAverage: FCalcPositionFunction = &TyufTransponderData::calcPositionWeighted; break;
    case posWeightedSportVU: FCalcPositionFunction = &TyufTransponderData::calcPositionWeightedSportVU; break;
    default: FCalcPositionFunction = &TyufTransponderData::calcPositionClosestKnown; break;
    }
}

double TyufTransponderData::getPositionWeight(std::int32_t dt) const
{
    if (dt < -TyufPositionWeightArray::cRange || dt > TyufPositionWeightArray::cRange)
        return 0;
    return FPositionWeight[dt];
}

std::int32_t TyufTransponderData::durationInMS() const
{
    if (FSession)
        return FSession->DurationInMS();
    return std::max(0, getLastSampleTime());
}

bool TyufTransponderData::recording() const
{
    return FSession && FSession->Recording();
}

// ---- calcPosition and the cache --------------------------------------------------------------------

RyufCalculatedPosition TyufTransponderData::calcPosition(std::int32_t t)
{
    RyufCalculatedPosition result;
    {
        std::lock_guard<std::mutex> lock(FCriticalCacheSection);
        if (FTempPosition.OnField) {
            if (FTempPosition.SpikeLow == t)
                return FTempPosition;
            FTempPosition.Clear();
        }
    }
    const std::int32_t duration = durationInMS();
    t = std::clamp(t, 0, std::max(0, duration));
    if (FStatistics)
        FStatistics->addCacheRequest();
    {
        std::lock_guard<std::mutex> lock(FCriticalCacheSection);
        if (FPositionCache.lookup(t, result)) {
            if (FStatistics)
                FStatistics->addCacheHit();
            return result;
        }
    }
    if (!FCalcPositionFunction)
        SetPositionAlgorithm(FPositionAlgorithm);
    result = (this->*FCalcPositionFunction)(t);
    result.TransponderID = FTPid;
    if (recording() && t > duration - 1000)
        return result; // the newest second may still change
    std::lock_guard<std::mutex> lock(FCriticalCacheSection);
    FPositionCache.store(t, result);
    return result;
}

void TyufTransponderData::invalidatePositionCache()
{
    std::lock_guard<std::mutex> lock(FCriticalCacheSection);
    FPositionCache.invalidate();
}

void TyufTransponderData::SetTempPosition(std::int32_t t, double x, double y)
{
    std::lock_guard<std::mutex> lock(FCriticalCacheSection);
    FTempPosition.SpikeLow = t;
    FTempPosition.XinM = x;
    FTempPosition.YinM = y;
    FTempPosition.TransponderID = FTPid;
    FTempPosition.OnField = true;
}

RyufCalculatedPosition TyufTransponderData::samplePosition(std::int32_t i) const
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

RyufCalculatedPosition TyufTransponderData::calcPositionLastKnown(std::int32_t t) const
{
    const std::int32_t i = getLastSampleIndexBefore(t, 2000);
    return i >= 0 ? samplePosition(i) : invalidPosition();
}

RyufCalculatedPosition TyufTransponderData::calcPositionClosestKnown(std::int32_t t) const
{
    const std::int32_t count = SampleCount();
    const std::int32_t i = getLastSampleIndexBefore(t, 2000);
    if (i < 0)
        return invalidPosition();
    if (i >= count - 1)
        return samplePosition(i);
    const std::int32_t d1 = t - sampleTime(i);
    const std::int32_t d2 = sampleTime(i + 1) - t;
    return samplePosition(d1 < d2 ? i : i + 1); // a tie takes the later sample
}

RyufCalculatedPosition TyufTransponderData::calcPositionLinear(std::int32_t t) const
{
    if (FStatistics)
        FStatistics->incGaussianCalculationCount();
    const std::int32_t count = SampleCount(); // every sample below count is published
    if (count <= 0)
        return invalidPosition();
    auto timeOf = [this](std::int32_t i) { return FStore.Get(i).TimeStampInMS(); };
    auto isOK = [this](std::int32_t i) { return FStore.Get(i).getStatus() == ldsOK; };
    const std::int32_t last = count - 1;
    const std::int32_t t2 = std::clamp(t, 0, std::max(0, durationInMS()));
    if (t2 >= timeOf(last))
        return invalidPosition();

    // The nearest slot at or before t2 that links a sample.
    const std::int32_t slotCount = FSampleIdx10Hz.capacity();
    std::int32_t n = std::min(t2 / 100, slotCount - 1);
    std::int32_t i = -1;
    for (; n >= 0; --n) {
        const std::int32_t link = FSampleIdx10Hz.get(n).LastSampleIndex;
        if (link >= 0) {
            i = std::min(link, last);
            break;
        }
    }
    if (i < 0)
        return invalidPosition();
    while (i >= 0 && timeOf(i) > t2)
        --i;
    // Sample b: the last valid sample at or before t2 (within a second).
    while (i >= 0 && !isOK(i) && timeOf(i) > t2 - 999)
        --i;
    if (i < 0 || !isOK(i))
        return invalidPosition();
    const std::int32_t b = i;
    // Sample a: the first valid sample after b (within a second of t2).
    std::int32_t a = b + 1;
    while (a < last && !isOK(a) && timeOf(a) < t2 + 999)
        ++a;
    if (a > last || !isOK(a))
        return invalidPosition();
    if (timeOf(a) - timeOf(b) > 10000)
        return invalidPosition();

    double bx = samplePosX(b), by = samplePosY(b), bz = samplePosZ(b);
    double ax = samplePosX(a), ay = samplePosY(a), az = samplePosZ(a);
    std::int64_t bt = timeOf(b), at = timeOf(a);
    const std::int32_t s = FPositionSensitivity;
    if (s > 1) {
        const std::int64_t window = static_cast<std::int64_t>(s) * 10;
        std::int32_t nb = 1;
        double sx = bx, sy = by, sz = bz;
        std::int64_t st = bt;
        for (std::int32_t j = b - 1; j >= 0 && timeOf(j) > t2 - window; --j) {
            if (!isOK(j))
                continue;
            sx += samplePosX(j);
            sy += samplePosY(j);
            sz += samplePosZ(j);
            st += timeOf(j);
            ++nb;
        }
        bx = sx / nb;
        by = sy / nb;
        bz = sz / nb;
        bt = st / nb;
        std::int32_t na = 1;
        sx = ax;
        sy = ay;
        sz = az;
        st = at;
        for (std::int32_t j = a + 1; j <= last && timeOf(j) < t2 + window; ++j) {
            if (!isOK(j))
                continue;
            sx += samplePosX(j);
            sy += samplePosY(j);
            sz += samplePosZ(j);
            st += timeOf(j);
            ++na;
        }
        ax = sx / na;
        ay = sy / na;
        az = sz / na;
        at = st / na;
        if (FStatistics)
            FStatistics->incGaussianUsedSamplesCount(nb + na);
    }
    if (at <= bt)
        return invalidPosition();
    const double f = static_cast<double>(t2 - bt) / static_cast<double>(at - bt);
    RyufCalculatedPosition p;
    p.XinM = bx + (ax - bx) * f;
    p.YinM = by + (ay - by) * f;
    p.ZinM = bz + (az - bz) * f;
    p.OnField = true;
    return p;
}

RyufCalculatedPosition TyufTransponderData::calcPositionWeighted(std::int32_t t) const
{
    const std::int32_t first = getFirstSampleIndexAfter(t - 999, 1998);
    if (first < 0)
        return invalidPosition();
    if (FStatistics)
        FStatistics->incGaussianCalculationCount();
    const std::int32_t count = SampleCount();
    AntennaSums sums;
    std::int32_t used = 0;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        const std::int32_t time = s.TimeStampInMS();
        if (time >= t + 999)
            break;
        if (!usableForAverage(s))
            continue;
        sums.add(s, getPositionWeight(t - time));
        ++used;
    }
    if (FStatistics && used > 0)
        FStatistics->incGaussianUsedSamplesCount(used);
    return sums.result();
}

RyufCalculatedPosition TyufTransponderData::calcPositionWeightedSportVU(std::int32_t t) const
{
    const std::int32_t first = getFirstSampleIndexAfter(t - 999, 1998);
    const std::int32_t mid = getFirstSampleIndexAfter(t, 999);
    const std::int32_t last = getLastSampleIndexBefore(t + 999, 1998);
    const std::int32_t c = std::min(mid, last);
    if (first < 0 || last < 0 || c < 0 || last < first || last - first > 2000)
        return invalidPosition();
    if (FStatistics)
        FStatistics->incGaussianCalculationCount();

    const bool checkSpeed = FRole != roleBall;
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
                if (dt != 0) {
                    const float dx = static_cast<float>(s.XinMM() - prevX);
                    const float dy = static_cast<float>(s.YinMM() - prevY);
                    v = std::sqrt(dx * dx + dy * dy) / static_cast<float>(dt);
                }
            }
            if (checkSpeed && (v >= maxSpeed || dt >= 250)) {
                spike = prevTime;
                return;
            }
            sums.add(s, getPositionWeight(t - time));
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

    RyufCalculatedPosition p = accumulated >= 4 ? sums.result() : invalidPosition();
    if (!p.OnField)
        p = invalidPosition();
    p.SpikeLow = spikeLow;
    p.SpikeHigh = spikeHigh;
    return p;
}

// ---- index and averaged positions -------------------------------------------------------------------

RyufCalculatedPosition TyufTransponderData::IndexPosition(std::int32_t t)
{
    RyufCalculatedPosition result;
    {
        std::lock_guard<std::mutex> lock(FCriticalCacheSection);
        if (FTempPosition.OnField) {
            if (FTempPosition.SpikeLow == t)
                return FTempPosition;
            FTempPosition.Clear();
        }
    }
    const std::int32_t n = Get10HzIndex(t, false);
    if (n < 0)
        return result;
    const RyufSampleIdx10Hz& slot = FSampleIdx10Hz.get(n);
    const std::int32_t x = slot.XinMM, y = slot.YinMM, z = slot.ZinMM;
    result.TransponderID = FTPid;
    result.XinM = x / 1000.0;
    result.YinM = y / 1000.0;
    result.ZinM = z / 1000.0;
    result.OnField = x != cNoPositionInMM && y != cNoPositionInMM;
    const std::int32_t within = t % 100;
    if (within > 0 && n + 1 < LiveUpdateTimestamp() / 100) {
        const RyufSampleIdx10Hz& next = FSampleIdx10Hz.get(n + 1);
        const double f = within / 100.0;
        result.XinM += (next.XinMM - x) / 1000.0 * f;
        result.YinM += (next.YinMM - y) / 1000.0 * f;
        result.ZinM += (next.ZinMM - z) / 1000.0 * f;
    }
    return result;
}

RyufCalculatedPosition TyufTransponderData::CalcLongAvgPos(std::int32_t start, std::int32_t stop) const
{
    RyufCalculatedPosition invalid = invalidPosition();
    invalid.TransponderID = FTPid;
    const std::int32_t first = getFirstSampleIndexAfter(start, stop - start);
    if (first < 0)
        return invalid;
    const std::int32_t count = SampleCount();
    AntennaSums sums;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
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

namespace {
// Interpolates a sample value between the samples before and after t (the last-known variant).
template <typename ValueOf>
double interpolateAround(const TyufTransponderData& tp, std::int32_t t, bool& valid, ValueOf valueOf)
{
    valid = false;
    std::int32_t b = tp.getLastSampleIndexBefore(t, 1000);
    std::int32_t a = tp.getFirstSampleIndexAfter(t, 1000);
    if (a < 0 || b < 0)
        return 0;
    const std::int32_t last = tp.SampleCount() - 1;
    b = std::min(b, last);
    a = std::min(a, last);
    valid = true;
    const double vb = valueOf(b);
    if (a == b)
        return vb;
    const std::int32_t tb = tp.sampleTime(b);
    const std::int32_t ta = tp.sampleTime(a);
    if (ta == tb)
        return vb;
    return vb + (valueOf(a) - vb) * static_cast<double>(t - tb) / static_cast<double>(ta - tb);
}
} // namespace

double TyufTransponderData::calcSpeedRAWLastknown(std::int32_t t, bool& valid) const
{
    return interpolateAround(*this, t, valid, [this](std::int32_t i) { return SampleSpeed(i); });
}

double TyufTransponderData::calcSpeedRAWLineair(std::int32_t t, bool& valid) const
{
    valid = false;
    const std::int32_t first = getFirstSampleIndexAfter(t - 999, 1998);
    if (first < 0)
        return 0;
    const std::int32_t count = SampleCount();
    double sum = 0;
    std::int32_t n = 0;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        if (s.TimeStampInMS() >= t + 999)
            break;
        sum += s.SpeedInMS();
        ++n;
    }
    if (n == 0)
        return 0;
    valid = true;
    return sum / n;
}

double TyufTransponderData::calcSpeedRAWGaussian(std::int32_t t, bool& valid) const
{
    valid = false;
    const std::int32_t first = getFirstSampleIndexAfter(t - 999, 1998);
    if (first < 0)
        return 0;
    const std::int32_t count = SampleCount();
    double sum = 0, weights = 0;
    for (std::int32_t i = first; i < count; ++i) {
        const RyufRawSample& s = FStore.Get(i);
        const std::int32_t time = s.TimeStampInMS();
        if (time >= t + 999)
            break;
        const TyufDataStatus status = s.getStatus();
        if (status != ldsOK && status != ldsAllZeroCoords)
            continue;
        const double w = getPositionWeight(t - time);
        sum += s.SpeedInMS() * w;
        weights += w;
    }
    if (weights == 0)
        return 0;
    valid = true;
    return sum / weights;
}

double TyufTransponderData::calcSpeedRAW(std::int32_t t, bool& valid) const
{
    switch (static_cast<std::uint8_t>(FPositionAlgorithm)) {
    case 0:
    case 1: return calcSpeedRAWLastknown(t, valid);
    case 2: return calcSpeedRAWLineair(t, valid);
    case 3:
    case 4: return calcSpeedRAWGaussian(t, valid);
    default: throw std::runtime_error("calSpeedRAW not implemented for this filter");
    }
}

double TyufTransponderData::calcSpeedRAW(std::int32_t t) const
{
    bool valid = false;
    return calcSpeedRAW(t, valid);
}

double TyufTransponderData::calcAccelerationRAW(std::int32_t t, bool& valid) const
{
    return interpolateAround(*this, t, valid, [this](std::int32_t i) { return SampleAcceleration(i); });
}

double TyufTransponderData::calcAccelerationRAW(std::int32_t t) const
{
    bool valid = false;
    return calcAccelerationRAW(t, valid);
}

double TyufTransponderData::calcDistanceRAW(std::int32_t start, std::int32_t end) const
{
    std::int32_t b = getLastSampleIndexBefore(start, 2000);
    if (b == -1)
        b = getFirstSampleIndexAfter(start, end - start);
    std::int32_t a = getFirstSampleIndexAfter(end, 2000);
    if (a == -1)
        a = getLastSampleIndexBefore(end, end - start);
    if (a == -1 || b == -1)
        return 0;
    const std::int32_t last = SampleCount() - 1;
    a = std::min(a, last);
    b = std::min(b, last);
    const double da = Sample(a).DistanceInMM();
    const double db = Sample(b).DistanceInMM();
    return (da - db) / 1000.0;
}

// ---- GPS and track positions ----------------------------------------------------------------------------

RyufGPSPosition TyufTransponderData::calcGPSPosition(std::int32_t t)
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    if (!field)
        return RyufGPSPosition::Create();
    return field->calcGPSPosition(calcPosition(t));
}

double TyufTransponderData::calcTrackPositionInM(std::int32_t t)
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    if (!field || !field->HasTrack())
        return 0;
    const RyufCalculatedPosition p = calcPosition(t);
    return mapPositionToTrackInM(*field, p.XinM, p.YinM);
}

} // namespace yuf
