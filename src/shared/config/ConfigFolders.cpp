/*
 * Works out folders and names from the environment, Qt's standard paths and the user database;
 * folders end in a delimiter, so a file name can be appended directly.
 */
#include "shared/config/ConfigFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace yuf::cfg {

QString IncludeTrailingPathDelimiter(const QString& path)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString CommonAppDataFolder()
{
    const QString env = qEnvironmentVariable("YUF_COMMON_APPDATA");
    // A variable set to an empty text counts as unset; otherwise the folder would become "/".
    if (!env.isEmpty())
        return IncludeTrailingPathDelimiter(env);
    return IncludeTrailingPathDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString ProgramFilesFolder()
{
    return QStringLiteral("/opt/");
}

QString UserAppDataFolder()
{
    return IncludeTrailingPathDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString ComputerNameForSettings()
{
    return QSysInfo::machineHostName();
}

QString LoginUserName()
{
    // The effective user ID decides, and USER serves only when that ID has no named entry.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace yuf::cfg
