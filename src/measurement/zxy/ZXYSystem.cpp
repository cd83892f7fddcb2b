/*
 * Drives the tracking server over three connections: the daemon connection controls the session,
 * the data connection brings positions and the RAW connection brings tag details. The socket
 * callbacks cut the streams into frames or lines and queue them to this object's event loop, where
 * they are parsed and handed to the callback or its antenna list. A start runs through login,
 * create, open and start session, beacon on and all tags on. Each step sets the measurement status
 * before sending its command, and DaemonProcess accepts a step's answer only in that status. Both
 * line streams are also written to log files.
 */
#include "measurement/zxy/ZXYSystem.h"

#include "measurement/antennas/AntennaList.h"
#include "measurement/base/DriverLogFile.h"
#include "measurement/base/DriverSockets.h"
#include "shared/stream/StreamStrings.h"
#include "shared/thread/CrashReport.h"
#include "shared/util/NumberText.h"

#include <QFileInfo>
#include <QMetaObject>

namespace yuf {

namespace {

// Process ids of the server.
constexpr std::int32_t cLoginProcess = 0;
// Besides addressing commands, these ids sort the answers: a frame carries the id of the process
// that sent it, and DaemonProcess switches on it.
constexpr std::int32_t cSystemProcess = 1;
constexpr std::int32_t cSessionProcess = 2;
constexpr std::int32_t cBeaconProcess = 3;

// The frame's text with every line ended by CR LF.
QString linesWithCrLf(const ByteBuffer& frame)
{
    const QString text = fromCP1252(reinterpret_cast<const char*>(frame.data()), frame.size());
    QString out;
    out.reserve(text.size() + 2);
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Removes a CR that is already there, so that lines ended by LF and by CR LF both come out
        // with exactly one CR LF.
        if (line.endsWith(u'\r'))
            line.chop(1);
        out += line;
        out += QLatin1String("\r\n");
    }
    // The frame's own LF leaves an empty last piece: it is not a line.
    if (text.endsWith(u'\n'))
        out.chop(2);
    return out;
}

} // namespace

// Sets up sockets, limits and handlers completely before Startup connects anything. Without a
// clock the system clock is used; a clock passed in is read again at each Startup and must live as
// long as this object.
TyufZXYSystem::TyufZXYSystem(QObject* parent, IClock* clock)
    : TyufMeasurementSystem(parent), FClock(clock ? clock : &systemClock())
{
    // The RAW connection measures its lines directly, while the data connection goes through
    // DataBoundaryCheck, which also logs the first line received.
    auto lineCheck = [this](const std::uint8_t* data, std::int32_t size) { return ZXYLineLength(data, size); };
    FRAWSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { LineProcessDatagram(frame, true); }, lineCheck, 0, false);
    FDataSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { LineProcessDatagram(frame, false); },
        [this](const std::uint8_t* data, std::int32_t size) { return DataBoundaryCheck(data, size); }, 0, false);
    FDaemonSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { DaemonProcessDatagram(frame); },
        [this](const std::uint8_t* data, std::int32_t size) { return DaemonBoundaryCheck(data, size); }, 0,
        false);
    FRAWSocket->SetDisplayName(QStringLiteral("ZXY RAW"));
    FDataSocket->SetDisplayName(QStringLiteral("ZXY data"));
    FDaemonSocket->SetDisplayName(QStringLiteral("ZXY daemon"));
    // Bounds what is buffered while a line has no LF yet.
    FRAWSocket->SetMaxPendingBytes(cZXYMaxLineBytes);
    FDataSocket->SetMaxPendingBytes(cZXYMaxLineBytes);
    // The longest text allowed plus its header, 1048560 + 16 = 1048576 bytes, so that the largest
    // valid frame still fits.
    FDaemonSocket->SetMaxPendingBytes(cZXYMaxDaemonText + cZXYDaemonHeaderSize);
    FDaemonSocket->OnConnect = [this](TjepClientSocket&) { DaemonOnConnect(); };
    FDaemonSocket->OnDisconnect = [this](TjepClientSocket&) { DaemonOnDisconnect(); };
    FDaemonSocket->OnStateChange = [this](TjepClientSocket&, TSocketState, TSocketState newState) {
        DaemonOnStateChange(newState);
    };
    // Gives the line parsers a valid offset from the beginning; Startup sets it again for its own
    // day.
    FTodaysUnixTimeOffset = ZXYUnixTimeOffset(FClock->now().date());
    FFileLogger.SetName(QStringLiteral("TyufZXYSystem.DataLogger"));
    FRAWDataLogger.SetName(QStringLiteral("TyufZXYSystem.RAWLogger"));
    FFileLogger.Start();
    FRAWDataLogger.Start();
}

