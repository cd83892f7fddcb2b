#include "database/analysis/AnalyzeDefs.h"

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "shared/types/MathSupport.h"

#include <cmath>

namespace yuf {

namespace {

using V = TyufAnalyzeDefValues;

const TyufAnalyzeDefColumn kColumns[] = {
    {"ANL_ID", &V::ID, true},
    {"ANL_DESCRIPTION", &V::Description},
    {"ANL_TYPE", &V::AnlType, true},
    {"ANL_ACTIVE", &V::Active},
    {"ANL_WHOLE_DATASET_MARKERS", &V::WholeDatasetBetweenMarkers},
    {"ANL_HR_ONLY_1_MIN", &V::HeartrateOnly1minute},
    {"ANL_CALC_WHOLE_EXERCISE", &V::CalcWholeGameExercisePart},
    {"ANL_ADD_BINS_SUM", &V::AddBinsToSummary},
    {"ANL_SPLIT_ACC_DEC", &V::SplitAccelAndDecel},
    {"ANL_ADD_CAT_SUM", &V::AddSprintAccelCatToSum},
    {"ANL_SPEED_IN_KM_H", &V::SpeedInKMH},
    {"ANL_STARTTIME_FROM_BEGIN_PART", &V::StartTimeFormBeginPart},
    {"ANL_SPEED_ZONE", &V::SpeedZone},
    {"ANL_HEARTRATE_ZONE", &V::HeartrateZone},
    {"ANL_ACCEL_ZONE", &V::AccelZone},
    {"ANL_SPRINT_MIN_SPRINT_SPEED", &V::SprintMinSprintSpeed},
    {"ANL_SPRINT_MIN_SPRINT_TIME_MS", &V::SprintMinSprintTimeMS},
    {"ANL_SPRINT_MAX_STAND_SPEED", &V::SprintMaxStandSpeed},
    {"ANL_SPRINT_MIN_STAND_TIME_MS", &V::SprintMinStandTimeMS},
    {"ANL_SPRINT_MIN_HID_SPEED", &V::SprintMinHIDSpeed},  // written as the threshold in use
    {"ANL_SPRINT_MAX_VALID_ACC", &V::MaxValidAccel},
    {"ANL_SPRINT_MAX_VALID_SPEED", &V::MaxValidSpeed},
    {"ANL_SPRINT_SHOW_INVALID", &V::SprintShowInvalid},
    {"ANL_ACCEL_MIN_SPEED", &V::AccelMinSpeed},
    {"ANL_ACCEL_MIN_ACCEL", &V::AccelminAccel},
    {"ANL_ACCEL_MIN_SPEED_TIME_MS", &V::AccelMinSpeedTimeMS},
    {"ANL_ACCEL_MIN_ACCEL_TIME_MS", &V::AccelMinAccelTimeMS},
    {"ANL_POWER_MAX", &V::PowerMax},
    {"ANL_SPEED_ZONE_HID", &V::SpeedZoneHID},
    {"ANL_SPEED_ZONE_SPRINT", &V::SpeedZoneSprint},
    {"ANL_SPRINT_CAT_HID", &V::SprintCatHID},  // read: ANL_HI_SPRINT_CAT when 0
    {"ANL_SPRINT_CAT_SPRINT", &V::SprintCatSprint},
    {"ANL_ACCEL_CAT_MID", &V::AccelCatMid},
    {"ANL_ACCEL_CAT_HIGH", &V::AccelCatHigh},
    {"ANL_DECEL_CAT_MID", &V::DecelCatMid},
    {"ANL_DECEL_CAT_HIGH", &V::DecelCatHigh},
    {"ANL_HEARTRATE_ZONE_MID", &V::HeartrateZoneMid},
    {"ANL_HEARTRATE_ZONE_HIGH", &V::HeartrateZoneHigh},
    {"ANL_RS_MAX_TIME_BETWEEN_MS", &V::RSMaxTimeBetweenMS},
    {"ANL_RS_MIN_NUMBER_SPRINTS", &V::RSMinNumberSprints},
    {"ANL_RS_MIN_SPRINT_CAT", &V::RSMinSprintCat},
    {"ANL_HEATMAP_DO_CALC", &V::HeatmapDoCalc},
    {"ANL_HEATMAP_RESOLUTION", &V::HeatmapResolution},
    {"ANL_HEATMAP_SHOW_LABELS", &V::HeatmapShowLabels},
    {"ANL_ICEHOCKEY_ACTION_MIN_SPEED", &V::IcehockeyActionMinSpeed},
    {"ANL_ICEHOCKEY_ACTION_MIN_ACCEL", &V::IcehockeyActionMinAccel},
    {"ANL_ICEHOCKEY_ACTION_MIN_ACCEL_TIME", &V::IcehockeyActionMinAccelTime},
    {"ANL_ICEHOCKEY_ACTION_MIN_DECEL", &V::IcehockeyActionMinDecel},
    {"ANL_ICEHOCKEY_ACTION_MIN_TIME", &V::IcehockeyActionMinTime},
    {"ANL_ICEHOCKEY_ACTION_MAX_TIME", &V::IcehockeyActionMaxTime},
    {"ANL_ICEHOCKEY_ACTION_DELTA_SPEED", &V::IcehockeyActionMinDeltaSpeed},
    {"ANL_ICEHOCKEY_SHIFTS_TRANSITION_TIME", &V::IcehockeyShiftsTransitionTime},
    {"ANL_ICEHOCKEY_SHIFTS_TRANSITION_DISTANCE_IN", &V::IcehockeyShiftsTransitionDistanceIn},
    {"ANL_ICEHOCKEY_SHIFTS_TRANSITION_DISTANCE_OUT", &V::IcehockeyShiftsTransitionDistanceOut},
    {"ANL_HMLD_MIN_SPEED", &V::HMLDistMinSpeed},
    {"ANL_HMLD_MIN_ACCEL", &V::HMLDistMinAccel},
    {"ANL_GALLOP_MIN_IMPACT", &V::GallopMinImpact},
    {"ANL_GALLOP_MIN_DURATION_MS", &V::GallopMinDurationMS},
    {"ANL_GALLOP_MIN_THRESHOLD_MS", &V::GallopMinThresholdMS},
    {"ANL_GALLOP_MIN_DIST_OBST_MM", &V::GallopMinDistObstacleMM},
    {"ANL_MIP_DO_CALC", &V::MIPDoCalc},
    {"ANL_TEAM_AVG_AREA", &V::TeamAvgArea},
    {"ANL_TEAM_AVG_LENGTH", &V::TeamAvgLength},
    {"ANL_TEAM_AVG_WIDTH", &V::TeamAvgWidth},
    {"ANL_TEAM_VERT_COMP_CALC", &V::TeamCalcVertCompactness},
    {"ANL_TEAM_VERT_COMP_MAX_LEN_MM", &V::TeamVertCompMaxLengthMM},
    {"ANL_TEAM_VERT_COMP_MIN_TIME_MS", &V::TeamVertCompMinTimeMS},
    {"ANL_TEAM_HORZ_COMP_CALC", &V::TeamCalcHorzCompactness},
    {"ANL_TEAM_HORZ_COMP_MAX_WID_MM", &V::TeamHorzCompMaxLengthMM},
    {"ANL_TEAM_HORZ_COMP_MIN_TIME_MS", &V::TeamHorzCompMinTimeMS},
};

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The zone sets in the order they are loaded and saved.
constexpr std::array<std::pair<TyufBinKind, TyufZoneClass>, 9> kZoneSets{{
    {binSpeed, zoneAbsolute}, {binSpeed, zoneRelative}, {binHeartbeat, zoneAbsolute}, {binHeartbeat, zoneRelative},
    {binAcceleration, zoneAbsolute}, {binAcceleration, zoneRelative}, {binDeceleration, zoneAbsolute},
    {binDeceleration, zoneRelative}, {binPower, zoneAbsolute}}};
constexpr std::array<TyufCategoryType, 4> kCategorySets{catSprint, catAccel, catDecel, catImpact};

// The zone at a position, or none; positions are compared as signed numbers against the count.
const TyufZone* zoneAt(const TyufZones& aZones, std::int32_t aPosition)
{
    return aPosition >= 0 && aPosition < aZones.Count() ? aZones.GetZone(aPosition) : nullptr;
}

} // namespace

std::span<const TyufAnalyzeDefColumn> AnalyzeDefColumns() { return kColumns; }

// ---------------------------------------------------------------- one definition

TyufdbAnalyzeDef::TyufdbAnalyzeDef(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase)
{
    for (std::size_t i = 0; i < kZoneSets.size(); ++i)
        FZones[i] = std::make_unique<TyufZones>(kZoneSets[i].first, kZoneSets[i].second);
    for (std::size_t i = 0; i < kCategorySets.size(); ++i)
        FCategories[i] = std::make_unique<TyufdbCategories>(aDatabase, 0, kCategorySets[i]);
}

TyufdbAnalyzeDef::~TyufdbAnalyzeDef() = default;

void TyufdbAnalyzeDef::PrepareSave(TyufQuery& aSQL) { aSQL.SetText("select * from ANALYZE_DEF where ANL_ID = :ANL_ID"); }

void TyufdbAnalyzeDef::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsInteger("ANL_ID", FValues.ID); }

