/*
 * Cuts the bytes of each client connection into messages, runs the JSON commands they hold and
 * sends back the answers. The socket is given BoundaryCheck to find the end of a message and
 * ProcessDatagram to receive it; that wraps the connection in a sink and passes the bytes to
 * HandleMessage. HandleMessage finds the JSON text and gives each member to ProcessCommand, which
 * looks it up in Commands() and runs its handler on a new writer. ParseRequestHead serves both
 * framing and handling, so the two agree on how a body is measured. A handler's exception becomes
 * an error answer, so the remaining commands of the message still run.
 */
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
#include <optional>
#include <stdexcept>

namespace yuf {

namespace {

const QString cClassName = QStringLiteral("TyufWebInterfaceServer");

// Trims characters up to blank (white space and control characters) at both ends.
QString trimControl(QStringView text)
{
    // Text that is empty or all blanks gives an empty string, since b runs up to e and the second
    // loop has nothing left to test. The limit 0x20 takes in CR and LF too, which matters to
    // HandleMessage: its joined text of an HTTP request starts with the line break of the empty
    // header line.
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
    // An empty line inside the text is kept as an empty string, and HandleMessage finds the end of
    // the HTTP headers by it. "A", CR LF, CR LF, "B" gives the three entries "A", "" and "B",
    // while "A", CR LF gives only "A".
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // Takes CR LF as one break. If the LF counted as a second one, an empty entry would
            // follow the request line and the headers would be read as JSON.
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
    // The mark is skipped before decoding, so that the text starts with the message's own first
    // character, where the request line test and the JSON parser begin. A message too short to
    // hold a mark is plain UTF-8.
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The words of a line, split at blanks (white space and control characters trimmed at both ends).
QList<QByteArrayView> wordsOf(QByteArrayView line)
{
    // The words are views into the caller's bytes, not copies, so they may be used only as long as
    // those bytes live. Runs of blanks count as one separator, and no word in the list is empty.
    QList<QByteArrayView> words;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && static_cast<unsigned char>(line[i]) <= 0x20)
            ++i;
        const qsizetype start = i;
        while (i < n && static_cast<unsigned char>(line[i]) > 0x20)
            ++i;
        if (i > start)
            words.append(line.sliced(start, i - start));
    }
    return words;
}

// "HTTP/" followed by a version number ("1.1", "1.0", "2").
bool isHttpVersion(QByteArrayView word)
{
    // The prefix is compared with regard to case, and it guarantees the five bytes that are sliced
    // off next. "HTTP/2" has no dot and gets the minor part "0"; "HTTP/1." fails on its empty
    // minor part, and "HTTP/1.1.1" because "1.1" is not all digits.
    if (!word.startsWith("HTTP/"))
        return false;
    const QByteArrayView number = word.sliced(5);
    const qsizetype dot = number.indexOf('.');
    const QByteArrayView major = dot < 0 ? number : number.first(dot);
    const QByteArrayView minor = dot < 0 ? QByteArrayView("0") : number.sliced(dot + 1);
    const auto digits = [](QByteArrayView v) { return !v.isEmpty() && std::all_of(v.begin(), v.end(), isDigit); };
    return digits(major) && digits(minor);
}

} // namespace

// "<method> <target> HTTP/<version>": a method of letters, a target and the protocol version.
bool TyufWebInterfaceServer::IsRequestLine(QByteArrayView line)
{
    // Exactly three words are asked for, so ordinary raw text is not mistaken for HTTP: "GET /a b
    // HTTP/1.1" has four words and counts as raw. The letter test needs no check for an empty
    // method, because wordsOf returns no empty words.
    const QList<QByteArrayView> words = wordsOf(line);
    if (words.size() != 3 || !isHttpVersion(words[2]))
        return false;
    return std::all_of(words[0].begin(), words[0].end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

namespace {

// The value of a header line when its name is `name` (given in lower case; compared without
// regard to case), blanks around the value trimmed; none for another header.
std::optional<QByteArrayView> headerValue(QByteArrayView line, QByteArrayView name)
{
    // Only the first colon separates name and value, so a value may hold further colons.
    // "Content-Length : 5 " gives "5". An empty value is returned as an empty view, which is
    // different from no match.
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    QByteArrayView key = line.first(colon);
    while (!key.isEmpty() && (key.back() == ' ' || key.back() == '\t'))
        key.chop(1);
    // Equal length is settled first, so name[i] stays in range in the loop below. The loop lowers
    // only the key's letters; a name passed with capitals would match nothing.
    if (key.size() != name.size())
        return std::nullopt;
    for (qsizetype i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i])
            return std::nullopt;
    }
    QByteArrayView value = line.sliced(colon + 1);
    while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
        value = value.sliced(1);
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
        value.chop(1);
    return value;
}

} // namespace

