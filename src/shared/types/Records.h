#pragma once
// Small value records passed around by every part of the system. Records with a binding byte
// layout encode and decode field by field through writeTo / readFrom (little-endian, packed);
// cSize gives their size in bytes.

#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/MathSupport.h"
#include "shared/types/Telemetry.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <cstdint>
#include <vector>

namespace yuf {

// X and Y of a missing computed position (metres); its OnField flag is false.
inline constexpr double cNoPositionInM = 99999.999;

// ---- bit sets of small integers ----------------------------------------------------------------

// A set of the integers 0..MaxValue stored in MaxValue / 8 + 1 bytes: bit (n mod 8) of byte
// (n div 8) is set when n is a member.
template <int MaxValue>
class TyufBitSet {
public:
    static constexpr std::size_t cSize = MaxValue / 8 + 1;

    bool contains(int v) const
    {
        return v >= 0 && v <= MaxValue && (bytes_[static_cast<std::size_t>(v / 8)] >> (v % 8)) & 1U;
    }
    void include(int v)
    {
        if (v >= 0 && v <= MaxValue)
            bytes_[static_cast<std::size_t>(v / 8)] |= static_cast<std::uint8_t>(1U << (v % 8));
    }
    void exclude(int v)
    {
        if (v >= 0 && v <= MaxValue)
            bytes_[static_cast<std::size_t>(v / 8)] &= static_cast<std::uint8_t>(~(1U << (v % 8)));
    }
    void clear() { bytes_.fill(0); }
    bool empty() const
    {
        for (auto b : bytes_)
            if (b)
                return false;
        return true;
    }
    int count() const
    {
        int n = 0;
        for (int v = 0; v <= MaxValue; ++v)
            n += contains(v) ? 1 : 0;
        return n;
    }
    const std::array<std::uint8_t, cSize>& bytes() const { return bytes_; }

    void writeTo(BinaryWriter& w) const { w.bytes(bytes_.data(), cSize); }
    // Bits beyond MaxValue in the last byte are dropped.
    void readFrom(BinaryReader& r)
    {
        r.bytes(bytes_.data(), cSize);
        constexpr int spare = static_cast<int>(cSize * 8) - (MaxValue + 1);
        if constexpr (spare > 0)
            bytes_[cSize - 1] &= static_cast<std::uint8_t>(0xFFU >> spare);
    }
    bool operator==(const TyufBitSet&) const = default;

private:
    std::array<std::uint8_t, cSize> bytes_{};
};

using TyufTransponders = std::int32_t;      // a transponder index 0..99
using TyufTransponderSet = TyufBitSet<99>;  // 13 bytes
using TyufSetOfByte = TyufBitSet<255>;      // 32 bytes

using TyufArrayOfWord = std::vector<std::uint16_t>;
using TyufArrayOfArrayOfWord = std::vector<TyufArrayOfWord>;
using TyufArrayOfString = QStringList;
using Tyuf2DIntegerArray = std::vector<std::vector<std::int32_t>>;

// ---- motion-sensor samples (7 bytes each, stored raw) ------------------------------------------

// Accelerometer sample: time word (bits 0..30 ms, bit 31 set for the 8 g range), X, Y, Z bytes.
struct RyufAccelerometerSample {
    static constexpr std::size_t cSize = 7;

    std::uint32_t FTimestampInMS = 0;
    std::int8_t FXAcceleration = 0;
    std::int8_t FYAcceleration = 0;
    std::int8_t FZAcceleration = 0;

    void SetData(std::int32_t ms, std::int8_t x, std::int8_t y, std::int8_t z, bool amt8G);
    std::int32_t TimeStampInMS() const { return static_cast<std::int32_t>(FTimestampInMS & 0x7FFFFFFFU); }
    void SetTimeStampInMS(std::int32_t ms);
    void AddTimeInMS(std::int32_t ms);
    TyufAccelmeterType GetAccelmeterType() const { return (FTimestampInMS & 0x80000000U) ? amt8G : amt2G; }
    void SetAccelmeterType(TyufAccelmeterType t);
    // Counts per g: 56 in the 2 g range, 14 in the 8 g range.
    double Divider() const { return GetAccelmeterType() == amt8G ? 14.0 : 56.0; }
    // Axis 0 = X, 1 = Y, 2 = Z in g; any other axis reads 0.
    double GetAccelValue(int axis) const;
    // Total acceleration in g.
    double GetAcceleration() const;
    void Clear() { *this = RyufAccelerometerSample{}; }
    void Assign(const RyufAccelerometerSample& o) { *this = o; }

