#pragma once
// How the analysis engine reads one transponder, one group, one game and the dataset without
// knowing the model classes. The model objects implement these interfaces; their containers own
// them (the dataset owns transponders, groups and games). A caller holds an interface pointer
// only while it works and never frees the object through it (the destructors are protected).
// The interfaces add no locking; what a computation needs is the implementing class's.
//
// Times are session milliseconds; positions are RyufCalculatedPosition in metres.

#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufTransponderData;
class TyufGroup;
class TyufGame;
class TyufDataset;
class TyufDatabase;

class IyufTransponderData {
public:
    // The implementing transponder store itself.
    virtual TyufTransponderData* GetTransponderObject() = 0;
    // The transponder's id in the dataset.
    virtual std::int32_t GetTPid() = 0;
    // Position at the time by the transponder's position algorithm; OnField is the valid flag and
    // a missing position has X = Y = 99999.999.
    virtual RyufCalculatedPosition calcPosition(std::int32_t timeInMS) = 0;
    // The athlete's colour (0x00BBGGRR).
    virtual std::int32_t GetAthleteColor() = 0;
    // The transponder as text: ttsDefault uses the client configuration's default type.
    virtual QString ToString(TyufTransponderToStringType type) = 0;
    QString ToString() { return ToString(ttsDefault); }
    // Speed comes from the sensor's own speed values instead of positions.
    virtual bool GetUseSensorSpeed() = 0;
    // Speed (m/s) around the time over +- the frame interval (0 = the transponder's own);
    // 0 with valid false when it cannot be computed or (except for the ball) exceeds the maximum.
    virtual double calcSpeed(std::int32_t timeInMS, bool& valid, std::int32_t frameIntervalInMS) = 0;
    virtual double calcSpeed(std::int32_t timeInMS, std::int32_t frameIntervalInMS) = 0;
    // As calcSpeed without the maximum-speed cut.
    virtual double calcSpeedNoMax(std::int32_t timeInMS, bool& valid, std::int32_t frameIntervalInMS) = 0;
    // m/s^2; 0 when either speed is invalid.
    virtual double calcAcceleration(std::int32_t timeInMS) = 0;
    virtual double calcImpact(std::int32_t timeInMS) = 0;
    // Weighted mean of the filtered accelerometer values within 75 ms; 0 when none.
    virtual double calcLowPassGrav(std::int32_t timeInMS) = 0;
    // Beats per minute.
    virtual double calcHeartbeat(std::int32_t timeInMS, bool showSpikes) = 0;
    // Harmonic mean of the samples start <= t < end with 40 <= v < 230; 0 when fewer than two
    // such samples, start < 0 or end < start.
    virtual double calcAverageHeartbeat(std::int32_t startInMS, std::int32_t endInMS) = 0;
    // The highest heart rate (bpm) held for windowS seconds within maxPeakDiff bpm, searched over
    // whole seconds from start to min(end, the dataset's duration) - the window; false when none.
    virtual bool calcMaxHeartbeat(std::int32_t startInMS, std::int32_t endInMS, std::int32_t windowS,
                                  double maxPeakDiff, std::int32_t& timeOfMaxInMS, std::int32_t& maxBpm) = 0;
    // Metres between the times; 0 when the range is empty or outside the index.
    virtual double calcDistance(std::int32_t startInMS, std::int32_t endInMS) = 0;
    // Whether the position at the time (clamped to the dataset's duration) lies in the field's
    // measurement box.
    virtual bool isOnField(std::int32_t timeInMS) = 0;
    // Whether the position lies in the measurement box; X or Y exactly 0 counts as not on it.
    virtual bool isOnField(const RyufCalculatedPosition& pos) = 0;
    virtual double calcEnergy(double speedMS, double accelerationMS2, double energyCostFactor) = 0;
    virtual double GetAthleteWeight() = 0;
    virtual double GetAthleteMaxSpeed() = 0;
    virtual double GetAthleteMaxAcceleration() = 0;
    virtual double GetAthleteMaxDeceleration() = 0;
    virtual double GetAthleteRecon() = 0;
    // 220 when none is set.
    virtual std::int32_t GetAthleteMaxHeartbeat() = 0;
    // Refreshes the stored player id from the transponder's database row when it has one.
    virtual std::int32_t GetPlayerID() = 0;
    virtual QString GetAthleteName() = 0;

    // Read-only properties.
    std::int32_t TPid() { return GetTPid(); }
    bool UseSensorSpeed() { return GetUseSensorSpeed(); }
    double AthleteWeight() { return GetAthleteWeight(); }
    double AthleteMaxSpeed() { return GetAthleteMaxSpeed(); }
    std::int32_t AthleteColor() { return GetAthleteColor(); }
    double AthleteMaxAcceleration() { return GetAthleteMaxAcceleration(); }
    double AthleteMaxDeceleration() { return GetAthleteMaxDeceleration(); }
    double AthleteRecon() { return GetAthleteRecon(); }
    std::int32_t AthleteMaxHeartbeat() { return GetAthleteMaxHeartbeat(); }
    std::int32_t PlayerID() { return GetPlayerID(); }
    QString Athletename() { return GetAthleteName(); }

protected:
    IyufTransponderData() = default;
    IyufTransponderData(const IyufTransponderData&) = default;
    IyufTransponderData& operator=(const IyufTransponderData&) = default;
    virtual ~IyufTransponderData() = default;
};

class IyufGroupData {
public:
    virtual TyufGroup* GetGroupObject() = 0;
    virtual std::int32_t GetGroupID() = 0;
    // Largest minus smallest X (metres) of the member positions valid at the time, goalkeepers
    // left out; 0 with fewer than two such positions.
    virtual double calcGroupLength(std::int32_t timeInMS) = 0;
    // The same along Y.
    virtual double calcGroupWidth(std::int32_t timeInMS) = 0;
    // Area (m^2) of the convex hull of the member positions.
    virtual double calcGroupArea(std::int32_t timeInMS) = 0;
    // The group's play direction at the time (-1 = the dataset's current play position).
    virtual TyufPlayDirection CurrentPlayDirection(std::int32_t timeInMS) = 0;
    // Fills positions with the members' valid index positions at the time and returns how many;
    // the array has exactly that length.
    virtual std::int32_t IndexMemberPositions(std::int32_t timeInMS, TyufCalculatedPositionArray& positions,
                                              bool excludeKeeper) = 0;

protected:
    IyufGroupData() = default;
    IyufGroupData(const IyufGroupData&) = default;
    IyufGroupData& operator=(const IyufGroupData&) = default;
    virtual ~IyufGroupData() = default;
};

class IyufGameData {
public:
    virtual TyufGame* GetGameObject() = 0;
    virtual std::int32_t GetGameID() = 0;

protected:
    IyufGameData() = default;
    IyufGameData(const IyufGameData&) = default;
    IyufGameData& operator=(const IyufGameData&) = default;
    virtual ~IyufGameData() = default;
};

class IyufDatasetData {
public:
    virtual TyufDataset* GetDatasetObject() = 0;
    // The dataset's id in the database.
    virtual std::int32_t GetDtsID() = 0;
    // The dataset's database object, or nullptr.
    virtual TyufDatabase* GetDatabase() = 0;

    std::int32_t DtsID() { return GetDtsID(); }
    TyufDatabase* Database() { return GetDatabase(); }

protected:
    IyufDatasetData() = default;
    IyufDatasetData(const IyufDatasetData&) = default;
    IyufDatasetData& operator=(const IyufDatasetData&) = default;
    virtual ~IyufDatasetData() = default;
};

} // namespace yuf
