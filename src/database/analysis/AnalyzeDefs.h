#pragma once
// Analysis definitions (table ANALYZE_DEF): the named thresholds of every figure of the analysis,
// each with nine zone sets (BIN_ZONE) and four category sets (CATEGORIES). ANL_ID -1 is the row of
// the spike-removal settings; normal definitions have ANL_TYPE above 0.
//
//   TyufdbAnalyzeDefinitions defs(db);
//   defs.Open(true, false);                         // active normal definitions
//   if (TyufdbAnalyzeDef* d = defs.AnalyzeDefByID(id))
//       ... d->Values().SprintMinSprintSpeed, d->SpeedZonesRelative(), d->SprintMinHIDSpeed(maxSpeed) ...

#include "database/analysis/Categories.h"
#include "model/seams/DatabaseRows.h"
#include "shared/db/DBComponent.h"
#include "shared/types/Enums.h"
#include "shared/zones/Zones.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>

namespace yuf {

// The stored values of a definition (speeds in m/s, accelerations in m/s², MS milliseconds, MM
// millimetres), named as the definition's properties except the thresholds, which carry the
// calculation's names (RyufCalculationThresholds; their SprintMinHIDSpeed is the stored value, the
// one in use is TyufdbAnalyzeDef::SprintMinHIDSpeed). Beside them the settings the analysis engine
// reads (RyufAnalyzeDefThresholds), the team-figure settings it reads (the RMSE ones are kept in
// memory only, no column holds them) and the rest of the row.
struct TyufAnalyzeDefValues : RyufAnalyzeDefTeamSettings, RyufAnalyzeDefThresholds {
    QString Description;
    bool Active = false;
    bool WholeDatasetBetweenMarkers = false;
    bool CalcWholeGameExercisePart = false;
    bool AddBinsToSummary = false;
    bool AddSprintAccelCatToSum = false;
    bool SpeedInKMH = false;
    bool StartTimeFormBeginPart = false;
    std::int32_t PowerMax = 0;
    std::int32_t SpeedZoneHID = 0;
    std::int32_t SpeedZoneSprint = 0;
    std::int32_t SprintCatHID = 0;
    std::int32_t SprintCatSprint = 0;
    std::int32_t AccelCatMid = 0;
    std::int32_t AccelCatHigh = 0;
    std::int32_t DecelCatMid = 0;
    std::int32_t DecelCatHigh = 0;
    std::int32_t HeartrateZoneMid = 0;
    std::int32_t HeartrateZoneHigh = 0;
    bool HeatmapShowLabels = false;
};

// One ANALYZE_DEF column and the value it holds. Reading and writing a definition both walk the
// table of these (AnalyzeDefColumns): the definition's own columns, then those of the thresholds
// (cCalculationThresholdFields). Integers marked required and the zone classes are never NULL,
// other numbers store 0 as NULL, flags are 0 or 1.
struct TyufAnalyzeDefColumn {
    using V = TyufAnalyzeDefValues;
    const char* name;
    std::variant<std::int32_t V::*, double V::*, bool V::*, TyufZoneClass V::*, TyufHeatmapResolution V::*, QString V::*>
        field;
    bool required = false;
};
std::span<const TyufAnalyzeDefColumn> AnalyzeDefColumns();

class TyufdbAnalyzeDef : public TyufDBComponent, public IyufdbAnalyzeDef {
public:
    explicit TyufdbAnalyzeDef(TyufDatabase* aDatabase);
    ~TyufdbAnalyzeDef() override;

