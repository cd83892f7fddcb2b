#pragma once
// A transponder's calculation as its figure objects and readers see it: which transponder and
// session it reads, the range it covers, the thresholds and zone sets copied from the analysis
// definition, the figures it computes and the last step's values. The engine's TyufCalculation
// (engine/Calculation.h) adds the figure objects and the stepping.
//
// A calculation is created, stepped and changed by one thread at a time and takes no lock. The last
// step's speed, acceleration and heart rate may be read from other threads.

#include "analysis/core/CalculationTask.h"
#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"
#include "model/transponder/Relaxed.h"
#include "shared/types/Records.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <memory>

namespace yuf {

class TyufZones;
class TyufdbCategories;
class IyufTransponderData;
class TyufAgilityInfo;

// The figures computed with an analysis definition before the sport and the definition add theirs.
inline constexpr std::uint64_t cDefaultCalculationTypes = 0x2D8FF;

class TyufCalculationCore : public TyufCalculationTask {
public:
    static constexpr std::int32_t cFatigueTimeFrameInMS = 300000;
    static constexpr std::int32_t cHRTimeBeforeEndInMS = 30000;
    static constexpr std::int32_t cHRTimeAfterEndInMS = 10000;

    TyufCalculationCore() = default;

    std::int32_t DurationInMS() const override { return FEndTimeInMS - FStartTimeInMS; }

    // ---- what the calculation reads
    IyufTransponderData* Transponder() const { return FTransponder; }
    std::int32_t TransponderID() const { return FTPid; }
    void SetTransponderID(std::int32_t v) { FTPid = v; }
    IyufdbAnalyzeDef* AnalDef() const { return FAnalDef; }
    TyufCalculationTypes CalculationTypes() const { return FCalculationTypes; }

    // ---- the range and restrictions (a change marks the results stale)
    std::int32_t StartTimeInMS() const { return FStartTimeInMS; }
    std::int32_t EndTimeInMS() const { return FEndTimeInMS; }
    void SetStartTimeInMS(std::int32_t v) { setMarked(FStartTimeInMS, v); }
    void SetEndTimeInMS(std::int32_t v) { setMarked(FEndTimeInMS, v); }
    bool BadData() const { return FBadData; }
    void SetBadData(bool v) { setMarked(FBadData, v); }
    bool BadHB() const { return FBadHB; }
    void SetBadHB(bool v) { setMarked(FBadHB, v); }
    const QString& GameName() const { return FGameName; }
    const QString& TeamName() const { return FTeamName; }
    const QString& PartName() const { return FPartName; }
    void SetGameName(const QString& v) { FGameName = v; }
    void SetTeamName(const QString& v) { FTeamName = v; }
    void SetPartName(const QString& v) { FPartName = v; }
    // PartCode: the exercise id, then the part id, each upper-case hexadecimal of at least 4 digits.
    QString PartCode() const;

    // ---- state
    std::int32_t CalculationID() const { return FCalculationID; }
    void SetCalculationID(std::int32_t v) { FCalculationID = v; }
    bool CanAccessDatabase() const { return FCanAccessDatabase; }
    bool RecalculationNeeded() const { return FRecalculationNeeded; }
    void SetRecalculationNeeded(bool v) { FRecalculationNeeded = v; }
    // The cancel hook's answer; false without a hook.
    bool IsCanceled() const { return FCheckIsCanceled && FCheckIsCanceled(); }
    const TyufCheckIsCanceled& CheckIsCanceled() const { return FCheckIsCanceled; }
    std::int32_t TimeFrame() const { return FTimeFrameInMS; }
    void SetTimeFrame(std::int32_t v) { FTimeFrameInMS = v; }
    std::int32_t RowIndex() const { return FRowIndex; }
    void SetRowIndex(std::int32_t v) { FRowIndex = v; }
    std::int32_t MemberSetupID() const { return FMemberSetupID; }
    void SetMemberSetupID(std::int32_t v) { FMemberSetupID = v; }

    // ---- settings copied from the definition
    std::int32_t FatigueTimeFrameInMS() const { return FFatigueTimeFrameInMS; }
    std::int32_t HRTimeBeforeEndInMS() const { return FHRTimeBeforeEndInMS; }
    std::int32_t HRTimeAfterEndInMS() const { return FHRTimeAfterEndInMS; }
    TyufZoneClass SpeedZone() const { return FSpeedZoneClass; }
    TyufZoneClass HeartRateZone() const { return FHeartRateZoneClass; }
    TyufZoneClass AccelZone() const { return FAccelZoneClass; }
    bool HROnly1Min() const { return FHROnly1Min; }
    std::int32_t HIHBPerc() const { return FHIHBPerc; }
    double ECCRF() const { return FECCRF; }
    // 1 without a definition (the speed with its upper limit).
    std::int32_t AnlType() const { return FAnlType; }
    // The thresholds copied from the definition (model/seams/AnalysisThresholds.h).
    const RyufCalculationThresholds& Thresholds() const { return FThresholds; }
    // Stores a threshold; a value that differs (for doubles: unequal or either NaN) marks the
    // results stale.
    template <typename T>
    void SetThreshold(T RyufCalculationThresholds::*field, T value)
    {
        setMarked(FThresholds.*field, value);
    }

