/*
 * Moves game-speed rows between PLAYER_GAMESPEED and memory, and turns the origin of their values
 * into one text column and back. The table class asks for the highest-numbered row of an athlete
 * and type, and the row class copies the fields in both directions. That highest number stays in
 * FLastPgsID, from which NewMIP derives the next one, so a load has to come first. The origin list
 * travels inside the row and is parsed or written together with its other fields.
 */
#include "database/athlete/GameSpeed.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"


namespace yuf {

// ---------------------------------------------------------------- where the values came from

void TyufMIPCalcWithList::SetDefaults(bool v)
{
    FDefaults = v;
    FItems.clear();
}

void TyufMIPCalcWithList::Clear()
{
    FItems.clear();
    FDefaults = false;
}

// The reference points into the vector, so a later Add, SetText or Clear can invalidate it.
// Duplicates are accepted, and so is dataset 0, although Text leaves such an entry out.
TyufMIPCalcWithPart& TyufMIPCalcWithList::Add(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID)
{
    FItems.push_back({aDtsID, aExrID, aPrtID});
    return FItems.back();
}

int TyufMIPCalcWithList::IndexOf(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID) const
{
    for (int i = 0; i < Count(); ++i) {
        const TyufMIPCalcWithPart& p = FItems[std::size_t(i)];
        if (p.DtsID == aDtsID && p.ExrID == aExrID && p.PrtID == aPrtID)
            return i;
    }
    return -1;
}

QString TyufMIPCalcWithList::Text() const
{
    // The flag wins over the entries: Add does not reset it, so entries added while it is set are
    // not written.
    if (FDefaults)
        return QStringLiteral("Defaults");
    QStringList items;
    for (const TyufMIPCalcWithPart& p : FItems)
        if (p.DtsID != 0)
            items << QStringLiteral("%1,%2,%3").arg(p.DtsID).arg(p.ExrID).arg(p.PrtID);
    return items.join(';');
}

namespace {
// Splits at aSeparator outside double quotes; a quoted part loses its quotes ("" is one quote).
QStringList splitQuoted(const QString& aText, QChar aSeparator)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (c == '"') {
            if (quoted && i + 1 < aText.size() && aText[i + 1] == '"') {
                part += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == aSeparator && !quoted) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    // Empty text gives no parts, but a trailing separator gives an empty last one: "a;" becomes
    // "a" and "".
    if (!part.isEmpty() || !parts.isEmpty())
        parts << part;
    return parts;
}
} // namespace

void TyufMIPCalcWithList::SetText(const QString& aText)
{
    FItems.clear();
    if (aText == QLatin1String("Defaults")) {
        FDefaults = true;
        return;
    }
    FDefaults = false;
    for (const QString& item : splitQuoted(aText, ';')) {
        const QStringList ids = splitQuoted(item, ',');
        if (ids.size() != 3)
            continue;
        const auto number = [](const QString& s) {
            bool ok = false;
            const int v = s.toInt(&ok);
            return ok ? v : 0;
        };
        // "12,3,1;0,5,2;7,8" leaves only (12,3,1): the second item has dataset 0, the third has
        // two ids. An exercise or part that is no number reads as 0 and the entry stays, so
        // "12,x,1" becomes (12,0,1).
        const std::int32_t dts = number(ids[0]);
        if (dts != 0)
            Add(dts, number(ids[1]), number(ids[2]));
    }
}

// ---------------------------------------------------------------- one row

void TyufdbMIPPlayerValue::PrepareSave(TyufQuery& aSQL)
{
    aSQL.SetText("select * from PLAYER_GAMESPEED where PLR_ID = :PLR_ID and PGS_TYPE = :PGS_TYPE and PGS_ID= :PGS_ID");
    aSQL.SetParamAsInteger("PLR_ID", FPlrID);
    aSQL.SetParamAsInteger("PGS_TYPE", FMIPType);
    aSQL.SetParamAsInteger("PGS_ID", FPgsID);
}

void TyufdbMIPPlayerValue::PrepareParams(TyufQuery& aSQL)
{
    aSQL.SetParamAsInteger("PLR_ID", FPlrID);
    aSQL.SetParamAsInteger("PGS_TYPE", FMIPType);
}

void TyufdbMIPPlayerValue::DataSetToObject(TyufQuery& aSQL)
{
    FPlrID = aSQL.GetFieldAsInteger("PLR_ID");
    FMIPType = static_cast<TyufGameSpeedTypes>(aSQL.GetFieldAsInteger("PGS_TYPE"));
    FPgsDate = aSQL.GetFieldAsDateTime("PGS_DATE");
    FPgsID = aSQL.GetFieldAsInteger("PGS_ID");
    FMutationDate = aSQL.GetFieldAsDateTime("PGS_MUT_DATE");
    FSynchronisationDate = aSQL.GetFieldAsDateTime("PGS_SYNC_DATE");
    FCalculatedWith.SetText(aSQL.GetFieldAsString("PGS_CALCULATED_WITH"));
    // Slot i belongs to the column at position i of cMIPFieldNames, here and in ObjectToDataSet,
    // so reordering the names would load stored values into other slots. A column absent from the
    // result leaves its slot unchanged.
    for (int i = 0; i < cMaxGameSpeedPeriodes; ++i) {
        const QString column = QString::fromLatin1(cMIPFieldNames[std::size_t(i)]);
        if (aSQL.FieldExists(column))
            FMIPValues.SetValues(i, aSQL.GetFieldAsFloat(column));
    }
}

void TyufdbMIPPlayerValue::ObjectToDataSet(TyufQuery& aSQL)
{
    // PLR_ID and PGS_ID belong to the key (NOT NULL on every backend)
    aSQL.SetFieldAsIntegerReq("PLR_ID", FPlrID);
    aSQL.SetFieldAsIntegerReq("PGS_TYPE", FMIPType);
    aSQL.SetFieldAsDateTime("PGS_DATE", FPgsDate);
    aSQL.SetFieldAsIntegerReq("PGS_ID", FPgsID);
    aSQL.SetFieldAsDateTime("PGS_MUT_DATE", FMutationDate);
    aSQL.SetFieldAsDateTime("PGS_SYNC_DATE", FSynchronisationDate);
    aSQL.SetFieldAsString("PGS_CALCULATED_WITH", FCalculatedWith.Text());
    for (int i = 0; i < cMaxGameSpeedPeriodes; ++i)
        aSQL.SetFieldAsFloat(QString::fromLatin1(cMIPFieldNames[std::size_t(i)]), FMIPValues.GetValues(i));
}

// ---------------------------------------------------------------- the table

void TyufdbMIPPlayer::prepareCurrent(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType)
{
    const TyufSqlDialect d = TyufSqlDialect::Of(*sql_);
    // The text starts after the word select, which SelectTop has to supply along with the row
    // limit. Descending order makes that one row the highest: of 1, 2 and 5 it is 5.
    sql_->SetText(d.SelectTop(1, "* from PLAYER_GAMESPEED where PLR_ID = :PLR_ID and PGS_TYPE = :PGS_TYPE "
                                 "order by PGS_ID desc"));
    sql_->SetParamAsInteger("PLR_ID", aPlrID);
    sql_->SetParamAsInteger("PGS_TYPE", aMIPType);
}

void TyufdbMIPPlayer::GetMIPPlayer(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType)
{
    // NewMIP copies this athlete and type into its rows. Open does not set them, so call this
    // method before NewMIP.
    FPlrID = aPlrID;
    FMIPType = aMIPType;
    prepareCurrent(aPlrID, aMIPType);
    Retreive();
    FLastPgsID = objects_.empty() ? 0 : objects_.front()->PgsID();
}

void TyufdbMIPPlayer::Open(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType)
{
    prepareCurrent(aPlrID, aMIPType);
    OpenOrRaise(*sql_);
    FLastPgsID = sql_->IsEmpty() ? 0 : sql_->GetFieldAsInteger("PGS_ID");
}

std::unique_ptr<TyufdbMIPPlayerValue> TyufdbMIPPlayer::NewMIP() const
{
    auto row = NewObject();
    row->SetPlrID(FPlrID);
    row->SetMIPType(FMIPType);
    // With no stored row FLastPgsID is 0 and the first number is 1. The counter is not advanced
    // here, so two calls in a row give the same number.
    row->SetPgsID(FLastPgsID + 1);
    row->SetPgsDate(TodayDate());
    return row;
}

void TyufdbMIPPlayer::DeleteMIPPlayer(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType)
{
    sql_->SetText("delete from PLAYER_GAMESPEED where PLR_ID = :PLR_ID");
    if (aMIPType != gstNone)
        sql_->AddLine(" and PGS_TYPE = :PGS_TYPE");
    sql_->SetParamAsInteger("PLR_ID", aPlrID);
    sql_->SetParamAsInteger("PGS_TYPE", aMIPType);
    sql_->ExecSQL();
}

} // namespace yuf
