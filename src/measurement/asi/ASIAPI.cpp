/*
 * Talks to the cloud's REST interface and turns its JSON answers into device, activity and pairing
 * objects. A request method builds a resource path, sends it with the shared authenticator and
 * hands the answer to readAnswer, which runs the matching parser. Results are 0 for success and
 * another number for failure, with the text in LastError; a wrongly shaped answer is raised as
 * EyufASIAnswer and becomes a result code in readAnswer. Login first tries the stored token on a
 * pool thread, then returns to the application's thread and opens a browser login if there is
 * still no token. Callers that ask during a running login share its outcome.
 */
#include "measurement/asi/ASIAPI.h"

#include "measurement/asi/ASIAuthenticator.h"
#include "measurement/asi/ASIDateUtils.h"
#include "measurement/asi/ASIPreProcessedData.h"
#include "measurement/asi/ASIRestClient.h"
#include "shared/config/ServerConfig.h"
#include "shared/thread/PoolTask.h"
#include "shared/util/JSONUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <initializer_list>

namespace yuf {

namespace {

// The exception passes through the parsers, so a caller that uses them without readAnswer has to
// catch it.
[[noreturn]] void shapeError(const QString& text)
{
    throw EyufASIAnswer(("Invalid answer: " + text).toStdString());
}

// The last argument turns parser exceptions off: bad text gives a discarded value, which callers
// must test with is_discarded before reading members.
Json parseText(std::string_view text)
{
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

// A string member ("" when absent or null); another type is a shape error.
QString stringOf(const Json& object, const char* name)
{
    const Json* v = GetJSONValue(object, name);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        shapeError(QStringLiteral("\"%1\" is no text").arg(QLatin1String(name)));
    return JSONValueText(*v);
}

// A string member that must be present.
QString requiredString(const Json& object, const char* name)
{
    // Only an absent member is an error here; one that is present but null passes and gives an
    // empty text.
    const Json* v = GetJSONValue(object, name);
    if (!v)
        shapeError(QStringLiteral("\"%1\" is missing").arg(QLatin1String(name)));
    return stringOf(object, name);
}

// The cloud's error answer: "message", else "code: detail"; empty when none.
QString errorAnswer(const Json& j)
{
    // "message" wins over "detail". For example, a code of 404 with the detail "Not found" and no
    // message gives "404: Not found".
    const QString message = stringOf(j, "message");
    if (!message.isEmpty())
        return message;
    const QString detail = stringOf(j, "detail");
    return detail.isEmpty() ? QString()
                            : QString::number(JSONToInt64(GetJSONValue(j, "code"), 0)) + QStringLiteral(": ") + detail;
}

const Json* pathValue(const Json& j, std::initializer_list<const char*> path)
{
    // Walks down one name at a time and stops at the first one missing. The result points into j,
    // so it must not be used after j is gone.
    const Json* v = &j;
    for (const char* name : path) {
        v = GetJSONValue(*v, name);
        if (!v)
            return nullptr;
    }
    return v;
}

const Json* resultsOf(const Json& j)
{
    // A missing "results" gives nullptr, which callers treat as a page without entries; something
    // present that is not an array is a shape error.
    const Json* r = GetJSONValue(j, "results");
    if (r && !r->is_array())
        shapeError(QStringLiteral("\"results\" is no array"));
    return r;
}

void readDevice(TyufASIDevices& list, const Json& j)
{
    if (!j.is_object())
        shapeError(QStringLiteral("a device is no object"));
    auto d = std::make_unique<TyufASIDevice>();
    d->ID = JSONToInt64(GetJSONValue(j, "id"), 0);
    list.LastAddedDeviceID = d->ID;
    d->DeviceName = requiredString(j, "device_name");
    d->SerialNumber = requiredString(j, "serial_number");
    d->DeviceType = requiredString(j, "device_type");
    d->FirmwareVersion = requiredString(j, "firmware_version");
    d->HardwareVersion = requiredString(j, "hardware_version");
    // Appended only after all required texts were read, so a device that raises does not enter the
    // list, while those read before it stay.
    list.Devices.push_back(std::move(d));
}

QString resourceOfDevice(std::int64_t id, const char* tail)
{
    // With id 42 and the tail "/config/bluetooth/" this gives
    // "/api/v1/devices/42/config/bluetooth/". The tail has to bring its own leading slash.
    return QStringLiteral("/api/v1/devices/") + QString::number(id) + QLatin1String(tail);
}

} // namespace

// ---- answers -----------------------------------------------------------------------------------------

void TyufASIDevices::Clear()
{
    Devices.clear();
    NextPage = PreviousPage = CurrentPage = 0;
    LastError.clear();
    LastAddedDeviceID = 0;
}

// The list keeps ownership: the pointer is valid until the device is removed or the list is
// cleared.
TyufASIDevice* TyufASIDevices::DeviceByID(std::int64_t id) const
{
    for (const auto& d : Devices)
        if (d->ID == id)
            return d.get();
    return nullptr;
}

void TyufASIDevices::RemoveByID(std::int64_t id)
{
    auto it = std::find_if(Devices.begin(), Devices.end(), [id](const auto& d) { return d->ID == id; });
    if (it != Devices.end())
        Devices.erase(it);
}

// Returns 1 for text that is no JSON and 2 for an error answer of the cloud. Devices are appended
// to those already held, so a caller who wants a fresh list calls Clear first.
int TyufASIDevices::ParseListDevicesJSON(std::string_view text)
{
    LastError.clear();
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    LastError = errorAnswer(j);
    if (!LastError.isEmpty())
        return 2;
    TotalAmountOfDevices = JSONToInt(GetJSONValue(j, "count"), 0);
    CurrentPage = JSONToInt(GetJSONValue(j, "page"), 0);
    NextPage = JSONToInt(GetJSONValue(j, "next"), 0);
    PreviousPage = JSONToInt(GetJSONValue(j, "previous"), 0);
    if (const Json* results = resultsOf(j))
        for (const Json& e : *results)
            readDevice(*this, e);
    return 0;
}

int TyufASIDevices::ParseDeviceJSON(std::string_view text)
{
    LastError.clear();
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    LastError = errorAnswer(j);
    if (!LastError.isEmpty())
        return 2;
    // The answer is the device object itself, not a page with "results"; it is appended without a
    // look for an equal id.
    readDevice(*this, j);
    return 0;
}

int TyufASIDevices::ParseReleaseOwnerShip(std::int64_t deviceId, std::string_view text)
{
    LastError.clear();
    // An empty body means success. It has to be caught before parsing, because empty text is no
    // valid JSON and would end as "No JSON".
    if (text.empty()) {
        RemoveByID(deviceId);
        return 0;
    }
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    // "detail" and "message" are read separately so that the result tells them apart: 2 for the
    // first, 3 for the second. The device leaves the list only when both are empty.
    LastError = stringOf(j, "detail");
    if (!LastError.isEmpty())
        return 2;
    LastError = stringOf(j, "message");
    if (!LastError.isEmpty())
        return 3;
    RemoveByID(deviceId);
    return 0;
}

int TyufASIDevices::ParseBluetoothConfig(std::int64_t deviceId, std::string_view text)
{
    LastError.clear();
    // The device must already be in the list, as the answer has nowhere else to go. Result 3
    // therefore stands for an unknown device as well as for a "message" from the cloud; LastError
    // tells which.
    TyufASIDevice* device = DeviceByID(deviceId);
    if (!device) {
        LastError = QStringLiteral("Device not found in local device list");
        return 3;
    }
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    LastError = stringOf(j, "detail");
    if (!LastError.isEmpty())
        return 2;
    LastError = stringOf(j, "message");
    if (!LastError.isEmpty())
        return 3;
    // Reads the same "pairing_1" object that BlueToothPairing sends. Both fields are assigned on
    // each accepted answer, so older values do not survive.
    device->BluetoothMacAddress = JSONToString(pathValue(j, {"data", "target", "pairing_1", "mac_address"}), QString());
    device->BluetoothName = JSONToString(pathValue(j, {"data", "target", "pairing_1", "name"}), QString());
    return 0;
}

RyufGPSPosition TyufASIActivity::GPS() const
{
    RyufGPSPosition p;
    p.Latitude = Latitude;
    p.Longitude = Longitude;
    p.Valid = true;
    return p;
}

void TyufASIActivities::Clear()
{
    Activities.clear();
    PreviousPage = NextPage = TotalFrames = CurrentPage = 0;
    LastError.clear();
}

TyufASIActivity& TyufASIActivities::AddActivity(double start, double stop, std::int32_t size)
{
    auto a = std::make_unique<TyufASIActivity>();
    a->StartTime = start;
    a->StopTime = stop;
    a->Size = size;
    // The reference is to the object, not to the vector's slot, so it stays valid while more
    // activities are added, until Clear.
    return *Activities.emplace_back(std::move(a));
}

int TyufASIActivities::ParsePage(std::string_view text)
{
    LastError.clear();
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    LastError = errorAnswer(j);
    if (!LastError.isEmpty())
        return 2;
    TotalFrames = JSONToInt(GetJSONValue(j, "count"), 0);
    CurrentPage = JSONToInt(GetJSONValue(j, "page"), 0);
    NextPage = JSONToInt(GetJSONValue(j, "next"), 0);
    PreviousPage = JSONToInt(GetJSONValue(j, "previous"), 0);
    // Appends to the activities already held, so several pages can be collected in one object.
    if (const Json* results = resultsOf(j)) {
        for (const Json& e : *results) {
            const QString start = requiredString(e, "start");
            const QString stop = requiredString(e, "stop");
            const Json* size = GetJSONValue(e, "size");
            if (!size)
                shapeError(QStringLiteral("\"size\" is missing"));
            const std::int32_t n = JSONToInt(size, 0);
            // Empty ranges are left out, though their members are still checked above. Sizes of
            // 120, 0 and 45 give two activities, so the list can be shorter than the cloud's
            // count.
            if (n > 0)
                AddActivity(UTCTextToDateTime(start), UTCTextToDateTime(stop), n);
        }
    }
    return 0;
}

int TyufASIBlueToothPairing::ParseAnswer(std::string_view text)
{
    LastError.clear();
    const Json j = parseText(text);
    if (j.is_discarded()) {
        LastError = QStringLiteral("No JSON");
        return 1;
    }
    // On success LastError carries the cloud's message, so callers must go by the result and not
    // by an empty LastError.
    if (JSONToString(GetJSONValue(j, "status"), QString()) == QLatin1String("success")) {
        LastError = JSONToString(GetJSONValue(j, "message"), QString());
        return 0;
    }
    const Json* detail = GetJSONValue(j, "detail");
    // "detail" may be a list of problems or a plain text. From a list only the first entry's "msg"
    // is taken: [{"msg": "bad name"}] gives 2 with "bad name", and a first entry without such a
    // text gives 4.
    if (detail && detail->is_array() && !detail->empty()) {
        const Json* msg = GetJSONValue((*detail)[0], "msg");
        if (!msg || !msg->is_string()) {
            LastError = QStringLiteral("Invalid input");
            return 4;
        }
        LastError = JSONValueText(*msg);
        return 2;
    }
    // The type test must come first, since get_ref to a string is only allowed on a string value.
    if (detail && detail->is_string() && !detail->get_ref<const std::string&>().empty()) {
        LastError = JSONValueText(*detail);
        return 2;
    }
    LastError = QStringLiteral("Unknown answer");
    return 3;
}

// ---- the client ------------------------------------------------------------------------------------

TyufASIAPI::TyufASIAPI(TyufASIAPIOptions options, QObject* parent) : QObject(parent), FOptions(std::move(options))
{
    // Settings that differ from the defaults are kept; untouched ones are filled from the server
    // configuration, if there is one. This must happen before the authenticator is built below,
    // which takes the settings in its constructor.
    if (FOptions.Settings == TyufASICloudSettings{} && ServerConfig())
        FOptions.Settings = ServerConfig()->ASICloud();
    if (!FOptions.Launcher)
        FOptions.Launcher = ASIBrowserLauncher();
    FOAuth = std::make_shared<TyufASIAuthenticator>(FOptions.Settings, FOptions.Clock, FOptions.Store);
}

TyufASIAPI::~TyufASIAPI()
{
    // A pool task still running needs no cancelling: it holds its own reference to the
    // authenticator, and its queued call finds the QPointer empty.
    if (FBrowserLogin)
        FBrowserLogin->Cancel();
}

bool TyufASIAPI::Authenticated() const
{
    // Tests only that there is a token, not whether it has expired; the expiry is looked at during
    // Login.
    return !FOAuth->AccessToken().isEmpty();
}

void TyufASIAPI::Login(std::function<void(bool)> done)
{
    // Queued before the test for a running login, so a second caller joins that login and gets its
    // result too.
    if (done)
        FLoginWaiters.push_back(std::move(done));
    if (FLoginRunning)
        return;
    FLoginRunning = true;
    const std::uint64_t generation = ++FLoginGeneration;
    QPointer<TyufASIAPI> self(this);
    // Loading, refreshing and saving run on the pool so the calling thread does not wait for them.
    // The task captures the authenticator by shared pointer because the client may be destroyed
    // meanwhile.
    startPoolTask(&ASITokenPool(), [auth = FOAuth, self, generation] {
        // The order matters: the expiry can be judged only after loading, and saving comes last so
        // that a refreshed token is what gets stored.
        auth->LoadAuthFromRegistry();
        if (!auth->AccessToken().isEmpty() && auth->IsExpired())
            auth->DoRefreshAccessToken();
        QString storeError;
        if (!auth->AccessToken().isEmpty())
            storeError = auth->SaveAuthOnRegistry();
        // Posted to the application object and not to the client, which may be gone by now; the
        // QPointer is tested only when the call runs there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, storeError] {
                if (self)
                    self->afterStoredLogin(generation, storeError);
            },
            Qt::QueuedConnection);
    });
}

