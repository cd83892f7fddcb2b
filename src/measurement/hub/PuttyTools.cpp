/*
 * Checks the texts of an SSH login and of hub paths against strict patterns, builds the argument
 * lists for pscp and plink, and runs a tool to its end. The checks and the runner are separate:
 * neither the argument builders nor RunPuttyTool call the IsPlain functions, so a caller has to
 * check first. The password file object must outlive the run, because the argument list holds only
 * its name.
 */
#include "measurement/hub/PuttyTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace yuf {

namespace {

bool matches(const QString& text, const QRegularExpression& re) { return re.match(text).hasMatch(); }

} // namespace

bool IsPlainSshHost(const QString& host)
{
    // \z matches only at the very end, whereas $ would also accept a trailing line break. The
    // optional group lets a single character pass as a host.
    static const QRegularExpression re(QStringLiteral(R"(\A[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?\z)"));
    return host.size() <= 253 && matches(host, re);
}

bool IsPlainSshUserName(const QString& user)
{
    static const QRegularExpression re(QStringLiteral(R"(\A[A-Za-z0-9._][A-Za-z0-9._-]*\z)"));
    return user.size() <= 64 && matches(user, re);
}

bool IsPlainHubFileName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral(R"(\A[A-Za-z0-9._][A-Za-z0-9._-]*\z)"));
    // The pattern alone would accept "." and "..", so both are excluded by name.
    return name != QLatin1String(".") && name != QLatin1String("..") && name.size() <= 255 && matches(name, re);
}

bool IsPlainHubPath(const QString& path)
{
    if (path.size() > 1024)
        return false;
    // One slash at most is taken off each end, so "/a/b/" is checked as "a/b", while "a//b" fails
    // on its empty middle part.
    QString inner = path;
    if (inner.startsWith(QLatin1Char('/')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char('/')))
        inner.chop(1);
    // Tells "" and "/" from "//", which also ends up empty here but is two characters long and is
    // refused.
    if (inner.isEmpty())
        return path.size() <= 1;
    for (const QString& part : inner.split(QLatin1Char('/')))
        if (!IsPlainHubFileName(part))
            return false;
    return true;
}

bool IsPlainHostKey(const QString& key)
{
    static const QRegularExpression re(QStringLiteral(R"(\A[!#-&(-\[\]-~]+\z)")); // no blank, quote or backslash
    return key.size() <= 1024 && matches(key, re) && !key.startsWith(QLatin1Char('-'));
}

bool IsPlainSshLogin(const TyufSshLogin& login)
{
    return IsPlainSshHost(login.Host) && IsPlainSshUserName(login.UserName)
           && (login.HostKey.isEmpty() || IsPlainHostKey(login.HostKey));
}

QString FindPuttyTool(const QString& setting)
{
    if (setting.isEmpty())
        return {};
    if (!setting.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(setting);
    const QFileInfo file(setting);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

TyufPuttyPasswordFile::TyufPuttyPasswordFile(const QString& password)
{
    // Leaves FOk true with no file, so an empty FileName() together with Ok() means no password,
    // not a failure.
    if (password.isEmpty())
        return;
    FFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/yufServer-pw-XXXXXX"));
    // QTemporaryFile creates the file for its owner only; the permissions are set again in case
    // the process's umask or Qt's defaults ever differ.
    FOk = FFile->open() && FFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (FOk) {
        const QByteArray bytes = password.toUtf8();
        // The flush brings a write error, such as a full disk, to light here, while FOk can still
        // record it.
        FOk = FFile->write(bytes) == bytes.size() && FFile->flush();
        FFile->close();
    }
    // Dropping the object also removes a partly written file.
    if (!FOk)
        FFile.reset();
}

TyufPuttyPasswordFile::~TyufPuttyPasswordFile() = default;

QString TyufPuttyPasswordFile::FileName() const { return FFile ? FFile->fileName() : QString(); }

QStringList PuttyLoginArguments(const TyufSshLogin& login, const QString& passwordFile)
{
    QStringList args{QStringLiteral("-batch")};
    if (!login.HostKey.isEmpty())
        args << QStringLiteral("-hostkey") << login.HostKey;
    args << QStringLiteral("-l") << login.UserName;
    if (!passwordFile.isEmpty())
        args << QStringLiteral("-pwfile") << passwordFile;
    return args;
}

QStringList PscpCopyArguments(const TyufSshLogin& login, const QString& passwordFile, const QString& remoteFile,
                              const QString& localFile)
{
    return PuttyLoginArguments(login, passwordFile) << login.Host + QLatin1Char(':') + remoteFile << localFile;
}

QStringList PlinkCommandArguments(const TyufSshLogin& login, const QString& passwordFile, const QString& command)
{
    return QStringList{QStringLiteral("-ssh")} << PuttyLoginArguments(login, passwordFile) << login.Host << command;
}

int RunPuttyTool(const QString& program, const QStringList& arguments, int timeoutMS)
{
    if (program.isEmpty())
        return -1;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return -1;
    if (!process.waitForFinished(timeoutMS)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        process.waitForFinished(-1);
        return -1;
    }
    // After a crash the exit code has no meaning, so it is not passed on.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace yuf
