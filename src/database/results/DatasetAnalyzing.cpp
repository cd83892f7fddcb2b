/*
 * Writes the analysis results of one dataset to the database and removes them again. A writing
 * object is made with an analysis id, which opens empty result sets to append to; Add then stores
 * the main row and returns its TA_ID, the key that the detail rows must carry. Sprints, repeated
 * sprints, impacts, accelerations and decelerations share the query FResult, so the Init method of
 * one kind has to run before its rows and those rows must be finished before the next Init. The
 * static removal functions work through a short-lived object and delete dependent rows before the
 * rows that lead to them.
 */
#include "database/results/DatasetAnalyzing.h"

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "shared/db/Database.h"
#include "shared/dyna/DynaValue.h"
#include "shared/types/MathSupport.h"
#include "shared/zones/Zones.h"

#include <QDateTime>

#include <cmath>
#include <functional>
#include <limits>

namespace yuf {

namespace {

// To 2 decimals, halves away from zero.
double round2(double v) { return RoundHalfAwayFromZero(v, 2).value_or(v); }

// To a whole number, halves to the even neighbour; a value without one stays (NaN is stored NULL).
double round0(double v) { return std::isfinite(v) && std::fabs(v) < 9e18 ? double(Round(v)) : v; }

// The same for an integer column; 0 (stored NULL by the nullable setter) for a value without one.
std::int32_t roundInt(double v) { return std::isfinite(v) && std::fabs(v) < 2.1e9 ? RoundInt32(v) : 0; }

// Date-time columns count in days, so a duration is divided by this: 5400000 ms, an hour and a
// half, becomes 0.0625.
constexpr double cMsPerDay = 86400000.0;

// Appends one row to a statement open on its table: fill, post; an error cancels and is passed on.
void appendRow(TyufQuery& aSQL, const std::function<void(TyufQuery&)>& aFill)
{
    // Stands outside the try block, because a failed Append has started no record that would need
    // cancelling.
    aSQL.Append();
    try {
        aFill(aSQL);
        aSQL.Post();
    } catch (...) {
        // Drops the half-filled record, so that it is not still pending when the shared query is
        // used for the next row.
        aSQL.Cancel();
        throw;
    }
}

// The condition 0=1 matches no row, so the query learns the table's columns without loading data
// and is ready for appendRow.
void openEmpty(TyufQuery& aSQL, const char* aTable)
{
    aSQL.SetText(QStringLiteral("select * from %1 where 0=1").arg(QLatin1String(aTable)));
    OpenOrRaise(aSQL);
}

// The result tables, in the order their rows are removed.
const char* const kResultTables[] = {"TP_ANAL_IMPACT",  "TP_ANAL_IHS",    "TP_ANAL_IHA",  "TP_ANAL_HEATMAP",
                                     "TP_ANAL_REPEAT_SPRINTS", "TP_ANAL_SPRINTS", "TP_ANAL_ACCEL", "TP_ANAL_DECEL",
                                     "TP_ANAL_BINS",    "TP_ANAL_GAMESPEED", "TP_ANAL_FATIGUE"};

// These tables know their dataset only through BPS_ID. Their rows must go before those of
// BALL_POSS_TEAM, through which removeBallPossession finds them.
const char* const kBallPossessionTables[] = {"BALL_POSS_OPTIONS", "BALL_POSS_TP",  "BALL_POSS_TRANS_AREA",
                                             "BALL_POSS_TRANS_ACTION", "BALL_POSS_TRANS", "BALL_POSS_PLAYER"};

// Tables that carry DTS_ID themselves, in the order of removal, with DATASETS last.
// EVENT_QUALIFIERS is missing because it has no condition on DTS_ID here; removeDataset clears it
// through EVENTDATA first.
const char* const kDatasetTables[] = {"EVENTDATA", "MARKERS", "CLOCK",        "SECTORS",  "LAPS",    "GROUPS",
                                      "PARTS",     "EXERCISES", "TRANSPONDERS", "ANALYZES", "DATASETS"};

} // namespace

// Enough for the removals: it creates the queries on the database's one connection but opens none
// of them. Only the heatmap statement gets its text here, since AddHeatmap changes nothing but its
// parameter.
TyufdbDatasetAnalyzing::TyufdbDatasetAnalyzing(TyufDatabase* aDatabase, std::int32_t aDtsID)
    : FDatabase(aDatabase), FDtsID(aDtsID)
{
    TyufDatabaseConnection* c = &aDatabase->Connection();
    for (auto* q : {&FSQL, &FBins, &FFatigue, &FGameSpeed, &FResult, &FHeatmap, &FIHA, &FIHS})
        *q = std::make_unique<TyufQuery>(c);
    FHeatmap->SetText("select * from TP_ANAL_HEATMAP where TA_ID = :TA_ID");
}

// The form for writing results. FResult is not opened, because its table depends on the kind of
// row; the matching Init method does that.
TyufdbDatasetAnalyzing::TyufdbDatasetAnalyzing(TyufDatabase* aDatabase, std::int32_t aDtsID, std::int32_t aAnlID)
    : TyufdbDatasetAnalyzing(aDatabase, aDtsID)
{
    FAnlID = aAnlID;
    openEmpty(*FSQL, "TP_ANALYZED");
    openEmpty(*FBins, "TP_ANAL_BINS");
    openEmpty(*FFatigue, "TP_ANAL_FATIGUE");
    openEmpty(*FGameSpeed, "TP_ANAL_GAMESPEED");
    openEmpty(*FIHA, "TP_ANAL_IHA");
    openEmpty(*FIHS, "TP_ANAL_IHS");
}

TyufdbDatasetAnalyzing::~TyufdbDatasetAnalyzing() = default;

// ---------------------------------------------------------------- appending rows

std::int32_t TyufdbDatasetAnalyzing::Add(const RyufdbAnalyzedRow& r)
{
    // Fields set by a Req setter keep a 0, while the plain integer setter stores 0 as NULL.
    // Swapping the two kinds of setter would change what readers of the table find for a figure
    // that is zero.
    appendRow(*FSQL, [&](TyufQuery& q) {
        q.SetFieldAsInteger("DTS_ID", FDtsID);
        q.SetFieldAsInteger("ANL_ID", FAnlID);
        q.SetFieldAsIntegerReq("EXR_ID", r.ExrID);
        q.SetFieldAsIntegerReq("PRT_ID", r.PrtID);
        q.SetFieldAsInteger("TP_ID", r.TPid);
        // The key is set while the record is being filled, so it is posted together with the other
        // values.
        FDatabase->GetPrimaryKey(q, "TA_ID", "TP_ANALAYZED");
        q.SetFieldAsIntegerReq("GRP_ID", r.GrpID);
        q.SetFieldAsInteger("TA_DISTANCE_MM", r.DistanceInMM);
        q.SetFieldAsInteger("TA_DIST_POSS_MM", r.DistPossInMM);
        q.SetFieldAsInteger("TA_TOTALTIME_MS", r.TotalTimeMS);
        // The same duration as TA_TOTALTIME_MS, expressed in days.
        q.SetFieldAsDateTime("TA_TOTALTIME_DT", r.TotalTimeMS / cMsPerDay);
        q.SetFieldAsInteger("TA_HB_TIME_MS", r.HBTimeMS);
        q.SetFieldAsInteger("TA_HI_HB_TIME_MS", r.HIHBTimeInMS);
        // Indexes, speeds and accelerations in this group keep 2 decimals, so 3.456 is stored as
        // 3.46. The sprint, power and BMLQ figures further down are stored as they come.
        q.SetFieldAsFloat("TA_HR_INDEX", round2(r.HRIndex));
        q.SetFieldAsInteger("TA_HB_0MIN", r.HBEnd);
        q.SetFieldAsInteger("TA_HB_1MIN", r.HB1Min);
        q.SetFieldAsInteger("TA_HB_2MIN", r.HB2Min);
        // Whole numbers with halves going to the even neighbour: 62.5 becomes 62 and 63.5 becomes
        // 64.
        q.SetFieldAsFloat("TA_HR_1MIN", round0(r.HR1Min));
        q.SetFieldAsFloat("TA_HR_2MIN", round0(r.HR2Min));
        q.SetFieldAsFloat("TA_HB_AVG", round0(r.HBAvg));
        q.SetFieldAsInteger("TA_HB_MAX", r.HBMax);
        q.SetFieldAsFloat("TA_SPEED_INDEX", round2(r.SpeedIndex));
        q.SetFieldAsFloat("TA_SPEED_AVG", round2(r.SpeedAvg));
        q.SetFieldAsFloat("TA_SPEED_MAX", round2(r.SpeedMax));
        q.SetFieldAsFloat("TA_ACCEL_INDEX", round2(r.AccelIndex));
        q.SetFieldAsFloat("TA_ACCEL_MAX", round2(r.AccelMax));
        q.SetFieldAsFloat("TA_DECEL_INDEX", round2(r.DecelIndex));
        q.SetFieldAsFloat("TA_DECEL_MAX", round2(r.DecelMax));
        q.SetFieldAsFloat("TA_BL_INDEX", round2(r.BodyLoadIndex));
        q.SetFieldAsFloat("TA_ETL_INDEX", round0(r.ETLIndex));
        q.SetFieldAsIntegerReq("PLR_ROLE", r.PlrRole);
        q.SetFieldAsFloat("TA_SPEED_FIFA", round2(r.FifaSpeed));
        q.SetFieldAsBoolean("TA_TP_ERROR", r.BadData);
        q.SetFieldAsBoolean("TA_HR_ERROR", r.BadHB);
        q.SetFieldAsIntegerReq("TA_COVERT_AREA", r.CovertArea);
        // The covered area is kept as two corners. Y grows upwards, so the upper left corner takes
        // the smallest X and the largest Y, and the lower right corner the opposite pair.
        q.SetFieldAsIntegerReq("TA_AREA_LEFT_UP_X", r.MinXPos);
        q.SetFieldAsIntegerReq("TA_AREA_LEFT_UP_Y", r.MaxYPos);
        q.SetFieldAsIntegerReq("TA_AREA_RIGHT_LOWER_X", r.MaxXPos);
        q.SetFieldAsIntegerReq("TA_AREA_RIGHT_LOWER_Y", r.MinYPos);
        q.SetFieldAsIntegerReq("TA_SPRINT_COUNT", r.SprintCount);
        q.SetFieldAsFloatReq("TA_SPRINT_MAX_SPEED", r.SprintMaxSpeed);
        q.SetFieldAsFloatReq("TA_SPRINT_AVG_MAX_SPEED", r.SprintAvgMaxSpeed);
        q.SetFieldAsFloatReq("TA_SPRINT_AVG_MAX_ACC", r.SprintAvgMaxAcc);
        q.SetFieldAsFloatReq("TA_SPRINT_INDEX_SUM", r.SprintIndexSum);
        q.SetFieldAsFloatReq("TA_SPRINT_INDEX_AVG", r.SprintIndexAvg);
        q.SetFieldAsIntegerReq("TA_SPRINT_HID_MM", r.HIDistanceInMM);
        q.SetFieldAsIntegerReq("TA_SPRINT_HID_POSS_MM", r.HIDPossInMM);
        q.SetFieldAsIntegerReq("TA_REPEATED_SPRINT_COUNT", r.RepeatedSprintCount);
        q.SetFieldAsIntegerReq("TA_ACCEL_COUNT", r.AccelCount);
        q.SetFieldAsFloatReq("TA_ACCEL_MAX_ACC", r.AccelMaxAcc);
        q.SetFieldAsFloatReq("TA_ACCEL_AVG_MAX_ACC", r.AccelAvgMaxAcc);
        q.SetFieldAsFloatReq("TA_ACTION_INDEX", r.ActionIndex);
        q.SetFieldAsIntegerReq("TA_DECEL_COUNT", r.DecelCount);
        q.SetFieldAsFloatReq("TA_DECEL_MAX_ACC", r.DecelMaxAcc);
        q.SetFieldAsFloatReq("TA_DECEL_AVG_MAX_ACC", r.DecelAvgMaxAcc);
        q.SetFieldAsFloat("TA_POWER_W_KG", r.PowerWkG);
        q.SetFieldAsInteger("TA_ENERGY_J", r.EnergyJ);
        q.SetFieldAsFloat("TA_P_MECH_ACCEL", r.PMechAccel);
        q.SetFieldAsFloat("TA_P_MECH_DECEL", r.PMechDecel);
        // Metres become whole millimetres: 1234.5678 m is stored as 1234568. The limit in roundInt
        // keeps the product inside the 32-bit range.
        q.SetFieldAsInteger("TA_HML_DIST_IN_MM", roundInt(r.HMLDistanceM * 1000));
        q.SetFieldAsInteger("TA_AVI_LEFT", roundInt(r.AVILeft));
        q.SetFieldAsInteger("TA_AVI_RIGHT", roundInt(r.AVIRight));
        // Rounds the sum, not the parts, so the total can differ from the two columns added up:
        // 10.4 and 10.4 are stored as 10 and 10, but their total as 21.
        q.SetFieldAsInteger("TA_AVI_TOTAL", roundInt(r.AVILeft + r.AVIRight));
        q.SetFieldAsFloat("TA_BMLQ_HIP_LEFT", r.BMLQHipLeft);
        q.SetFieldAsFloat("TA_BMLQ_HIP_RIGHT", r.BMLQHipRight);
        q.SetFieldAsFloat("TA_BMLQ_KNEE_LEFT", r.BMLQKneeLeft);
        q.SetFieldAsFloat("TA_BMLQ_KNEE_RIGHT", r.BMLQKneeRight);
    });
    // The posted row is still the current one, so its key can be read back. Callers need it for
    // every detail row of this result.
    return FSQL->GetFieldAsInteger("TA_ID");
}

void TyufdbDatasetAnalyzing::AddBin(std::int32_t aTaID, TyufBinKind aBinKind, TyufZoneClass aBinKindCalculation,
                                    std::int32_t aZone, std::int32_t aDistance, std::int32_t aTimeInMS,
                                    std::int32_t aEnterCount, double aIndexValue, double aIndexPerc)
{
    // The zone's row belongs to the TA_ID that Add returned; kind, zone and zone class tell the
    // rows of one result apart.
    appendRow(*FBins, [&](TyufQuery& q) {
        q.SetFieldAsIntegerReq("TA_ID", aTaID);
        q.SetFieldAsIntegerReq("BK_ID", aBinKind);
        q.SetFieldAsIntegerReq("BZ_ID", aZone);
        // The zone class counts from 0 in the program and from 1 in the table, so value 0 is
        // stored as BKC_ID 1.
        q.SetFieldAsIntegerReq("BKC_ID", aBinKindCalculation + 1);
        q.SetFieldAsIntegerReq("TAB_DISTANCE_MM", aDistance);
        q.SetFieldAsIntegerReq("TAB_TIME_MS", aTimeInMS);
        q.SetFieldAsIntegerReq("TAB_COUNT", aEnterCount);
        q.SetFieldAsFloatReq("TAB_INDEX_VALUE", round2(aIndexValue));
        // The share is kept as a whole percentage, so a zone with 0.4 percent is stored as 0 and
        // the stored shares need not add up to 100.
        q.SetFieldAsFloatReq("TAB_INDEX_PERC", round0(aIndexPerc));
    });
}

void TyufdbDatasetAnalyzing::AddFatigue(std::int32_t aTaID, std::int32_t aTimeZone, std::int32_t aDurationInMS,
                                        std::int32_t aDistanceInMM, double aSpeedIndex)
{
    // The parameters name the duration before the distance, the columns the other way round. Both
    // are 32-bit integers, so the compiler would not notice an exchange.
    appendRow(*FFatigue, [&](TyufQuery& q) {
        q.SetFieldAsInteger("TA_ID", aTaID);
        q.SetFieldAsIntegerReq("TAF_TIME_ZONE", aTimeZone);
        q.SetFieldAsIntegerReq("TAF_DISTANCE_MM", aDistanceInMM);
        q.SetFieldAsIntegerReq("TAF_DURATION_MS", aDurationInMS);
        q.SetFieldAsFloatReq("TAF_SPEED_INDEX", round2(aSpeedIndex));
    });
}

void TyufdbDatasetAnalyzing::AddGameSpeed(std::int32_t aTaID, std::int32_t aGameSpeedType,
                                          const TyufGameSpeedValues* aGameSpeedResult)
{
    // A game speed figure that was not computed comes as a null pointer and gets no row at all,
    // rather than a row of zeros.
    if (!aGameSpeedResult)
        return;
    appendRow(*FGameSpeed, [&](TyufQuery& q) {
        q.SetFieldAsInteger("TA_ID", aTaID);
        q.SetFieldAsIntegerReq("TGS_TYPE", aGameSpeedType);
        q.SetFieldAsFloatReq("TGS_PEAKOUTPUT_PERC", aGameSpeedResult->PeakOutput());
        q.SetFieldAsFloatReq("TGS_STAMINA_PERC", aGameSpeedResult->Stamina());
        // Each period has a column of its own. The loop takes name and value by the same index, so
        // cGameSpeedFieldNames needs an entry for each of the cMaxGameSpeedPeriodes periods.
        for (int i = 0; i < cMaxGameSpeedPeriodes; ++i)
            q.SetFieldAsFloatReq(QString::fromLatin1(cGameSpeedFieldNames[std::size_t(i)]),
                                 aGameSpeedResult->GetValues(i));
    });
}

// Looks for the result's existing row first, so a second call for the same aTaID replaces picture
// and metadata instead of adding another row.
void TyufdbDatasetAnalyzing::AddHeatmap(std::int32_t aTaID, QIODevice& aHeatmap, const QString& aMetaData)
{
    TyufQuery& q = *FHeatmap;
    // Closes the result when the method ends, also after an error, so the next call can set
    // another TA_ID and open the statement anew.
    TyufQueryCloser closer(q);
    q.SetParamAsInteger("TA_ID", aTaID);
    OpenOrRaise(q);
    // A device that was just written stands at its end, where readAll would return nothing. The
    // caller has to pass one that is open for reading and can be positioned.
    aHeatmap.seek(0);
    const QByteArray picture = aHeatmap.readAll();
    try {
        q.Edit();  // inserts a row when the result has none
        // Needed for the case in which Edit started a new row; for an existing row it sets the
        // value already there.
        q.SetFieldAsIntegerReq("TA_ID", aTaID);
        q.SetFieldAsString("TAH_META_DATA", aMetaData);
        q.SetFieldAsBytes("TAH_IMAGE", picture);
        q.Post();
    } catch (...) {
        // Ends the edit before the error is passed on, as appendRow does for the other tables.
        q.Cancel();
        throw;
    }
}

// Removes the rows an earlier analysis left for this result, then reopens the same query empty on
// that table. This makes a repeated analysis replace its detail rows instead of doubling them.
void TyufdbDatasetAnalyzing::initResult(TyufQuery& aSQL, const char* aTable, std::int32_t aTaID)
{
    // The query may still be open on another table from the previous Init, and is closed before it
    // gets a new statement.
    aSQL.Close();
    aSQL.SetText(QStringLiteral("delete from %1 where TA_ID = :TA_ID").arg(QLatin1String(aTable)));
    aSQL.SetParamAsInteger("TA_ID", aTaID);
    aSQL.ExecSQL();
    // From here on the query accepts appended rows for aTable only, until the next initResult on
    // it.
    openEmpty(aSQL, aTable);
}

// Points the shared FResult at the sprint table. A later Init for another FResult kind takes it
// away again, so AddSprint works only between the two.
void TyufdbDatasetAnalyzing::InitSprints(std::int32_t aTaID) { initResult(*FResult, "TP_ANAL_SPRINTS", aTaID); }
void TyufdbDatasetAnalyzing::InitRepeatedSprints(std::int32_t aTaID)
{
    initResult(*FResult, "TP_ANAL_REPEAT_SPRINTS", aTaID);
}
// Belongs to AddImpacts in the same way and replaces whatever table FResult was open on.
void TyufdbDatasetAnalyzing::InitImpacts(std::int32_t aTaID) { initResult(*FResult, "TP_ANAL_IMPACT", aTaID); }
// Also prepares FResult, for the TAA columns that AddAcceleration fills; InitDecel does it for the
// TAD columns of AddDeceleration.
void TyufdbDatasetAnalyzing::InitAccel(std::int32_t aTaID) { initResult(*FResult, "TP_ANAL_ACCEL", aTaID); }
void TyufdbDatasetAnalyzing::InitDecel(std::int32_t aTaID) { initResult(*FResult, "TP_ANAL_DECEL", aTaID); }
// FIHA and FIHS have queries of their own, already opened by the writing constructor. Their rows
// can therefore be mixed with those on FResult, and these two calls serve to clear earlier rows.
void TyufdbDatasetAnalyzing::InitIHA(std::int32_t aTaID) { initResult(*FIHA, "TP_ANAL_IHA", aTaID); }
void TyufdbDatasetAnalyzing::InitIHS(std::int32_t aTaID) { initResult(*FIHS, "TP_ANAL_IHS", aTaID); }

void TyufdbDatasetAnalyzing::AddSprint(const RyufdbSprintRow& r)
{
    // FResult must be open on TP_ANAL_SPRINTS through InitSprints. The row carries its own TaID,
    // which the caller has to set to the value Add returned.
    appendRow(*FResult, [&](TyufQuery& q) {
        q.SetFieldAsIntegerReq("TA_ID", r.TaID);
        q.SetFieldAsIntegerReq("TAS_NR", r.SprintNr);
        q.SetFieldAsIntegerReq("TAS_BEGIN_IN_MS", r.BeginInMS);
        q.SetFieldAsIntegerReq("TAS_END_IN_MS", r.EndInMS);
        q.SetFieldAsIntegerReq("TAS_DURATION_IN_MS", r.DurationInMS);
        q.SetFieldAsFloatReq("TAS_DISTANCE_IN_M", r.DistanceInM);
        q.SetFieldAsFloatReq("TAS_HID_IN_M", r.HIDinM);
        q.SetFieldAsFloatReq("TAS_MAX_SPEED_IN_MS", r.MaxSpeedInMS);
        q.SetFieldAsFloatReq("TAS_MAX_ACCEL_IN_MSS", r.MaxAccelInMS);
        q.SetFieldAsFloatReq("TAS_SPRINT_INDEX", r.SprintIndex);
        q.SetFieldAsIntegerReq("TAS_CATEGORY", r.SprintCategory);
        q.SetFieldAsFloatReq("TAS_CUM_DIST_START_IN_M", r.CumDistStartInM);
        q.SetFieldAsIntegerReq("TAS_INIT_POSSESSION", r.InitPossession);
        q.SetFieldAsIntegerReq("TAS_TIME_POSS_MS", r.TimePossessionInMS);
        q.SetFieldAsIntegerReq("TAS_TIME_OPP_MS", r.TimeOpponentInMS);
        q.SetFieldAsBoolean("TAS_INIT_CLOCK_RUNNING", r.InitClockRunning);
        q.SetFieldAsIntegerReq("TAS_TIME_ON_FIELD_MS", r.TimeOnField);
        q.SetFieldAsIntegerReq("TAS_TIME_EFFECT_MS", r.TimeEffective);
        q.SetFieldAsIntegerReq("TAS_START_POS_X_IN_M", r.StartPosXinM);
        q.SetFieldAsIntegerReq("TAS_START_POS_Y_IN_M", r.StartPosYinM);
        q.SetFieldAsIntegerReq("TAS_START_ZONE", r.StartZone);
        q.SetFieldAsIntegerReq("TAS_END_POS_X_IN_M", r.EndPosXinM);
        q.SetFieldAsIntegerReq("TAS_END_POS_Y_IN_M", r.EndPosYinM);
        q.SetFieldAsIntegerReq("TAS_END_ZONE", r.EndZone);
        q.SetFieldAsIntegerReq("TAS_DIRECTION_DEG", r.DirectionDeg);
        q.SetFieldAsString("TAS_DIRECTION_TXT", r.DirectionTxt);
        // Links the sprint to the TARS_NR of a repeated sprint row. The plain setter turns 0 into
        // NULL, so such a sprint refers to no group.
        q.SetFieldAsInteger("TARS_NR", r.RepeatSprintNr);
    });
}

void TyufdbDatasetAnalyzing::AddRepeatedSprints(std::int32_t aTaID, std::int32_t aRepeatedSprintNr,
                                                std::int32_t aBeginInMS, std::int32_t aEndInMS,
                                                std::int32_t aDurationInMS, std::int32_t aSprintCount,
                                                double aMaxSpeedAvg, std::int32_t aSprintDurationAvgMS,
                                                std::int32_t aTimeBetweenAvgMS)
{
    // Needs InitRepeatedSprints before it. Only the two key columns use Req setters, so a begin
    // time of 0, for example, is stored as NULL.
    appendRow(*FResult, [&](TyufQuery& q) {
        q.SetFieldAsIntegerReq("TA_ID", aTaID);
        q.SetFieldAsIntegerReq("TARS_NR", aRepeatedSprintNr);
        q.SetFieldAsInteger("TARS_TIME_BEGIN_MS", aBeginInMS);
        q.SetFieldAsInteger("TARS_TIME_END_MS", aEndInMS);
        q.SetFieldAsInteger("TARS_TIME_TOTAL_MS", aDurationInMS);
        q.SetFieldAsInteger("TARS_COUNT", aSprintCount);
        q.SetFieldAsFloat("TARS_SPEED_MAX_AVG_MS", aMaxSpeedAvg);
        q.SetFieldAsInteger("TARS_TIME_SPRINT_AVG_MS", aSprintDurationAvgMS);
        q.SetFieldAsInteger("TARS_TIME_BETWEEN_AVG_MS", aTimeBetweenAvgMS);
    });
}

void TyufdbDatasetAnalyzing::AddImpacts(std::int32_t aTaID, std::int32_t aImpactNr, std::int32_t aBeginInMS,
                                        std::int32_t aEndInMS, double aMinImpact, double aMaxImpact, double aMinSpeed,
                                        double aMaxSpeed, std::int32_t aImpactCategory)
{
    // Needs InitImpacts before it, since the TIP columns exist only while FResult is open on the
    // impact table.
    appendRow(*FResult, [&](TyufQuery& q) {
        q.SetFieldAsIntegerReq("TA_ID", aTaID);
        q.SetFieldAsIntegerReq("TIP_NR", aImpactNr);
        q.SetFieldAsIntegerReq("TIP_BEGIN_IN_MS", aBeginInMS);
        q.SetFieldAsIntegerReq("TIP_END_IN_MS", aEndInMS);
        // The duration is not passed in but derived from the two times: 12000 to 12350 ms gives
        // 350.
        q.SetFieldAsIntegerReq("TIP_DURATION_IN_MS", aEndInMS - aBeginInMS);
        q.SetFieldAsFloatReq("TIP_IMPACT_MIN", aMinImpact);
        q.SetFieldAsFloatReq("TIP_IMPACT_MAX", aMaxImpact);
        q.SetFieldAsFloatReq("TIP_SPEED_MIN_MS", aMinSpeed);
        q.SetFieldAsFloatReq("TIP_SPEED_MAX_MS", aMaxSpeed);
        q.SetFieldAsIntegerReq("TIP_CATEGORY", aImpactCategory);
    });
}

void TyufdbDatasetAnalyzing::AddAcceleration(const RyufdbAccelAction& aAction)
{
    // The prefix must fit the table that FResult is open on, so InitAccel has to be the latest
    // Init call. The action brings its own TaID and is rounded by WriteAccelAction.
    appendRow(*FResult, [&](TyufQuery& q) { WriteAccelAction(q, "TAA", aAction); });
}

void TyufdbDatasetAnalyzing::AddDeceleration(const RyufdbAccelAction& aAction)
{
    // Differs from AddAcceleration only by the prefix, and needs InitDecel as the latest Init call
    // on FResult.
    appendRow(*FResult, [&](TyufQuery& q) { WriteAccelAction(q, "TAD", aAction); });
}

void TyufdbDatasetAnalyzing::AddIHA(std::int32_t aTaID, std::int32_t aIhaNr, std::int32_t aBeginInMS,
                                    std::int32_t aEndInMS, std::int32_t aDurationInMS, double aMaxSpeedInMS,
                                    double aMaxAccelinMS2, double aMaxDecelInMS2, double aDistanceInM,
                                    std::int32_t aActionCategory, bool aInitClockRunning, std::int32_t aTimeOnField,
                                    std::int32_t aTimeEffective)
{
    // The distance comes after speed and accelerations among the parameters but before them in the
    // table. All four are doubles, so only the names protect against an exchange.
    appendRow(*FIHA, [&](TyufQuery& q) {
        q.SetFieldAsIntegerReq("TA_ID", aTaID);
        q.SetFieldAsIntegerReq("TAI_NR", aIhaNr);
        q.SetFieldAsIntegerReq("TAI_BEGIN_IN_MS", aBeginInMS);
        q.SetFieldAsIntegerReq("TAI_END_IN_MS", aEndInMS);
        q.SetFieldAsIntegerReq("TAI_DURATION_IN_MS", aDurationInMS);
        q.SetFieldAsFloatReq("TAI_DISTANCE_IN_M", aDistanceInM);
        q.SetFieldAsFloatReq("TAI_MAX_SPEED_IN_MS", aMaxSpeedInMS);
        q.SetFieldAsFloatReq("TAI_MAX_ACCEL_IN_MSS", aMaxAccelinMS2);
        q.SetFieldAsFloatReq("TAI_MAX_DECEL_IN_MSS", aMaxDecelInMS2);
        q.SetFieldAsIntegerReq("TAI_CATEGORY", aActionCategory);
        q.SetFieldAsBoolean("TAI_INIT_CLOCK_RUNNING", aInitClockRunning);
        q.SetFieldAsIntegerReq("TAI_TIME_ON_FIELD_MS", aTimeOnField);
        q.SetFieldAsIntegerReq("TAI_TIME_EFFECT_MS", aTimeEffective);
    });
}

void TyufdbDatasetAnalyzing::AddIHS(std::int32_t aTaID, std::int32_t aIhsNr, std::int32_t aShiftNr,
                                    std::int32_t aDirection, std::int32_t aMoment, std::int32_t aEffDuration,
                                    std::int32_t aAbsDuration, std::int32_t aGameTime)
{
    // The TAS columns here are those of TP_ANAL_IHS; the sprint table uses the same prefix for its
    // own. The separate query FIHS keeps the two apart.
    appendRow(*FIHS, [&](TyufQuery& q) {
        q.SetFieldAsIntegerReq("TA_ID", aTaID);
        q.SetFieldAsIntegerReq("TAS_NR", aIhsNr);
        q.SetFieldAsIntegerReq("TAS_SHIFT_NR", aShiftNr);
        q.SetFieldAsIntegerReq("TAS_DIRECTION", aDirection);
        q.SetFieldAsIntegerReq("TAS_MOMENT_IN_MS", aMoment);
        q.SetFieldAsIntegerReq("TAS_EFFECTIVE_DURATION_IN_MS", aEffDuration);
        q.SetFieldAsIntegerReq("TAS_ABSOLUTE_DURATION_IN_MS", aAbsDuration);
        q.SetFieldAsIntegerReq("TAS_GAMETIME_IN_MS", aGameTime);
    });
}

// ---------------------------------------------------------------- other operations

void TyufdbDatasetAnalyzing::UpdateAnalysedDate(std::int32_t aDtsID, std::int32_t aAnlID)
{
    // Uses a query of its own, so the result set that Add appends to stays open. The ids come from
    // the parameters, not from the object's members.
    TyufQuery q(&FDatabase->Connection());
    TyufQueryCloser closer(q);
    q.SetText("select * from ANALYZES where DTS_ID = :DTS_ID and ANL_ID = :ANL_ID");
    q.SetParamAsInteger("DTS_ID", aDtsID);
    q.SetParamAsInteger("ANL_ID", aAnlID);
    OpenOrRaise(q);
    try {
        // A run that is not recorded yet gets a new row with its two keys; the date is set in both
        // cases.
        if (q.IsEmpty()) {
            q.Append();
            q.SetFieldAsIntegerReq("DTS_ID", aDtsID);
            q.SetFieldAsIntegerReq("ANL_ID", aAnlID);
        }
        q.SetFieldAsDateTime("ANL_ANALYZE_DATE", DaysFromDateTime(QDateTime::currentDateTime()));
        q.Post();
    } catch (...) {
        // Leaves no pending record behind, whether the failure came from a new row or from an
        // existing one.
        q.Cancel();
        throw;
    }
}

void TyufdbDatasetAnalyzing::OpenForEditing()
{
    // Takes over FSQL and with it the empty result set that Add uses. The inner joins leave out
    // results whose exercise or part has no row.
    FSQL->SetText("Select tp.*, exr.EXR_NAME, prt.PRT_NAME from TP_ANALYZED tp");
    FSQL->AddLine(" inner join EXERCISES exr on (tp.EXR_ID = exr.EXR_ID and tp.DTS_ID = exr.DTS_ID) ");
    // Exercise and part are matched together with the dataset, so the same part number in another
    // dataset or exercise does not bring in extra rows.
    FSQL->AddLine(" inner join PARTS prt on (prt.DTS_ID = tp.DTS_ID and prt.EXR_ID = tp.EXR_ID and prt.PRT_ID = tp.PRT_ID) ");
    FSQL->AddLine(" where tp.DTS_ID = :DTS_ID");
    FSQL->SetParamAsInteger("DTS_ID", FDtsID);
    OpenOrRaise(*FSQL);
}

// ---------------------------------------------------------------- removals

void TyufdbDatasetAnalyzing::removeExertion(std::int32_t aExrID, std::int32_t aAnlID)
{
    // Removes results for one exercise, one analysis definition, both or the whole dataset, in a
    // single transaction.
    TyufQuery& q = *FSQL;
    // An id below 1 means no restriction. With exercise 3 and definition 0 the statements end in
    // "DTS_ID = :DTS_ID and EXR_ID = :EXR_ID"; with 0 and 0 they cover the whole dataset.
    const QString exercise = aExrID >= 1 ? QStringLiteral(" and EXR_ID = :EXR_ID") : QString();
    const QString definition = aAnlID >= 1 ? QStringLiteral(" and ANL_ID = :ANL_ID") : QString();
    // Has to be called after every new statement text, since each delete gets its values afresh.
    const auto params = [&] {
        q.SetParamAsInteger("DTS_ID", FDtsID);
        q.SetParamAsInteger("EXR_ID", aExrID);
        q.SetParamAsInteger("ANL_ID", aAnlID);
    };
    {
        // The block closes the count query before the same object is used for the deletes.
        TyufQueryCloser closer(q);
        q.SetText("select count(*) as NUMBER_ANAL from TP_ANALYZED where DTS_ID = :DTS_ID" + exercise + definition);
        params();
        OpenOrRaise(q);
        // When no result matches, the method ends here without starting a transaction.
        if (q.GetFieldAsInteger("NUMBER_ANAL") == 0)
            return;
    }
    q.SetTimeout(120);
    TyufTransaction transaction(FDatabase);
    // The detail rows hold only TA_ID and are found through TP_ANALYZED. If that table were
    // emptied first, the inner select would return nothing and they would stay behind.
    for (const char* table : kResultTables) {
        q.SetText(QStringLiteral("delete from %1 where TA_ID in (select TA_ID from TP_ANALYZED where DTS_ID = :DTS_ID")
                      .arg(QLatin1String(table)) +
                  exercise + definition + ")");
        params();
        q.ExecSQL();
    }
    // Both tables carry the dataset, exercise and definition themselves, so the same conditions
    // apply directly.
    for (const char* table : {"TP_ANALYZED", "GRP_ANALYZED"}) {
        q.SetText(QStringLiteral("delete from %1 where DTS_ID = :DTS_ID").arg(QLatin1String(table)) + exercise +
                  definition);
        params();
        q.ExecSQL();
    }
    // the dataset's runs of definitions that have no result left
    q.SetText("delete from ANALYZES where DTS_ID = :DTS_ID1 and not( ANL_ID in (select distinct ANL_ID from "
              "TP_ANALYZED where DTS_ID = :DTS_ID2) )and not( ANL_ID in (select distinct ANL_ID from GRP_ANALYZED "
              "where DTS_ID = :DTS_ID3))" +
              definition);
    // The statement names the dataset in three places and gives each its own parameter. A
    // definition is kept while any exercise or group result uses it: after removing exercise 3 it
    // stays if exercise 4 still has rows for it.
    for (const char* p : {"DTS_ID1", "DTS_ID2", "DTS_ID3"})
        q.SetParamAsInteger(p, FDtsID);
    q.SetParamAsInteger("ANL_ID", aAnlID);
    q.ExecSQL();
    // Until this point an error leaves results, details and runs as they were, so they cannot get
    // out of step.
    transaction.Commit();
}

void TyufdbDatasetAnalyzing::removeAgility()
{
    // The split rows are reached only through the TG_ID of their test, so they are deleted before
    // TP_AGILITY, and one transaction covers both.
    TyufTransaction transaction(FDatabase);
    FSQL->SetText("delete from TP_AGIL_SPLIT where TG_ID in (select TG_ID from TP_AGILITY where DTS_ID = :DTS_ID)");
    FSQL->SetParamAsInteger("DTS_ID", FDtsID);
    FSQL->ExecSQL();
    FSQL->SetText("delete from TP_AGILITY where DTS_ID = :DTS_ID");
    FSQL->SetParamAsInteger("DTS_ID", FDtsID);
    FSQL->ExecSQL();
    transaction.Commit();
}

void TyufdbDatasetAnalyzing::removeBallPossession(std::int32_t aGrpID, std::int32_t aExrID, std::int32_t aPrtID)
{
    TyufQuery& q = *FSQL;
    // Adds the optional restrictions, where 0 means all. A part is looked at only together with an
    // exercise, so a part given with exercise 0 has no effect; the group counts independently.
    const auto conditions = [&] {
        if (aExrID != 0) {
            q.AddLine("and EXR_ID = :EXR_ID");
            if (aPrtID != 0)
                q.AddLine("and PRT_ID = :PRT_ID");
        }
        if (aGrpID != 0)
            q.AddLine("and GRP_ID = :GRP_ID");
    };
    // Runs last for each statement, once conditions has completed its text.
    const auto run = [&] {
        q.SetParamAsInteger("DTS_ID", FDtsID);
        q.SetParamAsInteger("GRP_ID", aGrpID);
        q.SetParamAsInteger("EXR_ID", aExrID);
        q.SetParamAsInteger("PRT_ID", aPrtID);
        q.ExecSQL();
    };
    for (const char* table : kBallPossessionTables) {
        q.SetText(QStringLiteral("delete from %1 where BPS_ID in (select BPS_ID from BALL_POSS_TEAM where DTS_ID = :DTS_ID ")
                      .arg(QLatin1String(table)));
        // The conditions belong inside the inner select, because exercise, part and group are
        // columns of BALL_POSS_TEAM. The bracket is closed only after them.
        conditions();
        q.AddLine(")");
        run();
    }
    // The parent rows go last, with the same restrictions, so exactly the rows that led to the
    // deleted details disappear.
    q.SetText("delete from BALL_POSS_TEAM where DTS_ID = :DTS_ID");
    conditions();
    run();
}

void TyufdbDatasetAnalyzing::removeDataset()
{
    TyufQuery& q = *FSQL;
    // Gives the query back the timeout it had on entry, however the method is left.
    // RemoveRecordingDatasets uses the same query for one dataset after another.
    struct TimeoutKeeper {
        TyufQuery& q;
        int timeout;
        ~TimeoutKeeper() { q.SetTimeout(timeout); }
    } keeper{q, q.GetTimeout()};
    q.SetTimeout(std::numeric_limits<std::int32_t>::max());
    // The zeros ask for everything in the dataset. These calls come before the transaction below,
    // as removeExertion and removeAgility each open and commit their own.
    removeExertion(0, 0);
    removeAgility();
    removeBallPossession(0, 0, 0);

    TyufTransaction transaction(FDatabase);
    // Qualifiers are found through their events, so they must go before the loop reaches
    // EVENTDATA, its first table.
    q.SetText("delete from EVENT_QUALIFIERS where EVT_ID in (select EVT_ID from EVENTDATA where DTS_ID = :DTS_ID )");
    q.SetParamAsInteger("DTS_ID", FDtsID);
    q.ExecSQL();
    for (const char* table : kDatasetTables) {
        q.SetText(QStringLiteral("delete from %1 where DTS_ID = :DTS_ID").arg(QLatin1String(table)));
        q.SetParamAsInteger("DTS_ID", FDtsID);
        q.ExecSQL();
    }
    // The dataset's own row and the rows of the other tables in the list disappear together or not
    // at all.
    transaction.Commit();
}

void TyufdbDatasetAnalyzing::RemoveExertionAnalyses(TyufDatabase* aDatabase, std::int32_t aDtsID, std::int32_t aExrID,
                                                    std::int32_t aAnlID)
{
    // A temporary object of the shorter constructor is enough, as no result tables need to be
    // open. Ids below 1 widen the removal to all exercises or all definitions.
    TyufdbDatasetAnalyzing(aDatabase, aDtsID).removeExertion(aExrID, aAnlID);
}

void TyufdbDatasetAnalyzing::RemoveAgilityAnalyses(TyufDatabase* aDatabase, std::int32_t aDtsID)
{
    TyufdbDatasetAnalyzing(aDatabase, aDtsID).removeAgility();
}

void TyufdbDatasetAnalyzing::RemoveBallPosAnalyses(TyufDatabase* aDatabase, std::int32_t aDtsID, std::int32_t aGrpID,
                                                   std::int32_t aExrID, std::int32_t aPrtID)
{
    // Takes group, exercise and part in this order, each 0 for no restriction; the part counts
    // only with an exercise.
    TyufdbDatasetAnalyzing(aDatabase, aDtsID).removeBallPossession(aGrpID, aExrID, aPrtID);
}

void TyufdbDatasetAnalyzing::RemoveCompleteDataset(TyufDatabase* aDatabase, std::int32_t aDtsID)
{
    // Covers analyses, agility tests, ball possession and the recorded data of the dataset, ending
    // with its row in DATASETS.
    TyufdbDatasetAnalyzing(aDatabase, aDtsID).removeDataset();
}

void TyufdbDatasetAnalyzing::RemoveRecordingDatasets(TyufDatabase* aDatabase)
{
    // Starts with dataset id 0 only because the constructor wants one; the loop at the end sets
    // the real id before each removal.
    TyufdbDatasetAnalyzing remover(aDatabase, 0);
    // The ids are collected first because removeDataset runs its statements on the same FSQL,
    // which would replace the result while it is being read.
    std::vector<std::int32_t> ids;
    {
        TyufQuery& q = *remover.FSQL;
        TyufQueryCloser closer(q);
        // Selects live datasets whose recording flag is 0, so one that is still being recorded is
        // left alone.
        q.SetText("select DTS_ID from DATASETS where DTS_LIVEDATA=1 and DTS_RECORDING=0");
        OpenOrRaise(q);
        for (q.First(); !q.Eof(); q.Next())
            ids.push_back(q.GetFieldAsInteger("DTS_ID"));
    }
    // Each dataset is removed by itself. An error ends the loop, and the datasets handled before
    // it stay removed.
    for (std::int32_t id : ids) {
        remover.FDtsID = id;
        remover.removeDataset();
    }
}

} // namespace yuf
