// Zone bin indexes and the zone figures of a transponder read from them and from the running
// totals of the 100 ms index.

#include "model/transponder/ZoneBins.h"

#include "model/seams/DatabaseRows.h"
#include "model/seams/SessionTime.h"
#include "model/transponder/RecordCodec.h"
#include "model/transponder/TransponderData.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace yuf {

// ---- one sample -------------------------------------------------------------------------------------------

void TyufBinZonesSample::Init(std::int32_t n)
{
    // A negative count gives no zones; the earlier contents are replaced by zero totals.
    Zones.assign(static_cast<std::size_t>(std::max(0, n)), RyufBinZoneSample{});
}

// A list of another length is ignored, so the number of zones set by Init stays as it is.
void TyufBinZonesSample::Assign(const TyufArrayBinZoneSamples& zones)
{
    if (zones.size() == Zones.size())
        Zones = zones;
}

// No zone count is written. The reader must have called Init with the same number of zones, or it
// takes too few or too many bytes.
void TyufBinZonesSample::writeToStream(BinaryWriter& w) const
{
    for (const RyufBinZoneSample& z : Zones)
        z.writeTo(w);
}

void TyufBinZonesSample::readFromStream(BinaryReader& r, std::int32_t)
{
    // Reads exactly as many zones as the sample already holds.
    for (RyufBinZoneSample& z : Zones)
        z.readFrom(r);
}

// ---- the index ------------------------------------------------------------------------------------------------

namespace {

static_assert(sizeof(RyufBinZoneSample) == RyufBinZoneSample::cSize && std::is_trivially_copyable_v<RyufBinZoneSample>,
              "a zone value is copied as it lies in memory");

// Distance comes first, then time, and decodeZone must keep this order. The signed totals travel
// as unsigned bits and are cast back there, so negative values survive.
std::uint8_t* encodeZone(std::uint8_t* p, const RyufBinZoneSample& z)
{
    p = record::put32(p, static_cast<std::uint32_t>(z.CumDistanceInMM));
    return record::put32(p, static_cast<std::uint32_t>(z.CumTimeInMS));
}

RyufBinZoneSample decodeZone(const std::uint8_t* p)
{
    return RyufBinZoneSample{static_cast<std::int32_t>(record::get32(p)), static_cast<std::int32_t>(record::get32(p + 4))};
}

} // namespace

// A negative zone count becomes 0. No samples exist until AddSample, Reset, SetCapcaity or a read
// provides them.
TyufBinInfoIndexes::TyufBinInfoIndexes(TyufBinKind kind, TyufZoneClass zoneClass, std::int32_t zones)
    : FBinKind(kind), FZoneClass(zoneClass), FNumberZones(std::max(0, zones))
{
}

std::int32_t TyufBinInfoIndexes::NumberZones() const
{
    // Reset and readFromStream can change the count, so it is read under the lock. A caller that
    // also fetches samples takes the lock separately each time and must compare the sizes.
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return FNumberZones;
}

std::int32_t TyufBinInfoIndexes::SamplesCount() const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return FSamplesCount;
}

std::int32_t TyufBinInfoIndexes::Capacity() const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return FCapacityCount;
}

// The caller holds the lock. The sample count becomes the capacity as well, so samples between
// FStored and n exist and read as zero.
void TyufBinInfoIndexes::setCapacityLocked(std::int32_t n)
{
    // Shrinking forgets the stored samples beyond n: with 10 stored, going to 5 and back to 10
    // makes samples 5 to 9 read as zero, although FValues is not cleared.
    n = std::max(0, n);
    if (n < FStored)
        FStored = n;
    FCapacityCount = n;
    FSamplesCount = n;
}

// The caller holds the lock. Values lie flat, one sample after the other: with 5 zones, zone 2 of
// sample 3 is at 3 * 5 + 2 = 17. A sample at or beyond FStored is returned as zeros without
// touching FValues.
TyufBinZonesSample TyufBinInfoIndexes::sampleLocked(std::int32_t s) const
{
    TyufBinZonesSample out;
    out.Init(FNumberZones);
    if (s < FStored)
        for (std::int32_t z = 0; z < FNumberZones; ++z)
            out.Zones[static_cast<std::size_t>(z)] = FValues.get(s * FNumberZones + z);
    return out;
}

