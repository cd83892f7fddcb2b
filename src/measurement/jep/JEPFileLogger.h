#pragma once
// The raw position file of the hub: every position record the hub sent while it ran, byte for
// byte, one file per run. Layout (little-endian): the 5 ASCII bytes "JEPFL", int32 version 1,
// int32 record size, then the records in arrival order.
//
// The file is named "<save folder>/yyyymmdd hhnnss <field> Recording.jep" (the start time in local
// time, characters that file names do not allow removed from the field name). A second run that
// starts in the same second gets "... <field> (2) Recording.jep" and so on: a run never replaces
// the file of another. When the save folder cannot be made, the program's folder is used.
//
// Main thread only. Records are collected in a 32 KiB buffer and written when it fills.

#include "shared/thread/Clock.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

inline constexpr char cJEPDATA_FILE_MAGIC[5] = {'J', 'E', 'P', 'F', 'L'};
inline constexpr std::int32_t cJEPDATA_FILE_VERSION = 1;

class TyufJEPFileLogger {
public:
    static constexpr std::size_t cBufferSize = 32768;

    // clock: source of the start time (the system clock when null).
    explicit TyufJEPFileLogger(IClock* clock = nullptr);
    ~TyufJEPFileLogger(); // closes an open file
    TyufJEPFileLogger(const TyufJEPFileLogger&) = delete;
    TyufJEPFileLogger& operator=(const TyufJEPFileLogger&) = delete;

    // Closes a file still open and starts a new one with its header. False, with a log line, when
    // no file could be created (nothing is written until the next start).
    bool StartLogging(std::int32_t recordSize, const QString& pitchName);
    // Appends the bytes while a file is open. A failed write loses those bytes, is counted and
    // logged (once per file); the file stays open.
    void WriteJEPData(const std::uint8_t* data, std::int32_t count);
    // Writes what is buffered and closes the file; nothing when none is open.
    void StopLogging();

    bool Logging() const { return FRecordJEPFile != nullptr; }
    // Full name of the current (or last) file.
    const QString& FileName() const { return FJEPFilename; }
    // Failed writes since the file was opened.
    std::int32_t WriteErrors() const { return FWriteErrors; }

    // The folder files go to; the server configuration's "JEP Save path" when none is set here.
    void SetSaveFolder(const QString& folder) { FSaveFolder = folder; }

private:
    QString folder() const;
    void flushBuffer();

    IClock* FClock;
    QString FJEPFilename;
    std::unique_ptr<QFile> FRecordJEPFile;
    std::vector<std::uint8_t> FBuffer;
    std::int32_t FWriteErrors = 0;
    QString FSaveFolder;
};

} // namespace yuf