TyufZXYSystem::~TyufZXYSystem()
{
    // The connections go before the loggers they write to.
    FDaemonSocket.reset();
    FDataSocket.reset();
    FRAWSocket.reset();
}

void TyufZXYSystem::SetField(TyufFieldSettings* field)
{
    TyufMeasurementSystem::SetField(field);
    // Without a field the sockets keep the addresses they had.
    if (!field)
        return;
    // The addresses are kept in the sockets, and Startup reads them back from there when it
    // connects.
    FDataSocket->SetServerAddress(field->ZXYServerIPAddress());
    FDataSocket->SetServerPort(QString::number(field->ZXYDataPort()));
    FDaemonSocket->SetServerAddress(field->ZXYServerIPAddress());
    FDaemonSocket->SetServerPort(QString::number(field->ZXYControlPort()));
    FRAWSocket->SetServerAddress(field->ZXYServerIPAddress());
    // The RAW port does not come from the field's settings but from SetRAWPort.
    FRAWSocket->SetServerPort(FRAWPort);
}

void TyufZXYSystem::SetRAWPort(const QString& port)
{
    // Remembered as well as passed on, because SetField sets the socket's port from it again.
    FRAWPort = port;
    FRAWSocket->SetServerPort(port);
}

void TyufZXYSystem::NotifyMessage(TzxyEvents event, const QString& message)
{
    TyufMeasurementSystem::NotifyMessage(static_cast<std::int32_t>(event), message);
}

void TyufZXYSystem::SetMeasurementStatus(TyufZXYMeasurementStatus status)
{
    // Stored before the notification, so that a listener asking for the start-up step already gets
    // the one of the new status. The last state is reported again because only the measurement
    // status has changed.
    FMeasurementStatus = status;
    StateChanged(LastState());
}

// ---- life ---------------------------------------------------------------------------------------

void TyufZXYSystem::Initialize()
{
    SetMeasurementStatus(zxyNone);
    Startup(false);
}

void TyufZXYSystem::Startup(bool aSendTransponderStateAfterStart)
{
    TyufMeasurementSystem::Startup(aSendTransponderStateAfterStart);
    // Read once, so that the time offset and the log file names belong to the same day.
    const QDateTime now = FClock->now();
    // Fixed for the whole run: times received after midnight count on past 24 hours until the next
    // Startup.
    FTodaysUnixTimeOffset = ZXYUnixTimeOffset(now.date());
    SetMeasurementStatus(zxyConnecting);
    // Lets DataBoundaryCheck log the first line of each run.
    FDatareceived = false;
    FDaemonResetting = false;
    // A connect-only system, such as one that just lists or edits fields, opens neither the data
    // nor the RAW connection.
    if (!FOnlyConnect) {
        FDataSocket->connect(FDataSocket->ServerAddress(), FDataSocket->ServerPort(), cRetryTimeMS);
        FRAWSocket->connect(FRAWSocket->ServerAddress(), FRAWSocket->ServerPort(), cRetryTimeMS);
    }
    const QString dataLog = DriverLogFileName(now, QStringLiteral(" ZXY.log"));
    const QFileInfo info(dataLog);
    // The RAW log lies beside the data log under the same name. Only the last suffix is replaced,
    // so "a.b ZXY.log" leads to "a.b ZXY.RAW".
    const QString rawLog = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".RAW");
    // A log file that cannot be opened is reported, but the start goes on.
    if (!FFileLogger.SetFilename(dataLog) || !FRAWDataLogger.SetFilename(rawLog))
        LogMessage(QStringLiteral("Startup: cannot open the log files %1, %2").arg(dataLog, rawLog));
    // A control port that is 0 or not a number means no daemon connection, and then no session is
    // created either.
    if (TextToInt32(FDaemonSocket->ServerPort()).value_or(0) != 0)
        FDaemonSocket->connect(FDaemonSocket->ServerAddress(), FDaemonSocket->ServerPort(), cRetryTimeMS);
}

