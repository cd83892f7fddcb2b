#pragma once
// The web interface server: a browser application, or any TCP client, reads the state of the
// installation and steers it with JSON commands on one TCP port ("WebServer Port", 12345 by
// default; the main window does not start it for 0).
//
// A client sends either raw JSON text ended by "#" or an HTTP request whose body is the JSON
// text. Every member of the received object is one command (its name the command, its value the
// payload) and gets its own answer: the indented answer object followed by "#" on a raw
// connection, a complete HTTP response with the compact object as body for HTTP (the connection
// is closed once the answers are sent). CORS pre-flight requests ("OPTIONS") get fixed headers.
// A request whose body length cannot be taken from its header (a Content-Length that is no plain
// decimal number or beyond the message cap, a Transfer-Encoding) is answered with an HTTP error
// and closed. The port takes at most cMaxClients connections, and each message must arrive
// within cHeaderTimeOutMS.
//
//   TyufWebInterfaceServer web(&mainWindow, false);
//   web.Start(ServerConfig().WebServerInterfacePort(), true);
//   ...   // commands arrive on the main thread's event loop
//   web.Stop();
//
// Everything runs on the main thread (the socket's events). Commands other than "Ping" and
// "GetState" run inside a re-entrant command lock. Whatever the server needs of the rest of the
// system it asks of the main window through IyufWebInterfaceServerCallback.

#include "outputs/web/JsonWriter.h"
#include "outputs/web/PitchRepair.h"
#include "outputs/web/WebInfoObjects.h"
#include "outputs/web/WebInterfaceCallback.h"
#include "shared/log/LogRateLimit.h"
#include "shared/net/JepConnections.h"
#include "shared/util/JSONUtils.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace yuf {

class IClock;
class TyufWebInterfaceServer;

// Where the answers to one message go: the client connection, or a test or fuzz harness.
struct TyufWebAnswerSink {
    std::function<void(const QByteArray& bytes)> send;
    // Closes the connection once what was sent has left (later answers to the same message still go).
    std::function<void()> close;
    // Ignores whatever else the connection sends (a request that was refused; may be empty).
    std::function<void()> stop;
};

// A command handler: writes the command's members into the open answer object. `answer` is the
// name of the command's answer member.
using TyufWebCommandHandler = void (TyufWebInterfaceServer::*)(std::string_view answer, const OrderedJson& payload,
                                                                TyufJsonWriter& writer);

// One row of the command table.
struct TyufWebCommand {
    const char* Name;   // the request member's name (compared exactly)
    bool Locked;        // runs inside the command lock
    const char* Answer; // name of the answer member
    TyufWebCommandHandler Handler; // none: the command is not available in this build
};

class TyufWebInterfaceServer {
public:
    // Largest message (request or raw text) one connection may send; beyond it the connection is
    // logged and closed.
    static constexpr std::int64_t cMaxMessageBytes = 1024 * 1024;
    // Clients connected at once, and the receive-buffer memory they may hold together (see
    // TjepServerLimits).
    static constexpr int cMaxClients = 128;
    static constexpr std::int64_t cMaxBufferedBytes = 16 * 1024 * 1024;
    // Time a client has for each message (an HTTP request's header block and body, or raw text up
    // to its "#"), from its connection or the message's first byte.
    static constexpr std::int32_t cHeaderTimeOutMS = 10000;
    // Deepest nesting of arrays and objects a request may hold.
    static constexpr int cMaxJsonDepth = 256;
    static constexpr const char* cInvalidJsonAnswer = "{ \"Error\":\"Invalid JSON\" }#";
    // Requests a client got wrong are logged in at most this many lines per interval.
    static constexpr int cBadRequestLogLines = 10;
    static constexpr std::uint32_t cBadRequestLogIntervalMs = 60000;

    // aCallBack: the main window (may be none). aUseHTTPServer true (a separate HTTP server
    // component) is not offered: the socket serves both raw and HTTP clients. aClock gives the
    // time of "GetTime" (the system clock when none).
    TyufWebInterfaceServer(IyufWebInterfaceServerCallback* aCallBack, bool aUseHTTPServer, IClock* aClock = nullptr);
    virtual ~TyufWebInterfaceServer();
    TyufWebInterfaceServer(const TyufWebInterfaceServer&) = delete;
    TyufWebInterfaceServer& operator=(const TyufWebInterfaceServer&) = delete;

