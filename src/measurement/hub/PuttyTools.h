#pragma once
// The command-line tools of the system's putty-tools package (pscp copies files, plink runs a
// command) as this program runs them against the hub. Every run of either tool, the hub log
// copies here and the main window's hub commands alike, goes through these helpers, so that:
// - tools are started with argument vectors, never through a shell;
// - the login never prompts ("-batch"): a missing or wrong password or host key fails the run;
// - the password reaches the tool in a file only its owner can read ("-pwfile", removed after
//   the run), never on a command line, which every user of the computer can read;
// - the hub's host key is pinned by a setting ("-hostkey"); without one only keys that the
//   tools' own cache already trusts are accepted, and no unknown key is ever taken;
// - host, user name, hub folders and file names are checked before they reach an argument or
//   the hub's shell;
// - the tools come from PATH (or a configured path), nothing is written next to the program.
//
//   const TyufSshLogin login{hubAddress, user, password, hostKey};
//   TyufPuttyPasswordFile pw(login.Password);
//   const QStringList args = PscpCopyArguments(login, pw.FileName(), "//jep/logs/data.log", local);
//   const int exitCode = RunPuttyTool(FindPuttyTool(config.PscpProgram()), args);

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace yuf {

struct TyufSshLogin {
    QString Host;     // IPv4 address or host name
    QString UserName;
    QString Password; // empty: no password is offered
    QString HostKey;  // pinned host key ("SHA256:..." or another form the tools take); may be empty
};

// An IPv4 address or host name: letters, digits, "." and "-", beginning and ending with a letter
// or digit, at most 253 characters.
bool IsPlainSshHost(const QString& host);
// Letters, digits, ".", "_" and "-", not beginning with "-", at most 64 characters.
bool IsPlainSshUserName(const QString& user);
// A file name of letters, digits, ".", "_" and "-", neither "." nor "..", not beginning with "-".
bool IsPlainHubFileName(const QString& name);
// A hub folder: empty, or plain file names separated by "/", with an optional "/" at either end.
bool IsPlainHubPath(const QString& path);
// The host key setting: printable ASCII without blanks, quotes or backslashes.
bool IsPlainHostKey(const QString& key);
// All of the login's texts are plain (the password may hold anything: it goes to a file).
bool IsPlainSshLogin(const TyufSshLogin& login);

// The program a tool setting names: a bare name ("pscp") is looked up on PATH, a path is taken
// when it is an executable file. Empty when there is none.
QString FindPuttyTool(const QString& setting);

// The password in a temporary file readable and writable by its owner only, removed when the
// object goes. No file for an empty password.
class TyufPuttyPasswordFile {
public:
    explicit TyufPuttyPasswordFile(const QString& password);
    ~TyufPuttyPasswordFile();
    TyufPuttyPasswordFile(const TyufPuttyPasswordFile&) = delete;
    TyufPuttyPasswordFile& operator=(const TyufPuttyPasswordFile&) = delete;

    // The file's name; empty without a password or when the file could not be written.
    QString FileName() const;
    // False when a password was given but could not be written.
    bool Ok() const { return FOk; }

private:
    std::unique_ptr<QTemporaryFile> FFile;
    bool FOk = true;
};

// The login options of every run: "-batch", "-hostkey <key>" when one is pinned, "-l <user>",
// "-pwfile <file>" when a password file is given.
QStringList PuttyLoginArguments(const TyufSshLogin& login, const QString& passwordFile);
// A copy from the hub: the login options, "<host>:<remote file>", the local file.
QStringList PscpCopyArguments(const TyufSshLogin& login, const QString& passwordFile, const QString& remoteFile,
                              const QString& localFile);
// A command on the hub: "-ssh", the login options, the host, the command (one argument).
QStringList PlinkCommandArguments(const TyufSshLogin& login, const QString& passwordFile, const QString& command);

// Longest run of a tool before it is ended (a copy that hangs on a dead connection).
inline constexpr int cPuttyToolTimeoutMS = 10 * 60 * 1000;

// Starts the program with the arguments (no input, output discarded), waits for its end and
// answers its exit code; -1 when it cannot be started, crashes or runs longer than the limit.
// Blocks: for worker threads.
int RunPuttyTool(const QString& program, const QStringList& arguments, int timeoutMS = cPuttyToolTimeoutMS);

} // namespace yuf
