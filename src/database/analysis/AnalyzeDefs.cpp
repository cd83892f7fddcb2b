/*
 * Moves analysis definitions between ANALYZE_DEF rows and memory, together with the nine zone sets
 * and four category sets each one owns. A single column table drives both directions: loading and
 * saving walk it and pick the field accessor by the type of the member each entry points to. The
 * definition's id ties the parts together, so it has to be known before the child sets are loaded
 * or saved under it. The high-intensity figures are derived on demand from the zone sets, and
 * saving also writes them into the row. The list class builds the queries and wraps a save in a
 * transaction, while the zone sets go through a helper with its own query.
 */
#include "database/analysis/AnalyzeDefs.h"

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "shared/types/MathSupport.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace yuf {

namespace {

using V = TyufAnalyzeDefValues;

// The definition's own columns; the thresholds' follow them (columns()).
const TyufAnalyzeDefColumn kOwnColumns[] = {
    {"ANL_ID", &V::ID, true},
    {"ANL_DESCRIPTION", &V::Description},
    {"ANL_TYPE", &V::AnlType, true},
    {"ANL_ACTIVE", &V::Active},
    {"ANL_WHOLE_DATASET_MARKERS", &V::WholeDatasetBetweenMarkers},
    {"ANL_HR_ONLY_1_MIN", &V::HeartrateOnly1minute},
    {"ANL_CALC_WHOLE_EXERCISE", &V::CalcWholeGameExercisePart},
    {"ANL_ADD_BINS_SUM", &V::AddBinsToSummary},
    {"ANL_ADD_CAT_SUM", &V::AddSprintAccelCatToSum},
    {"ANL_SPEED_IN_KM_H", &V::SpeedInKMH},
    {"ANL_STARTTIME_FROM_BEGIN_PART", &V::StartTimeFormBeginPart},
    {"ANL_SPEED_ZONE", &V::SpeedZone},
    {"ANL_HEARTRATE_ZONE", &V::HeartrateZone},
    {"ANL_ACCEL_ZONE", &V::AccelZone},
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
    {"ANL_HEATMAP_SHOW_LABELS", &V::HeatmapShowLabels},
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

// Joins several lambdas into one callable, so std::visit selects by member-pointer type. These
// pointer types do not convert into each other, so a new alternative in
// TyufAnalyzeDefColumn::field without its own lambda fails to compile.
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
// Positions here and in kZoneSets are the indexes the header's accessors use: FCategories[2] holds
// the decelerations, FZones[3] the relative heart-rate zones. Reordering either table changes what
// those accessors return.
constexpr std::array<TyufCategoryType, 4> kCategorySets{catSprint, catAccel, catDecel, catImpact};

// The zone at a position, or none; positions are compared as signed numbers against the count.
const TyufZone* zoneAt(const TyufZones& aZones, std::int32_t aPosition)
{
    return aPosition >= 0 && aPosition < aZones.Count() ? aZones.GetZone(aPosition) : nullptr;
}

// The member of a threshold as a member of the definition's values.
template <class T>
decltype(TyufAnalyzeDefColumn::field) valuesMember(T RyufCalculationThresholds::*aField)
{
    // The variant holds pointers to members of V, so a pointer to a member of the base is
    // converted first. This works only while RyufCalculationThresholds is an unambiguous,
    // non-virtual base of V.
    return static_cast<T V::*>(aField);
}

const std::vector<TyufAnalyzeDefColumn>& columns()
{
    // Built once, on the first call, and not changed afterwards, so the span from
    // AnalyzeDefColumns() stays valid.
    static const std::vector<TyufAnalyzeDefColumn> all = [] {
        std::vector<TyufAnalyzeDefColumn> c(std::begin(kOwnColumns), std::end(kOwnColumns));
        // The required flag keeps its default of false here, so an integer threshold of 0 is
        // written through the setter that stores NULL.
        for (const RyufCalculationThresholdField& f : cCalculationThresholdFields)
            c.push_back({f.column, std::visit([](auto m) { return valuesMember(m); }, f.field)});
        return c;
    }();
    return all;
}

} // namespace

std::span<const TyufAnalyzeDefColumn> AnalyzeDefColumns() { return columns(); }

// ---------------------------------------------------------------- one definition

TyufdbAnalyzeDef::TyufdbAnalyzeDef(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase)
{
    for (std::size_t i = 0; i < kZoneSets.size(); ++i)
        FZones[i] = std::make_unique<TyufZones>(kZoneSets[i].first, kZoneSets[i].second);
    // The id 0 only fills the place until LoadCategories sets the real one; SaveCategories uses
    // the id passed to it.
    for (std::size_t i = 0; i < kCategorySets.size(); ++i)
        FCategories[i] = std::make_unique<TyufdbCategories>(aDatabase, 0, kCategorySets[i]);
}

TyufdbAnalyzeDef::~TyufdbAnalyzeDef() = default;

// The :ANL_ID parameter is filled in by PrepareParams.
void TyufdbAnalyzeDef::PrepareSave(TyufQuery& aSQL) { aSQL.SetText("select * from ANALYZE_DEF where ANL_ID = :ANL_ID"); }

void TyufdbAnalyzeDef::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsInteger("ANL_ID", FValues.ID); }

