/*
 * Stores the category sets of a definition and classifies an episode against one of them. Loading
 * reads a set in id order, and saving deletes the stored set and inserts the list anew. The
 * accumulator reads the set through a pointer it does not own: it sums time per category step by
 * step, then searches from the end of the list for a category whose two durations are met.
 */
#include "database/analysis/Categories.h"

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"

#include <cmath>

namespace yuf {

void TyufdbCategory::DataSetToObject(TyufQuery& aSQL)
{
    AnlID = aSQL.GetFieldAsInteger("ANL_ID");
    CategoryType = static_cast<TyufCategoryType>(aSQL.GetFieldAsInteger("CTT_ID"));
    ID = aSQL.GetFieldAsInteger("CAT_ID");
    Description = aSQL.GetFieldAsString("CAT_DESCRIPTION");
    Color = aSQL.GetFieldAsInteger("CAT_COLOR");
    Visible = aSQL.GetFieldAsBoolean("CAT_VISIBLE");
    MinValue1 = aSQL.GetFieldAsFloat("CAT_MIN_VALUE_1");
    MinDuration1InMS = aSQL.GetFieldAsInteger("CAT_MIN_DURATION_1");
    MinValue2 = aSQL.GetFieldAsFloat("CAT_MIN_VALUE_2");
    MinDuration2InMS = aSQL.GetFieldAsInteger("CAT_MIN_DURATION_2");
}

void TyufdbCategory::ObjectToDataSet(TyufQuery& aSQL)
{
    // the set's columns are never NULL
    aSQL.SetFieldAsIntegerReq("ANL_ID", AnlID);
    aSQL.SetFieldAsIntegerReq("CTT_ID", CategoryType);
    aSQL.SetFieldAsInteger("CAT_ID", ID);
    aSQL.SetFieldAsString("CAT_DESCRIPTION", Description);
    aSQL.SetFieldAsInteger("CAT_COLOR", Color);
    aSQL.SetFieldAsBoolean("CAT_VISIBLE", Visible);
    aSQL.SetFieldAsFloat("CAT_MIN_VALUE_1", MinValue1);
    aSQL.SetFieldAsInteger("CAT_MIN_DURATION_1", MinDuration1InMS);
    aSQL.SetFieldAsFloat("CAT_MIN_VALUE_2", MinValue2);
    aSQL.SetFieldAsInteger("CAT_MIN_DURATION_2", MinDuration2InMS);
}

TyufdbCategory* TyufdbCategories::Add()
{
    // The set's keys are copied from the list; ID stays 0 until the caller gives one.
    TyufdbCategory* c = AddObject();
    c->AnlID = FAnlID;
    c->CategoryType = FCategoryType;
    return c;
}

TyufdbCategory* TyufdbCategories::Add(std::int32_t aID, double aMinValue1, std::int32_t aMinDuration1InMS,
                                      double aMinValue2, std::int32_t aMinDuration2InMS, const QString& aDescription,
                                      std::int32_t aColor, bool aVisible)
{
    TyufdbCategory* c = Add();
    c->ID = aID;
    c->MinValue1 = aMinValue1;
    c->MinDuration1InMS = aMinDuration1InMS;
    c->MinValue2 = aMinValue2;
    c->MinDuration2InMS = aMinDuration2InMS;
    c->Description = aDescription;
    c->Color = aColor;
    c->Visible = aVisible;
    return c;
}

namespace {
// Ends with the where clause so that LoadCategories can add its order line; saving only appends
// and needs no order.
void selectSet(TyufQuery& aSQL, std::int32_t aAnlID, TyufCategoryType aType)
{
    aSQL.SetText("select * from CATEGORIES where ANL_ID = :ANL_ID and CTT_ID=:CTT_ID");
    aSQL.SetParamAsInteger("ANL_ID", aAnlID);
    aSQL.SetParamAsInteger("CTT_ID", aType);
}
} // namespace

void TyufdbCategories::LoadCategories(std::int32_t aAnlID)
{
    // Remembered so that categories added later belong to the definition just loaded.
    FAnlID = aAnlID;
    selectSet(*sql_, FAnlID, FCategoryType);
    // a fixed order: the last qualifying category wins, so the order decides the classification
    sql_->AddLine("order by CAT_ID");
    Retreive();
}

void TyufdbCategories::SaveCategories(std::int32_t aAnlID)
{
    TyufTransaction transaction(database_);
    sql_->SetText("delete from CATEGORIES where ANL_ID = :ANL_ID and CTT_ID=:CTT_ID");
    sql_->SetParamAsInteger("ANL_ID", aAnlID);
    sql_->SetParamAsInteger("CTT_ID", FCategoryType);
    sql_->ExecSQL();
    // For an empty list the delete above is the whole save.
    if (!objects_.empty()) {
        TyufQueryCloser closer(*sql_);
        // The matching rows were just deleted, so this opens an empty result that serves only for
        // appending.
        selectSet(*sql_, aAnlID, FCategoryType);
        OpenOrRaise(*sql_);
        for (auto& c : objects_) {
            sql_->Append();
            try {
                c->ObjectToDataSet(*sql_);
                // A category made under id 0 and saved for definition 12 is stored with 12, while
                // the object still says 0.
                sql_->SetFieldAsIntegerReq("ANL_ID", aAnlID);  // the row keeps its own AnlID
                sql_->Post();
            } catch (...) {
                sql_->Cancel();
                throw;
            }
        }
    }
    transaction.Commit();
}

TyufCategoryInfo::TyufCategoryInfo(const TyufdbCategories* aCategories) : FCategories(aCategories)
{
    // Counters are matched to categories by position and sized only here.
    const std::size_t n = aCategories ? std::size_t(aCategories->GetObjectCount()) : 0;
    FTime1.assign(n, 0);
    FTime2.assign(n, 0);
}

void TyufCategoryInfo::Init()
{
    // Keeps the sizes, so one accumulator can serve episode after episode.
    std::fill(FTime1.begin(), FTime1.end(), 0);
    std::fill(FTime2.begin(), FTime2.end(), 0);
}

void TyufCategoryInfo::AddTime(double aValue1, double aValue2, std::int32_t aTimeInMS)
{
    if (!FCategories)
        return;
    // Times are totals over the episode; a step below the threshold adds nothing but resets
    // nothing. The first value is compared with its sign, the second by magnitude, so -3.2 meets a
    // MinValue2 of 3.0. A MinValue2 of 0 is met by a second value of 0.
    for (std::size_t i = 0; i < FTime1.size(); ++i) {
        const TyufdbCategory* c = FCategories->GetObjects(int(i));
        if (aValue1 >= c->MinValue1)
            FTime1[i] += aTimeInMS;
        if (std::fabs(aValue2) >= c->MinValue2)
            FTime2[i] += aTimeInMS;
    }
}

std::int32_t TyufCategoryInfo::Category() const
{
    if (!FCategories)
        return 0;
    // Counts down without the unsigned index wrapping. Say category 1 needs 1000 ms from 5 m/s and
    // category 2 needs 500 ms from 7 m/s, with no second condition: 1200 ms above 5, of which 600
    // above 7, meets both, and 2 is returned. Minimum durations of 0 are met even when no time was
    // added.
    for (std::size_t i = FTime1.size(); i-- > 0;) {
        const TyufdbCategory* c = FCategories->GetObjects(int(i));
        if (FTime1[i] >= c->MinDuration1InMS && FTime2[i] >= c->MinDuration2InMS)
            return c->ID;
    }
    return 0;
}

} // namespace yuf
