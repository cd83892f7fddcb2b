#pragma once
// A transponder's calculation as the result writers and the live feeds read it
// (IyufCalculationResults of the database layer): ids, zone classes, and the figures the engine
// computes (speed zones with fatigue periods, heart-rate zones, acceleration zones and actions,
// sprints with their bouts, ETL load and distance, energy, mechanical work, HML distance, turning
// load, covered area and heat map, game speed, impacts and joint loads). Figures the engine does
// not compute answer none. The view reads the calculation as it is at each call; it lives no longer than the
// calculation and is used on the thread that steps it (or after the steps ended).
//
//   TyufCalculationResultsView view(calculation);
//   TyufDatasetToDatabase::AddAnalyzed(db, view);

#include "database/results/CalculationResults.h"

#include <memory>

namespace yuf {

class TyufCalculation;

class TyufCalculationResultsView final : public IyufCalculationResults {
public:
    explicit TyufCalculationResultsView(TyufCalculation& aCalculation);
    ~TyufCalculationResultsView() override;

    std::int32_t DtsID() const override;
    std::int32_t AnalyseID() const override;
    std::int32_t TransponderID() const override;
    std::int32_t ExerciseID() const override;
    std::int32_t PartID() const override;
    std::int32_t GroupID() const override;
    TyufZoneClass SpeedZone() const override;
    TyufZoneClass HeartRateZone() const override;
    TyufZoneClass AccelZone() const override;
    TyufCalculationTypes CalculationTypes() const override;
    bool BadData() const override;
    bool BadHB() const override;
    IyufTransponderData* Transponder() override;
    IyufAgilityInfoResults* AgilityInfo() override;
    IyufEquestrianResults* EquestrianInfo() override;

    const IyufSpeedInfoResults* GetSpeedInfoAbs() const override;
    const IyufSpeedInfoResults* GetSpeedInfoRel() const override;
    const IyufHeartInfoResults* GetHeartInfo() const override;
    const IyufAccelInfoResults* GetAccelInfo() const override;
    const IyufSprintActResults* GetSprintAct() const override;
    const IyufAccelActivityResults* GetAccelActivity() const override;
    const IyufEnergyResults* Energy() const override;
    const IyufMechanicalPowerResults* MechanicalPower() const override;
    const IyufHMLDistanceResults* HMLDistance() const override;
    const IyufAngularVelocityResults* AngularVelocity() const override;
    const IyufRepeatedSprintsResults* RepeatedSprints() const override;
    const IyufETLResults* GetETL() const override;
    const IyufCoveredAreaResults* GetCovertArea() const override;
    const IyufDistanceInfoResults* GetDistanceInfo() const override;
    const IyufHeatmapResults* GetHeatmap() const override;
    const IyufMIPInfoResults* MIPInfo() const override;
    const IyufIcehockeyActionsResults* GetIcehockeyActions() const override;
    const IyufIcehockeyShiftsResults* GetIcehockeyShifts() const override;
    const IyufImpactsResults* Impacts() const override;
    double GetBMLQHipLeftAngVelIndex() const override;
    double GetBMLQHipRightAngVelIndex() const override;
    double GetBMLQKneeLeftAngVelIndex() const override;
    double GetBMLQKneeRightAngVelIndex() const override;

private:
    struct Figures;
    double jointLoad(std::int32_t aJoint) const;
    TyufCalculation& FCalculation;
    std::unique_ptr<Figures> FFigures;
};

} // namespace yuf
