#pragma once
// What the result writers and the live feeds read of one transponder's analysis: its ids and zone
// classes, which figures it computes, and each figure's values. The analysis engine implements it
// (its calculation object); until then tests answer it with fakes. Every figure accessor gives none
// when the figure was not calculated. Distances are in mm unless named otherwise, times in ms,
// speeds in m/s, accelerations in m/s².

#include "model/seams/AnalysisEngine.h"
#include "model/seams/Calculation.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/types/Records.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufGameSpeedValues;

// ---- records of the figures -------------------------------------------------------------------------

// One zone of a speed, heart-rate, acceleration or deceleration zone set.
struct RyufZoneBin {
    std::int32_t CumTimeInMS = 0;
    std::int32_t CumDistInMM = 0;
    std::int32_t Count = 0;
    double Weight = 0;
};

// One zone of the metabolic power zone set.
struct RPowerBin {
    double IndexValue = 0; // energy in the zone, J/kg
    double IndexPerc = 0;  // share of the total time, percent
    std::int32_t TimeInMS = 0;
    std::int32_t DistInMM = 0; // whole millimetres
    std::int32_t Count = 0;    // entries into the zone
};

struct RyufRepeatedSprint {
    std::int32_t Number = 0;
    std::int32_t BeginInMS = 0;
    std::int32_t EndInMS = 0;
    std::int32_t DurationInMS = 0;
    std::int32_t SprintCount = 0;
    double AvgMaxSpeed = 0;
    std::int32_t AvgSprintDurationInMS = 0;
    std::int32_t AvgTimeBetweenInMS = 0;
};

struct RIcehockeyAction {
    std::int32_t BeginInMS = 0;
    std::int32_t EndInMS = 0;
    std::int32_t DurationInMS = 0;
    double DistanceInM = 0;
    double MaxSpeed = 0;
    double MaxAccel = 0;
    double MaxDecel = 0;
    std::int32_t Category = 0;
    bool InitClockRunning = false;
    std::int32_t TimeOnFieldMS = 0;
    std::int32_t TimeEffectiveMS = 0;
};

struct RyufIcehockeyShiftResult {
    std::int32_t ShiftNr = 0;
    TyufIceHockeyDirection Direction = ihdIn;
    std::int32_t BeginInMS = 0;
    std::int32_t EffectiveDurationInMS = 0;
    std::int32_t AbsoluteDurationInMS = 0;
    std::int32_t GameTimeInMS = 0;
};

struct RyufImpactResult {
    std::int32_t StartInMS = 0;
    std::int32_t EndInMS = 0;
    double MinImpact = 0;
    double MaxImpact = 0;
    double MinSpeed = 0;
    double MaxSpeed = 0;
    std::int32_t Category = 0;
};

// One classified item of an equestrian analysis; the feed that reports it marks it sent.
struct RyufEquestrianItem {
    std::int32_t EndTimeInMS = 0;
    TyufImpactType DataType = imtNone;  // 1 gallop, 2 flight; others are not reported
    std::int32_t DistanceToJumpMM = 0;
    std::int32_t CrossingNr = 0;        // 1-based crossing of the run that a flight belongs to
    std::int32_t IsSended = 0;
};

// ---- figures ------------------------------------------------------------------------------------------

class IyufSpeedInfoResults {
public:
    virtual ~IyufSpeedInfoResults() = default;
    virtual double Index() const = 0;
    virtual double GetAvgSpeed() const = 0;
    virtual double MaxSpeed() const = 0;
    virtual double MaxFifaSpeed() const = 0;
    virtual std::int32_t DistanceInMM() const = 0;
    virtual std::int32_t TotalTimeInMS() const = 0;
    virtual std::int32_t BinCount() const = 0;
    virtual RyufZoneBin GetSpeedBin(std::int32_t i) const = 0;
    virtual std::int32_t FatigueCount() const = 0;
    virtual std::int32_t FatigueTimeInMS(std::int32_t i) const = 0;
    virtual std::int32_t FatigueDistanceInMM(std::int32_t i) const = 0;
    virtual double FatigueIndex(std::int32_t i) const = 0;
};

class IyufHeartInfoResults {
public:
    virtual ~IyufHeartInfoResults() = default;
    virtual double Index() const = 0;
    virtual std::int32_t TotalTimeInMS() const = 0;
    virtual std::int32_t HITimeInMS() const = 0;
    virtual std::int32_t HBEndPart() const = 0;
    virtual std::int32_t HBEnd1Min() const = 0;
    virtual std::int32_t HBEnd2Min() const = 0;
    virtual double Recovery1Min() const = 0;  // percent of the rate at the end
    virtual double Recovery2Min() const = 0;
    virtual double Average() const = 0;
    virtual std::int32_t MaxHB() const = 0;
    virtual std::int32_t BinCount() const = 0;
    virtual RyufZoneBin GetBin(std::int32_t i) const = 0;
};

