#pragma once
// What a transponder uses of the database tables: its transponder row, its live position row, the
// device type settings, the analysis definitions and the agility definitions.
//
// The table classes live in a higher layer and implement these interfaces; the session dataset
// hands them out (IyufDatasetServices). Each interface gives back the implementing object through
// its Get...Object operation for code of that layer.

#include "model/seams/AnalysisThresholds.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufdbTransponder;
class TyufdbPosition;
class TyufdbAnalyzeDef;
class TyufdbAgilityDef;
class TyufdbCategories;
class TyufZones;

// A player row linked to a transponder row.
class IyufdbPlayer {
public:
    virtual ~IyufdbPlayer() = default;
    virtual QString FRegistrationID() const = 0;
    // The athlete's short name (the web summaries name players by it).
    virtual QString ShortName() const = 0;
};

// One transponder row; setters change the columns in memory (the table saves the row).
class IyufdbTransponder {
public:
    virtual ~IyufdbTransponder() = default;
    virtual TyufdbTransponder* GetTransponderRowObject() = 0;
    virtual void SetDtsID(std::int32_t v) = 0;
    virtual void SetTpID(std::int32_t v) = 0;
    virtual void SetAthleteName(const QString& v) = 0;
    virtual void SetVestID(const QString& v) = 0;
    virtual void SetMaxHB(std::int32_t v) = 0;
    virtual void SetMaxSpeed(double v) = 0;
    virtual void SetMaxAccel(double v) = 0;
    virtual void SetMaxDecel(double v) = 0;
    virtual void SetColor(std::int32_t v) = 0;
    virtual void SetExternalID(const QString& v) = 0;
    virtual void SetSystemID(const QString& v) = 0;
    virtual void SetPlrID(std::int32_t v) = 0;
    virtual std::int32_t FPlrID() const = 0;
    virtual bool PlayerAssigned() const = 0;
    virtual IyufdbPlayer* GetPlayer() = 0; // nullptr when no player is linked
};

// The transponder table: writes a row to the database.
class IyufdbTransponders {
public:
    virtual ~IyufdbTransponders() = default;
    virtual void Save(IyufdbTransponder& row) = 0;
};

// The values of a live position snapshot, as the live computation fills them.
struct RyufdbPositionFields {
    double FAcceleration = 0;
    std::int32_t FTpID = 0;
    double FHeartbeat = 0;
    std::int32_t FTimestampMS = 0;
    double FSpeed = 0;
    double Fx_pos = 0;
    double Fy_pos = 0;
    double Fz_pos = 0;
    std::int32_t FDecelerations = 0;
    double FDecelIndex = 0;
    double FHRIndex = 0;
    double FSpeedIndex = 0;
    std::int32_t FSprints = 0;
    double FDistanceInM = 0;
    std::int32_t FAccelerations = 0;
    double FHIDinM = 0;
    double FAccelIndex = 0;
    double FDistDeltaInM = 0;
    std::int32_t FPlrID = 0;
    QString FAthleteName;
    QString FVestID;
    std::int32_t FAthleteMaxHB = 0;
    double FAthleteMaxAccel = 0;
    double FAthleteMaxDecel = 0;
    double FAthleteMaxSpeed = 0;
    QString FSpeedDistribute;
    std::int32_t FShirtNumber = 0;
    std::int32_t FTeamID = 0;
    std::int32_t FPlayerRole = 0;
    std::int32_t FFatigueIndex = 0;
    std::int32_t FAthleteColor = 0;
    std::int32_t FHeartbeatHITimeMS = 0;
    bool FActive = false;
    std::uint16_t FAntennaID = 0;
    std::int32_t FTransponderRole = 0;
    std::int32_t FExertionIndex = 0;
    std::int32_t FFitnessIndex = 0;
    std::vector<std::int32_t> FAccelArray;
    std::vector<std::int32_t> FDecelArray;
    std::vector<std::int32_t> FSprintsArray;
    std::int32_t FNumberIcehockeyShifts = 0;
    std::int32_t FAvgTOIShiftInMS = 0;
    QString FDecelDistribute;
    QString FHeartDistribute;
    QString FAccelDistribute;
    double FSpeedMaxValue = 0;
    std::int32_t FHeartbeatMaxValue = 0;
};

// The live position row of one transponder.
class IyufdbPosition {
public:
    virtual ~IyufdbPosition() = default;
    virtual TyufdbPosition* GetPositionRowObject() = 0;
    virtual RyufdbPositionFields& Fields() = 0;
    // Appends one line to the row's log.
    virtual void AddLog(const QString& text) = 0;
};

// One device type setting row.
class IyufdbDeviceTypeSetting {
public:
    virtual ~IyufdbDeviceTypeSetting() = default;
    virtual std::int32_t SpeedFrameInterval() const = 0;
    virtual std::int32_t PositionSensitivity() const = 0;
    virtual TyufPositionAlgorithm PositionAlgorithm() const = 0;
    virtual bool UseSensorSpeed() const = 0;
    virtual std::int32_t AccelFrameInterval() const = 0;
};

class IyufdbDeviceTypeSettings {
public:
    virtual ~IyufdbDeviceTypeSettings() = default;
    // The row with that id, or nullptr.
    virtual IyufdbDeviceTypeSetting* DeviceTypeSettingByID(std::int32_t id) = 0;
};