void TyufBinInfoIndexes::SetCapcaity(std::int32_t n)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    setCapacityLocked(n);
}

// One sample covers one second, so 7400 ms reads sample 7. A time beyond the end reads the last
// sample: with 5 samples that is sample 4. This suits running totals, which keep their last value.
bool TyufBinInfoIndexes::GetSample(std::int32_t t, TyufBinZonesSample& out) const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    std::int32_t s = t / 1000;
    if (s >= FSamplesCount)
        s = FSamplesCount - 1;
    // Reached with an empty index, where the limit above gives -1, or with a time of -1000 ms or
    // earlier. The output is left untouched.
    if (s < 0)
        return false;
    out = sampleLocked(s);
    return true;
}

// Stores the running totals reached at time t in the sample of its second; a later call within the
// same second overwrites them. Negative times are ignored.
void TyufBinInfoIndexes::AddSample(std::int32_t t, const TyufArrayBinZoneSamples& zones)
{
    if (t < 0)
        return;
    std::lock_guard<TyufRankedMutex> lock(FLock);
    const std::int32_t s = t / 1000;
    std::int32_t capacity = FCapacityCount;
    // Capacity grows in whole steps until second s fits, so most calls in a running session leave
    // it unchanged.
    while (s >= capacity)
        capacity += cCapacityStep;
    if (capacity != FCapacityCount)
        setCapacityLocked(capacity);
    // The stored samples grow a second at a time (the ones beyond are fresh without being stored),
    // so that a new hour of capacity costs the adding thread nothing.
    if (FStored <= s) {
        // Clears from the first unstored sample up to s, which also removes values left behind by
        // an earlier shrink. With 4 samples stored and s = 7, samples 4 to 7 become zero and only
        // 7 is filled below. The 64-bit counter keeps the products from overflowing.
        for (std::int64_t v = std::int64_t{FStored} * FNumberZones; v < (std::int64_t{s} + 1) * FNumberZones; ++v)
            FValues.at(static_cast<std::int32_t>(v)) = RyufBinZoneSample{};
        FStored = s + 1;
    }
    // A list with another number of zones is not stored, but its second still counts as a sample.
    if (static_cast<std::int32_t>(zones.size()) == FNumberZones)
        for (std::int32_t z = 0; z < FNumberZones; ++z)
            FValues.at(s * FNumberZones + z) = zones[static_cast<std::size_t>(z)];
    // Must come after the growth above, because setCapacityLocked raises the count to the full
    // capacity. GetSample then answers later times with the sample just added.
    FSamplesCount = s + 1;
}

// Touches the storage for second t ahead of time, so that AddSample need not allocate it later.
// Neither the counts nor the stored samples change.
void TyufBinInfoIndexes::Prepare(std::int32_t t)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    // This is the position of the last value of that second: 7400 ms with 5 zones gives 8 * 5 - 1
    // = 39. Without zones it is -1 and there is nothing to prepare.
    const std::int64_t last = (std::int64_t{t / 1000} + 1) * FNumberZones - 1;
    if (last < 0 || last > std::numeric_limits<std::int32_t>::max())
        return;
    const auto v = static_cast<std::int32_t>(last);
    if (!FValues.isAllocated(v))
        FValues.at(v);
}

// The values are dropped together with the zone count because their positions depend on it.
// Afterwards all samples up to the capacity exist and read as zero; the bin kind and zone class
// stay.
void TyufBinInfoIndexes::Reset(std::int32_t capacity, std::int32_t zones)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    capacity = std::max(0, capacity);
    FNumberZones = std::max(0, zones);
    FValues.clear();
    FStored = 0;
    FCapacityCount = capacity;
    FSamplesCount = capacity;
}