    // ---- zone and category sets of the definition (nullptr when it has none)
    const TyufZones* SpeedZonesAbs() const { return FSpeedZonesAbs; }
    const TyufZones* SpeedZonesRel() const { return FSpeedZonesRel; }
    const TyufZones* HeartbeatZonesAbsolute() const { return FHeartbeatZonesAbsolute; }
    const TyufZones* HeartbeatZonesRelative() const { return FHeartbeatZonesRelative; }
    const TyufZones* AccelerationZones() const { return FAccelerationZones; }
    const TyufZones* DecelerationZones() const { return FDecelerationZones; }
    const TyufZones* PowerZones() const { return FPowerZones; }
    const TyufdbCategories* SprintCategories() const { return FSprintCategories; }
    const TyufdbCategories* AccelerationCategories() const { return FAccelerationCategories; }
    const TyufdbCategories* DecelerationCategories() const { return FDecelerationCategories; }
    const TyufdbCategories* ImpactCategories() const { return FImpactCategories; }

    // The agility calculations the calculation follows (their intermediate lines are the obstacles
    // of equestrian courses); nullptr without.
    virtual TyufAgilityInfo* AgilityList() const { return nullptr; }

    // ---- the last step
    const RyufCalculatedPosition& Position() const { return FLastPosition; }
    double Speed() const { return FLastSpeed; }
    void SetSpeed(double v) { FLastSpeed = v; }
    double Acceleration() const { return FLastAcceleration; }
    void SetAcceleration(double v);
    double Heartbeat() const { return FLastHeartbeat; }
    void SetHeartbeat(double v);

protected:
    // The creation steps that need no figure objects: identity, the session of the transponder,
    // the definition's thresholds and zone sets, and the figures to compute. Without a definition
    // the thresholds stay as they are and no figure is computed.
    void InitCalculation(IyufTransponderData* aTransponder, std::shared_ptr<IyufCalculationSource> aSource,
                         IyufdbAnalyzeDef* aAnalDef, TyufCheckIsCanceled aCheckIsCanceled);

    template <typename T>
    void setMarked(T& field, T value)
    {
        bool differs = field != value;
        if constexpr (std::is_floating_point_v<T>)
            differs = differs || std::isnan(field) || std::isnan(value);
        if (differs) {
            field = value;
            FRecalculationNeeded = true;
        }
    }

    IyufTransponderData* FTransponder = nullptr; // weak: the transponder owns the calculation
    std::int32_t FTPid = 0;
    QString FPartName;
    std::int32_t FEndTimeInMS = 0;
    std::int32_t FStartTimeInMS = 0;
    bool FBadData = false;
    QString FGameName;
    QString FTeamName;
    IyufdbAnalyzeDef* FAnalDef = nullptr; // not owned
    TyufCalculationTypes FCalculationTypes;
    std::int32_t FCalculationID = 0;
    bool FCanAccessDatabase = true;
    bool FRecalculationNeeded = true;
    TyufCheckIsCanceled FCheckIsCanceled;
    std::int32_t FFatigueTimeFrameInMS = cFatigueTimeFrameInMS;
    TyufZoneClass FSpeedZoneClass = zoneAbsolute;
    TyufZoneClass FHeartRateZoneClass = zoneAbsolute;
    TyufZoneClass FAccelZoneClass = zoneAbsolute;
    std::int32_t FTimeFrameInMS = 0;
    double FECCRF = 0;
    std::int32_t FAnlType = 1;
    RyufCalculationThresholds FThresholds;
    bool FHROnly1Min = false;
    std::int32_t FHIHBPerc = 0;
    std::int32_t FHRTimeBeforeEndInMS = cHRTimeBeforeEndInMS;
    std::int32_t FHRTimeAfterEndInMS = cHRTimeAfterEndInMS;
    bool FBadHB = false;
    TyufRelaxed<double> FLastAcceleration;
    TyufRelaxed<double> FLastHeartbeat;
    TyufRelaxed<double> FLastSpeed;
    RyufCalculatedPosition FLastPosition;
    const TyufZones* FSpeedZonesAbs = nullptr;
    const TyufZones* FSpeedZonesRel = nullptr;
    const TyufZones* FHeartbeatZonesAbsolute = nullptr;
    const TyufZones* FHeartbeatZonesRelative = nullptr;
    const TyufZones* FAccelerationZones = nullptr;
    const TyufZones* FDecelerationZones = nullptr;
    const TyufZones* FPowerZones = nullptr;
    const TyufdbCategories* FSprintCategories = nullptr;
    const TyufdbCategories* FAccelerationCategories = nullptr;
    const TyufdbCategories* FDecelerationCategories = nullptr;
    const TyufdbCategories* FImpactCategories = nullptr;
    std::int32_t FRowIndex = 0;
    std::int32_t FMemberSetupID = 0;
};

} // namespace yuf
