#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebMembers.h"

#include "shared/config/ConfigFolders.h"
#include "shared/thread/Clock.h"
#include "shared/thread/CrashReport.h"
#include "shared/thread/PoolTask.h"

#include <QDir>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace yuf {

namespace {

const QString cClassName = QStringLiteral("TyufWebInterfaceServer");

// Trims characters up to blank (white space and control characters) at both ends.
QString trimControl(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b).toString();
}

// Lines split at CR, LF or CR LF; a line break at the very end starts no further line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The message bytes as text: UTF-8, unless a byte-order mark selects UTF-16.
QString decodeMessage(const std::uint8_t* data, std::size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return dec.decode(QByteArrayView(p + 2, static_cast<qsizetype>(size - 2)));
    }
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return dec.decode(QByteArrayView(p + 2, static_cast<qsizetype>(size - 2)));
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        p += 3;
        size -= 3;
    }
    return QString::fromUtf8(p, static_cast<qsizetype>(size));
}

bool isLineEnd(std::uint8_t c) { return c == '\r' || c == '\n'; }

// The value of a "Content-Length" header line (name without regard to case); -1 for another
// header or a value that is no decimal number.
std::int64_t contentLengthOf(const std::uint8_t* line, std::size_t length)
{
    static constexpr char cName[] = "content-length";
    constexpr std::size_t nameLength = sizeof cName - 1;
    const auto* colon = static_cast<const std::uint8_t*>(std::memchr(line, ':', length));
    if (!colon)
        return -1;
    std::size_t nameEnd = static_cast<std::size_t>(colon - line);
    while (nameEnd > 0 && (line[nameEnd - 1] == ' ' || line[nameEnd - 1] == '\t'))
        --nameEnd;
    if (nameEnd != nameLength)
        return -1;
    for (std::size_t i = 0; i < nameLength; ++i) {
        std::uint8_t c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<std::uint8_t>(c - 'A' + 'a');
        if (c != static_cast<std::uint8_t>(cName[i]))
            return -1;
    }
    std::size_t i = static_cast<std::size_t>(colon - line) + 1;
    while (i < length && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
        if (value > TyufWebInterfaceServer::cMaxMessageBytes)
            continue; // far beyond any message that can complete; keep it from overflowing
        value = value * 10 + (line[i] - '0');
    }
    while (i < length && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return digits > 0 && i == length ? value : -1;
}

} // namespace

TyufWebInterfaceServer::TyufWebInterfaceServer(IyufWebInterfaceServerCallback* aCallBack, bool /*aUseHTTPServer*/,
                                               IClock* aClock)
    : FCallBack(aCallBack), FClock(aClock ? aClock : &systemClock())
{
    FWebSocket = std::make_unique<TjepServerSocket>(
        [this](TjepPort& sender, ByteBuffer& datagram) { ProcessDatagram(sender, datagram); },
        [](const std::uint8_t* data, std::int32_t size) { return BoundaryCheck(data, size); });
    FWebSocket->OnServerStateChange = [this](TjepServerSocket&, TSocketState state) { OnWebServerStateChange(state); };
    FWebSocket->SetMultiThreaded(true);
    FWebSocket->SetClientMaxPendingBytes(cMaxMessageBytes);

    FDataSetInfo = std::make_unique<TyufDataSetInfo>();
    FSpeedAndHeartbeatInfo = std::make_unique<TyufSpeedAndHeartbeatInfo>();
    FEventInfo = std::make_unique<TyufEventInfo>();
    FPreparedExercises = std::make_unique<TyufPreparedExerciseInfo>();
    FConfiguration = std::make_unique<TyufConfiguration>();
    FHeatmap = std::make_unique<TyufPitchRepairHeatmap>();
    FPitchEvents = std::make_unique<TyufPitchRepairEvents>();

    const QString folder = cfg::CommonAppDataFolder() + QStringLiteral("Kelvaro");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        LogMessage(cClassName + QStringLiteral(".Create: could not create the folder ") + folder);
    FHeatmapFilename = folder + QStringLiteral("/pitch_repair_heatmap.json");
    FPitchEventsFilename = folder + QStringLiteral("/pitch_repair_events.json");
    FHeatmap->Filename = FHeatmapFilename;
    FPitchEvents->Filename = FPitchEventsFilename;
    const auto failed = [this](const QString& file) {
        return [this, file](const QString& text) {
            LogFromAnyThread(cClassName + QStringLiteral(".WriteFile: ") + file + QStringLiteral(" not written - ") + text);
        };
    };
    FHeatmapWriter = std::make_unique<TyufPitchRepairFileWriter>(FHeatmapFilename, failed(FHeatmapFilename));
    FPitchEventsWriter = std::make_unique<TyufPitchRepairFileWriter>(FPitchEventsFilename, failed(FPitchEventsFilename));
}

