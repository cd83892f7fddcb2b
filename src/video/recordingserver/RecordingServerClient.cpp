#include "video/recordingserver/RecordingServerClient.h"

#include "shared/registry/RegistryHelper.h"

#include <QRegularExpression>
#include <QTime>
#include <QUuid>

#include <exception>

namespace yuf {

namespace {

const QString cGuidSection = QStringLiteral("RecordingServer");
const QString cGuidName = QStringLiteral("SenderGuid");

std::int32_t readLength(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                     | std::uint32_t(p[3]) << 24);
}

bool validLength(std::int32_t aLength)
{
    return aLength >= 4 && aLength <= cRecordingServerMaxFrame;
}

} // namespace

std::int32_t RecordingServerFrameBoundary(const std::uint8_t* aData, std::int32_t aSize)
{
    if (aSize < 4)
        return -1;
    const std::int32_t length = readLength(aData);
    if (!validLength(length))
        return aSize;
    return aSize >= length ? length : -1;
}

ByteBuffer RecordingServerFrame(const QByteArray& aDocument)
{
    const auto length = static_cast<std::uint32_t>(aDocument.size() + 4);
    ByteBuffer frame(4 + static_cast<std::size_t>(aDocument.size()));
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(aDocument.begin(), aDocument.end(), frame.begin() + 4);
    return frame;
}

QString RecordingServerSenderGuid(TRegistryHelper& aRegistry, const std::function<void(const QString&)>& aLog)
{
    const QString stored = aRegistry.ReadString(cGuidSection, cGuidName, QString());
    static const QRegularExpression braced(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    if (braced.match(stored).hasMatch())
        return stored.toUpper();
    const QString fresh = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    if (!stored.isEmpty() && aLog)
        aLog(QStringLiteral("Recording server: the stored sender GUID \"%1\" is no GUID; replaced by %2")
                 .arg(stored.left(60), fresh));
    try {
        aRegistry.WriteString(cGuidSection, cGuidName, fresh);
    } catch (const std::exception& e) {
        if (aLog)
            aLog(QStringLiteral("Recording server: the sender GUID cannot be stored: %1").arg(QString::fromUtf8(e.what())));
    }
    return fresh;
}

TyufRecordingServerObject::TyufRecordingServerObject(IyufRecordingServerCallback* aCallback,
                                                     TRegistryHelper& aRegistry, Folders aFolders, LogProc aLog)
    : FCallback(aCallback), FFolders(std::move(aFolders)), FLog(std::move(aLog))
{
    FJobs.DeleteTempFiles = true;
    FSenderGUID = RecordingServerSenderGuid(aRegistry, FLog);
    FSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { ProcessFrame(frame.data(), static_cast<std::int32_t>(frame.size())); },
        &RecordingServerFrameBoundary);
    FSocket->SetDisplayName(QStringLiteral("Recording server"));
    FSocket->SetMaxPendingBytes(cRecordingServerMaxFrame);
    FSocket->OnConnect = [this](TjepClientSocket&) {
        if (FCallback)
            FCallback->RecordingServerConnected(this);
        GetVersion();
    };
    FSocket->OnDisconnect = [this](TjepClientSocket&) {
        if (FCallback)
            FCallback->RecordingServerClosed(this);
    };
    FSocket->OnConnectError = [this](TjepClientSocket&, const QString& message) {
        if (FCallback)
            FCallback->RecordingServerException(this, message);
    };
    FSocket->OnStateChange = [this](TjepClientSocket&, TSocketState, TSocketState newState) {
        if (FCallback)
            FCallback->RecordingServerStateChanged(newState);
    };
}

TyufRecordingServerObject::~TyufRecordingServerObject()
{
    FCallback = nullptr;
    FSocket.reset(); // closes without events
}

bool TyufRecordingServerObject::Connected() const
{
    return FSocket && FSocket->Connected();
}

TyufCameraObject& TyufRecordingServerObject::AddCamera(const TyufCameraSetting& aSetting)
{
    FCameras.push_back(TyufCameraObject::FromSetting(aSetting, FFolders.VideoDir ? FFolders.VideoDir() : QString()));
    return FCameras.back();
}

void TyufRecordingServerObject::AddNetworkDriveMount(const QString& aPath, const QString& aUsername,
                                                     const QString& aPassword)
{
    TyufDriveMountObject d;
    d.DriveMountType = TyufDriveMountType::UNC;
    d.Path = aPath;
    d.Username = aUsername;
    d.Password = aPassword;
    FDriveMounts.push_back(d);
}

void TyufRecordingServerObject::AddStopRecordingEntry(std::int32_t aCameraID, std::int32_t aRecorderID)
{
    TyufStopRecordingEntryObject entry;
    entry.RecorderID = aRecorderID;
    entry.CameraID = aCameraID;
    FStopEntries.push_back(entry);
}

