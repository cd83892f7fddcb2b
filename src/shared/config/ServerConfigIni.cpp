// The ini half of the server configuration: where the database is, the start-up load, and the
// rewriting of the ini file.

#include "shared/config/ServerConfig.h"

#include "shared/config/ConfigFolders.h"
#include "shared/config/IniPasswordProtection.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/db/DatabaseError.h"
#include "shared/ini/IniFile.h"
#include "shared/log/Logger.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace yuf {

using namespace cfg;

namespace {

const QString sGeneral = QStringLiteral("General");
const QString sDatabase = QStringLiteral("Database");
const QString sDatabaseConnectionStrings = QStringLiteral("DatabaseConnectionStrings");

void logError(const QString& where, const QString& what)
{
    Logger().error(QStringLiteral("TyufServerConfig.%1: %2").arg(where, what));
}

// The name of the dated backup of an older ini file: the extension replaced by "_ini_" and the
// file's modification date ("yyyyMMdd") and ".bak".
QString backupName(const QFileInfo& info)
{
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1String("_ini_") +
           info.lastModified().toString(QStringLiteral("yyyyMMdd")) + QLatin1String(".bak");
}

// Whether a connection string of the file holds a password item in clear text.
bool hasClearPassword(const QString& stored)
{
    return ConnectionStringHasClearPassword(stored);
}

} // namespace

QString BackupNameOfOlderIni(const QString& iniFileName)
{
    return backupName(QFileInfo(iniFileName));
}

QString TyufServerConfig::defaultConnectionString() const
{
    return CreateDefaultDatabase(QFileInfo(FIniFileName).absolutePath());
}

