// The transponder record: one transponder inside the session file, and its properties inside the
// desktop-client transponder message. The writer always writes the newest layout; the reader is
// given the version byte of its container and converts every older layout.
//
// Every count read from the stream is checked against the bytes left before anything is sized by
// it, so a record from the network cannot make the reader allocate more than a small multiple of
// its own size (plus the indexes sized by the session's duration).

#include "model/seams/SessionTime.h"
#include "model/transponder/RecordCodec.h"
#include "model/transponder/TransponderData.h"
#include "shared/progress/Progress.h"
#include "shared/stream/StreamStrings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace yuf {

namespace {

// Nearest integer, halves to even; NaN gives 0 and values outside int32 saturate.
std::int32_t roundToInt32Sat(double v)
{
    // NaN has to be sorted out first: its comparisons below would both be false and the cast of a
    // NaN to an integer is undefined. The two range tests protect the cast in the same way. Under
    // the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v);
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// x * 1000 with the 32-bit wrap of the stored running totals.
std::int32_t times1000(std::int32_t v)
{
    // The product is formed unsigned because signed overflow is undefined. A total of 3,000,000
    // becomes 3,000,000,000, which is stored as -1,294,967,296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 1000u);
}

// A negative count from the stream counts as none. Converted directly, -1 would become the largest
// size_t.
std::size_t countOf(std::int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// The properties of the record, read completely before any of them is applied.
struct RecordProperties {
    // A has... flag tells that the record's version stores the value. Where the flag stays false,
    // readFromStream keeps the transponder's present value or takes it from the settings. Values
    // without a flag of their own are applied together with their block, stored or not.
    bool hasIdentity = false;
    std::int32_t tpID = 0;
    QString vestID;
    std::uint16_t antenna[4] = {0, 0, 0, 0};
    bool hasAthlete = false;
    bool hasRole = false;
    std::uint8_t role = 0;
    bool hasPlayerRole = false;
    std::int32_t playerRole = 0;
    QString name;
    QString category;
    std::int32_t color = 0;
    bool visible = true;
    bool hasMaxHeartbeat = false;
    std::int32_t maxHeartbeat = 0;
    bool hasMaxSpeed = false;
    double maxSpeed = 0;
    bool hasMaxAccel = false;
    double maxAccel = 0;
    bool hasMaxDecel = false;
    double maxDecel = 0;
    bool hasShirt = false;
    std::int32_t shirt = 0;
    // Weight, height, recon, FTP and FTP time have no flags, so these defaults overwrite the
    // transponder's values when an athlete block comes from a version that lacks them.
    double weight = 80;
    double height = 1.8;
    double recon = 4;
    double ftp = 100;
    std::int32_t ftpTime = 480;
    bool hasPreferredArm = false;
    std::int32_t preferredArm = 0;
    bool hasSystemID = false;
    QString systemID;
    bool hasExternalID = false;
    QString externalID;
    bool hasRemark = false;
    QString remark;
    bool hasDataSource = false;
    std::int32_t dataSource = 0;
    bool hasBadFlags = false;
    bool badData = false;
    bool badHB = false;
    bool propertiesOnly = false;
    bool hasDeviceType = false;
    std::int32_t deviceType = 0;
    bool hasSettings = false;
    std::int32_t speedFrameInterval = 0;
    std::int32_t sensitivity = 0;
    std::int32_t algorithm = 0;
    bool useSensorSpeed = false;
    std::int32_t accelFrameInterval = 0;
};

// Reads the fields in the order writeToStream writes them; each version test stands exactly where
// its field lies in the stream. A test that is moved or left out shifts all later reads. The
// transponder itself is not touched here, so an exception leaves its properties as they were.
RecordProperties readProperties(BinaryReader& r, std::int32_t v)
{
    RecordProperties p;
    if (v >= TyufTransponderData::cRecordVersionWithIdentity) {
        p.hasIdentity = true;
        p.tpID = r.i32();
        p.vestID = readStringFromStream(r);
        for (std::uint16_t& a : p.antenna)
            a = r.u16();
    }
    if (v >= TyufTransponderData::cRecordVersionWithAthlete) {
        p.hasAthlete = true;
        // Role and player role came later than the athlete block but lie in front of the name, so
        // they are tested inside the block and before the strings.
        if (v >= TyufTransponderData::cRecordVersionWithRole) {
            p.hasRole = true;
            p.role = r.u8();
        }
        if (v >= TyufTransponderData::cRecordVersionWithPlayerRole) {
            p.hasPlayerRole = true;
            p.playerRole = r.i32();
        }
        p.name = readStringFromStream(r);
        // The category version added fields at two places: this string after the name, and the FTP
        // pair further down behind recon. Both tests must use the same constant.
        if (v >= TyufTransponderData::cRecordVersionWithCategory)
            p.category = readStringFromStream(r);
        p.color = r.i32();
        if (v >= TyufTransponderData::cRecordVersionWithVisibility)
            p.visible = r.u8() != 0;
        if (v >= TyufTransponderData::cRecordVersionWithMaxHeartbeat) {
            p.hasMaxHeartbeat = true;
            p.maxHeartbeat = r.i32();
        }
        if (v >= TyufTransponderData::cRecordVersionWithMaxSpeed) {
            p.hasMaxSpeed = true;
            p.maxSpeed = r.f64();
        }
        if (v >= TyufTransponderData::cRecordVersionWithMaxAccel) {
            p.hasMaxAccel = true;
            p.maxAccel = r.f64();
        }
        if (v >= TyufTransponderData::cRecordVersionWithMaxDecel) {
            p.hasMaxDecel = true;
            p.maxDecel = r.f64();
        }
        if (v >= TyufTransponderData::cRecordVersionWithShirtNumber) {
            p.hasShirt = true;
            p.shirt = r.i32();
        }
        if (v >= TyufTransponderData::cRecordVersionWithWeightAndHeight) {
            p.weight = r.f64();
            p.height = r.f64();
        }
        if (v >= TyufTransponderData::cRecordVersionWithRecon)
            p.recon = r.f64();
        if (v >= TyufTransponderData::cRecordVersionWithCategory) {
            p.ftp = r.f64();
            p.ftpTime = r.i32();
        }
        if (v >= TyufTransponderData::cRecordVersionWithPreferredArm) {
            p.hasPreferredArm = true;
            p.preferredArm = r.i32();
        }
        if (v >= TyufTransponderData::cRecordVersionWithSystemID) {
            p.hasSystemID = true;
            p.systemID = readStringFromStream(r);
        }
        if (v >= TyufTransponderData::cRecordVersionWithExternalID) {
            p.hasExternalID = true;
            p.externalID = readStringFromStream(r);
        }
        if (v >= TyufTransponderData::cRecordVersionWithRemark) {
            p.hasRemark = true;
            p.remark = readStringFromStream(r);
        }
    }
    if (v >= TyufTransponderData::cRecordVersionWithDataSource) {
        p.hasDataSource = true;
        p.dataSource = r.i32();
    }
    // This test points the other way from its neighbours: the word is present in versions below
    // the constant and gone from it on.
    if (v < TyufTransponderData::cRecordVersionWithoutOldReservedWord)
        r.skip(4); // four bytes of the oldest layouts that nothing reads
    // Versions below this one have no properties-only byte, so propertiesOnly stays false and
    // their body is read. Some of them store the two bad-data flags behind the body, where
    // readFromStream picks them up.
    if (v >= TyufTransponderData::cRecordVersionWithPropertyFlags) {
        p.hasBadFlags = true;
        p.badData = r.u8() != 0;
        p.badHB = r.u8() != 0;
        p.propertiesOnly = r.u8() != 0;
    }
    if (v >= TyufTransponderData::cRecordVersionWithDeviceType) {
        p.hasDeviceType = true;
        p.deviceType = r.i32();
    }
    // The five settings are stored as a block of 17 bytes: four 32-bit values and one byte for the
    // sensor-speed flag, which lies before the last value.
    if (v >= TyufTransponderData::cRecordVersionWithMeasurementSettings) {
        p.hasSettings = true;
        p.speedFrameInterval = r.i32();
        p.sensitivity = r.i32();
        p.algorithm = r.i32();
        p.useSensorSpeed = r.u8() != 0;
        p.accelFrameInterval = r.i32();
    }
    return p;
}

// Older slot layouts of the 100 ms index (read only). Each fills the fields it has; the others
// keep the values of a fresh slot.
void readOldSlot(BinaryReader& r, std::int32_t v, RyufSampleIdx10Hz& s)
{
    // The branches must consume exactly the bytes that oldSlotSize states for the same version, or
    // the next slot starts at the wrong place. This layout has no status word, so the status is
    // set to 1. Distances in metres become whole millimetres: 12.3456 m gives 12346.
    if (v < TyufTransponderData::cRecordVersionWithRawSamples) { // 12 bytes: link, distance (m)
        s.FStatus = 1;
        s.LastSampleIndex = r.i32();
        s.CumDistanceInMM = roundToInt32Sat(r.f64() * 1000);
    } else if (v < TyufTransponderData::cRecordVersionWithSlotEnergy) { // 16 bytes: status, link, distance (m)
        s.FStatus = r.u32();
        s.LastSampleIndex = r.i32();
        s.CumDistanceInMM = roundToInt32Sat(r.f64() * 1000);
    } else if (v < TyufTransponderData::cRecordVersionWithCalculationRecord) {
        // 32 bytes: status, link, distance (m), energy, one unused double
        s.FStatus = r.u32();
        s.LastSampleIndex = r.i32();
        s.CumDistanceInMM = roundToInt32Sat(r.f64() * 1000);
        s.CumEnergyConsumption = roundToInt32Sat(r.f64());
        r.skip(8);
    } else if (v < TyufTransponderData::cRecordVersionWithSlotPositions) {
        // 56 bytes: status, link, distance, energy, four running indexes
        s.FStatus = r.u32();
        s.LastSampleIndex = r.i32();
        s.CumDistanceInMM = roundToInt32Sat(r.f64() * 1000);
        s.CumEnergyConsumption = roundToInt32Sat(r.f64());
        // The four running indexes are passed over, eight bytes each, so they keep the values of a
        // fresh slot although the layout stores them.
        r.skip(4 * 8);
    } else if (v < TyufTransponderData::cRecordVersionWithIntegerSlots) {
        // 90 bytes: status, link, position (m), speed, acceleration, heart rate, totals
        s.FStatus = r.u32();
        s.LastSampleIndex = r.i32();
        // Skips 30 bytes: three doubles of position and three 16-bit values. X, Y and Z therefore
        // stay as in a fresh slot, and the position of such a slot does not come from the record.
        r.skip(3 * 8 + 2 + 2 + 2);
        s.CumDistanceInMM = roundToInt32Sat(r.f64() * 1000);
        s.CumEnergyConsumption = roundToInt32Sat(r.f64());
        // Another 36 bytes without a counterpart in the slot. With the 54 read or skipped before
        // them they make up the 90 bytes of this layout.
        r.skip(4 * 8 + 4);
    } else { // 125..132, 58 bytes: the current slot without CumHIDInMM and the fatigue values
        s.FStatus = r.u32();
        s.LastSampleIndex = r.i32();
        s.XinMM = r.i32();
        s.YinMM = r.i32();
        s.ZinMM = r.i32();
        s.FSpeedMMS = r.u16();
        s.FAcceleration = r.i16();
        s.FHeartbeat = r.u16();
        s.CumDistanceInMM = r.i32();
        s.CumEnergyConsumption = r.i32();
        s.CumSpeedIndex = r.i32();
        s.CumAccelIndex = r.i32();
        s.CumDecelIndex = r.i32();
        s.CumHeartIndex = r.i32();
        s.CumHIHBTimeMS = r.i32();
        s.CumHMLDinMM = r.i32();
    }
}

// Bytes per slot, used to check the slot count against the remaining data before the index is
// sized. The thresholds mirror readOldSlot; the 32-byte layout, for instance, is 4 + 4 + 8 + 8 +
// 8. From the current layout on, decodeSlot does the reading.
std::size_t oldSlotSize(std::int32_t v)
{
    if (v < TyufTransponderData::cRecordVersionWithRawSamples)
        return 12;
    if (v < TyufTransponderData::cRecordVersionWithSlotEnergy)
        return 16;
    if (v < TyufTransponderData::cRecordVersionWithCalculationRecord)
        return 32;
    if (v < TyufTransponderData::cRecordVersionWithSlotPositions)
        return 56;
    if (v < TyufTransponderData::cRecordVersionWithIntegerSlots)
        return 90;
    if (v < TyufTransponderData::cRecordVersionWithCurrentSlots)
        return 58;
    return cSampleIdx10HzSize;
}

// The oldest position sample (8 bytes: status word with the time in bits 8-31 and the antenna
// index in bits 0-1, X and Y in cm) in the packed form. Only what the old fields clearly hold is
// taken over (time, antenna index, X, Y); the old status bits 2-7 are not carried.
RyufRawSample convertOldSample(std::uint32_t status, std::int16_t xInCM, std::int16_t yInCM)
{
    // The time fills at most 24 bits, so times 160 it still fits into 32 bits. X and Y go from cm
    // to mm and are kept as 20-bit two's complement in the top bits. An X of -5 cm becomes -50,
    // masked 0xFFFCE, and lands in val2 as 0xFFFCE000. Antenna index 2 sets bit 9 of val2. The
    // largest 16-bit input, 32767 cm, gives 327670, which 20 signed bits can hold.
    RyufRawSample s;
    s.val1 = (status >> 8) * 160u;
    s.val2 = ((static_cast<std::uint32_t>(static_cast<std::int32_t>(xInCM) * 10) & 0xFFFFFu) << 12)
        | ((status & 3u) << 8);
    s.val3 = (static_cast<std::uint32_t>(static_cast<std::int32_t>(yInCM) * 10) & 0xFFFFFu) << 12;
    return s;
}

// ---- record encoders (stream layout, see the records' own writers) --------------------------------

using record::put8;
using record::put16;
using record::put32;
using record::get16;
using record::get32;

// The sample store is read and written with the <true> form of the array helpers. A change to the
// sample's fields has to keep this condition and go into encodeSample and decodeSample together.
static_assert(sizeof(RyufRawSample) == cRawSampleSize && std::is_trivially_copyable_v<RyufRawSample>,
              "a packed sample is copied as it lies in memory");

std::uint8_t* encodeSample(std::uint8_t* p, const RyufRawSample& s)
{
    p = put32(p, s.val1);
    p = put32(p, s.val2);
    p = put32(p, s.val3);
    p = put32(p, s.val4);
    return put32(p, s.val5);
}

// The counterpart of encodeSample: five 32-bit words at offsets 0 to 16, 20 bytes in all, in the
// order of the struct's fields.
RyufRawSample decodeSample(const std::uint8_t* p)
{
    return RyufRawSample{get32(p), get32(p + 4), get32(p + 8), get32(p + 12), get32(p + 16)};
}

// Lays out 66 bytes: five 32-bit words at 0 to 19, three 16-bit values at 20 to 25, nine running
// totals at 26 to 61 and two fatigue values at 62 to 65. decodeSlot uses these offsets as plain
// numbers, so a field added here moves the ones behind it there.
std::uint8_t* encodeSlot(std::uint8_t* p, const RyufSampleIdx10Hz& s)
{
    p = put32(p, s.FStatus);
    p = put32(p, static_cast<std::uint32_t>(s.LastSampleIndex.load()));
    p = put32(p, static_cast<std::uint32_t>(s.XinMM.load()));
    p = put32(p, static_cast<std::uint32_t>(s.YinMM.load()));
    p = put32(p, static_cast<std::uint32_t>(s.ZinMM.load()));
    p = put16(p, s.FSpeedMMS);
    p = put16(p, static_cast<std::uint16_t>(s.FAcceleration.load()));
    p = put16(p, s.FHeartbeat);
    p = put32(p, static_cast<std::uint32_t>(s.CumDistanceInMM.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumHIDInMM.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumEnergyConsumption.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumSpeedIndex.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumAccelIndex.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumDecelIndex.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumHeartIndex.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumHIHBTimeMS.load()));
    p = put32(p, static_cast<std::uint32_t>(s.CumHMLDinMM.load()));
    p = put16(p, s.FFatigueTemporary);
    return put16(p, s.FFatigueChroncal);
}

// The slot is initialised from the decoded words (no field is stored twice).
RyufSampleIdx10Hz decodeSlot(const std::uint8_t* p)
{
    // After the three 16-bit values the totals start at offset 26, which is not a multiple of
    // four. The words are therefore fetched through get32 from a byte pointer and not by casting
    // the pointer to an integer type.
    auto i32 = [p](int at) { return static_cast<std::int32_t>(get32(p + at)); };
    return RyufSampleIdx10Hz{
        .FStatus = get32(p),
        .LastSampleIndex = i32(4),
        .XinMM = i32(8),
        .YinMM = i32(12),
        .ZinMM = i32(16),
        .FSpeedMMS = get16(p + 20),
        .FAcceleration = static_cast<std::int16_t>(get16(p + 22)),
        .FHeartbeat = get16(p + 24),
        .CumDistanceInMM = i32(26),
        .CumHIDInMM = i32(30),
        .CumEnergyConsumption = i32(34),
        .CumSpeedIndex = i32(38),
        .CumAccelIndex = i32(42),
        .CumDecelIndex = i32(46),
        .CumHeartIndex = i32(50),
        .CumHIHBTimeMS = i32(54),
        .CumHMLDinMM = i32(58),
        .FFatigueTemporary = get16(p + 62),
        .FFatigueChroncal = get16(p + 64),
    };
}

// One 32-bit value per period without a count in front, so a row has 4 * cMIPDistPeriods bytes. A
// change of cMIPDistPeriods changes the stream layout.
std::uint8_t* encodeMIPRow(std::uint8_t* p, const RyufMIPDistRow& row)
{
    for (const auto& value : row.Values)
        p = put32(p, static_cast<std::uint32_t>(value.load()));
    return p;
}

// The index sequence expands into one initialiser per period, so the row's values are constructed
// from the stream and not assigned afterwards. Period K comes from the four bytes at 4 * K: for K
// = 2 these are bytes 8 to 11.
template <std::size_t... K>
RyufMIPDistRow decodeMIPRow(const std::uint8_t* p, std::index_sequence<K...>)
{
    return RyufMIPDistRow{{TyufRelaxed<std::int32_t>(static_cast<std::int32_t>(get32(p + 4 * K)))...}};
}
RyufMIPDistRow decodeMIPRow(const std::uint8_t* p)
{
    return decodeMIPRow(p, std::make_index_sequence<cMIPDistPeriods>{});
}

// Eight bytes: the time at 0, type at 4, invalid mark at 5 and the data word at 6. The decoder
// below relies on these offsets.
std::uint8_t* encodeHeartbeatSample(std::uint8_t* p, const RyufHeartbeatSample& s)
{
    p = put32(p, static_cast<std::uint32_t>(s.FTimestampInMS.load()));
    p = put8(p, s.TelemetryType);
    p = put8(p, s.TelemetryInvalid);
    return put16(p, s.TelemetryData);
}

RyufHeartbeatSample decodeHeartbeatSample(const std::uint8_t* p)
{
    return RyufHeartbeatSample{static_cast<std::int32_t>(get32(p)), p[4], p[5], get16(p + 6)};
}

// Accelerometer and motion-unit samples: the time word and three axis bytes (7 bytes).
std::uint8_t* encodeAxes(std::uint8_t* p, std::uint32_t word, std::int8_t x, std::int8_t y, std::int8_t z)
{
    // The word is written with all its bits. For accelerometer samples its top bit marks the range
    // and the lower 31 bits are the time, so it must not be treated as a plain time here.
    p = put32(p, word);
    p[0] = static_cast<std::uint8_t>(x);
    p[1] = static_cast<std::uint8_t>(y);
    p[2] = static_cast<std::uint8_t>(z);
    return p + 3;
}
std::uint8_t* encodeSensorSample(std::uint8_t* p, const RyufAccelerometerSample& s)
{
    return encodeAxes(p, s.FTimestampInMS, s.FXAcceleration, s.FYAcceleration, s.FZAcceleration);
}
std::uint8_t* encodeSensorSample(std::uint8_t* p, const RyufMUCOSample& s)
{
    return encodeAxes(p, s.FTimestampInMS, s.FXValue, s.FYValue, s.FZValue);
}
template <typename T>
T decodeSensorSample(const std::uint8_t* p)
{
    // Serves both sensor sample types, which must therefore start with the time word followed by
    // three axis values. The cast to a signed byte restores the sign: 0xFF gives -1.
    return T{get32(p), static_cast<std::int8_t>(p[4]), static_cast<std::int8_t>(p[5]), static_cast<std::int8_t>(p[6])};
}
// Offsets 0, 4, 5 and 7 make a sample of eight bytes; the voltage starts at an odd offset. The CRC
// byte is carried over as stored and not checked against the other fields.
RyufBatterySample decodeBattery(const std::uint8_t* p)
{
    return RyufBatterySample{static_cast<std::int32_t>(get32(p)), p[4], get16(p + 5), p[7]};
}

// An empty entry, -1, goes through the unsigned cast as 0xFFFFFFFF and comes back as -1 when read.
std::uint8_t* encodeIndexEntry(std::uint8_t* p, const TyufRelaxed<std::int32_t>& v)
{
    return put32(p, static_cast<std::uint32_t>(v.load()));
}

std::uint8_t* encodeBattery(std::uint8_t* p, const RyufBatterySample& b)
{
    p = put32(p, static_cast<std::uint32_t>(b.TimeStampInMS));
    p = put8(p, b.Flag);
    p = put16(p, b.Voltage);
    return put8(p, b.CRC);
}

// A bin index in the stream, read through the index's own reader. An index without zones holds no
// bytes per sample, so its count is bounded by the session's seconds instead of the data (at most
// one sample per second, plus one): a larger count carries nothing and is cut to that bound.
void readBinIndex(BinaryReader& r, std::int32_t v, TyufBinInfoIndexes& index, std::int32_t maxSeconds)
{
    // The ten header bytes (two counts, kind and class) are read ahead to see which case applies.
    // The index's own reader expects the header too, so the position is kept for going back.
    const std::size_t start = r.pos();
    r.need(10, "zone-bin index");
    const std::int32_t count = r.i32();
    const std::int32_t zones = r.i32();
    const std::uint8_t kind = r.u8();
    const std::int8_t zoneClass = r.i8();
    // A header with zones is left to the index's own reader. So is a count within the bound; the
    // caller passes duration / 1000 + 1, so a session of 60,000 ms gives maxSeconds 61 and allows
    // up to 62 samples.
    if (zones != 0 || count <= maxSeconds + 1) {
        r.seek(start);
        index.readFromStream(r, v);
        return;
    }
    // The index is read from a small header of its own that holds the cut count and the original
    // kind and class. The main reader already stands behind the ten bytes, which is where the next
    // index begins, because an index without zones has no sample bytes.
    BinaryWriter head;
    head.i32(maxSeconds + 1);
    head.i32(0);
    head.u8(kind);
    head.i8(zoneClass);
    BinaryReader capped(head.buffer());
    index.readFromStream(capped, v);
}

template <typename T>
void readSensorSamples(BinaryReader& r, TyufChunkedStore<T>& store, std::int32_t count, const char* what)
{
    // The check stands before setCapacity so that a count larger than the data cannot size the
    // store. The count is set last, when the samples are in place. Callers pass zero or more.
    r.checkCount(countOf(count), T::cSize, what);
    store.clear();
    store.setCapacity(count);
    record::readArray(r, store, count, T::cSize, what, [](const std::uint8_t* p) { return decodeSensorSample<T>(p); });
    store.setCount(std::max(0, count));
}

// A sensor index has no count of its own: its capacity is its length. Callers take the last slot
// from capacity() - 1, so no reserve may be added here.
void readSensorIndex(BinaryReader& r, TyufSensorIdx10Hz& index, std::int32_t length, const char* what)
{
    r.checkCount(countOf(length), 4, what);
    index.clear();
    index.setCapacity(length);
    record::readArray(r, index, length, 4, what,
                      [](const std::uint8_t* p) { return TyufRelaxed<std::int32_t>(static_cast<std::int32_t>(get32(p))); });
}

// The repair of a stored sensor index by its samples: every sample i >= 1 within the session whose
// time is after its predecessor's links the index entries from its predecessor's slot to its own,
// walking from the last sample down to the second: an entry ends with the first such sample whose
// span reaches it. times(i) gives the time of sample i.
// Samples in time order (as recordings store them) are linked walking upwards: the spans follow one
// another, so each entry is written once, by the first span that reaches it. Samples out of order
// take the walk downwards from the entries as they were (restored by `stored`).
template <typename Times, typename Stored>
void linkSensorSlots(std::vector<std::int32_t>& entries, Times times, std::int32_t count, std::int32_t duration,
                     Stored stored)
{
    // Needs at least one sample, because times(0) is read at once, and times that are not
    // negative, because they are divided into slot numbers. Example with times 0, 40, 130 and 350:
    // entry 0 becomes 1, entry 1 becomes 2, and entries 2 and 3 both become 3, since sample 3 ends
    // the span that covers them.
    const auto length = static_cast<std::int32_t>(entries.size());
    std::int32_t* entry = entries.data();
    std::int32_t prev = times(0);
    // Entries below next that lie before the first sample's slot keep their old value; the upward
    // walk passes them without writing.
    std::int32_t next = 0; // the entries below next are linked
    // The first time of a slot not linked yet; no sample links once the slots or the session end.
    constexpr std::int64_t cNever = std::numeric_limits<std::int64_t>::max();
    // Held in 64 bits so that cNever lies above any 32-bit time and the comparison in the inner
    // loop cannot be true for it.
    std::int64_t unlinked = length > 0 ? 0 : cNever;
    std::int32_t i = 1;
    bool inOrder = true;
    while (i < count) {
        // Samples in linked slots only have to be in order.
        std::int32_t t = 0;
        // The fast path for most samples of a dense recording: a sample that stays inside a linked
        // slot can change no entry, so one comparison with unlinked is enough. The loop stops at a
        // step back in time or at the first sample that reaches a new slot.
        for (; i < count; ++i) {
            t = times(i);
            if (t < prev || t >= unlinked)
                break;
            prev = t;
        }
        if (i == count)
            break;
        // A step back means that spans may overlap in any order, and the rule that the first span
        // wins by position in time no longer holds. The entries written so far are discarded
        // below.
        if (t < prev) {
            inOrder = false;
            break;
        }
        // In ordered samples everything that follows is past the session as well, so no more
        // entries are written. The walk still goes on, because a later sample that steps back into
        // the session needs the downward walk.
        if (t >= duration) {
            unlinked = cNever;
        } else if (t > prev && t - unlinked < 100) {
            // The next slot's first sample (the predecessor lies in a linked slot).
            entry[next] = i;
            ++next;
            // The next slot starts 100 ms later. With the last entry written there is nothing left
            // to link and the rest of the samples is tested for order alone.
            unlinked = next < length ? unlinked + 100 : cNever;
        } else if (t > prev) {
            // The sample lies one or more slots further on, so it ends the span over the gap. The
            // end is cut to the last entry when the index is shorter than the session.
            const std::int32_t last = std::min(t / 100, length - 1);
            // Starting at next keeps entries that an earlier span has already set. The other bound
            // matters for the first span: with samples at 250 and 260 ms it starts at entry 2, and
            // entries 0 and 1 stay as they were.
            for (std::int32_t k = std::max(prev / 100, next); k <= last; ++k)
                entry[k] = i;
            next = std::max(next, last + 1);
            unlinked = next < length ? std::int64_t{next} * 100 : cNever;
        }
        prev = t;
        ++i;
    }
    if (inOrder)
        return;
    // Undoes what the upward walk wrote. The callback must leave the vector at the same length,
    // because length and the entry pointer were taken before and are used again below.
    stored();
    // Walking down lets a lower sample overwrite a higher one, so an entry shared by several spans
    // ends with the lowest sample. Times equal to or before their predecessor's link nothing.
    for (i = count - 1; i >= 1; --i) {
        const std::int32_t t = times(i);
        const std::int32_t earlier = times(i - 1);
        if (t < duration && t > earlier)
            for (std::int32_t k = earlier / 100; k <= t / 100 && k < length; ++k)
                entry[k] = i;
    }
}

// The index length written: cut to the session's slotCount when it holds more.
std::int32_t cutLength(std::int32_t length, std::int32_t maxSlots) { return std::min(length, maxSlots); }

template <typename T>
void writeSensorSamples(BinaryWriter& w, const TyufChunkedStore<T>& store, std::int32_t count)
{
    record::writeArray(w, store, count, T::cSize, [](std::uint8_t* p, const T& s) { return encodeSensorSample(p, s); });
}

// While a recording runs the index keeps its reserve (the recording thread may be extending it);
// the record holds the cut length either way.
void writeSensorIndex(BinaryWriter& w, TyufSensorIdx10Hz& index, std::int32_t maxSlots, bool live)
{
    // The length is the index's capacity, since a sensor index keeps no separate count. It is
    // written in front of the entries even when it is zero.
    const std::int32_t length = cutLength(index.capacity(), maxSlots);
    if (!live && length < index.capacity())
        index.setCapacity(length);
    w.i32(length);
    record::writeArray(w, index, length, 4,
                       [](std::uint8_t* p, const TyufRelaxed<std::int32_t>& v) { return encodeIndexEntry(p, v); });
}

} // namespace

// ---- writer -----------------------------------------------------------------------------------------------

void TyufTransponderData::writeToStream(BinaryWriter& w, IjepProgress* progress, bool aPropertiesOnly)
{
    // The order and width of these fields are the file format and must match readProperties for
    // the newest version. A new field needs a new version constant and a matching test in the
    // reader, or existing records are read out of step.
    w.i32(FTPid);
    writeStringToStream(w, FVestID);
    w.u16(FAntenna1ID);
    w.u16(FAntenna2ID);
    w.u16(FAntenna3ID);
    w.u16(FAntenna4ID);
    w.u8(static_cast<std::uint8_t>(FRole));
    w.i32(FPlayerRole);
    writeStringToStream(w, FAthleteName);
    writeStringToStream(w, FAthleteCategory);
    w.i32(FAthleteColor);
    w.boolean(FVisibleIn3D);
    w.i32(FAthleteMaxHeartbeat);
    w.f64(FAthleteMaxSpeed);
    w.f64(FAthleteMaxAcceleration);
    w.f64(FAthleteMaxDeceleration);
    w.i32(FShirtNumber);
    w.f64(FAthleteWeight);
    w.f64(FAthleteHeight);
    w.f64(FAthleteRecon);
    w.f64(FAthleteFTP);
    w.i32(FAthleteFTPtime);
    w.i32(FAthletePreferredArm);
    writeStringToStream(w, FSystemID);
    writeStringToStream(w, FExternalID);
    writeStringToStream(w, FRemark);
    w.i32(static_cast<std::int32_t>(FDataSource));
    w.boolean(FBadData);
    w.boolean(FBadHB);
    // Tells the reader whether a body follows. It has to agree with the early return below: if it
    // said false for a record that ends here, the reader would take the bytes after it for sample
    // counts.
    w.boolean(aPropertiesOnly);
    w.i32(FDeviceTypeSetting);
    w.i32(FSpeedFrameInterval);
    w.i32(PositionSensitivity());
    w.i32(static_cast<std::int32_t>(PositionAlgorithm()));
    w.boolean(FUseSensorSpeed);
    w.i32(FAccelFrameInterval);
    if (aPropertiesOnly)
        return;

    // Taken once, so that the sections below that trim memory all decide by the same value even if
    // the recording state changes meanwhile.
    const bool live = recording();
    // One slot per 100 ms plus the one at the end: 60,000 ms gives 601. A negative duration counts
    // as zero and leaves one slot.
    const std::int32_t maxSlots = std::max(0, durationInMS()) / 100 + 1;

    if (progress)
        progress->updateDetails(QStringLiteral("writing position samples"));
    // The count is read once and used for both the number and the array, so the two agree even
    // when samples are added during the write.
    const std::int32_t sampleCount = SampleCount();
    w.i32(sampleCount);
    record::writeArray<true>(w, FStore.Storage(), sampleCount, cRawSampleSize, encodeSample);

    if (progress)
        progress->updateDetails(QStringLiteral("writing index and distances"));
    {
        // The updater thread may extend the index while a live session is written: the slot count
        // is taken and the growth reserve cut under the index lock, and the memory of the cut
        // slotCount is given back only when no recording runs.
        std::lock_guard<TyufRankedMutex> lock(FIndex.GrowthLock());
        const std::int32_t slotCount = std::min(FIndex.Capacity(), maxSlots);
        if (!live && slotCount < FIndex.Capacity())
            FIndex.Slots().setCapacity(slotCount);
        w.i32(slotCount);
        record::writeArray(w, FIndex.Slots(), slotCount, cSampleIdx10HzSize,
                           [](std::uint8_t* p, const RyufSampleIdx10Hz& s) { return encodeSlot(p, s); });
    }

    // The table is written with its full capacity as the number of rows, again read once for the
    // number and the data.
    const std::int32_t rows = FIndex.MIPCapacity();
    w.i32(rows);
    record::writeArray(w, FIndex.MIPTable(), rows, 4 * cMIPDistPeriods,
                       [](std::uint8_t* p, const RyufMIPDistRow& row) { return encodeMIPRow(p, row); });

    // The ten indexes have no tag in the stream; their position alone says which is which. The
    // reader lists them in the same order, and both lists must be changed together.
    FIndex.BinIndexes().SpeedAbs.writeToStream(w);
    FIndex.BinIndexes().SpeedRel.writeToStream(w);
    FIndex.BinIndexes().HeartbeatAbs.writeToStream(w);
    FIndex.BinIndexes().HeartbeatRel.writeToStream(w);
    FIndex.BinIndexes().AccelAbs.writeToStream(w);
    FIndex.BinIndexes().AccelRel.writeToStream(w);
    FIndex.BinIndexes().DecelAbs.writeToStream(w);
    FIndex.BinIndexes().DecelRel.writeToStream(w);
    FIndex.BinIndexes().PowerAbs.writeToStream(w);
    FIndex.BinIndexes().PowerRel.writeToStream(w);

    // A presence byte of 1 announces the calculation record; with 0 nothing follows.
    if (FCalculation) {
        w.u8(1);
        FCalculation->writeToStream(w);
    } else {
        w.u8(0);
    }

    if (progress)
        progress->updateDetails(QStringLiteral("writing heart rate"));
    const std::int32_t heartbeats = FHeartRate.Count();
    w.i32(heartbeats);
    // The filtered flag is left out together with the samples. The reader likewise asks for it
    // when the count is above zero.
    if (heartbeats > 0) {
        record::writeArray(w, FHeartRate.Samples(), heartbeats, cHeartbeatSampleSize,
                           [](std::uint8_t* p, const RyufHeartbeatSample& s) { return encodeHeartbeatSample(p, s); });
        w.boolean(FHeartRate.Filtered());
    }

    if (progress)
        progress->updateDetails(QStringLiteral("writing accelerometer"));
    const std::int32_t accels = FMotion.Accelerometer().Count();
    w.i32(accels);
    if (accels > 0) {
        // The type byte keeps its place in the layout, but the range is now held in the top bit of
        // each sample's time word, so a fixed 0 is enough. Without samples neither this byte nor
        // the index is written.
        w.u8(0);
        writeSensorSamples(w, FMotion.Accelerometer().Samples, accels);
        writeSensorIndex(w, FMotion.Accelerometer().Idx10Hz, maxSlots, live);
    }
    // Unlike the accelerometer, these three stores write their index even when they hold no
    // samples, and the reader expects it in both cases.
    for (TyufIndexedSensorStore<RyufMUCOSample>* st : {&FMotion.MUCOAccelerometer(), &FMotion.MUCOGyrometer(), &FMotion.MUCOMagnetometer()}) {
        const std::int32_t m = st->Count();
        w.i32(m);
        if (m > 0)
            writeSensorSamples(w, st->Samples, m);
        writeSensorIndex(w, st->Idx10Hz, maxSlots, live);
    }

    const std::int32_t batteries = FMotion.Battery().count();
    w.i32(batteries);
    record::writeArray(w, FMotion.Battery(), batteries, RyufBatterySample::cSize,
                       [](std::uint8_t* p, const RyufBatterySample& b) { return encodeBattery(p, b); });
    // Gives back the unused reserve, but not during a recording, when the store may still be
    // growing.
    if (!live)
        FMotion.Battery().setCapacity(batteries);

    // Laps and sectors write themselves. The count in front is the sole separator, so lap and
    // sector writers must produce exactly what their readers take.
    const std::int32_t laps = getLapCount();
    w.i32(laps);
    for (std::int32_t i = 0; i < laps; ++i)
        getLap(i)->writeToStream(w);
    const std::int32_t sectors = getSectorCount();
    w.i32(sectors);
    for (std::int32_t i = 0; i < sectors; ++i)
        getSector(i)->writeToStream(w);

    // The channel names come before the samples. This last section lies behind the part that a
    // properties-only record leaves out, and the reader tests for that separately.
    w.i32(static_cast<std::int32_t>(FMotion.IMUHeaders().size()));
    for (const QString& header : FMotion.IMUHeaders())
        writeStringToStream(w, header);
    const std::int32_t imus = FMotion.IMUSamples().count();
    if (!live)
        FMotion.IMUSamples().setCapacity(imus);
    w.i32(imus);
    for (std::int32_t i = 0; i < imus; ++i)
        FMotion.IMUSamples().get(i).WriteToStream(w);
}

// ---- reader -----------------------------------------------------------------------------------------------

void TyufTransponderData::readFromStream(BinaryReader& r, std::int32_t v, IjepProgress* progress)
{
    // Both version tests stand before the first read and before any change, so an unknown record
    // leaves the transponder untouched. The upper test matters because the readers compare with >=
    // and would take a newer layout for the newest known one.
    if (v > cRecordVersion)
        throw EStreamError(QStringLiteral("transponder record of version %1 is newer than this program reads (%2)")
                               .arg(v)
                               .arg(cRecordVersion)
                               .toStdString());
    if (v < cRecordFirstVersion)
        throw EStreamError(QStringLiteral("transponder record of unknown version %1").arg(v).toStdString());

    const RecordProperties p = readProperties(r, v);

    // ---- properties, applied as a whole
    std::int32_t sensitivity = FSettings ? FSettings->PositionSensitivity() : PositionSensitivity();
    if (p.hasIdentity) {
        FTPid = p.tpID;
        // The position store, the database transponder and the calculation are told the ID as
        // well; setting FTPid alone would leave them with the previous one.
        FPositions.SetIdentity(FTPid, FRole == roleBall);
        if (FDBTransponder)
            FDBTransponder->SetTpID(p.tpID);
        if (FCalculation)
            FCalculation->SetTransponderID(p.tpID);
        FVestID = p.vestID;
        FAntenna1ID = p.antenna[0];
        FAntenna2ID = p.antenna[1];
        FAntenna3ID = p.antenna[2];
        FAntenna4ID = p.antenna[3];
    }
    if (p.hasAthlete) {
        // The role is set before the body is read, because it decides below whether Z values are
        // converted and which position algorithm is used at the end.
        if (p.hasRole)
            SetRole(static_cast<TyufTransponderRole>(p.role));
        if (p.hasPlayerRole)
            FPlayerRole = p.playerRole;
        FAthleteName = p.name;
        FAthleteCategory = p.category;
        FAthleteColor = p.color;
        FVisibleIn3D = p.visible;
        if (p.hasMaxHeartbeat)
            FAthleteMaxHeartbeat = p.maxHeartbeat;
        if (p.hasMaxSpeed)
            FAthleteMaxSpeed = p.maxSpeed;
        if (p.hasMaxAccel)
            FAthleteMaxAcceleration = p.maxAccel;
        // Versions without a deceleration limit take the acceleration limit for it. This has to
        // stay behind the line that sets the acceleration, so that the record's own value is used
        // and not the previous one.
        FAthleteMaxDeceleration = p.hasMaxDecel ? p.maxDecel : FAthleteMaxAcceleration;
        if (p.hasShirt)
            FShirtNumber = p.shirt;
        // Set without a test: for versions that do not store them these are the defaults of
        // RecordProperties, not the athlete's previous values.
        FAthleteWeight = p.weight;
        FAthleteHeight = p.height;
        FAthleteRecon = p.recon;
        FAthleteFTP = p.ftp;
        FAthleteFTPtime = p.ftpTime;
        if (p.hasPreferredArm)
            FAthletePreferredArm = p.preferredArm;
        if (p.hasSystemID)
            FSystemID = p.systemID;
        if (p.hasExternalID)
            FExternalID = p.externalID;
        if (p.hasRemark)
            FRemark = p.remark;
    }
    // The stored 32-bit value is reduced to its low byte and read as signed, so 255 gives -1. The
    // position algorithm further down is converted the same way.
    if (p.hasDataSource)
        FDataSource = static_cast<TyufDataSource>(static_cast<std::int8_t>(p.dataSource & 0xFF));
    else if (FSettings)
        FDataSource = FSettings->DataSource();
    if (p.hasBadFlags) {
        FBadData = p.badData;
        FBadHB = p.badHB;
    }
    TyufPositionAlgorithm algorithm = FSettings ? FSettings->PositionAlgorithm() : PositionAlgorithm();
    // A stored device type of 0 counts as not set and falls back to the settings, just like a
    // version without the field.
    if (p.hasDeviceType && p.deviceType != 0)
        FDeviceTypeSetting = p.deviceType;
    else if (FSettings)
        FDeviceTypeSetting = FSettings->DeviceTypeSetting();
    if (p.hasSettings) {
        FSpeedFrameInterval = p.speedFrameInterval;
        sensitivity = p.sensitivity;
        algorithm = static_cast<TyufPositionAlgorithm>(static_cast<std::int8_t>(p.algorithm & 0xFF));
        FUseSensorSpeed = p.useSensorSpeed;
        FAccelFrameInterval = p.accelFrameInterval;
    } else {
        if (FSettings) {
            FSpeedFrameInterval = FSettings->SpeedFrameInterval();
            FAccelFrameInterval = FSettings->AccelFrameInterval();
        }
        // Records without the settings block cannot say that sensor speed was used, so it is
        // switched off, whatever the transponder had before.
        FUseSensorSpeed = false;
    }
    // Sensitivity and algorithm began with the settings' values and were replaced by the record's
    // where it has them. For a record with a body, step 13 may replace them once more.
    FPositions.SetSensitivity(sensitivity);
    SetPositionAlgorithm(algorithm);

    if (progress)
        progress->updateMessage(QStringLiteral("reading transponder (%1) %2").arg(FID).arg(FAthleteName));

    // The session's duration: the dataset's (a transponder without dataset: its last sample's time).
    std::int32_t duration = std::max(0, FSession ? FSession->DurationInMS() : 0);
    const bool memoryProgress = progress != nullptr; // the reader always works on memory

    if (!p.propertiesOnly) {
        // ---- 1. position samples
        const std::int32_t count = r.i32();
        // A negative count is treated as zero from here on, for the check, the capacity and the
        // loop alike.
        const std::size_t n = countOf(count);
        if (v < cRecordVersionWithRawSamples) {
            if (progress)
                progress->updateDetails(QStringLiteral(
                    "reading in old format position samples, consider re-saving this dataset for much faster loading times"));
            r.checkCount(n, 8, "position samples");
        } else {
            if (progress)
                progress->updateDetails(QStringLiteral("reading position samples"));
            // The layout before the packed one holds three of the five words, 12 bytes. Checking
            // with the size of the version at hand keeps the allocation in proportion to the data.
            r.checkCount(n, v < cRecordVersionWithPackedSamples ? 12 : cRawSampleSize, "position samples");
        }
        FStore.Clear();
        FStore.SetCapacity(static_cast<std::int32_t>(n));
        // In this range of versions the ball's Z was stored in millimetres, while the packed form
        // holds centimetres. The role must already be set at this point.
        const bool ballZinMM = FRole == roleBall && v >= cRecordVersionWithRawSamples && v < cRecordVersionWithoutBallZinMM;
        if (v >= cRecordVersionWithPackedSamples)
            record::readArray<true>(r, FStore.Storage(), static_cast<std::int32_t>(n), cRawSampleSize,
                                    "position samples", [](const std::uint8_t* in) { return decodeSample(in); });
        // The packed layout was read as an array above, so for it the loop does not run. Older
        // samples are converted one by one.
        for (std::size_t i = 0; i < n && v < cRecordVersionWithPackedSamples; ++i) {
            RyufRawSample s;
            if (v < cRecordVersionWithRawSamples) {
                const std::uint32_t status = r.u32();
                const std::int16_t x = r.i16();
                const std::int16_t y = r.i16();
                s = convertOldSample(status, x, y);
                // Progress is reported after every 250 samples here, because this layout is read
                // value by value.
                if (memoryProgress && (i + 1) % 250 == 0)
                    progress->updateProgress(static_cast<std::int64_t>(r.pos()));
            } else if (v < cRecordVersionWithPackedSamples) {
                // These versions hold three words; the other two keep the values of a new sample.
                s.val1 = r.u32();
                s.val2 = r.u32();
                s.val3 = r.u32();
            } else {
                s = RyufRawSample::readFrom(r);
            }
            if (ballZinMM) {
                // Z is a 16-bit value split over two words: the high byte in the low bits of val2,
                // the low byte in those of val3. 1234 mm is 0x04 and 0xD2; divided by 10 it
                // becomes 123, stored as 0x00 and 0x7B. The division drops the remainder, and the
                // other bits of both words are kept.
                const std::uint32_t zInCM = (((s.val2 & 0xFFu) << 8) | (s.val3 & 0xFFu)) / 10u;
                s.val2 = (s.val2 & ~0xFFu) | (zInCM >> 8);
                s.val3 = (s.val3 & ~0xFFu) | (zInCM & 0xFFu);
            }
            FStore.At(static_cast<std::int32_t>(i)) = s;
        }
        FStore.SetCount(static_cast<std::int32_t>(n));
        // Positions cached so far belong to the samples that were just replaced.
        invalidatePositionCache();
        if (memoryProgress)
            progress->updateProgress(static_cast<std::int64_t>(r.pos()));

        // Has to wait until the samples are counted, since without a session the last one defines
        // the duration. The value limits the bin indexes and the accelerometer slots below.
        if (!FSession)
            duration = std::max(0, getLastSampleTime());

        // ---- 2. a first sample beyond the session belongs at its start
        if (n >= 2) {
            // Subtracting the sample's own time puts it at 0. In a session of 60,000 ms a first
            // sample at 70,000 ms moves to 0; at 60,000 ms it stays. A single sample is left
            // alone.
            RyufRawSample& first = FStore.At(0);
            if (first.TimeStampInMS() > duration)
                first.AddTimeInMS(-first.TimeStampInMS());
        }

        // ---- 3. calculation
        if (!FCalculation)
            FCalculation = newCalculation(nullptr, true);

        // ---- 4. 100 ms index
        if (v < cRecordVersionWithStoredIndex) {
            if (progress)
                progress->updateDetails(QStringLiteral(
                    "old data format: rebuilding indexes, consider re-saving this dataset for much faster loading times"));
            // These versions store no index, so it is worked out from the position samples, which
            // must be complete by now.
            rebuildIndexes(true);
        } else {
            if (progress)
                progress->updateDetails(QStringLiteral("reading index and distances"));
            const std::int32_t slotCount = r.i32();
            const std::size_t s = countOf(slotCount);
            const std::size_t size = oldSlotSize(v);
            r.checkCount(s, size, "index slotCount");
            // Going through zero drops the slots of an earlier load. readOldSlot fills in just the
            // fields its layout has and relies on the others being fresh.
            SetSampleIdx10HzCapacity(0);
            SetSampleIdx10HzCapacity(static_cast<std::int32_t>(s));
            if (v >= cRecordVersionWithCurrentSlots) {
                record::readArray(r, FIndex.Slots(), static_cast<std::int32_t>(s), cSampleIdx10HzSize, "index slots",
                                  [](const std::uint8_t* in) { return decodeSlot(in); });
                // Older records count the four running indexes in whole units. Scaling them here
                // brings them to the thousandths used in memory; distance, energy and the two
                // remaining totals need no change.
                if (v < cRecordVersionWithIndexesInThousandths)
                    for (std::size_t k = 0; k < s; ++k) {
                        RyufSampleIdx10Hz& slot = FIndex.Slot(static_cast<std::int32_t>(k));
                        slot.CumSpeedIndex = times1000(slot.CumSpeedIndex);
                        slot.CumAccelIndex = times1000(slot.CumAccelIndex);
                        slot.CumDecelIndex = times1000(slot.CumDecelIndex);
                        slot.CumHeartIndex = times1000(slot.CumHeartIndex);
                    }
            } else {
                for (std::size_t k = 0; k < s; ++k)
                    readOldSlot(r, v, FIndex.Slot(static_cast<std::int32_t>(k)));
            }
            // The slots of these versions are replaced by a rebuild, but they had to be read first
            // to bring the stream to the next section.
            if (v < cRecordVersionWithSlotEnergy) {
                if (progress)
                    progress->updateDetails(QStringLiteral("old index format: rebuilding indexes"));
                rebuildIndexes(true);
            } else {
                // The stored slots count as calculated up to their end: 600 slots give 60,000 ms.
                // IndexPosition compares with this time before it interpolates towards a following
                // slot.
                SetLiveUpdateTimestamp(static_cast<std::int32_t>(s) * 100);
            }
        }

        // ---- 5. per-second metabolic-power table
        if (v >= cRecordVersionWithMetabolicPowerTable) {
            // The count is checked with the size of a whole row before the table is sized, and a
            // negative one leaves an empty table.
            const std::int32_t rows = r.i32();
            const std::size_t nr = countOf(rows);
            r.checkCount(nr, 4 * cMIPDistPeriods, "metabolic-power rows");
            FIndex.MIPTable().clear();
            FIndex.MIPTable().setCapacity(static_cast<std::int32_t>(nr));
            record::readArray(r, FIndex.MIPTable(), static_cast<std::int32_t>(nr), 4 * cMIPDistPeriods,
                              "metabolic-power rows", [](const std::uint8_t* in) { return decodeMIPRow(in); });
            FIndex.MIPTable().setCount(static_cast<std::int32_t>(nr));
        }

        // ---- 6. bin indexes
        if (v >= cRecordVersionWithBinIndexes) {
            // The bound for indexes that carry no bytes per sample: 60,000 ms gives 61 seconds.
            const std::int32_t seconds = duration / 1000 + 1;
            for (TyufBinInfoIndexes* index :
                 {&FIndex.BinIndexes().SpeedAbs, &FIndex.BinIndexes().SpeedRel, &FIndex.BinIndexes().HeartbeatAbs, &FIndex.BinIndexes().HeartbeatRel,
                  &FIndex.BinIndexes().AccelAbs, &FIndex.BinIndexes().AccelRel, &FIndex.BinIndexes().DecelAbs, &FIndex.BinIndexes().DecelRel,
                  &FIndex.BinIndexes().PowerAbs, &FIndex.BinIndexes().PowerRel})
                readBinIndex(r, v, *index, seconds);
        }

        // ---- 7. calculation record
        if (v >= cRecordVersionWithCalculationRecord) {
            if (r.u8() == 1) {
                // The record can be read by a calculation object alone. Going on without one would
                // leave its bytes in the stream, and the heart-rate count would be taken from the
                // middle of them.
                if (!FCalculation)
                    throw EStreamError("transponder record holds a calculation record, but the transponder has no calculation");
                FCalculation->ReadFromStream(r, v);
            }
        }

        // ---- 8. heart rate
        if (progress)
            progress->updateDetails(QStringLiteral("reading heart rate"));
        {
            const std::int32_t h = r.i32();
            const std::size_t nh = countOf(h);
            r.checkCount(nh, cHeartbeatSampleSize, "heart-rate samples");
            // Called for an empty list too, so heart rates of an earlier load do not remain.
            ClearHeartbeat(static_cast<std::int32_t>(nh));
            if (nh > 0) {
                record::readArray(r, FHeartRate.Samples(), static_cast<std::int32_t>(nh), cHeartbeatSampleSize,
                                  "heart-rate samples", [](const std::uint8_t* in) { return decodeHeartbeatSample(in); });
                FHeartRate.Samples().setCount(static_cast<std::int32_t>(nh));
                bool filtered;
                // Before the flag existed, the telemetry type of the first sample shows whether
                // the list was filtered: 56 means yes. The enclosing test for nh > 0 makes sure
                // that there is a first sample.
                if (v < cRecordVersionWithHeartRateFilteredFlag)
                    filtered = FHeartRate.Get(0).TelemetryType == 56;
                else
                    filtered = r.u8() != 0;
                FHeartRate.SetFiltered(filtered);
                if (memoryProgress)
                    progress->updateProgress(static_cast<std::int64_t>(r.pos()));
                // Samples stored as filtered have had their spikes removed and are taken as they
                // are.
                if (!filtered)
                    RemoveHeartbeatSpikes();
            }
            // Stands after the spike removal so that the indexes follow the remaining samples, and
            // outside the test so that an empty list resets them.
            rebuildHeartbeatIndexes();
        }

        // ---- 9. accelerometer
        if (v >= cRecordVersionWithAccelerometer) {
            if (progress)
                progress->updateDetails(QStringLiteral("reading accelerometer"));
            const std::int32_t a = std::max(0, r.i32());
            std::uint8_t type = 0;
            if (a > 0) {
                // The type byte is present when there are samples; it is used below for versions
                // that do not mark the range per sample.
                if (v >= cRecordVersionWithAccelerometerType)
                    type = r.u8();
            }
            TyufIndexedSensorStore<RyufAccelerometerSample>& accel = FMotion.Accelerometer();
            TyufSensorIdx10Hz& index = accel.Idx10Hz;
            if (a > 0) {
                constexpr std::size_t size = RyufAccelerometerSample::cSize;
                r.checkCount(countOf(a), size, "accelerometer samples");
                // The raw bytes are used several times: for the last time, for making the samples
                // and for the slot times. Taking them as one block moves the reader past them
                // once.
                const std::uint8_t* in = r.take(static_cast<std::size_t>(a) * size).data();
                accel.Samples.clear();
                accel.Samples.setCapacity(a);
                if (memoryProgress)
                    progress->updateProgress(static_cast<std::int64_t>(r.pos()));
                // One slot more than full 100 ms steps, as in the writer's limit: 60,000 ms gives
                // 601.
                const std::int32_t sessionSlots = duration / 100 + 1;
                const std::int32_t lastTime =
                    decodeSensorSample<RyufAccelerometerSample>(in + (static_cast<std::size_t>(a) - 1) * size).TimeStampInMS();
                // The index is worked out on a plain array and then stored.
                std::vector<std::int32_t> entries;
                const std::uint8_t* storedIn = nullptr;
                std::size_t stored = 0;
                // Repair: the index reaches the last sample's slot (within the session), from
                // there on it is empty, and the samples link the slots (linkSensorSlots).
                const std::int32_t lastSlot = std::min(lastTime / 100, sessionSlots - 1);
                // Kept as a function because linkSensorSlots may need the unrepaired entries a
                // second time. It captures stored and storedIn by reference, so both must be set
                // before it is called.
                auto storedEntries = [&] {
                    // With 1000 stored entries and a last slot of 599 the length stays 1000:
                    // entries 0 to 598 are taken from the record and 599 to 999 become -1. A
                    // shorter stored index is extended to the last sample's slot.
                    const std::int32_t length = std::max(static_cast<std::int32_t>(stored), lastSlot + 1);
                    const std::size_t kept = std::min(stored, static_cast<std::size_t>(std::max(lastSlot, 0)));
                    entries.resize(static_cast<std::size_t>(length));
                    if constexpr (record::cLittleEndianHost) {
                        std::memcpy(entries.data(), storedIn, kept * 4);
                    } else {
                        for (std::size_t k = 0; k < kept; ++k)
                            entries[k] = static_cast<std::int32_t>(get32(storedIn + 4 * k));
                    }
                    std::fill(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(), -1);
                };
                if (v < cRecordVersionWithAccelerometerIndex) {
                    entries.assign(static_cast<std::size_t>(sessionSlots), -1);
                } else {
                    // Negative lengths give zero entries; the index is then built up from -1 by
                    // the links alone.
                    stored = r.checkCount(countOf(r.i32()), 4, "accelerometer index");
                    storedIn = r.take(stored * 4).data();
                    storedEntries();
                }
                // The samples are made and the gravity filtered in one walk; each sample is its
                // bytes (memory layout = stream layout on a little-endian host); old layouts mark
                // the 8 g range by the type byte.
                const std::uint32_t typeBit =
                    v < cRecordVersionWithAccelerometerTypePerSample && type == 124 ? 0x80000000u : 0u;
                static_assert(std::is_trivially_copyable_v<RyufAccelerometerSample> &&
                                  offsetof(RyufAccelerometerSample, FXAcceleration) == 4 &&
                                  offsetof(RyufAccelerometerSample, FZAcceleration) == 6,
                              "a sample's fields lie as in the stream");
                // Works along while the samples are made, which saves a second walk. The factor
                // 0.8 is the same as in the branch without samples.
                TyufMotionSensors::ReadingFilter filter(FMotion, a, 0.8);
                const std::uint8_t* at = in;
                // The store hands out its new memory in runs, but the stream bytes are continuous.
                // at carries the read position from one run to the next.
                accel.Samples.forEachNewRun(0, a, [&](RyufAccelerometerSample* p, std::int32_t n) {
                    const std::uint8_t* run = at;
                    filter.makeRun(p, n, [&run, typeBit](RyufAccelerometerSample* out) {
                        if constexpr (record::cLittleEndianHost) {
                            auto* bytes = reinterpret_cast<std::uint8_t*>(out);
                            // Two copies of four bytes cover the seven bytes of a sample,
                            // overlapping at byte 3. The time word must be stored second: it
                            // carries the range bit in byte 3, which the first copy would
                            // overwrite with the raw value.
                            std::memcpy(bytes + 3, run + 3, 4);
                            const std::uint32_t word = get32(run) | typeBit;
                            std::memcpy(bytes, &word, 4);
                        } else {
                            RyufAccelerometerSample s = decodeSensorSample<RyufAccelerometerSample>(run);
                            // Same result on a big-endian host, where the bytes cannot be copied
                            // directly: decode, set the range bit, then construct the sample in
                            // place.
                            s.FTimestampInMS |= typeBit;
                            ::new (static_cast<void*>(out)) RyufAccelerometerSample(s);
                        }
                        run += size;
                    });
                    at = run;
                });
                accel.Samples.setCount(a);
                filter.finish();
                // The top bit is the range mark and is masked off. Left in, it would make the time
                // negative and so the slot number too.
                auto timeOf = [in](std::int32_t i) {
                    return static_cast<std::int32_t>(get32(in + static_cast<std::size_t>(i) * size) & 0x7FFFFFFFu);
                };
                // Without a stored index the last sample in a slot wins: samples at 130 and 170 ms
                // leave slot 1 with the second. Slots without a sample stay at -1 and are not
                // linked across gaps.
                if (v < cRecordVersionWithAccelerometerIndex) {
                    for (std::int32_t i = 0; i < a; ++i) {
                        const std::int32_t slot = timeOf(i) / 100;
                        if (slot < sessionSlots) // a sample past the session has no slot
                            entries[static_cast<std::size_t>(slot)] = i;
                    }
                } else {
                    linkSensorSlots(entries, timeOf, a, duration, storedEntries);
                }
                index.clear();
                index.setCapacity(static_cast<std::int32_t>(entries.size()));
                const std::int32_t* entry = entries.data();
                // The memory handed out holds no objects yet, so the entries are constructed in
                // place. The entry pointer moves on through the plain array across all runs.
                index.forEachNewRun(0, index.capacity(), [&entry](TyufRelaxed<std::int32_t>* e, std::int32_t n) {
                    for (std::int32_t k = 0; k < n; ++k)
                        ::new (static_cast<void*>(e + k)) TyufRelaxed<std::int32_t>(*entry++);
                });
                // Samples may reach past the session's end, so the last slot is limited to the
                // index.
                accel.Idx10HzLast = std::min(lastTime / 100, index.capacity() - 1);
            } else {
                // With a count of zero nothing is taken from the stream; the call empties the
                // store. The record holds no index in this case, so the index is emptied as well
                // and its last slot becomes -1.
                readSensorSamples(r, accel.Samples, 0, "accelerometer samples");
                index.clear();
                accel.Idx10HzLast = -1;
                CalcFilteredAccelerometerData(0.8);
            }
        }

        // ---- 10. motion unit
        if (v >= cRecordVersionWithMotionUnit) {
            // Same order as in the writer. Count and index length are both clamped to zero before
            // they are used as capacities.
            for (TyufIndexedSensorStore<RyufMUCOSample>* st : {&FMotion.MUCOAccelerometer(), &FMotion.MUCOGyrometer(), &FMotion.MUCOMagnetometer()}) {
                const std::int32_t m = r.i32();
                readSensorSamples(r, st->Samples, m > 0 ? m : 0, "motion-unit samples");
                const std::int32_t k = r.i32();
                readSensorIndex(r, st->Idx10Hz, k > 0 ? k : 0, "motion-unit index");
                // The capacity is the index's length, so an empty index gives -1.
                st->Idx10HzLast = st->Idx10Hz.capacity() - 1;
            }
        }

        // ---- 11. battery
        if (v >= cRecordVersionWithBattery) {
            const std::int32_t b = r.i32();
            const std::int32_t nb = b > 0 ? b : 0;
            r.checkCount(countOf(nb), RyufBatterySample::cSize, "battery samples");
            FMotion.Battery().clear();
            FMotion.Battery().setCapacity(nb);
            record::readArray(r, FMotion.Battery(), nb, RyufBatterySample::cSize, "battery samples",
                              [](const std::uint8_t* in) { return decodeBattery(in); });
            FMotion.Battery().setCount(nb);
        }

        // ---- 12. the oldest layout's extra block
        if (v == cRecordFirstVersion) {
            // The block is not used, but it has to be passed to reach the sections behind it. Its
            // count is checked first so that the skip stays within the data.
            const std::int32_t c = r.i32();
            r.checkCount(countOf(c), 8, "unused block");
            r.skip(countOf(c) * 8);
        }

        // ---- 13. position algorithm after loading
        if (FRole == roleBall) {
            SetPositionAlgorithm(posLinearInterpolation);
            FPositions.SetSensitivity(10);
        } else if (FSettings) {
            SetPositionAlgorithm(FSettings->PositionAlgorithm());
        }

        // ---- 14. laps and sectors
        if (v >= cLapsFirstVersion) {
            clearLapsAndSectors();
            const std::int32_t laps = r.i32();
            // The sizes in these two checks limit the number of laps and sectors before any object
            // is created. For sectors the size depends on the version: 16 bytes in the first
            // layout with laps, 20 after it.
            r.checkCount(countOf(laps), 12, "laps");
            for (std::int32_t i = 0; i < laps; ++i) {
                auto lap = std::make_unique<TyufLap>(this);
                TyufLap* raw = lap.get();
                // The list owns the lap before it is read, so an exception in the middle leaks
                // nothing. The raw pointer stays valid, because moving the unique_ptr does not
                // move the lap. Sectors are handled the same way.
                FLaps.AppendLap(std::move(lap));
                raw->readFromStream(r, v);
            }
            const std::int32_t sectors = r.i32();
            r.checkCount(countOf(sectors), v == cLapsFirstVersion ? 16 : 20, "sectors");
            for (std::int32_t i = 0; i < sectors; ++i) {
                auto sector = std::make_unique<TyufSector>(this, -1, -1);
                TyufSector* raw = sector.get();
                FLaps.AppendSector(std::move(sector));
                raw->readFromStream(r, v);
            }
        } else {
            // Older layouts store no laps or sectors, so they are derived from the data loaded
            // above.
            RecalculateLapsAndSectors();
        }
    }

    // Between these versions the two flags are single bytes behind the body. From the
    // property-flags version on they were read with the properties, and reading them here again
    // would shift the stream.
    if (v >= cRecordVersionWithBadDataFlag && v < cRecordVersionWithPropertyFlags)
        FBadData = r.u8() != 0;
    if (v >= cRecordVersionWithBadHBFlag && v < cRecordVersionWithPropertyFlags)
        FBadHB = r.u8() != 0;

    // This section lies outside the body's block, so it has to test propertiesOnly itself.
    if (v >= cRecordVersionWithIMUChannels && !p.propertiesOnly) {
        const std::int32_t channels = r.i32();
        r.checkCount(countOf(channels), 4, "IMU channels");
        QStringList headers;
        for (std::int32_t i = 0; i < channels; ++i)
            headers.append(readStringFromStream(r));
        const std::int32_t imus = r.i32();
        r.checkCount(countOf(imus), 8, "IMU samples");
        FMotion.IMUSamples().clear();
        FMotion.IMUSamples().setCapacity(imus);
        for (std::int32_t i = 0; i < imus; ++i)
            FMotion.IMUSamples().at(i).ReadFromStream(r, v);
        // Set after the samples are read, so a record that ends early does not leave unread
        // samples counted.
        FMotion.IMUSamples().setCount(std::max(0, imus));
        FMotion.SetIMUChannels(headers);
    }

    // Comes last, so an exception in any section above does not mark a partly read transponder as
    // initialised.
    SetInitialized(true);
}

} // namespace yuf
