/*
 * Keeps a list of connection strings in an ini file, with passwords passing through a replaceable
 * process-wide protector on the way in and out. The free password functions share one rewriting
 * helper that parses a string, changes its password entries and composes it again. Reading turns
 * stored passwords plain before strings are compared, so the string in use can be matched to a
 * list entry and marked current. Writing numbers the entries by position, so an id can change
 * between a write and the next read. The list owns its entries, and the pointers it hands out end
 * with them.
 */
#include "shared/db/ConnectionStrings.h"

#include "shared/db/ConnectionString.h"
#include "shared/db/DbLog.h"
#include "shared/ini/IniFile.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <stdexcept>

namespace yuf {

namespace {

const QString kProtectedPrefix = QStringLiteral("enc:");

// A function-local static is built on first use, so the mutex exists even when a protector is set
// during static initialisation of another unit.
QMutex& protectorMutex()
{
    static QMutex m;
    return m;
}
TyufPasswordProtector& protectorRef()
{
    static TyufPasswordProtector p;
    return p;
}
// Returns a copy taken under the lock, so the callbacks run with the mutex released and a
// protector replaced meanwhile does not affect a call in progress.
TyufPasswordProtector protector()
{
    QMutexLocker lock(&protectorMutex());
    return protectorRef();
}

// The key is matched without regard to letter case or surrounding blanks, so that a hand-edited
// ini file is recognised as well.
bool isPasswordKey(const QString& key) { return key.trimmed().compare(csPassword, Qt::CaseInsensitive) == 0; }

// Rewrites the password entries of a string with `change`; a string without one stays as it is.
QString rewritePassword(const QString& cs, const std::function<QString(const QString&)>& change)
{
    auto entries = ParseConnectionString(cs);
    bool any = false;
    for (auto& e : entries) {
        if (isPasswordKey(e.key)) {
            e.value = change(e.value);
            any = true;
        }
    }
    // Without a password entry the original text is returned, because composing it again could
    // change its spelling or quoting.
    return any ? ComposeConnectionString(entries) : cs;
}

} // namespace

void SetConnectionStringPasswordProtector(TyufPasswordProtector p)
{
    QMutexLocker lock(&protectorMutex());
    protectorRef() = std::move(p);
}

QString ProtectConnectionStringPassword(const QString& aConnectionString)
{
    const TyufPasswordProtector p = protector();
    return rewritePassword(aConnectionString, [&](const QString& pw) -> QString {
        // Leaving prefixed values alone makes the call repeatable: a second pass does not wrap
        // "enc:abc" again.
        if (pw.isEmpty() || pw.startsWith(kProtectedPrefix))
            return pw;
        if (!p.protect) {
            db::log(QStringLiteral("TyufDatabaseConnectionStrings.WriteToIniFile: no password protection "
                                   "available, the password is not stored"));
            // An empty result keeps the password entry but blanks its value, so the plain text
            // does not reach the caller's output. A protector that throws ends the same way below.
            return QString();
        }
        try {
            return kProtectedPrefix + p.protect(pw);
        } catch (const std::exception& e) {
            db::log(QStringLiteral("TyufDatabaseConnectionStrings.WriteToIniFile: the password is not stored: %1")
                        .arg(QString::fromUtf8(e.what())));
            return QString();
        }
    });
}

QString UnprotectConnectionStringPassword(const QString& aConnectionString)
{
    const TyufPasswordProtector p = protector();
    return rewritePassword(aConnectionString, [&](const QString& pw) -> QString {
        if (!pw.startsWith(kProtectedPrefix))
            return pw;
        // Only the part after the prefix goes to the protector: "enc:abc" is passed as "abc".
        // Without an unprotect function the password becomes empty, not the stored form.
        return p.unprotect ? p.unprotect(pw.mid(kProtectedPrefix.size())) : QString();
    });
}

QString BlankConnectionStringPassword(const QString& aConnectionString)
{
    return rewritePassword(aConnectionString, [](const QString&) { return QString(); });
}

bool ConnectionStringHasClearPassword(const QString& aConnectionString)
{
    const auto entries = ParseConnectionString(aConnectionString);
    return std::any_of(entries.cbegin(), entries.cend(), [](const ConnectionStringEntry& e) {
        return isPasswordKey(e.key) && !e.value.isEmpty() && !e.value.startsWith(kProtectedPrefix);
    });
}

TyufDatabaseConnectionStrings::TyufDatabaseConnectionStrings(const QString& aIniFilename)
    : iniFilename_(aIniFilename)
{
}

void TyufDatabaseConnectionStrings::ReadFromIni()
{
    connections_.clear();
    IniFile ini(iniFilename_);
    const auto lines = ini.readSectionValues("Databases");
    // Both this string and the list strings are unprotected before they are compared, so the match
    // does not depend on their stored forms.
    const QString inUse = UnprotectConnectionStringPassword(ini.readString("Database", "Connectionstring", QString()));
    // The present member value serves as the default, so a missing key leaves the setting
    // unchanged.
    enableSelectingDatabase_ = ini.readBool("Database", "EnableSelectingDatabase", enableSelectingDatabase_);
    requestPwd_ = ini.readBool("Database", "RequestPwd", requestPwd_);
    bool marked = false;
    // Sections are looked up by position in [Databases], not by the key found there;
    // WriteToIniFile numbers both from 1, which keeps them in step.
    for (int n = 1; n <= int(lines.size()); ++n) {
        const QString cs = UnprotectConnectionStringPassword(
            ini.readString("DBConnectionString_" + QString::number(n), "Connectionstring", QString()));
        auto* e = Add(n, lines[n - 1].second, cs);
        // Entries with identical strings are all marked here; CurrentConnection and
        // GetCurrentConnectionID then take the first.
        if (cs == inUse) {
            e->SetCurrentConnection(true);
            marked = true;
        }
    }
    if (connections_.empty()) {
        ReadFromDatabaseConnectionStrings();
    }
    // The older list is loaded without marks, so its entries are compared with the string in use
    // here.
    if (!marked) {
        for (auto& e : connections_) {
            if (e->ConnectionString() == inUse) {
                e->SetCurrentConnection(true);
                marked = true;
                break;
            }
        }
    }
    // A string in use that matches no entry gets its own, with the next free id. This also covers
    // an empty file, where the new entry has id 1 and an empty string.
    if (!marked)
        Add(0, "MyConnection", inUse)->SetCurrentConnection(true);
}

void TyufDatabaseConnectionStrings::ReadFromDatabaseConnectionStrings()
{
    connections_.clear();
    IniFile ini(iniFilename_);
    const auto lines = ini.readSectionValues("DatabaseConnectionStrings");
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString cs = UnprotectConnectionStringPassword(lines[i].second);
        QString provider, server, catalog, user, password;
        bool trusted = false;
        if (!ExtractConnectionString(cs, provider, server, catalog, user, password, trusted))
            continue;
        const QString description = provider.contains("Microsoft.ACE") || catalog.isEmpty()
                                        ? server
                                        : server + "\\" + catalog;
        // The id follows the line position, so skipped lines leave gaps: if the second of three
        // lines is skipped, the ids are 1 and 3.
        Add(i + 1, description, cs);
    }
}