void TyufdbAnalyzeDef::AfterInsert(TyufQuery& aSQL)
{
    if (FValues.ID == 0)
        FValues.ID = GetPrimaryKey(aSQL, "ANL_ID", "ANALYZE_DEF");
}

void TyufdbAnalyzeDef::Delete(TyufQuery& aSQL)
{
    DeleteWhere(aSQL, {"CATEGORIES", "BIN_ZONE", "ANALYZE_DEF"}, "ANL_ID", FValues.ID);
}

void TyufdbAnalyzeDef::DataSetToObject(TyufQuery& aSQL)
{
    for (const TyufAnalyzeDefColumn& c : kColumns) {
        const QString name = QLatin1String(c.name);
        std::visit(Overloaded{
                       [&](std::int32_t V::*f) { FValues.*f = aSQL.GetFieldAsInteger(name); },
                       [&](double V::*f) { FValues.*f = aSQL.GetFieldAsFloat(name); },
                       [&](bool V::*f) { FValues.*f = aSQL.GetFieldAsBoolean(name); },
                       [&](TyufZoneClass V::*f) {
                           FValues.*f = static_cast<TyufZoneClass>(static_cast<std::int8_t>(aSQL.GetFieldAsInteger(name)));
                       },
                       [&](TyufHeatmapResolution V::*f) {
                           FValues.*f = static_cast<TyufHeatmapResolution>(aSQL.GetFieldAsInteger(name));
                       },
                       [&](QString V::*f) { FValues.*f = aSQL.GetFieldAsString(name); },
                   },
                   c.field);
    }
    if (FValues.SprintCatHID == 0)
        FValues.SprintCatHID = aSQL.GetFieldAsInteger("ANL_HI_SPRINT_CAT");

    TyufdbBinZones zones(GetDatabase());
    for (auto& z : FZones)
        zones.LoadZones(*z, FValues.ID);
    for (auto& c : FCategories)
        c->LoadCategories(FValues.ID);
}

