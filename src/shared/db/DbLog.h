#pragma once
// Where the database layer writes its log lines. Until the program's logger is wired in, lines go
// to a replaceable sink (stderr by default). Every line that can hold a connection string is
// masked before it gets here.

#include <QString>

#include <functional>

namespace yuf::db {

using LogSink = std::function<void(const QString& line)>;

// Replaces the sink for the whole process (an empty function restores the default).
void setLogSink(LogSink sink);
// Writes one line ("Class.method: text").
void log(const QString& line);

} // namespace yuf::db