void TyufDatabaseConnectionStrings::WriteToIniFile()
{
    IniFile ini(iniFilename_, IniFile::Access::OwnerOnly);
    // Erased first so that descriptions from a longer earlier list do not survive as extra
    // entries.
    ini.eraseSection("Databases");
    QStringList noted = ini.sections();
    for (int n = 1; n <= int(connections_.size()); ++n) {
        auto& e = connections_[n - 1];
        ini.writeString("Databases", QString::number(n), e->Description());
        // Blanking changes the entry itself, and it happens before the current string is written
        // below, so that one is blank too.
        if (requestPwd_)
            e->SetConnectionString(BlankConnectionStringPassword(e->ConnectionString()));
        const QString section = "DBConnectionString_" + QString::number(n);
        ini.writeString(section, "Connectionstring", ProtectConnectionStringPassword(e->ConnectionString()));
        // Runs backwards because removeAt shifts the later elements down; the indexes still to be
        // visited stay valid.
        for (int i = int(noted.size()) - 1; i >= 0; --i)
            if (noted[i].compare(section, Qt::CaseInsensitive) == 0)
                noted.removeAt(i);
    }
    // What is left in noted was not written in this pass. With three entries now and five before,
    // sections 4 and 5 are erased here.
    for (const QString& s : noted)
        if (s.contains("DBConnectionString_", Qt::CaseInsensitive))
            ini.eraseSection(s);
    ini.writeString("Database", "Connectionstring", ProtectConnectionStringPassword(CurrentConnection()));
    ini.writeBool("Database", "EnableSelectingDatabase", enableSelectingDatabase_);
    ini.writeBool("Database", "RequestPwd", requestPwd_);
    ini.save();
}