void TyufdbAnalyzeDef::AfterInsert(TyufQuery& aSQL)
{
    // Ids already set, such as -1 of the spike-removal row, are kept. ObjectToDataSet stores the
    // child sets under this id, so a new definition needs its key before that runs.
    if (FValues.ID == 0)
        FValues.ID = GetPrimaryKey(aSQL, "ANL_ID", "ANALYZE_DEF");
}

void TyufdbAnalyzeDef::Delete(TyufQuery& aSQL)
{
    // The child tables come before ANALYZE_DEF, so no zone or category row is left pointing at a
    // definition that is gone.
    DeleteWhere(aSQL, {"CATEGORIES", "BIN_ZONE", "ANALYZE_DEF"}, "ANL_ID", FValues.ID);
}

void TyufdbAnalyzeDef::DataSetToObject(TyufQuery& aSQL)
{
    for (const TyufAnalyzeDefColumn& c : columns()) {
        const QString name = QLatin1String(c.name);
        std::visit(Overloaded{
                       [&](std::int32_t V::*f) { FValues.*f = aSQL.GetFieldAsInteger(name); },
                       [&](double V::*f) { FValues.*f = aSQL.GetFieldAsFloat(name); },
                       [&](bool V::*f) { FValues.*f = aSQL.GetFieldAsBoolean(name); },
                       [&](TyufZoneClass V::*f) {
                           // The stored number is cut to eight bits before it becomes a zone
                           // class, so 257 would be read as 1.
                           FValues.*f = static_cast<TyufZoneClass>(static_cast<std::int8_t>(aSQL.GetFieldAsInteger(name)));
                       },
                       [&](TyufHeatmapResolution V::*f) {
                           FValues.*f = static_cast<TyufHeatmapResolution>(aSQL.GetFieldAsInteger(name));
                       },
                       [&](QString V::*f) { FValues.*f = aSQL.GetFieldAsString(name); },
                   },
                   c.field);
    }
    // A row with 0 in ANL_SPRINT_CAT_HID takes its category from ANL_HI_SPRINT_CAT instead. The
    // next save then writes that value to ANL_SPRINT_CAT_HID.
    if (FValues.SprintCatHID == 0)
        FValues.SprintCatHID = aSQL.GetFieldAsInteger("ANL_HI_SPRINT_CAT");

    // This must follow the column walk, which has just read FValues.ID. The zones use a query of
    // their own because aSQL is still on the definition's row.
    TyufdbBinZones zones(GetDatabase());
    for (auto& z : FZones)
        zones.LoadZones(*z, FValues.ID);
    for (auto& c : FCategories)
        c->LoadCategories(FValues.ID);
}

