#pragma once
// The settings store over table SETTINGS: an ini-like view of the rows of one address
// (settings type, analysis id, group). LoadSettings reads the rows, the typed readers and
// writers work in memory, SaveSettings writes the changed rows back.
//
// Sections compare without regard to letter case and keys exactly, in every read, write, save
// and erase. Numbers are written with "." whatever the locale; floats in the form
// "1.50000000000000E+000".

#include "shared/db/DBComponent.h"

#include <QString>

#include <set>
#include <utility>

namespace yuf {

class TyufZones;
class TyufZone;

enum TyufSettingsType {
    stNone = 0,
    stServerPC = 1,
    stClientPC = 2,
    stCompany = 3,
    stPersonal = 4,
    stAnalyse = 5,
    stDataFilter = 6,
    stPitch = 7
};

// Rows of a blob value: a text of any length is kept in rows of this many characters.
inline constexpr int cSettingsBlobChunk = 250;

// Float text of the store: one digit, ".", 14 digits, "E", sign, at least three exponent digits.
QString SettingsFloatToText(double value);
// A decimal number with "." (plain or scientific); false when the text is no number.
bool SettingsTextToFloat(const QString& text, double& value);

class TyufdbSetting : public TyufDBComponent {
public:
    explicit TyufdbSetting(TyufDatabase* anOwner) : TyufDBComponent(anOwner) {}
    TyufdbSetting(TyufDatabase* anOwner, TyufSettingsType aType, int anAnlID, const QString& aGroup,
                  const QString& aSection, const QString& anIdent, const QString& aValue);

    TyufSettingsType SettingType() const { return settingType_; }
    int AnalyseID() const { return analyseID_; }
    QString Section() const { return section_; }
    QString Ident() const { return ident_; }
    QString Group() const { return group_; }
    QString Value() const { return value_; }
    // Stores a value that differs and marks the row modified.
    void SetValue(const QString& value);

    static void PrepareOpen(TyufQuery&) {}
    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

private:
    int analyseID_ = 0;
    TyufSettingsType settingType_ = stNone;
    QString section_, value_, ident_, group_;
};

class TyufdbSettings : public TyufGenericDatabaseObject<TyufdbSetting> {
public:
    TyufdbSettings(TyufDatabase* aDatabase, TyufSettingsType aSettingType, int anAnalyseID, const QString& aGroup);

    TyufSettingsType SettingType() const { return settingType_; }
    int AnalyseID() const { return analyseID_; }
    QString Group() const { return group_; }

    // Replaces the list by all rows of the address. Raises EyufDatabaseError.
    void LoadSettings();
    // Writes the changed rows back in one transaction (all or none). Raises EyufDatabaseError;
    // then every row that was to be written stays marked changed.
    void SaveSettings();

    QString ReadString(const QString& aSection, const QString& anIdent, const QString& aDefault) const;
    int ReadInteger(const QString& aSection, const QString& anIdent, int aDefault) const;
    bool ReadBool(const QString& aSection, const QString& anIdent, bool aDefault) const;
    double ReadFloat(const QString& aSection, const QString& anIdent, double aDefault) const;
    double ReadDateTime(const QString& aSection, const QString& anIdent, double aDefault) const
    {
        return ReadFloat(aSection, anIdent, aDefault);
    }
    QString ReadBlob(const QString& aSection, const QString& anIdent, const QString& aDefault) const;

    TyufdbSetting* WriteString(const QString& aSection, const QString& anIdent, const QString& aValue);
    TyufdbSetting* WriteInteger(const QString& aSection, const QString& anIdent, int aValue);
    TyufdbSetting* WriteBool(const QString& aSection, const QString& anIdent, bool aValue);
    TyufdbSetting* WriteFloat(const QString& aSection, const QString& anIdent, double aValue);
    TyufdbSetting* WriteDateTime(const QString& aSection, const QString& anIdent, double aValue)
    {
        return WriteFloat(aSection, anIdent, aValue);
    }
    // Replaces the value's rows anIdent + "_0", "_1", ...; the next save also removes stored
    // rows of an earlier, longer value.
    void WriteBlob(const QString& aSection, const QString& anIdent, const QString& aValue);

    // A zone set: the count from section "Zones", key aSection (trimmed) + "s", then one zone per
    // section aSection + "0", aSection + "1", ... (keys Description, Color, Begin, End, Weight,
    // Visible).
    void ReadZones(const QString& aSection, TyufZones& aZones) const;
    void ReadZone(const QString& aSection, TyufZone& aZone) const;

    // Whether the list holds a row of that section.
    bool SectionExists(const QString& aSection) const;
    // Deletes the section's rows of the address from the table at once; the list is unchanged.
    void EraseSection(const QString& aSection);
    // Loads the distinct groups of the scope stServerPC as rows holding only their group.
    void GetConfiguredServers();

    // The row of (section, key), or nullptr.
    TyufdbSetting* Find(const QString& aSection, const QString& anIdent) const;

private:
    void prepareAddressQuery();
    static bool sameSection(const QString& a, const QString& b);
    static int blobIndex(const QString& ident, const QString& base);

    TyufSettingsType settingType_;
    int analyseID_;
    QString group_;
    // Blobs written since the last load or save: (section lower-case, ident) -> row count.
    std::map<std::pair<QString, QString>, int> pendingBlobs_;
};

} // namespace yuf