// Ends a run according to how far it got. A running session is asked to stop, and the daemon
// connection stays open until DaemonProcess sees the closing answer or the connection is lost.
// While already stopping, a second call sends nothing more.
void TyufZXYSystem::stopConnections()
{
    if (FMeasurementStatus == zxyRunning) {
        // Set before the command goes out, because both the closing answer and a lost connection
        // are only treated as the end of the session in this status.
        SetMeasurementStatus(zxyStopping);
        SendDaemon(cSessionProcess, QStringLiteral("session stop"));
    } else if (FMeasurementStatus != zxyStopping) {
        // No session to close: a start-up still under way ends here instead of going on.
        FDaemonSocket->disconnect();
        SetMeasurementStatus(zxyNone);
    }
    // Positions and RAW lines are cut off at once, without waiting for the server to close the
    // session.
    FDataSocket->disconnect();
    FRAWSocket->disconnect();
}

void TyufZXYSystem::Stop()
{
    stopConnections();
    StopDataLogging();
}

void TyufZXYSystem::StopMeasurement()
{
    // Unlike Stop, this leaves the log files as they are.
    stopConnections();
}

void TyufZXYSystem::StopDataLogging()
{
    FFileLogger.SetFilename(QString());
    FRAWDataLogger.SetFilename(QString());
}

TyufStartupSequence TyufZXYSystem::GetStartUpSequenceInternal()
{
    // Every status is listed and there is no default, so a compiler can warn when a new one is
    // missing here. zxyLoggedIn counts as no step, since it is where a connect-only start ends.
    switch (FMeasurementStatus) {
    case zxyError:
    case zxyDisconnected:
    case zxyConnecting:
        return startDisconnected;
    case zxyRunning:
        return startRunning;
    case zxyLogin:
    case zxyCreateSession:
    case zxyOpenSession:
    case zxyStartSession:
    case zxyBeaconOn:
    case zxyActiveAllTags:
        return startSendParameterIni;
    case zxyNone:
    case zxyLoggedIn:
    case zxyStopping:
        return startNone;
    }
    return startNone;
}

// ---- requests -----------------------------------------------------------------------------------

void TyufZXYSystem::GetFieldList()
{
    // The answer arrives later: DaemonProcess rebuilds FZXYFields from it and sends
    // zxyEventFieldsReceived.
    SendDaemon(cSystemProcess, QStringLiteral("list fields"));
}

QString TyufZXYSystem::GetSystemVersion()
{
    // A version received once is returned without asking again. Until then the result is empty,
    // and the caller has to call again after zxyEventSystemVersionReceived.
    if (!FSystemVersion.isEmpty())
        return FSystemVersion;
    SendDaemon(cSystemProcess, QStringLiteral("system get version"));
    return QString();
}

void TyufZXYSystem::GetTagData()
{
    // DaemonProcess enters the answer into the callback's antenna list. RAW lines find their
    // antenna by the MAC address set there.
    SendDaemon(cSessionProcess, QStringLiteral("tag data"));
}

void TyufZXYSystem::SaveFieldName(std::int32_t fieldId, const QString& newName)
{
    // The command repeats the field's geometry, so the field must already be in the received list;
    // an unknown ID sends nothing. The local name changes only when the server confirms.
    for (const TyufZXYField& f : FZXYFields) {
        if (f.ID == fieldId) {
            SendDaemon(cSystemProcess, ZXYEditFieldCommand(f, newName));
            return;
        }
    }
}

void TyufZXYSystem::SetSelectedField(std::int32_t fieldId)
{
    for (const TyufZXYField& f : FZXYFields) {
        if (f.ID == fieldId) {
            // A field already selected is not sent again. The flags themselves change only with
            // the server's answer, in ApplyZXYSelection.
            if (!f.Selected)
                SendDaemon(cSystemProcess, QStringLiteral("system set field %1").arg(fieldId));
            return;
        }
    }
}

// ---- daemon connection --------------------------------------------------------------------------