    void writeTo(BinaryWriter& w) const;
    void readFrom(BinaryReader& r);
    bool operator==(const RyufAccelerometerSample&) const = default;
};

// Motion-unit sample: time word (bits 0..28 ms, bits 29..31 the sensor type), X, Y, Z bytes.
struct RyufMUCOSample {
    static constexpr std::size_t cSize = 7;

    std::uint32_t FTimestampInMS = 0;
    std::int8_t FXValue = 0;
    std::int8_t FYValue = 0;
    std::int8_t FZValue = 0;

    void SetData(std::int32_t ms, std::int8_t x, std::int8_t y, std::int8_t z, TyufSensorType sensorType);
    std::int32_t TimeStampInMS() const { return static_cast<std::int32_t>(FTimestampInMS & 0x1FFFFFFFU); }
    void SetTimeStampInMS(std::int32_t ms);
    void AddTimeInMS(std::int32_t ms);
    // The top three bits of the time word (values 4..7 are not sensor types).
    TyufSensorType GetSensorType() const { return static_cast<TyufSensorType>(FTimestampInMS >> 29); }
    // Counts per unit: accelerometer 64, gyrometer 1023, magnetometer 1667, otherwise 1.
    double Divider() const;
    // Axis 0 = X, 1 = Y, 2 = Z divided by Divider; any other axis reads 0.
    double GetValue(int axis) const;
    void Clear() { *this = RyufMUCOSample{}; }
    void Assign(const RyufMUCOSample& o) { *this = o; }

    void writeTo(BinaryWriter& w) const;
    void readFrom(BinaryReader& r);
    bool operator==(const RyufMUCOSample&) const = default;
};

// Inertial sample of variable width.
struct RyufIMUSample {
    std::int32_t FTimestampInMS = 0;
    std::int32_t FCount = 0;
    std::vector<double> FValues;

    std::int32_t Count() const { return FCount; }
    // Resizes the values; new values are 0. A negative count is taken as 0.
    void SetCount(std::int32_t n);
    double GetValue(int i) const { return FValues.at(static_cast<std::size_t>(i)); }
    void SetValue(int i, double v) { FValues.at(static_cast<std::size_t>(i)) = v; }

    // Time (int32), count (int32), then count doubles; nothing more when the count is below 1.
    void WriteToStream(BinaryWriter& w) const;
    // Reads the same layout (the version does not change it). A negative count or one that runs
    // past the data raises EStreamError.
    void ReadFromStream(BinaryReader& r, int version = 0);
    bool operator==(const RyufIMUSample&) const = default;
};

// ---- positions ---------------------------------------------------------------------------------

// A computed position in metres (origin at the field centre). OnField is the valid flag.
struct RyufCalculatedPosition {
    static constexpr std::size_t cSize = 46; // packed in-memory layout

    double XinM = 0;
    double YinM = 0;
    double ZinM = 0;
    double Angle = 0;
    std::int32_t SpikeLow = 0;
    std::int32_t SpikeHigh = 0;
    std::int32_t TransponderID = 0;
    bool OnField = false;
    bool ValideForSpeed = false;

    void Init(double aXinM, double aYinM, double aZinM, double aAngle, std::int32_t aSpikeLow,
              std::int32_t aSpikeHigh, std::int32_t aTransponderID, bool aOnField, bool aValidForSpeed);
    void Clear() { *this = RyufCalculatedPosition{}; }
    // A missing position: X = Y = 99999.999, OnField false, the rest zero.
    static RyufCalculatedPosition Missing(std::int32_t transponderID = 0);
    void Rotate(double degrees);
    void RotateRAD(double angle);

    // X and Y are the sum (difference) of the operands'; every other field is the left operand's.
    RyufCalculatedPosition operator+(const RyufCalculatedPosition& o) const;
    RyufCalculatedPosition operator-(const RyufCalculatedPosition& o) const;