// The SprintMinHIDSpeed column receives the derived speed, not the member: with a relative zone
// whose Min is 70 it stores 10 * 70 / 100 = 7.0, while FValues keeps its old number until the row
// is loaded again. The zone sets must therefore be filled before a save.
void TyufdbAnalyzeDef::ObjectToDataSet(TyufQuery& aSQL)
{
    for (const TyufAnalyzeDefColumn& c : columns()) {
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
    // An infinite or NaN percentage has no integer value, so 0 is stored for it; 85.4 is stored as
    // 85.
    aSQL.SetFieldAsInteger("ANL_HI_HB_PERC", std::isfinite(hiPerc) ? RoundInt32(hiPerc) : 0);

    TyufdbBinZones zones(GetDatabase());
    for (auto& z : FZones)
        zones.SaveZones(*z, FValues.ID);
    for (auto& c : FCategories)
        c->SaveCategories(FValues.ID);
}

RyufAnalyzeDefTeamSettings TyufdbAnalyzeDef::TeamSettings() const
{
    // Copies just the team part out of the values, so later changes through Values() do not reach
    // a result already handed out.
    return static_cast<const RyufAnalyzeDefTeamSettings&>(FValues);
}

RyufAnalyzeDefThresholds TyufdbAnalyzeDef::AnalysisThresholds() const
{
    return static_cast<const RyufAnalyzeDefThresholds&>(FValues);
}

const TyufZones* TyufdbAnalyzeDef::AnalysisZones(TyufAnalyzeDefZoneSet aSet) const
{
    // The set number is used directly as the index, so 9 or more gives nullptr. The definition
    // keeps ownership of the zones.
    return aSet < FZones.size() ? FZones[aSet].get() : nullptr;
}

const TyufdbCategories* TyufdbAnalyzeDef::AnalysisCategories(TyufAnalyzeDefCategorySet aSet) const
{
    return aSet < FCategories.size() ? FCategories[aSet].get() : nullptr;
}

double TyufdbAnalyzeDef::HeartbeatHIPerc() const
{
    // Reads the relative set whatever FValues.HeartrateZone says. Position 0 is the first zone
    // here, unlike in SpeedZoneHID, where 0 means that no zone is chosen.
    const TyufZone* z = zoneAt(*FZones[3], FValues.HeartrateZoneHigh);
    return z ? z->Min() : 0.0;
}

double TyufdbAnalyzeDef::SprintMinHIDSpeed(double aTPMaxSpeed) const
{
    if (FValues.SpeedZoneHID == 0)
        return FValues.SprintMinHIDSpeed;
    // Relative zones hold percentages: for an athlete with a maximum of 9 m/s and a zone Min of
    // 75, the threshold is 9 * 75 / 100 = 6.75 m/s.
    if (FValues.SpeedZone == zoneRelative) {
        const TyufZone* z = zoneAt(*FZones[1], FValues.SpeedZoneHID);
        return z ? aTPMaxSpeed * z->Min() / 100.0 : 0.0;
    }
    // Absolute zones already hold speeds, so the athlete's maximum plays no part.
    const TyufZone* z = zoneAt(*FZones[0], FValues.SpeedZoneHID);
    return z ? z->Min() : 0.0;
}

// ---------------------------------------------------------------- the definitions

void TyufdbAnalyzeDefinitions::Open(bool aActiveOnly, bool aIncludeSpikeSettings)
{
    sql_->SetText("select * from ANALYZE_DEF");
    sql_->Where("ANL_ACTIVE", aActiveOnly);
    if (!aIncludeSpikeSettings) {
        // The active filter may or may not have opened a where clause, so the count decides how
        // the type condition is joined: "and ANL_TYPE>0" after it, "where ANL_TYPE>0" on its own.
        sql_->AddLine(sql_->WhereCount() > 0 ? "and" : "where");
        sql_->AddLine("ANL_TYPE>0");
    }
    Retreive();
}

void TyufdbAnalyzeDefinitions::OpenSpikeSettings()
{
    // Selects by id alone, so the row is found whatever its active flag says.
    sql_->SetText("select * from ANALYZE_DEF where ANL_ID=-1");
    Retreive();
}

TyufdbAnalyzeDef* TyufdbAnalyzeDefinitions::AnalyzeDefByID(std::int32_t aID)
{
    // The list owns the object returned, so the pointer must not be kept across an Open or
    // OpenSpikeSettings, which replace the list.
    for (const auto& d : objects_)
        if (d->ID() == aID)
            return d.get();
    return nullptr;
}

void TyufdbAnalyzeDefinitions::Save(TyufdbAnalyzeDef* aDef)
{
    // Commit is reached only when the row and its child sets were written without an exception.
    // SaveZones and SaveCategories open their own transactions inside this one, so TyufTransaction
    // has to allow nesting.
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
    // BKC_ID is stored one above the enum value, and SaveZones writes it with the same shift; both
    // must change together. The zone class columns of ANALYZE_DEF are not shifted.
    FSQL->SetParamAsInteger("BKC_ID", aZones.ZoneClass() + 1);
    FSQL->SetParamAsInteger("ANL_ID", anAnlID);
}

void TyufdbBinZones::LoadZones(TyufZones& aZones, std::int32_t anAnlID)
{
    TyufQueryCloser closer(*FSQL);
    selectSet(aZones, anAnlID);
    OpenOrRaise(*FSQL);
    // Cleared only after the query has opened, so a failed open leaves the zones as they were.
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
        // The inner block closes the query before the commit.
        TyufQueryCloser closer(*FSQL);
        selectSet(aZones, anAnlID);
        OpenOrRaise(*FSQL);
        TyufQuery& q = *FSQL;
        const int n = aZones.Count();
        for (int i = 0; i < n; ++i) {
            const TyufZone* z = aZones.GetZone(i);
            try {
                // A zone's position becomes its BZ_ID, not the number it was loaded with: two
                // zones stored as 1 and 2 are saved as 0 and 1, and row 2 is deleted below.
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
                // Drops the half-filled row; the rethrow then skips the commit.
                q.Cancel();
                throw;
            }
        }
        // rows beyond the zones, from the last so the walk is not disturbed
        for (int r = q.RecordCount() - 1; r >= 0; --r) {
            q.MoveTo(r);
            // With three zones and stored rows 0 to 4, rows 4 and 3 go. An empty set removes every
            // row numbered from 0 up.
            if (q.GetFieldAsInteger("BZ_ID") >= n)
                q.Delete();
        }
    }
    transaction.Commit();
}

void TyufdbBinZones::DeleteZones(TyufBinKind aBinKind, std::int32_t anAnlID)
{
    // BKC_ID is not in the condition, so absolute and relative zones of the kind go together. No
    // transaction is opened here, unlike in SaveZones.
    FSQL->SetText("delete from BIN_ZONE");
    FSQL->Where("ANL_ID", anAnlID, true, true);
    FSQL->Where("BK_ID", static_cast<int>(aBinKind));
    FSQL->ExecSQL();
}

} // namespace yuf