void TyufBinInfoIndexes::writeToStream(BinaryWriter& w)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    // Writing also trims the index itself: unused capacity is given up, and the next AddSample
    // beyond it grows it again. The format holds a single count, which readFromStream uses for
    // both samples and capacity.
    if (FSamplesCount < FCapacityCount) {
        FStored = std::min(FStored, FSamplesCount);
        FCapacityCount = FSamplesCount;
    }
    // The order and widths of these four fields must match readFromStream.
    w.i32(FSamplesCount);
    w.i32(FNumberZones);
    w.u8(FBinKind);
    w.i8(FZoneClass);
    const std::int32_t stored = std::min(FSamplesCount, FStored);
    record::writeArray<true>(w, FValues, stored * FNumberZones, RyufBinZoneSample::cSize,
                             [](std::uint8_t* p, const RyufBinZoneSample& z) { return encodeZone(p, z); });
    // Samples that exist without being stored still need their bytes, since the reader expects
    // count * zones values. With 10 samples, 6 stored and 3 zones, 12 zero values follow.
    if (stored < FSamplesCount)
        w.zeros(static_cast<std::size_t>(FSamplesCount - stored) * static_cast<std::size_t>(FNumberZones) *
                RyufBinZoneSample::cSize);
}

void TyufBinInfoIndexes::readFromStream(BinaryReader& r, std::int32_t)
{
    // The header goes into locals and is checked before the lock is taken, so a rejected header
    // leaves the index as it was.
    const std::int32_t count = r.i32();
    const std::int32_t zones = r.i32();
    const std::uint8_t kind = r.u8();
    const std::int8_t zoneClass = r.i8();
    if (count < 0 || zones < 0)
        throw EStreamError("zone-bin index: negative sample or zone count");
    if (zones > 0) {
        // The product is formed in 64 bits, as two large 32-bit counts could overflow before the
        // check.
        r.checkCount(static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(zones), RyufBinZoneSample::cSize,
                     "zone-bin samples");
    } else if (count > cMaxSessionTimeInMS / 1000 + cCapacityStep) {
        // Samples without zones take no bytes: a session has at most one per second.
        throw EStreamError("zone-bin index: more samples than a session has seconds");
    }
    // The range tests rely on binPower being the largest bin kind and on zoneNone and zoneBoth
    // enclosing the zone classes.
    if (kind > binPower || zoneClass < zoneNone || zoneClass > zoneBoth)
        throw EStreamError("zone-bin index: unknown bin kind or zone class");
    const std::int32_t values = count * zones; // checked against the bytes above
    std::lock_guard<TyufRankedMutex> lock(FLock);
    FValues.clear();
    FValues.setCapacity(values);
    record::readArray<true>(r, FValues, values, RyufBinZoneSample::cSize, "zone-bin samples",
                            [](const std::uint8_t* p) { return decodeZone(p); });
    FNumberZones = zones;
    FBinKind = static_cast<TyufBinKind>(kind);
    FZoneClass = static_cast<TyufZoneClass>(zoneClass);
    // The trailing zeros were read like other values, so all samples now count as stored.
    FStored = count;
    FCapacityCount = count;
    FSamplesCount = count;
}

// Without an analysis definition the indexes have no zones, and the texts and lists made from them
// are empty. PowerRel has none in either case.
TyufTransponderBinIndexes::TyufTransponderBinIndexes(const IyufdbAnalyzeDef* d)
    : SpeedAbs(binSpeed, zoneAbsolute, d ? d->SpeedZonesAbsoluteCount() : 0),
      SpeedRel(binSpeed, zoneRelative, d ? d->SpeedZonesRelativeCount() : 0),
      HeartbeatAbs(binHeartbeat, zoneAbsolute, d ? d->HeartbeatZonesAbsoluteCount() : 0),
      HeartbeatRel(binHeartbeat, zoneRelative, d ? d->HeartbeatZonesRelativeCount() : 0),
      AccelAbs(binAcceleration, zoneAbsolute, d ? d->AccelZonesAbsoluteCount() : 0),
      AccelRel(binAcceleration, zoneRelative, d ? d->AccelZonesRelativeCount() : 0),
      DecelAbs(binDeceleration, zoneAbsolute, d ? d->DecelZonesAbsoluteCount() : 0),
      DecelRel(binDeceleration, zoneRelative, d ? d->DecelZonesRelativeCount() : 0),
      PowerAbs(binPower, zoneAbsolute, d ? d->PowerZonesAbsoluteCount() : 0),
      PowerRel(binPower, zoneRelative, 0)
{
}