void TyufZXYSystem::SendDaemon(std::int32_t processId, const QString& text)
{
    // Without a connection the command is dropped: it is not queued for later and the caller is
    // not told.
    if (FDaemonSocket->Connected())
        FDaemonSocket->sendToServer(BuildZXYDaemonFrame(processId, text));
}

std::int32_t TyufZXYSystem::DaemonBoundaryCheck(const std::uint8_t* data, std::int32_t size)
{
    const std::int32_t length = ZXYDaemonFrameLength(data, size);
    if (length >= 0)
        return length;
    // The check can run again on the same bytes before the reset takes effect. The flag limits
    // this to one message and one reconnect, until DaemonOnConnect or Startup clears it.
    if (!FDaemonResetting) {
        // The stream is out of step: nothing after this header can be trusted.
        FDaemonResetting = true;
        LogMessage(QStringLiteral("Daemon: frame with an invalid text length, connection reset"));
        FDaemonSocket->Reconnect();
    }
    // Reports no complete frame, so that nothing of the broken stream is passed on as a message.
    return 0;
}

void TyufZXYSystem::DaemonProcessDatagram(const ByteBuffer& frame)
{
    RyufZXYDaemonMessage m = DecodeZXYDaemonFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
    if (m.Text.isEmpty())
        return;
    // The decoded message moves into the queued call, which therefore does not depend on the frame
    // buffer. The status may change before the call runs, so DaemonProcess checks it on arrival.
    QMetaObject::invokeMethod(
        this, [this, m = std::move(m)] { DaemonProcess(m.ProcessID, m.Text); }, Qt::QueuedConnection);
}

void TyufZXYSystem::DaemonOnConnect()
{
    FDaemonResetting = false;
    // Must precede the login text, because DaemonProcess ignores login answers in any other
    // status. A connection made anew starts again from here, whatever step was reached before.
    SetMeasurementStatus(zxyLogin);
    NotifyMessage(zxyEventControlConnected, QString());
    const TyufFieldSettings* field = Field();
    // Login is a single text, user name and password separated by a blank. Without a field nothing
    // is sent and the status stays at login.
    if (field)
        SendDaemon(cLoginProcess, field->ZXYUsername() + QLatin1Char(' ') + field->ZXYPassword());
}

void TyufZXYSystem::DaemonOnDisconnect()
{
    // A connection lost while a session is closed ends that session as well.
    if (FMeasurementStatus == zxyStopping) {
        FDaemonSocket->disconnect();
        SetMeasurementStatus(zxyNone);
    }
}

void TyufZXYSystem::DaemonOnStateChange(TSocketState newState)
{
    StateChanged(StartupStepOfSocketState(newState));
    switch (newState) {
    case wsConnecting:
        StatusMessage(0, tr("Connecting to ZXY Server"));
        break;
    case wsConnected:
        StatusMessage(0, tr("Connected to ZXY Server"));
        break;
    case wsClosed:
        StatusMessage(0, tr("Connection to ZXY Server closed"));
        break;
    default:
        break;
    }
}

