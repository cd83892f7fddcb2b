#pragma once
// The per-transponder calculation: turns one transponder's positions, speeds, accelerations,
// impact signal and heart rate into performance figures, one time step at a time.
//
// The calculation copies its thresholds from the analysis definition, decides from it and the
// dataset's sport which figures to compute, creates one figure object per figure and feeds them
// every step's record in a fixed order. Three drivers step it: the transponder's live index update
// (live steps every 10 ms during a recording), the transponder's rebuild, and Execute over a range.
// It is stored with the session as the calculation record (CalculationRecord.cpp).
//
//   TyufCalculation calc(&transponder, TyufDatasetSource::ForTransponder(transponder), def, nullptr, false);
//   calc.SetStartTimeInMS(0); calc.SetEndTimeInMS(60000);
//   if (calc.Execute(10)) ... calc.DistanceInfo()->TotalDistanceInMM() ...
//
// Threads: a calculation is created and stepped by one thread at a time and takes no lock; the
// figures' totals may be read from other threads while it steps (see analysis/core/ZoneBins.h).
//
// A figure object that raises an error in a step is skipped for that step and counted; the count
// goes out as one crash report per figure (through the crash-report hook) when the calculation is
// finalised, its figures are replaced or it is destroyed.

#include "analysis/core/CalculationCore.h"
#include "analysis/core/CalculationObject.h"
#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class TyufSpeedInfo;
class TyufETLInfo;
class TyufDistanceInfo;
class TyufHeartInfo;
class TyufAccelInfo;
class TyufAccelActivity;
class TyufSprints;
class TyufRepeatedSprints;
class TyufEnergyConsumption;
class TyufMechanicalPower;
class TyufHMLDistance;
class TyufHeatmapInfo;
class TyufCovertArea;
class TyufImpactInfo;
class TyufAngularVelocity;
class TyufBiomechanicalLoadQuantification;
class TyufMIPInfo;
class TyufMIPDistanceInfo;
class TyufGameSpeedReference;
class TyufAgilityInfo;

// A part of a game that Execute steps through instead of the calculation's range.
struct RyufCalculationPartSpan {
    std::int32_t BeginTimeInMS = 0; // where the part's own data begins
    std::int32_t EndTimeInMS = 0;   // exclusive
};
using TyufCalculationSumParts = std::vector<RyufCalculationPartSpan>;

// Receives the text of a crash report (default: the program's silent crash report).
using TyufCalculationCrashReport = std::function<void(const QString& report)>;

class TyufCalculation final : public TyufCalculationCore, public IyufCalculation {
public:
    // Runs the creation steps; unless aDoNotInitializeObjects (a transponder being read, whose
    // figures come from the record), creates and initialises the figure objects.
    TyufCalculation(IyufTransponderData* aTransponder, std::shared_ptr<IyufCalculationSource> aSource,
                    IyufdbAnalyzeDef* aAnalDef, TyufCheckIsCanceled aCheckIsCanceled, bool aDoNotInitializeObjects);
    // A restricted analysis: the given figures over start..end (or the sum parts), for a game, its
    // part and a team; results stale until executed.
    TyufCalculation(IyufTransponderData* aTransponder, std::shared_ptr<IyufCalculationSource> aSource,
                    IyufdbAnalyzeDef* aAnalDef, TyufCheckIsCanceled aCheckIsCanceled,
                    TyufCalculationTypes aCalculationTypes, std::int32_t aStartTimeInMS, std::int32_t aEndTimeInMS,
                    std::int32_t aGameID, const QString& aGameName, std::int32_t aPartID, const QString& aPartName,
                    std::int32_t aTeamID, const QString& aTeamName, bool aBadData, bool aBadHB,
                    IyufdbAgilityDefinitions* aAgilityDefs, const TyufCalculationSumParts* aSumParts);
    ~TyufCalculation() override;