// What the analysis engine reads of an analysis definition besides its zone and category sets:
// the thresholds that each calculation copies, and the settings that choose the speed, zone
// classes and figures of a calculation and the repeated-sprint bouts (names as the definition's).
struct RyufAnalyzeDefThresholds : RyufCalculationThresholds {
    std::int32_t ID = 0;
    std::int32_t AnlType = 1; // 0 selects the speed without the upper limit
    TyufZoneClass SpeedZone = zoneAbsolute;
    TyufZoneClass HeartrateZone = zoneAbsolute;
    TyufZoneClass AccelZone = zoneAbsolute;
    bool HeartrateOnly1minute = false;
    bool HeatmapDoCalc = false;
    bool MIPDoCalc = false;
    std::int32_t RSMinSprintCat = 0;
    std::int32_t RSMaxTimeBetweenMS = 0;
    std::int32_t RSMinNumberSprints = 0;
};

// The zone sets of a definition, in the order the definition keeps them.
enum TyufAnalyzeDefZoneSet : std::uint8_t {
    adzSpeedAbsolute = 0, adzSpeedRelative, adzHeartbeatAbsolute, adzHeartbeatRelative, adzAccelAbsolute,
    adzAccelRelative, adzDecelAbsolute, adzDecelRelative, adzPowerAbsolute
};
// The category sets of a definition, in the order the definition keeps them.
enum TyufAnalyzeDefCategorySet : std::uint8_t { adcSprint = 0, adcAcceleration, adcDeceleration, adcImpact };

// The team-figure settings of an analysis definition (lengths in mm, times in ms, signal limits
// in m and m/s).
struct RyufAnalyzeDefTeamSettings {
    bool TeamAvgArea = false;
    bool TeamAvgWidth = false;
    bool TeamAvgLength = false;
    bool TeamCalcVertCompactness = false;
    std::int32_t TeamVertCompMaxLengthMM = 0;
    std::int32_t TeamVertCompMinTimeMS = 0;
    bool TeamCalcHorzCompactness = false;
    std::int32_t TeamHorzCompMaxLengthMM = 0;
    std::int32_t TeamHorzCompMinTimeMS = 0;
    bool TeamCalcRMSEPosition = false;
    bool TeamCalcRMSESpeed = false;
    double TeamRMSEPosDifSignalInM = 0;
    double TeamRMSESpeedDifSignalInMS = 0;
};

// One analysis definition: what the transponder store and the analysis engine read of it. The
// engine reads a definition from several threads at once (parallel rebuilds): the const
// operations must not change it.
class IyufdbAnalyzeDef {
public:
    virtual ~IyufdbAnalyzeDef() = default;
    virtual TyufdbAnalyzeDef* GetAnalyzeDefObject() = 0;

    // ---- what the analysis engine reads (a definition that does not give them has none)
    virtual RyufAnalyzeDefThresholds AnalysisThresholds() const { return {}; }
    virtual RyufAnalyzeDefTeamSettings TeamSettings() const { return {}; }
    // The zone or category set, nullptr when the definition has none.
    virtual const TyufZones* AnalysisZones(TyufAnalyzeDefZoneSet) const { return nullptr; }
    virtual const TyufdbCategories* AnalysisCategories(TyufAnalyzeDefCategorySet) const { return nullptr; }
    // The high-intensity speed threshold (m/s) for an athlete of that maximum speed.
    virtual double HighIntensitySpeed(double /*athleteMaxSpeed*/) const { return 0; }
    // The lower bound (percent) of the relative heart-rate zone chosen as high zone; 0 for none.
    virtual double HighIntensityHeartRatePercent() const { return 0; }

    // Number of zones of each zone list (they size the bin indexes).
    virtual std::int32_t SpeedZonesAbsoluteCount() const = 0;
    virtual std::int32_t SpeedZonesRelativeCount() const = 0;
    virtual std::int32_t HeartbeatZonesAbsoluteCount() const = 0;
    virtual std::int32_t HeartbeatZonesRelativeCount() const = 0;
    virtual std::int32_t AccelZonesAbsoluteCount() const = 0;
    virtual std::int32_t AccelZonesRelativeCount() const = 0;
    virtual std::int32_t DecelZonesAbsoluteCount() const = 0;
    virtual std::int32_t DecelZonesRelativeCount() const = 0;
    virtual std::int32_t PowerZonesAbsoluteCount() const = 0;
    // Spike limits.
    virtual double FMaxValidSpeed() const = 0; // m/s
    virtual double FMaxValidAccel() const = 0; // m/s^2
    // Number of rows of the category tables.
    virtual std::int32_t SprintCategoriesCount() const = 0;
    virtual std::int32_t AccelerationCategoriesCount() const = 0;
    virtual std::int32_t DecelerationCategoriesCount() const = 0;
};

// The analysis-definition table.
class IyufdbAnalyzeDefinitions {
public:
    virtual ~IyufdbAnalyzeDefinitions() = default;
    // Loads the spike-removal settings.
    virtual void OpenSpikeSettings() = 0;
    // The definition with that id (-1: the spike-removal definition), or nullptr.
    virtual IyufdbAnalyzeDef* AnalyzeDefByID(std::int32_t id) = 0;
};

// One agility definition (the engine's type).
class IyufdbAgilityDefinition {
public:
    virtual ~IyufdbAgilityDefinition() = default;
    virtual TyufdbAgilityDef* GetAgilityDefinitionObject() = 0;
};

// The session's agility definitions in order.
class IyufdbAgilityDefinitions {
public:
    virtual ~IyufdbAgilityDefinitions() = default;
    virtual std::int32_t Count() const = 0;
    virtual IyufdbAgilityDefinition* GetDefinition(std::int32_t index) = 0;
};

} // namespace yuf
