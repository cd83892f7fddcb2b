#pragma once
// Where a driver writes its own log files: the server configuration's measurement save folder
// (created when missing), else the program's folder; the file is named by the local start time.

#include <QDateTime>
#include <QString>

namespace yuf {

// Save folder + "yyyymmdd hhnnss" of `startTime` + suffix, e.g. ".../20240501 101530 ZXY.log".
// The save folder is the configuration's JEPSavePath (the common data folder when it is empty
// or there is no configuration); when it cannot be created the program's folder is used.
QString DriverLogFileName(const QDateTime& startTime, const QString& suffix);
// That save folder (created when missing), with a trailing "/".
QString DriverSaveFolder();

} // namespace yuf