TyufConfigLoadResult TyufServerConfig::LoadSettings(const QString& fileName)
{
    InstallIniPasswordProtection();
    if (!fileName.isEmpty())
        FIniFileName = fileName;

    IniFile ini(FIniFileName);
    bool rewriteIni = false;

    FIniFileVersion = ini.readInteger(sGeneral, "IniFileVersion", cServerIniFileVersion);
    if (FIniFileVersion >= cServerIniFileVersionWithDatabaseSettings && ini.sectionExists(QStringLiteral("Control")))
        FIniFileVersion = cServerIniFileVersionWithIniSettings; // the older layout, whatever its version key says
    const QString rawConn = ini.readString(sDatabase, "Connectionstring");
    QString conn = UnprotectConnectionStringPassword(rawConn);
    // A clear-text password of an earlier installation is used as it is and written protected.
    if (hasClearPassword(rawConn))
        rewriteIni = true;
    if (conn.isEmpty() && ini.sectionExists(QStringLiteral("Kelvaro Database Connection")))
        conn = UnprotectConnectionStringPassword(
            ini.readString(QStringLiteral("Kelvaro Database Connection"), "ConnectionString"));
    SetFRequestPwd(ini.readBool(sDatabase, "RequestPwd", false));

    // No connection named at all: the default database next to the ini file, created with the
    // full schema (the first start in an empty folder asks nothing).
    if (conn.isEmpty()) {
        try {
            conn = defaultConnectionString();
            rewriteIni = true;
        } catch (const std::exception& e) {
            logError(QStringLiteral("LoadSettings"),
                     QStringLiteral("the default database cannot be created: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
    SetDatabaseConnectionString(conn);

    QString error;
    FDatabase->Initialize(FDatabaseConnectionString, false, true, error, nullptr, true);
    if (!error.isEmpty())
        logError(QStringLiteral("LoadSettings"), error);

    const TyufAskForConnection& ask = ServerConfigServices().AskForConnection;
    auto askOnce = [&]() -> bool {
        if (!ask) {
            logError(QStringLiteral("LoadSettings"),
                     QStringLiteral("no database connection and nobody to ask for one (%1)").arg(FIniFileName));
            return false;
        }
        return ask(*FDatabase, FIniFileName);
    };
    if (FRequestPwd) {
        if (!askOnce())
            return TyufConfigLoadResult::Cancelled;
        SetDatabaseConnectionString(FDatabase->ConnectionString());
    }
    if (!FDatabase->Connected()) {
        while (!FDatabase->Connected()) {
            if (!askOnce())
                return TyufConfigLoadResult::Cancelled;
        }
        SetDatabaseConnectionString(FDatabase->ConnectionString());
        rewriteIni = true;
    }

    if (FIniFileVersion >= cServerIniFileVersionWithDatabaseSettings) {
        LoadSettingsDatabase(*FDatabase);
    } else if (ServerConfigServices().ReadLegacyIni) {
        try {
            ServerConfigServices().ReadLegacyIni(*this, ini);
            SaveToDatabase();
            rewriteIni = true;
        } catch (const std::exception& e) {
            // The older file stays as it is, so nothing of it is lost; the next start tries again.
            logError(QStringLiteral("LoadSettings"), QStringLiteral("the older ini file %1 could not be migrated: %2")
                                                         .arg(FIniFileName, QString::fromLocal8Bit(e.what())));
            rewriteIni = false;
        }
    } else {
        logError(QStringLiteral("LoadSettings"),
                 QStringLiteral("%1 has the older layout, which this program cannot read; it is left unchanged")
                     .arg(FIniFileName));
        rewriteIni = false;
    }

    if (rewriteIni) {
        try {
            SaveToIni();
        } catch (const std::exception& e) {
            logError(QStringLiteral("LoadSettings"), QString::fromLocal8Bit(e.what()));
        }
    }
    return TyufConfigLoadResult::Loaded;
}

void TyufServerConfig::SaveSettings()
{
    SaveToIni();
    SaveToDatabase();
}

void TyufServerConfig::SaveToIni()
{
    InstallIniPasswordProtection();
    QList<QPair<QString, QString>> olderList;
    QString stored;
    bool clearPassword = false;
    int version = cServerIniFileVersion;
    {
        const IniFile old(FIniFileName);
        olderList = old.readSectionValues(sDatabaseConnectionStrings);
        const QString raw = old.readString(sDatabase, "Connectionstring");
        stored = UnprotectConnectionStringPassword(raw);
        clearPassword = hasClearPassword(raw);
        version = old.readInteger(sGeneral, "IniFileVersion", cServerIniFileVersion);
        if (version >= cServerIniFileVersionWithDatabaseSettings && old.sectionExists(QStringLiteral("Control")))
            version = cServerIniFileVersionWithIniSettings;
    }

    // An older file is first copied to its dated backup and then removed (only once the copy exists).
    const QFileInfo info(FIniFileName);
    if (version < cServerIniFileVersion && info.exists() && info.lastModified().isValid()) {
        // When the dated name cannot take the copy (a folder or a locked file in the way), the next
        // free numbered name does, so the older file is still moved aside and the new layout written:
        // a file left in the older layout would be migrated again over newer database settings.
        const QString backup = backupName(info);
        QString made;
        QString why;
        for (int n = 0; n < 100 && made.isEmpty(); ++n) {
            QString name = backup;
            if (n > 0) {
                name.chop(4);
                name += QStringLiteral("_%1.bak").arg(n);
                if (QFileInfo::exists(name))
                    continue;
            }
            try { // the copy holds the older file's passwords: readable by the owner only
                copyFileOwnerOnly(FIniFileName, name);
                made = name;
            } catch (const EIniError& e) {
                why = QString::fromStdString(e.what());
            }
        }
        if (!made.isEmpty())
            QFile::remove(FIniFileName);
        else
            logError(QStringLiteral("SaveToIni"), QStringLiteral("no backup copy %1 could be made (%2); %3 is kept")
                                                      .arg(backup, why, FIniFileName));
    }

    IniFile ini(FIniFileName, IniFile::Access::OwnerOnly);
    if (version < cServerIniFileVersion || stored != FDatabaseConnectionString || clearPassword) {
        ini.writeInteger(sGeneral, "IniFileVersion", cServerIniFileVersion);
        ini.writeString(sDatabase, "Connectionstring", ProtectConnectionStringPassword(FDatabaseConnectionString));
        if (version < cServerIniFileVersion)
            for (const auto& [name, value] : olderList)
                ini.writeString(sDatabaseConnectionStrings, name,
                                ProtectConnectionStringPassword(UnprotectConnectionStringPassword(value)));
    }
    ini.writeBool(sDatabase, "RequestPwd", FRequestPwd);
    ini.save();
}

void TyufServerConfig::WriteToIniFile()
{
    if (!FRequestPwd)
        return;
    // Every quoted password item is emptied (Password="..." exactly, as the connection dialog
    // writes it); a password item in any other form is written protected, never in clear text.
    static const QRegularExpression quoted(QStringLiteral("Password=\"([^;]*)\""));
    QString conn = FDatabaseConnectionString;
    conn.replace(quoted, QStringLiteral("Password=\"\""));
    InstallIniPasswordProtection();
    IniFile ini(FIniFileName, IniFile::Access::OwnerOnly);
    ini.writeString(sDatabase, "Connectionstring", ProtectConnectionStringPassword(conn));
    ini.save();
}

} // namespace yuf
