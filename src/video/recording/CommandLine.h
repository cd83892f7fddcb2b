#pragma once
// TyufCommandLine runs one console program as a child process with its standard input, output and
// error redirected, and hands every piece of text the child writes to an output handler. The
// program is started from an argument list, never through a shell.
//
// Everything happens on the main thread's event loop: the child's pipes are read when they have
// data, at most once per ReadInterval ms (what arrived in between is handed on as one text,
// trimmed at both ends), so output reaches the handler in the order it was written. When the
// child has ended, "Thread: Execute ended" is handed on and the finished handler runs.
//
// Freeing a runner (the TyufCommandLinePtr's deleter, Release) never waits: while the child runs,
// the close handler is asked to make it quit (ffmpeg gets "q"), and the runner lives on until the
// child has ended; a child that has not ended after 1000 ms is reported ("Ending process
// timedout") and killed (that process only). The finished handler still runs then. Every runner
// whose child runs is known to the class: EndAll at the program's end waits for them and kills
// the rest, so no child outlives the server.
//
//   auto runner = TyufCommandLine::RunDosCommand("ffmpeg", args, onText, onClose, onFinished, {}, 1);
//   runner->WriteLnOut("q");
//   runner.reset();                    // close handler, then the runner ends with its child

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QProcess;

namespace yuf {

class TyufCommandLine;

using TyufProcCmdOutput = std::function<void(const QString& text)>;
using TyufProcCmdNotify = std::function<void(TyufCommandLine& sender)>;

struct TyufCommandLineRelease {
    void operator()(TyufCommandLine* runner) const;
};
// The owner's handle: resetting it releases the runner (see Release).
using TyufCommandLinePtr = std::unique_ptr<TyufCommandLine, TyufCommandLineRelease>;

class TyufCommandLine : public QObject {
    Q_OBJECT
public:
    static constexpr int cDefaultReadInterval = 40; // ms
    static constexpr int cReadBufferSize = 32767;   // bytes per pipe and read
    static constexpr int cCloseWaitMS = 1000;       // a released child's time to quit

    // Starts `program` with `arguments` (a program without folder is looked up on PATH). Any
    // handler may be empty; aReadInterval above 0 replaces the default of 40 ms. The handlers run
    // on the main thread, never inside this call: a program that cannot be started hands on
    // "Thread: Execute ended" and runs the finished handler on a later turn of the event loop.
    static TyufCommandLinePtr RunDosCommand(const QString& program, const QStringList& arguments,
                                            TyufProcCmdOutput anOnOutput, TyufProcCmdNotify anOnClose,
                                            TyufProcCmdNotify anOnFinished, TyufProcCmdNotify anOnDestroy,
                                            int aReadInterval);

    ~TyufCommandLine() override;
    TyufCommandLine(const TyufCommandLine&) = delete;
    TyufCommandLine& operator=(const TyufCommandLine&) = delete;

    const QString& Program() const { return FProgram; }
    const QStringList& Arguments() const { return FArguments; }
    // Least time between two reads of the pipes; takes effect at the next read.
    int ReadInterval() const { return FReadInterval; }
    void SetReadInterval(int aMS) { FReadInterval = aMS; }
    // A name for logs and diagnostics: the class name, ": " and the text.
    void SetThreadName(const QString& aText);
    // From the start until the child has ended and its pipes are closed.
    bool IsExecuting() const { return FIsExecuting; }
    // The child has ended (or was never started); nothing is written to it any more.
    bool ProgramTerminated() const { return FProgramTerminated; }
    // Process id of the running child; 0 when none runs.
    qint64 ProcessId() const;
    // The runner frees itself once its child has ended (the finished handler has run).
    void SetFreeOnTerminate(bool aValue) { FFreeOnTerminate = aValue; }

    // Writes the text (local 8-bit encoding) to the child's standard input; nothing once the
    // child has ended. WriteLnOut adds a carriage return and a line feed.
    void WriteOut(const QString& aText);
    void WriteLnOut(const QString& aText);

    // What freeing the runner does: the close handler while the child runs, then the destroy
    // handler; a runner without a running child is deleted on a later turn of the event loop,
    // one with a running child when it has ended (killed after cCloseWaitMS).
    void Release();

    // Runners whose child still runs (released ones included).
    static int RunningCount();
    // At the program's end: waits up to aWaitMS (events processed) for every running child to
    // end, then kills the rest and waits for their end. Answers how many were killed.
    static int EndAll(int aWaitMS);

private:
    TyufCommandLine(const QString& program, const QStringList& arguments);
    void start();
    void scheduleRead();
    // One read of each pipe (all: until they are empty).
    void readPipes(bool all);
    bool hasPendingOutput() const;
    void handOn(const QString& aText);
    void onFinished();
    void onCloseTimeout();

    QString FProgram;
    QStringList FArguments;
    QProcess* FProcess = nullptr;
    TyufProcCmdOutput FOnNewOutput;
    TyufProcCmdNotify FOnDoCloseProcess;
    TyufProcCmdNotify FOnExecuteFinished;
    TyufProcCmdNotify FOnDestroy;
    int FReadInterval = cDefaultReadInterval;
    bool FIsExecuting = false;
    bool FProgramTerminated = false;
    bool FFreeOnTerminate = false;
    bool FReleased = false;
    bool FEnded = false;
    QTimer FReadTimer;
    QTimer FCloseTimer;
    QElapsedTimer FSinceRead;
    QStringDecoder FOutDecoder{QStringDecoder::System};
    QStringDecoder FErrDecoder{QStringDecoder::System};
};

} // namespace yuf
