#pragma once
// A background thread that appends queued text lines to one file, each followed by CR LF. Add()
// may be called from any thread; the file is written only by the logger's own thread, woken by
// Add()/Flush() or every 5000 ms. Lines queued before the logger is destroyed are written.
//
//   TyufFileLogger fLog;            // created "suspended"
//   fLog.SetName("NMEA");
//   fLog.SetFilename(path);         // false (and no file) when it cannot be opened
//   fLog.Start();
//   fLog.Add(line);                 // any thread

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "shared/thread/ProcessThread.h" // TyufWakeEvent

namespace yuf {

class TyufFileLogger {
public:
    TyufFileLogger();
    ~TyufFileLogger(); // terminates, writes what is queued, closes the file
    TyufFileLogger(const TyufFileLogger&) = delete;
    TyufFileLogger& operator=(const TyufFileLogger&) = delete;

    void Start();
    // Opens `name` for appending (created when missing) unless it is the current file; an empty
    // name closes the file and stops writing. Lines queued for the previous file are written to
    // it before it is closed. On failure the logger is left without a file and
    // false is returned (error text in ErrorString()).
    bool SetFilename(const QString& name);
    QString Filename() const;
    QString ErrorString() const;
    void SetName(const QString& name);
    QString Name() const;

    // Queues `text` (untrimmed); ignored when blank after trimming or when no file is set.
    void Add(const QString& text);
    // Starts the next pass at once.
    void Flush();
    // Ends the loop after one last pass (does not wait; the destructor waits).
    void Terminate();

    // Test aid: number of lines queued and not yet written.
    std::size_t queuedCount() const;
    // Test aid: waits until the queue is empty and the last pass has been written (any thread
    // except the logger's own); false after `timeoutMs`.
    bool waitIdle(int timeoutMs = 10000);

    std::int32_t UpdateInterval() const { return updateInterval_; }

private:
    void execute();
    void writePass();
    // Writes and empties the queue while fileLock_ is held (nothing without an open file).
    void writeQueuedLocked();

    TyufWakeEvent event_;
    mutable std::mutex lock_;     // guards the queue
    std::deque<QString> log_;
    mutable std::mutex fileLock_; // guards the file and its name
    QFile file_;
    QString filename_;
    QString errorString_;
    QString name_ = QStringLiteral("TyufFileLogger");
    std::int32_t updateInterval_ = 5000;
    std::atomic<bool> terminated_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::thread thread_;
};

} // namespace yuf
