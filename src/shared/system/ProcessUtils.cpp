/*
 * Lists processes from /proc, finds or kills them by executable, starts programs with or without
 * waiting, and copies Qt resources to disk. The process searches each take a fresh snapshot, so an
 * entry may have ended by the time it is used. The starting functions report through integers
 * whose meaning differs between them, so their results cannot be compared with one another. The
 * overloads taking a single string split it into arguments and pass them on to the list forms.
 */
#include "shared/system/ProcessUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace yuf {

namespace {

// readlink adds no terminator, so the returned count sets the length. Empty when the link cannot
// be read, as for processes of other users.
QString readLink(const QString& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buf, static_cast<qsizetype>(n)));
}

} // namespace

std::vector<TyufProcessEntry> runningProcesses()
{
    std::vector<TyufProcessEntry> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        // Entries of /proc that are not numbers, such as "sys", are not processes.
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString dir = QStringLiteral("/proc/") + entry;
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
            continue; // ended meanwhile
        TyufProcessEntry p;
        p.pid = pid;
        p.uid = st.st_uid;
        p.exePath = readLink(dir + QStringLiteral("/exe"));
        // Kernel threads and processes of other users usually hide their executable. The fallback,
        // comm, holds a name that the kernel cuts to 15 characters.
        if (!p.exePath.isEmpty()) {
            p.name = QFileInfo(p.exePath).fileName();
        } else {
            QFile comm(dir + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly))
                p.name = QString::fromUtf8(comm.readAll()).trimmed();
        }
        result.push_back(std::move(p));
    }
    // Ascending order makes processExists return the lowest matching pid.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return result;
}

std::int64_t processExists(const QString& name)
{
    if (name.isEmpty())
        return 0;
    for (const TyufProcessEntry& p : runningProcesses()) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0
            || (!p.exePath.isEmpty() && p.exePath.compare(name, Qt::CaseInsensitive) == 0))
            return p.pid;
    }
    return 0;
}

int KillTask(const QString& executable)
{
    if (executable.isEmpty())
        return 0;
    QString path = executable;
    if (!path.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(path);
    if (path.isEmpty())
        return 0;
    // Resolves symbolic links, because /proc shows the real file: a link started by name would
    // otherwise never equal exePath.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return 0;
    const auto me = static_cast<std::uint32_t>(::getuid());
    const auto self = static_cast<std::int64_t>(::getpid());
    int killed = 0;
    for (const TyufProcessEntry& p : runningProcesses()) {
        // Limits the kill to this user's other processes. An entry with an unreadable path cannot
        // match, since target is not empty here.
        if (p.uid != me || p.pid == self || p.exePath != target)
            continue;
        // Counts the signals sent; it does not wait for the processes to end.
        if (::kill(static_cast<pid_t>(p.pid), SIGKILL) == 0)
            ++killed;
    }
    return killed;
}

// Returns 33 when something was started, 2 for an empty or missing file, 5 when an executable
// fails to start, and 31 when the desktop opener is absent or fails. The arguments are used only
// when the file itself is executed.
int ExecuteProgram(const QString& file, const QStringList& arguments, int /*showState*/)
{
    if (file.isEmpty())
        return 2;
    const bool isAddress = file.contains(QStringLiteral("://"));
    const QFileInfo info(file);
    if (!isAddress && !info.exists())
        return 2;
    // Folders may carry the execute bit too; isFile() sends them to the opener.
    if (!isAddress && info.isFile() && info.isExecutable()) {
        const bool started = QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath());
        return started ? 33 : 5;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return 31;
    const QString target = isAddress ? file : info.absoluteFilePath();
    return QProcess::startDetached(opener, QStringList{target}, isAddress ? QString() : info.absolutePath())
               ? 33
               : 31;
}

int ExecuteProgram(const QString& file, const QString& parameters, int showState)
{
    return ExecuteProgram(file, QProcess::splitCommand(parameters), showState);
}

// Returns the program's exit code, -1 when it cannot be started, or -2 when it crashed or was
// killed at the time-out. Without waiting, 0 says only that it started.
int RunProgramAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      bool wait, std::int32_t timeOutMs)
{
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(workingFolder.isEmpty() ? info.absolutePath() : workingFolder);
    if (!wait) {
        process.setProgram(info.absoluteFilePath());
        process.setArguments(arguments);
        return process.startDetached() ? 0 : -1;
    }
    process.start(info.absoluteFilePath(), arguments);
    if (!process.waitForStarted(-1))
        return -1;
    // The time-out is counted in rounds of 100 ms: 250 gives 2 rounds, 50 is raised to 1, and 0 or
    // less means no limit.
    std::int32_t steps = timeOutMs / 100;
    if (steps == 0 && timeOutMs > 0)
        steps = 1;
    while (!process.waitForFinished(100)) {
        // waitForFinished also returns false for a process that has already ended; without this
        // test the loop could go on.
        if (process.state() == QProcess::NotRunning)
            break;
        if (steps > 0 && --steps == 0) {
            process.kill();
            // Waits for the killed process to be gone before the QProcess object is destroyed.
            process.waitForFinished(-1);
            return -2;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -2;
    return process.exitCode();
}

int WinExecAndWait32V2(const QString& program, const QStringList& arguments, int /*showState*/)
{
    if (program.isEmpty())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    auto* app = QCoreApplication::instance();
    // The main thread runs an event loop so that timers and repainting go on while user input is
    // held back; other threads simply block.
    const bool mainThread = app && QThread::currentThread() == app->thread();
    if (mainThread) {
        QEventLoop loop;
        bool ended = false;
        // Connected before the start, since a failure may be signalled from within start(). The
        // flag then keeps exec() from waiting for a quit that has already happened.
        QObject::connect(&process, &QProcess::finished, &loop, [&] { ended = true; loop.quit(); });
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                ended = true;
                loop.quit();
            }
        });
        process.start(program, arguments);
        if (!ended)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        process.start(program, arguments);
        if (process.waitForStarted(-1))
            process.waitForFinished(-1);
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

int WinExecAndWait32V2(const QString& commandLine, int showState)
{
    if (commandLine.size() > 512)
        return -1;
    // Honours double quotes: tool "a b" gives the program tool and one argument.
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return -1;
    const QString program = args.takeFirst();
    return WinExecAndWait32V2(program, args, showState);
}

bool ExtractFileFromResource(const QString& resourceName, const QString& fileName)
{
    const QString path = resourceName.startsWith(QLatin1Char(':')) ? resourceName
                                                                  : QStringLiteral(":/") + resourceName;
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    // Writes to a temporary file that replaces the target only on commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

} // namespace yuf