void TyufASIAPI::afterStoredLogin(std::uint64_t generation, const QString& storeError)
{
    // The flag catches a cancel with no new login; the number catches a cancel followed by one. If
    // login 1 is cancelled and login 2 started, the late result of 1 carries the old number and is
    // dropped.
    if (!FLoginRunning || generation != FLoginGeneration)
        return; // cancelled meanwhile
    if (!storeError.isEmpty())
        emit Log(storeError);
    if (Authenticated()) {
        finishLogin(true, QStringLiteral("Authenticated"));
        return;
    }
    auto* login = new TyufRESTAuthenticationDM(FOAuth, FOptions.Launcher, FOptions.BrowserLoginTimeoutMS, this);
    // Set before Start, so a login that finishes at once has its pointer cleared by finishLogin
    // and not set again afterwards.
    FBrowserLogin = login;
    connect(login, &TyufRESTAuthenticationDM::Log, this, &TyufASIAPI::Log);
    connect(login, &TyufRESTAuthenticationDM::Finished, this, [this, login](bool success, const QString& message) {
        // This runs inside the login object's own signal, so it must not be deleted directly;
        // deleteLater waits for the event loop.
        login->deleteLater();
        // A reported success counts only if the authenticator really holds a token.
        finishLogin(success && Authenticated(), message);
    });
    login->Start();
}

