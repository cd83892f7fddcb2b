/*
 * Holds the client's settings in memory and moves them between a small ini file and a settings
 * store in the database. The ini file carries what is needed to reach the database: a version
 * number, the connection string and a list of recent ones. LoadSettings reads it first, connects,
 * and only then lets readKeys fill the fields from three scopes: computer, company and user.
 * Saving runs the same path back through SaveToIni and writeKeys. ClientConfig() creates one
 * shared object on first use, and questions to the user go through callbacks that have to be set
 * before loading.
 */
#include "shared/clientconfig/ClientConfig.h"

#include "shared/clientconfig/OlderPasswordForm.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Settings.h"
#include "shared/ini/IniFile.h"
#include "shared/log/Logger.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/system/FileUtils.h"
#include "shared/system/NetUtils.h"
#include "shared/util/StoredPassword.h"
#include "shared/util/StrUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#include <pwd.h>
#include <unistd.h>

namespace yuf {

namespace {

const QString sGeneral = QStringLiteral("General");
const QString sDatabase = QStringLiteral("Database");
const QString sRecent = QStringLiteral("DatabaseConnectionStrings");
// Limits both sides of the recent list: SetDatabaseConnectionString trims to this length before
// writing, and DatabaseConnectionStringHistoryList looks for no key number above it. Raising it in
// one place only would leave entries that are written but not read.
constexpr int cMaxRecent = 10;

// A function-local static is built on the first call, so the callbacks can be set or read during
// start-up without depending on the order in which globals are initialised.
TyufClientConfigServices& services()
{
    static TyufClientConfigServices s;
    return s;
}

void logError(const QString& where, const QString& what)
{
    // Both texts go into one arg() call, so a "%1" or "%2" that happens to occur in a path or an
    // exception message is not taken for a placeholder.
    Logger().error(QStringLiteral("TyufClientConfig.%1: %2").arg(where, what));
}

// Either kind of slash counts as an ending, so "data\" stays as it is and "data" becomes "data/".
// An empty string becomes "/", so callers with an optional folder test for empty before calling,
// as commonDataFolder does.
QString withTrailingDelimiter(const QString& path)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString loginName()
{
    // Uses the effective user, not the one who logged in. The entry that getpwuid returns lives in
    // storage that a later call may overwrite, so the name is copied into a QString at once.
    // Without an entry the USER variable decides, which may be empty.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// The machine-wide data folder (YUF_COMMON_APPDATA overrides it, as for the server configuration).
QString commonDataFolder()
{
    const QString env = qEnvironmentVariable("YUF_COMMON_APPDATA");
    // A variable that is set but empty counts as not set.
    return env.isEmpty() ? CommonAppDataFolder() : withTrailingDelimiter(env);
}

// Guards the cast from a stored integer to an enum: a number outside the range that enumInRange
// accepts gives the default, so a damaged or newer stored value cannot put an undefined enumerator
// in a field.
template <class E>
E enumOr(int v, E def)
{
    return enumInRange<E>(v) ? static_cast<E>(v) : def;
}

// Quotes one entry for a comma-separated list, and only when it has to. For example a,b becomes
// "a,b" in quotes, and x"y becomes "x""y" with the inner quote doubled; an entry with neither
// character passes unchanged.
QString quoteDelimited(const QString& entry)
{
    if (!entry.contains(QLatin1Char(',')) && !entry.contains(QLatin1Char('"')))
        return entry;
    QString q = entry;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

int indexOfNoCase(const QStringList& list, const QString& text, int from = 0)
{
    for (int i = from; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Replaces the whole set of callbacks at once. There is no lock here, so call it before other
// threads use the configuration, and before LoadSettings, which skips a question whose callback is
// empty.
void SetClientConfigServices(TyufClientConfigServices s)
{
    services() = std::move(s);
}

const TyufClientConfigServices& ClientConfigServices()
{
    return services();
}

// Looks for the client's ini file in the folder of the server's ini file and falls back to the
// server's own file, so the result names an existing file only if one of the two exists.
QString ClientIniFileFor(const QString& serverIniFileName)
{
    const QFileInfo server(serverIniFileName);
    const QString client = server.absolutePath() + QLatin1Char('/') + QLatin1String(cClientIniFileName);
    return QFileInfo::exists(client) ? client : serverIniFileName;
}

// ---- creation -----------------------------------------------------------------------------------

QString TyufClientConfig::LocateIniFile(const QString& programFolder, const QString& commonFolder)
{
    const QString beside = withTrailingDelimiter(programFolder) + QLatin1String(cClientIniFileName);
    // A file beside the program wins. That place is also the answer when there is no usable common
    // folder, even if no file exists there yet, so the caller gets a name to create.
    if (QFileInfo::exists(beside) || commonFolder.isEmpty() || !QFileInfo(commonFolder).isDir())
        return beside;
    const QString folder = withTrailingDelimiter(commonFolder) + QStringLiteral("Kelvaro");
    // A failure is logged but the path is still returned; the trouble then shows up when the file
    // is written.
    if (!QDir().mkpath(folder))
        logError(QStringLiteral("Create"), QStringLiteral("the folder %1 cannot be created").arg(folder));
    return folder + QLatin1Char('/') + QLatin1String(cClientIniFileName);
}

TyufClientConfig::TyufClientConfig() : TyufClientConfig(LocateIniFile(ProgramFolder(), commonDataFolder())) {}

// FIniFileName must be set before initDefaults runs, because the default folders are derived from
// it. The database object is only created here; LoadSettings is what initialises its connection.
TyufClientConfig::TyufClientConfig(const QString& iniFileName)
    : FDatabase(std::make_unique<TyufDatabase>(nullptr, QStringLiteral("ClientConfig"), dbctDefault)),
      FIniFileName(iniFileName)
{
    initDefaults();
}

TyufClientConfig::~TyufClientConfig() = default;

// Sets the values that stay in force for keys the store does not hold, since readKeys mostly
// passes the current field as its default. LoadSettings does not call this again when it is given
// another ini file, so the folders still follow the name passed to the constructor.
void TyufClientConfig::initDefaults()
{
    const QString base = IniFilePath();
    // The computer, company and user names are more than information: LoadSettingsDatabase and
    // SaveToDatabase use them to pick the three sets of settings. A changed name therefore leads
    // to a different set.
    FComputerName = GetW32ComputerName();
    FCompanyName = QLatin1String(cDefaultInstallationCompany);
    FInstallationUserName = loginName();
    FServerAddress = QStringLiteral("127.0.0.1");
    FServerPort = QStringLiteral("2378");
    FDatasetDir = GetAbsoluteFilePath(QStringLiteral("..\\data\\"), base);
    FReportsDir = GetAbsoluteFilePath(QStringLiteral("..\\Reports\\"), base);
    FFieldDir = GetAbsoluteFilePath(QStringLiteral("..\\field\\"), base);
    FStatsFilesDir = GetAbsoluteFilePath(QStringLiteral("..\\Stats\\"), base);
    FVideoDir = base;
    FCSVSeperator = QStringLiteral(",");
    FStatsLiveScheduleFile = QStringLiteral("schedule.xml");
}

// Gives the folder with a trailing slash. A relative ini file name is resolved against the current
// working directory, so the result can change if the process changes directory.
QString TyufClientConfig::IniFilePath() const
{
    return QFileInfo(FIniFileName).absolutePath() + QLatin1Char('/');
}

// ---- folders --------------------------------------------------------------------------------------

QString TyufClientConfig::DatasetDir() const { return GetAbsoluteFilePath(FDatasetDir, ProgramFolder()); }
// The folder getters resolve on every call against the program folder, while writeKeys stores the
// raw field. A relative folder thus stays relative in the store and follows the program when it is
// moved.
QString TyufClientConfig::ReportsDir() const { return GetAbsoluteFilePath(FReportsDir, ProgramFolder()); }
QString TyufClientConfig::FieldDir() const { return GetAbsoluteFilePath(FFieldDir, ProgramFolder()); }
QString TyufClientConfig::VideoDir() const { return GetAbsoluteFilePath(FVideoDir, ProgramFolder()); }
QString TyufClientConfig::StatsFilesDir() const { return GetAbsoluteFilePath(FStatsFilesDir, ProgramFolder()); }

QString TyufClientConfig::StatsLiveScheduleFile() const
{
    // A file name: its folder part is resolved, the name itself never gets a trailing delimiter.
    return GetAbsoluteFilename(FStatsLiveScheduleFile, ProgramFolder());
}

// The folder setters guarantee a trailing delimiter, so that file names can be appended directly,
// as DefaultField does.
void TyufClientConfig::SetDatasetDir(const QString& v) { FDatasetDir = withTrailingDelimiter(v); }
void TyufClientConfig::SetReportsDir(const QString& v) { FReportsDir = withTrailingDelimiter(v); }
void TyufClientConfig::SetFieldDir(const QString& v) { FFieldDir = withTrailingDelimiter(v); }
void TyufClientConfig::SetVideoDir(const QString& v) { FVideoDir = withTrailingDelimiter(v); }
void TyufClientConfig::SetStatsFilesDir(const QString& v) { FStatsFilesDir = withTrailingDelimiter(v); }

QString TyufClientConfig::DefaultField() const
{
    // Plain concatenation: it relies on the folder ending in a delimiter and on FDefaultField
    // holding a bare file name, which SetDefaultField ensures. With no default field set, the
    // result is just the folder.
    return FieldDir() + FDefaultField;
}

void TyufClientConfig::SetDefaultField(const QString& v)
{
    // The larger of the two positions is the last separator of either kind, even in a mixed path.
    // In fields/a\b.fld the slash is at 6 and the backslash at 8, so mid(9) keeps b.fld. Without a
    // separator both are -1 and the whole text is kept.
    const qsizetype cut = std::max(v.lastIndexOf(QLatin1Char('/')), v.lastIndexOf(QLatin1Char('\\')));
    FDefaultField = cut < 0 ? v : v.mid(cut + 1);
}

QString TyufClientConfig::BallPostProcessingPath() const
{
    return withTrailingDelimiter(FBallPostProcessingPath);
}

void TyufClientConfig::SetBallPostProcessingPath(const QString& v)
{
    FBallPostProcessingPath = withTrailingDelimiter(v);
}

// ---- other setters ----------------------------------------------------------------------------

void TyufClientConfig::SetDefaultLanguage(const QString& v)
{
    // Changing the default also switches the language in use, so a selection made earlier is lost.
    // readKeys goes through here too, which means every load from the database resets the
    // selection.
    FDefaultLanguage = v;
    FSelectedLanguage = v;
}

void TyufClientConfig::SetIPCAPIBaseUrl(const QString& v)
{
    // Adds the closing slash so that relative parts can be appended, but leaves an empty URL
    // empty; turning it into "/" would make an unset address look set.
    FIPCAPIBaseUrl = (v.isEmpty() || v.endsWith(QLatin1Char('/'))) ? v : v + QLatin1Char('/');
}

void TyufClientConfig::SetIPCAuthenticationBaseURL(const QString& v)
{
    FIPCAuthenticationBaseURL = (v.isEmpty() || v.endsWith(QLatin1Char('/'))) ? v : v + QLatin1Char('/');
}

RyufEventTime TyufClientConfig::GetEventTime(const QString& aDescription) const
{
    // Starts from the general times and overwrites them if an entry has exactly this description,
    // case included. With general times 5000 and 3000 and an entry Goal of 10000 and 2000, "Goal"
    // gives 10000 and 2000 and "goal" gives 5000 and 3000. Of duplicate entries the first one
    // counts.
    RyufEventTime r{aDescription, FEventTimeBeforeInMS, FEventTimeAfterInMS};
    for (const RyufEventTime& e : FEventTimes)
        if (e.Description == aDescription) {
            r.TimeBeforeInMS = e.TimeBeforeInMS;
            r.TimeAfterInMS = e.TimeAfterInMS;
            break;
        }
    return r;
}

// ---- recent connection strings ------------------------------------------------------------------

void TyufClientConfig::SetDatabaseConnectionString(const QString& v)
{
    const QString previous = FDatabaseConnectionString;
    // The field is set before any file work, so the new string is in force even if the list cannot
    // be written. Only the recent list is stored below; the [Database] entry is left to SaveToIni.
    FDatabaseConnectionString = v;
    if (FIniFileName.isEmpty() || v == previous)
        return;
    try {
        // Owner-only access, because the entries are connection strings and may carry passwords.
        IniFile ini(FIniFileName, IniFile::Access::OwnerOnly);
        QStringList list;
        for (const auto& line : ini.readSectionValues(sRecent))
            list << UnprotectConnectionStringPassword(line.second);
        // Removes an earlier copy of the new string before it goes to the front, so choosing an
        // old entry moves it up instead of duplicating it. From A, B, C with A current, choosing C
        // gives C, A, B.
        if (const int i = indexOfNoCase(list, v); i >= 0)
            list.removeAt(i);
        list.insert(0, v);
        // A previous string that differs from the new one in letter case only is the same
        // entry: the list keeps it once, in the new spelling.
        if (!previous.isEmpty() && previous.compare(v, Qt::CaseInsensitive) != 0) {
            // The string just replaced belongs in second place. It may already be further down the
            // list, or be missing if it was never recorded, so it is taken out where found and
            // inserted again.
            if (const int i = indexOfNoCase(list, previous); i >= 0)
                list.removeAt(i);
            list.insert(1, previous);
        }
        // Drops the entries at the end, which are the ones unused for longest.
        while (list.size() > cMaxRecent)
            list.removeLast();
        // The section is rebuilt from nothing, so no higher key number survives from a longer
        // list. Blank entries are skipped without using up a number, which keeps the keys running
        // from 1 without gaps.
        ini.eraseSection(sRecent);
        int n = 0;
        for (const QString& s : list)
            if (!s.trimmed().isEmpty())
                ini.writeString(sRecent, QString::number(++n), ProtectConnectionStringPassword(s));
        ini.save();
    } catch (const std::exception& e) {
        // A failure to store the list is logged and not passed on, so the change of connection
        // itself still goes through.
        logError(QStringLiteral("SetDatabaseConnectionString"), QString::fromLocal8Bit(e.what()));
    }
}

QStringList TyufClientConfig::DatabaseConnectionStringHistoryList() const
{
    QStringList list;
    try {
        IniFile ini;
        if (!FIniFileName.isEmpty())
            ini.load(FIniFileName);
        // Asks for the keys by number, so the order is the numeric one and not the order of lines
        // in the file. A missing number is skipped and does not end the search.
        for (int n = 1; n <= cMaxRecent; ++n)
            if (ini.valueExists(sRecent, QString::number(n)))
                list << UnprotectConnectionStringPassword(ini.readString(sRecent, QString::number(n)));
    } catch (const std::exception& e) {
        logError(QStringLiteral("GetDatabaseConnectionStringHistory"), QString::fromLocal8Bit(e.what()));
    }
    // Makes sure the current connection can be picked even when it was never recorded or the file
    // could not be read. The result can therefore hold one entry more than the stored maximum, 11
    // instead of 10.
    if (!FDatabaseConnectionString.isEmpty() && indexOfNoCase(list, FDatabaseConnectionString) < 0)
        list.insert(0, FDatabaseConnectionString);
    return list;
}

// Joins the history into one line of text; entries that contain commas or quotes are quoted, so
// the line can be split again without ambiguity.
QString TyufClientConfig::GetDatabaseConnectionStringHistory() const
{
    QStringList quoted;
    for (const QString& s : DatabaseConnectionStringHistoryList())
        quoted << quoteDelimited(s);
    return quoted.join(QLatin1Char(','));
}

// ---- VLC folder -------------------------------------------------------------------------------

QString TyufClientConfig::VLCUserStoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/VideoLAN/VLC.ini");
}

namespace {

const QString sVLCSection = QStringLiteral("VLC");
const QString sInstallDir = QStringLiteral("InstallDir");

// The folder of the VLC program found on PATH ("" when there is none).
QString machineVLCFolder()
{
    // The order matters: the folder of "vlc" is preferred and "cvlc" is tried only if the first is
    // not on the path.
    for (const char* name : {"vlc", "cvlc"}) {
        const QString exe = QStandardPaths::findExecutable(QLatin1String(name));
        if (!exe.isEmpty())
            return QFileInfo(exe).absolutePath() + QLatin1Char('/');
    }
    return {};
}

} // namespace

// The user's own setting comes first, then the folder found on the path. The result is also kept
// in the field, which SetVLCInstallDirectory compares against, so a getter call here affects what
// the setter regards as a change.
QString TyufClientConfig::GetVLCInstallDirectory()
{
    TRegistryHelper user(VLCUserStoreFile());
    QString dir = user.ReadString(sVLCSection, sInstallDir, {});
    if (dir.isEmpty())
        dir = machineVLCFolder();
    FVLCInstallDirectory = dir;
    return dir;
}

void TyufClientConfig::SetVLCInstallDirectory(const QString& v)
{
    if (v == FVLCInstallDirectory)
        return;
    FVLCInstallDirectory = v;
    try {
        TRegistryHelper user(VLCUserStoreFile());
        // A folder equal to the one found on the path needs no user setting. The stored value is
        // then emptied, so that the getter falls through to the search again and follows a later
        // move of the program. If the user's file does not exist there is nothing to override, and
        // it is not created just to hold an empty value.
        if (machineVLCFolder() != v)
            user.WriteString(sVLCSection, sInstallDir, v);
        else if (QFileInfo::exists(user.FileName()))
            user.WriteString(sVLCSection, sInstallDir, QString());
    } catch (const std::exception& e) {
        logError(QStringLiteral("SetVLCInstallDirectory"), QString::fromLocal8Bit(e.what()));
    }
}

// ---- loading ----------------------------------------------------------------------------------

bool TyufClientConfig::LoadSettings(const QString& iniFileName, bool noMessages)
{
    // Cleared at the start, so that a cancelled earlier load does not show through in this one.
    FLoadCancelled = false;
    if (!iniFileName.isEmpty())
        FIniFileName = iniFileName;

    {
        const IniFile ini(FIniFileName);
        // A file without a version number counts as current, and therefore also has its settings
        // read from the database further down.
        FIniFileVersion = ini.readInteger(sGeneral, QStringLiteral("IniFileVersion"), cClientIniFileVersion);
        FDatabaseConnectionString =
            UnprotectConnectionStringPassword(ini.readString(sDatabase, QStringLiteral("Connectionstring")));
        FRequestPwd = ini.readBool(sDatabase, QStringLiteral("RequestPwd"), false);
    }

    const TyufClientConfigServices& svc = services();
    TyufDatabaseConnectionStrings named(FIniFileName);
    named.ReadFromIni();
    // The user is asked only if there is a real choice, the file permits choosing and a callback
    // is set. The callback runs last, so no question appears unless the other conditions hold, and
    // a false answer leaves the connection as read from the file.
    if (named.Count() > 1 && named.EnableSelectingDatabase() && svc.SelectConnection && svc.SelectConnection(named)) {
        const QString chosen = named.CurrentConnection();
        if (chosen != FDatabaseConnectionString) {
            SetDatabaseConnectionString(chosen);
            named.WriteToIniFile();
        }
    }

    bool rewriteIni = false;
    FLoadError.clear();
    // The sign is turned round here: Initialize reports success as true, while this method reports
    // a problem as true.
    bool result = !FDatabase->Initialize(FDatabaseConnectionString, false, noMessages, FLoadError, nullptr, true);

    // With RequestPwd set the question comes even if the connection above succeeded. Cancelling
    // returns at once, before any settings are read from the database, so the fields keep their
    // present values.
    if (FRequestPwd && svc.AskForConnection) {
        if (!svc.AskForConnection(*FDatabase, FIniFileName)) {
            FLoadCancelled = true;
            return result;
        }
        // The callback works on the database object, so the string is taken back from there. This
        // branch does not set rewriteIni, so SaveToIni is not called for it.
        SetDatabaseConnectionString(FDatabase->ConnectionString());
        result = false;
        FLoadError.clear();
    }

    // Asks again until there is a connection or the user cancels. With noMessages set no question
    // is asked at this point and the load goes on without a database.
    if (!noMessages && !FDatabase->Connected() && svc.AskForConnection) {
        while (!FDatabase->Connected()) {
            if (!svc.AskForConnection(*FDatabase, FIniFileName)) {
                FLoadCancelled = true;
                return result;
            }
        }
        SetDatabaseConnectionString(FDatabase->ConnectionString());
        result = false;
        FLoadError.clear();
        // The stored string did not lead to a connection and the user's answer did, so the ini
        // file is brought up to date at the end.
        rewriteIni = true;
    }

    // Ini files below this version do not have their settings read from the database. With a new
    // enough file but no connection, the fields keep what they held and the reason is logged.
    if (FIniFileVersion >= cClientIniFileVersionWithDatabaseSettings) {
        if (FDatabase->Connected())
            LoadSettingsDatabase(*FDatabase);
        else
            logError(QStringLiteral("LoadSettings"),
                     QStringLiteral("no client database; the settings keep their defaults (%1)").arg(FLoadError));
    }
    if (rewriteIni)
        SaveToIni();
    return result;
}

void TyufClientConfig::LoadSettingsDatabase(TyufDatabase& database)
{
    // Three views of one database: by computer for hardware and local paths, by company for shared
    // values, by user for personal taste. SaveToDatabase has to use the same types and names, or a
    // later load would not find what was saved.
    TyufdbSettings computer(&database, stClientPC, 0, FComputerName);
    TyufdbSettings company(&database, stCompany, 0, FCompanyName);
    TyufdbSettings personal(&database, stPersonal, 0, FInstallationUserName);
    computer.LoadSettings();
    company.LoadSettings();
    personal.LoadSettings();
    // readKeys appends to these two lists, so without clearing them a second load would double
    // their entries. The single-value fields need no such step because they are overwritten.
    FCSVExportSelectedFields.clear();
    FEventTimes.clear();
    readKeys(computer, company, personal);
}

void TyufClientConfig::SaveSettings()
{
    SaveToIni();
    SaveToDatabase();
}

void TyufClientConfig::SaveToDatabase()
{
    TyufdbSettings computer(FDatabase.get(), stClientPC, 0, FComputerName);
    TyufdbSettings company(FDatabase.get(), stCompany, 0, FCompanyName);
    TyufdbSettings personal(FDatabase.get(), stPersonal, 0, FInstallationUserName);
    computer.LoadSettings();
    company.LoadSettings();
    writeKeys(computer, company, personal);
    computer.SaveSettings();
    company.SaveSettings();
    personal.SaveSettings();
}

// Writes the ini file only if it is of an older version or its connection string differs from the
// one in memory. An older file is first copied to a backup and then replaced by a new one that
// takes over the connection strings.
void TyufClientConfig::SaveToIni()
{
    int version = cClientIniFileVersion;
    QString stored;
    QList<QPair<QString, QString>> older;
    {
        // The version and strings are taken from the file itself, not from the fields, since
        // another ini name or another process may have changed them. Everything needed is in
        // memory before the file is removed below; the recent list is collected only for an
        // upgrade, the one case in which it would be lost.
        const IniFile old(FIniFileName);
        version = old.readInteger(sGeneral, QStringLiteral("IniFileVersion"), cClientIniFileVersion);
        stored = UnprotectConnectionStringPassword(old.readString(sDatabase, QStringLiteral("Connectionstring")));
        if (version < cClientIniFileVersion)
            older = old.readSectionValues(sRecent);
    }

    const QFileInfo info(FIniFileName);
    if (version < cClientIniFileVersion && info.exists() && info.lastModified().isValid()) {
        // The name is built from the base name, "_ini_" and the day of the last change as eight
        // digits, so conf.ini gives conf_ini_ followed by the digits and ".bak".
        const QString backup = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                               QLatin1String("_ini_") + info.lastModified().toString(QStringLiteral("yyyyMMdd")) +
                               QLatin1String(".bak");
        // The file is removed only once its copy exists, so nothing of it can be lost; the copy holds
        // its connection strings and is readable by the owner only.
        try {
            copyFileOwnerOnly(FIniFileName, backup);
            QFile::remove(FIniFileName);
        } catch (const EIniError& e) {
            // If the copy fails the old file stays, and the writes below go into it instead of
            // into a new file.
            logError(QStringLiteral("SaveToIni"), QStringLiteral("no backup copy %1 could be made (%2); %3 is kept")
                                                      .arg(backup, QString::fromStdString(e.what()), FIniFileName));
        }
    }

    if (version < cClientIniFileVersion || stored != FDatabaseConnectionString) {
        IniFile ini(FIniFileName, IniFile::Access::OwnerOnly);
        ini.writeInteger(sGeneral, QStringLiteral("IniFileVersion"), cClientIniFileVersion);
        ini.writeString(sDatabase, QStringLiteral("Connectionstring"),
                        ProtectConnectionStringPassword(FDatabaseConnectionString));
        if (version < cClientIniFileVersion)
            for (const auto& [name, value] : older)
                ini.writeString(sRecent, name, ProtectConnectionStringPassword(UnprotectConnectionStringPassword(value)));
        ini.save();
    }
}

// ---- the keys of the settings store -------------------------------------------------------------

namespace {

// A stored-password value: the deciphered text; the current value when the key is missing.
QString readStoredPassword(const TyufdbSettings& view, const QString& section, const QString& key, const QString& current)
{
    // Find separates a missing key from one that is stored empty: the first keeps the current
    // password, the second is deciphered like any other value.
    if (!view.Find(section, key))
        return current;
    return DecriptPassword(view.ReadString(section, key, {}));
}

} // namespace

// Each value comes from one fixed scope, and its section, key and scope must match the line in
// writeKeys exactly, odd spellings included; otherwise the value would be saved in one place and
// looked for in another. Mostly the field itself is the default, so a missing key changes nothing.
void TyufClientConfig::readKeys(TyufdbSettings& pc, TyufdbSettings& co, TyufdbSettings& me)
{
    auto S = [](const char* s) { return QString::fromLatin1(s); };

    // [General]
    FSport = enumOr(co.ReadInteger(S("General"), S("Default Sporttype"), sportGeneric), sportGeneric);
    FCheckServerRunning = pc.ReadBool(S("General"), S("Check Server Running"), FCheckServerRunning);
    FNameRepresenting = enumOr(co.ReadInteger(S("General"), S("NameRepresenting"), FNameRepresenting), FNameRepresenting);
    FIsMainClient = pc.ReadBool(S("General"), S("Is Main Client"), FIsMainClient);
    FCanrecord = pc.ReadBool(S("General"), S("Can Record"), FCanrecord);
    FAgilityHTMLFile = pc.ReadString(S("General"), S("Agility HTML File"), FAgilityHTMLFile);
    // Goes through the setter so that a stored path without a trailing delimiter is corrected on
    // reading; the other folders and the default field are treated likewise.
    SetBallPostProcessingPath(pc.ReadString(S("General"), S("BallPostProcessingPath"), FBallPostProcessingPath));
    FBallPostProcessingTool = pc.ReadString(S("General"), S("BallPostProcessingTool"), FBallPostProcessingTool);
    // [Server]
    FServerAddress = pc.ReadString(S("Server"), S("Address"), FServerAddress);
    FServerPort = pc.ReadString(S("Server"), S("Port"), FServerPort);
    FServerAutoConnect = pc.ReadBool(S("Server"), S("AutoConnect"), FServerAutoConnect);
    // [Dataset], [DataSet]
    SetDatasetDir(pc.ReadString(S("Dataset"), S("Directory"), FDatasetDir));
    SetReportsDir(pc.ReadString(S("Dataset"), S("ReportsDir"), FReportsDir));
    FDataSetDirCreateSub = co.ReadBool(S("Dataset"), S("CreateSubDirs"), FDataSetDirCreateSub);
    // The section is spelled "DataSet" here but "Dataset" in the lines above, and writeKeys makes
    // the same distinction, so the two must be changed together.
    FDataSetDirSubFormat = co.ReadString(S("DataSet"), S("SubDirFormat"), FDataSetDirSubFormat);
    // [Field], [Files]
    SetDefaultField(pc.ReadString(S("Field"), S("Default"), FDefaultField));
    SetFieldDir(pc.ReadString(S("Files"), S("FieldDir"), FFieldDir));
    SetVideoDir(pc.ReadString(S("Files"), S("VideoDir"), FVideoDir));
    FCopyVideoFileOnAttach =
        enumOr(pc.ReadInteger(S("Files"), S("CopyVideofileOnAttach"), FCopyVideoFileOnAttach), FCopyVideoFileOnAttach);
    // [PTZ Controller]
    const QString ptz = S("PTZ Controller");
    FPTZPanDir = enumOr(pc.ReadInteger(ptz, S("Pan Dir"), FPTZPanDir), FPTZPanDir);
    FPTZPanSense = pc.ReadInteger(ptz, S("Pan Sense"), FPTZPanSense);
    FPTZPanThreshold = pc.ReadInteger(ptz, S("Pan Threshold"), FPTZPanThreshold);
    FPTZPanInvert = pc.ReadBool(ptz, S("Pan Invert"), FPTZPanInvert);
    FPTZTiltDir = enumOr(pc.ReadInteger(ptz, S("Tilt Dir"), FPTZTiltDir), FPTZTiltDir);
    FPTZTiltSense = pc.ReadInteger(ptz, S("Tilt Sense"), FPTZTiltSense);
    FPTZTiltThreshold = pc.ReadInteger(ptz, S("Tilt Threshold"), FPTZTiltThreshold);
    FPTZTiltInvert = pc.ReadBool(ptz, S("Tilt Invert"), FPTZTiltInvert);
    FPTZZoomDir = enumOr(pc.ReadInteger(ptz, S("Zoom Dir"), FPTZZoomDir), FPTZZoomDir);
    FPTZZoomSense = pc.ReadInteger(ptz, S("Zoom Sense"), FPTZZoomSense);
    FPTZZoomThreshold = pc.ReadInteger(ptz, S("Zoom Threshold"), FPTZZoomThreshold);
    FPTZZoomInvert = pc.ReadBool(ptz, S("Zoom Invert"), FPTZZoomInvert);
    // [User Interface]
    const QString ui = S("User Interface");
    FMouseWheelSensitivity = me.ReadInteger(ui, S("MouseWheelSensitivity"), FMouseWheelSensitivity);
    // A missing key gives "en" and not the current language, and the setter also replaces the
    // selected language.
    SetDefaultLanguage(me.ReadString(ui, S("Language"), S("en")));
    FUseUnicodeIn3DViewer = me.ReadBool(ui, S("Use Unicode In 3D Viewer"), FUseUnicodeIn3DViewer);
    FSpeedInKMH = me.ReadBool(ui, S("Speed in km/h"), FSpeedInKMH);
    FTouchScreenMode = pc.ReadBool(ui, S("Touch Screen Mode"), FTouchScreenMode);
    FMediaSkipSize = me.ReadInteger(ui, S("Media Skip Size"), FMediaSkipSize);
    FActivityBeginEndTimes = me.ReadBool(ui, S("ActivityBeginTimes"), FActivityBeginEndTimes);
    FAssignFakeNames = co.ReadBool(ui, S("Assign fake names"), FAssignFakeNames);
    // [Visibility]
    FDefaultTransponderToString = enumOr(me.ReadInteger(S("Visibility"), S("TransponderToString"), FDefaultTransponderToString),
                                         FDefaultTransponderToString);
    // [Stats]
    FStatsWebAddress = co.ReadString(S("Stats"), S("WebAddress"), FStatsWebAddress);
    FStatsUsername = co.ReadString(S("Stats"), S("Username"), FStatsUsername);
    // One function serves both directions, so this relies on OlderPasswordForm undoing itself. The
    // default is therefore passed in stored form: for a missing key the outer call turns it back
    // into the current password.
    FStatsPassword = OlderPasswordForm(co.ReadString(S("Stats"), S("Password"), OlderPasswordForm(FStatsPassword)));
    SetStatsFilesDir(co.ReadString(S("Stats"), S("FileDirectory"), FStatsFilesDir));
    // [StatsLive]
    FStatsLiveAddress = co.ReadString(S("StatsLive"), S("Address"), FStatsLiveAddress);
    FStatsLivePort = co.ReadInteger(S("StatsLive"), S("PortNumber"), FStatsLivePort);
    FStatsLiveUsername = co.ReadString(S("StatsLive"), S("Username"), FStatsLiveUsername);
    FStatsLivePassword = readStoredPassword(co, S("StatsLive"), S("Password"), FStatsLivePassword);
    FStatsLiveScheduleFile = pc.ReadString(S("StatsLive"), S("Schedule"), FStatsLiveScheduleFile);
    FStatsLiveUseUnicode = co.ReadBool(S("StatsLive"), S("Use unicode"), FStatsLiveUseUnicode);
    // [Proxy]
    FProxyServer = co.ReadString(S("Proxy"), S("Server"), FProxyServer);
    FProxyPort = co.ReadInteger(S("Proxy"), S("Port"), FProxyPort);
    FProxyUsername = co.ReadString(S("Proxy"), S("User"), FProxyUsername);
    FProxyPassword = readStoredPassword(co, S("Proxy"), S("Password"), FProxyPassword);
    // [Database]
    FCheckAnalyzeDefinitions = co.ReadBool(S("Database"), S("Check analyze definitions"), true);
    // [Time On Ice]
    FTimeOnIceClockUrl = pc.ReadString(S("Time On Ice"), S("ClockUrl"), FTimeOnIceClockUrl);
    FTimeOnIceALGEDevice = pc.ReadBool(S("Time On Ice"), S("IsALGEDevice"), FTimeOnIceALGEDevice);
    FTimeOnIcePeriodDurationInSec = static_cast<std::uint32_t>(
        pc.ReadInteger(S("Time On Ice"), S("Period Duration In Sec"), static_cast<int>(FTimeOnIcePeriodDurationInSec)));
    // [Export Fields]
    const int fields = me.ReadInteger(S("Export Fields"), S("Count"), 0);
    for (int i = 0; i < fields; ++i)
        FCSVExportSelectedFields << me.ReadString(S("Export Fields"), S("Number") + QString::number(i), {});
    // [CSV export]
    FCSVSeperator = me.ReadString(S("CSV export"), S("Seperator"), FCSVSeperator);
    FCSVFrequency = me.ReadInteger(S("CSV export"), S("Frequency"), FCSVFrequency);
    // [EventTimes]
    FEventTimeBeforeInMS = me.ReadInteger(S("EventTimes"), S("Time before"), FEventTimeBeforeInMS);
    FEventTimeAfterInMS = me.ReadInteger(S("EventTimes"), S("Time after"), FEventTimeAfterInMS);
    const int events = me.ReadInteger(S("EventTimes"), S("Event Count"), 0);
    for (int i = 0; i < events; ++i) {
        // Each event has a section of its own, numbered from 0: EventTimes0, EventTimes1 and so
        // on. The plain EventTimes section holds the general times and the count.
        const QString sec = S("EventTimes") + QString::number(i);
        FEventTimes.push_back({me.ReadString(sec, S("Description"), {}), me.ReadInteger(sec, S("Time before"), 0),
                               me.ReadInteger(sec, S("Time after"), 0)});
    }
    // [Piero], [BeyondSport]
    FPieroEnabled = pc.ReadBool(S("Piero"), S("Enabled"), FPieroEnabled);
    FPieroMachineAddres = pc.ReadString(S("Piero"), S("Hostname"), FPieroMachineAddres);
    FPieroServerPort = pc.ReadInteger(S("Piero"), S("ServerPort"), FPieroServerPort);
    FPieroClientPort = pc.ReadInteger(S("Piero"), S("ClientPort"), FPieroClientPort);
    FBeyondSportEnabled = pc.ReadBool(S("BeyondSport"), S("Enabled"), FBeyondSportEnabled);
    FBeyondSportPort = pc.ReadInteger(S("BeyondSport"), S("Port"), FBeyondSportPort);
    FBeyondSportAddress = pc.ReadString(S("BeyondSport"), S("Address"), FBeyondSportAddress);
    // [Weather]: a key that does not decipher is clear text of older data.
    FOpenWeatherMapsLocation = co.ReadString(S("Weather"), S("Location"), FOpenWeatherMapsLocation);
    FOpenWeatherMapsEnabled = co.ReadBool(S("Weather"), S("Enabled"), FOpenWeatherMapsEnabled);
    if (co.Find(S("Weather"), S("APIKey"))) {
        const QString raw = co.ReadString(S("Weather"), S("APIKey"), {});
        const QString plain = DecriptPassword(raw);
        FOpenWeatherMapsAPIKey = plain.isEmpty() ? raw : plain;
    }
    // [PowerBI], [GameOn]
    FPowerBIAuthUrl = co.ReadString(S("PowerBI"), S("AuthUrl"), {});
    FPowerBIGroupID = co.ReadString(S("PowerBI"), S("GroupID"), {});
    FPowerBIDatasetID = co.ReadString(S("PowerBI"), S("DatasetID"), {});
    FGameOnHTTPBaseURL = pc.ReadString(S("GameOn"), S("BaseURL"), {});
}

// The counterpart of readKeys, to be changed along with it: a new setting needs a line in both,
// with the same scope, section and key. It only fills the three views; SaveToDatabase then stores
// them.
void TyufClientConfig::writeKeys(TyufdbSettings& pc, TyufdbSettings& co, TyufdbSettings& me)
{
    auto S = [](const char* s) { return QString::fromLatin1(s); };

    co.WriteInteger(S("General"), S("Default Sporttype"), FSport);
    pc.WriteBool(S("General"), S("Check Server Running"), FCheckServerRunning);
    co.WriteInteger(S("General"), S("NameRepresenting"), FNameRepresenting);
    pc.WriteBool(S("General"), S("Is Main Client"), FIsMainClient);
    pc.WriteBool(S("General"), S("Can Record"), FCanrecord);
    pc.WriteString(S("General"), S("Agility HTML File"), FAgilityHTMLFile);
    // The folder fields are written as they are held, not as their getters resolve them, so
    // relative paths are not turned into absolute ones by a save.
    pc.WriteString(S("General"), S("BallPostProcessingPath"), FBallPostProcessingPath);
    pc.WriteString(S("General"), S("BallPostProcessingTool"), FBallPostProcessingTool);
    pc.WriteString(S("Server"), S("Address"), FServerAddress);
    pc.WriteString(S("Server"), S("Port"), FServerPort);
    pc.WriteBool(S("Server"), S("AutoConnect"), FServerAutoConnect);
    pc.WriteString(S("Dataset"), S("Directory"), FDatasetDir);
    pc.WriteString(S("Dataset"), S("ReportsDir"), FReportsDir);
    co.WriteBool(S("Dataset"), S("CreateSubDirs"), FDataSetDirCreateSub);
    co.WriteString(S("DataSet"), S("SubDirFormat"), FDataSetDirSubFormat);
    pc.WriteString(S("Field"), S("Default"), FDefaultField);
    pc.WriteString(S("Files"), S("FieldDir"), FFieldDir);
    pc.WriteString(S("Files"), S("VideoDir"), FVideoDir);
    pc.WriteInteger(S("Files"), S("CopyVideofileOnAttach"), FCopyVideoFileOnAttach);
    const QString ptz = S("PTZ Controller");
    pc.WriteInteger(ptz, S("Pan Dir"), FPTZPanDir);
    pc.WriteInteger(ptz, S("Pan Sense"), FPTZPanSense);
    pc.WriteInteger(ptz, S("Pan Threshold"), FPTZPanThreshold);
    pc.WriteBool(ptz, S("Pan Invert"), FPTZPanInvert);
    pc.WriteInteger(ptz, S("Tilt Dir"), FPTZTiltDir);
    pc.WriteInteger(ptz, S("Tilt Sense"), FPTZTiltSense);
    pc.WriteInteger(ptz, S("Tilt Threshold"), FPTZTiltThreshold);
    pc.WriteBool(ptz, S("Tilt Invert"), FPTZTiltInvert);
    pc.WriteInteger(ptz, S("Zoom Dir"), FPTZZoomDir);
    pc.WriteInteger(ptz, S("Zoom Sense"), FPTZZoomSense);
    pc.WriteInteger(ptz, S("Zoom Threshold"), FPTZZoomThreshold);
    pc.WriteBool(ptz, S("Zoom Invert"), FPTZZoomInvert);
    const QString ui = S("User Interface");
    me.WriteInteger(ui, S("MouseWheelSensitivity"), FMouseWheelSensitivity);
    // Only the default language is stored; a different language selected for the session is not.
    me.WriteString(ui, S("Language"), FDefaultLanguage);
    me.WriteBool(ui, S("Use Unicode In 3D Viewer"), FUseUnicodeIn3DViewer);
    me.WriteBool(ui, S("Speed in km/h"), FSpeedInKMH);
    pc.WriteBool(ui, S("Touch Screen Mode"), FTouchScreenMode);
    me.WriteInteger(ui, S("Media Skip Size"), FMediaSkipSize);
    me.WriteBool(ui, S("ActivityBeginTimes"), FActivityBeginEndTimes);
    co.WriteBool(ui, S("Assign fake names"), FAssignFakeNames);
    me.WriteInteger(S("Visibility"), S("TransponderToString"), FDefaultTransponderToString);
    co.WriteString(S("Stats"), S("WebAddress"), FStatsWebAddress);
    co.WriteString(S("Stats"), S("Username"), FStatsUsername);
    co.WriteString(S("Stats"), S("Password"), OlderPasswordForm(FStatsPassword));
    co.WriteString(S("Stats"), S("FileDirectory"), FStatsFilesDir);
    co.WriteString(S("StatsLive"), S("Address"), FStatsLiveAddress);
    co.WriteInteger(S("StatsLive"), S("PortNumber"), FStatsLivePort);
    co.WriteString(S("StatsLive"), S("Username"), FStatsLiveUsername);
    co.WriteString(S("StatsLive"), S("Password"), EncriptPassword(FStatsLivePassword));
    pc.WriteString(S("StatsLive"), S("Schedule"), FStatsLiveScheduleFile);
    co.WriteBool(S("StatsLive"), S("Use unicode"), FStatsLiveUseUnicode);
    co.WriteString(S("Proxy"), S("Server"), FProxyServer);
    co.WriteInteger(S("Proxy"), S("Port"), FProxyPort);
    co.WriteString(S("Proxy"), S("User"), FProxyUsername);
    co.WriteString(S("Proxy"), S("Password"), EncriptPassword(FProxyPassword));
    pc.WriteString(S("Time On Ice"), S("ClockUrl"), FTimeOnIceClockUrl);
    pc.WriteBool(S("Time On Ice"), S("IsALGEDevice"), FTimeOnIceALGEDevice);
    pc.WriteInteger(S("Time On Ice"), S("Period Duration In Sec"), static_cast<int>(FTimeOnIcePeriodDurationInSec));
    // The count decides how many entries are read back, so entries with higher numbers left from a
    // longer list do no harm. The events below work in the same way.
    me.WriteInteger(S("Export Fields"), S("Count"), static_cast<int>(FCSVExportSelectedFields.size()));
    for (int i = 0; i < FCSVExportSelectedFields.size(); ++i)
        me.WriteString(S("Export Fields"), S("Number") + QString::number(i), FCSVExportSelectedFields[i]);
    me.WriteString(S("CSV export"), S("Seperator"), FCSVSeperator);
    me.WriteInteger(S("CSV export"), S("Frequency"), FCSVFrequency);
    me.WriteInteger(S("EventTimes"), S("Time before"), FEventTimeBeforeInMS);
    me.WriteInteger(S("EventTimes"), S("Time after"), FEventTimeAfterInMS);
    me.WriteInteger(S("EventTimes"), S("Event Count"), static_cast<int>(FEventTimes.size()));
    for (std::size_t i = 0; i < FEventTimes.size(); ++i) {
        const QString sec = S("EventTimes") + QString::number(i);
        me.WriteString(sec, S("Description"), FEventTimes[i].Description);
        me.WriteInteger(sec, S("Time before"), FEventTimes[i].TimeBeforeInMS);
        me.WriteInteger(sec, S("Time after"), FEventTimes[i].TimeAfterInMS);
    }
    pc.WriteBool(S("Piero"), S("Enabled"), FPieroEnabled);
    pc.WriteString(S("Piero"), S("Hostname"), FPieroMachineAddres);
    pc.WriteInteger(S("Piero"), S("ServerPort"), FPieroServerPort);
    pc.WriteInteger(S("Piero"), S("ClientPort"), FPieroClientPort);
    pc.WriteBool(S("BeyondSport"), S("Enabled"), FBeyondSportEnabled);
    pc.WriteInteger(S("BeyondSport"), S("Port"), FBeyondSportPort);
    pc.WriteString(S("BeyondSport"), S("Address"), FBeyondSportAddress);
    co.WriteString(S("Weather"), S("Location"), FOpenWeatherMapsLocation);
    co.WriteBool(S("Weather"), S("Enabled"), FOpenWeatherMapsEnabled);
    co.WriteString(S("Weather"), S("APIKey"), EncriptPassword(FOpenWeatherMapsAPIKey));
    co.WriteString(S("PowerBI"), S("AuthUrl"), FPowerBIAuthUrl);
    co.WriteString(S("PowerBI"), S("GroupID"), FPowerBIGroupID);
    co.WriteString(S("PowerBI"), S("DatasetID"), FPowerBIDatasetID);
    pc.WriteString(S("GameOn"), S("BaseURL"), FGameOnHTTPBaseURL);
}

// ---- the program-wide object ------------------------------------------------------------------

namespace {
std::mutex gClientLock;
std::unique_ptr<TyufClientConfig> gClient;

// Runs when the application object goes: the configuration's database connection must close
// while Qt's SQL layer still exists.
void destroyGlobalClientConfig()
{
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the lock is
    // released first and the configuration is destroyed after that. Closing the database thus does
    // not hold up other threads at the lock, nor deadlock if the teardown calls ClientConfig().
    std::unique_ptr<TyufClientConfig> old;
    std::lock_guard guard(gClientLock);
    old = std::move(gClient);
}
} // namespace

TyufClientConfig& ClientConfig()
{
    // The lock covers the creation and the lookup, so two threads cannot build two objects. It
    // does not cover later use of the returned reference, which also ends its life when
    // destroyGlobalClientConfig runs.
    std::lock_guard guard(gClientLock);
    if (!gClient) {
        gClient = std::make_unique<TyufClientConfig>();
        // The routine can be tied to the application object only if that exists by now. When the
        // first call comes earlier, the configuration instead lives until the program's static
        // objects are destroyed.
        if (QCoreApplication::instance())
            qAddPostRoutine(destroyGlobalClientConfig);
    }
    return *gClient;
}

TyufClientConfig& gConfig()
{
    return ClientConfig();
}

} // namespace yuf