    // Stores whether web clients may start a recording, then listens on 0.0.0.0:aPortNr (0 picks
    // a free port). A failure (the port in use) is logged and leaves the server not running.
    void Start(std::int32_t aPortNr, bool aCreateYufFile);
    // Closes the listening socket; connections already accepted stay.
    void Stop();
    bool Running() const { return State() == wsListening; }
    TSocketState State() const;
    // The listening port (0 without a socket).
    std::uint16_t Port() const;
    bool CreateYufFile() const { return FCreateYufFile; }

    // Passes a log line to the callback (nothing without one).
    void LogMessage(const QString& aText) const;
    // The line about a request a client got wrong: logged at most cBadRequestLogLines times per
    // cBadRequestLogIntervalMs (the next line let through counts the others).
    void LogBadRequest(const QString& aText);

    // The main window's configuration was reloaded: the zone and category sets follow the
    // analysis definition of the running recording.
    void AfterConfigChanged();
    // The planned exercises of the selected preparation (after it was selected or an exercise was
    // added to it) for "GetPreparedExercises".
    void StorePreparedExercises(TyufPrepareRecording& aPrepRec);

    // Length of the first complete message in the buffered bytes of a connection, or -1.
    //  - a raw message ends at the first "#" (when that comes before the end of the first line,
    //    or the first line is no request line);
    //  - a request line ("<method> <target> HTTP/<version>") starts an HTTP request: the header
    //    block up to its empty line plus Content-Length bytes (none for GET and OPTIONS; header
    //    names without regard to case); without a usable Content-Length the body ends at the
    //    first "#" after the header block.
    static std::int32_t BoundaryCheck(const std::uint8_t* aDatagram, std::int32_t aDatagramSize);
    // Whether a message's first line is an HTTP request line: "<method> <target> HTTP/<version>".
    static bool IsRequestLine(QByteArrayView line);

    // How the body of a request follows its header block.
    enum class BodyKind : std::uint8_t {
        None,            // GET and OPTIONS
        Length,          // Content-Length bytes
        UntilHash,       // no Content-Length: up to the first "#"
        InvalidLength,   // a Content-Length that is no decimal number, or two that differ
        TooLarge,        // a Content-Length beyond cMaxMessageBytes
        TransferEncoded, // Transfer-Encoding (chunked, ...), which is not read
    };
    struct RequestHead {
        bool Request = false;       // the first line is a request line
        bool Complete = false;      // the header block has ended
        std::size_t HeaderEnd = 0;  // bytes up to and including the empty line
        QByteArray Method;
        BodyKind Body = BodyKind::UntilHash;
        std::int64_t Length = 0;
        // The error response to a complete request whose body cannot be read; empty otherwise.
        QByteArray Refusal() const;
    };
    static RequestHead ParseRequestHead(const std::uint8_t* data, std::size_t size);
    // One complete message from a client connection.
    void ProcessDatagram(TjepPort& aSender, ByteBuffer& aDatagram);
    // The handling of one complete message, answers going to the sink.
    void HandleMessage(const std::uint8_t* data, std::size_t size, const TyufWebAnswerSink& sink);
    // Runs one command and writes its answer object; true when it ran without an "Error" answer.
    bool ProcessCommand(const QString& aCommand, const OrderedJson& aPayload, TyufJsonWriter& aWriter);

    // The HTTP response that carries an answer text (split into lines, joined without line ends).
    static QByteArray HttpAnswer(const QByteArray& answer);
    // A response with another status ("400 Bad Request") and "Connection: close".
    static QByteArray HttpErrorAnswer(QByteArrayView status, const QByteArray& body);
    // The fixed answer to a CORS pre-flight request.
    static QByteArray OptionsAnswer();
    // The command table, in dispatch order.
    static const std::vector<TyufWebCommand>& Commands();