void TyufdbAnalyzeDef::ObjectToDataSet(TyufQuery& aSQL)
{
    for (const TyufAnalyzeDefColumn& c : kColumns) {
        const QString name = QLatin1String(c.name);
        std::visit(Overloaded{
                       [&](std::int32_t V::*f) {
                           if (c.required)
                               aSQL.SetFieldAsIntegerReq(name, FValues.*f);
                           else
                               aSQL.SetFieldAsInteger(name, FValues.*f);
                       },
                       [&](double V::*f) {
                           // the high-intensity speed in use, for an athlete of 10 m/s
                           aSQL.SetFieldAsFloat(name, f == &V::SprintMinHIDSpeed ? SprintMinHIDSpeed(10.0) : FValues.*f);
                       },
                       [&](bool V::*f) { aSQL.SetFieldAsBoolean(name, FValues.*f); },
                       [&](TyufZoneClass V::*f) { aSQL.SetFieldAsIntegerReq(name, FValues.*f); },
                       [&](TyufHeatmapResolution V::*f) { aSQL.SetFieldAsInteger(name, FValues.*f); },
                       [&](QString V::*f) { aSQL.SetFieldAsString(name, FValues.*f); },
                   },
                   c.field);
    }
    aSQL.SetFieldAsFloat("ANL_ACCEL_MAX_VALID_ACC", FValues.MaxValidAccel);
    const double hiPerc = HeartbeatHIPerc();
    aSQL.SetFieldAsInteger("ANL_HI_HB_PERC", std::isfinite(hiPerc) ? RoundInt32(hiPerc) : 0);

    TyufdbBinZones zones(GetDatabase());
    for (auto& z : FZones)
        zones.SaveZones(*z, FValues.ID);
    for (auto& c : FCategories)
        c->SaveCategories(FValues.ID);
}

RyufAnalyzeDefTeamSettings TyufdbAnalyzeDef::TeamSettings() const
{
    return static_cast<const RyufAnalyzeDefTeamSettings&>(FValues);
}

