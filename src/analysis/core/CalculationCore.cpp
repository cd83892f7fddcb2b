/*
 * Prepares a calculation from its transponder, session source and analysis definition, and marks
 * its results stale when a value changes. InitCalculation resets identity, range and names, takes
 * what the transponder and source offer, copies thresholds and zone sets, and last chooses the
 * figures to compute. Thresholds, acceleration and heart rate go through setters that raise
 * FRecalculationNeeded; the range and ids are reset directly and do not raise it.
 */
#include "analysis/core/CalculationCore.h"

#include "shared/types/MathSupport.h"
#include "shared/types/ModelInterfaces.h"

#include <variant>

namespace yuf {

QString TyufCalculationCore::PartCode() const
{
    // Pads but never cuts: 26 gives 001A, 70000 gives 11170. The cast to unsigned turns -1 into
    // FFFFFFFF instead of a text with a minus sign.
    const auto hex4 = [](std::int32_t v) {
        return QString::number(static_cast<std::uint32_t>(v), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    };
    return hex4(FExerciseID) + hex4(FPartID);
}

void TyufCalculationCore::SetAcceleration(double v)
{
    const double old = FLastAcceleration;
    // NaN counts as a change even when the old value is NaN too, so storing NaN marks the results
    // stale each time.
    if (old != v || std::isnan(old) || std::isnan(v)) {
        FLastAcceleration = v;
        FRecalculationNeeded = true;
    }
}

void TyufCalculationCore::SetHeartbeat(double v)
{
    // The field may be read from other threads, so it is read once here and the whole test uses
    // that one value.
    const double old = FLastHeartbeat;
    if (old != v || std::isnan(old) || std::isnan(v)) {
        FLastHeartbeat = v;
        FRecalculationNeeded = true;
    }
}

void TyufCalculationCore::InitCalculation(IyufTransponderData* aTransponder,
                                          std::shared_ptr<IyufCalculationSource> aSource, IyufdbAnalyzeDef* aAnalDef,
                                          TyufCheckIsCanceled aCheckIsCanceled)
{
    FCanAccessDatabase = true;
    FDataset.reset();
    FGame = nullptr;
    FTeam = nullptr;
    FHRTimeBeforeEndInMS = cHRTimeBeforeEndInMS;
    FHRTimeAfterEndInMS = cHRTimeAfterEndInMS;
    FFatigueTimeFrameInMS = cFatigueTimeFrameInMS;
    FStartTimeInMS = FEndTimeInMS = 0;
    FExerciseID = FPartID = FGroupID = 0;
    FGameName.clear();
    FTeamName.clear();
    FPartName.clear();
    FCheckIsCanceled = std::move(aCheckIsCanceled);

    FAnalDef = aAnalDef;
    FAnalyseID = 0;
    FAnlType = 1;

    FTransponder = aTransponder;
    FTPid = 0;
    // The source is kept only together with a transponder; otherwise FDataset stays empty and no
    // figure is added for the sport.
    if (aTransponder) {
        FTPid = aTransponder->GetTPid();
        FDataset = std::move(aSource);
        FDtsID = FDataset ? FDataset->GetDtsID() : 0;
        FECCRF = aTransponder->GetAthleteRecon();
    }

    // Emptied ahead of the return below, so figures chosen by an earlier call do not survive
    // without a definition.
    FCalculationTypes = TyufCalculationTypes();
    if (!aAnalDef)
        return;

    const RyufAnalyzeDefThresholds d = aAnalDef->AnalysisThresholds();
    FAnalyseID = d.ID;
    FAnlType = d.AnlType;
    FAccelZoneClass = d.AccelZone;
    FSpeedZoneClass = d.SpeedZone;
    FHeartRateZoneClass = d.HeartrateZone;
    FHROnly1Min = d.HeartrateOnly1minute;
    // every threshold the definition stores, the high-intensity speed as in use for the athlete
    for (const RyufCalculationThresholdField& f : cCalculationThresholdFields)
        if (f.copied)
            std::visit([&](auto field) { SetThreshold(field, d.*field); }, f.field);
    // Set after the loop so that this computed speed is the one that stays. Without a transponder
    // 10.0 is passed as the athlete's maximum speed.
    SetThreshold(&RyufCalculationThresholds::SprintMinHIDSpeed,
                 aAnalDef->HighIntensitySpeed(aTransponder ? aTransponder->GetAthleteMaxSpeed() : 10.0));
    FHIHBPerc = RoundClamped<std::int32_t>(aAnalDef->HighIntensityHeartRatePercent());

    FSpeedZonesAbs = aAnalDef->AnalysisZones(adzSpeedAbsolute);
    FSpeedZonesRel = aAnalDef->AnalysisZones(adzSpeedRelative);
    // Every class other than zoneAbsolute selects the relative sets, for acceleration and
    // deceleration alike.
    const bool relativeAccel = d.AccelZone != zoneAbsolute;
    FAccelerationZones = aAnalDef->AnalysisZones(relativeAccel ? adzAccelRelative : adzAccelAbsolute);
    FDecelerationZones = aAnalDef->AnalysisZones(relativeAccel ? adzDecelRelative : adzDecelAbsolute);
    FPowerZones = aAnalDef->AnalysisZones(adzPowerAbsolute);
    FHeartbeatZonesAbsolute = aAnalDef->AnalysisZones(adzHeartbeatAbsolute);
    FHeartbeatZonesRelative = aAnalDef->AnalysisZones(adzHeartbeatRelative);
    FSprintCategories = aAnalDef->AnalysisCategories(adcSprint);
    FAccelerationCategories = aAnalDef->AnalysisCategories(adcAcceleration);
    FDecelerationCategories = aAnalDef->AnalysisCategories(adcDeceleration);
    FImpactCategories = aAnalDef->AnalysisCategories(adcImpact);

    // Replaces the whole set, so the figures added by definition and sport have to follow it.
    FCalculationTypes = TyufCalculationTypes::fromBits(cDefaultCalculationTypes);
    if (d.MIPDoCalc)
        FCalculationTypes.include(calcGameSpeedDistanceInfo);
    if (FDataset) {
        const TyufSports fieldSport = FDataset->FieldSportType();
        if (fieldSport == sportIceHockey) {
            FCalculationTypes.include(calcIceHockeyShifts);
            FCalculationTypes.include(calcIceHockeyActions);
        } else if (fieldSport == sportEquestrian) {
            FCalculationTypes.include(calcGallops);
        }
    }
    if (d.HeatmapDoCalc)
        FCalculationTypes.include(calcHeatmap);
}

} // namespace yuf
