/*
 * Keeps settings as text rows in memory and moves them between that list and table SETTINGS.
 * LoadSettings fills objects_ through the address query; the typed readers and writers convert to
 * and from text and end in Find, ReadString or WriteString. Each row carries a modified flag, and
 * SaveSettings writes only flagged rows, clearing the flags once everything has succeeded. Long
 * texts are spread over numbered rows, and pendingBlobs_ remembers their new row counts so that
 * the next save can delete leftover stored rows.
 */
#include "shared/db/Settings.h"

#include "shared/zones/Zones.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <cstring>

namespace yuf {

namespace {
// Does not filter by section, so the callers pick sections in code with sameSection or a
// lower-case key.
const char* kAddressSql =
    "select * from SETTINGS where SET_TYPE = :SET_TYPE and ANL_ID = :ANL_ID and SET_GROUP = :SET_GROUP";
}

// NAN, INF and -INF are spellings that std::from_chars accepts in any letter case, so
// SettingsTextToFloat reads them back.
QString SettingsFloatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    // 14 decimals make 15 significant digits, so a double can lose its last bits: 0.1 + 0.2 is
    // stored as 3.00000000000000E-001.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    QString s = QString::fromLatin1(buf, int(res.ptr - buf));  // "1.50000000000000e+00"
    const int e = int(s.indexOf('e'));
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    const QChar sign = exp.front();
    QString digits = exp.mid(1);
    // to_chars writes at least two exponent digits: "+00" is split into "+" and "00", and the
    // padding makes 1.5 end in "E+000". An exponent such as -120 already has three.
    while (digits.size() < 3)
        digits.prepend('0');
    return mant + "E" + sign + digits;
}

// Leaves value untouched when it returns false.
bool SettingsTextToFloat(const QString& text, double& value)
{
    QByteArray t = text.trimmed().toLatin1();
    // std::from_chars does not take a leading "+".
    if (t.startsWith('+'))
        t.remove(0, 1);
    if (t.isEmpty())
        return false;
    double v = 0;
    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), v, std::chars_format::general);
    // The whole text must be used up: "1,5" stops at the comma and fails. A number out of range,
    // such as 1E+999, fails through ec.
    if (res.ec != std::errc() || res.ptr != t.constData() + t.size())
        return false;
    value = v;
    return true;
}

// ---------------------------------------------------------------- row

TyufdbSetting::TyufdbSetting(TyufDatabase* anOwner, TyufSettingsType aType, int anAnlID, const QString& aGroup,
                             const QString& aSection, const QString& anIdent, const QString& aValue)
    : TyufDBComponent(anOwner),
      analyseID_(anAnlID),
      settingType_(aType),
      section_(aSection),
      value_(aValue),
      ident_(anIdent),
      group_(aGroup)
{
    // A row built from values is not in the table yet; without the mark SaveSettings would pass
    // over it.
    SetModified(true);
}

void TyufdbSetting::SetValue(const QString& value)
{
    // Writing the same value again leaves the flag alone, so the row causes no update.
    if (value != value_) {
        value_ = value;
        SetModified(true);
    }
}

// Names the full five-column key of one row; PrepareParams must bind all five. SaveSettings does
// not come this way: it reads the whole address and calls only ObjectToDataSet.
void TyufdbSetting::PrepareSave(TyufQuery& aSQL)
{
    aSQL.SetText("select * from SETTINGS where SET_TYPE = :SET_TYPE and ANL_ID = :ANL_ID and SET_GROUP = :SET_GROUP "
                 "and SET_SECTION = :SET_SECTION and SET_IDENT=:SET_IDENT");
}

void TyufdbSetting::PrepareParams(TyufQuery& aSQL)
{
    aSQL.SetParamAsInteger("SET_TYPE", settingType_);
    aSQL.SetParamAsInteger("ANL_ID", analyseID_);
    aSQL.SetParamAsString("SET_GROUP", group_);
    aSQL.SetParamAsString("SET_SECTION", section_);
    aSQL.SetParamAsString("SET_IDENT", ident_);
}