RyufAnalyzeDefThresholds TyufdbAnalyzeDef::AnalysisThresholds() const
{
    const TyufAnalyzeDefValues& v = FValues;
    RyufAnalyzeDefThresholds t;
    t.ID = v.ID;
    t.AnlType = v.AnlType;
    t.SpeedZone = v.SpeedZone;
    t.HeartrateZone = v.HeartrateZone;
    t.AccelZone = v.AccelZone;
    t.HeartrateOnly1minute = v.HeartrateOnly1minute;
    t.SprintMinSprintSpeed = v.SprintMinSprintSpeed;
    t.SprintMinSprintTimeMS = v.SprintMinSprintTimeMS;
    t.SprintMaxStandSpeed = v.SprintMaxStandSpeed;
    t.SprintMinStandTimeMS = v.SprintMinStandTimeMS;
    t.AccelMinSpeed = v.AccelMinSpeed;
    t.AccelminAccel = v.AccelminAccel;
    t.AccelMinSpeedTimeMS = v.AccelMinSpeedTimeMS;
    t.AccelMinAccelTimeMS = v.AccelMinAccelTimeMS;
    t.MaxValidAccel = v.MaxValidAccel;
    t.MaxValidSpeed = v.MaxValidSpeed;
    t.SprintShowInvalid = v.SprintShowInvalid;
    t.SplitAccelAndDecel = v.SplitAccelAndDecel;
    t.HMLDistMinSpeed = v.HMLDistMinSpeed;
    t.HMLDistMinAccel = v.HMLDistMinAccel;
    t.HeatmapResolution = v.HeatmapResolution;
    t.HeatmapDoCalc = v.HeatmapDoCalc;
    t.MIPDoCalc = v.MIPDoCalc;
    t.IcehockeyActionMinSpeed = v.IcehockeyActionMinSpeed;
    t.IcehockeyActionMinAccel = v.IcehockeyActionMinAccel;
    t.IcehockeyActionMinAccelTime = v.IcehockeyActionMinAccelTime;
    t.IcehockeyActionMinDecel = v.IcehockeyActionMinDecel;
    t.IcehockeyActionMinTime = v.IcehockeyActionMinTime;
    t.IcehockeyActionMaxTime = v.IcehockeyActionMaxTime;
    t.IcehockeyActionMinDeltaSpeed = v.IcehockeyActionMinDeltaSpeed;
    t.IcehockeyShiftsTransitionTime = v.IcehockeyShiftsTransitionTime;
    t.IcehockeyShiftsTransitionDistanceIn = v.IcehockeyShiftsTransitionDistanceIn;
    t.IcehockeyShiftsTransitionDistanceOut = v.IcehockeyShiftsTransitionDistanceOut;
    t.GallopMinImpact = v.GallopMinImpact;
    t.GallopMinDurationMS = v.GallopMinDurationMS;
    t.GallopMinThresholdMS = v.GallopMinThresholdMS;
    t.GallopMinDistObstacleMM = v.GallopMinDistObstacleMM;
    t.RSMinSprintCat = v.RSMinSprintCat;
    t.RSMaxTimeBetweenMS = v.RSMaxTimeBetweenMS;
    t.RSMinNumberSprints = v.RSMinNumberSprints;
    return t;
}

const TyufZones* TyufdbAnalyzeDef::AnalysisZones(TyufAnalyzeDefZoneSet aSet) const
{
    return aSet < FZones.size() ? FZones[aSet].get() : nullptr;
}

const TyufdbCategories* TyufdbAnalyzeDef::AnalysisCategories(TyufAnalyzeDefCategorySet aSet) const
{
    return aSet < FCategories.size() ? FCategories[aSet].get() : nullptr;
}

double TyufdbAnalyzeDef::HeartbeatHIPerc() const
{
    const TyufZone* z = zoneAt(*FZones[3], FValues.HeartrateZoneHigh);
    return z ? z->Min() : 0.0;
}

double TyufdbAnalyzeDef::SprintMinHIDSpeed(double aTPMaxSpeed) const
{
    if (FValues.SpeedZoneHID == 0)
        return FValues.SprintMinHIDSpeed;
    if (FValues.SpeedZone == zoneRelative) {
        const TyufZone* z = zoneAt(*FZones[1], FValues.SpeedZoneHID);
        return z ? aTPMaxSpeed * z->Min() / 100.0 : 0.0;
    }
    const TyufZone* z = zoneAt(*FZones[0], FValues.SpeedZoneHID);
    return z ? z->Min() : 0.0;
}

// ---------------------------------------------------------------- the definitions

void TyufdbAnalyzeDefinitions::Open(bool aActiveOnly, bool aIncludeSpikeSettings)
{
    sql_->SetText("select * from ANALYZE_DEF");
    sql_->Where("ANL_ACTIVE", aActiveOnly);
    if (!aIncludeSpikeSettings) {
        sql_->AddLine(sql_->WhereCount() > 0 ? "and" : "where");
        sql_->AddLine("ANL_TYPE>0");
    }
    Retreive();
}