    // ---- stepping
    // One step at aTimeInMS; false without a transponder or when a figure failed in this step.
    bool ProcessTimeFrame(std::int32_t aTimeInMS, bool aIsLive) override;
    // Steps start..end (or the sum parts) every aTimeFrame ms (10 ms when acceleration figures are
    // computed), then finalises; true at once when nothing is stale. False when a step failed, there
    // is no transponder or the step length is not positive.
    bool Execute(std::int32_t aTimeFrame) override;
    // Unless cancelled: every figure's Finalize, then the results are current.
    void Finalize() override;

    // ---- figure objects
    void CreateCalcObjects();
    void InitCalcObjects();
    // Appends a figure object (the calculation owns it) and marks the results stale; its index.
    std::int32_t AddCalcObject(std::unique_ptr<TyufCalculationObject> anObject);
    void ChangeInitCalcObjects(TyufCalculationTypes aTypes) override;
    // Frees the figures and reruns the creation with another definition.
    void RecreateCalcObjects(IyufdbAnalyzeDef* aAnalDef);
    // Adds the game-speed figures to the set and creates and initialises them.
    void AddGameSpeedInfo();
    void AddAgility(IyufdbAgilityDefinition* aDefinition) override;
    void RemoveAgility(std::int32_t anAgilityID);
    std::int32_t CalcObjectCount() const { return static_cast<std::int32_t>(FCalcObjects.size()); }
    TyufCalculationObject* CalcObject(std::int32_t anIndex) const;
    // The (first) figure object of a kind, nullptr when not computed.
    TyufCalculationObject* Figure(TyufFigureKind aKind) const { return FFigures[aKind]; }

    TyufSpeedInfo* SpeedInfoAbs() const;
    TyufSpeedInfo* SpeedInfoRel() const;
    // The speed figure of the definition's zone class.
    TyufSpeedInfo* SpeedInfoDef() const;
    TyufETLInfo* ETLInfo() const;
    TyufDistanceInfo* DistanceInfo() const;
    TyufHeartInfo* HeartInfo() const;
    TyufAccelInfo* AccelInfo() const;
    TyufAccelActivity* AccelAct() const;
    // The first sprint figure (SprintAct), the sprint figure of an index (a stored record may
    // carry several), and the repeated-sprint bouts of the first.
    TyufSprints* Sprints() const;
    TyufSprints* Sprint(std::int32_t anIndex) const;
    TyufRepeatedSprints* RepeatedSprints() const;
    std::int32_t SprintActCount() const { return FSprintCount; }
    TyufEnergyConsumption* EnergyInfo() const;
    TyufMechanicalPower* MechanicalPower() const;
    TyufHMLDistance* HMLDistance() const;
    TyufHeatmapInfo* Heatmap() const;
    TyufCovertArea* CovertArea() const;
    TyufImpactInfo* Impacts() const;
    TyufAngularVelocity* AngularVelocity() const;
    TyufMIPInfo* MIPInfo() const;
    TyufMIPDistanceInfo* MIPDistanceInfo() const;
    // The joint loads (left hip, right hip, left knee, right knee), nullptr without IMU data.
    TyufBiomechanicalLoadQuantification* JointLoad(std::int32_t aJoint) const;
    IyufdbAgilityDefinitions* AgilityDefs() const { return FAgilityDefs; }
    // The agility calculations (one per followed definition; never nullptr).
    TyufAgilityInfo* AgilityInfo() const { return FAgilityInfo.get(); }
    TyufAgilityInfo* AgilityList() const override { return FAgilityInfo.get(); }
    const TyufCalculationSumParts* SumParts() const { return FSumParts.empty() ? nullptr : &FSumParts; }

    void SetCrashReport(TyufCalculationCrashReport aHook) { FCrashReport = std::move(aHook); }

    // ---- the calculation record (CalculationRecord.cpp)
    // Replaces identity, range, thresholds and every figure by the record of session version
    // aVersion. A record cut short or holding a figure this engine cannot read raises EStreamError
    // and leaves the calculation as it was.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    // The newest layout.
    void writeToStream(BinaryWriter& aStream) const override;

