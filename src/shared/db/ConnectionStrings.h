#pragma once
// The list of named connection strings kept in the client ini file, and the default database.
//
// Ini layout: [Database] "Connectionstring" (the string in use), "EnableSelectingDatabase",
// "RequestPwd"; [Databases] "1", "2", ... (descriptions); ["DBConnectionString_" + n]
// "Connectionstring"; the older [DatabaseConnectionStrings] (one string per line) is read when
// [Databases] is empty.
//
// Passwords inside the strings never reach the file in the clear: with RequestPwd they are
// blanked (in the list as well); otherwise they are written in a protected form
// (Password="enc:...") through the password protector, and unprotected when read. A plain
// password found in a file is taken as it is and written protected the next time.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class TyufDatabaseConnectionString {
public:
    TyufDatabaseConnectionString(int anID, const QString& aDescription, const QString& aConnectionString)
        : connectionString_(aConnectionString), id_(anID), description_(aDescription)
    {
    }
    int ID() const { return id_; }
    void SetID(int v) { id_ = v; }
    QString Description() const { return description_; }
    void SetDescription(const QString& v) { description_ = v; }
    QString ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString& v) { connectionString_ = v; }
    bool CurrentConnection() const { return current_; }
    void SetCurrentConnection(bool v) { current_ = v; }

private:
    QString connectionString_;
    int id_;
    QString description_;
    bool current_ = false;
};

class TyufDatabaseConnectionStrings {
public:
    explicit TyufDatabaseConnectionStrings(const QString& aIniFilename);

    // Reads the list from the ini file; afterwards at least one entry is current. Raises EIniError
    // when the file exists but cannot be read.
    void ReadFromIni();
    // Reads the older one-line-per-string list (lines without provider or server are skipped).
    void ReadFromDatabaseConnectionStrings();
    // Writes the list into the ini file (other content kept; the file readable by its owner only).
    void WriteToIniFile();

    // anID 0: the next free id (largest + 1, at least 1).
    TyufDatabaseConnectionString* Add(int anID, const QString& aDescription, const QString& aConnectionString);
    void Delete(int anID);
    int Count() const { return int(connections_.size()); }
    TyufDatabaseConnectionString* GetItem(int anIndex) const;  // std::out_of_range outside the list
    TyufDatabaseConnectionString* Item(int anIndex) const { return GetItem(anIndex); }
    TyufDatabaseConnectionString* ConnectionByID(int anID) const;
    TyufDatabaseConnectionString* ConnectionByName(const QString& aDescription) const;
    // The string of the first current entry, else of the first entry; empty for an empty list.
    QString CurrentConnection() const;
    int GetCurrentConnectionID() const;
    void SetCurrentConnectionID(int value);

    bool EnableSelectingDatabase() const { return enableSelectingDatabase_; }
    void SetEnableSelectingDatabase(bool v) { enableSelectingDatabase_ = v; }
    bool RequestPwd() const { return requestPwd_; }
    void SetRequestPwd(bool v) { requestPwd_ = v; }
    QString IniFilename() const { return iniFilename_; }

private:
    QString iniFilename_;
    std::vector<std::unique_ptr<TyufDatabaseConnectionString>> connections_;
    bool enableSelectingDatabase_ = false;
    bool requestPwd_ = false;
};

// How passwords inside connection strings are protected in ini files (process-wide). Until a
// protector is set, passwords are blanked when written.
struct TyufPasswordProtector {
    std::function<QString(const QString&)> protect;    // plain -> stored form
    std::function<QString(const QString&)> unprotect;  // stored form -> plain ("" when it fails)
};
void SetConnectionStringPasswordProtector(TyufPasswordProtector protector);
// The string with its password in the protected form (unchanged when it has none).
QString ProtectConnectionStringPassword(const QString& aConnectionString);
// The string with a protected password made plain again (a plain password stays as it is).
QString UnprotectConnectionStringPassword(const QString& aConnectionString);
// The string with every password blanked (Password="").
QString BlankConnectionStringPassword(const QString& aConnectionString);
// Whether the string holds a password item in clear text (not empty, not in the protected form),
// in whatever form it is written: quoted or not, any letter case of the key, blanks around it.
bool ConnectionStringHasClearPassword(const QString& aConnectionString);

// The file name of the default database in a folder ("kelvaro.accdb"; an SQLite file).
inline constexpr const char* cDefaultDatabaseFileName = "kelvaro.accdb";
// The connection string of the default database in `folder`; the file is created with the full
// schema when it is missing. Raises EyufDatabaseError when it cannot be created.
QString CreateDefaultDatabase(const QString& folder);

namespace db {
// Creates a missing (or empty) SQLite database file with the full schema; checks that an
// existing one is an SQLite file. Raises EyufDatabaseError.
void EnsureSqliteDatabaseFile(const QString& path);
} // namespace db

} // namespace yuf