void TyufdbAnalyzeDefinitions::OpenSpikeSettings()
{
    sql_->SetText("select * from ANALYZE_DEF where ANL_ID=-1");
    Retreive();
}

TyufdbAnalyzeDef* TyufdbAnalyzeDefinitions::AnalyzeDefByID(std::int32_t aID)
{
    for (const auto& d : objects_)
        if (d->ID() == aID)
            return d.get();
    return nullptr;
}

void TyufdbAnalyzeDefinitions::Save(TyufdbAnalyzeDef* aDef)
{
    TyufTransaction transaction(database_);
    TyufGenericDatabaseObject::Save(aDef);
    transaction.Commit();
}

// ---------------------------------------------------------------- zone sets

TyufdbBinZones::TyufdbBinZones(TyufDatabase* aDatabase)
    : FDatabase(aDatabase), FSQL(std::make_unique<TyufQuery>(&aDatabase->Connection()))
{
}

TyufdbBinZones::~TyufdbBinZones() = default;

void TyufdbBinZones::selectSet(const TyufZones& aZones, std::int32_t anAnlID)
{
    FSQL->SetText("select * from BIN_ZONE where BK_ID = :BK_ID and BKC_ID = :BKC_ID and ANL_ID=:ANL_ID order by BZ_ID");
    FSQL->SetParamAsInteger("BK_ID", aZones.BinKind());
    FSQL->SetParamAsInteger("BKC_ID", aZones.ZoneClass() + 1);
    FSQL->SetParamAsInteger("ANL_ID", anAnlID);
}

void TyufdbBinZones::LoadZones(TyufZones& aZones, std::int32_t anAnlID)
{
    TyufQueryCloser closer(*FSQL);
    selectSet(aZones, anAnlID);
    OpenOrRaise(*FSQL);
    aZones.Clear();
    for (FSQL->First(); !FSQL->Eof(); FSQL->Next())
        aZones.AddZone(FSQL->GetFieldAsInteger("BZ_ID"), FSQL->GetFieldAsFloat("BZ_BEGIN"),
                       FSQL->GetFieldAsFloat("BZ_END"), FSQL->GetFieldAsFloat("BZ_WEIGHT"),
                       FSQL->GetFieldAsString("BZ_DESCRIPTION"), FSQL->GetFieldAsInteger("BZ_COLOR"),
                       FSQL->GetFieldAsBoolean("BZ_VISIBLE"));
    aZones.SetModified(false);
}

void TyufdbBinZones::SaveZones(const TyufZones& aZones, std::int32_t anAnlID)
{
    TyufTransaction transaction(FDatabase);
    {
        TyufQueryCloser closer(*FSQL);
        selectSet(aZones, anAnlID);
        OpenOrRaise(*FSQL);
        TyufQuery& q = *FSQL;
        const int n = aZones.Count();
        for (int i = 0; i < n; ++i) {
            const TyufZone* z = aZones.GetZone(i);
            try {
                if (q.Locate({"BZ_ID"}, {i})) {
                    q.Edit();
                } else {
                    q.Append();
                    q.SetFieldAsIntegerReq("BK_ID", aZones.BinKind());
                    q.SetFieldAsIntegerReq("BZ_ID", i);
                    q.SetFieldAsIntegerReq("BKC_ID", aZones.ZoneClass() + 1);
                    q.SetFieldAsIntegerReq("ANL_ID", anAnlID);
                }
                q.SetFieldAsFloatReq("BZ_BEGIN", z->Min());
                q.SetFieldAsFloatReq("BZ_END", z->Max());
                q.SetFieldAsIntegerReq("BZ_COLOR", z->Color());
                q.SetFieldAsFloatReq("BZ_WEIGHT", z->Weight());
                q.SetFieldAsString("BZ_DESCRIPTION", z->Description());
                q.SetFieldAsBoolean("BZ_VISIBLE", z->Visible());
                q.Post();
            } catch (...) {
                q.Cancel();
                throw;
            }
        }
        // rows beyond the zones, from the last so the walk is not disturbed
        for (int r = q.RecordCount() - 1; r >= 0; --r) {
            q.MoveTo(r);
            if (q.GetFieldAsInteger("BZ_ID") >= n)
                q.Delete();
        }
    }
    transaction.Commit();
}

void TyufdbBinZones::DeleteZones(TyufBinKind aBinKind, std::int32_t anAnlID)
{
    FSQL->SetText("delete from BIN_ZONE");
    FSQL->Where("ANL_ID", anAnlID, true, true);
    FSQL->Where("BK_ID", static_cast<int>(aBinKind));
    FSQL->ExecSQL();
}

} // namespace yuf
