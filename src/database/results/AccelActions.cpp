/*
 * Carries acceleration and deceleration actions between RyufdbAccelAction and the two action
 * tables, which differ only in table name and column prefix. Values reach the database by two
 * paths: WriteAccelAction fills the current record of an open query, while add collects actions in
 * a list that Store later inserts in bulk. Both paths pass through StoredForm, so an action is
 * rounded alike whichever way it is written. The column list and the value list of the bulk path
 * are matched by position alone and have to be changed together.
 */
#include "database/results/AccelActions.h"

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "shared/db/Database.h"
#include "shared/db/DatabaseConnection.h"

#include <cmath>

namespace yuf {

namespace {

// A number as the action tables keep it: 8 significant digits, then 3 decimals.
double storedNumber(double v)
{
    // Infinity and NaN have no digits to round, so they are replaced before the text conversion.
    if (!std::isfinite(v))
        return 0;
    // Rounds twice by way of text: 1234567.891 becomes 1234567.9 at 8 digits and stays so at 3
    // decimals, while 0.123456789 becomes 0.12345679 and then 0.123.
    return QString::number(QString::number(v, 'g', 8).toDouble(), 'f', 3).toDouble();
}

// The column names of an action table after TA_ID, in the order of the rows' values.
const char* const kActionColumns[] = {"NR",          "BEGIN_IN_MS",      "END_IN_MS",          "DURATION_IN_MS",
                                      "DISTANCE_IN_M", "MAX_SPEED_IN_MS", "MIN_SPEED_IN_MS",    "MAX_ACCEL_IN_MSS",
                                      "SPRINT_INDEX", "CATEGORY",        "CUM_DIST_START_IN_M", "INIT_CLOCK_RUNNING",
                                      "TIME_ON_FIELD_MS", "TIME_EFFECT_MS"};

// Gives TA_ID first and then one value for each entry of kActionColumns, 15 in all. A value moved
// or added here without the same change there would land in the wrong column.
QVariantList actionValues(const RyufdbAccelAction& a)
{
    return {a.TaID,           a.Nr,           a.BeginInMS,       a.EndInMS,    a.DurationInMS,
            a.DistanceInM,    a.MaxSpeedInMS, a.MinSpeedInMS,    a.MaxAccelInMSS, a.Index,
            a.Category,       a.CumDistStartInM, a.InitClockRunning ? 1 : 0, a.TimeOnFieldMS, a.TimeEffectiveMS};
}

} // namespace

RyufdbAccelAction StoredForm(const RyufdbAccelAction& aAction)
{
    RyufdbAccelAction a = aAction;
    // The pointers lead into the local copy, so the caller's action keeps its full precision. A
    // new floating-point member needs an entry here to be rounded.
    for (double* v : {&a.DistanceInM, &a.MaxSpeedInMS, &a.MinSpeedInMS, &a.MaxAccelInMSS, &a.Index, &a.CumDistStartInM})
        *v = storedNumber(*v);
    return a;
}

// The query must already have a record being appended or edited; posting it stays with the caller.
// TA_ID is the one column without the prefix.
void WriteAccelAction(TyufQuery& aSQL, const char* aPrefix, const RyufdbAccelAction& aAction)
{
    const RyufdbAccelAction a = StoredForm(aAction);
    const QString p = QLatin1String(aPrefix) + '_';
    aSQL.SetFieldAsIntegerReq("TA_ID", a.TaID);
    aSQL.SetFieldAsIntegerReq(p + "NR", a.Nr);
    aSQL.SetFieldAsIntegerReq(p + "BEGIN_IN_MS", a.BeginInMS);
    aSQL.SetFieldAsIntegerReq(p + "END_IN_MS", a.EndInMS);
    aSQL.SetFieldAsIntegerReq(p + "DURATION_IN_MS", a.DurationInMS);
    aSQL.SetFieldAsFloatReq(p + "DISTANCE_IN_M", a.DistanceInM);
    aSQL.SetFieldAsFloatReq(p + "MAX_SPEED_IN_MS", a.MaxSpeedInMS);
    aSQL.SetFieldAsFloatReq(p + "MIN_SPEED_IN_MS", a.MinSpeedInMS);
    aSQL.SetFieldAsFloatReq(p + "MAX_ACCEL_IN_MSS", a.MaxAccelInMSS);
    aSQL.SetFieldAsFloatReq(p + "SPRINT_INDEX", a.Index);
    aSQL.SetFieldAsIntegerReq(p + "CATEGORY", a.Category);
    aSQL.SetFieldAsFloatReq(p + "CUM_DIST_START_IN_M", a.CumDistStartInM);
    aSQL.SetFieldAsBoolean(p + "INIT_CLOCK_RUNNING", a.InitClockRunning);
    aSQL.SetFieldAsIntegerReq(p + "TIME_ON_FIELD_MS", a.TimeOnFieldMS);
    aSQL.SetFieldAsIntegerReq(p + "TIME_EFFECT_MS", a.TimeEffectiveMS);
}

// Reads the columns that ObjectToDataSet writes, without rounding again. An object written and
// read back can therefore differ from the original by the rounding of StoredForm.
void TyufdbAcceleration::DataSetToObject(TyufQuery& aSQL)
{
    RyufdbAccelAction& a = Values;
    a.TaID = aSQL.GetFieldAsInteger("TA_ID");
    a.Nr = aSQL.GetFieldAsInteger("TAA_NR");
    a.BeginInMS = aSQL.GetFieldAsInteger("TAA_BEGIN_IN_MS");
    a.EndInMS = aSQL.GetFieldAsInteger("TAA_END_IN_MS");
    a.DurationInMS = aSQL.GetFieldAsInteger("TAA_DURATION_IN_MS");
    a.DistanceInM = aSQL.GetFieldAsFloat("TAA_DISTANCE_IN_M");
    a.MaxSpeedInMS = aSQL.GetFieldAsFloat("TAA_MAX_SPEED_IN_MS");
    a.MinSpeedInMS = aSQL.GetFieldAsFloat("TAA_MIN_SPEED_IN_MS");
    a.MaxAccelInMSS = aSQL.GetFieldAsFloat("TAA_MAX_ACCEL_IN_MSS");
    a.Index = aSQL.GetFieldAsFloat("TAA_SPRINT_INDEX");
    a.Category = aSQL.GetFieldAsInteger("TAA_CATEGORY");
    a.CumDistStartInM = aSQL.GetFieldAsFloat("TAA_CUM_DIST_START_IN_M");
    a.InitClockRunning = aSQL.GetFieldAsBoolean("TAA_INIT_CLOCK_RUNNING");
    a.TimeOnFieldMS = aSQL.GetFieldAsInteger("TAA_TIME_ON_FIELD_MS");
    a.TimeEffectiveMS = aSQL.GetFieldAsInteger("TAA_TIME_EFFECT_MS");
}

void TyufdbAcceleration::ObjectToDataSet(TyufQuery& aSQL) { WriteAccelAction(aSQL, "TAA", Values); }

// Keeps the action unrounded; the rounding waits until Store builds the rows.
void TyufdbAccelActions::add(const RyufdbAccelAction& aAction) { AddObject()->Values = aAction; }

void TyufdbAccelActions::Store()
{
    if (objects_.empty())
        return;
    // every backend takes multi-row statements (the embedded file database is SQLite)
    QStringList columns{QStringLiteral("TA_ID")};
    // Joins prefix and name in array order, for example TAA and NR to TAA_NR.
    for (const char* c : kActionColumns)
        columns << QStringLiteral("%1_%2").arg(QLatin1String(FPrefix), QLatin1String(c));
    TyufTransaction transaction(database_);
    // The rows are produced on demand by index, each rounded just before its values are taken.
    // With 60 actions the statements hold 25, 25 and 10 rows.
    InsertRows(database_->Connection(), QLatin1String(FTable), columns, objects_.size(), cRowsPerStatement,
               [this](std::size_t i) { return actionValues(StoredForm(objects_[i]->Values)); });
    transaction.Commit();
    // Reached only after the commit, so an exception above leaves the actions in the list for
    // another Store.
    objects_.clear();
}

void TyufdbAccelerations::AddAcceleration(std::int32_t aTaID, std::int32_t aAccelNr, std::int32_t aBeginInMS,
                                          std::int32_t aEndInMS, std::int32_t aDurationInMS, double aDistanceInM,
                                          double aMaxSpeedInMS, double aMinSpeedInMS, double aMaxAccelInMSS,
                                          double aAccelIndex, std::int32_t aCategory, double aCumDistStartInM,
                                          bool aInitClockRunning, std::int32_t aTimeOnFieldMS,
                                          std::int32_t aTimeEffectiveMS)
{
    // The braces fill RyufdbAccelAction in member order. Many neighbours share a type, so
    // exchanging two of them would compile and store the values in the wrong columns.
    add({aTaID, aAccelNr, aBeginInMS, aEndInMS, aDurationInMS, aDistanceInM, aMaxSpeedInMS, aMinSpeedInMS,
         aMaxAccelInMSS, aAccelIndex, aCategory, aCumDistStartInM, aInitClockRunning, aTimeOnFieldMS,
         aTimeEffectiveMS});
}

// Fills the same record as AddAcceleration, so aDecelIndex goes to Index and ends up in
// TAD_SPRINT_INDEX. The table and prefix come from the class's constructor.
void TyufdbDecelerations::AddDeceleration(std::int32_t aTaID, std::int32_t aDecelNr, std::int32_t aBeginInMS,
                                          std::int32_t aEndInMS, std::int32_t aDurationInMS, double aDistanceInM,
                                          double aMaxSpeedInMS, double aMinSpeedInMS, double aMaxAccelInMSS,
                                          double aDecelIndex, std::int32_t aCategory, double aCumDistStartInM,
                                          bool aInitClockRunning, std::int32_t aTimeOnFieldMS,
                                          std::int32_t aTimeEffectiveMS)
{
    add({aTaID, aDecelNr, aBeginInMS, aEndInMS, aDurationInMS, aDistanceInM, aMaxSpeedInMS, aMinSpeedInMS,
         aMaxAccelInMSS, aDecelIndex, aCategory, aCumDistStartInM, aInitClockRunning, aTimeOnFieldMS,
         aTimeEffectiveMS});
}

} // namespace yuf
