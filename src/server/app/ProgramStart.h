#pragma once
// What the program does before its main window exists: the names it is known by, the command
// line, the named local socket through which another process asks for the window, the lock file
// that tells other programs it runs, the closing signals, and the removal of temporary files that
// an earlier run left in the middle of a write.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace yuf {

// The program file's name without folder and extension, in lower case ("yufserver").
QString ProgramBaseName(const QString& programFile);
// The local socket's name: base name + "Message".
QString AppMsgName(const QString& baseName);
// The lock file's name: base name + "mutex".
QString AppMutexName(const QString& baseName);
// The folder of both: the user's runtime folder (the temporary folder when there is none).
QString RuntimeFolder();

// What the command line asks for; empty members ask for nothing.
struct TyufProgramParams {
    QString Language; // "ru", "en", "de" or "nl"
    QString IniFile;  // the server configuration file
};
// Reads the arguments (without the program itself), later ones overriding earlier ones: a
// language switch in any letter case; the path of an existing file whose extension is ".ini"
// (tested against the current folder): a path with a folder is taken as it is, a bare file name
// names that file in the program's folder. Anything else is ignored.
TyufProgramParams ProcessParams(const QStringList& arguments, const QString& programFolder);

// The folders the program writes its files to.
struct TyufProgramFolders {
    QString Config;      // the ini files (yufServer.ini, the client ini, ...)
    QString PasswordKey; // the key of the stored passwords
    QString WebFiles;    // the pitch-repair files of the web interface
    QString Sessions;    // the session files
};
// Removes the temporary files of writes that never ended (a process killed or crashed in the
// middle): those of the ini files, the password key and the pitch-repair files in their folders
// and those of session files in the session folder, when no writer holds them and they have not
// changed for a minute (RemoveStaleReplacementFiles). Returns the paths removed.
QStringList RemoveLeftBehindTemporaryFiles(const TyufProgramFolders& folders);
// The log line about the files removed: their count and the first five names; empty for none.
QString LeftBehindTemporaryFilesText(const QStringList& removed);

// The running program's names: the lock file (held while the program runs) and the local socket
// on which every connection is a request to restore and raise the window. A second copy starts
// all the same; it does not listen (the name is taken) and says so in NameTakenText().
class TyufProgramNames : public QObject {
    Q_OBJECT
public:
    explicit TyufProgramNames(const QString& baseName, QObject* parent = nullptr);
    ~TyufProgramNames() override;

    bool Listening() const { return FServer.isListening(); }
    bool FirstCopy() const { return FFirstCopy; }
    QString ServerName() const { return FServer.fullServerName(); }
    QString LockFileName() const { return FLockFileName; }
    // Empty for the first copy; otherwise the line to log.
    QString NameTakenText() const { return FNameTakenText; }

signals:
    void raiseRequested();

private:
    QString FLockFileName;
    QLockFile FLock;
    QLocalServer FServer;
    bool FFirstCopy = false;
    QString FNameTakenText;
};

// SIGTERM and SIGINT as a Qt signal on the main thread (through a self-pipe).
class TyufCloseSignals : public QObject {
    Q_OBJECT
public:
    explicit TyufCloseSignals(QObject* parent = nullptr);
    ~TyufCloseSignals() override;

signals:
    void closeRequested(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace yuf