void TyufdbSetting::DataSetToObject(TyufQuery& aSQL)
{
    settingType_ = TyufSettingsType(aSQL.GetFieldAsInteger("SET_TYPE"));
    analyseID_ = aSQL.GetFieldAsInteger("ANL_ID");
    group_ = aSQL.GetFieldAsString("SET_GROUP");
    section_ = aSQL.GetFieldAsString("SET_SECTION");
    ident_ = aSQL.GetFieldAsString("SET_IDENT");
    // The value as stored: blob rows may begin or end with blanks that belong to the text.
    const QVariant v = aSQL.GetFieldAsVariant("SET_VALUE");
    // NULL becomes an empty text, which ReadString answers with the default.
    value_ = v.isNull() ? QString() : v.toString();
    // The row now equals the stored one, so the next save skips it.
    SetModified(false);
}

void TyufdbSetting::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("SET_TYPE", settingType_);
    aSQL.SetFieldAsIntegerReq("ANL_ID", analyseID_);
    // Key columns: an empty group, section or key is stored as '' (never NULL).
    aSQL.SetFieldAsStringReq("SET_GROUP", group_);
    aSQL.SetFieldAsStringReq("SET_SECTION", section_);
    aSQL.SetFieldAsStringReq("SET_IDENT", ident_);
    aSQL.SetFieldAsString("SET_VALUE", value_);
}

// ---------------------------------------------------------------- store

TyufdbSettings::TyufdbSettings(TyufDatabase* aDatabase, TyufSettingsType aSettingType, int anAnalyseID,
                               const QString& aGroup)
    : TyufGenericDatabaseObject<TyufdbSetting>(aDatabase),
      settingType_(aSettingType),
      analyseID_(anAnalyseID),
      group_(aGroup)
{
}

