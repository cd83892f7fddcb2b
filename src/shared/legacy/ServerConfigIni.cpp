/*
 * Carries the settings of an older server ini file into a TyufServerConfig. ReadFromIni works on
 * its own copy of the document: it first moves keys out of retired sections and saves the file,
 * then fills a temporary settings view that the configuration's ReadSettings reads. After that it
 * sets a few values directly and has LoadCameras read the cameras from the same copy. Passwords
 * are decoded from their older forms and re-encoded by stored() before they enter the view.
 * InstallServerConfigExtensions hooks this reader and the camera list type into the
 * configuration's services.
 */
#include "shared/legacy/ServerConfigIni.h"

#include "shared/camera/CameraSettings.h"
#include "shared/clientconfig/OlderPasswordForm.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Settings.h"
#include "shared/ini/IniFile.h"
#include "shared/log/Logger.h"
#include "shared/util/NumberText.h"
#include "shared/util/StoredPassword.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace yuf {

namespace {

const QString sGeneral = QStringLiteral("General");
const QString sControl = QStringLiteral("Control");
const QString sFiles = QStringLiteral("Files");
const QString sGameOn = QStringLiteral("GameOn");
const QString sNokia = QStringLiteral("Nokia");
const QString sJEP = QStringLiteral("JEP");
const QString sServer = QStringLiteral("Server");
// A password value with this text means "use the caller's default" in ReadPassword, in both file
// versions.
const QString cPlaceholder = QStringLiteral("******");

// The section number counts from 1 in these three helpers, so the loops over them run from 1 up to
// and including the count.
QString fieldSection(int n) { return QStringLiteral("Field %1").arg(n); }
QString btsSection(int n) { return QStringLiteral("BallTracking server %1").arg(n); }
QString powerSection(int n) { return QStringLiteral("Power control %1").arg(n); }

// Callers log and then carry on with a fallback or return, so one bad entry does not stop the rest
// of the file from being read.
void logProblem(const QString& what)
{
    Logger().error(QStringLiteral("TyufServerConfigHelper: %1").arg(what));
}

// The stored-password form of a password for the settings view ("" stays empty).
QString stored(const QString& plain)
{
    if (plain.isEmpty())
        return EncriptPassword(QString());
    // EncriptPassword can raise EyufPasswordText. It is caught here so that one unusable password
    // becomes an empty one and the other settings are still read.
    try {
        return EncriptPassword(plain);
    } catch (const EyufPasswordText&) {
        logProblem(QStringLiteral("a password of the older file is not text and is dropped"));
        return EncriptPassword(QString());
    }
}

// Case is ignored to match the lookup rules of IniFile. Callers pass the prefix with its trailing
// blank, so "Field 3" matches "Field " but "Fields" does not.
bool isSection(const QString& name, const QString& prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive);
}

// Keys copied from the file into the settings view as they are, except those handled on their own.
bool isPasswordKey(const QString& section, const QString& key)
{
    // Entries are "section|key" in lower case, since the lookup lowers both parts first. An entry
    // with a capital letter would not be found.
    static const QSet<QString> keys = {
        QStringLiteral("gameon|password"),
        QStringLiteral("files|gameondirpassword"),
        QStringLiteral("nokia|password"),
        QStringLiteral("general|recording server unc password"),
        QStringLiteral("control|balltracking pp location password"),
    };
    const QString s = section.toLower();
    const QString k = key.toLower();
    if (keys.contains(s + QLatin1Char('|') + k))
        return true;
    if (isSection(s, QStringLiteral("field ")) && k == QLatin1String("zxy password"))
        return true;
    if (isSection(s, QStringLiteral("balltracking server ")) && k == QLatin1String("lpp password"))
        return true;
    if (isSection(s, QStringLiteral("power control ")) && (k == QLatin1String("admin password") || k == QLatin1String("user password")))
        return true;
    return false;
}