// ---- zone figures of the transponder --------------------------------------------------------------------------

namespace {

// "%.2f" with "." whatever the locale.
QString fixed2(double v)
{
    return QString::number(v, 'f', 2);
}

enum class BinValue { Distance, Time };

// Builds one figure per zone, separated by semicolons, as the running total at end minus that at
// begin. Millimetres become metres and milliseconds become seconds: 12000 at begin and 15500 at
// end give "3.50". A null index gives an empty text.
QString distributionText(const TyufBinInfoIndexes* index, std::int32_t begin, std::int32_t end, BinValue what)
{
    QString text;
    if (!index)
        return text;
    TyufBinZonesSample b, e;
    // If either sample is unavailable, the zones still appear: three zones give "0;0;0".
    const bool both = index->GetSample(begin, b) && index->GetSample(end, e);
    const std::int32_t zones = index->NumberZones();
    for (std::int32_t i = 0; i < zones; ++i) {
        QString part = QStringLiteral("0");
        // The samples and the zone count were read under separate locks, so the index may have
        // been given another number of zones in between.
        if (both && static_cast<std::size_t>(i) < b.Zones.size() && static_cast<std::size_t>(i) < e.Zones.size()) {
            const auto& zb = b.Zones[static_cast<std::size_t>(i)];
            const auto& ze = e.Zones[static_cast<std::size_t>(i)];
            // Subtracting as double avoids overflow of the 32-bit totals.
            const double d = what == BinValue::Distance ? double(ze.CumDistanceInMM) - zb.CumDistanceInMM
                                                        : double(ze.CumTimeInMS) - zb.CumTimeInMS;
            part = fixed2(d / 1000.0);
        }
        if (!text.isEmpty())
            text += QLatin1Char(';');
        text += part;
    }
    return text;
}

} // namespace

// Without a calculation the absolute zones are used; with one, a setting other than zoneAbsolute
// selects the relative zones. The index belongs to FIndex, so the caller must not delete it.
TyufBinInfoIndexes* TyufTransponderData::heartBinIndexInUse()
{
    const bool relative = FCalculation && FCalculation->FHeartRateZone() != zoneAbsolute;
    return relative ? &FIndex.BinIndexes().HeartbeatRel : &FIndex.BinIndexes().HeartbeatAbs;
}

// Chooses between relative and absolute in the same way as heartBinIndexInUse, from the
// acceleration setting, which governs decelerations too.
TyufBinInfoIndexes* TyufTransponderData::accelBinIndexInUse(bool deceleration)
{
    const bool relative = FCalculation && FCalculation->FAccelZone() != zoneAbsolute;
    if (deceleration)
        return relative ? &FIndex.BinIndexes().DecelRel : &FIndex.BinIndexes().DecelAbs;
    return relative ? &FIndex.BinIndexes().AccelRel : &FIndex.BinIndexes().AccelAbs;
}

QString TyufTransponderData::calcSpeedDistValue(std::int32_t begin, std::int32_t end)
{
    // Speed has no zone setting here, so the absolute zones are read.
    return distributionText(&FIndex.BinIndexes().SpeedAbs, begin, end, BinValue::Distance);
}

QString TyufTransponderData::calcAccelDistValue(std::int32_t begin, std::int32_t end)
{
    return distributionText(accelBinIndexInUse(false), begin, end, BinValue::Distance);
}

QString TyufTransponderData::calcDecelDistValue(std::int32_t begin, std::int32_t end)
{
    return distributionText(accelBinIndexInUse(true), begin, end, BinValue::Distance);
}

QString TyufTransponderData::calcHeartDistValue(std::int32_t begin, std::int32_t end)
{
    // Heart rate zones report the time spent in them, in seconds, not the distance.
    return distributionText(heartBinIndexInUse(), begin, end, BinValue::Time);
}