void TyufASIAPI::finishLogin(bool success, const QString& message)
{
    // State is reset and the waiters are moved out before any of them is called, so a waiter may
    // call Login again: it starts a new login and joins a new list instead of changing the one
    // being walked.
    FLoginRunning = false;
    FBrowserLogin = nullptr;
    emit Log(QStringLiteral("Login: ") + message);
    const auto waiters = std::move(FLoginWaiters);
    FLoginWaiters.clear();
    for (const auto& w : waiters)
        w(success);
}

void TyufASIAPI::CancelLogin()
{
    if (!FLoginRunning)
        return;
    if (FBrowserLogin) {
        FBrowserLogin->Cancel();
        FBrowserLogin->deleteLater();
    }
    // Tells the waiters false. A pool task still under way is not stopped, but afterStoredLogin
    // ignores its result.
    finishLogin(false, QStringLiteral("cancelled"));
}

void TyufASIAPI::Logout()
{
    FOAuth->RemoveAuthFromRegistry();
}

template <class Reader>
int TyufASIAPI::readAnswer(const TyufRestAnswer& answer, QString& error, Reader reader)
{
    // A failed request never reaches the reader. Its result 1 is the same as for "No JSON", so the
    // text in error is what tells them apart.
    if (!answer.Error.isEmpty()) {
        error = answer.Error;
        return 1;
    }
    try {
        // The view points into the answer's buffer, so a reader must copy whatever it keeps.
        return reader(std::string_view(answer.Content.constData(), static_cast<std::size_t>(answer.Content.size())));
    } catch (const EyufASIAnswer& e) {
        error = QString::fromUtf8(e.what());
        return 1;
    }
}