    IyufWebInterfaceServerCallback* CallBack() const { return FCallBack; }
    TyufDataSetInfo& DataSetInfo() { return *FDataSetInfo; }
    TyufSpeedAndHeartbeatInfo& SpeedAndHeartbeatInfo() { return *FSpeedAndHeartbeatInfo; }
    TyufEventInfo& EventInfo() { return *FEventInfo; }
    TyufPreparedExerciseInfo& PreparedExercises() { return *FPreparedExercises; }
    TyufConfiguration& Configuration() { return *FConfiguration; }
    TyufPitchRepairHeatmap& Heatmap() { return *FHeatmap; }
    TyufPitchRepairEvents& PitchEvents() { return *FPitchEvents; }
    // Blocks until the pitch-repair files asked for so far are written.
    void WaitForFileWrites();
    // Files of the pitch-repair heatmap and events (in the folder "Kelvaro" of the common
    // application-data folder, created by the constructor).
    const QString& HeatmapFilename() const { return FHeatmapFilename; }
    const QString& PitchEventsFilename() const { return FPitchEventsFilename; }
    TjepServerSocket* WebSocket() const { return FWebSocket.get(); }
    // The time-out manager that times the connections (the program-wide one unless set).
    void SetTimeOutManager(TjepTimeOutManager* manager);

protected:
    // Commands (each writes its answer member into the open answer object).
    void GetPing(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetState(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetTransponderState(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetTransponderState(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetTime(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetFollowTransponders(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetPTZSpeed(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetCameraPreset(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetDiscover(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    // Live positions and figures.
    void GetPositions(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetSpeedAndHeartbeat(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    // Preparations, players and recordings.
    void GetPreparations(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetPlayers(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetPlayers(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetAthleteVest(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void StartRecording(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void StopRecording(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetPlayerPicture(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    // Events and exercises.
    void SetStartExercise(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetStopExercise(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetMarker(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetEventTimestamp(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetExerciseRemark(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetEvents(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetExerciseInfo(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetExerciseNames(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetPreparedExercises(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetAddExercise(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    // Zones and categories.
    void GetConfig(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetZoneDefinitions(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    // Pitch repair.
    void GetHeatmap(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SaveHeatmap(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void GetPitchEvents(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SetPitchEvent(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void AddPitchEvent(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);
    void SavePitchEvents(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w);

    // Writes the answer member as an object through `body`; a failure inside it closes what the
    // body left open and appends "State": "Failed" and "Reason". With needsObject a payload that
    // is no object fails with "Invalid payload".
    void Guarded(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w, bool needsObject,
                 const std::function<void()>& body);
    // The state tree from the callback; raises when there is no callback or no tree.
    TyufStateObject& StateTree() const;
    // "State" with the text of a state (null for stkTimeOut and unknown values).
    static void StateToJSON(TyufJsonWriter& w, int state);
    // "Transponders": the transponder states in list order.
    static void WriteTransponders(TyufJsonWriter& w, const TyufTranspondersInfo& info);

private:
    void OnWebServerStateChange(TSocketState aState);
    // The events file's content in the list before it is read or changed (once the list is empty).
    template <class T>
    void readWhenEmpty(T& object, bool& backupBeforeWrite);
    void LoadPitchEvents();
    void LoadHeatmap();
    // The file write of a pitch-repair object, from its text of now.
    void WritePitchEvents(bool makeBackup);
    void WriteHeatmap(bool makeBackup);
    // A log line from another thread, delivered on the main thread (dropped once the server is gone).
    void LogFromAnyThread(const QString& aText);

    std::recursive_mutex FLock;
    std::unique_ptr<TyufDataSetInfo> FDataSetInfo;
    std::unique_ptr<TyufSpeedAndHeartbeatInfo> FSpeedAndHeartbeatInfo;
    std::unique_ptr<TyufEventInfo> FEventInfo;
    std::unique_ptr<TyufPreparedExerciseInfo> FPreparedExercises;
    std::unique_ptr<TyufConfiguration> FConfiguration;
    std::unique_ptr<TyufPitchRepairHeatmap> FHeatmap;
    std::unique_ptr<TyufPitchRepairEvents> FPitchEvents;
    // A file that could not be read is kept as a backup before it is first written again.
    bool FBackupUnreadHeatmap = false;
    bool FBackupUnreadPitchEvents = false;
    QString FHeatmapFilename;
    QString FPitchEventsFilename;
    std::unique_ptr<TjepServerSocket> FWebSocket;
    bool FCreateYufFile = false;
    IyufWebInterfaceServerCallback* FCallBack;
    IClock* FClock;
    TyufLogRateLimit FBadRequestLog;
    QObject FMainThread; // receives the log lines of the file writers
    // Freed first (each waits for its writes), while the objects they write from still exist.
    std::unique_ptr<TyufPitchRepairFileWriter> FHeatmapWriter;
    std::unique_ptr<TyufPitchRepairFileWriter> FPitchEventsWriter;
};

} // namespace yuf