// Fills the list with whole metres per zone and returns their sum. If a sample is unavailable, the
// list still has one zero per zone.
std::int32_t TyufTransponderData::calcSpeedDistValueArray(std::int32_t begin, std::int32_t end,
                                                          std::vector<std::int32_t>& list)
{
    const TyufBinInfoIndexes& index = FIndex.BinIndexes().SpeedAbs;
    const std::int32_t zones = index.NumberZones();
    list.assign(static_cast<std::size_t>(zones), 0);
    TyufBinZonesSample b, e;
    if (!index.GetSample(begin, b) || !index.GetSample(end, e))
        return 0;
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < list.size() && i < b.Zones.size() && i < e.Zones.size(); ++i) {
        list[i] = static_cast<std::int32_t>(
            Round((double(e.Zones[i].CumDistanceInMM) - b.Zones[i].CumDistanceInMM) / 1000.0));
        // The sum adds rounded values so that it agrees with the list: two zones of 1.4 m give 1 +
        // 1 = 2, not 3.
        sum += list[i];
    }
    return sum;
}

std::int32_t TyufTransponderData::calcHeartDistValueArray(std::int32_t begin, std::int32_t end,
                                                          std::vector<std::int32_t>& list)
{
    // During a rebuild the caller's list keeps its earlier contents, because the return comes
    // before the clear.
    if (FIndex.Rebuilding())
        return 0;
    list.clear();
    const TyufBinInfoIndexes* index = heartBinIndexInUse();
    const std::int32_t zones = index->NumberZones();
    list.assign(static_cast<std::size_t>(zones), 0);
    TyufBinZonesSample b, e;
    if (!index->GetSample(begin, b) || !index->GetSample(end, e))
        return 0;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < list.size() && i < b.Zones.size() && i < e.Zones.size(); ++i) {
        list[i] = static_cast<std::int32_t>(Round((double(e.Zones[i].CumTimeInMS) - b.Zones[i].CumTimeInMS) / 1000.0));
        total += e.Zones[i].CumTimeInMS;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

namespace {
// Gives unrounded metres per zone and returns the number of zones, not a distance. If either
// sample is unavailable, the entries stay 0 but the count is still returned.
std::int32_t distanceList(const TyufBinInfoIndexes& index, std::int32_t begin, std::int32_t end,
                          std::vector<double>& list)
{
    list.assign(static_cast<std::size_t>(index.NumberZones()), 0.0);
    TyufBinZonesSample b, e;
    if (index.GetSample(begin, b) && index.GetSample(end, e))
        for (std::size_t i = 0; i < list.size() && i < b.Zones.size() && i < e.Zones.size(); ++i)
            list[i] = (double(e.Zones[i].CumDistanceInMM) - b.Zones[i].CumDistanceInMM) / 1000.0;
    return static_cast<std::int32_t>(list.size());
}
} // namespace

std::int32_t TyufTransponderData::calcAccelDistValueArray(std::int32_t begin, std::int32_t end, std::vector<double>& list)
{
    // Reads the absolute zones whatever zone setting the calculation has.
    return distanceList(FIndex.BinIndexes().AccelAbs, begin, end, list);
}

std::int32_t TyufTransponderData::calcDecelDistValueArray(std::int32_t begin, std::int32_t end, std::vector<double>& list)
{
    return distanceList(FIndex.BinIndexes().DecelAbs, begin, end, list);
}

// ---- range figures from the running totals of the 100 ms index --------------------------------------------------

template <typename Total>
double TyufTransponderData::interpolatedRangeTotal(std::int32_t begin, std::int32_t end, Total total) const
{
    // Takes a running total, chosen by the callback, at both ends of the range and returns the
    // difference. An invalid range gives 0.
    if (begin < 0 || end < begin)
        return 0;
    const std::int32_t i = Get10HzIndex(begin, false);
    const std::int32_t j = Get10HzRoundUpIndex(end, false);
    // Slots i and i + 1 serve the start and j - 1 and j the end. With i = 12 and j = 13 the range
    // is too short and gives 0.
    if (i < 0 || j < 0 || i + 1 >= j)
        return 0;
    auto T = [this, &total](std::int32_t k) { return static_cast<double>(total(FIndex.Get(k))); };
    // The part of the slot before begin is cut off linearly: for begin 1230 and totals 10 and 20
    // the start value is 10 + 10 * 30 / 100 = 13.
    const double a = T(i) + (T(i + 1) - T(i)) * (begin % 100) / 100.0;
    // Likewise for end 1870 and totals 40 and 50 the end value is 47, which makes the result 47 -
    // 13 = 34.
    const double b = T(j - 1) + (T(j) - T(j - 1)) * (end % 100) / 100.0;
    return b - a;
}

double TyufTransponderData::calcSpeedIndex(std::int32_t begin, std::int32_t end)
{
    // Of the four index figures, only this one is divided by 1000.
    return interpolatedRangeTotal(begin, end, [](const RyufSampleIdx10Hz& s) { return s.CumSpeedIndex.load(); }) / 1000.0;
}

double TyufTransponderData::calcAccelIndex(std::int32_t begin, std::int32_t end)
{
    return interpolatedRangeTotal(begin, end, [](const RyufSampleIdx10Hz& s) { return s.CumAccelIndex.load(); });
}

double TyufTransponderData::calcDecelIndex(std::int32_t begin, std::int32_t end)
{
    return interpolatedRangeTotal(begin, end, [](const RyufSampleIdx10Hz& s) { return s.CumDecelIndex.load(); });
}

double TyufTransponderData::calcHeartIndex(std::int32_t begin, std::int32_t end)
{
    return interpolatedRangeTotal(begin, end, [](const RyufSampleIdx10Hz& s) { return s.CumHeartIndex.load(); });
}

double TyufTransponderData::calcSpeedIntensity(std::int32_t begin, std::int32_t end)
{
    // Guards the division below, which scales the index to one minute: an index of 30 over 90000
    // ms gives 20.
    if (end <= begin)
        return 0;
    return calcSpeedIndex(begin, end) * 60000.0 / (end - begin);
}

double TyufTransponderData::calcAccelIntensity(std::int32_t begin, std::int32_t end)
{
    if (end <= begin)
        return 0;
    return calcAccelIndex(begin, end) * 60000.0 / (end - begin);
}

double TyufTransponderData::calcHeartIntensity(std::int32_t begin, std::int32_t end)
{
    if (end <= begin)
        return 0;
    // Unlike the other intensities this is no rate per minute but the average heart rate as a
    // percentage of the athlete's maximum: 150 of 200 gives 75.
    return calcAverageHeartbeat(begin, end) * 100.0 / GetAthleteMaxHeartbeat();
}

// Applies the same range tests as interpolatedRangeTotal for figures taken at whole slots. The
// slot numbers may be set even when the answer is false, so they are valid only after true.
bool TyufTransponderData::rangeSlots(std::int32_t begin, std::int32_t end, std::int32_t& i, std::int32_t& j) const
{
    if (begin < 0 || end < begin)
        return false;
    i = Get10HzIndex(begin, false);
    j = Get10HzRoundUpIndex(end, false);
    return i >= 0 && j >= 0 && i + 1 < j;
}

std::int32_t TyufTransponderData::calcHIHBTime(std::int32_t begin, std::int32_t end)
{
    std::int32_t i = 0, j = 0;
    if (!rangeSlots(begin, end, i, j))
        return 0;
    // Takes the difference between whole slots without interpolation, so the ends are only as fine
    // as the 100 ms slots.
    return FIndex.Get(j).CumHIHBTimeMS - FIndex.Get(i).CumHIHBTimeMS;
}

double TyufTransponderData::calcHMLDistanceInM(std::int32_t begin, std::int32_t end)
{
    std::int32_t i = 0, j = 0;
    if (!rangeSlots(begin, end, i, j))
        return 0;
    // The subtraction is done as double, and millimetres become metres: 2500 to 6000 gives 3.5.
    return (double(FIndex.Get(j).CumHMLDinMM) - FIndex.Get(i).CumHMLDinMM) / 1000.0;
}

} // namespace yuf