int TyufASIAPI::GetDevices(TyufASIDevices& devices, bool activeOnly)
{
    const QString resource = QStringLiteral("/api/v1/devices/?current=") + (activeOnly ? "true" : "false")
        + QStringLiteral("&limit=3000");
    // The parser appends, so devices from an earlier call stay in the list unless the caller
    // cleared it.
    return readAnswer(TyufRestClient::RequestGet(*FOAuth, resource), devices.LastError,
                      [&](std::string_view t) { return devices.ParseListDevicesJSON(t); });
}

int TyufASIAPI::GetDevice(TyufASIDevices& devices, std::int64_t deviceId)
{
    const int r = readAnswer(TyufRestClient::RequestGet(*FOAuth, resourceOfDevice(deviceId, "/")), devices.LastError,
                             [&](std::string_view t) { return devices.ParseDeviceJSON(t); });
    // Copied on success as well: the parser has emptied LastError by then, which also removes an
    // older error here.
    FLastError = devices.LastError;
    return r;
}

int TyufASIAPI::DeviceTakeOwnerShip(TyufASIDevices& devices, const QString& serialNumber, const QString& deviceName)
{
    OrderedJson body;
    body["serial_number"] = serialNumber.toStdString();
    body["device_name"] = deviceName.toStdString();
    // The cloud answers with the device taken over, so the parser for a single device adds it to
    // the list.
    const int r = readAnswer(TyufRestClient::RequestPost(*FOAuth, QStringLiteral("/api/v1/devices/take-ownership/"),
                                                         QByteArray::fromStdString(body.dump())),
                             devices.LastError, [&](std::string_view t) { return devices.ParseDeviceJSON(t); });
    FLastError = devices.LastError;
    return r;
}

