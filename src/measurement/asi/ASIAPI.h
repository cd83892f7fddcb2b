#pragma once
// The device cloud's REST client: login and logout, the device list and one device, taking and
// releasing ownership, the bluetooth pairing, the recorded activities and the pre-processed
// samples of a time range. Login runs without blocking (stored tokens and their renewal on a
// worker thread, then the browser login when needed); every other operation blocks and belongs on
// a worker thread.
//
// Result codes of the answers: 0 read; 1 no usable answer (LastError "No JSON", the transport
// error, or "Invalid answer: ..." for an answer of another shape); 2 an error answer of the
// cloud; 3 and 4 as stated per reader.

#include "measurement/asi/ASIBrowserLogin.h"
#include "shared/config/ASICloudSettings.h"
#include "shared/types/Records.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace yuf {

class IClock;
class TRegistryHelper;
class TyufASIAuthenticator;
class TyufASIPreProcessedData;

struct TyufASIDevice {
    QString SerialNumber, DeviceName, DeviceType;
    std::int64_t ID = 0;
    QString FirmwareVersion, HardwareVersion, BluetoothMacAddress, BluetoothName;
};

class TyufASIDevices {
public:
    std::vector<std::unique_ptr<TyufASIDevice>> Devices;
    QString LastError;
    std::int32_t TotalAmountOfDevices = 0;
    std::int32_t NextPage = 0, PreviousPage = 0, CurrentPage = 0;
    std::int64_t LastAddedDeviceID = 0;

    // Range-checked (std::out_of_range).
    TyufASIDevice& Item(int index) const { return *Devices.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(Devices.size()); }
    void Clear();
    TyufASIDevice* DeviceByID(std::int64_t id) const;
    void RemoveByID(std::int64_t id);

    // Readers (appending; EyufASIAnswer for an answer of another shape).
    int ParseListDevicesJSON(std::string_view text);
    int ParseDeviceJSON(std::string_view text);
    // 0 removed (also for an empty answer), 1 no JSON, 2 "detail", 3 "message".
    int ParseReleaseOwnerShip(std::int64_t deviceId, std::string_view text);
    // 0 read, 1 no JSON, 2 "detail", 3 "message" or a device not in the list.
    int ParseBluetoothConfig(std::int64_t deviceId, std::string_view text);
};

struct TyufASIActivity {
    double StopTime = 0, StartTime = 0; // local date-times
    std::int32_t Size = 0;
    double Latitude = 0, Longitude = 0;
    RyufGPSPosition GPS() const;
};

class TyufASIActivities {
public:
    explicit TyufASIActivities(std::int32_t deviceId) : DeviceID(deviceId) {}
    std::vector<std::unique_ptr<TyufASIActivity>> Activities;
    std::int32_t DeviceID;
    std::int32_t PreviousPage = 0;
    QString LastError;
    std::int32_t NextPage = 0, TotalFrames = 0, CurrentPage = 0;

    void Clear();
    TyufASIActivity& AddActivity(double start, double stop, std::int32_t size);
    // Activities with a size above 0, times converted from UTC to local time.
    int ParsePage(std::string_view text);
};

class TyufASIBlueToothPairing {
public:
    QString LastError;
    // 0 "status" "success" (LastError its "message"), 2 "detail", 3 "Unknown answer",
    // 4 "Invalid input" (an unreadable "detail"), 1 no JSON.
    int ParseAnswer(std::string_view text);
};

// Options of a cloud client (the installation's values when left empty).
struct TyufASIAPIOptions {
    TyufASICloudSettings Settings;
    IClock* Clock = nullptr;             // "now" of the token expiry
    TRegistryHelper* Store = nullptr;    // where the tokens are kept
    TyufBrowserLauncher Launcher;        // how the browser is opened
    int BrowserLoginTimeoutMS = TyufRESTAuthenticationDM::cDefaultTimeoutMS;
    // Limits of GetDevicePreProcessedData against a cloud that pages without end.
    int MaxPages = 10000;
    std::size_t MaxFrames = 2000000;
};

class TyufASIAPI : public QObject {
    Q_OBJECT
public:
    explicit TyufASIAPI(TyufASIAPIOptions options, QObject* parent = nullptr);
    ~TyufASIAPI() override;

    const std::shared_ptr<TyufASIAuthenticator>& OAuth2() const { return FOAuth; }
    QString LastError() const { return FLastError; }

    // Stored tokens (renewed when expired) or else the browser login; `done` runs later on this
    // object's thread with the outcome (never after the client is freed). A call while a login
    // runs joins it.
    void Login(std::function<void(bool success)> done);
    bool LoginRunning() const { return FLoginRunning; }
    // Ends a running login; its waiters are told false.
    void CancelLogin();
    // Forgets the stored tokens.
    void Logout();
    // An access token is held.
    bool Authenticated() const;

    // Blocking operations (worker threads).
    int GetDevices(TyufASIDevices& devices, bool activeOnly);
    int GetDevice(TyufASIDevices& devices, std::int64_t deviceId);
    int DeviceTakeOwnerShip(TyufASIDevices& devices, const QString& serialNumber, const QString& deviceName);
    int DeviceReleaseOwnerShip(TyufASIDevices& devices, std::int64_t deviceId);
    int GetBlueToothConfig(TyufASIDevices& devices, std::int64_t deviceId);
    int BlueToothPairing(std::int64_t deviceId, const QString& macAddress, const QString& bluetoothName);
    int GetDeviceActivityList(TyufASIActivities& activities, double start, double stop);
    int GetDevicePreProcessedData(TyufASIPreProcessedData& device, double start, double stop);

signals:
    void Log(const QString& text);

private:
    void afterStoredLogin(std::uint64_t generation, const QString& storeError);
    void finishLogin(bool success, const QString& message);
    // Runs a reader on a request's answer: a transport failure or an answer of another shape
    // gives 1 with its text in `error`.
    template <class Reader>
    int readAnswer(const struct TyufRestAnswer& answer, QString& error, Reader reader);

    TyufASIAPIOptions FOptions;
    std::shared_ptr<TyufASIAuthenticator> FOAuth;
    QString FLastError;
    bool FLoginRunning = false;
    std::uint64_t FLoginGeneration = 0;
    std::vector<std::function<void(bool)>> FLoginWaiters;
    QPointer<TyufRESTAuthenticationDM> FBrowserLogin;
};

} // namespace yuf