    void writeTo(BinaryWriter& w) const;
    void readFrom(BinaryReader& r);
    bool operator==(const RyufCalculatedPosition&) const = default;
};
using TyufCalculatedPositionArray = std::vector<RyufCalculatedPosition>;

// One slot of a transponder's position cache.
struct RyufPositionCache {
    std::int32_t Timestamp = 0;
    RyufCalculatedPosition Position;
};

// One position report of one transponder as a measurement driver delivers it (memory only).
struct RyufPositionRec {
    std::uint16_t AntennaID = 0;
    std::int32_t TimeStampInMS = 0;
    std::int32_t XinMM = 0;
    std::int32_t YinMM = 0;
    std::int32_t ZinMM = 0;
    std::int16_t VXinMMS = 0;
    std::int16_t VYinMMS = 0;
    std::int16_t VZinMMS = 0;
    std::uint16_t Quality = 0;
    bool Valid = false;
    RyufTelemetry Telemetry;
    RyufAccelerometerSample Accel;
    std::uint16_t Heartbeat = 0;
    std::uint16_t BatteryPerc = 0;
    std::uint16_t BatteryState = 0xFFFF; // 0xFFFF = no battery information
    TyufDataStatus DataState = ldsOK;
    std::uint16_t NumberBS = 0;
    std::int32_t DistanceInMM = 0;
    std::uint16_t SpeedInMMS = 0;
    std::int16_t AccelInMMss = 0;
    double Latitude = 0;
    double Longitude = 0;

    static RyufPositionRec Create() { return RyufPositionRec{}; }
    void Clear() { *this = RyufPositionRec{}; }
    void Assign(const RyufPositionRec& o) { *this = o; }
    // X, Y, Z := Round(metres * 1000); Valid := OnField; nothing else changes.
    void Assign(const RyufCalculatedPosition& p);
    // Total acceleration in g of the accelerometer sample.
    double Gravity() const { return Accel.GetAcceleration(); }
    // Round(sqrt(VX^2 + VY^2 + VZ^2)) in mm/s.
    std::int32_t Velocity() const;
    void RotateRAD(double angle) { yuf::RotateRAD(angle, XinMM, YinMM); }
    // Quarter turn counter-clockwise: X' = -Y, Y' = X.
    void Rotate90Deg();
    void Transpose(std::int32_t dx, std::int32_t dy);
    void SetTimeStampInMS(std::int32_t ms) { TimeStampInMS = ms; }
    bool operator==(const RyufPositionRec&) const = default;
};
using TyufArrayOfPositionRec = std::vector<RyufPositionRec>;

// A GPS position with its field position in mm (east and north offsets from the GPS zero point).
struct RyufGPSPosition {
    static constexpr std::size_t cSize = 41; // packed in-memory layout

    std::int32_t TimeInMS = 0;
    double Latitude = 0;
    double Longitude = 0;
    std::int32_t XinMM = 0;
    std::int32_t YinMM = 0;
    std::int32_t ZinMM = 0;
    bool Valid = false;
    double Direction = 0;

    static RyufGPSPosition Create() { return RyufGPSPosition{}; }
    // Every field but TimeInMS becomes 0 or false.
    void Clear();
    void RotateRAD(double angle) { yuf::RotateRAD(angle, XinMM, YinMM); }

    void writeTo(BinaryWriter& w) const;
    void readFrom(BinaryReader& r);
    bool operator==(const RyufGPSPosition&) const = default;
};

struct RyufVectorRec {
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::int64_t Z = 0;
    bool operator==(const RyufVectorRec&) const = default;
};

struct RyufDataStatus {
    std::uint16_t AntennaID = 0;
    TyufDataStatus Status = ldsOK;
    bool operator==(const RyufDataStatus&) const = default;
};

// ---- cameras -----------------------------------------------------------------------------------

// A camera position report exchanged with desktop clients.
struct RyufCamPosCommunication {
    std::uint8_t CameraIndex = 0;
    std::uint32_t TimeStampInMS = 0;
    std::uint16_t PanInRad = 0;
    std::uint16_t Tilt = 0;
    std::uint16_t Zoom = 0;
    TyufArrayOfWord Antennas;

    void SetAntennas(const TyufArrayOfWord& ids) { Antennas = ids; }
    bool operator==(const RyufCamPosCommunication&) const = default;
};

// One stored camera position (23 bytes).
struct TyufCameraPosition {
    static constexpr std::size_t cSize = 23;

    std::int32_t Timestamp = 0;
    std::uint16_t PanInRad = 0;
    std::uint16_t Tilt = 0;
    std::uint16_t Zoom = 0;
    TyufTransponderSet Transponders;

    std::int32_t TimeStampInMS(std::int32_t offset) const { return Timestamp - offset; }