void TyufRecordingServerObject::JobAddCut(const QString& aSourceFile, std::int32_t aStartMS, std::int32_t anEndMS)
{
    FJobs.AddCutFile(FFolders.TempDir ? FFolders.TempDir() : QString(), aSourceFile, aStartMS, anEndMS);
}

void TyufRecordingServerObject::StartRecording()
{
    log(QStringLiteral("TyufRecordingServerObject.StartRecording: Initiated"));
    if (send(TyufCommandType::Start))
        log(QStringLiteral("TyufRecordingServerObject.StartRecording: Finished"));
}

void TyufRecordingServerObject::StopRecording()
{
    log(QStringLiteral("TyufRecordingServerObject.StopRecording: Initiated"));
    if (send(TyufCommandType::Stop))
        log(QStringLiteral("TyufRecordingServerObject.StopRecording: Finished"));
}

bool TyufRecordingServerObject::ExecuteJobs()
{
    if (FFolders.DeleteTemp)
        FJobs.DeleteTempFiles = FFolders.DeleteTemp();
    return send(TyufCommandType::VideoEdit);
}

void TyufRecordingServerObject::SetServer(const QString& anAddress, std::int32_t aPort)
{
    FIP = anAddress;
    FPort = aPort;
}

void TyufRecordingServerObject::Connect()
{
    if (Connected())
        return;
    try {
        FSocket->connect(FIP, QString::number(FPort), cRecordingServerRetryMS);
    } catch (const std::exception& e) {
        if (FCallback)
            FCallback->RecordingServerException(this, QString::fromUtf8(e.what()));
    }
}

void TyufRecordingServerObject::Disconnect()
{
    if (FSocket->State() == ipsClosed)
        return;
    try {
        FSocket->disconnect();
    } catch (const std::exception& e) {
        if (FCallback)
            FCallback->RecordingServerException(this, QString::fromUtf8(e.what()));
    }
}

bool TyufRecordingServerObject::send(TyufCommandType aType)
{
    if (!Connected())
        return false;
    const TyufCommandContent content{&FDriveMounts, &FCameras, &FStopEntries, &FJobs};
    const QByteArray document = BuildCommandDocument(aType, FSenderGUID, QTime::currentTime().msecsSinceStartOfDay(), content);
    FSocket->sendToServer(RecordingServerFrame(document));
    switch (aType) {
    case TyufCommandType::Start:
        FDriveMounts.clear();
        FCameras.clear();
        break;
    case TyufCommandType::MountDrives:
        FDriveMounts.clear();
        break;
    case TyufCommandType::Stop:
        FStopEntries.clear();
        break;
    case TyufCommandType::VideoEdit:
        FJobs.Clear();
        break;
    default:
        break;
    }
    return true;
}

void TyufRecordingServerObject::log(const QString& aText) const
{
    if (FLog)
        FLog(aText);
}

void TyufRecordingServerObject::ProcessFrame(const std::uint8_t* aFrame, std::int32_t aSize)
{
    const std::int32_t length = aSize >= 4 ? readLength(aFrame) : 0;
    if (!validLength(length) || length != aSize) {
        log(QStringLiteral("Recording server: a frame length of %1 bytes is not accepted; the connection is dropped")
                .arg(length));
        FSocket->Reconnect();
        return;
    }
    TyufRecordingServerAnswer answer;
    try {
        answer = ParseAnswerDocument(QByteArray::fromRawData(reinterpret_cast<const char*>(aFrame) + 4, aSize - 4));
    } catch (const std::exception& e) {
        log(QStringLiteral("Recording server: an answer was skipped: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (!FCallback || !answer.Type)
        return;
    switch (*answer.Type) {
    case TyufCommandType::Start:
        FCallback->RecordingServerStartRecording(this, answer.Succeeded, answer.Recorders);
        break;
    case TyufCommandType::Stop:
        FCallback->RecordingServerStopRecording(this, answer.Succeeded, answer.Recorders);
        break;
    case TyufCommandType::GetRecordingStatus:
        FCallback->RecordingServerGetRecorderStatus(this, answer.Succeeded, answer.Recorders);
        break;
    case TyufCommandType::GetVersion:
        FCallback->RecordingServerGetVersion(this, answer.Succeeded, answer.Version);
        break;
    case TyufCommandType::GetRecorderCount:
        FCallback->RecordingServerGetRecorderCount(this, answer.Succeeded, answer.RecorderCount);
        break;
    case TyufCommandType::GetLog:
        FCallback->RecordingServerGetLog(this, answer.Succeeded, answer.Lines);
        break;
    default:
        break;
    }
}

} // namespace yuf
