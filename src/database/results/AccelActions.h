#pragma once
// One acceleration or deceleration action of an analysis result, as the result tables TP_ANAL_ACCEL
// (columns TAA_...) and TP_ANAL_DECEL (TAD_...) hold it, and the writers of those tables: row by
// row (TyufdbDatasetAnalyzing) or collected and written in multi-row statements
// (TyufdbAccelerations, TyufdbDecelerations).
//
//   TyufdbAccelerations accels(db);
//   accels.AddAcceleration(taID, 1, 1000, 2500, 1500, 12.5, 5.0, 1.2, 3.4, 0.1234, 2, 830.0, true, 1500, 1500);
//   accels.Store();                    // one transaction; the list is empty afterwards

#include "shared/db/DBComponent.h"

#include <QString>

#include <cstdint>

namespace yuf {

struct RyufdbAccelAction {
    std::int32_t TaID = 0;
    std::int32_t Nr = 0;
    std::int32_t BeginInMS = 0;
    std::int32_t EndInMS = 0;
    std::int32_t DurationInMS = 0;
    double DistanceInM = 0;
    double MaxSpeedInMS = 0;
    double MinSpeedInMS = 0;
    double MaxAccelInMSS = 0;
    double Index = 0;  // column SPRINT_INDEX
    std::int32_t Category = 0;
    double CumDistStartInM = 0;
    bool InitClockRunning = false;
    std::int32_t TimeOnFieldMS = 0;
    std::int32_t TimeEffectiveMS = 0;
};

// The action's values as the action tables store them: numbers with at most 8 significant digits
// and 3 decimals (a value that is not finite as 0).
RyufdbAccelAction StoredForm(const RyufdbAccelAction& aAction);

// Writes the action into the current record of a query on TP_ANAL_ACCEL (aPrefix "TAA") or
// TP_ANAL_DECEL ("TAD"); nothing is NULL but a false flag is 0.
void WriteAccelAction(TyufQuery& aSQL, const char* aPrefix, const RyufdbAccelAction& aAction);

class TyufdbAcceleration : public TyufDBComponent {
public:
    explicit TyufdbAcceleration(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    // The TP_ANAL_ACCEL columns (also for a deceleration).
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    RyufdbAccelAction Values;
};

// The actions of TP_ANAL_ACCEL or TP_ANAL_DECEL, collected and written together.
class TyufdbAccelActions : public TyufGenericDatabaseObject<TyufdbAcceleration> {
public:
    static constexpr int cRowsPerStatement = 25;

    // Writes the listed actions, in list order, with statements of up to 25 rows in one
    // transaction, then empties the list. On an error nothing of this Store stays, the list is
    // kept and the error is passed on. An empty list runs nothing.
    void Store();

protected:
    TyufdbAccelActions(TyufDatabase* aDatabase, const char* aTable, const char* aPrefix)
        : TyufGenericDatabaseObject(aDatabase), FTable(aTable), FPrefix(aPrefix)
    {
    }
    void add(const RyufdbAccelAction& aAction);

private:
    const char* FTable;
    const char* FPrefix;
};

class TyufdbAccelerations : public TyufdbAccelActions {
public:
    explicit TyufdbAccelerations(TyufDatabase* aDatabase) : TyufdbAccelActions(aDatabase, "TP_ANAL_ACCEL", "TAA") {}
    void AddAcceleration(std::int32_t aTaID, std::int32_t aAccelNr, std::int32_t aBeginInMS, std::int32_t aEndInMS,
                         std::int32_t aDurationInMS, double aDistanceInM, double aMaxSpeedInMS, double aMinSpeedInMS,
                         double aMaxAccelInMSS, double aAccelIndex, std::int32_t aCategory, double aCumDistStartInM,
                         bool aInitClockRunning, std::int32_t aTimeOnFieldMS, std::int32_t aTimeEffectiveMS);
};

class TyufdbDecelerations : public TyufdbAccelActions {
public:
    explicit TyufdbDecelerations(TyufDatabase* aDatabase) : TyufdbAccelActions(aDatabase, "TP_ANAL_DECEL", "TAD") {}
    void AddDeceleration(std::int32_t aTaID, std::int32_t aDecelNr, std::int32_t aBeginInMS, std::int32_t aEndInMS,
                         std::int32_t aDurationInMS, double aDistanceInM, double aMaxSpeedInMS, double aMinSpeedInMS,
                         double aMaxAccelInMSS, double aDecelIndex, std::int32_t aCategory, double aCumDistStartInM,
                         bool aInitClockRunning, std::int32_t aTimeOnFieldMS, std::int32_t aTimeEffectiveMS);
};

} // namespace yuf