    void PrepareSave(TyufQuery& aSQL) override;
    // Its category sets, its zone sets, then the definition.
    void Delete(TyufQuery& aSQL) override;
    // A new key from "ANALYZE_DEF" for an ID of 0 only.
    void AfterInsert(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    // The row, then the zone and the category sets of the definition.
    void DataSetToObject(TyufQuery& aSQL) override;
    // The row, then the zone and the category sets under the definition's id.
    void ObjectToDataSet(TyufQuery& aSQL) override;

    TyufAnalyzeDefValues& Values() { return FValues; }
    const TyufAnalyzeDefValues& Values() const { return FValues; }
    std::int32_t ID() const { return FValues.ID; }
    bool Active() const { return FValues.Active; }
    std::int32_t PowerMax() const { return FValues.PowerMax; }
    // The definition's own names of three thresholds that the one thresholds record spells as the
    // calculation does.
    double AccelminAccel() const { return FValues.AccelMinAccel; }
    double SprintMaxStandSpeed() const { return FValues.SprintMaxStandingSpeed; }
    std::int32_t SprintMinStandTimeMS() const { return FValues.SprintMinStandingTimeMS; }

    TyufZones& SpeedZonesAbsolute() { return *FZones[0]; }
    TyufZones& SpeedZonesRelative() { return *FZones[1]; }
    TyufZones& HeartbeatZonesAbsolute() { return *FZones[2]; }
    TyufZones& HeartbeatZonesRelative() { return *FZones[3]; }
    TyufZones& AccelZonesAbsolute() { return *FZones[4]; }
    TyufZones& AccelZonesRelative() { return *FZones[5]; }
    TyufZones& DecelZonesAbsolute() { return *FZones[6]; }
    TyufZones& DecelZonesRelative() { return *FZones[7]; }
    TyufZones& PowerZonesAbsolute() { return *FZones[8]; }
    TyufdbCategories& SprintCategories() { return *FCategories[0]; }
    TyufdbCategories& AccelerationCategories() { return *FCategories[1]; }
    TyufdbCategories& DecelerationCategories() { return *FCategories[2]; }
    TyufdbCategories& ImpactCategories() { return *FCategories[3]; }

    // The high-intensity heart-rate percentage: Min of relative heart-rate zone HeartrateZoneHigh,
    // 0 when there is no such zone.
    double HeartbeatHIPerc() const;
    // The high-intensity speed threshold: the stored one while SpeedZoneHID is 0, else the Min of
    // that speed zone (relative zones as percent of aTPMaxSpeed); 0 when there is no such zone.
    double SprintMinHIDSpeed(double aTPMaxSpeed) const;

    // ---- what a transponder reads
    TyufdbAnalyzeDef* GetAnalyzeDefObject() override { return this; }
    std::int32_t SpeedZonesAbsoluteCount() const override { return FZones[0]->Count(); }
    std::int32_t SpeedZonesRelativeCount() const override { return FZones[1]->Count(); }
    std::int32_t HeartbeatZonesAbsoluteCount() const override { return FZones[2]->Count(); }
    std::int32_t HeartbeatZonesRelativeCount() const override { return FZones[3]->Count(); }
    std::int32_t AccelZonesAbsoluteCount() const override { return FZones[4]->Count(); }
    std::int32_t AccelZonesRelativeCount() const override { return FZones[5]->Count(); }
    std::int32_t DecelZonesAbsoluteCount() const override { return FZones[6]->Count(); }
    std::int32_t DecelZonesRelativeCount() const override { return FZones[7]->Count(); }
    std::int32_t PowerZonesAbsoluteCount() const override { return FZones[8]->Count(); }
    double FMaxValidSpeed() const override { return FValues.MaxValidSpeed; }
    double FMaxValidAccel() const override { return FValues.MaxValidAccel; }
    std::int32_t SprintCategoriesCount() const override { return FCategories[0]->GetObjectCount(); }
    std::int32_t AccelerationCategoriesCount() const override { return FCategories[1]->GetObjectCount(); }
    std::int32_t DecelerationCategoriesCount() const override { return FCategories[2]->GetObjectCount(); }

    // ---- what the analysis engine reads (the sets in the order of FZones and FCategories)
    RyufAnalyzeDefThresholds AnalysisThresholds() const override;
    RyufAnalyzeDefTeamSettings TeamSettings() const override;
    const TyufZones* AnalysisZones(TyufAnalyzeDefZoneSet aSet) const override;
    const TyufdbCategories* AnalysisCategories(TyufAnalyzeDefCategorySet aSet) const override;
    double HighIntensitySpeed(double aAthleteMaxSpeed) const override { return SprintMinHIDSpeed(aAthleteMaxSpeed); }
    double HighIntensityHeartRatePercent() const override { return HeartbeatHIPerc(); }

private:
    TyufAnalyzeDefValues FValues;
    std::array<std::unique_ptr<TyufZones>, 9> FZones;
    std::array<std::unique_ptr<TyufdbCategories>, 4> FCategories;
};

class TyufdbAnalyzeDefinitions : public TyufGenericDatabaseObject<TyufdbAnalyzeDef>,
                                 public IyufdbAnalyzeDefinitions {
public:
    explicit TyufdbAnalyzeDefinitions(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Replaces the list (in the order the database gives): the active ones only when asked, and
    // the spike-removal row and other rows of ANL_TYPE 0 or less only when asked.
    void Open(bool aActiveOnly, bool aIncludeSpikeSettings);
    // Replaces the list with the spike-removal row (ANL_ID -1).
    void OpenSpikeSettings() override;
    // The first listed definition with that id, else nullptr.
    TyufdbAnalyzeDef* AnalyzeDefByID(std::int32_t aID) override;
    // The definition with its zone and category sets, in one transaction.
    void Save(TyufdbAnalyzeDef* aDef) override;
};

// Loading, saving and deleting the zone sets of a definition (table BIN_ZONE).
class TyufdbBinZones {
public:
    explicit TyufdbBinZones(TyufDatabase* aDatabase);
    ~TyufdbBinZones();

    // Replaces the zones with the stored ones in zone-number order; Modified cleared.
    void LoadZones(TyufZones& aZones, std::int32_t anAnlID);
    // Stores the zones as rows 0 .. n-1 (updating, inserting) and deletes stored rows beyond them,
    // in one transaction. Modified stays.
    void SaveZones(const TyufZones& aZones, std::int32_t anAnlID);
    // The zones of one bin kind of the definition; binNone: every zone of it.
    void DeleteZones(TyufBinKind aBinKind, std::int32_t anAnlID);

private:
    void selectSet(const TyufZones& aZones, std::int32_t anAnlID);

    TyufDatabase* FDatabase;
    std::unique_ptr<TyufQuery> FSQL;
};

} // namespace yuf
