/*
 * Passes reports to one process-wide handler, which a mutex guards while it is copied or
 * exchanged.
 */
#include "shared/thread/CrashReport.h"

#include <QtGlobal>

#include <mutex>

namespace yuf {

namespace {
std::mutex gLock;
CrashReportHandler gHandler;
} // namespace

void silentCrashReport(const QString& report)
{
    CrashReportHandler handler;
    {
        std::lock_guard<std::mutex> guard(gLock);
        // Copied so that the handler runs without gLock: it may itself report or install another
        // handler without deadlock.
        handler = gHandler;
    }
    if (handler)
        handler(report);
    else
        qWarning("crash report: %s", qUtf8Printable(report));
}

CrashReportHandler setCrashReportHandler(CrashReportHandler handler)
{
    std::lock_guard<std::mutex> guard(gLock);
    std::swap(gHandler, handler);
    return handler;
}

} // namespace yuf