int TyufASIAPI::DeviceReleaseOwnerShip(TyufASIDevices& devices, std::int64_t deviceId)
{
    const TyufRestAnswer a = TyufRestClient::RequestPut(*FOAuth, resourceOfDevice(deviceId, "/release-ownership/"));
    // The id is passed along because the answer may be empty, and the parser needs it to remove
    // the device from the local list.
    const int r = readAnswer(a, devices.LastError,
                             [&](std::string_view t) { return devices.ParseReleaseOwnerShip(deviceId, t); });
    FLastError = devices.LastError;
    return r;
}

int TyufASIAPI::GetBlueToothConfig(TyufASIDevices& devices, std::int64_t deviceId)
{
    const TyufRestAnswer a = TyufRestClient::RequestGet(*FOAuth, resourceOfDevice(deviceId, "/config/bluetooth/"));
    const int r = readAnswer(a, devices.LastError,
                             [&](std::string_view t) { return devices.ParseBluetoothConfig(deviceId, t); });
    FLastError = devices.LastError;
    return r;
}

int TyufASIAPI::BlueToothPairing(std::int64_t deviceId, const QString& macAddress, const QString& bluetoothName)
{
    OrderedJson body;
    // Indexing creates the inner object on first use, so the body becomes {"pairing_1":
    // {"mac_address": ..., "name": ...}}.
    body["pairing_1"]["mac_address"] = macAddress.toStdString();
    body["pairing_1"]["name"] = bluetoothName.toStdString();
    TyufASIBlueToothPairing pairing;
    const int r = readAnswer(TyufRestClient::RequestPatch(*FOAuth, resourceOfDevice(deviceId, "/config/bluetooth/"),
                                                          QByteArray::fromStdString(body.dump())),
                             pairing.LastError, [&](std::string_view t) { return pairing.ParseAnswer(t); });
    // After a success this holds the cloud's message, not an empty text.
    FLastError = pairing.LastError;
    return r;
}