// A nonzero id is taken without a check for duplicates, and lookups return the first match. With
// ids 2 and 5 present, id 0 yields 6. The returned pointer stays valid while the list grows, since
// the vector holds pointers, but not after the entry is deleted or the list is read again.
TyufDatabaseConnectionString* TyufDatabaseConnectionStrings::Add(int anID, const QString& aDescription,
                                                                 const QString& aConnectionString)
{
    if (anID == 0) {
        int maxId = 0;
        for (const auto& e : connections_)
            maxId = std::max(maxId, e->ID());
        anID = maxId + 1;
    }
    connections_.push_back(std::make_unique<TyufDatabaseConnectionString>(anID, aDescription, aConnectionString));
    return connections_.back().get();
}

// Frees the first entry with this id; an unknown id changes nothing. Deleting the current entry
// marks no other, so CurrentConnection falls back to the first one left.
void TyufDatabaseConnectionStrings::Delete(int anID)
{
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if ((*it)->ID() == anID) {
            connections_.erase(it);
            return;
        }
    }
}

TyufDatabaseConnectionString* TyufDatabaseConnectionStrings::GetItem(int anIndex) const
{
    if (anIndex < 0 || anIndex >= int(connections_.size()))
        throw std::out_of_range("Argument out of range");
    return connections_[anIndex].get();
}

TyufDatabaseConnectionString* TyufDatabaseConnectionStrings::ConnectionByID(int anID) const
{
    for (const auto& e : connections_)
        if (e->ID() == anID)
            return e.get();
    return nullptr;
}

// The description must match exactly, including letter case; the first match wins and nullptr
// means none.
TyufDatabaseConnectionString* TyufDatabaseConnectionStrings::ConnectionByName(const QString& aDescription) const
{
    for (const auto& e : connections_)
        if (e->Description() == aDescription)
            return e.get();
    return nullptr;
}

QString TyufDatabaseConnectionStrings::CurrentConnection() const
{
    for (const auto& e : connections_)
        if (e->CurrentConnection())
            return e->ConnectionString();
    return connections_.empty() ? QString() : connections_.front()->ConnectionString();
}

// Returns 0 when no entry is marked. Unlike CurrentConnection it does not fall back to the first
// entry.
int TyufDatabaseConnectionStrings::GetCurrentConnectionID() const
{
    for (const auto& e : connections_)
        if (e->CurrentConnection())
            return e->ID();
    return 0;
}

// Clears the mark on the other entries in the same pass. An id that is not in the list leaves no
// entry marked.
void TyufDatabaseConnectionStrings::SetCurrentConnectionID(int value)
{
    for (auto& e : connections_)
        e->SetCurrentConnection(e->ID() == value);
}

// The file is ensured before the string is built, so an error there reaches the caller and no
// string is returned. The path is made absolute, so the string does not depend on the working
// directory.
QString CreateDefaultDatabase(const QString& folder)
{
    const QString path = QDir(folder).absoluteFilePath(cDefaultDatabaseFileName);
    db::EnsureSqliteDatabaseFile(path);
    return CreateConectionString(csAccessProvider, QDir::toNativeSeparators(path), QString(), QString(), QString(),
                                 false);
}

} // namespace yuf
