/*
 * Turns messages into time-stamped lines, buffers them and appends the buffer to a file named by
 * the hour. log() filters, formats, calls the event and stores; the timer's flush(), or log()
 * itself when the buffer is full, passes the lines to writeLocked(). lock_ guards the buffer, the
 * settings and the handlers; methods ending in "Locked" expect it to be held and must not call
 * ones that take it. Handlers are copied under the lock and called after its release, so they may
 * use the logger themselves.
 */
#include "shared/log/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace yuf {

namespace {

QString categoryTag(TjepLogCategory category)
{
    switch (category) {
    case lcSys: return QStringLiteral("(SYS) ");
    case lcLog: return QStringLiteral("(LOG) ");
    case lcErr: return QStringLiteral("(ERR) ");
    case lcBug: return QStringLiteral("(BUG) ");
    case lcFat: break;
    }
    return {};
}

} // namespace

QString ExceptionClassName(const std::exception& e)
{
    int status = 0;
    // Gives "std::runtime_error" for "St13runtime_error". The buffer comes from malloc, hence
    // free(), which also accepts the null of a failed call.
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
    std::free(name);
    return result;
}

// The timer is a child of the logger, so moveToThread() on the logger takes the timer along.
TjepLogger::TjepLogger(IClock* clock, QObject* parent)
    : QObject(parent), clock_(clock ? clock : &systemClock()), timer_(new QTimer(this))
{
    timer_->setInterval(cDefaultFlushInterval);
    connect(timer_, &QTimer::timeout, this, &TjepLogger::flush);
}

TjepLogger::~TjepLogger()
{
    timer_->stop();
    flush();
}

QString TjepLogger::formatLine(const QDateTime& time, TjepLogCategory category, const QString& message)
{
    QString line = time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")) + QStringLiteral(": ")
                   + categoryTag(category) + message;
    // Whole CR LF pairs go, as the writer adds its own: "text\r\n\r\n" becomes "text", while a
    // single "\n" at the end stays.
    while (line.endsWith(QStringLiteral("\r\n")))
        line.chop(2);
    return line;
}

QString TjepLogger::hourlyFileName(const QString& baseName, const QDateTime& time)
{
    const qsizetype slash = std::max(baseName.lastIndexOf(QLatin1Char('/')),
                                     baseName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = baseName.lastIndexOf(QLatin1Char('.'));
    QString stem = baseName, ext;
    // A dot counts as the start of an extension only after the last path separator. At 14:05
    // "log/server.log" gives a name ending in "_1400-1459.log", while "logs.d/server" has its dot
    // at 4 and slash at 6, so the hour goes at the very end.
    if (dot > slash) {
        stem = baseName.left(dot);
        ext = baseName.mid(dot);
    }
    const QString hour = time.toString(QStringLiteral("hh"));
    return stem + QLatin1Char('_') + time.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_')
           + hour + QStringLiteral("00-") + hour + QStringLiteral("59") + ext;
}

void TjepLogger::log(TjepLogCategory category, TjepLogLevel level, const QString& message)
{
    try {
        TjepLogEvent handler;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // At llNormal (2) a message of llDetails (3) stops here; at llOff (0) even errors do,
            // as they come with llMinimal (1).
            if (level_ < level)
                return;
            handler = onLog_;
        }
        const QString line = formatLine(clock_->now(), category, message);
        if (handler)
            handler(level, category, line);
        std::lock_guard<std::mutex> guard(lock_);
        // chars_ is the sum of each buffered line's length plus 2 for its CR LF;
        // trimBufferLocked() must subtract the same amount.
        chars_ += static_cast<std::size_t>(line.size()) + 2;
        lines_.push_back(line);
        if (lines_.size() <= cMaxBufferedLines && chars_ <= cMaxBufferedChars)
            return;
        // Full: a file takes the lines now rather than losing the oldest.
        if (!fileName_.isEmpty() && !writeFailed_ && writeLocked())
            return;
        trimBufferLocked();
    } catch (...) {
        // The logger never raises to its callers; the line is lost.
    }
}

void TjepLogger::trimBufferLocked()
{
    // With 10001 short lines one goes and dropped_ rises by one. Both limits must hold before the
    // loop ends.
    while (!lines_.empty() && (lines_.size() > cMaxBufferedLines || chars_ > cMaxBufferedChars)) {
        chars_ -= static_cast<std::size_t>(lines_.front().size()) + 2;
        lines_.pop_front();
        ++dropped_;
    }
}

QString TjepLogger::droppedLineLocked() const
{
    // Built with formatLine() rather than log(), which would take lock_ a second time. The line is
    // made anew for each use and never enters the buffer.
    return formatLine(clock_->now(), lcErr,
                      QStringLiteral("%1 log lines dropped here: more came than the log holds before they could be "
                                     "written")
                          .arg(dropped_));
}