class IyufAccelInfoResults {
public:
    virtual ~IyufAccelInfoResults() = default;
    virtual double AccelIndex() const = 0;
    virtual double DecelIndex() const = 0;
    virtual double MaxAccel() const = 0;
    virtual double MaxDecel() const = 0;
    virtual std::int32_t AccelBinCount() const = 0;
    virtual RyufZoneBin GetAccelBin(std::int32_t i) const = 0;
    // Decelerations counted in zone sets of their own.
    virtual bool SplitDecelBins() const = 0;
    virtual std::int32_t DecelBinCount() const = 0;
    virtual RyufZoneBin GetDecelBin(std::int32_t i) const = 0;
};

class IyufSprintActResults {
public:
    virtual ~IyufSprintActResults() = default;
    virtual std::int32_t SprintCount() const = 0;
    virtual double GetMaxSpeed() const = 0;
    virtual double GetAvgMaxSpeed() const = 0;
    virtual double GetAvgMaxAccel() const = 0;
    virtual double GetSprintIndexSum() const = 0;
    virtual double GetSprintIndexAvg() const = 0;
    virtual std::int32_t GetHIDistance() const = 0;
    virtual std::int32_t GetHIDPossession() const = 0;
    virtual RSprintBin GetSprint(std::int32_t i) const = 0;
};

class IyufAccelActivityResults {
public:
    virtual ~IyufAccelActivityResults() = default;
    virtual std::int32_t AccelerationCount() const = 0;
    virtual std::int32_t DecelerationCount() const = 0;
    virtual double MaxAcceleration() const = 0;
    virtual double AvgMaxAccel() const = 0;
    virtual double MaxDeceleration() const = 0;
    virtual double AvgMaxDecel() const = 0;
    virtual RyufAcceleration GetAcceleration(std::int32_t i) const = 0;
    virtual RyufAcceleration GetDeceleration(std::int32_t i) const = 0;
};

class IyufEnergyResults {
public:
    virtual ~IyufEnergyResults() = default;
    virtual double GetEnergyInJ() const = 0;
    virtual double PowerWkg() const = 0;
    virtual std::int32_t PowerBinCount() const = 0;
    virtual RPowerBin GetPowerBin(std::int32_t i) const = 0;
};

class IyufMechanicalPowerResults {
public:
    virtual ~IyufMechanicalPowerResults() = default;
    virtual double TotalValueAccel() const = 0;
    virtual double TotalValueDecel() const = 0;
};

class IyufHMLDistanceResults {
public:
    virtual ~IyufHMLDistanceResults() = default;
    virtual double GetTotalDistanceInM() const = 0;
};

class IyufAngularVelocityResults {
public:
    virtual ~IyufAngularVelocityResults() = default;
    virtual double ValueLeft() const = 0;
    virtual double ValueRight() const = 0;
};

class IyufRepeatedSprintsResults {
public:
    virtual ~IyufRepeatedSprintsResults() = default;
    virtual std::int32_t Count() const = 0;
    virtual RyufRepeatedSprint GetItem(std::int32_t i) const = 0;
};

class IyufETLResults {
public:
    virtual ~IyufETLResults() = default;
    virtual double Index() const = 0;
};

class IyufCoveredAreaResults {
public:
    virtual ~IyufCoveredAreaResults() = default;
    virtual std::int32_t SquareMeters() const = 0;
    virtual std::int32_t MinXPosInMM() const = 0;
    virtual std::int32_t MaxXPosInMM() const = 0;
    virtual std::int32_t MinYPosInMM() const = 0;
    virtual std::int32_t MaxYPosInMM() const = 0;
};

class IyufDistanceInfoResults {
public:
    virtual ~IyufDistanceInfoResults() = default;
    virtual std::int32_t GetDistancePossessionMM() const = 0;
};

class IyufHeatmapResults {
public:
    virtual ~IyufHeatmapResults() = default;
    virtual bool GetHasPicture() const = 0;
    virtual QByteArray HeatmapImage() const = 0;
    virtual QString MetaData() const = 0;
};

class IyufMIPInfoResults {
public:
    virtual ~IyufMIPInfoResults() = default;
    // Each none when not computed.
    virtual const TyufGameSpeedValues* GameSpeedResultDistance() const = 0;
    virtual const TyufGameSpeedValues* GameSpeedResultHID() const = 0;
    virtual const TyufGameSpeedValues* GameSpeedResultAccelDecel() const = 0;
};

class IyufIcehockeyActionsResults {
public:
    virtual ~IyufIcehockeyActionsResults() = default;
    virtual std::int32_t ActionCount() const = 0;
    virtual RIcehockeyAction GetIcehockeyAction(std::int32_t i) const = 0;
};

class IyufIcehockeyShiftsResults {
public:
    virtual ~IyufIcehockeyShiftsResults() = default;
    virtual std::int32_t ShiftCount() const = 0;
    virtual RyufIcehockeyShiftResult GetIcehockeyShift(std::int32_t i) const = 0;
};

class IyufImpactsResults {
public:
    virtual ~IyufImpactsResults() = default;
    virtual std::int32_t Count() const = 0;
    virtual RyufImpactResult GetImpact(std::int32_t i) const = 0;
};

