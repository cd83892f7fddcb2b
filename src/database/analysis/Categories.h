#pragma once
// Category sets of an analysis definition (table CATEGORIES, one set per definition and kind:
// sprints, accelerations, decelerations, impacts) and the accumulator that classifies one episode
// by how long it stayed above each category's two thresholds.
//
//   TyufdbCategories sprints(db, 0, catSprint);
//   sprints.LoadCategories(anlID);                  // in category-id order
//   TyufCategoryInfo info(&sprints);
//   info.Init(); for (each step) info.AddTime(speed, 0, stepMS); int category = info.Category();

#include "shared/db/DBComponent.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

enum TyufCategoryType : std::int32_t { catNone = 0, catSprint = 1, catAccel = 2, catDecel = 3, catImpact = 4 };

class TyufdbCategory : public TyufDBComponent {
public:
    explicit TyufdbCategory(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    void DataSetToObject(TyufQuery& aSQL) override;
    // The set's columns as they are; the others through the setters that store 0 and empty texts
    // as NULL.
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t AnlID = 0;
    TyufCategoryType CategoryType = catNone;
    std::int32_t ID = 0;
    double MinValue1 = 0;
    std::int32_t MinDuration1InMS = 0;
    double MinValue2 = 0;
    std::int32_t MinDuration2InMS = 0;
    QString Description;
    std::int32_t Color = 0;
    bool Visible = false;
};

class TyufdbCategories : public TyufGenericDatabaseObject<TyufdbCategory> {
public:
    TyufdbCategories(TyufDatabase* aDatabase, std::int32_t aAnlID, TyufCategoryType aCategoryType)
        : TyufGenericDatabaseObject(aDatabase), FAnlID(aAnlID), FCategoryType(aCategoryType)
    {
    }

    std::int32_t AnlID() const { return FAnlID; }
    TyufCategoryType CategoryType() const { return FCategoryType; }

    // A new listed row of this set.
    TyufdbCategory* Add();
    TyufdbCategory* Add(std::int32_t aID, double aMinValue1, std::int32_t aMinDuration1InMS, double aMinValue2,
                        std::int32_t aMinDuration2InMS, const QString& aDescription, std::int32_t aColor,
                        bool aVisible);
    void Clear() { ClearList(); }

    // Replaces the list with the stored set of the definition, in category-id order.
    void LoadCategories(std::int32_t aAnlID);
    // Replaces the stored set of the definition with the list, in one transaction.
    void SaveCategories(std::int32_t aAnlID);

private:
    std::int32_t FAnlID;
    TyufCategoryType FCategoryType;
};

// Classifies one episode: per category the time the first value stayed at or above MinValue1 and
// the time the magnitude of the second value stayed at or above MinValue2.
class TyufCategoryInfo {
public:
    // aCategories may be none; the set must not change while the accumulator is used.
    explicit TyufCategoryInfo(const TyufdbCategories* aCategories);

    void Init();
    void AddTime(double aValue1, double aValue2, std::int32_t aTimeInMS);
    // The id of the last category whose both times reached their minimum durations; 0 for none.
    std::int32_t Category() const;

private:
    const TyufdbCategories* FCategories;
    std::vector<std::int32_t> FTime1;
    std::vector<std::int32_t> FTime2;
};

} // namespace yuf
