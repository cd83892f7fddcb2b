#pragma once
// The pre-processed samples of the cloud's devices (GNSS position, speed, altitude, heart rate):
// one store per device with the two readers of the cloud's answers (a live web-socket message and
// a page of the REST resource), and the device list of one session.
//
// Reader results: 0 read; 1 no JSON (LastError "No JSON") or a zero time stamp in a live
// message; 2 an error answer of the cloud (LastError its "message", or "<code>: <detail>"). An
// answer of another shape (a member of another type, an array shorter than "timestamp") raises
// EyufASIAnswer where the reader stands; frames read before stay.

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace yuf {

class TyufASIDeviceWebSocket;
class TyufASIPreProcessedDataDevices;
class TyufField;

// A cloud answer of another shape than expected (a member of another type, arrays of different
// lengths).
class EyufASIAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One GNSS time frame.
struct TyufASIPreProcessedGNSS {
    double Latitude = 0;
    double Altitude = 0;
    double zUp = 0;     // REST pages only
    double yNorth = 0;  // REST pages only
    double Longitude = 0;
    double ecgHr = 0;   // beats per minute
    double Speed = 0;   // m/s
    double xEast = 0;   // REST pages only
    double Timestamp = 0; // local date-time of TimeStampMS
    std::int64_t TimeStampMS = 0; // Unix ms (UTC)
    bool ValidGPS = false;

    void SetTimeStampMS(std::int64_t unixMS);
};

class TyufASIPreProcessedData {
public:
    // An antenna id of 0 becomes deviceId AND 0x3FFF.
    TyufASIPreProcessedData(TyufASIPreProcessedDataDevices* owner, std::int32_t deviceId, std::uint16_t antennaId);
    ~TyufASIPreProcessedData();
    TyufASIPreProcessedData(const TyufASIPreProcessedData&) = delete;
    TyufASIPreProcessedData& operator=(const TyufASIPreProcessedData&) = delete;

    // Empties the frames, pages, error, time range, bounding box and last position (TotalFrames,
    // Active and LastDataTimestamp keep their values).
    void Clear();
    // A live message; see the header comment for the results.
    int ParseSocketPacket(std::string_view text);
    // A REST page; appends (the caller clears before the first page).
    int ParsePage(std::string_view text);
    TyufASIPreProcessedGNSS& AddTimeframe(std::int64_t unixMS);
    // Ignored when either is 0; else the last position and the bounding box.
    void SetLatLon(double latitude, double longitude);

    bool Active() const { return FActive; }
    // Connects (true) or closes (false) the device's web socket when it has one.
    void SetActive(bool active);
    bool Connected() const;

    std::int32_t TotalFrames = 0;
    std::int32_t PreviousPage = 0;
    std::int32_t NextPage = 0;
    std::int32_t CurrentPage = 0;
    std::vector<TyufASIPreProcessedGNSS> Data;
    std::int32_t DeviceID() const { return FDeviceID; }
    QString LastError;
    std::uint16_t AntennaID() const { return FAntennaID; }
    double LastDataTimestamp = 0; // kept for callers
    std::int64_t FirstTimestamp = 0;
    std::int64_t LastTimestamp = 0;
    double LatitudeMax = 0, LongitudeMax = 0, LatitudeMin = 0, LongitudeMin = 0;
    double LastLatitude = 0, LastLongitude = 0;
    TyufASIPreProcessedDataDevices* Owner() const { return FOwner; }
    TyufASIDeviceWebSocket* WebSocket() const { return FWebSocket.get(); }
    void SetWebSocket(std::unique_ptr<TyufASIDeviceWebSocket> socket);

private:
    // The cloud's error answer: "message", else "code: detail"; empty when none.
    template <class J>
    void readErrorAnswer(const J& j);

    TyufASIPreProcessedDataDevices* FOwner;
    std::int32_t FDeviceID;
    std::uint16_t FAntennaID;
    bool FActive = false;
    std::unique_ptr<TyufASIDeviceWebSocket> FWebSocket;
};

class TyufASIPreProcessedDataDevices {
public:
    explicit TyufASIPreProcessedDataDevices(TyufField* field = nullptr) : FField(field) {}
    ~TyufASIPreProcessedDataDevices();

    const std::vector<std::unique_ptr<TyufASIPreProcessedData>>& DeviceData() const { return FDeviceData; }
    TyufASIPreProcessedData* AddDevice(std::int32_t deviceId, std::uint16_t antennaId);
    // Frees every device with its socket.
    void Clear();
    void ClearData();
    TyufASIPreProcessedData* DeviceByAntenna(std::uint16_t antennaId) const;
    std::int64_t FirstTimestampInMS() const;
    std::int64_t LastTimestampInMS() const;
    std::int32_t DurationInMS() const;
    double StartDate() const;
    double LatitudeMin() const;
    double LatitudeMax() const;
    double LongitudeMin() const;
    double LongitudeMax() const;
    bool IsOnField(double latitude, double longitude) const;

private:
    std::vector<std::unique_ptr<TyufASIPreProcessedData>> FDeviceData;
    TyufField* FField;
};

} // namespace yuf