    void writeTo(BinaryWriter& w) const;
    void readFrom(BinaryReader& r);
    bool operator==(const TyufCameraPosition&) const = default;
};

// The older stored camera position (69 bytes).
struct RyufCamPositionOld {
    static constexpr std::size_t cSize = 69;

    std::uint8_t CamIndex = 0;
    std::uint32_t TimeStampInMS = 0;
    std::int32_t TransponderPosX = 0;
    std::int32_t TransponderPosY = 0;
    std::int32_t PanInRad = 0;
    std::int32_t Tilt = 0;
    std::int32_t Zoom = 0;
    std::int32_t PanSpeed = 0;
    std::int32_t CalcedPosX = 0;
    std::int32_t CalcedPosY = 0;
    TyufSetOfByte Group;

    void writeTo(BinaryWriter& w) const;
    void readFrom(BinaryReader& r);
    bool operator==(const RyufCamPositionOld&) const = default;
};

// A pan-tilt-zoom position: pan and tilt in radians.
struct TyufPTZRad {
    std::int32_t TimeStampInMS = 0;
    double Pan = 0;
    double Tilt = 0;
    double Zoom = 0;
    void Clear() { *this = TyufPTZRad{}; }
    bool operator==(const TyufPTZRad&) const = default;
};

// One camera as desktop clients and the recorder see it.
struct TyufCamSetting {
    std::uint8_t CameraID = 0;
    TyufArrayOfWord FollowingAntennaIDs;
    TyufTrackingMode TrackingMode = trkNone;
    std::uint8_t ZoomLevel = 0;
    QString IPAddress;
    TyufCamConnection CamState = comNA;
    QStringList Presets;
    QString Manufacturer;
    QString RecordingType;
    std::int32_t LineIndex = 0;
    QString Username;
    QString Password;
    QString Filename;
    bool EnableAudio = false;
    std::int32_t JEPStartTime = 0;
    QString GameOnID;
    QString RTSPStream;

    void Clear() { *this = TyufCamSetting{}; }
    bool operator==(const TyufCamSetting&) const = default;
};
using TyufArrayOfCamSetting = std::vector<TyufCamSetting>;

// ---- events ------------------------------------------------------------------------------------

// An event sent by the web interface or a desktop client. EventType gpetAny (255 on the wire)
// marks a request that only moves an existing event, found by its GUID, to a new time.
struct RyufEventFromWeb {
    TyufGamePartEventType EventType = gpetMarker;
    double EventTime = 0;        // date-time of the event
    QString EventText;
    std::uint32_t EventJEPTime = 0; // 0.1 ms of measurement time, or 0 when EventTime gives it
    QUuid EventGUID;
    std::int32_t EventSymbol = 0;   // marker symbol number, 0 = none
    QString EventRemark;
    bool operator==(const RyufEventFromWeb&) const = default;
};

// ---- category records --------------------------------------------------------------------------

struct RyufImpactCategory {
    std::int32_t ID = 0;
    double MinImpact = 0;
    std::int32_t MinDurationInMS = 0;
    QString Description;
    std::int32_t Color = 0;
};

// Time totals per impact category.
struct RyufImpactCategoryInfo {
    std::vector<RyufImpactCategory> FCategories;
    std::vector<std::int32_t> ImpactCatTime;

    // One zero total per category.
    void Init();
    // Adds the time to every category whose minimum impact the value reaches.
    void AddTime(double impact, std::int32_t ms);
    // Id of the last category (searching from the end) whose total reaches its minimum duration;
    // 0 when none.
    std::int32_t Category() const;
};

struct RyufAccelCategory {
    std::int32_t ID = 0;
    double MinSpeed = 0;
    double MinAccel = 0;
    std::int32_t MinTimeSpeedInMS = 0;
    std::int32_t MinTimeAccelInMS = 0;
    QString Description;
    std::int32_t Color = 0;
    bool Visible = false;
};

// Speed and acceleration time totals per acceleration category.
struct RyufAccelCategoryInfo {
    std::vector<RyufAccelCategory> Categories;
    std::vector<std::int32_t> AccelCatAccelTime;
    std::vector<std::int32_t> AccelCatSpeedTime;

    void Init();
    // Adds the time to the speed total of each category whose minimum speed the speed reaches,
    // and to the acceleration total of each whose minimum the absolute acceleration reaches.
    void AddTime(double speed, double accel, std::int32_t ms);
    // Id of the last category (searching from the end) whose two totals reach their minimum
    // times; 0 when none.
    std::int32_t Category() const;
};

} // namespace yuf
