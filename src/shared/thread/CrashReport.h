#pragma once
// Silent crash reports: an error that a loop catches and survives is reported here without any
// dialog. The report goes to the installed handler, or to the Qt message log when none is set.

#include <QString>

#include <functional>

namespace yuf {

using CrashReportHandler = std::function<void(const QString& report)>;

// Reports an error that was caught and survived (any thread).
void silentCrashReport(const QString& report);
// Installs the handler (empty: back to the Qt message log); returns the previous one.
CrashReportHandler setCrashReportHandler(CrashReportHandler handler);

} // namespace yuf
