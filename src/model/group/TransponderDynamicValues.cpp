/*
 * Answers a request for a transponder quantity by looking up a function in a table indexed by the
 * quantity's type, running it and converting its result into the wanted display unit. The
 * functions share one small context, made afresh for each request, which refers to the transponder
 * and carries the time, the range start and an argument whose meaning depends on the quantity. A
 * null Variant stands for "no value" and goes back to the caller unconverted. Quantities that
 * involve markers, groups or other transponders reach them through the transponder's dataset, so
 * those functions must cope with a transponder that has none.
 */
#include "model/group/TransponderDynamicValues.h"

#include "model/field/Field.h"
#include "model/field/TrackUtils.h"
#include "model/group/Group.h"
#include "model/group/PassOptions.h"
#include "model/seams/DatasetServices.h"
#include "model/seams/GroupServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/geometry/Geometry.h"
#include "shared/util/DateTime.h"

#include <array>
#include <limits>

namespace yuf {

namespace {

// What one computation reads.
struct DynamicValueContext {
    // Held by reference, so the context must not outlive the call that made it; some computations
    // also compare this object's address with other transponders to recognise the transponder
    // itself.
    TyufTransponderData& tp;
    std::int32_t t;
    std::int32_t rangeStart;
    std::int32_t argument;