TyufWebInterfaceServer::~TyufWebInterfaceServer()
{
    // Connections go first, so that no message arrives while the rest is taken down.
    FWebSocket.reset();
}

void TyufWebInterfaceServer::Start(std::int32_t aPortNr, bool aCreateYufFile)
{
    FCreateYufFile = aCreateYufFile;
    try {
        if (FWebSocket)
            FWebSocket->start(QStringLiteral("0.0.0.0"), QString::number(aPortNr));
        LogMessage(cClassName + QStringLiteral(".Start"));
    } catch (...) {
        const QString text = WebExceptionText(std::current_exception());
        LogMessage(cClassName + QStringLiteral(".Start: Error - ") + text);
        silentCrashReport(cClassName + QStringLiteral(".Start: ") + text);
    }
}

void TyufWebInterfaceServer::Stop()
{
    if (FWebSocket)
        FWebSocket->stop();
}

TSocketState TyufWebInterfaceServer::State() const
{
    return FWebSocket ? FWebSocket->State() : wsClosed;
}

std::uint16_t TyufWebInterfaceServer::Port() const
{
    return FWebSocket ? FWebSocket->Port() : 0;
}

void TyufWebInterfaceServer::LogMessage(const QString& aText) const
{
    if (FCallBack)
        FCallBack->WebInterfaceLogMessage(aText);
}

void TyufWebInterfaceServer::LogFromAnyThread(const QString& aText)
{
    postQueuedCall(&FMainThread, [this, aText] { LogMessage(aText); });
}

void TyufWebInterfaceServer::WaitForFileWrites()
{
    FHeatmapWriter->WaitForIdle();
    FPitchEventsWriter->WaitForIdle();
}

void TyufWebInterfaceServer::OnWebServerStateChange(TSocketState aState)
{
    LogMessage(QStringLiteral("WebSocket state: ") + QString::number(static_cast<int>(aState)));
    if (FCallBack)
        FCallBack->WebInterfaceStateChanged(aState);
}

// ------------------------------------------------------------------------------------------------
// Framing