// Copies the key lines of a file section into a view section (the first line of a name wins).
void copySection(const IniFile& ini, const QString& from, TyufdbSettings& view, const QString& to)
{
    // Names are lowered before they are remembered, so "Port" followed by "PORT" writes only the
    // first value, as a lookup in IniFile would return it.
    QSet<QString> seen;
    for (const auto& [key, value] : ini.readSectionValues(from)) {
        if (seen.contains(key.toLower()) || isPasswordKey(from, key))
            continue;
        seen.insert(key.toLower());
        view.WriteString(to, key, value);
    }
}

} // namespace

// ---- passwords and numbers ----------------------------------------------------------------------

QString TyufServerConfigHelper::ReadPassword(const IniFile& aIni, const QString& aSection, const QString& aKey,
                                             const QString& aDefault, std::int32_t v)
{
    // The form depends on v, the file's "Server IniFile Version": at 0 or below the text goes
    // straight through OlderPasswordForm, above 0 it is Base64 around that form. A missing key and
    // an empty value are kept apart, which is why existence is asked first.
    const bool exists = aIni.valueExists(aSection, aKey);
    if (v <= 0) {
        // A missing key is treated as the placeholder, so both give aDefault.
        const QString text = exists ? aIni.readString(aSection, aKey) : cPlaceholder;
        if (text == cPlaceholder)
            return aDefault;
        return OlderPasswordForm(text);
    }
    // For a missing key the default is put into the stored form, so that it passes through the
    // same decoding below as a value from the file.
    const QString text = exists ? aIni.readString(aSection, aKey)
                                : QString::fromLatin1(OlderPasswordForm(aDefault).toUtf8().toBase64());
    if (text.isEmpty())
        return {};
    // This test must come before the decoding: "*" is no Base64 character, so the placeholder
    // would otherwise be logged as an error and give an empty password.
    if (text == cPlaceholder)
        return aDefault;
    // Decoding stops at the first invalid character instead of skipping it, so damaged text gives
    // an empty password and a log entry, not a wrong password.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        logProblem(QStringLiteral("[%1] %2 is no Base64 text; the password is left empty").arg(aSection, aKey));
        return {};
    }
    return OlderPasswordForm(QString::fromUtf8(*decoded));
}

// Reads a number that may have been written with a decimal comma. Missing, blank or unreadable
// text gives aDefault.
double TyufServerConfigHelper::ReadCameraFloat(const IniFile& aIni, const QString& aSection, const QString& aKey,
                                               double aDefault)
{
    const QString text = aIni.readString(aSection, aKey).trimmed();
    if (text.isEmpty())
        return aDefault;
    if (const auto v = TextToFloat(text))
        return *v;
    // The comma is tried only when the text holds no point: "1,5" is retried as "1.5", while
    // "1.234,5" is left alone because its separators are ambiguous, and gives the default.
    if (!text.contains(QLatin1Char('.'))) {
        QString other = text;
        other.replace(QLatin1Char(','), QLatin1Char('.'));
        if (const auto v = TextToFloat(other))
            return *v;
    }
    return aDefault;
}

// ---- the whole file -----------------------------------------------------------------------------