    // Null when the transponder has no dataset; callers test the result before using it.
    IyufDatasetSession* services() const { return tp.DataSet() ? &tp.DataSet()->Session() : nullptr; }
    IyufDatasetGroupServices* groups() const { return tp.DataSet() ? tp.DataSet()->GroupServices() : nullptr; }
    bool recording() const { return services() && services()->Recording(); }
};

using Computation = Variant (*)(const DynamicValueContext&);

// For quantities where 0 means that nothing was measured: such a reading becomes null instead of
// being shown as a real zero.
Variant nonZero(double v) { return v == 0 ? Variant() : Variant(v); }

Variant dateTime(const DynamicValueContext& c)
{
    if (!c.services())
        return {};
    // The session's timestamp plus c.t milliseconds, so c.t = 90500 gives the moment one minute
    // and 30.5 seconds after it. An invalid timestamp stays invalid and leads to null below.
    const QDateTime d = c.services()->Timestamp().addMSecs(c.t);
    if (!d.isValid())
        return {};
    const DateTimeParts p{d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                          d.time().second(), d.time().msec()};
    const auto v = TryEncodeDateTime(p);
    return v ? Variant(*v) : Variant();
}

// Scans the whole marker list and does not rely on its order. With markers at 1000, 4000 and 6000,
// c.t = 5000 gives the text of the one at 4000. Without an earlier marker or without a dataset the
// text stays empty.
Variant lastMarkerText(const DynamicValueContext& c)
{
    QString text;
    if (IyufDatasetGroupServices* g = c.groups()) {
        bool found = false;
        std::int32_t best = 0;
        const std::int32_t n = g->getMarkerCount();
        for (std::int32_t i = 0; i < n; ++i) {
            const RyufMarkerInfo m = g->getMarker(i);
            // The comparison with c.t is strict, so a marker placed exactly at c.t does not count
            // yet. The found flag lets the first candidate in whatever its time, since best starts
            // at 0 and a marker at 0 or earlier would otherwise lose to it. Of two markers at the
            // same time the first in the list stays.
            if (m.TimeposInMS < c.t && (!found || m.TimeposInMS > best)) {
                best = m.TimeposInMS;
                text = m.Text;
                found = true;
            }
        }
    }
    return text;
}

Variant lanePosition(const DynamicValueContext& c)
{
    // A lane position has a meaning only relative to a track, so a field without one gives null,
    // as does a missing dataset or field.
    TyufField* field = c.services() ? c.services()->GetField() : nullptr;
    if (!field || !field->HasTrack())
        return {};
    const RyufCalculatedPosition p = c.tp.calcPosition(c.t);
    return mapSidewaysPositionInM(*field, p.XinM, p.YinM);
}

Variant speedRelative(const DynamicValueContext& c)
{
    // Percentage of the athlete's maximum speed: 6 against a maximum of 8 gives 75. A maximum of 0
    // counts as not set and gives null, which also avoids the division by zero.
    const double max = c.tp.GetAthleteMaxSpeed();
    if (max == 0)
        return {};
    return c.tp.calcSpeed(c.t, 0) * 100 / max;
}

Variant distanceWithTransponder(const DynamicValueContext& c)
{
    IyufDatasetGroupServices* g = c.groups();
    TyufTransponderData* other = g ? g->GetTransponderByTP(c.argument) : nullptr;
    if (!other)
        return {};
    const RyufCalculatedPosition a = c.tp.calcPosition(c.t);
    const RyufCalculatedPosition b = other->calcPosition(c.t);
    // Each transponder judges its own position here, whereas distanceWithGroup reads the OnField
    // flag of the positions. If either is off the field there is no distance.
    if (!c.tp.isOnField(a) || !other->isOnField(b))
        return {};
    return DistanceBetweenPos(a, b);
}

Variant distanceWithGroup(const DynamicValueContext& c)
{
    IyufDatasetGroupServices* g = c.groups();
    TyufGroup* group = g ? g->getGroupByID(c.argument) : nullptr;
    if (!group)
        return {};
    const RyufCalculatedPosition a = c.tp.calcPosition(c.t);
    // The group's position is requested in its grpTeam form; the distance is measured from the
    // transponder to that one point, not to the nearest member.
    const RyufCalculatedPosition b = group->calcPosition(c.t, grpTeam);
    if (!a.OnField || !b.OnField)
        return {};
    return DistanceBetweenPos(a, b);
}

// While recording, the indexed heart rate is used and showSpikes has no effect; otherwise the rate
// is calculated with or without spikes as asked.
double heartRate(const DynamicValueContext& c, bool showSpikes)
{
    return c.recording() ? c.tp.indexHeartbeat(c.t) : c.tp.calcHeartbeat(c.t, showSpikes);
}

Variant heartbeat(const DynamicValueContext& c)
{
    // The dataset's setting decides whether spikes are shown; without a dataset they are not. A
    // rate of 0 becomes null.
    return nonZero(heartRate(c, c.tp.DataSet() && c.tp.DataSet()->Settings().ShowHBSpikes()));
}

Variant heartbeatRelative(const DynamicValueContext& c)
{
    // Uses the stored maximum, not the GetAthleteMaxHeartbeat figure that dvAthleteMaxHeartbeat
    // reports. If the maximum or the rate is 0 the result is null; 150 against 200 gives 75.
    // Spikes are never requested for this percentage.
    const std::int32_t max = c.tp.StoredAthleteMaxHeartbeat();
    const double hr = heartRate(c, false);
    if (max == 0 || hr == 0)
        return {};
    return hr * 100 / max;
}

// Linear search over the dataset's transponders for the nearest one with the given role. The
// transponder itself is skipped, so a home player asking for the closest home player gets a team
// mate and not a distance of 0. Others that are off the field are passed over, and null results
// when nobody qualifies or the transponder is off the field itself.
Variant distanceToClosest(const DynamicValueContext& c, TyufTransponderRole role)
{
    IyufDatasetGroupServices* g = c.groups();
    const RyufCalculatedPosition own = c.tp.IndexPosition(c.t);
    if (!g || !own.OnField)
        return {};
    bool found = false;
    double best = 0;
    const std::int32_t n = g->getTransponderCount();
    for (std::int32_t i = 0; i < n; ++i) {
        TyufTransponderData* other = g->getTransponder(i);
        if (!other || other == &c.tp || other->Role() != role)
            continue;
        const RyufCalculatedPosition p = other->IndexPosition(c.t);
        if (!p.OnField)
            continue;
        const double d = DistanceBetweenPos(own, p);
        // found marks the first candidate, because best = 0 would otherwise beat every real
        // distance.
        if (!found || d < best) {
            best = d;
            found = true;
        }
    }
    return found ? Variant(best) : Variant();
}

Variant playerBallPossession(const DynamicValueContext& c)
{
    IyufDatasetGroupServices* g = c.groups();
    // The conditional applies to the whole && expression, so a missing dataset gives 0 and not
    // null.
    return g && g->PlayerWithBall(c.t) == &c.tp ? 1 : 0;
}

Variant playerPassOption(const DynamicValueContext& c)
{
    IyufDatasetGroupServices* g = c.groups();
    TyufTransponderData* withBall = g ? g->PlayerWithBall(c.t) : nullptr;
    // The player with the ball is no pass option of his own, and when nobody has the ball there
    // are no options; both answer 0, not null.
    if (!withBall || withBall == &c.tp)
        return 0;
    TyufTransponderIdSet options;
    // The options are calculated from the ball holder's side and this transponder is then looked
    // up among them. The returned count is not needed, because membership in the set decides.
    calcPassOptions(*withBall, c.t, options);
    const std::int32_t id = c.tp.TPid();
    // The range test comes first, so an id outside 0..99 answers 0 without the set being asked.
    return id >= 0 && id <= 99 && options.contains(id) ? 1 : 0;
}

Variant groupName(const DynamicValueContext& c)
{
    TyufGroup* team = getCurrentTeam(c.tp, c.t);
    // A transponder that is in no running game gets an empty text.
    return team ? team->getGroupName() : QString();
}

Variant bmlq(const DynamicValueContext& c)
{
    // An argument outside 0..15 yields no channels, which becomes null here before any value is
    // read.
    const std::vector<std::int32_t> channels = BMLQChannels(c.argument);
    if (channels.empty())
        return {};
    return c.tp.BMLQValue(c.t, channels);
}

// The table: one computation per quantity a transponder computes.
const std::array<Computation, cDynaValueSlots>& table()
{
    // Built on the first call; C++ guarantees that this initialisation of a local static runs once
    // even if several threads arrive together. The empty braces set all slots to null pointers, so
    // a quantity without an assignment below is recognised as not computed. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers; whatever they need has
    // to come in through the context.
    static const std::array<Computation, cDynaValueSlots> t = [] {
        std::array<Computation, cDynaValueSlots> a{};
        a[dvAbsoluteTimestamp] = [](const DynamicValueContext& c) { return Variant(c.t); };
        a[dvRelativeTimestamp] = [](const DynamicValueContext& c) { return Variant(c.t - c.rangeStart); };
        a[dvDatetime] = dateTime;
        a[dvJEPTimestamp] = [](const DynamicValueContext& c) {
            // Variant() is written out because the lambda deduces its return type, which an empty
            // pair of braces would not allow.
            if (!c.services())
                return Variant();
            // The session time is taken as unsigned 32-bit before the first sample's tick is
            // added, and the sum is widened for the Variant.
            return Variant(static_cast<long long>(static_cast<std::uint32_t>(c.t) + c.services()->FirstSampleTick()));
        };
        // X and Y are null off the field, while Z and the angle below are passed on without that
        // test.
        a[dvAbsoluteXPosition] = [](const DynamicValueContext& c) {
            const auto p = c.tp.calcPosition(c.t);
            return p.OnField ? Variant(p.XinM) : Variant();
        };
        a[dvAbsoluteYPosition] = [](const DynamicValueContext& c) {
            const auto p = c.tp.calcPosition(c.t);
            return p.OnField ? Variant(p.YinM) : Variant();
        };
        a[dvAbsoluteZPosition] = [](const DynamicValueContext& c) { return Variant(c.tp.calcPosition(c.t).ZinM); };
        a[dvAngle] = [](const DynamicValueContext& c) { return Variant(c.tp.calcPosition(c.t).Angle); };
        a[dvDirection] = [](const DynamicValueContext& c) { return Variant(c.tp.calcDirection(c.t, 100)); };
        a[dvLatitude] = [](const DynamicValueContext& c) { return Variant(c.tp.calcLatitude(c.t)); };
        a[dvLongitude] = [](const DynamicValueContext& c) { return Variant(c.tp.calcLongitude(c.t)); };
        a[dvTrackPosition] = [](const DynamicValueContext& c) { return Variant(c.tp.calcTrackPositionInM(c.t)); };
        a[dvLanePosition] = lanePosition;
        a[dvLastMarkerName] = lastMarkerText;
        a[dvSpeed] = [](const DynamicValueContext& c) { return Variant(c.tp.indexSpeed(c.t)); };
        a[dvAcceleration] = [](const DynamicValueContext& c) { return Variant(c.tp.indexAcceleration(c.t)); };
        a[dvSpeedRelative] = speedRelative;
        a[dvTrackSpeed] = [](const DynamicValueContext& c) { return Variant(c.tp.calcTrackSpeed(c.t)); };
        a[dvSpeed3D] = [](const DynamicValueContext& c) { return Variant(c.tp.calcSpeed3D(c.t, 0)); };
        a[dvEnergyConsumption] = [](const DynamicValueContext& c) { return Variant(c.tp.calcEnergyConsumption(c.t)); };
        a[dvFatigueIndex] = [](const DynamicValueContext& c) { return Variant(c.tp.calcFatigueTotal(c.t)); };
        a[dvAcceleration2] = [](const DynamicValueContext& c) { return Variant(c.tp.calcAcceleration(c.t)); };
        a[dvSpeedFiltered] = [](const DynamicValueContext& c) { return Variant(c.tp.calcSpeedFiltered(c.t)); };
        a[dvSpeed2] = [](const DynamicValueContext& c) {
            bool valid = false;
            // This overload of calcSpeed needs a validity flag; the value is handed on whatever
            // the flag says.
            return Variant(c.tp.calcSpeed(c.t, valid, 0));
        };
        // Accumulated quantities such as this one, the counts and most of the indexes run from
        // rangeStart to t, so moving the range start changes their value at the same t.
        a[dvDistanceCumulative] = [](const DynamicValueContext& c) { return Variant(c.tp.calcDistance(c.rangeStart, c.t)); };
        a[dvDistanceWithTransponder] = distanceWithTransponder;
        a[dvDistanceWithGroup] = distanceWithGroup;
        a[dvDistanceCumulativeRAW] = [](const DynamicValueContext& c) { return Variant(c.tp.calcDistanceRAW(c.rangeStart, c.t)); };
        a[dvSpeedRAW] = [](const DynamicValueContext& c) { return Variant(c.tp.calcSpeedRAW(c.t)); };
        a[dvAccelerationRAW] = [](const DynamicValueContext& c) { return Variant(c.tp.calcAccelerationRAW(c.t)); };
        a[dvHeartbeat] = heartbeat;
        a[dvHeartbeatRelative] = heartbeatRelative;
        a[dvAccelerometer] = [](const DynamicValueContext& c) { return Variant(c.tp.calcAcceleration2(c.t)); };
        a[dvAccelerometerX] = [](const DynamicValueContext& c) { return Variant(c.tp.calcAccelerationAxis(c.t, 0)); };
        a[dvAccelerometerY] = [](const DynamicValueContext& c) { return Variant(c.tp.calcAccelerationAxis(c.t, 1)); };
        a[dvAccelerometerZ] = [](const DynamicValueContext& c) { return Variant(c.tp.calcAccelerationAxis(c.t, 2)); };
        // Calls calcHeartbeat directly with spikes on, so neither the recording state nor the
        // dataset's spike setting changes the result, unlike dvHeartbeat.
        a[dvHeartbeatUnfiltered] = [](const DynamicValueContext& c) { return nonZero(c.tp.calcHeartbeat(c.t, true)); };
        a[dvImpact] = [](const DynamicValueContext& c) { return Variant(c.tp.calcImpact(c.t)); };
        a[dvLowPassGravity] = [](const DynamicValueContext& c) { return Variant(c.tp.calcLowPassGrav(c.t)); };
        a[dvImpactCount] = [](const DynamicValueContext& c) { return Variant(c.tp.calcNumberImpacts(c.rangeStart, c.t)); };
        a[dvMeasurementFrequency] = [](const DynamicValueContext& c) { return Variant(c.tp.calcFrequency(c.t)); };
        a[dvBaseStationsUsed] = [](const DynamicValueContext& c) { return Variant(c.tp.calcBaseStationsUsed(c.t)); };
        a[dvHeartbeatFrequency] = [](const DynamicValueContext& c) { return Variant(c.tp.calcHeartbeatFreq(c.t)); };
        a[dvBatteryVoltage] = [](const DynamicValueContext& c) { return Variant(c.tp.calcBatteryVoltage(c.t)); };
        a[dvBatteryStatus] = [](const DynamicValueContext& c) { return Variant(c.tp.calcBatteryStatus(c.t)); };
        a[dvGallopGoing] = [](const DynamicValueContext& c) { return Variant(c.tp.calcGallop(c.rangeStart, c.t)); };
        a[dvGallopCount] = [](const DynamicValueContext& c) { return Variant(c.tp.calcNumberGallops(c.rangeStart, c.t)); };
        a[dvDistanceToClosestHome] = [](const DynamicValueContext& c) { return distanceToClosest(c, rolePlayerHome); };
        a[dvDistanceToClosestVisitor] = [](const DynamicValueContext& c) { return distanceToClosest(c, rolePlayerVisitor); };
        a[dvAthleteID] = [](const DynamicValueContext& c) { return Variant(c.tp.VestID()); };
        a[dvAthleteName] = [](const DynamicValueContext& c) { return Variant(c.tp.GetAthleteName()); };
        a[dvAthleteShirtNumber] = [](const DynamicValueContext& c) { return Variant(c.tp.ShirtNumber()); };
        a[dvAthleteRoleID] = [](const DynamicValueContext& c) { return Variant(static_cast<int>(c.tp.Role())); };
        a[dvAthleteMaxHeartbeat] = [](const DynamicValueContext& c) { return Variant(c.tp.GetAthleteMaxHeartbeat()); };
        a[dvPlayerID] = [](const DynamicValueContext& c) { return Variant(c.tp.GetPlayerID()); };
        a[dvPlayerBallPossession] = playerBallPossession;
        a[dvPlayerPassoption] = playerPassOption;
        a[dvPlayerRole] = [](const DynamicValueContext& c) { return Variant(c.tp.PlayerRole()); };
        a[dvPlayerRegistrationID] = [](const DynamicValueContext& c) { return Variant(c.tp.GetPlayerRegistrationId()); };
        a[dvGroupName] = groupName;
        a[dvTeamID] = [](const DynamicValueContext& c) { return Variant(GetTeamID(c.tp, c.t)); };
        a[dvTPSprints] = [](const DynamicValueContext& c) { return Variant(c.tp.calcNumberSprints(c.rangeStart, c.t, 0)); };
        a[dvTPAccels] = [](const DynamicValueContext& c) { return Variant(c.tp.calcNumberAccelerations(c.rangeStart, c.t, 0)); };
        a[dvTPDecels] = [](const DynamicValueContext& c) { return Variant(c.tp.calcNumberDecelerations(c.rangeStart, c.t, 0)); };
        a[dvTPSpeedIndex] = [](const DynamicValueContext& c) { return Variant(c.tp.calcSpeedIndex(c.rangeStart, c.t)); };
        a[dvTPAccelIndex] = [](const DynamicValueContext& c) { return Variant(c.tp.calcAccelIndex(c.rangeStart, c.t)); };
        a[dvTPHeartbeatIndex] = [](const DynamicValueContext& c) { return Variant(c.tp.calcHeartIndex(c.rangeStart, c.t)); };
        a[dvTPDecelIndex] = [](const DynamicValueContext& c) { return Variant(c.tp.calcDecelIndex(c.rangeStart, c.t)); };
        // Takes the argument as its period and does not use rangeStart, unlike the other indexes
        // around it.
        a[dvTPMIPDist] = [](const DynamicValueContext& c) { return Variant(c.tp.calcMIPDistIndex(c.t, c.argument)); };
        a[dvMucoAccelerometerX] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOAcceleroAxis(c.t, 0)); };
        a[dvMucoAccelerometerY] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOAcceleroAxis(c.t, 1)); };
        a[dvMucoAccelerometerZ] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOAcceleroAxis(c.t, 2)); };
        a[dvMucoGyrometerX] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOGyroAxis(c.t, 0)); };
        a[dvMucoGyrometerY] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOGyroAxis(c.t, 1)); };
        a[dvMucoGyrometerZ] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOGyroAxis(c.t, 2)); };
        a[dvMucoMagnetometerX] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOMagnetoAxis(c.t, 0)); };
        a[dvMucoMagnetometerY] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOMagnetoAxis(c.t, 1)); };
        a[dvMucoMagnetometerZ] = [](const DynamicValueContext& c) { return Variant(c.tp.CalcMUCOMagnetoAxis(c.t, 2)); };
        a[dvBMLQ] = bmlq;
        return a;
    }();
    return t;
}

} // namespace