    // ---- what the transponder store reads (IyufCalculation); figures that are always present
    // answer zeros when the calculation does not compute them
    TyufCalculation* GetCalculationObject() override { return this; }
    std::int32_t FTimeFrame() const override { return TimeFrame(); }
    void SetTimeFrame(std::int32_t ms) override { TyufCalculationCore::SetTimeFrame(ms); }
    std::int32_t FTransponderID() const override { return TransponderID(); }
    void SetTransponderID(std::int32_t id) override { TyufCalculationCore::SetTransponderID(id); }
    RyufCalculatedPosition FPosition() const override { return Position(); }
    double FSpeed() const override { return Speed(); }
    double FAcceleration() const override { return Acceleration(); }
    double FHeartbeat() const override { return Heartbeat(); }
    IyufEnergyFigure* FEnergy() override;
    IyufHMLDistanceFigure* FHMLDistance() override;
    IyufMIPDistInfo* FMIPDistInfo() override;
    TyufZoneClass FHeartRateZone() const override { return HeartRateZone(); }
    TyufZoneClass FAccelZone() const override { return AccelZone(); }
    std::int32_t FSprintActCount() const override { return FSprintCount; }
    IyufSprints* GetSprintAct() override;
    IyufAccelActivity* GetAccelActivity() override;
    IyufIcehockeyShifts* GetIcehockeyShifts() override;
    IyufImpactInfo* FImpacts() override;
    IyufEquestrianInfo* FEquestrianInfo() override;
    IyufMIPInfo* FMIPInfo() override;
    IyufAccelFigure* GetAccelInfo() override;
    IyufDistanceFigure* GetDistanceInfo() override;
    IyufHeartFigure* GetHeartInfo() override;
    IyufSpeedFigure* GetSpeedInfoDef() override;
    IyufSpeedFigure* GetSpeedInfoAbs() override;
    IyufSpeedFigure* GetSpeedInfoRel() override;
    void SetStartTimeInMS(std::int32_t ms) override { TyufCalculationCore::SetStartTimeInMS(ms); }
    void SetEndTimeInMS(std::int32_t ms) override { TyufCalculationCore::SetEndTimeInMS(ms); }
    void SetCanAccessDatabase(bool value) override;

private:
    struct FigureSlot {
        // Shared with the agility list for the agility calculations.
        std::shared_ptr<TyufCalculationObject> object;
        std::int64_t failures = 0; // steps failed since the last report
        std::int32_t firstFailureInMS = 0;
        std::int32_t lastFailureInMS = 0;
        QString firstMessage;
    };

    void create(IyufTransponderData* aTransponder, std::shared_ptr<IyufCalculationSource> aSource,
                IyufdbAnalyzeDef* aAnalDef, TyufCheckIsCanceled aCheckIsCanceled);
    // Creates the figure of a kind when it is missing and this engine has it.
    void ensureFigure(TyufFigureKind aKind);
    std::unique_ptr<TyufCalculationObject> newFigure(TyufFigureKind aKind);
    void clearFigures();
    // The transponder's own calculation takes up the game-speed figures once reference values of
    // its athlete arrived (on its own thread).
    void adoptGameSpeedReference();
    void rebuildFigureIndex();
    // Takes the agility calculations out of the figure list (the agility list keeps them).
    void dropAgilityFigures();
    void dropFigure(const TyufCalculationObject* anObject);
    void failed(FigureSlot& aSlot, std::int32_t aTimeInMS, const QString& aMessage);
    void reportFailures();
    template <typename I>
    I* figureAs(TyufFigureKind aKind) const;

    std::shared_ptr<TyufAgilityInfo> FAgilityInfo;
    std::vector<FigureSlot> FCalcObjects;
    std::array<TyufCalculationObject*, cFigureKindCount> FFigures{};
    std::int32_t FSprintCount = 0;
    IyufdbAgilityDefinitions* FAgilityDefs = nullptr; // not owned
    TyufCalculationSumParts FSumParts;
    TyufCalculationParam FParam;
    TyufCalculationCrashReport FCrashReport;
    // Created for the session's definition with its figures (not a restricted analysis).
    bool FFollowsDefinition = false;
    std::shared_ptr<TyufGameSpeedReference> FGameSpeedReference; // the transponder's
    std::uint64_t FGameSpeedReferenceSeen = 0;
};

} // namespace yuf