void TyufZXYSystem::DaemonProcess(std::int32_t processId, const QString& text)
{
    // Status texts are taken from any process and in any measurement status, and they are not
    // logged. One that is too short leaves the channel unchanged.
    if (text.startsWith(QLatin1String("STATUS"))) {
        if (const std::optional<std::int32_t> channel = ZXYBeaconChannel(text))
            FBeaconChannel = *channel;
        return;
    }
    switch (processId) {
    case cLoginProcess:
        // Leaves only the switch, so the text is still logged below.
        if (FMeasurementStatus != zxyLogin)
            break;
        if (text.contains(QLatin1String("Logged in"))) {
            StatusMessage(0, tr("ZXY Logged in"));
            // A connect-only system stops here, logged in but without a session, and can send
            // field and version requests. Otherwise the chain goes on with the session.
            if (FOnlyConnect) {
                SetMeasurementStatus(zxyLoggedIn);
                NotifyMessage(zxyEventLoggedIn, QString());
                LogMessage(QStringLiteral("Logged in"));
            } else {
                StatusMessage(0, tr("ZXY create session"));
                CreateSession();
            }
        } else if (text.contains(QLatin1String("Incorrect"))) {
            SetMeasurementStatus(zxyError);
            StatusMessage(0, text);
        }
        break;
    case cSystemProcess:
        // The text alone is not enough: a create answer that arrives after a stop finds another
        // status and must not open a session.
        if (FMeasurementStatus == zxyCreateSession && text.startsWith(QLatin1String("system create session"))) {
            StatusMessage(0, tr("ZXY session created"));
            OpenSessionStep(text);
        }
        if (FMeasurementStatus == zxyStopping && text.contains(QLatin1String("close session"))) {
            StatusMessage(0, tr("ZXY session closed"));
            SetMeasurementStatus(zxyNone);
            // The session is closed, so the connection that stopConnections kept open is no longer
            // needed.
            FDaemonSocket->disconnect();
        }
        // These answers do not depend on the session status, so they work while running as well as
        // when only logged in.
        if (text.contains(QLatin1String("list fields"))) {
            ParseZXYFieldList(text, FZXYFields);
            // Sent for a refused answer too; the list is empty then, and listeners must cope with
            // that.
            NotifyMessage(zxyEventFieldsReceived, QString());
        } else if (text.contains(QLatin1String("system get version"))) {
            if (const std::optional<QString> version = ParseZXYVersion(text))
                FSystemVersion = *version;
            NotifyMessage(zxyEventSystemVersionReceived, QString());
        } else if (text.contains(QLatin1String("admin edit field"))) {
            // Listeners hear of a rename only when the server accepted it, through the same event
            // as for a new list.
            if (ApplyZXYRename(text, FZXYFields))
                NotifyMessage(zxyEventFieldsReceived, QString());
        } else if (text.contains(QLatin1String("system set field"))) {
            if (ApplyZXYSelection(text, FZXYFields))
                NotifyMessage(zxyEventFieldsReceived, QString());
        }
        break;
    case cSessionProcess:
        // The open command goes to the system process, but its answer comes from the session
        // process as "session set".
        if (FMeasurementStatus == zxyOpenSession && text.startsWith(QLatin1String("session set"))) {
            StartSessionStep(text);
        } else if (FMeasurementStatus == zxyStartSession && text.contains(QLatin1String("session start"))) {
            StatusMessage(0, tr("ZXY session started"));
            BeaconStep(text);
        } else if (text.contains(QLatin1String("tag data"))) {
            // The antenna list belongs to the callback. Without a callback or a list the answer is
            // only logged.
            TyufAntennaList* list = CallBack() ? CallBack()->GetAntennaList() : nullptr;
            if (list && ApplyZXYTagList(text, *list, dynamic_cast<IyufMeasurementControl*>(CallBack())))
                NotifyMessage(zxyEventTagDataReceived, QString());
        }
        break;
    case cBeaconProcess:
        if (FMeasurementStatus == zxyBeaconOn && text.contains(QLatin1String("beacon on"))) {
            StatusMessage(0, tr("ZXY Beacon are on"));
            // Beacons come before tags: "all on" is sent only after the server has confirmed the
            // beacons, and its answer makes the status running.
            SetMeasurementStatus(zxyActiveAllTags);
            SendDaemon(cBeaconProcess, QStringLiteral("all on"));
        }
        if (FMeasurementStatus == zxyActiveAllTags && text.contains(QLatin1String("all on"))) {
            StatusMessage(0, tr("ZXY running"));
            SetMeasurementStatus(zxyRunning);
        }
        break;
    default:
        break;
    }
    // Reached by every text except the status texts, including those that no branch has used.
    LogMessage(QString::number(processId) + QStringLiteral(" - ") + text);
}

void TyufZXYSystem::CreateSession()
{
    SetMeasurementStatus(zxyCreateSession);
    SendDaemon(cSystemProcess, QStringLiteral("system create session 1 kelvaro 0 0 0"));
}

void TyufZXYSystem::OpenSessionStep(const QString& answer)
{
    const QStringList items = answer.split(QLatin1Char(','));
    // The session ID is the fourth item: "system create session,1,1,42" gives 42. It is kept for
    // the open and beacon commands.
    FSessionID = items.size() >= 4 ? TextToInt32(items[3]).value_or(0) : 0;
    // An answer that reports success but has no usable ID is an error too, since the next command
    // could not name the session.
    if (!ZXYSessionAnswerOk(items) || FSessionID == 0) {
        SetMeasurementStatus(zxyError);
        return;
    }
    SetMeasurementStatus(zxyOpenSession);
    SendDaemon(cSystemProcess, QStringLiteral("system open session %1").arg(FSessionID));
}