void TyufServerConfigHelper::ReadFromIni(const IniFile& anIniFile)
{
    TyufServerConfig& c = FConfig;
    // The moves below change the document, so they are made on a copy and the caller's object
    // stays as it is. A document with a file name is loaded again from disk, so changes held only
    // in its memory are not seen; one without a name is copied through its text.
    IniFile f;
    if (!anIniFile.fileName().isEmpty())
        f.load(anIniFile.fileName());
    else
        f.setText(anIniFile.text());
    // Taken before save(), which replaces the file and with it the modification time.
    const QDateTime modified = QFileInfo(f.fileName()).lastModified();
    bool moved = false;

    // 2-3. Password form, listen port and data protocol of the pitches.
    const int v = f.readInteger(sGeneral, QStringLiteral("Server IniFile Version"), 0);
    int dataProtocol = dtpMiddleDataFormat;
    int udpPort = 70;
    // A port in [JEP] wins over the one in [General] and is written there, so the next read takes
    // the else branch. With [JEP] Port=80 this run gets port 80 and keeps the default data
    // protocol, since that is looked up only in the else branch.
    if (f.valueExists(sJEP, QStringLiteral("Port"))) {
        udpPort = f.readInteger(sJEP, QStringLiteral("Port"), 70);
        f.writeInteger(sGeneral, QStringLiteral("UDP Listen Port"), udpPort);
        f.deleteKey(sJEP, QStringLiteral("Port"));
        moved = true;
    } else {
        udpPort = f.readInteger(sGeneral, QStringLiteral("UDP Listen Port"), 70);
        dataProtocol = f.readInteger(sGeneral, QStringLiteral("JEP Data protocol"), dtpMiddleDataFormat);
    }
    if (udpPort == 0)
        udpPort = 70;
    // The section goes with whatever lines it still holds, so the port has to be read out before
    // this point.
    if (f.sectionExists(sJEP)) {
        f.eraseSection(sJEP);
        moved = true;
    }

    // 4. The desktop-client server port.
    const int currentPort = c.ServerPort().toInt();
    int serverPort = currentPort;
    // Same move as for [JEP]: the old key wins, is written to [General], and its section is then
    // erased. Without either key the configuration's current port stays, and 0 becomes 2378.
    if (f.valueExists(sServer, QStringLiteral("Port"))) {
        serverPort = f.readInteger(sServer, QStringLiteral("Port"), currentPort);
        f.writeInteger(sGeneral, QStringLiteral("TCP Server Port"), serverPort);
        f.deleteKey(sServer, QStringLiteral("Port"));
        moved = true;
    } else {
        serverPort = f.readInteger(sGeneral, QStringLiteral("TCP Server Port"), currentPort);
    }
    if (serverPort == 0)
        serverPort = 2378;
    if (f.sectionExists(sServer)) {
        f.eraseSection(sServer);
        moved = true;
    }

    // 13. The single ball-tracking server of older files (its keys leave the file).
    const bool olderServer = f.readBool(sControl, QStringLiteral("Balltracking Enabled"), false);
    const QString olderIP = f.readString(sControl, QStringLiteral("Balltracking server IP"));
    const int olderPort = f.readInteger(sControl, QStringLiteral("Balltracking server Port"), 0);
    const bool olderRecord = f.readBool(sControl, QStringLiteral("Balltracking Record Ball Data"), false);
    if (olderServer) {
        for (const char* key : {"Balltracking Enabled", "Balltracking server IP", "Balltracking server Port",
                                "Balltracking Record Ball Data"})
            f.deleteKey(sControl, QLatin1String(key));
        moved = true;
    }

    // The file with the moves applied, under its old modification time.
    if (moved && !f.fileName().isEmpty()) {
        f.setAccess(IniFile::Access::OwnerOnly); // it holds passwords and connection strings
        f.save();
        QFile file(f.fileName());
        // A time that cannot be restored is only logged; the settings are read all the same.
        if (!modified.isValid() || !file.open(QIODevice::ReadOnly) ||
            !file.setFileTime(modified, QFileDevice::FileModificationTime))
            logProblem(QStringLiteral("the modification time of %1 could not be kept").arg(f.fileName()));
    }

    // The values of the file in a settings view of their own (never saved), read by the
    // configuration's own reader; the older defaults and password forms are put in first.
    TyufdbSettings view(&c.Database(), stServerPC, 0, c.ComputerName());
    const QStringList sections = f.sections();
    const int btsCount = f.readInteger(sGeneral, QStringLiteral("BallTrackingServers"), 0);
    // The older server takes number 1 in the view, which pushes the numbered servers up by one.
    const int shift = olderServer ? 1 : 0;
    for (const QString& s : sections) {
        // Ball-tracking sections are copied later under their shifted numbers; copying them here
        // as well would mix the keys of two servers in one section.
        if (isSection(s, QStringLiteral("Dome ")) || isSection(s, QStringLiteral("BallTracking server ")))
            continue;
        copySection(f, s, view, s);
    }
    // Written after the copy so that it replaces the file's raw value, with the fallback for 0
    // already applied.
    view.WriteInteger(sGeneral, QStringLiteral("TCP Server Port"), serverPort);
    view.WriteBool(sGeneral, QStringLiteral("Field selection required"),
                   f.readBool(sGeneral, QStringLiteral("Field selection required"), false));
    // The camera list is read from the file below; the configuration's reader leaves it alone.
    view.WriteInteger(sGeneral, QStringLiteral("Camera count"), c.CamCount());

    // 6. GameOn.
    bool gameOnEnabled = false;
    // A [GameOn] section has been copied already, so only its password needs converting. Without
    // one the values come from [Files], and a non-empty host counts as enabled. The result also
    // serves as default for the pitches below.
    if (f.sectionExists(sGameOn)) {
        gameOnEnabled = f.readBool(sGameOn, QStringLiteral("Enabled"), false);
        view.WriteString(sGameOn, QStringLiteral("Password"),
                         stored(ReadPassword(f, sGameOn, QStringLiteral("Password"), {}, v)));
    } else {
        const QString host = f.readString(sFiles, QStringLiteral("GameOnHost"), c.GameonHost());
        view.WriteString(sGameOn, QStringLiteral("Directory"), f.readString(sFiles, QStringLiteral("GameOnDir"), c.GameOnDir()));
        view.WriteString(sGameOn, QStringLiteral("Username"), f.readString(sFiles, QStringLiteral("GameOnDirUsername")));
        view.WriteString(sGameOn, QStringLiteral("Password"),
                         stored(ReadPassword(f, sFiles, QStringLiteral("GameOnDirPassword"), {}, v)));
        view.WriteString(sGameOn, QStringLiteral("Host"), host);
        gameOnEnabled = !host.isEmpty();
    }
    view.WriteBool(sGameOn, QStringLiteral("Enabled"), gameOnEnabled);

    // 7-8. Passwords of [Nokia] and the recording server.
    view.WriteString(sNokia, QStringLiteral("Password"),
                     stored(ReadPassword(f, sNokia, QStringLiteral("Password"), c.NokiaPassword(), v)));
    view.WriteString(sGeneral, QStringLiteral("Recording Server UNC Password"),
                     stored(ReadPassword(f, sGeneral, QStringLiteral("Recording Server UNC Password"), {}, v)));

    // 12-14. Ball-tracking servers: the older single server first, the numbered ones after it.
    {
        // This password is plain Base64 whatever the file version, so ReadPassword is not used.
        // Text that does not decode gives an empty password.
        const QString b64 = f.readString(sControl, QStringLiteral("BallTracking PP Location Password"));
        const auto decoded = QByteArray::fromBase64Encoding(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        view.WriteString(sControl, QStringLiteral("BallTracking PP Location Password"),
                         stored(decoded ? QString::fromUtf8(*decoded) : QString()));
    }
    if (olderServer) {
        const QString s = btsSection(1);
        view.WriteInteger(s, QStringLiteral("ID"), 1);
        view.WriteString(s, QStringLiteral("Description"), QStringLiteral("Balltracking server"));
        view.WriteString(s, QStringLiteral("IP Address"), olderIP);
        view.WriteInteger(s, QStringLiteral("PortNr"), olderPort);
        view.WriteBool(s, QStringLiteral("Record balldata"), olderRecord);
    }
    // With the older server and a count of 2, file sections 1 and 2 become view sections 2 and 3,
    // and the count written is 3. A missing section is skipped without renumbering those after it.
    for (int n = 1; n <= btsCount; ++n) {
        const QString s = btsSection(n);
        if (!f.sectionExists(s))
            continue;
        copySection(f, s, view, btsSection(n + shift));
        view.WriteString(btsSection(n + shift), QStringLiteral("LPP Password"),
                         stored(ReadPassword(f, s, QStringLiteral("LPP Password"), {}, v)));
    }
    view.WriteInteger(sGeneral, QStringLiteral("BallTrackingServers"), btsCount + shift);

    // 15. Pitches: the older defaults, passwords and the older server's ID.
    const bool storeLiveData = f.readBool(sFiles, QStringLiteral("Store Livedata"), false);
    const int fieldCount = f.readInteger(sGeneral, QStringLiteral("Fieldcount"), 0);
    for (int n = 1; n <= fieldCount; ++n) {
        const QString s = fieldSection(n);
        if (!f.sectionExists(s))
            continue;
        // Keys present in the pitch's own section were copied above; these defaults fill in just
        // the missing ones, from the file-wide values gathered earlier.
        if (!f.valueExists(s, QStringLiteral("StoreLiveData")))
            view.WriteBool(s, QStringLiteral("StoreLiveData"), storeLiveData);
        if (!f.valueExists(s, QStringLiteral("GameOnEnabled")))
            view.WriteBool(s, QStringLiteral("GameOnEnabled"), gameOnEnabled);
        if (!f.valueExists(s, QStringLiteral("UDP Listen Port")))
            view.WriteInteger(s, QStringLiteral("UDP Listen Port"), udpPort);
        if (!f.valueExists(s, QStringLiteral("JEP Data Protocol")))
            view.WriteInteger(s, QStringLiteral("JEP Data Protocol"), dataProtocol);
        // Stored without Base64 in either version, so it goes through OlderPasswordForm directly.
        const QString zxy = f.readString(s, QStringLiteral("ZXY Password"));
        view.WriteString(s, QStringLiteral("ZXY Password"), stored(zxy.isEmpty() ? QString() : OlderPasswordForm(zxy)));
        // The older server has ID 1 and must be added to each pitch's list: "2;3" becomes "1;2;3",
        // and a blank list becomes "1".
        if (olderServer) {
            const QString list = f.readString(s, QStringLiteral("Enabled balltracking servers"));
            view.WriteString(s, QStringLiteral("Enabled balltracking servers"),
                             list.trimmed().isEmpty() ? QStringLiteral("1") : QStringLiteral("1;") + list);
        }
    }

    // 17. Power switches.
    const int powerCount = f.readInteger(sGeneral, QStringLiteral("Power Control count"), 0);
    for (int n = 1; n <= powerCount; ++n) {
        const QString s = powerSection(n);
        if (!f.sectionExists(s))
            continue;
        view.WriteString(s, QStringLiteral("Admin Password"), stored(ReadPassword(f, s, QStringLiteral("Admin Password"), {}, v)));
        view.WriteString(s, QStringLiteral("User password"), stored(ReadPassword(f, s, QStringLiteral("user password"), {}, v)));
    }

    // The view has to be complete by now. The setters that follow come after this call so that
    // their values replace what it read.
    c.ReadSettings(view, nullptr);

    // What the older file holds in other places or with other defaults.
    c.SetYufFileLocation(f.readString(sGeneral, QStringLiteral("Yuf File Location")));
    c.SetJEPSavePath(f.readString(sControl, QStringLiteral("JEP Save path")));
    // The settings view above already put the file's value in unrounded, so the setter would take
    // it for unchanged: the older file's interval is rounded here, as the setter rounds it.
    c.SetStoreLiveDataInterval(TyufServerConfig::RoundedStoreLiveDataInterval(
        f.readInteger(sFiles, QStringLiteral("Store Livedata Interval"), c.StoreLiveDataInterval())));
    c.SetDefaultLanguage(f.readString(sGeneral, QStringLiteral("Default Language"), c.DefaultLanguage()));
    // The position values default to what the configuration holds. They must be set before
    // LoadCameras, which copies the interval and the offset into each camera.
    c.SetPositionSensitivity(f.readInteger(sGeneral, QStringLiteral("Position Sensitivity"), c.PositionSensitivity()));
    c.SetPositionIntervalIP(f.readInteger(sGeneral, QStringLiteral("Position Interval"), c.PositionIntervalIP()));
    c.SetMinMovementInMM(f.readInteger(sGeneral, QStringLiteral("Minimal movement"), c.MinMovementInMM()));
    c.SetPositionOffsetIP(f.readInteger(sGeneral, QStringLiteral("Position Offset IP"), c.PositionOffsetIP()));

    // 10. Cameras.
    LoadCameras(f.readInteger(sGeneral, QStringLiteral("Camera Count"), 0), &f);

    // Must stay last, because LoadCameras marks the configuration as modified when it rebuilds the
    // list.
    c.SetModified(false);
}

// ---- cameras ------------------------------------------------------------------------------------

void TyufServerConfigHelper::LoadCameras(std::int32_t aCamCount, const IniFile* aIni)
{
    // The cast succeeds only when the configuration holds a TyufCamerasSettings, the type that
    // InstallServerConfigExtensions supplies through CreateCameras. Otherwise the cameras are
    // skipped, with a log entry if there were some to read.
    auto* cameras = dynamic_cast<TyufCamerasSettings*>(FConfig.Cameras());
    if (!cameras) {
        if (aCamCount > 0)
            logProblem(QStringLiteral("no camera list to read %1 cameras into").arg(aCamCount));
        return;
    }
    // Only the number is compared: a list that already has this many cameras is kept and its
    // entries are not read again.
    if (cameras->Count() == aCamCount)
        return;
    // Declared outside the if because aIni may point to it until the end of the method.
    IniFile own;
    if (!aIni) {
        own.load(FConfig.IniFileName());
        aIni = &own;
    }
    const IniFile& f = *aIni;
    FConfig.SetModified(true);
    const int v = f.readInteger(sGeneral, QStringLiteral("Server IniFile Version"), 0);
    cameras->Clear();
    for (int n = 1; n <= aCamCount; ++n) {
        TyufCameraSetting& c = cameras->Add();
        // ReadCameraKeys fetches values through these callbacks, which lets this reader supply its
        // own number and password handling. They capture locals by reference and must not outlive
        // this call.
        TyufCameraKeyReader r;
        r.str = [&](const QString& sec, const QString& key, const QString& def) { return f.readString(sec, key, def); };
        r.integer = [&](const QString& sec, const QString& key, int def) { return f.readInteger(sec, key, def); };
        r.boolean = [&](const QString& sec, const QString& key, bool def) { return f.readBool(sec, key, def); };
        r.real = [&](const QString& sec, const QString& key, double def) { return ReadCameraFloat(f, sec, key, def); };
        r.password = [&](const QString& sec, const QString& key) { return ReadPassword(f, sec, key, {}, v); };
        // Older files keep the position timing of IP cameras in [General].
        r.positionTiming = false;
        ReadCameraKeys(c, n, r);
        // Each camera gets the shared timing of the configuration, since its own section is not
        // asked for it.
        c.SetPositionOffset(FConfig.PositionOffsetIP());
        c.SetPositionInterval(FConfig.PositionIntervalIP());
    }
}

// ---- wiring -------------------------------------------------------------------------------------

void ReadLegacyServerIni(TyufServerConfig& aConfig, const IniFile& anIniFile)
{
    TyufServerConfigHelper(aConfig).ReadFromIni(anIniFile);
}

void InstallServerConfigExtensions()
{
    // Starts from the services already installed and replaces two of them, so the others stay in
    // effect.
    TyufServerConfigServices s = ServerConfigServices();
    s.ReadLegacyIni = ReadLegacyServerIni;
    s.CreateCameras = [] { return std::make_unique<TyufCamerasSettings>(); };
    SetServerConfigServices(std::move(s));
}

} // namespace yuf
