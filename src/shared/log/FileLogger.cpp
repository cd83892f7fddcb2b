/*
 * Callers put lines into a queue, and one thread joins them into blocks appended to the open file.
 * lock_ guards the queue; fileLock_ guards the file and the names. Where both are held, fileLock_
 * is taken first, and code running under fileLock_ must read name_ and filename_ directly, since
 * the getters would lock it again. SetFilename() also writes, on its caller's thread, but under
 * the same lock as the thread's passes.
 */
#include "shared/log/FileLogger.h"

#include "shared/thread/CrashReport.h"

#include <chrono>
#include <exception>
#include <pthread.h>

namespace yuf {

TyufFileLogger::TyufFileLogger() = default;

TyufFileLogger::~TyufFileLogger()
{
    // The flag must be set before the join: it makes the loop do its last pass and end, while a
    // join alone would wait forever.
    Terminate();
    if (thread_.joinable())
        thread_.join();
    else
        writePass(); // never started: what is queued is still written
    std::lock_guard<std::mutex> guard(fileLock_);
    if (file_.isOpen())
        file_.close();
}

void TyufFileLogger::Start()
{
    // A finished thread stays joinable until the destructor joins it, so a logger starts once and
    // not again after Terminate().
    if (thread_.joinable() || terminated_.load())
        return;
    thread_ = std::thread([this] { execute(); });
}

bool TyufFileLogger::SetFilename(const QString& name)
{
    std::lock_guard<std::mutex> guard(fileLock_);
    // A failed open leaves filename_ empty, so asking for the same name again makes a new attempt.
    if (name == filename_ && (name.isEmpty() || file_.isOpen()))
        return true;
    if (file_.isOpen()) {
        // Lines queued for this file go into it, not into the next one.
        try {
            writeQueuedLocked();
        } catch (const std::exception& ex) {
            silentCrashReport(name_ + QStringLiteral(": ") + QString::fromUtf8(ex.what()));
        }
        file_.close();
    }
    filename_.clear();
    errorString_.clear();
    if (name.isEmpty())
        return true;
    file_.setFileName(name);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        errorString_ = file_.errorString();
        return false;
    }
    filename_ = name;
    return true;
}

QString TyufFileLogger::Filename() const
{
    std::lock_guard<std::mutex> guard(fileLock_);
    return filename_;
}

QString TyufFileLogger::ErrorString() const
{
    std::lock_guard<std::mutex> guard(fileLock_);
    return errorString_;
}

void TyufFileLogger::SetName(const QString& name)
{
    std::lock_guard<std::mutex> guard(fileLock_);
    name_ = name;
}

QString TyufFileLogger::Name() const
{
    std::lock_guard<std::mutex> guard(fileLock_);
    return name_;
}

void TyufFileLogger::Add(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    {
        // Without this check lines would pile up while no file is open, because a pass then leaves
        // the queue alone.
        std::lock_guard<std::mutex> guard(fileLock_);
        if (filename_.isEmpty())
            return;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        log_.push_back(text);
    }
    event_.set();
}

void TyufFileLogger::Flush()
{
    event_.set();
}

void TyufFileLogger::Terminate()
{
    terminated_.store(true);
    event_.set();
}

std::size_t TyufFileLogger::queuedCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return log_.size();
}

bool TyufFileLogger::waitIdle(int timeoutMs)
{
    // Only execute() raises passes_, so without a started thread this runs into the timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::uint64_t before = passes_.load();
        if (queuedCount() == 0) {
            // A pass may have taken the lines and not written them yet: wait for one more pass.
            event_.set();
            while (passes_.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (passes_.load() != before && queuedCount() == 0)
                return true;
        } else {
            event_.set();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return false;
}

void TyufFileLogger::writePass()
{
    std::lock_guard<std::mutex> fileGuard(fileLock_);
    writeQueuedLocked();
}

void TyufFileLogger::writeQueuedLocked()
{
    if (!file_.isOpen())
        return;
    std::deque<QString> lines;
    {
        std::lock_guard<std::mutex> guard(lock_);
        lines.swap(log_);
    }
    if (lines.empty())
        return;
    QByteArray bytes;
    for (const QString& line : lines) {
        const QByteArray encoded = line.toUtf8();
        if (encoded.isEmpty())
            continue;
        bytes += encoded;
        bytes += "\r\n";
    }
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        throw std::runtime_error(("cannot write " + filename_ + ": " + file_.errorString()).toStdString());
}

void TyufFileLogger::execute()
{
    const QString threadName = Name() + QStringLiteral(": ") + Filename();
    // Linux limits a thread name to 15 bytes plus the terminator: "NMEA: /var/log/a.txt" becomes
    // "NMEA: /var/log/".
    pthread_setname_np(pthread_self(), threadName.left(15).toUtf8().constData());
    for (;;) {
        // Read before the pass, so that a Terminate() arriving during a write is seen in the next
        // round, which skips the wait and makes one more pass.
        const bool last = terminated_.load();
        // Reset comes before the pass: a line added during the write sets the event again, and the
        // next wait ends at once.
        if (!last && event_.wait(updateInterval_))
            event_.reset();
        try {
            writePass();
        } catch (const std::exception& ex) {
            silentCrashReport(Name() + QStringLiteral(": ") + QString::fromUtf8(ex.what()));
        }
        passes_.fetch_add(1);
        if (last)
            break;
    }
}

} // namespace yuf
