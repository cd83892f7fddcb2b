/*
 * Writes one run's raw bytes to a file under a name that was free before. Starting a run creates
 * the file and puts the header into a memory buffer; records join that buffer, which is written
 * out when the next one would not fit and once more at the end. The open file object is also the
 * running flag: without it, writing and flushing do nothing. A new start and the destructor both
 * go through the same stop, so buffered bytes are written before the file is closed.
 */
#include "measurement/jep/JEPFileLogger.h"

#include "shared/config/ServerConfig.h"
#include "shared/log/Logger.h"
#include "shared/system/FileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace yuf {

namespace {

// Largest number of same-second runs of one field told apart by a counter.
constexpr int cMaxRunsPerSecond = 1000;

void putLE32(std::vector<std::uint8_t>& out, std::int32_t v)
{
    // Low byte first on any host: 56 becomes 38 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

QString withDelimiter(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Creates a file that did not exist: the plain name, else the name with a run counter.
std::unique_ptr<QFile> createNew(const QString& folder, const QString& stamp, const QString& field,
                                 QString& fileName)
{
    for (int run = 1; run <= cMaxRunsPerSecond; ++run) {
        const QString counter = run == 1 ? QString() : QStringLiteral(" (%1)").arg(run);
        fileName = folder + stamp + QLatin1Char(' ') + field + counter + QStringLiteral(" Recording.jep");
        auto file = std::make_unique<QFile>(fileName);
        // NewOnly makes the test for an existing file and the creation one step, so a file that
        // appears in between is not overwritten.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return file;
        if (!file->exists())
            return nullptr; // not a name clash: the folder does not take files
    }
    return nullptr;
}

} // namespace

TyufJEPFileLogger::TyufJEPFileLogger(IClock* clock) : FClock(clock ? clock : &systemClock())
{
    FBuffer.reserve(cBufferSize);
}

TyufJEPFileLogger::~TyufJEPFileLogger()
{
    StopLogging();
}

QString TyufJEPFileLogger::folder() const
{
    if (!FSaveFolder.isEmpty())
        return FSaveFolder;
    const TyufServerConfig* config = ServerConfig();
    return config ? config->JEPSavePath() : QString();
}

bool TyufJEPFileLogger::StartLogging(std::int32_t recordSize, const QString& pitchName)
{
    StopLogging();
    const QString field = RemoveInvalidFileChar(pitchName);
    QString target = withDelimiter(folder());
    if (target.isEmpty() || !QDir().mkpath(target))
        target = withDelimiter(QCoreApplication::applicationDirPath());
    const QString stamp = FClock->now().toString(QStringLiteral("yyyyMMdd hhmmss"));
    // The name is filled in even on failure, with the last one tried, so the log line below can
    // show it.
    FRecordJEPFile = createNew(target, stamp, field, FJEPFilename);
    if (!FRecordJEPFile) {
        Logger().error(QStringLiteral("TyufJEPFileLogger.StartLogging: cannot create the raw position file %1")
                           .arg(FJEPFilename));
        return false;
    }
    FWriteErrors = 0;
    FBuffer.clear();
    for (char c : cJEPDATA_FILE_MAGIC)
        FBuffer.push_back(static_cast<std::uint8_t>(c));
    putLE32(FBuffer, cJEPDATA_FILE_VERSION);
    putLE32(FBuffer, recordSize);
    return true;
}

void TyufJEPFileLogger::WriteJEPData(const std::uint8_t* data, std::int32_t count)
{
    if (!FRecordJEPFile || count <= 0)
        return;
    // The 13 header bytes count too: with 56-byte records 584 fit beside them, and the 585th
    // flushes first.
    if (FBuffer.size() + static_cast<std::size_t>(count) > cBufferSize)
        flushBuffer();
    FBuffer.insert(FBuffer.end(), data, data + count);
}

void TyufJEPFileLogger::flushBuffer()
{
    if (FBuffer.empty() || !FRecordJEPFile)
        return;
    const qint64 written =
        FRecordJEPFile->write(reinterpret_cast<const char*>(FBuffer.data()), static_cast<qint64>(FBuffer.size()));
    if (written != static_cast<qint64>(FBuffer.size())) {
        if (FWriteErrors++ == 0)
            Logger().error(QStringLiteral("TyufJEPFileLogger.WriteJEPData: records lost in %1 (%2)")
                               .arg(FJEPFilename, FRecordJEPFile->errorString()));
        FRecordJEPFile->unsetError();
    }
    // Cleared after a failed write as well: lost bytes are not tried again, so a full disk cannot
    // make the buffer grow.
    FBuffer.clear();
}

void TyufJEPFileLogger::StopLogging()
{
    if (!FRecordJEPFile)
        return;
    flushBuffer();
    FRecordJEPFile->close();
    FRecordJEPFile.reset();
}

} // namespace yuf