std::vector<std::int32_t> BMLQChannels(std::int32_t a)
{
    // The check comes before the division and remainder, so g is 0..3 and the channels stay within
    // 0..11.
    if (a < 0 || a > 15)
        return {};
    const std::int32_t g = a / 4;
    // A multiple of 4 selects a whole group: a = 4 gives g = 1 and channels 3, 4, 5. Otherwise one
    // channel is picked: a = 6 gives 3 * 1 + 2 - 1 = 4, and a = 15 gives 3 * 3 + 3 - 1 = 11.
    if (a % 4 == 0)
        return {3 * g, 3 * g + 1, 3 * g + 2};
    return {3 * g + a % 4 - 1};
}

bool TransponderComputesDynamicValue(TyufDynaValueType aType)
{
    // std::array's [] does not check its index, so the type must be below cDynaValueSlots.
    return table()[aType] != nullptr;
}

Variant calcDynamicValue(TyufTransponderData& aTransponder, const TyufDynaValueDef* aDefinition, std::int32_t aUnit,
                         std::int32_t t, std::int32_t aRangeStart, std::int32_t, std::int32_t anArgument)
{
    if (!aDefinition)
        return {};
    // A null slot is a quantity that transponders do not compute; it must be caught before the
    // call.
    const Computation f = table()[aDefinition->DynaType()];
    if (!f)
        return {};
    const Variant raw = f(DynamicValueContext{aTransponder, t, aRangeStart, anArgument});
    // Null is returned before the conversion, so convertToUnit receives actual values only.
    if (raw.isNull())
        return raw;
    return aDefinition->convertToUnit(raw, aUnit);
}

} // namespace yuf
