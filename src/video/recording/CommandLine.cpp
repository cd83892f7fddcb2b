/*
 * Drives a child process from start to end by signals and timers on the event loop. The read
 * signals of the QProcess go through scheduleRead and FReadTimer to readPipes, which passes
 * decoded text to handOn. A normal end, a failed start and a kill all meet in onFinished, where
 * FEnded lets the work run once. Release only marks a running runner and starts FCloseTimer, so
 * the object outlives its handle until onFinished has it deleted. readPipes and onFinished watch
 * the runner through a QPointer, as a handler may delete it.
 */
#include "video/recording/CommandLine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>

#include <algorithm>
#include <vector>

namespace yuf {

namespace {

// Every runner that exists (main thread only).
std::vector<TyufCommandLine*>& runners()
{
    static std::vector<TyufCommandLine*> list;
    return list;
}

// Blanks and control characters removed at both ends.
QString trimControl(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Runs the event loop for about `ms` milliseconds.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void TyufCommandLineRelease::operator()(TyufCommandLine* runner) const
{
    if (runner)
        runner->Release();
}

TyufCommandLine::TyufCommandLine(const QString& program, const QStringList& arguments)
    : FProgram(program), FArguments(arguments)
{
    setObjectName(QStringLiteral("TyufCommandLine"));
    FReadTimer.setSingleShot(true);
    FCloseTimer.setSingleShot(true);
    connect(&FReadTimer, &QTimer::timeout, this, [this] { readPipes(false); });
    connect(&FCloseTimer, &QTimer::timeout, this, &TyufCommandLine::onCloseTimeout);
    runners().push_back(this);
}

TyufCommandLine::~TyufCommandLine()
{
    auto& list = runners();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (FProcess) {
        // Deleting a running QProcess makes it report its end; without the disconnect onFinished
        // would run on a runner that is being destroyed.
        FProcess->disconnect(this);
        delete FProcess; // kills a child that still runs and waits for it
        FProcess = nullptr;
    }
}

TyufCommandLinePtr TyufCommandLine::RunDosCommand(const QString& program, const QStringList& arguments,
                                                  TyufProcCmdOutput anOnOutput, TyufProcCmdNotify anOnClose,
                                                  TyufProcCmdNotify anOnFinished, TyufProcCmdNotify anOnDestroy,
                                                  int aReadInterval)
{
    TyufCommandLinePtr runner(new TyufCommandLine(program, arguments));
    runner->FOnNewOutput = std::move(anOnOutput);
    runner->FOnDoCloseProcess = std::move(anOnClose);
    runner->FOnExecuteFinished = std::move(anOnFinished);
    runner->FOnDestroy = std::move(anOnDestroy);
    if (aReadInterval > 0)
        runner->FReadInterval = aReadInterval;
    runner->start();
    return runner;
}

void TyufCommandLine::SetThreadName(const QString& aText)
{
    setObjectName(QStringLiteral("TyufCommandLine: ") + aText);
}

qint64 TyufCommandLine::ProcessId() const
{
    return FProcess && FProcess->state() != QProcess::NotRunning ? FProcess->processId() : 0;
}

void TyufCommandLine::start()
{
    FIsExecuting = true;
    FSinceRead.start();
    FProcess = new QProcess(this);
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    connect(FProcess, &QProcess::readyReadStandardOutput, this, &TyufCommandLine::scheduleRead);
    connect(FProcess, &QProcess::readyReadStandardError, this, &TyufCommandLine::scheduleRead);
    connect(FProcess, &QProcess::finished, this, &TyufCommandLine::onFinished);
    // QProcess sends no finished signal for a program that fails to start, so this case is led to
    // onFinished here. The queued call keeps the handlers from running before RunDosCommand has
    // returned the handle.
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            QMetaObject::invokeMethod(this, &TyufCommandLine::onFinished, Qt::QueuedConnection);
    });
    if (FProgram.isEmpty()) {
        QMetaObject::invokeMethod(this, &TyufCommandLine::onFinished, Qt::QueuedConnection);
        return;
    }
    FProcess->start(FProgram, FArguments, QIODevice::ReadWrite);
}

void TyufCommandLine::scheduleRead()
{
    if (FEnded || FReadTimer.isActive())
        return;
    // With an interval of 40 and 15 ms since the last read the wait is 25 ms; after 100 ms it is
    // 0, which still goes through the event loop.
    const qint64 wait = std::max<qint64>(0, FReadInterval - FSinceRead.elapsed());
    FReadTimer.start(static_cast<int>(wait));
}

void TyufCommandLine::readPipes(bool all)
{
    if (!FProcess)
        return;
    QPointer<TyufCommandLine> self(this);
    // Each pipe has its own decoder, which keeps an incomplete multi-byte character until the next
    // read of the same pipe.
    const struct {
        QProcess::ProcessChannel channel;
        QStringDecoder* decoder;
    } pipes[] = {{QProcess::StandardOutput, &FOutDecoder}, {QProcess::StandardError, &FErrDecoder}};
    for (const auto& pipe : pipes) {
        do {
            FProcess->setReadChannel(pipe.channel);
            const QByteArray bytes = FProcess->read(cReadBufferSize);
            if (bytes.isEmpty())
                break;
            const QString text = pipe.decoder->decode(bytes);
            handOn(text);
            if (!self || !FProcess)
                return;
        } while (all);
    }
    FProcess->setReadChannel(QProcess::StandardOutput);
    FSinceRead.restart();
    // If 40000 bytes were waiting in one pipe, this read took 32767. A new signal may not come for
    // the other 7233, so the next read is scheduled here.
    if (!all && hasPendingOutput())
        scheduleRead(); // more than one buffer was waiting
}

bool TyufCommandLine::hasPendingOutput() const
{
    bool pending = false;
    // bytesAvailable counts only the current read channel, so both are selected in turn. Standard
    // output comes last and so stays selected.
    for (const auto channel : {QProcess::StandardError, QProcess::StandardOutput}) {
        FProcess->setReadChannel(channel);
        pending = pending || FProcess->bytesAvailable() > 0;
    }
    return pending;
}

void TyufCommandLine::handOn(const QString& aText)
{
    // The test is made before trimming, so a text of blanks alone still reaches the handler, as an
    // empty string.
    if (aText.isEmpty() || !FOnNewOutput)
        return;
    try {
        FOnNewOutput(trimControl(aText));
    } catch (...) {
        // The reading goes on whatever the handler raises.
    }
}

void TyufCommandLine::WriteOut(const QString& aText)
{
    if (FProgramTerminated || !FProcess || FProcess->state() == QProcess::NotRunning)
        return;
    FProcess->write(aText.toLocal8Bit());
}

void TyufCommandLine::WriteLnOut(const QString& aText)
{
    WriteOut(aText + QStringLiteral("\r\n"));
}

void TyufCommandLine::Release()
{
    if (FReleased)
        return;
    FReleased = true;
    // FEnded with FIsExecuting still set means the call comes from within onFinished; the child is
    // gone, so the close handler is skipped and the runner is deleted later.
    if (FIsExecuting && !FEnded) {
        if (FOnDoCloseProcess)
            FOnDoCloseProcess(*this);
        if (FOnDestroy)
            FOnDestroy(*this);
        // The handlers above may have processed events in which the child ended; onFinished has
        // then already dealt with the deletion.
        if (!FEnded)
            FCloseTimer.start(cCloseWaitMS);
        return;
    }
    if (FOnDestroy)
        FOnDestroy(*this);
    deleteLater();
}

void TyufCommandLine::onCloseTimeout()
{
    if (FEnded)
        return;
    handOn(QStringLiteral("Ending process timedout"));
    if (FProcess)
        FProcess->kill();
}

void TyufCommandLine::onFinished()
{
    if (FEnded)
        return;
    // Set first, so that a second end signal or events processed by a handler cannot enter again.
    FEnded = true;
    FReadTimer.stop();
    FCloseTimer.stop();
    QPointer<TyufCommandLine> self(this);
    readPipes(true);
    if (!self)
        return;
    FProgramTerminated = true;
    handOn(QStringLiteral("Thread: Execute ended"));
    if (!self)
        return;
    if (FProcess)
        FProcess->closeWriteChannel();
    FIsExecuting = false;
    if (FOnExecuteFinished) {
        try {
            FOnExecuteFinished(*this);
        } catch (...) {
            // A failing owner does not keep the runner alive.
        }
    }
    // A runner still held by its owner and without FFreeOnTerminate stays, so the owner can query
    // it until Release.
    if (self && (FReleased || FFreeOnTerminate))
        deleteLater();
}

int TyufCommandLine::RunningCount()
{
    const auto& list = runners();
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const TyufCommandLine* r) {
        return r->FIsExecuting && !r->FEnded;
    }));
}

int TyufCommandLine::EndAll(int aWaitMS)
{
    QElapsedTimer waited;
    waited.start();
    // No child is asked to quit here; the wait only gives them time to end, and an aWaitMS of 0
    // goes straight to killing.
    while (RunningCount() > 0 && waited.elapsed() < aWaitMS)
        runEvents(10);
    int killed = 0;
    // A handler may start another child when one ends (a copy after a recording): a few rounds.
    for (int round = 0; round < 3 && RunningCount() > 0; ++round) {
        const std::vector<TyufCommandLine*> list = runners();
        for (TyufCommandLine* r : list) {
            if (r->FIsExecuting && !r->FEnded && r->FProcess) {
                r->FProcess->kill();
                ++killed;
            }
        }
        QElapsedTimer ending;
        ending.start();
        // Bounds each round to about 5 seconds, so EndAll returns even if a child does not end.
        while (RunningCount() > 0 && ending.elapsed() < 5000)
            runEvents(10);
    }
    return killed;
}

} // namespace yuf
