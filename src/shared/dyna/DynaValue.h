#pragma once
// Dyna values: the catalogue of time-dependent quantities the system can compute for a
// transponder, a group or a game, the description of one quantity, the collection of descriptions
// indexed by quantity, and the conversion of a computed value into the chosen display unit.

#include "shared/types/EnumSupport.h"
#include "shared/util/Variant.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace yuf {

// The quantities (one byte; the numbers are not contiguous).
enum TyufDynaValueType : std::uint8_t {
    dvNone = 0, dvAbsoluteTimestamp = 1, dvRelativeTimestamp = 2, dvDatetime = 3, dvJEPTimestamp = 4,
    dvAbsoluteXPosition = 10, dvAbsoluteYPosition = 11, dvAbsoluteZPosition = 12, dvAngle = 13,
    dvDirection = 15, dvAngularVelocity = 16, dvAngularAcceleration = 17, dvLatitude = 18, dvLongitude = 19,
    dvTrackPosition = 20, dvLanePosition = 21, dvLastMarkerName = 25,
    dvSpeed = 30, dvAcceleration = 31, dvSpeedRelative = 32, dvTrackSpeed = 33, dvSpeed3D = 34,
    dvEnergyConsumption = 35, dvFatigueIndex = 36, dvAcceleration2 = 37, dvSpeedFiltered = 38, dvSpeed2 = 39,
    dvDistanceCumulative = 40, dvDistanceWithTransponder = 41, dvDistanceWithGroup = 42,
    dvDistanceCumulativeRAW = 43, dvSpeedRAW = 44, dvAccelerationRAW = 45,
    dvHeartbeat = 50, dvHeartbeatRelative = 51, dvAccelerometer = 52, dvAccelerometerX = 53,
    dvAccelerometerY = 54, dvAccelerometerZ = 55, dvHeartbeatUnfiltered = 56, dvImpact = 57,
    dvLowPassGravity = 58, dvImpactCount = 59,
    dvMeasurementFrequency = 60, dvBaseStationsUsed = 61, dvHeartbeatFrequency = 62, dvBatteryVoltage = 63,
    dvBatteryStatus = 64, dvGallopGoing = 65, dvGallopCount = 66,
    dvMinDistanceToBall = 70, dvMaxDistanceToBall = 71, dvDistanceToClosestHome = 72,
    dvDistanceToClosestVisitor = 73,
    dvAthleteID = 80, dvAthleteName = 81, dvAthleteShirtNumber = 82, dvAthleteRoleID = 83,
    dvAthleteMaxHeartbeat = 84, dvPlayerID = 85, dvPlayerBallPossession = 86, dvPlayerPassoption = 87,
    dvPlayerRole = 88, dvPlayerRegistrationID = 89,
    dvGroupName = 90, dvTeamID = 91, dvGroupArea = 95, dvGroupPerimeter = 96, dvGroupCentroidX = 97,
    dvGroupCentroidY = 98, dvGroupAvgDistFromCentroid = 99, dvGroupLengthPerWidthRatio = 100,
    dvGroupLength = 101, dvGroupWidth = 102,
    dvGameInterTeamDistanceX = 110, dvGameInterTeamDistanceY = 111, dvGameRelativeStrechIndex = 112,
    dvGamePlayerBallPossession = 120, dvGamePlayersPassoption = 121, dvGamePassInProgress = 122,
    dvGameBallAcceleration = 123, dvGameTeamInPossession = 124, dvGameBallAlive = 125,
    dvTPSprints = 130, dvTPSpeedIndex = 131, dvTPAccels = 132, dvTPDecels = 133, dvTPAccelIndex = 134,
    dvTPHeartbeatIndex = 135, dvTPDecelIndex = 136, dvTPMIPDist = 137,
    dvMucoAccelerometer = 140, dvMucoAccelerometerX = 141, dvMucoAccelerometerY = 142,
    dvMucoAccelerometerZ = 143,
    dvMucoGyrometer = 150, dvMucoGyrometerX = 151, dvMucoGyrometerY = 152, dvMucoGyrometerZ = 153,
    dvMucoMagnetometer = 160, dvMucoMagnetometerX = 161, dvMucoMagnetometerY = 162,
    dvMucoMagnetometerZ = 163, dvBMLQ = 164, dvHigh = 165
};
YUF_ENUM_RANGE(TyufDynaValueType, dvNone, dvHigh);
inline constexpr int cDynaValueSlots = dvHigh + 1; // a slot for every number 0 .. 165

