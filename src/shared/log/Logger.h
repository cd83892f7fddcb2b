#pragma once
// The program-wide logger, reached through Logger(). Lines pass a level filter, are shown to an
// optional OnLog event, and are kept in a buffer that a timer appends to hourly files once a base
// file name is given with start(). The buffer is bounded (cMaxBufferedLines / cMaxBufferedChars):
// once it is full, a started logger writes it to the file at once; without a file (not started,
// or the file cannot be written) the oldest lines go, and a line "(ERR) <n> log lines dropped
// here: ..." takes their place, so no line is lost without a trace.
//
//   Logger().log(lcSys, llDetails, QStringLiteral("Could not connect %1 because of winsock error %2")
//                                      .arg(name).arg(code));
//   Logger().error(QStringLiteral("Problem in processDatagram event (%1 - %2)").arg(cls, msg));
//
// Messages are taken literally: callers format them beforehand (QString::arg); "%" in a message
// is never interpreted.

#include "shared/thread/Clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace yuf {

enum TjepLogLevel : std::uint8_t { llOff = 0, llMinimal, llNormal, llDetails, llVerbose };
enum TjepLogCategory : std::uint8_t { lcSys = 0, lcLog, lcErr, lcBug, lcFat };

// Sees every line that passes the level filter: (level, category, the full line).
using TjepLogEvent = std::function<void(TjepLogLevel level, TjepLogCategory category, const QString& line)>;

class TjepLogger : public QObject {
    Q_OBJECT
public:
    static constexpr int cDefaultFlushInterval = 5000;     // ms
    static constexpr std::size_t cMaxBufferedLines = 10000; // then written at once, or the oldest dropped
    static constexpr std::size_t cMaxBufferedChars = 4u * 1024u * 1024u;

    explicit TjepLogger(IClock* clock = nullptr, QObject* parent = nullptr);
    ~TjepLogger() override; // flushes

    // Logs `message` when `level` <= Level(). Never raises.
    void log(TjepLogCategory category, TjepLogLevel level, const QString& message);
    // log(lcSys, llNormal, text).
    void LogMessage(const QString& text);
    // log(lcErr / lcBug, llMinimal, message).
    void error(const QString& message);
    void bug(const QString& message);
    // log(lcFat, llMinimal, message), flush, then ask the application to end (see SetOnFatal).
    void fatal(const QString& message);

    // Sets the base file name and starts the flush timer.
    void start(const QString& fileName);
    // Flushes, stops the timer and clears the file name.
    void stop();
    // Appends the buffer to the current hour's file (nothing without a file name), after the
    // count of lines dropped since the last write. Never raises; on a file error the buffer stays
    // for the next flush.
    void flush();

    TjepLogLevel Level() const;
    void SetLevel(TjepLogLevel level);
    void SetOnLog(TjepLogEvent handler);
    int FlushInterval() const;
    void SetFlushInterval(int ms);
    QString FileName() const;
    // What fatal() does after flushing; by default a queued QCoreApplication::exit(1).
    void SetOnFatal(std::function<void()> handler);

    // The buffered text (each line ended by CR LF; led by the count of dropped lines when there
    // are any) and the count of buffered lines (without that count).
    QString bufferedText() const;
    std::size_t bufferedLines() const;

    // Line prefix and hourly file name as the logger builds them.
    static QString formatLine(const QDateTime& time, TjepLogCategory category, const QString& message);
    static QString hourlyFileName(const QString& baseName, const QDateTime& time);

private:
    void trimBufferLocked();
    // Appends the buffer to the current hour's file; true when it was written (and emptied).
    bool writeLocked();
    QString droppedLineLocked() const;

    IClock* clock_;
    QTimer* timer_;
    mutable std::mutex lock_;
    QString fileName_;
    TjepLogLevel level_ = llNormal;
    TjepLogEvent onLog_;
    std::function<void()> onFatal_;
    std::deque<QString> lines_; // without line ends
    std::size_t chars_ = 0;
    std::size_t dropped_ = 0;  // oldest lines let go since the last write
    bool writeFailed_ = false; // the last write failed: a full buffer drops until a flush succeeds
};

// The class name of an exception for log lines ("std::runtime_error", "yuf::EStreamError").
QString ExceptionClassName(const std::exception& e);

// The program-wide logger: created on first use, never started in this server, flushed and
// destroyed when the application object goes away.
TjepLogger& Logger();

} // namespace yuf
