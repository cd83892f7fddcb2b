/*
 * Runs an outside tool on one recording and puts its result in the output folder. The tool writes
 * into a temporary file first, and only a zero result lets that file replace an existing
 * destination, so a failed run leaves an earlier result untouched. Each failure is logged and
 * answered with an empty string.
 */
#include "video/balltracking/BallTrackingPostProcess.h"

#include "shared/system/ProcessUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace yuf {

bool IsNetworkSharePath(const QString& path)
{
    return path.startsWith(QStringLiteral("\\\\")) || path.startsWith(QStringLiteral("//"));
}

namespace {

// Adds the slash only where it is missing, so "a/b" and "a/b/" both give "a/b/".
QString withDelimiter(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void skipShareLogin(const QString& folder, const std::function<void(const QString&)>& log)
{
    log(QStringLiteral("ProcessBallTrackingFile: no log-in into share \"%1\": network folders must be mounted by the system")
            .arg(folder));
}

} // namespace

QString RunBallTrackingPostProcess(const TyufBallTrackingPostProcessJob& job,
                                   const std::function<void(const QString&)>& log)
{
    const QString input = withDelimiter(job.InputFolder) + job.BaseName + QStringLiteral(".lpp");
    log(QStringLiteral("ProcessBallTrackingFile: Filename") + input);
    // A requested log-in only produces a log line; the run goes on and relies on the file check
    // below.
    if (job.InputShareLogin)
        skipShareLogin(job.InputFolder, log);
    if (!QFileInfo(input).isFile()) {
        log(QStringLiteral("ProcessBallTrackingFile: \"%1\" does not exist").arg(input));
        return {};
    }
    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/yufBallTracking-XXXXXX.tmp"));
    if (!temp.open()) {
        log(QStringLiteral("ProcessBallTrackingFile: Output file cannot be created: ") + temp.errorString());
        return {};
    }
    // The file is closed so that the tool can write to it by name. The QTemporaryFile object still
    // owns that name and deletes what is left there on every return.
    const QString output = temp.fileName();
    temp.close();
    log(QStringLiteral("ProcessBallTrackingFile: Output file") + output);
    const QStringList arguments{input, output, QStringLiteral("-s"), QStringLiteral("soccer"), QStringLiteral("-v2")};
    log(QStringLiteral("ProcessBallTrackingFile: Param string") + arguments.join(QLatin1Char(' ')));
    const int result = RunProgramAndWait(job.Tool, arguments, QFileInfo(job.Tool).absolutePath(), true, job.TimeOutMs);
    if (result != 0) {
        log(QStringLiteral("ProcessBallTrackingFile: Error processing file. Error code: %1").arg(result));
        return {};
    }
    if (job.OutputShareLogin)
        skipShareLogin(job.OutputFolder, log);
    const QString name = job.BaseName + QStringLiteral(".processed");
    const QString destination = withDelimiter(job.OutputFolder) + name;
    // QFile::rename and QFile::copy both refuse an existing target, so an older result has to go
    // first.
    if (QFileInfo::exists(destination)) {
        log(QStringLiteral("ProcessBallTrackingFile: overwriting destination: ") + destination);
        QFile::remove(destination);
    }
    // A rename within one file system, else a copy (the output folder may lie elsewhere).
    bool moved = QFile::rename(output, destination);
    if (!moved && QFile::copy(output, destination))
        moved = true;
    if (!moved) {
        log(QStringLiteral("ProcessBallTrackingFile: Failed to move file"));
        return {};
    }
    log(QStringLiteral("ProcessBallTrackingFile: File put to: ") + destination);
    return name;
}

} // namespace yuf