// A set of quantities (bit n for quantity n).
class TyufDynaValueSet {
public:
    TyufDynaValueSet() = default;
    TyufDynaValueSet(std::initializer_list<TyufDynaValueType> values)
    {
        for (auto v : values)
            include(v);
    }
    bool contains(TyufDynaValueType v) const { return bits_.test(v); }
    void include(TyufDynaValueType v) { bits_.set(v); }
    void exclude(TyufDynaValueType v) { bits_.reset(v); }
    bool empty() const { return bits_.none(); }
    bool operator==(const TyufDynaValueSet&) const = default;

private:
    std::bitset<cDynaValueSlots> bits_;
};

// What the computation takes as extra argument.
enum TyufDynaValueArgumentType : std::uint8_t {
    dvatNone = 0, dvatInteger, dvatTransponder, dvatGroup, dvatMIP, dvatBMLQ
};
YUF_ENUM_RANGE(TyufDynaValueArgumentType, dvatNone, dvatBMLQ);

enum TyufDynaValueUnitType : std::uint8_t {
    dvutNone = 0, dvutTimestamp, dvutDateTime, dvutCoordinate, dvutDistance, dvutAngle, dvutSpeed,
    dvutAngularSpeed, dvutAcceleration, dvutAngularAcceleration, dvutHeartbeat, dvutInteger, dvutPercentage,
    dvutArea, dvutPower, dvutGravitation, dvutEnergy, dvutFloat
};
YUF_ENUM_RANGE(TyufDynaValueUnitType, dvutNone, dvutFloat);

enum TyufDynaValueScopeType : std::uint8_t { dvscopeGraphs = 0, dvscopeExport };
YUF_ENUM_RANGE(TyufDynaValueScopeType, dvscopeGraphs, dvscopeExport);
using TyufDynaValueScope = EnumSet<TyufDynaValueScopeType>;

enum TyufDynaValueObjectType : std::uint8_t { dvotTransponder = 0, dvotGroup, dvotGame };
YUF_ENUM_RANGE(TyufDynaValueObjectType, dvotTransponder, dvotGame);
using TyufDynaValueObjectTypes = EnumSet<TyufDynaValueObjectType>;

// Display units per unit kind (the unit number convertToUnit takes).
enum TyufDynaValueTimestampUnit : std::uint8_t { timeInMilliseconds = 0, timeInSeconds };
enum TyufDynaValueDateTimeUnit : std::uint8_t { datetimeInDelphiFormat = 0 };
enum TyufDynaValueCoordinateUnit : std::uint8_t {
    coordInMeters = 0, coordInKilometers, coordInCentimers, coordInMillimeters
};
enum TyufDynaValueDistanceUnit : std::uint8_t { distInMeters = 0, distInKilometers, distInCentimers, distInMillimeters };
enum TyufDynaValueAngleUnit : std::uint8_t { angleRadians = 0, angleDegrees };
enum TyufDynaValueSpeedUnit : std::uint8_t { speedInMetersPerSecond = 0, speedInKilometersPerHour };
enum TyufDynaValueAnglularSpeedUnit : std::uint8_t { angspRadiansPerSecond = 0 };
enum TyufDynaValueAccelerationUnit : std::uint8_t { accelerationInMetersPerSecondsSquared = 0 };
enum TyufDynaValueAngularAccelerationUnit : std::uint8_t { angaccRadiansPerSecondSquared = 0 };
enum TyufDynaValueHeartbeatUnit : std::uint8_t { heartbeatBeatsPerMinute = 0 };
enum TyufDynaValueGravitationUnit : std::uint8_t { gravitationForce = 0 };
enum TyufDynaValueEnergyUnit : std::uint8_t { EnergyInJoule = 0, EnergyInKiloJoule, EnergyInCalorie, EnergyInKiloCalorie };

