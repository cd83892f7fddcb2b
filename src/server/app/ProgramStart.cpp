/*
 * Settles how the program is known to other processes and how they reach it. One base name gives
 * both the lock file and the local socket in the runtime folder; the lock decides which copy may
 * clear and open the socket. Connections to that socket and closing signals both end as Qt
 * signals, so they need a running event loop. The clean-up of temporary files returns a list that
 * a second function turns into a log line.
 */
#include "server/app/ProgramStart.h"

#include "shared/stream/FileStreams.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace yuf {

// Only the last extension is dropped: "My.Server.bin" gives "my.server".
QString ProgramBaseName(const QString& programFile)
{
    return QFileInfo(programFile).completeBaseName().toLower();
}

QString AppMsgName(const QString& baseName)
{
    return baseName + QLatin1String("Message");
}

QString AppMutexName(const QString& baseName)
{
    return baseName + QLatin1String("mutex");
}

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QStringList RemoveLeftBehindTemporaryFiles(const TyufProgramFolders& folders)
{
    const QStringList configNames = {QStringLiteral("*.ini")};
    const QStringList keyNames = {QStringLiteral("yufPasswords.key")};
    const QStringList webNames = {QStringLiteral("pitch_repair_events.json"), QStringLiteral("pitch_repair_heatmap.json")};
    const QStringList sessionNames = {QStringLiteral("*.yuf")};
    // A folder that serves several purposes is looked through once, for all their names.
    QList<QPair<QString, QStringList>> work;
    const auto add = [&work](const QString& folder, const QStringList& names) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        // The canonical path resolves links and "..", so two spellings of one folder meet in a
        // single entry. If the ini files and web files share a folder, that entry holds "*.ini"
        // and both json names.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        for (auto& [known, knownNames] : work)
            if (known == canonical) {
                knownNames += names;
                return;
            }
        work.append({canonical, names});
    };
    add(folders.Config, configNames);
    add(folders.PasswordKey, keyNames);
    add(folders.WebFiles, webNames);
    add(folders.Sessions, sessionNames);
    QStringList removed;
    for (const auto& [folder, names] : work)
        removed += RemoveStaleReplacementFiles(folder, names);
    return removed;
}

QString LeftBehindTemporaryFilesText(const QStringList& removed)
{
    if (removed.isEmpty())
        return {};
    // The names are inserted last, so a "%1" inside a path is not taken for a placeholder. Seven
    // files give "7 temporary files", five names and ", ...".
    QString text = QStringLiteral("%1 temporary file%2 left behind by interrupted writes removed: %3")
                       .arg(removed.size())
                       .arg(removed.size() == 1 ? QString() : QStringLiteral("s"))
                       .arg(removed.mid(0, 5).join(QStringLiteral(", ")));
    if (removed.size() > 5)
        text += QStringLiteral(", ...");
    return text;
}

TyufProgramParams ProcessParams(const QStringList& arguments, const QString& programFolder)
{
    TyufProgramParams result;
    for (const QString& argument : arguments) {
        const QString lower = argument.toLower();
        if (lower == QLatin1String("/ru") || lower == QLatin1String("/en") || lower == QLatin1String("/de")
            || lower == QLatin1String("/nl")) {
            result.Language = lower.mid(1);
            continue;
        }
        // Paths keep their letter case: file names on this system are case-sensitive.
        const QFileInfo file(argument);
        if (!file.isFile() || file.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) != 0)
            continue;
        // With the program in /opt/yuf, "a.ini" becomes /opt/yuf/a.ini, while "conf/a.ini" stays
        // as typed.
        if (argument.contains(QLatin1Char('/')))
            result.IniFile = argument;
        else
            result.IniFile = QDir(programFolder).filePath(argument);
    }
    return result;
}

TyufProgramNames::TyufProgramNames(const QString& baseName, QObject* parent)
    : QObject(parent), FLockFileName(QDir(RuntimeFolder()).filePath(AppMutexName(baseName))), FLock(FLockFileName)
{
    // A lock left by a copy that died is taken over; a live one is not.
    FLock.setStaleLockTime(0);
    // A wait of 0 makes a second copy go on at once instead of blocking. The stale time of 0 keeps
    // a long-running copy from being judged dead by the age of its lock.
    FFirstCopy = FLock.tryLock(0);
    const QString name = QDir(RuntimeFolder()).filePath(AppMsgName(baseName));
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock holder may remove the socket file; a second copy doing so would cut the
    // running one off from new callers.
    if (FFirstCopy) {
        QLocalServer::removeServer(name); // a socket file left by a copy that died
        FServer.listen(name);
    }
    if (!FServer.isListening())
        FNameTakenText = QStringLiteral("Another copy of the program holds %1; this copy cannot be called to the front")
                             .arg(name);
    // The connection itself is the message, so it is closed unread. The loop empties the queue, as
    // several callers may be waiting.
    connect(&FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
            emit raiseRequested();
        }
    });
}

TyufProgramNames::~TyufProgramNames()
{
    // The socket goes before the lock. In the reverse order a new copy could take the lock and
    // open its socket, and this close could then delete the new socket file.
    FServer.close();
    if (FFirstCopy)
        FLock.unlock();
}

namespace {
// Global because a signal handler gets no object. The handler writes to end 0 and the notifier
// reads end 1; the pair stays open for reuse by a later TyufCloseSignals.
int gSignalPipe[2] = {-1, -1};

void onCloseSignal(int signalNumber)
{
    // Only write() is called, as few functions are allowed inside a signal handler. The number
    // fits in a byte: SIGTERM is 15, SIGINT 2.
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
}
} // namespace

TyufCloseSignals::TyufCloseSignals(QObject* parent) : QObject(parent)
{
    // If no pair can be made, the handlers are not installed and the signals keep their present
    // effect.
    if (gSignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[1], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(gSignalPipe[1], &byte, 1) == 1)
            emit closeRequested(byte);
    });
    // Installed last, when the pair and its reader exist. SA_RESTART lets many interrupted system
    // calls resume instead of failing with EINTR.
    struct sigaction action = {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TyufCloseSignals::~TyufCloseSignals()
{
    // From here on either signal ends the process at once, as nobody would read the byte any more.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace yuf