int TyufASIAPI::GetDeviceActivityList(TyufASIActivities& activities, double start, double stop)
{
    // The device is the one named in the activities object, so its DeviceID must be set before the
    // call. One page is requested; the page numbers it brings are left to the caller.
    const QString resource = resourceOfDevice(activities.DeviceID, "/preprocessed-ranges/") + QStringLiteral("?start=")
        + DateTimeToUTCQueryText(start) + QStringLiteral("&stop=") + DateTimeToUTCQueryText(stop);
    return readAnswer(TyufRestClient::RequestGet(*FOAuth, resource), activities.LastError,
                      [&](std::string_view t) { return activities.ParsePage(t); });
}

int TyufASIAPI::GetDevicePreProcessedData(TyufASIPreProcessedData& device, double start, double stop)
{
    // Drops earlier samples, so the result holds this time range only. The device id is read after
    // this, so Clear must leave it alone.
    device.Clear();
    const QString base = resourceOfDevice(device.DeviceID(), "/preprocessed/") + QStringLiteral("?start=")
        + QString::number(DateTimeToUnixTimeMS(start)) + QStringLiteral("&stop=")
        + QString::number(DateTimeToUnixTimeMS(stop));
    std::int32_t page = 0;
    for (int requests = 1;; ++requests) {
        // The first request names no page. If the answers give 2, 3 and 0 as the next page, the
        // requests are base, "&page=2" and "&page=3".
        const QString resource = page > 0 ? base + QStringLiteral("&page=") + QString::number(page) : base;
        const int r = readAnswer(TyufRestClient::RequestGet(*FOAuth, resource), device.LastError,
                                 [&](std::string_view t) { return device.ParsePage(t); });
        FLastError = device.LastError;
        // Stops on an error or when the next page is not higher than the current one. That covers
        // both a last page with 0 and an answer that names the same page again, which would
        // otherwise repeat the request.
        if (r != 0 || page >= device.NextPage)
            return r;
        // Checked only when more pages follow, so an answer that ends exactly at the page limit
        // still succeeds. Beyond a limit the result is 1, yet the samples read so far stay in
        // device.
        if (requests >= FOptions.MaxPages || device.Data.size() > FOptions.MaxFrames) {
            FLastError = device.LastError =
                QStringLiteral("The cloud's answer has more than %1 pages or %2 samples: the rest is left out")
                    .arg(FOptions.MaxPages)
                    .arg(FOptions.MaxFrames);
            return 1;
        }
        page = device.NextPage;
    }
}

} // namespace yuf