// x rounded to `digits` decimals with halves away from zero (-0.125 at 2 gives -0.13): the integer
// part of x / f + 0.5 (x - 0.5 below zero) times f, f = 1 / 10^digits. None where that integer
// part does not exist (not finite, or beyond 64 bits).
std::optional<double> RoundHalfAwayFromZero(double x, int digits);

// The description of one quantity; read-only after creation.
class TyufDynaValueDef {
public:
    TyufDynaValueDef(TyufDynaValueType type, TyufDynaValueScope scope, const QString& category,
                     const QString& shortDescr, const QString& longDescr, TyufDynaValueArgumentType argumentType,
                     TyufDynaValueUnitType unitType, const QString& caption, TyufDynaValueObjectTypes objectTypes);

    TyufDynaValueType DynaType() const { return FType; }
    TyufDynaValueScope Scope() const { return FScope; }
    const QString& Category() const { return FCategory; }
    const QString& Short() const { return FShortDescr; }
    const QString& Long() const { return FLongDescr; }
    TyufDynaValueArgumentType ArgumentType() const { return FArgumentType; }
    TyufDynaValueUnitType UnitType() const { return FUnitType; }
    const QString& Caption() const { return FCaption; }
    TyufDynaValueObjectTypes ObjectTypes() const { return FObjectTypes; }

    // The computed value in display unit `unitNr` of this definition's unit kind: lengths in
    // m / km / cm / mm (rounded to 3, 3, 1, 0 decimals), angles in radians or degrees, speeds in
    // m/s or km/h (2 decimals), accelerations (2 decimals), percentages (1 decimal), energy in
    // J / kJ / cal / kcal; every other kind and unit unchanged. Rounding is halves away from zero.
    // A null value stays null; a value whose rounding has no result is returned unchanged; a value
    // that is no number where a number is needed raises EVariantError.
    Variant convertToUnit(const Variant& value, int unitNr) const;

private:
    TyufDynaValueType FType;
    TyufDynaValueScope FScope;
    QString FCategory;
    QString FShortDescr;
    QString FLongDescr;
    TyufDynaValueArgumentType FArgumentType;
    TyufDynaValueUnitType FUnitType;
    QString FCaption;
    TyufDynaValueObjectTypes FObjectTypes;
};

// Definitions indexed by quantity (a slot for every number 0 .. 165, all empty at first); owns them.
class TyufDynaValueCollection {
public:
    TyufDynaValueCollection() = default;
    TyufDynaValueCollection(const TyufDynaValueCollection&) = delete;
    TyufDynaValueCollection& operator=(const TyufDynaValueCollection&) = delete;

    // Creates a definition and stores it in the slot of its type (replacing an earlier one).
    TyufDynaValueDef* add(TyufDynaValueType type, TyufDynaValueScope scope, const QString& category,
                          const QString& shortDescr, const QString& longDescr, TyufDynaValueArgumentType argumentType,
                          TyufDynaValueUnitType unitType, const QString& caption, TyufDynaValueObjectTypes objectTypes);
    // The definition in that slot, or none.
    const TyufDynaValueDef* getItem(TyufDynaValueType type) const;
    const TyufDynaValueDef* getValue(TyufDynaValueType type) const { return getItem(type); }
    const TyufDynaValueDef* Item(TyufDynaValueType type) const { return getItem(type); }
    const TyufDynaValueDef* Value(TyufDynaValueType type) const { return getItem(type); }

private:
    std::array<std::unique_ptr<TyufDynaValueDef>, cDynaValueSlots> FList;
};

// One export column.
struct RyufExportColumn {
    const TyufDynaValueDef* ValueDef = nullptr;
    std::int32_t UnitNr = 0;
    std::int32_t Argument = 0;
    QString Caption;
};
using TyufExportColumns = std::vector<RyufExportColumn>;

// The program-wide collection: created empty on first use and never filled by this program, so
// every lookup in it finds nothing; definitions reach the computations from their callers.
TyufDynaValueCollection& gDynaValues();

} // namespace yuf