TyufWebInterfaceServer::RequestHead TyufWebInterfaceServer::ParseRequestHead(const std::uint8_t* data, std::size_t size)
{
    // Nothing is remembered between calls: as more bytes arrive, the head is parsed again from the
    // first byte. Request and Complete stay false until they are proven, so an early return tells
    // the caller how far the parse came.
    RequestHead head;
    std::size_t eol = 0;
    while (eol < size && !isLineEnd(data[eol]))
        ++eol;
    if (eol == size || !IsRequestLine(QByteArrayView(data, static_cast<qsizetype>(eol))))
        return head;
    head.Request = true;
    // Copied out of the buffer, since the head may outlive the received bytes.
    head.Method = wordsOf(QByteArrayView(data, static_cast<qsizetype>(eol))).constFirst().toByteArray();

    // The header block ends with an empty line.
    bool lengthSeen = false, lengthInvalid = false, transferEncoding = false;
    std::int64_t length = 0;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t e = pos;
        while (e < size && !isLineEnd(data[e]))
            ++e;
        // The last line has no end yet, so the header block is still arriving and Complete stays
        // false.
        if (e == size)
            return head;
        std::size_t terminator = 1;
        if (data[e] == '\r') {
            // A CR as the last byte is ambiguous. Taking it as a whole line end could place
            // HeaderEnd one byte early and leave the LF to be counted as the first byte of the
            // body.
            if (e + 1 == size)
                return head; // an LF may still follow
            if (data[e + 1] == '\n')
                terminator = 2;
        }
        // A line of no length ends the block, and HeaderEnd includes its line end. For "GET /
        // HTTP/1.1", CR LF, CR LF the first line takes 16 bytes, the empty line starts at 16 and
        // HeaderEnd is 18.
        if (e == pos) {
            head.HeaderEnd = e + terminator;
            head.Complete = true;
            break;
        }
        // The first pass covers the request line, which is not a header even when its target
        // contains a colon.
        if (pos > 0) {
            const QByteArrayView line(data + pos, static_cast<qsizetype>(e - pos));
            if (const auto value = headerValue(line, "content-length")) {
                // Decimal digits only; a value far beyond any message stays far beyond it.
                std::int64_t n = 0;
                // A sign, an inner blank or a list such as "5, 5" is no plain number and makes the
                // length invalid. The cap in the loop keeps n from overflowing: "3000000" becomes
                // 2097152, still above the 1048576 limit, so the request is found too large
                // however many digits follow.
                const bool digits = !value->isEmpty() && std::all_of(value->begin(), value->end(), isDigit);
                if (digits) {
                    for (char c : *value)
                        n = std::min<std::int64_t>(n * 10 + (c - '0'), 2 * cMaxMessageBytes);
                }
                // Once set, the flag stays set, so a good header cannot repair an earlier bad one.
                // Two headers that both say 5 are accepted; 5 and 6 are not, as the end of the
                // body would depend on which one is believed.
                lengthInvalid = lengthInvalid || !digits || (lengthSeen && n != length);
                lengthSeen = true;
                length = n;
            } else if (headerValue(line, "transfer-encoding")) {
                transferEncoding = true;
            }
        }
        pos = e + terminator;
    }

    // The order decides between headers that conflict: Transfer-Encoding wins over everything, and
    // GET and OPTIONS have no body whatever their Content-Length says. This point is also reached
    // without an empty line when the bytes stop right after a line end, so callers must check
    // Complete before they use Body.
    if (transferEncoding)
        head.Body = BodyKind::TransferEncoded;
    else if (head.Method == "GET" || head.Method == "OPTIONS")
        head.Body = BodyKind::None;
    else if (!lengthSeen)
        head.Body = BodyKind::UntilHash;
    else if (lengthInvalid)
        head.Body = BodyKind::InvalidLength;
    else if (length > cMaxMessageBytes)
        head.Body = BodyKind::TooLarge;
    else {
        head.Body = BodyKind::Length;
        head.Length = length;
    }
    return head;
}