bool TjepLogger::writeLocked()
{
    // The time of writing picks the file, not the time of the lines: one logged at 14:59:58 and
    // written at 15:00:02 lands in the 1500-1559 file.
    QFile file(hourlyFileName(fileName_, clock_->now()));
    bool written = false;
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QByteArray bytes;
        bytes.reserve(static_cast<qsizetype>(chars_) + 256);
        // The lost lines were the oldest, so their count goes ahead of the lines that remain.
        if (dropped_ > 0) {
            bytes += droppedLineLocked().toUtf8();
            bytes += "\r\n";
        }
        for (const QString& line : lines_) {
            bytes += line.toUtf8();
            bytes += "\r\n";
        }
        // A partial write drops nothing: the next flush writes the lines again.
        written = file.write(bytes) == bytes.size() && file.flush();
    }
    writeFailed_ = !written;
    if (written) {
        lines_.clear();
        chars_ = 0;
        dropped_ = 0;
    }
    return written;
}

void TjepLogger::LogMessage(const QString& text)
{
    log(lcSys, llNormal, text);
}

void TjepLogger::error(const QString& message)
{
    log(lcErr, llMinimal, message);
}

void TjepLogger::bug(const QString& message)
{
    log(lcBug, llMinimal, message);
}

void TjepLogger::fatal(const QString& message)
{
    log(lcFat, llMinimal, message);
    // Flushed before the handler runs, since that may end the process. Both steps happen even if
    // the level filter held the message back.
    flush();
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handler = onFatal_;
    }
    if (handler) {
        handler();
    } else if (auto* app = QCoreApplication::instance()) {
        // Queued, so exit() runs in the application's event loop whichever thread reported the
        // error; fatal() itself returns to its caller.
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

void TjepLogger::start(const QString& fileName)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        fileName_ = fileName;
        // A failure with the former file must not keep a full buffer from trying the new one.
        writeFailed_ = false;
    }
    // Qt timers can be started and stopped only from their own thread, so other threads queue the
    // call.
    if (QThread::currentThread() == thread())
        timer_->start();
    else
        QMetaObject::invokeMethod(timer_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void TjepLogger::stop()
{
    // Must come before the name is cleared, because flush() does nothing without one. Lines logged
    // after stop() stay in the buffer.
    flush();
    if (QThread::currentThread() == thread())
        timer_->stop();
    else
        QMetaObject::invokeMethod(timer_, &QTimer::stop, Qt::QueuedConnection);
    std::lock_guard<std::mutex> guard(lock_);
    fileName_.clear();
}

void TjepLogger::flush()
{
    try {
        std::lock_guard<std::mutex> guard(lock_);
        // With no lines left but some dropped, the count alone is still written.
        if (fileName_.isEmpty() || (lines_.empty() && dropped_ == 0))
            return;
        writeLocked(); // on failure the lines are kept for the next flush
    } catch (...) {
    }
}

TjepLogLevel TjepLogger::Level() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return level_;
}

void TjepLogger::SetLevel(TjepLogLevel level)
{
    std::lock_guard<std::mutex> guard(lock_);
    level_ = level;
}

void TjepLogger::SetOnLog(TjepLogEvent handler)
{
    std::lock_guard<std::mutex> guard(lock_);
    onLog_ = std::move(handler);
}

int TjepLogger::FlushInterval() const
{
    return timer_->interval();
}

void TjepLogger::SetFlushInterval(int ms)
{
    // Unlike start() and stop(), this reaches the timer directly, so call it on the logger's
    // thread.
    timer_->setInterval(ms);
}

QString TjepLogger::FileName() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return fileName_;
}

void TjepLogger::SetOnFatal(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(lock_);
    onFatal_ = std::move(handler);
}

QString TjepLogger::bufferedText() const
{
    std::lock_guard<std::mutex> guard(lock_);
    QString text;
    text.reserve(static_cast<qsizetype>(chars_));
    // Same layout as writeLocked() gives the file, so the text shows what the next write would
    // append.
    if (dropped_ > 0)
        text += droppedLineLocked() + QStringLiteral("\r\n");
    for (const QString& line : lines_)
        text += line + QStringLiteral("\r\n");
    return text;
}

std::size_t TjepLogger::bufferedLines() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return lines_.size();
}

namespace {

std::mutex gLoggerLock;
TjepLogger* gLogger = nullptr;

void destroyGlobalLogger()
{
    std::lock_guard<std::mutex> guard(gLoggerLock);
    if (gLogger) {
        // stop() writes what is left and clears the file name, so the flush in the destructor
        // finds nothing to do.
        gLogger->stop();
        delete gLogger;
        gLogger = nullptr;
    }
}

} // namespace

TjepLogger& Logger()
{
    std::lock_guard<std::mutex> guard(gLoggerLock);
    if (!gLogger) {
        gLogger = new TjepLogger();
        if (auto* app = QCoreApplication::instance()) {
            // The first caller may be any thread; the flush timer needs one with an event loop, so
            // the logger moves to the application's.
            if (QThread::currentThread() != app->thread())
                gLogger->moveToThread(app->thread());
            // Qt runs this routine when the application object is destroyed. A logger created
            // before that object exists is not registered.
            qAddPostRoutine(destroyGlobalLogger);
        }
    }
    return *gLogger;
}

} // namespace yuf
