/*
 * Hands log lines to one replaceable sink, or to stderr when none is set; the mutex covers only
 * copying the sink, so a sink can call log without deadlock.
 */
#include "shared/db/DbLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace yuf::db {

namespace {
QMutex& sinkMutex()
{
    static QMutex m;
    return m;
}
LogSink& sinkRef()
{
    static LogSink s;
    return s;
}
} // namespace

void setLogSink(LogSink sink)
{
    QMutexLocker lock(&sinkMutex());
    sinkRef() = std::move(sink);
}

void log(const QString& line)
{
    LogSink sink;
    {
        QMutexLocker lock(&sinkMutex());
        sink = sinkRef();
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace yuf::db