// A line crossing of a run as the live feeds read it.
struct RyufAgilityCrossingInfo {
    std::int32_t CrossingInMS = 0;
    double DistanceM = 0;
};

// A run as the live feeds read it, copied at once by the analysis side.
struct RyufAgilityRunInfo {
    TyufdbAgilityTest* Test = nullptr; // which run: compared and handed back, never read through
    std::int32_t EntryInMS = 0;
    std::int32_t ExitInMS = 0;
    double DistanceM = 0;
    std::int32_t IsSended = 0; // times a finished run was reported
    std::vector<RyufAgilityCrossingInfo> Crossings;
};

// One agility test detection: its running and finished runs, the last step.
class IyufAgilityCalcResults : public IyufAgilityCalc {
public:
    virtual std::int32_t RunningTestCount() const = 0;
    virtual TyufdbAgilityTest* RunningTest(std::int32_t index) = 0;
    // The last step (any thread).
    virtual RyufCalculatedPosition LastPos() const = 0;
    virtual double LastSpeedMS() const = 0;
    // For the live feeds, on their threads while the engine works (the analysis side guards
    // them): copies of the runs in progress and of the finished runs, and a finished run's report
    // counted (IsSended + 1). MarkTestAsInvalid is callable from those threads as well. A run
    // that is gone by then is passed over.
    virtual std::vector<RyufAgilityRunInfo> RunningRuns() const = 0;
    virtual std::vector<RyufAgilityRunInfo> FinishedRuns() const = 0;
    virtual void CountReport(TyufdbAgilityTest* test) = 0;
};

class IyufAgilityInfoResults {
public:
    virtual ~IyufAgilityInfoResults() = default;
    virtual std::int32_t Count() const = 0;
    virtual IyufAgilityCalcResults* GetItem(std::int32_t index) = 0;
};

class IyufEquestrianResults {
public:
    virtual ~IyufEquestrianResults() = default;
    // The items in time order; every call may come from a live feed's thread (the analysis side
    // guards them).
    virtual std::int32_t Count() const = 0;
    virtual RyufEquestrianItem GetItem(std::int32_t index) const = 0;
    virtual void SetSended(std::int32_t index) = 0;
};

// ---- one transponder's analysis -------------------------------------------------------------------

class IyufCalculationResults {
public:
    virtual ~IyufCalculationResults() = default;

    virtual std::int32_t DtsID() const = 0;
    virtual std::int32_t AnalyseID() const = 0;
    virtual std::int32_t TransponderID() const = 0;
    virtual std::int32_t ExerciseID() const = 0;
    virtual std::int32_t PartID() const = 0;
    virtual std::int32_t GroupID() const = 0;
    virtual TyufZoneClass SpeedZone() const = 0;
    virtual TyufZoneClass HeartRateZone() const = 0;
    virtual TyufZoneClass AccelZone() const = 0;
    virtual TyufCalculationTypes CalculationTypes() const = 0;
    virtual bool BadData() const = 0;
    virtual bool BadHB() const = 0;
    // The transponder analysed (it leads to the dataset).
    virtual IyufTransponderData* Transponder() = 0;
    virtual IyufAgilityInfoResults* AgilityInfo() = 0;
    virtual IyufEquestrianResults* EquestrianInfo() = 0;

    virtual const IyufSpeedInfoResults* GetSpeedInfoAbs() const = 0;
    virtual const IyufSpeedInfoResults* GetSpeedInfoRel() const = 0;
    virtual const IyufHeartInfoResults* GetHeartInfo() const = 0;
    virtual const IyufAccelInfoResults* GetAccelInfo() const = 0;
    virtual const IyufSprintActResults* GetSprintAct() const = 0;
    virtual const IyufAccelActivityResults* GetAccelActivity() const = 0;
    virtual const IyufEnergyResults* Energy() const = 0;
    virtual const IyufMechanicalPowerResults* MechanicalPower() const = 0;
    virtual const IyufHMLDistanceResults* HMLDistance() const = 0;
    virtual const IyufAngularVelocityResults* AngularVelocity() const = 0;
    virtual const IyufRepeatedSprintsResults* RepeatedSprints() const = 0;
    virtual const IyufETLResults* GetETL() const = 0;
    virtual const IyufCoveredAreaResults* GetCovertArea() const = 0;
    virtual const IyufDistanceInfoResults* GetDistanceInfo() const = 0;
    virtual const IyufHeatmapResults* GetHeatmap() const = 0;
    virtual const IyufMIPInfoResults* MIPInfo() const = 0;
    virtual const IyufIcehockeyActionsResults* GetIcehockeyActions() const = 0;
    virtual const IyufIcehockeyShiftsResults* GetIcehockeyShifts() const = 0;
    virtual const IyufImpactsResults* Impacts() const = 0;
    // Angular-velocity indexes of hips and knees.
    virtual double GetBMLQHipLeftAngVelIndex() const = 0;
    virtual double GetBMLQHipRightAngVelIndex() const = 0;
    virtual double GetBMLQKneeLeftAngVelIndex() const = 0;
    virtual double GetBMLQKneeRightAngVelIndex() const = 0;
};

} // namespace yuf
