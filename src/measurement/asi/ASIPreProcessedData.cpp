/*
 * Turns the cloud's JSON, live packets and stored pages, into per-device frames and keeps running
 * time and position bounds beside them. Both parsers check for an error answer first, then pass
 * each entry through AddTimeframe and SetLatLon, which update the bounds. The device list combines
 * the bounds of its devices on request and stores no totals. Throughout, 0 stands for "not set" in
 * timestamps, coordinates and bounds, so code that compares them must test for it first.
 */
#include "measurement/asi/ASIPreProcessedData.h"

#include "measurement/asi/ASIDateUtils.h"
#include "measurement/asi/ASIDeviceWebSocket.h"
#include "model/field/Field.h"
#include "shared/util/JSONUtils.h"

#include <cmath>
#include <limits>

namespace yuf {

namespace {

// Leaves the parser by exception; frames added before it stay in Data. Being noreturn, it lets
// integerAt end without a return value.
[[noreturn]] void shapeError(const QString& text)
{
    throw EyufASIAnswer(("Invalid answer: " + text).toStdString());
}

// A member that must be an array when present.
const Json* arrayMember(const Json& object, const char* name)
{
    const Json* v = GetJSONValue(object, name);
    if (v && !v->is_array())
        shapeError(QStringLiteral("\"%1\" is no array").arg(QLatin1String(name)));
    return v;
}

// The value arrays run parallel to "timestamp", so a shorter one is an error, while surplus values
// are never read.
double numberAt(const Json& array, std::size_t i, const char* name)
{
    if (i >= array.size())
        shapeError(QStringLiteral("\"%1\" holds fewer values than \"timestamp\"").arg(QLatin1String(name)));
    const Json& v = array[i];
    if (!v.is_number())
        shapeError(QStringLiteral("\"%1\" holds a value that is no number").arg(QLatin1String(name)));
    return v.get<double>();
}

std::int64_t integerAt(const Json& array, std::size_t i, const char* name)
{
    if (i < array.size() && array[i].is_number_integer()) {
        // An unsigned value above the signed range comes back negative and is refused, as
        // 9223372036854775808 would be. A number written as negative, such as -5, is not unsigned
        // and passes.
        const std::int64_t v = JSONToInt64(&array[i], -1);
        if (v >= 0 || !array[i].is_number_unsigned())
            return v;
    }
    shapeError(QStringLiteral("\"%1\" holds a value that is no 64-bit integer").arg(QLatin1String(name)));
}

// A string member ("" when absent); another type is a shape error.
QString stringMember(const Json& object, const char* name)
{
    const Json* v = GetJSONValue(object, name);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        shapeError(QStringLiteral("\"%1\" is no text").arg(QLatin1String(name)));
    return JSONValueText(*v);
}

Json parseText(std::string_view text)
{
    // With exceptions off, bad text gives a discarded value, which the callers test for.
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace

// Sets both forms of the time together, so that they cannot drift apart.
void TyufASIPreProcessedGNSS::SetTimeStampMS(std::int64_t unixMS)
{
    TimeStampMS = unixMS;
    Timestamp = UnixTimeMSToDateTime(unixMS);
}

// ---- one device ------------------------------------------------------------------------------------

TyufASIPreProcessedData::TyufASIPreProcessedData(TyufASIPreProcessedDataDevices* owner, std::int32_t deviceId,
                                                 std::uint16_t antennaId)
    : FOwner(owner), FDeviceID(deviceId),
      FAntennaID(antennaId != 0 ? antennaId : static_cast<std::uint16_t>(deviceId & 0x3FFF))
{
}

TyufASIPreProcessedData::~TyufASIPreProcessedData() = default;

// Takes ownership and destroys any earlier socket. It does not connect, even if the device is
// already active.
void TyufASIPreProcessedData::SetWebSocket(std::unique_ptr<TyufASIDeviceWebSocket> socket)
{
    FWebSocket = std::move(socket);
}

// Resets the last position as well, so a frame without a fix cannot inherit one from an earlier
// message. TotalFrames is kept.
void TyufASIPreProcessedData::Clear()
{
    Data.clear();
    CurrentPage = NextPage = PreviousPage = 0;
    LastError.clear();
    FirstTimestamp = LastTimestamp = 0;
    LatitudeMax = LongitudeMax = LatitudeMin = LongitudeMin = 0;
    LastLatitude = LastLongitude = 0;
}

// Accepts timestamps in any order: 5000 and then 3000 give first 3000 and last 5000. The parsers
// fill the returned frame before they add the next one.
TyufASIPreProcessedGNSS& TyufASIPreProcessedData::AddTimeframe(std::int64_t unixMS)
{
    TyufASIPreProcessedGNSS& f = Data.emplace_back();
    f.SetTimeStampMS(unixMS);
    if (FirstTimestamp == 0 || FirstTimestamp > unixMS)
        FirstTimestamp = unixMS;
    if (LastTimestamp < unixMS)
        LastTimestamp = unixMS;
    return f;
}

void TyufASIPreProcessedData::SetLatLon(double latitude, double longitude)
{
    // A zero coordinate counts as no position and changes neither the last position nor the
    // bounds.
    if (latitude == 0 || longitude == 0)
        return;
    LastLatitude = latitude;
    LastLongitude = longitude;
    // A bound of 0 is still empty and takes the first value as it is. Without that test, the
    // maximum over latitudes -35 and -34 would stay at 0 instead of reaching -34.
    auto widen = [](double& bound, double v, bool isMax) {
        if (bound == 0 || (isMax ? v > bound : v < bound))
            bound = v;
    };
    widen(LatitudeMax, latitude, true);
    widen(LongitudeMax, longitude, true);
    widen(LatitudeMin, latitude, false);
    widen(LongitudeMin, longitude, false);
}

// Without a socket only the flag is recorded.
void TyufASIPreProcessedData::SetActive(bool active)
{
    FActive = active;
    if (!FWebSocket)
        return;
    if (active)
        FWebSocket->Connect();
    else
        FWebSocket->Close();
}

bool TyufASIPreProcessedData::Connected() const
{
    return FWebSocket && FWebSocket->Connected();
}

// Prefers "message"; otherwise it joins code and detail, as in "401: expired". An empty LastError
// afterwards means that the answer is no error.
template <class J>
void TyufASIPreProcessedData::readErrorAnswer(const J& j)
{
    LastError = stringMember(j, "message");
    if (!LastError.isEmpty())
        return;
    const QString detail = stringMember(j, "detail");
    if (!detail.isEmpty())
        LastError = QString::number(JSONToInt64(GetJSONValue(j, "code"), 0)) + QStringLiteral(": ") + detail;
}

// Returns 0 for a packet that was read or holds no position data, 1 for text that is no JSON or a
// zero timestamp, and 2 for an error answer. JSON of the wrong shape throws. Frames are appended,
// so the caller clears first if it wants this packet alone.
int TyufASIPreProcessedData::ParseSocketPacket(std::string_view text)
{
    LastError.clear();
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    readErrorAnswer(j);
    if (!LastError.isEmpty())
        return 2;
    const Json* gnss = GetJSONValue(j, "gnss");
    if (!gnss)
        return 0;
    if (!gnss->is_object())
        shapeError(QStringLiteral("\"gnss\" is no object"));
    const Json* timestamps = arrayMember(*gnss, "timestamp");
    const Json* longitudes = arrayMember(*gnss, "longitude");
    const Json* latitudes = arrayMember(*gnss, "latitude");
    const Json* speeds = arrayMember(*gnss, "speed");
    const Json* altitudes = arrayMember(*gnss, "altitude"); // optional: altitude 0 without it
    const Json* ecg = GetJSONValue(j, "ecg");
    // A packet lacking one of these parts is accepted as holding nothing to read, not treated as
    // an error.
    if (!timestamps || !longitudes || !latitudes || !speeds || !ecg)
        return 0;
    if (!ecg->is_object())
        shapeError(QStringLiteral("\"ecg\" is no object"));
    const Json* hrValue = GetJSONValue(*ecg, "hr");
    if (hrValue && !hrValue->is_null() && !hrValue->is_number())
        shapeError(QStringLiteral("\"hr\" is no number"));
    // One heart rate per packet, copied into each of its frames; 0 when absent or null.
    const double hr = JSONToFloat(hrValue, 0);
    for (std::size_t i = 0; i < timestamps->size(); ++i) {
        const std::int64_t t = integerAt(*timestamps, i, "timestamp");
        // Stops the whole packet, but frames already added remain.
        if (t == 0)
            return 1;
        // Everything is read before the frame is added, so a bad value throws without leaving a
        // half-filled frame behind.
        const double lat = numberAt(*latitudes, i, "latitude");
        const double lon = numberAt(*longitudes, i, "longitude");
        const double altitude = altitudes ? numberAt(*altitudes, i, "altitude") : 0;
        const double speed = numberAt(*speeds, i, "speed");
        TyufASIPreProcessedGNSS& f = AddTimeframe(t);
        if (lat == 0 && lon == 0) {
            // No fix: the last valid position of this message.
            f.Latitude = LastLatitude;
            f.Longitude = LastLongitude;
            f.ValidGPS = false;
        } else {
            f.Latitude = lat;
            f.Longitude = lon;
            f.ValidGPS = true;
        }
        f.Altitude = altitude;
        f.Speed = speed;
        f.ecgHr = hr;
        // For a frame without a fix this passes the last position again, which leaves the bounds
        // as they are.
        SetLatLon(f.Latitude, f.Longitude);
    }
    return 0;
}

// Uses the same codes for bad JSON and error answers as ParseSocketPacket, but reads one object
// per frame. It does not clear Data, so successive pages add up until the caller calls Clear.
int TyufASIPreProcessedData::ParsePage(std::string_view text)
{
    LastError.clear();
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    readErrorAnswer(j);
    if (!LastError.isEmpty())
        return 2;
    TotalFrames = JSONToInt(GetJSONValue(j, "count"), 0);
    CurrentPage = JSONToInt(GetJSONValue(j, "page"), 0);
    NextPage = JSONToInt(GetJSONValue(j, "next"), 0);
    PreviousPage = JSONToInt(GetJSONValue(j, "previous"), 0);
    const Json* results = arrayMember(j, "results");
    int result = 0;
    if (!results)
        return result;
    for (const Json& e : *results) {
        const std::int64_t t = JSONToInt64(GetJSONValue(e, "gnss.timestamp"), 0);
        // A row without a time is skipped and the rows after it are still read, whereas a live
        // packet stops there.
        if (t == 0) {
            result = 1;
            continue;
        }
        result = 0;
        // A missing member reads as 0, so incomplete rows still give a frame.
        auto number = [&](const char* name) { return JSONToFloat(GetJSONValue(e, name), 0); };
        const double lat = number("gnss.latitude");
        const double lon = number("gnss.longitude");
        TyufASIPreProcessedGNSS& f = AddTimeframe(t);
        // Both coordinates must be non-zero here. After a row at 47.1 / 8.2, a row at 0 / 0 takes
        // over 47.1 / 8.2 with ValidGPS false; with no earlier fix it stays at 0 / 0.
        if (lat != 0 && lon != 0) {
            f.Latitude = lat;
            f.Longitude = lon;
            f.ValidGPS = true;
        } else {
            f.Latitude = LastLatitude;
            f.Longitude = LastLongitude;
            f.ValidGPS = false;
        }
        f.Altitude = number("gnss.altitude");
        f.Speed = number("gnss.speed");
        f.xEast = number("gnss.xEast");
        f.yNorth = number("gnss.yNorth");
        f.zUp = number("gnss.zUp");
        f.ecgHr = number("ecg.hr");
        SetLatLon(f.Latitude, f.Longitude);
    }
    return result;
}

// ---- the device list -------------------------------------------------------------------------------

TyufASIPreProcessedDataDevices::~TyufASIPreProcessedDataDevices() = default;

// The list owns the device and the returned pointer is only borrowed. An antennaId of 0 makes the
// device use the low 14 bits of its id, so id 20000 becomes antenna 3616. Duplicates are not
// checked.
TyufASIPreProcessedData* TyufASIPreProcessedDataDevices::AddDevice(std::int32_t deviceId, std::uint16_t antennaId)
{
    return FDeviceData.emplace_back(std::make_unique<TyufASIPreProcessedData>(this, deviceId, antennaId)).get();
}

// Destroys the devices along with their sockets, so pointers from AddDevice or DeviceByAntenna
// become invalid.
void TyufASIPreProcessedDataDevices::Clear()
{
    FDeviceData.clear();
}

// Drops the frames only; each device keeps its timestamps, bounds and last position.
void TyufASIPreProcessedDataDevices::ClearData()
{
    for (auto& d : FDeviceData)
        d->Data.clear();
}

// With several devices on one antenna, the one added first is returned; null when none matches.
TyufASIPreProcessedData* TyufASIPreProcessedDataDevices::DeviceByAntenna(std::uint16_t antennaId) const
{
    for (const auto& d : FDeviceData)
        if (d->AntennaID() == antennaId)
            return d.get();
    return nullptr;
}

// Devices without frames report 0 and are passed over, or they would always be the earliest.
// Firsts of 0, 7000 and 4000 give 4000.
std::int64_t TyufASIPreProcessedDataDevices::FirstTimestampInMS() const
{
    std::int64_t first = 0;
    for (const auto& d : FDeviceData)
        if (d->FirstTimestamp != 0 && (first == 0 || d->FirstTimestamp < first))
            first = d->FirstTimestamp;
    return first;
}

std::int64_t TyufASIPreProcessedDataDevices::LastTimestampInMS() const
{
    std::int64_t last = 0;
    for (const auto& d : FDeviceData)
        if (d->LastTimestamp != 0 && (last == 0 || d->LastTimestamp > last))
            last = d->LastTimestamp;
    return last;
}

// 0 when no device has a time. The result holds spans up to 2147483647 ms, about 24.8 days; the
// casts keep the low 32 bits.
std::int32_t TyufASIPreProcessedDataDevices::DurationInMS() const
{
    const std::int64_t first = FirstTimestampInMS(), last = LastTimestampInMS();
    if (first == 0 || last == 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(last - first)));
}

double TyufASIPreProcessedDataDevices::StartDate() const
{
    return UnixTimeMSToDateTime(FirstTimestampInMS());
}

namespace {

// Shared by the four bounds below. Zero values are skipped, so a device without a position does
// not pull a bound to 0: minima 47.2, 0 and 46.9 give 46.9. The result is 0 when no device has a
// position.
template <class Get>
double boundOver(const std::vector<std::unique_ptr<TyufASIPreProcessedData>>& devices, Get get, bool isMax)
{
    double bound = 0;
    for (const auto& d : devices) {
        const double v = get(*d);
        if (v != 0 && (bound == 0 || (isMax ? v > bound : v < bound)))
            bound = v;
    }
    return bound;
}

} // namespace

double TyufASIPreProcessedDataDevices::LatitudeMin() const
{
    return boundOver(FDeviceData, [](const TyufASIPreProcessedData& d) { return d.LatitudeMin; }, false);
}

double TyufASIPreProcessedDataDevices::LatitudeMax() const
{
    return boundOver(FDeviceData, [](const TyufASIPreProcessedData& d) { return d.LatitudeMax; }, true);
}

double TyufASIPreProcessedDataDevices::LongitudeMin() const
{
    return boundOver(FDeviceData, [](const TyufASIPreProcessedData& d) { return d.LongitudeMin; }, false);
}

double TyufASIPreProcessedDataDevices::LongitudeMax() const
{
    return boundOver(FDeviceData, [](const TyufASIPreProcessedData& d) { return d.LongitudeMax; }, true);
}

bool TyufASIPreProcessedDataDevices::IsOnField(double latitude, double longitude) const
{
    // With no field set there is nothing to restrict to, so each position counts as on it.
    if (!FField)
        return true;
    const RyufPositionRec p = FField->GPStoMetric(latitude, longitude);
    // A position that could not be converted is off the field, and its metric values are not
    // tested.
    return p.Valid && FField->InMeasurementBox(p);
}

} // namespace yuf