void TyufZXYSystem::StartSessionStep(const QString& answer)
{
    const QStringList items = answer.split(QLatin1Char(','));
    // The success check comes first because it also guarantees the four items that items[3] needs.
    // Success here further requires the word "finished".
    if (!ZXYSessionAnswerOk(items) || items[3] != QLatin1String("finished")) {
        SetMeasurementStatus(zxyError);
        return;
    }
    SetMeasurementStatus(zxyStartSession);
    SendDaemon(cSessionProcess, QStringLiteral("session start"));
}

void TyufZXYSystem::BeaconStep(const QString& answer)
{
    // Needs only the general success check. A refused start sets the error status and no beacon
    // command follows.
    if (!ZXYSessionAnswerOk(answer.split(QLatin1Char(',')))) {
        SetMeasurementStatus(zxyError);
        return;
    }
    SetMeasurementStatus(zxyBeaconOn);
    SendDaemon(cBeaconProcess, QStringLiteral("beacon on %1").arg(FSessionID));
}

// ---- data and RAW connections -------------------------------------------------------------------

std::int32_t TyufZXYSystem::DataBoundaryCheck(const std::uint8_t* data, std::int32_t size)
{
    const std::int32_t length = ZXYLineLength(data, size);
    // Logs the length of the first complete line of a run only, as a sign that data is arriving.
    if (length > 0 && !FDatareceived) {
        FDatareceived = true;
        LogMessage(QStringLiteral("DataReceived: %1").arg(length));
    }
    return length;
}

void TyufZXYSystem::LineProcessDatagram(const ByteBuffer& frame, bool raw)
{
    const QString text = linesWithCrLf(frame);
    if (raw) {
        // Parsing is queued to this object's event loop, while the log takes the line right away,
        // whether or not it can be parsed later.
        QMetaObject::invokeMethod(this, [this, text] { RAWProcess(text); }, Qt::QueuedConnection);
        FRAWDataLogger.Add(text);
    } else {
        QMetaObject::invokeMethod(this, [this, text] { DataProcess(text); }, Qt::QueuedConnection);
        FFileLogger.Add(text);
    }
}

void TyufZXYSystem::DataProcess(const QString& text)
{
    try {
        // Data lines of other kinds and lines with tag id 0 give no report and end here without an
        // error.
        std::optional<RyufPositionRec> report = ParseZXYDataLine(text, FTodaysUnixTimeOffset);
        if (!report)
            return;
        TyufAntennaList* list = CallBack() ? CallBack()->GetAntennaList() : nullptr;
        if (list) {
            // A data line has no satellite count, so the one from the antenna's latest RAW line is
            // used. A tag missing from the list is still reported, without that count.
            if (const TyufAntennaData* antenna = list->ItemByAntennaID(report->AntennaID))
                report->NumberBS = static_cast<std::uint16_t>(antenna->SatellitesUsed());
        }
        if (CallBack())
            CallBack()->MeasurementSystemPositionDataReceived(this, *report);
    } catch (const std::exception& e) {
        // A conversion error costs only this line. It is caught here because an exception must not
        // leave a call run by Qt's event loop.
        const QString message = QStringLiteral("ZXY: Error - ") + QString::fromUtf8(e.what());
        ErrorMessage(1, message);
        silentCrashReport(QStringLiteral("TyufZXYSystem.DataProcess: ") + message);
    }
}

void TyufZXYSystem::RAWProcess(const QString& text)
{
    try {
        TyufAntennaList* list = CallBack() ? CallBack()->GetAntennaList() : nullptr;
        // The result is ignored: lines of other kinds or with an unknown MAC address are simply
        // passed over.
        if (list)
            ApplyZXYRAWLine(text, FTodaysUnixTimeOffset, *list);
    } catch (const std::exception& e) {
        const QString message = QStringLiteral("ZXY: R 1 1 Error - ") + QString::fromUtf8(e.what());
        ErrorMessage(1, message);
        silentCrashReport(QStringLiteral("TyufZXYSystem.RAWProcess: ") + message);
    }
}

} // namespace yuf