bool TyufdbSettings::sameSection(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// n when ident is base + "_" + n (decimal digits), else -1.
int TyufdbSettings::blobIndex(const QString& ident, const QString& base)
{
    // Letter case counts in the base. With base "Layout", "Layout_12" gives 12, while "Layout_" is
    // too short and "Layout_1a" fails the digit test below.
    if (ident.size() <= base.size() + 1 || !ident.startsWith(base) || ident[base.size()] != '_')
        return -1;
    bool ok = false;
    const QString digits = ident.mid(base.size() + 1);
    // Checked one by one because toInt would also accept a sign, as in "_+1".
    for (QChar c : digits)
        if (!c.isDigit())
            return -1;
    // Digits too large for an int make ok false and give -1.
    const int n = digits.toInt(&ok);
    return ok ? n : -1;
}

// Sets the text again each time because GetConfiguredServers leaves another query in sql_.
void TyufdbSettings::prepareAddressQuery()
{
    sql_->SetText(kAddressSql);
    sql_->SetParamAsInteger("SET_TYPE", settingType_);
    sql_->SetParamAsInteger("ANL_ID", analyseID_);
    sql_->SetParamAsString("SET_GROUP", group_);
}

void TyufdbSettings::LoadSettings()
{
    prepareAddressQuery();
    Retreive();
    // Cleared only after the read, so the pending removals survive if Retreive throws.
    pendingBlobs_.clear();
}

// Linear search; the first match wins. The list owns the row, so the pointer ends when the row is
// erased, as WriteBlob may do, or the list is replaced.
TyufdbSetting* TyufdbSettings::Find(const QString& aSection, const QString& anIdent) const
{
    for (const auto& r : objects_)
        if (r->Ident() == anIdent && sameSection(r->Section(), aSection))
            return r.get();
    return nullptr;
}

QString TyufdbSettings::ReadString(const QString& aSection, const QString& anIdent, const QString& aDefault) const
{
    const TyufdbSetting* r = Find(aSection, anIdent);
    // An empty stored value counts as missing and gives the default.
    return r && !r->Value().isEmpty() ? r->Value() : aDefault;
}

int TyufdbSettings::ReadInteger(const QString& aSection, const QString& anIdent, int aDefault) const
{
    bool ok = false;
    // The default travels as text, so a missing row parses back to it; text that is no whole
    // number, such as "12abc", gives it too.
    const int v = ReadString(aSection, anIdent, QString::number(aDefault)).trimmed().toInt(&ok, 10);
    return ok ? v : aDefault;
}

bool TyufdbSettings::ReadBool(const QString& aSection, const QString& anIdent, bool aDefault) const
{
    // Any number but 0 is true. A word such as "true" is no number and gives the default.
    return ReadInteger(aSection, anIdent, aDefault ? 1 : 0) != 0;
}

double TyufdbSettings::ReadFloat(const QString& aSection, const QString& anIdent, double aDefault) const
{
    double v = 0;
    // For a missing row the default itself passes through the store's text form and comes back
    // with 15 significant digits.
    if (SettingsTextToFloat(ReadString(aSection, anIdent, SettingsFloatToText(aDefault)), v))
        return v;
    return aDefault;
}

QString TyufdbSettings::ReadBlob(const QString& aSection, const QString& anIdent, const QString& aDefault) const
{
    QString out;
    for (int n = 0;; ++n) {
        const TyufdbSetting* r = Find(aSection, anIdent + "_" + QString::number(n));
        // The first gap ends the value: with rows _0, _1 and _3 only the first two are joined.
        if (!r)
            break;
        out += r->Value();
    }
    return out.isEmpty() ? aDefault : out;
}

// An existing row is changed in place and keeps its own spelling of the section; a new one starts
// out modified.
TyufdbSetting* TyufdbSettings::WriteString(const QString& aSection, const QString& anIdent, const QString& aValue)
{
    if (TyufdbSetting* r = Find(aSection, anIdent)) {
        r->SetValue(aValue);
        return r;
    }
    objects_.push_back(
        std::make_unique<TyufdbSetting>(database_, settingType_, analyseID_, group_, aSection, anIdent, aValue));
    return objects_.back().get();
}

TyufdbSetting* TyufdbSettings::WriteInteger(const QString& aSection, const QString& anIdent, int aValue)
{
    return WriteString(aSection, anIdent, QString::number(aValue));
}

TyufdbSetting* TyufdbSettings::WriteBool(const QString& aSection, const QString& anIdent, bool aValue)
{
    return WriteInteger(aSection, anIdent, aValue ? 1 : 0);
}

TyufdbSetting* TyufdbSettings::WriteFloat(const QString& aSection, const QString& anIdent, double aValue)
{
    return WriteString(aSection, anIdent, SettingsFloatToText(aValue));
}

void TyufdbSettings::WriteBlob(const QString& aSection, const QString& anIdent, const QString& aValue)
{
    // Rows of the same value that stay as they are keep their row, so an unchanged blob is not
    // written again; rows beyond the new length are dropped.
    std::vector<QString> chunks;
    // 600 characters make chunks of 250, 250 and 100, kept under _0 to _2. An empty value makes no
    // chunks at all.
    for (int pos = 0; pos < aValue.size(); pos += cSettingsBlobChunk)
        chunks.push_back(aValue.mid(pos, cSettingsBlobChunk));
    // Runs backwards so that erasing a row does not shift those still to be visited.
    for (int i = int(objects_.size()) - 1; i >= 0; --i) {
        const TyufdbSetting* r = objects_[i].get();
        if (!sameSection(r->Section(), aSection))
            continue;
        const int n = blobIndex(r->Ident(), anIdent);
        // The cast keeps the comparison signed: blobIndex gives -1 for other keys, which is below
        // any count, so they stay even when the value is empty.
        if (n >= int(chunks.size()))
            objects_.erase(objects_.begin() + i);
    }
    for (int n = 0; n < int(chunks.size()); ++n)
        WriteString(aSection, anIdent + "_" + QString::number(n), chunks[n]);
    // With the section in lower case, writes under different spellings share one entry, and the
    // latest count applies.
    pendingBlobs_[{aSection.toLower(), anIdent}] = int(chunks.size());
}

void TyufdbSettings::ReadZones(const QString& aSection, TyufZones& aZones) const
{
    // Only the count key is trimmed: "Pace " reads its count from "Paces" but its zones from "Pace
    // 0", "Pace 1" and so on. A count of 0 or less leaves aZones empty.
    const int n = ReadInteger("Zones", aSection.trimmed() + "s", 0);
    aZones.Clear();
    for (int i = 0; i < n; ++i)
        ReadZone(aSection + QString::number(i), *aZones.Add());
}

void TyufdbSettings::ReadZone(const QString& aSection, TyufZone& aZone) const
{
    constexpr TColor kNoColor = 0x1FFFFFFF;
    aZone.SetDescription(ReadString(aSection, "Description", QString()));
    // kNoColor is both the default text for a missing row and the fallback handed to HtmlToColor.
    aZone.SetColor(HtmlToColor(ReadString(aSection, "Color", ColorToHTML(kNoColor)), kNoColor));
    aZone.SetMin(ReadFloat(aSection, "Begin", 0));
    aZone.SetMax(ReadFloat(aSection, "End", 0));
    aZone.SetWeight(ReadFloat(aSection, "Weight", 0));
    aZone.SetVisible(ReadBool(aSection, "Visible", true));
}

bool TyufdbSettings::SectionExists(const QString& aSection) const
{
    for (const auto& r : objects_)
        if (sameSection(r->Section(), aSection))
            return true;
    return false;
}

void TyufdbSettings::SaveSettings()
{
    TyufQuery& q = *sql_;
    TyufDatabaseConnection& conn = database_->Connection();
    // Closes the query on every way out, including the exceptions.
    struct Closer {
        TyufQuery& q;
        ~Closer() { q.Close(); }
    } closer{q};
    prepareAddressQuery();
    if (!q.Open())
        throw EyufDatabaseError(QStringLiteral("Cannot read the settings: ") + q.LastError());
    // In a caller's transaction, commit and rollback are left to the caller.
    const bool ownTransaction = !conn.InTransaction();
    std::vector<TyufdbSetting*> written;
    try {
        if (ownTransaction)
            conn.StartTransaction();
        // Stored rows of blobs that were written shorter than before.
        for (const auto& [key, count] : pendingBlobs_) {
            // After a delete the next record takes this number, so rec moves on only when the
            // record stays.
            for (int rec = 0; rec < q.RecordCount();) {
                q.MoveTo(rec);
                const int n = blobIndex(q.GetFieldAsString("SET_IDENT"), key.second);
                if (n >= count && sameSection(q.GetFieldAsString("SET_SECTION"), key.first))
                    q.Delete();
                else
                    ++rec;
            }
        }
        // Built after the deletions, since they shift the record numbers. The lower-case section
        // gives the same matching as Find.
        QHash<QString, int> index;  // section (lower case) + "\n" + key -> record
        for (int rec = 0; rec < q.RecordCount(); ++rec) {
            q.MoveTo(rec);
            index.insert(q.GetFieldAsString("SET_SECTION").toLower() + "\n" + q.GetFieldAsString("SET_IDENT"), rec);
        }
        for (const auto& row : objects_) {
            if (!row->GetModified())
                continue;
            const QString k = row->Section().toLower() + "\n" + row->Ident();
            const auto it = index.constFind(k);
            if (it != index.constEnd()) {
                q.MoveTo(it.value());
            } else {
                q.Append();
            }
            row->ObjectToDataSet(q);
            q.Post();
            // Entered so that a later row with the same key updates this record instead of
            // appending a second one.
            if (it == index.constEnd())
                index.insert(k, q.RecNo());
            written.push_back(row.get());
        }
        if (ownTransaction)
            conn.Commit();
    } catch (...) {
        // Drops a record still being edited before the transaction is rolled back.
        q.Cancel();
        if (ownTransaction && conn.InTransaction()) {
            try {
                conn.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
    // Reached only when everything went through; after an exception the flags and pendingBlobs_
    // stay, so a later save tries the same work again.
    for (TyufdbSetting* r : written)
        r->SetModified(false);
    pendingBlobs_.clear();
}

void TyufdbSettings::EraseSection(const QString& aSection)
{
    // Uses a query of its own and leaves sql_ alone. Rows still in the list come back with a later
    // SaveSettings only if they are marked modified.
    TyufQuery q(&database_->Connection());
    q.SetText(kAddressSql);
    q.SetParamAsInteger("SET_TYPE", settingType_);
    q.SetParamAsInteger("ANL_ID", analyseID_);
    q.SetParamAsString("SET_GROUP", group_);
    if (!q.Open())
        throw EyufDatabaseError(QStringLiteral("Cannot read the settings: ") + q.LastError());
    for (int rec = 0; rec < q.RecordCount();) {
        q.MoveTo(rec);
        if (sameSection(q.GetFieldAsString("SET_SECTION"), aSection))
            q.Delete();
        else
            ++rec;
    }
}

void TyufdbSettings::GetConfiguredServers()
{
    sql_->SetText("select distinct SET_GROUP from SETTINGS where SET_TYPE = :SET_TYPE");
    // Binds stServerPC whatever type this object was made for, and covers all analysis ids.
    sql_->SetParamAsInteger("SET_TYPE", stServerPC);
    Retreive();
}

} // namespace yuf
