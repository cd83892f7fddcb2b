/*
 * Builds a log file's path from a time stamp and a suffix, after looking up its folder and
 * creating it if needed on each call.
 */
#include "measurement/base/DriverLogFile.h"

#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/util/StrUtils.h"

#include <QDir>

namespace yuf {

QString DriverSaveFolder()
{
    const TyufServerConfig* config = ServerConfig();
    QString folder = config ? config->JEPSavePath() : QString();
    if (folder.isEmpty())
        folder = cfg::CommonAppDataFolder();
    folder = cfg::IncludeTrailingPathDelimiter(folder);
    // mkpath also succeeds for a folder that already exists, so only a real failure leads here.
    if (!QDir().mkpath(folder))
        folder = ProgramFolder();
    return folder;
}

QString DriverLogFileName(const QDateTime& startTime, const QString& suffix)
{
    return DriverSaveFolder() + startTime.toString(QStringLiteral("yyyyMMdd hhmmss")) + suffix;
}

} // namespace yuf