std::int32_t TyufWebInterfaceServer::BoundaryCheck(const std::uint8_t* aDatagram, std::int32_t aDatagramSize)
{
    if (!aDatagram || aDatagramSize <= 0)
        return -1;
    const std::size_t size = static_cast<std::size_t>(aDatagramSize);
    const auto* hash = static_cast<const std::uint8_t*>(std::memchr(aDatagram, '#', size));
    const auto hashEnd = [&](const std::uint8_t* h) { return h ? static_cast<std::int32_t>(h - aDatagram + 1) : -1; };

    // The first line is looked for only up to the first "#", so each message of a burst costs
    // its own length, not that of everything buffered behind it.
    const std::size_t scanEnd = hash ? static_cast<std::size_t>(hash - aDatagram) : size;
    std::size_t eol = 0;
    while (eol < scanEnd && !isLineEnd(aDatagram[eol]))
        ++eol;
    if (hash && eol == scanEnd)
        return hashEnd(hash); // raw text (or a one-line request) ended by "#"
    if (eol == size)
        return -1;
    const auto* slash = static_cast<const std::uint8_t*>(std::memchr(aDatagram, '/', eol));
    if (!slash)
        return hashEnd(hash); // raw text over several lines

    // An HTTP request: find the empty line that ends the header block.
    std::size_t pos = 0, headerEnd = 0;
    std::int64_t contentLength = -1;
    bool complete = false;
    while (pos < size) {
        std::size_t e = pos;
        while (e < size && !isLineEnd(aDatagram[e]))
            ++e;
        if (e == size)
            break;
        std::size_t terminator = 1;
        if (aDatagram[e] == '\r') {
            if (e + 1 == size)
                break; // an LF may still follow
            if (aDatagram[e + 1] == '\n')
                terminator = 2;
        }
        if (e == pos) {
            headerEnd = e + terminator;
            complete = true;
            break;
        }
        if (pos > 0 && contentLength < 0)
            contentLength = contentLengthOf(aDatagram + pos, e - pos);
        pos = e + terminator;
    }
    if (!complete) {
        // A request line ("<method> <target> HTTP/<version>") waits for its header block; other
        // text with a "/" in its first line ends at the first "#" (and is then not answered).
        const QByteArray firstLine =
            QByteArray(reinterpret_cast<const char*>(aDatagram), static_cast<qsizetype>(eol)).trimmed();
        const bool requestLine = firstLine.mid(firstLine.lastIndexOf(' ') + 1).startsWith("HTTP/");
        return requestLine ? -1 : hashEnd(hash);
    }

    const QByteArray method =
        QByteArray(reinterpret_cast<const char*>(aDatagram), static_cast<qsizetype>(slash - aDatagram)).trimmed();
    if (method == "GET" || method == "OPTIONS")
        contentLength = 0;
    if (contentLength < 0) {
        const auto* bodyHash =
            static_cast<const std::uint8_t*>(std::memchr(aDatagram + headerEnd, '#', size - headerEnd));
        return hashEnd(bodyHash);
    }
    if (contentLength > cMaxMessageBytes)
        return -1; // can never complete; the connection's cap closes it
    const std::size_t total = headerEnd + static_cast<std::size_t>(contentLength);
    return total <= size ? static_cast<std::int32_t>(total) : -1;
}

// ------------------------------------------------------------------------------------------------
// Messages

QByteArray TyufWebInterfaceServer::HttpAnswer(const QByteArray& answer)
{
    // The answer's lines without their line ends (CR and LF never occur inside a UTF-8 sequence).
    QByteArray body(answer.size(), Qt::Uninitialized);
    const auto end = std::remove_copy_if(answer.begin(), answer.end(), body.begin(),
                                         [](char c) { return c == '\r' || c == '\n'; });
    body.truncate(end - body.begin());
    QByteArray out;
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 200 OK\r\n";
    out += "Access-Control-Allow-Origin: *\r\n";
    out += "Access-Control-Allow-Headers: Authorization, If-None-Match, Content-Type, user_id\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Content-Type: application/json, charset=utf-8\r\n";
    out += "\r\n";
    out += body;
    return out;
}

QByteArray TyufWebInterfaceServer::OptionsAnswer()
{
    return QByteArrayLiteral("HTTP/1.1 200 OK\r\n"
                             "Access-Control-Allow-Methods: GET, POST, OPTIONS, HEAD, PUT\r\n"
                             "Access-Control-Allow-Origin: *\r\n"
                             "Access-Control-Allow-Headers: Authorization, If-None-Match, Content-Type, user_id\r\n"
                             "Status: 200 OK\r\n"
                             "Content-Length: 0\r\n"
                             "Connection: Keep-Alive\r\n"
                             "Content-Type: text/html; charset=UTF-8\r\n"
                             "\r\n");
}

