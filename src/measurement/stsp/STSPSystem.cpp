/*
 * Receives text records over one TCP connection, logs each one and passes those that parse to the
 * callback as position reports. BoundaryCheck finds the end of a record in the received bytes,
 * ProcessDatagram logs the complete frame and queues its text, and ProcesData parses it later and
 * puts its time on a growing time line. SetField has to come before Startup, which connects to the
 * address and port stored on the socket.
 */
#include "measurement/stsp/STSPSystem.h"

#include "measurement/base/DriverLogFile.h"
#include "measurement/base/DriverSockets.h"
#include "shared/stream/StreamStrings.h"

#include <QMetaObject>

#include <limits>

namespace yuf {

TyufSTSPSystem::TyufSTSPSystem(QObject* parent, IClock* clock)
    : TyufMeasurementSystem(parent), FClock(clock ? clock : &systemClock())
{
    FSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { ProcessDatagram(frame); },
        [this](const std::uint8_t* data, std::int32_t size) { return BoundaryCheck(data, size); }, 0, false);
    FSocket->SetDisplayName(QStringLiteral("STSP"));
    FSocket->SetMaxPendingBytes(cMaxRecordBytes);
    FSocket->OnStateChange = [this](TjepClientSocket&, TSocketState, TSocketState newState) {
        SocketOnStateChange(newState);
    };
    FFileLogger.SetName(QStringLiteral("TyufSTSPSystem.FileLogger"));
    FFileLogger.Start();
}

TyufSTSPSystem::~TyufSTSPSystem()
{
    // The socket's callbacks capture `this`, so it goes first, while the members they use still
    // exist. Left to the implicit order, FTimeLine would be destroyed before it.
    FSocket.reset();
}

void TyufSTSPSystem::SetField(TyufFieldSettings* field)
{
    TyufMeasurementSystem::SetField(field);
    // Without a field the socket keeps the address and port it already has.
    if (!field)
        return;
    FSocket->SetServerAddress(field->STSPServerIPAddress());
    FSocket->SetServerPort(QString::number(field->STSPDataPort()));
}

void TyufSTSPSystem::Stop()
{
    FSocket->disconnect();
    FFileLogger.SetFilename(QString());
}

TyufStartupSequence TyufSTSPSystem::GetStartUpSequenceInternal()
{
    // Polled view of the socket. A reconnect counts as initializing, just like a first connect.
    switch (FSocket->State()) {
    case ipsNew:
        return startNone;
    case ipsConnecting:
    case ipsReconnecting:
        return startSendInitialize;
    case ipsConnected:
        return startRunning;
    case ipsClosing:
        return startStopping;
    case ipsClosed:
        return startDisconnected;
    }
    return startNone;
}

void TyufSTSPSystem::Initialize()
{
    Startup(false);
}

void TyufSTSPSystem::Startup(bool aSendTransponderStateAfterStart)
{
    TyufMeasurementSystem::Startup(aSendTransponderStateAfterStart);
    // Flag and time line are cleared before connecting, so the first record of the new connection
    // is announced again and its day starts the time line at 0.
    FDatareceived = false;
    FTimeLine.Reset();
    FSocket->connect(FSocket->ServerAddress(), FSocket->ServerPort(), cRetryTimeMS);
    const QString name = DriverLogFileName(FClock->now(), QStringLiteral(" STSP.log"));
    // A log file that cannot be opened is only reported; the connection attempt is already under
    // way and goes on.
    if (!FFileLogger.SetFilename(name))
        LogMessage(QStringLiteral("Startup: cannot open the log file %1: %2").arg(name, FFileLogger.ErrorString()));
}

void TyufSTSPSystem::StopDataLogging()
{
    FFileLogger.SetFilename(QString());
}

void TyufSTSPSystem::StopMeasurement()
{
    FSocket->disconnect();
    StopDataLogging();
}

std::int32_t TyufSTSPSystem::BoundaryCheck(const std::uint8_t* data, std::int32_t size)
{
    const std::int32_t length = STSPFrameLength(data, size);
    if (length > 0 && !FDatareceived) {
        FDatareceived = true;
        LogMessage(QStringLiteral("DataReceived: %1").arg(length));
    }
    return length;
}

void TyufSTSPSystem::ProcessDatagram(const ByteBuffer& frame)
{
    const QString text = fromCP1252(reinterpret_cast<const char*>(frame.data()), frame.size());
    // Logged before parsing, so records that ParseSTSPRecord drops are in the log too.
    FFileLogger.Add(text);
    // Parsed on a later turn of the event loop, in the order received.
    QMetaObject::invokeMethod(this, [this, text] { ProcesData(text); }, Qt::QueuedConnection);
}

void TyufSTSPSystem::ProcesData(const QString& text)
{
    try {
        const TyufFieldSettings* field = Field();
        const auto stations = static_cast<std::uint16_t>(field ? field->NumberOfBaseStations() : 0);
        std::optional<RyufPositionRec> report = ParseSTSPRecord(text, stations, FClock->now());
        if (!report)
            return;
        const std::int64_t t = FTimeLine.Unwrap(report->TimeStampInMS);
        // The report's time is a 32-bit count of milliseconds, which lasts 24 days, 20:31:23.647.
        // Past that, the report keeps its plain time of day and becomes the first one of a new
        // time line.
        if (t > std::numeric_limits<std::int32_t>::max()) {
            FTimeLine.Reset(); // weeks of measuring: start the time line again
            FTimeLine.Unwrap(report->TimeStampInMS);
        } else {
            report->TimeStampInMS = static_cast<std::int32_t>(t);
        }
        // Checked after Unwrap, so the time line follows midnight even while nobody listens.
        if (!CallBack())
            return;
        try {
            CallBack()->MeasurementSystemPositionDataReceived(this, *report);
        } catch (...) {
            // A receiver that fails on one report loses only that report.
        }
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("ProcesData: Error: ") + QString::fromUtf8(e.what()));
    }
}

void TyufSTSPSystem::SocketOnStateChange(TSocketState newState)
{
    StateChanged(StartupStepOfSocketState(newState));
    switch (newState) {
    case wsConnecting:
        StatusMessage(0, tr("Connecting to SwissTiming system"));
        break;
    case wsConnected:
        StatusMessage(0, tr("Connected to SwissTiming system"));
        break;
    case wsClosed:
        StatusMessage(0, tr("Connection to SwissTiming system closed"));
        break;
    default:
        break;
    }
}

} // namespace yuf