QByteArray TyufWebInterfaceServer::RequestHead::Refusal() const
{
    // An empty result means "go on". Raw text and unfinished headers give it too, as Body says
    // nothing reliable about them.
    if (!Request || !Complete)
        return {};
    switch (Body) {
    case BodyKind::InvalidLength:
        return HttpErrorAnswer("400 Bad Request", "{\"Error\":\"Invalid Content-Length\"}");
    case BodyKind::TooLarge:
        return HttpErrorAnswer("413 Content Too Large", "{\"Error\":\"Request body larger than " +
                                                            QByteArray::number(cMaxMessageBytes) + " bytes\"}");
    case BodyKind::TransferEncoded:
        return HttpErrorAnswer("411 Length Required",
                               "{\"Error\":\"Transfer-Encoding is not supported: send Content-Length\"}");
    default:
        return {};
    }
}

TyufWebInterfaceServer::TyufWebInterfaceServer(IyufWebInterfaceServerCallback* aCallBack, bool /*aUseHTTPServer*/,
                                               IClock* aClock)
    : FCallBack(aCallBack), FClock(aClock ? aClock : &systemClock()),
      FBadRequestLog(FClock, cBadRequestLogLines, cBadRequestLogIntervalMs)
{
    // BoundaryCheck is static and works from the buffered bytes alone. ProcessDatagram is reached
    // through a captured this, so the socket must not outlive the server.
    FWebSocket = std::make_unique<TjepServerSocket>(
        [this](TjepPort& sender, ByteBuffer& datagram) { ProcessDatagram(sender, datagram); },
        [](const std::uint8_t* data, std::int32_t size) { return BoundaryCheck(data, size); });
    FWebSocket->OnServerStateChange = [this](TjepServerSocket&, TSocketState state) { OnWebServerStateChange(state); };
    FWebSocket->SetMultiThreaded(true);
    FWebSocket->SetClientMaxPendingBytes(cMaxMessageBytes);
    // The shared buffer of 16 MiB holds sixteen messages of the full 1 MiB, not one for each of
    // the 128 clients, so many large messages at once reach this limit before the client limit.
    TjepServerLimits limits;
    limits.MaxClients = cMaxClients;
    limits.MaxBufferedBytes = cMaxBufferedBytes;
    limits.HeaderTimeOutMS = cHeaderTimeOutMS;
    FWebSocket->SetLimits(limits);

    FDataSetInfo = std::make_unique<TyufDataSetInfo>();
    FSpeedAndHeartbeatInfo = std::make_unique<TyufSpeedAndHeartbeatInfo>();
    FEventInfo = std::make_unique<TyufEventInfo>();
    FPreparedExercises = std::make_unique<TyufPreparedExerciseInfo>();
    FConfiguration = std::make_unique<TyufConfiguration>();
    FHeatmap = std::make_unique<TyufPitchRepairHeatmap>();
    FPitchEvents = std::make_unique<TyufPitchRepairEvents>();

    // The name is appended without a separator, so the common folder has to end with one. If the
    // folder cannot be made, that is only logged and the server is still built; later writes then
    // report their own failure.
    const QString folder = cfg::CommonAppDataFolder() + QStringLiteral("Kelvaro");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        LogMessage(cClassName + QStringLiteral(".Create: could not create the folder ") + folder);
    FHeatmapFilename = folder + QStringLiteral("/pitch_repair_heatmap.json");
    FPitchEventsFilename = folder + QStringLiteral("/pitch_repair_events.json");
    FHeatmap->Filename = FHeatmapFilename;
    FPitchEvents->Filename = FPitchEventsFilename;
    // Builds the failure callback for one writer, with its own copy of the file name, so that the
    // log line tells which file was not written. It goes through LogFromAnyThread because the
    // writers do not report on the main thread.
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
    // Stored before listening begins, so that the first client already meets the right setting. It
    // keeps the new value even when the start fails.
    FCreateYufFile = aCreateYufFile;
    try {
        if (FWebSocket)
            FWebSocket->start(QStringLiteral("0.0.0.0"), QString::number(aPortNr));
        LogMessage(cClassName + QStringLiteral(".Start"));
    } catch (...) {
        // No exception leaves Start, so a caller that has to know the outcome must ask Running()
        // or State() afterwards.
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
    // The destructor's reset() clears the pointer before it deletes the socket, so a callback that
    // asks for the state during that teardown gets wsClosed instead of reaching a half-destroyed
    // socket.
    return FWebSocket ? FWebSocket->State() : wsClosed;
}

std::uint16_t TyufWebInterfaceServer::Port() const
{
    return FWebSocket ? FWebSocket->Port() : 0;
}

void TyufWebInterfaceServer::SetTimeOutManager(TjepTimeOutManager* manager)
{
    if (FWebSocket)
        FWebSocket->SetTimeOutManager(manager);
}

void TyufWebInterfaceServer::LogMessage(const QString& aText) const
{
    if (FCallBack)
        FCallBack->WebInterfaceLogMessage(aText);
}

void TyufWebInterfaceServer::LogBadRequest(const QString& aText)
{
    // Pass returns an empty line for a message over the limit, and nothing is logged then. Clients
    // that keep sending bad requests therefore cannot fill the log.
    if (const QString line = FBadRequestLog.Pass(aText); !line.isEmpty())
        LogMessage(line);
}

void TyufWebInterfaceServer::LogFromAnyThread(const QString& aText)
{
    // The text is copied into the call, because the caller's string may be gone when it runs.
    // FMainThread belongs to the thread that constructed the server, which is where the line is
    // logged.
    postQueuedCall(&FMainThread, [this, aText] { LogMessage(aText); });
}

void TyufWebInterfaceServer::WaitForFileWrites()
{
    // Blocks the calling thread for both writers in turn. Failure lines they queue meanwhile are
    // logged only when the main thread's event loop runs again.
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
    // Rules out negative sizes before the conversion to an unsigned size below; with no bytes
    // there is nothing to frame yet.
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
    // The "#" comes before any line end, so the first line cannot be a finished request line. For
    // the bytes {"Ping":{}}# the result is 12, the "#" included.
    if (hash && eol == scanEnd)
        return hashEnd(hash); // raw text (or a one-line request) ended by "#"
    // Neither a "#" nor a line end has arrived, so it is still open whether this is raw text or
    // HTTP.
    if (eol == size)
        return -1;
    const RequestHead head = ParseRequestHead(aDatagram, size);
    // Without a "#" in the buffer hashEnd gives -1, and the text waits for more bytes.
    if (!head.Request)
        return hashEnd(hash); // raw text over several lines
    if (!head.Complete)
        return -1; // a request waits for its header block

    switch (head.Body) {
    case BodyKind::None:
    case BodyKind::InvalidLength:
    case BodyKind::TooLarge:
    case BodyKind::TransferEncoded:
        // A request without a body, or one refused for its body: the header block alone.
        return static_cast<std::int32_t>(head.HeaderEnd);
    case BodyKind::UntilHash:
        // The search starts behind the header block, so a "#" in a header value does not cut the
        // request short.
        return hashEnd(static_cast<const std::uint8_t*>(
            std::memchr(aDatagram + head.HeaderEnd, '#', size - head.HeaderEnd)));
    case BodyKind::Length:
        break;
    }
    // With a HeaderEnd of 80 and a Content-Length of 20 the message is 100 bytes long: 99 buffered
    // bytes give -1, and with 130 the last 30 stay for the next message. The total fits the 32-bit
    // result, as it is returned only when it is within the size passed in.
    const std::size_t total = head.HeaderEnd + static_cast<std::size_t>(head.Length);
    return total <= size ? static_cast<std::int32_t>(total) : -1;
}

// ------------------------------------------------------------------------------------------------
// Messages

namespace {

// A response with the web interface's headers around a JSON body.
QByteArray httpResponse(QByteArrayView status, const QByteArray& body, bool closing)
{
    QByteArray out;
    // The extra 256 bytes leave room for the status and header lines, so adding the body does not
    // reallocate.
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 ";
    out += status;
    out += "\r\n";
    out += "Access-Control-Allow-Origin: *\r\n";
    out += "Access-Control-Allow-Headers: Authorization, If-None-Match, Content-Type, user_id\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Content-Type: application/json, charset=utf-8\r\n";
    if (closing)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

} // namespace

QByteArray TyufWebInterfaceServer::HttpAnswer(const QByteArray& answer)
{
    // The answer's lines without their line ends (CR and LF never occur inside a UTF-8 sequence).
    QByteArray body(answer.size(), Qt::Uninitialized);
    // JSON writes line breaks inside strings as escapes, so the ones removed here are only layout.
    // Content-Length is then taken from the shortened body: an 11-byte answer with two CR LF pairs
    // is sent as 7 bytes.
    const auto end = std::remove_copy_if(answer.begin(), answer.end(), body.begin(),
                                         [](char c) { return c == '\r' || c == '\n'; });
    body.truncate(end - body.begin());
    return httpResponse("200 OK", body, false);
}

QByteArray TyufWebInterfaceServer::HttpErrorAnswer(QByteArrayView status, const QByteArray& body)
{
    return httpResponse(status, body, true);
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
    // A command may run long enough, or do something, that the connection is deleted before its
    // answer is ready. QPointer then turns null and the three sink functions do nothing. The same
    // holds for a sender that is no TjepClientConnection: its commands run, but no answer is sent.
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
    sink.stop = [connection] {
        if (connection)
            connection->stopReceiving();
    };
    HandleMessage(aDatagram.data(), aDatagram.size(), sink);
}

void TyufWebInterfaceServer::HandleMessage(const std::uint8_t* data, std::size_t size, const TyufWebAnswerSink& sink)
{
    // Declared outside the try block so that the catch at the end can name the command that was
    // running; it is empty when the failure came before the first one.
    QString command;
    try {
        const QStringList lines = splitLines(decodeMessage(data, size));
        const QByteArray firstLine = lines.isEmpty() ? QByteArray() : lines.first().toUtf8();
        const bool http = IsRequestLine(firstLine);
        qsizetype first = 0;
        if (http) {
            // A body whose length the header does not tell: an error, and nothing more is read.
            const QByteArray refusal = ParseRequestHead(data, size).Refusal();
            if (!refusal.isEmpty()) {
                sink.send(refusal);
                sink.close();
                if (sink.stop)
                    sink.stop();
                return;
            }
            // The list is a temporary, but the view points into firstLine, which lives to the end
            // of the try block.
            const QByteArrayView method = wordsOf(firstLine).constFirst();
            if (method == "OPTIONS") {
                sink.send(OptionsAnswer());
                sink.close();
                return;
            }
            // The first empty entry is the line that ends the headers. For raw text first stays 0
            // and all lines are used.
            first = lines.indexOf(QString());
            if (first < 0)
                throw std::runtime_error("no empty line after the request's header lines");
        }
        // Joining with CR LF may change the line ends the client sent, which JSON treats as white
        // space. One closing "#" is removed after trimming, since it ends the message and is not
        // part of the JSON.
        QString jsonText = trimControl(lines.mid(first).join(QStringLiteral("\r\n")));
        if (jsonText.endsWith(QLatin1Char('#')))
            jsonText.chop(1);

        const std::string utf8 = jsonText.toStdString();
        // The nesting is measured before parsing, so text that is too deep never reaches the
        // parser. It becomes a discarded value, the same result a syntax error gives with
        // exceptions switched off, and both end in the one answer below.
        OrderedJson request = JsonNestsDeeperThan(utf8, cMaxJsonDepth) ? OrderedJson(OrderedJson::value_t::discarded)
                                                                    : OrderedJson::parse(utf8, nullptr, false);
        if (request.is_discarded()) {
            LogBadRequest(cClassName + QStringLiteral(".ProcessDatagram: Invalid JSON"));
            const QByteArray answer(cInvalidJsonAnswer);
            sink.send(http ? HttpAnswer(answer) : answer);
            if (http)
                sink.close();
            return;
        }
        // Valid JSON such as a number or an array names no command and gets no answer.
        if (!request.is_object())
            return;
        // Each answer is sent before the next command starts, so a later failure does not take
        // back earlier answers. The command lock is taken for each command, not for the message,
        // and is free again while an answer is sent.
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
    // Built once, at the first call. The request name and the answer name are both part of what
    // clients see and need not match: "Discover" is answered as "discover" and "SetAthletesVest"
    // as "SetAthleteVest".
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
    // Taken after the object is opened, so going back to this mark drops the members but keeps the
    // object itself open for the "Error" member.
    const TyufJsonWriter::Mark mark = aWriter.GetMark();
    const std::string name = aCommand.toStdString();

    // The comparison minds case, so "ping" is an unknown command. The first matching row is used,
    // so a second row with the same name would never run.
    const TyufWebCommand* found = nullptr;
    for (const TyufWebCommand& c : Commands())
        if (name == c.Name) {
            found = &c;
            break;
        }

    bool ok = true;
    // Kept as a lambda so that the locked and unlocked paths below share the same code. It lets no
    // handler exception out, so the object opened above is closed in either case.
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
            // Closes whatever arrays and objects the handler left open; otherwise the EndObject at
            // the end would close one of those instead of the answer object.
            aWriter.CloseTo(depth);
        } catch (...) {
            const QString text = WebExceptionText(std::current_exception());
            const QString line = cClassName + QStringLiteral(".ProcessDatagram: Error ") + aCommand +
                                 QStringLiteral(" raised exception - ") + text;
            // Removes all that the handler wrote before it failed, so that a client gets either a
            // full answer or an "Error", never half an answer followed by one.
            aWriter.Rewind(mark);
            aWriter.Member("Error", QStringLiteral("Command (") + aCommand + QStringLiteral(") raised exception - ") +
                                        text);
            // The client's mistake is answered and logged; only a fault of the server is a crash.
            if (IsWebRequestError(std::current_exception())) {
                LogBadRequest(line);
            } else {
                LogMessage(line);
                silentCrashReport(cClassName + QStringLiteral(".") + aCommand + QStringLiteral(": ") + text);
            }
            ok = false;
        }
    };
    // A command without the lock does not wait for one that holds it, so its handler must not rely
    // on the lock for shared data. An unknown command takes the locked path, though it only writes
    // its error. The mutex is recursive, so a handler may run another command on the same thread.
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
    // The answer member is opened before the payload is checked, so a bad payload also gives the
    // client an object with "State" and "Reason" under the expected name.
    w.Name(answer);
    w.BeginObject();
    const int depth = w.Depth();
    try {
        // Thrown inside the try block, so a bad payload takes the same path as a failure in body.
        // As an EWebRequestError it is meant to count as the client's mistake.
        if (needsObject && !payload.is_object())
            throw EWebRequestError("Invalid payload");
        body();
        w.CloseTo(depth);
    } catch (...) {
        const QString text = WebExceptionText(std::current_exception());
        // Closes the inner levels but keeps the members already written, unlike the Rewind in
        // ProcessCommand. "State" and "Reason" thus stand beside any partial result. The exception
        // ends here, so ProcessCommand still counts the command as run and returns true.
        w.CloseTo(depth);
        w.Member("State", "Failed");
        w.Member("Reason", text);
        const QString line = cClassName + QStringLiteral(".") + QString::fromUtf8(answer.data(), answer.size()) +
                             QStringLiteral(": ") + text;
        // A client's mistake goes to the limited log, and any other failure to a crash report, so
        // that badly formed requests do not produce reports.
        if (IsWebRequestError(std::current_exception()))
            LogBadRequest(line);
        else
            silentCrashReport(line);
    }
    w.EndObject();
}

} // namespace yuf