void TyufWebInterfaceServer::ProcessDatagram(TjepPort& aSender, ByteBuffer& aDatagram)
{
    QPointer<TjepClientConnection> connection = qobject_cast<TjepClientConnection*>(&aSender);
    TyufWebAnswerSink sink;
    sink.send = [connection](const QByteArray& bytes) {
        if (connection)
            connection->sendToClient(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    sink.close = [connection] {
        if (connection)
            connection->close();
    };
    HandleMessage(aDatagram.data(), aDatagram.size(), sink);
}

void TyufWebInterfaceServer::HandleMessage(const std::uint8_t* data, std::size_t size, const TyufWebAnswerSink& sink)
{
    QString command;
    try {
        const QStringList lines = splitLines(decodeMessage(data, size));
        const bool http = !lines.isEmpty() && lines.first().contains(QLatin1Char('/'));
        qsizetype first = 0;
        if (http) {
            const QString& requestLine = lines.first();
            const QString method = trimControl(QStringView(requestLine).left(requestLine.indexOf(QLatin1Char('/'))));
            if (method == QLatin1String("OPTIONS")) {
                sink.send(OptionsAnswer());
                sink.close();
                return;
            }
            first = lines.indexOf(QString());
            if (first < 0)
                throw std::runtime_error("no empty line after the request's header lines");
        }
        QString jsonText = trimControl(lines.mid(first).join(QStringLiteral("\r\n")));
        if (jsonText.endsWith(QLatin1Char('#')))
            jsonText.chop(1);

        const std::string utf8 = jsonText.toStdString();
        OrderedJson request = JsonNestsDeeperThan(utf8, cMaxJsonDepth) ? OrderedJson(OrderedJson::value_t::discarded)
                                                                    : OrderedJson::parse(utf8, nullptr, false);
        if (request.is_discarded()) {
            LogMessage(cClassName + QStringLiteral(".ProcessDatagram: Invalid JSON"));
            const QByteArray answer(cInvalidJsonAnswer);
            sink.send(http ? HttpAnswer(answer) : answer);
            if (http)
                sink.close();
            return;
        }
        if (!request.is_object())
            return;
        for (auto it = request.begin(); it != request.end(); ++it) {
            command = QString::fromStdString(it.key());
            TyufJsonWriter writer(http ? TyufJsonWriter::Layout::Compact : TyufJsonWriter::Layout::Indented, !http);
            ProcessCommand(command, it.value(), writer);
            if (writer.Empty())
                continue;
            QByteArray answer = QByteArray::fromStdString(writer.Take());
            if (http) {
                sink.send(HttpAnswer(answer));
                sink.close();
            } else {
                answer += '#';
                sink.send(answer);
            }
        }
    } catch (...) {
        LogMessage(QStringLiteral("Error - ProcessDatagram - Command: ") + command + QStringLiteral(": ") +
                   WebExceptionText(std::current_exception()));
    }
}

// ------------------------------------------------------------------------------------------------
// Dispatch

const std::vector<TyufWebCommand>& TyufWebInterfaceServer::Commands()
{
    using S = TyufWebInterfaceServer;
    static const std::vector<TyufWebCommand> table = {
        {"Ping", false, "Ping", &S::GetPing},
        {"GetState", false, "GetState", &S::GetState},
        {"GetPositions", true, "GetPositions", &S::GetPositions},
        {"GetPreparations", true, "GetPreparations", &S::GetPreparations},
        {"GetPlayers", true, "GetPlayers", &S::GetPlayers},
        {"GetTransponderState", true, "GetTransponderState", &S::GetTransponderState},
        {"SetTransponderState", true, "SetTransponderState", &S::SetTransponderState},
        {"GetExerciseInfo", true, "GetExerciseInfo", &S::GetExerciseInfo},
        {"GetSpeedAndHeartbeat", true, "GetSpeedAndHeartbeat", &S::GetSpeedAndHeartbeat},
        {"GetEvents", true, "GetEvents", &S::GetEvents},
        {"SetEventTimestamp", true, "SetEventTimestamp", &S::SetEventTimestamp},
        {"SetStartRecording", true, "SetStartRecording", &S::StartRecording},
        {"SetStopRecording", true, "SetStopRecording", &S::StopRecording},
        {"GetTime", true, "GetTime", &S::GetTime},
        {"SetPlayers", true, "SetPlayers", &S::SetPlayers},
        {"SetStartExercise", true, "SetStartExercise", &S::SetStartExercise},
        {"SetStopExercise", true, "SetStopExercise", &S::SetStopExercise},
        {"GetPlayerPicture", true, "GetPlayerPicture", &S::GetPlayerPicture},
        {"SetMarker", true, "SetMarker", &S::SetMarker},
        {"Discover", true, "discover", &S::GetDiscover},
        {"GetZoneDefinitions", true, "GetZoneDefinitions", &S::GetZoneDefinitions},
        {"SetFollowTransponders", true, "SetFollowTransponders", &S::SetFollowTransponders},
        {"GetExerciseNames", true, "GetExerciseNames", &S::GetExerciseNames},
        {"GetPreparedExercises", true, "GetPreparedExercises", &S::GetPreparedExercises},
        {"SetAthletesVest", true, "SetAthleteVest", &S::SetAthleteVest},
        {"SetAddExercise", true, "SetAddExercise", &S::SetAddExercise},
        {"SetPTZSpeed", true, "SetPTZSpeed", &S::SetPTZSpeed},
        {"SetCameraPreset", true, "SetCameraPreset", &S::SetCameraPreset},
        {"GetConfig", true, "GetConfig", &S::GetConfig},
        {"GetHeatmap", true, "GetHeatmap", &S::GetHeatmap},
        {"SaveHeatmap", true, "SaveHeatmap", &S::SaveHeatmap},
        {"GetPitchEvents", true, "GetPitchEvents", &S::GetPitchEvents},
        {"SetPitchEvent", true, "SetPitchEvent", &S::SetPitchEvent},
        {"AddPitchEvent", true, "AddPitchEvent", &S::AddPitchEvent},
        {"SavePitchEvents", true, "SavePitchEvents", &S::SavePitchEvents},
        {"SetExerciseRemark", true, "SetExerciseRemark", &S::SetExerciseRemark},
    };
    return table;
}

bool TyufWebInterfaceServer::ProcessCommand(const QString& aCommand, const OrderedJson& aPayload,
                                            TyufJsonWriter& aWriter)
{
    aWriter.BeginObject();
    const int depth = aWriter.Depth();
    const TyufJsonWriter::Mark mark = aWriter.GetMark();
    const std::string name = aCommand.toStdString();

    const TyufWebCommand* found = nullptr;
    for (const TyufWebCommand& c : Commands())
        if (name == c.Name) {
            found = &c;
            break;
        }

    bool ok = true;
    auto run = [&] {
        if (!found || !found->Handler) {
            LogMessage(cClassName + QStringLiteral(".ProcessDatagram: Error ") + aCommand +
                       QStringLiteral(" not implemented"));
            aWriter.Member("Error", QStringLiteral("Command (") + aCommand + QStringLiteral(") not implemented"));
            ok = false;
            return;
        }
        try {
            (this->*found->Handler)(found->Answer, aPayload, aWriter);
            aWriter.CloseTo(depth);
        } catch (...) {
            const QString text = WebExceptionText(std::current_exception());
            LogMessage(cClassName + QStringLiteral(".ProcessDatagram: Error ") + aCommand +
                       QStringLiteral(" raised exception - ") + text);
            aWriter.Rewind(mark);
            aWriter.Member("Error", QStringLiteral("Command (") + aCommand + QStringLiteral(") raised exception - ") +
                                        text);
            silentCrashReport(cClassName + QStringLiteral(".") + aCommand + QStringLiteral(": ") + text);
            ok = false;
        }
    };
    if (found && !found->Locked) {
        run();
    } else {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        run();
    }
    aWriter.EndObject();
    return ok;
}

void TyufWebInterfaceServer::Guarded(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w,
                                     bool needsObject, const std::function<void()>& body)
{
    w.Name(answer);
    w.BeginObject();
    const int depth = w.Depth();
    try {
        if (needsObject && !payload.is_object())
            throw std::runtime_error("Invalid payload");
        body();
        w.CloseTo(depth);
    } catch (...) {
        const QString text = WebExceptionText(std::current_exception());
        w.CloseTo(depth);
        w.Member("State", "Failed");
        w.Member("Reason", text);
        silentCrashReport(cClassName + QStringLiteral(".") + QString::fromUtf8(answer.data(), answer.size()) +
                          QStringLiteral(": ") + text);
    }
    w.EndObject();
}

} // namespace yuf
