/*
 * Answers the calculation interfaces from values held in memory, so the result writer can be run
 * without computing anything. The writer starts at FakeCalculation and asks it for one figure
 * after another; an empty optional is answered as a null pointer, a filled one as a pointer to the
 * record inside it. Lists are read through a count and an index from 0. Totals, maxima and indexes
 * are not derived from the lists beside them, so a test has to keep them consistent where that
 * matters. The pointers stay valid only as long as the calculation lives and the figure is neither
 * reset nor filled again.
 */
#pragma once
// A calculation as the result writer reads it, every figure filled by the test: each figure is a
// plain record of values, present or not (std::optional), so a test shapes exactly the results it
// needs.

#include "database/results/CalculationResults.h"
#include "shared/zones/Zones.h"

#include <optional>
#include <vector>

namespace yuf::test {

// Serves the absolute and the relative speed set alike; which one it is depends on the member of
// FakeCalculation that holds it.
struct FakeSpeed : IyufSpeedInfoResults {
    double index = 0, avg = 0, max = 0, fifa = 0;
    std::int32_t distance = 0, time = 0;
    // The position in the list is the zone number: the first bin is expected as BZ_ID 0, the
    // second as 1.
    std::vector<RyufZoneBin> bins;
    // Filled by position as time, distance, index: {60000, 300000, 1.5} is one minute, 300 m and
    // index 1.5.
    struct Fatigue {
        std::int32_t time, distance;
        double index;
    };
    std::vector<Fatigue> fatigue;
    // Used as the divisor for the zone shares, so it has to suit the bins: a zone worth 5 in a set
    // with index 10 has a share of 50 percent. With 0 the shares are 0.
    double Index() const override { return index; }
    double GetAvgSpeed() const override { return avg; }
    double MaxSpeed() const override { return max; }
    double MaxFifaSpeed() const override { return fifa; }
    std::int32_t DistanceInMM() const override { return distance; }
    std::int32_t TotalTimeInMS() const override { return time; }
    std::int32_t BinCount() const override { return std::int32_t(bins.size()); }
    // Bounds are checked: an index past the end throws std::out_of_range, and so does a negative
    // one, because the cast turns it into a huge unsigned value. A reader that runs one too far
    // fails loudly instead of reading stray memory.
    RyufZoneBin GetSpeedBin(std::int32_t i) const override { return bins.at(std::size_t(i)); }
    std::int32_t FatigueCount() const override { return std::int32_t(fatigue.size()); }
    // The three fatigue accessors read the same record for the same index, so time, distance and
    // index of one entry cannot drift apart.
    std::int32_t FatigueTimeInMS(std::int32_t i) const override { return fatigue.at(std::size_t(i)).time; }
    std::int32_t FatigueDistanceInMM(std::int32_t i) const override { return fatigue.at(std::size_t(i)).distance; }
    double FatigueIndex(std::int32_t i) const override { return fatigue.at(std::size_t(i)).index; }
};

// The maximum, averages and times are independent of the zones; a maximum of 187 can be given with
// a single zone or with none.
struct FakeHeart : IyufHeartInfoResults {
    double index = 0, rec1 = 0, rec2 = 0, avg = 0;
    std::int32_t total = 0, hi = 0, end = 0, end1 = 0, end2 = 0, max = 0;
    std::vector<RyufZoneBin> bins;
    double Index() const override { return index; }
    std::int32_t TotalTimeInMS() const override { return total; }
    std::int32_t HITimeInMS() const override { return hi; }
    std::int32_t HBEndPart() const override { return end; }
    std::int32_t HBEnd1Min() const override { return end1; }
    std::int32_t HBEnd2Min() const override { return end2; }
    double Recovery1Min() const override { return rec1; }
    double Recovery2Min() const override { return rec2; }
    double Average() const override { return avg; }
    std::int32_t MaxHB() const override { return max; }
    std::int32_t BinCount() const override { return std::int32_t(bins.size()); }
    // Hands out a copy, so the caller cannot change the figure through it.
    RyufZoneBin GetBin(std::int32_t i) const override { return bins.at(std::size_t(i)); }
};

// Acceleration and deceleration have separate lists and indexes, and the lists may differ in
// length.
struct FakeAccel : IyufAccelInfoResults {
    double accelIndex = 0, decelIndex = 0, maxAccel = 0, maxDecel = 0;
    std::vector<RyufZoneBin> accelBins, decelBins;
    bool split = false;
    double AccelIndex() const override { return accelIndex; }
    double DecelIndex() const override { return decelIndex; }
    double MaxAccel() const override { return maxAccel; }
    double MaxDecel() const override { return maxDecel; }
    std::int32_t AccelBinCount() const override { return std::int32_t(accelBins.size()); }
    RyufZoneBin GetAccelBin(std::int32_t i) const override { return accelBins.at(std::size_t(i)); }
    // Only reports the flag. The deceleration bins and their count are answered the same way
    // whether it is set or not, so acting on it is left to the reader.
    bool SplitDecelBins() const override { return split; }
    std::int32_t DecelBinCount() const override { return std::int32_t(decelBins.size()); }
    RyufZoneBin GetDecelBin(std::int32_t i) const override { return decelBins.at(std::size_t(i)); }
};

// The high-intensity distance is not summed from the sprints: two sprints of 30250 mm each need
// hid set to 60500 by hand.
struct FakeSprints : IyufSprintActResults {
    std::vector<RSprintBin> sprints;
    double max = 0, avgMax = 0, avgAccel = 0, indexSum = 0, indexAvg = 0;
    std::int32_t hid = 0, hidPossession = 0;
    // Equals the number of records, and the result row is expected to carry it as its sprint
    // count, 2 for two sprints.
    std::int32_t SprintCount() const override { return std::int32_t(sprints.size()); }
    double GetMaxSpeed() const override { return max; }
    double GetAvgMaxSpeed() const override { return avgMax; }
    double GetAvgMaxAccel() const override { return avgAccel; }
    double GetSprintIndexSum() const override { return indexSum; }
    double GetSprintIndexAvg() const override { return indexAvg; }
    std::int32_t GetHIDistance() const override { return hid; }
    std::int32_t GetHIDPossession() const override { return hidPossession; }
    RSprintBin GetSprint(std::int32_t i) const override { return sprints.at(std::size_t(i)); }
};

// Both lists hold the same record type, so nothing in a record tells an acceleration from a
// deceleration; only the list does.
struct FakeActions : IyufAccelActivityResults {
    std::vector<RyufAcceleration> accels, decels;
    double maxAccel = 0, avgAccel = 0, maxDecel = 0, avgDecel = 0;
    std::int32_t AccelerationCount() const override { return std::int32_t(accels.size()); }
    std::int32_t DecelerationCount() const override { return std::int32_t(decels.size()); }
    double MaxAcceleration() const override { return maxAccel; }
    double AvgMaxAccel() const override { return avgAccel; }
    double MaxDeceleration() const override { return maxDecel; }
    double AvgMaxDecel() const override { return avgDecel; }
    RyufAcceleration GetAcceleration(std::int32_t i) const override { return accels.at(std::size_t(i)); }
    RyufAcceleration GetDeceleration(std::int32_t i) const override { return decels.at(std::size_t(i)); }
};

// Energy is a double in joules and is answered unrounded; 123456.6 becomes 123457 only when it is
// stored.
struct FakeEnergy : IyufEnergyResults {
    double energy = 0, power = 0;
    std::vector<RPowerBin> bins;
    double GetEnergyInJ() const override { return energy; }
    double PowerWkg() const override { return power; }
    std::int32_t PowerBinCount() const override { return std::int32_t(bins.size()); }
    RPowerBin GetPowerBin(std::int32_t i) const override { return bins.at(std::size_t(i)); }
};

// Holds finished bouts. They are not worked out from FakeSprints, so the two figures can be filled
// or left out separately.
struct FakeRepeated : IyufRepeatedSprintsResults {
    std::vector<RyufRepeatedSprint> bouts;
    std::int32_t Count() const override { return std::int32_t(bouts.size()); }
    RyufRepeatedSprint GetItem(std::int32_t i) const override { return bouts.at(std::size_t(i)); }
};

// The meta text is independent of the image and may be set without one.
struct FakeHeatmap : IyufHeatmapResults {
    QByteArray image;
    QString meta;
    // Derived from the image, so the answer and the bytes can never contradict each other.
    bool GetHasPicture() const override { return !image.isEmpty(); }
    QByteArray HeatmapImage() const override { return image; }
    QString MetaData() const override { return meta; }
};

// The three sets are plain members, so their addresses are never null; the figure can only be
// absent as a whole, through the optional around it.
struct FakeMIP : IyufMIPInfoResults {
    TyufGameSpeedValues distance, hid, accelDecel;
    const TyufGameSpeedValues* GameSpeedResultDistance() const override { return &distance; }
    const TyufGameSpeedValues* GameSpeedResultHID() const override { return &hid; }
    const TyufGameSpeedValues* GameSpeedResultAccelDecel() const override { return &accelDecel; }
};

// The records carry no row number of their own; the order in the list decides it.
struct FakeIHA : IyufIcehockeyActionsResults {
    std::vector<RIcehockeyAction> actions;
    std::int32_t ActionCount() const override { return std::int32_t(actions.size()); }
    RIcehockeyAction GetIcehockeyAction(std::int32_t i) const override { return actions.at(std::size_t(i)); }
};

// A shift is a finished record, with its start, end and duration given by the test and not checked
// against each other.
struct FakeIHS : IyufIcehockeyShiftsResults {
    std::vector<RyufIcehockeyShiftResult> shifts;
    std::int32_t ShiftCount() const override { return std::int32_t(shifts.size()); }
    RyufIcehockeyShiftResult GetIcehockeyShift(std::int32_t i) const override { return shifts.at(std::size_t(i)); }
};

// Count and GetImpact are the whole interface here, so an empty list is a present figure without
// impacts, unlike an empty optional, which is no figure at all.
struct FakeImpacts : IyufImpactsResults {
    std::vector<RyufImpactResult> impacts;
    std::int32_t Count() const override { return std::int32_t(impacts.size()); }
    RyufImpactResult GetImpact(std::int32_t i) const override { return impacts.at(std::size_t(i)); }
};

// One object implements six interfaces, so these figures are present or absent together: setting
// only hml also offers mechanical power and the others with value 0. The type set is the way to
// leave out a single one.
struct FakeValues : IyufMechanicalPowerResults, IyufHMLDistanceResults, IyufAngularVelocityResults, IyufETLResults,
                    IyufCoveredAreaResults, IyufDistanceInfoResults {
    double mechAccel = 0, mechDecel = 0, hml = 0, left = 0, right = 0, etl = 0;
    std::int32_t area = 0, minX = 0, maxX = 0, minY = 0, maxY = 0, possession = 0;
    double TotalValueAccel() const override { return mechAccel; }
    double TotalValueDecel() const override { return mechDecel; }
    // In metres, unlike the speed distances, which are in millimetres.
    double GetTotalDistanceInM() const override { return hml; }
    double ValueLeft() const override { return left; }
    double ValueRight() const override { return right; }
    // Belongs to the ETL interface, the only one of the six whose index is kept here, hence the
    // member named etl.
    double Index() const override { return etl; }
    std::int32_t SquareMeters() const override { return area; }
    std::int32_t MinXPosInMM() const override { return minX; }
    std::int32_t MaxXPosInMM() const override { return maxX; }
    std::int32_t MinYPosInMM() const override { return minY; }
    std::int32_t MaxYPosInMM() const override { return maxY; }
    std::int32_t GetDistancePossessionMM() const override { return possession; }
};

// The fields are public and set directly by the test; the overrides below only read them. A new
// object has ids of 0, absolute zones, no types and no figures.
class FakeCalculation : public IyufCalculationResults {
public:
    std::int32_t dts = 0, anl = 0, tp = 0, exr = 0, prt = 0, grp = 0;
    TyufZoneClass speedZone = zoneAbsolute, heartZone = zoneAbsolute, accelZone = zoneAbsolute;
    // Not tied to the optionals: a type can be included without its figure, and a figure can be
    // present without its type. Tests use that to see which of the two the writer obeys.
    TyufCalculationTypes types;
    bool badData = false, badHB = false;
    // Not owned, so the test keeps the transponder alive as long as the calculation is used. Left
    // null, the result row is expected with role 0.
    IyufTransponderData* transponder = nullptr;
    std::optional<FakeSpeed> speedAbs, speedRel;
    std::optional<FakeHeart> heart;
    std::optional<FakeAccel> accel;
    std::optional<FakeSprints> sprints;
    std::optional<FakeActions> actions;
    std::optional<FakeEnergy> energy;
    std::optional<FakeRepeated> repeated;
    std::optional<FakeHeatmap> heatmap;
    std::optional<FakeMIP> mip;
    std::optional<FakeIHA> iha;
    std::optional<FakeIHS> ihs;
    std::optional<FakeImpacts> impacts;
    std::optional<FakeValues> values;  // mechanical power, HML, angular velocity, ETL, area, possession
    // Plain values outside the optionals, so they have no absent state and read 0 when untouched.
    double hipLeft = 0, hipRight = 0, kneeLeft = 0, kneeRight = 0;

    std::int32_t DtsID() const override { return dts; }
    std::int32_t AnalyseID() const override { return anl; }
    std::int32_t TransponderID() const override { return tp; }
    std::int32_t ExerciseID() const override { return exr; }
    std::int32_t PartID() const override { return prt; }
    std::int32_t GroupID() const override { return grp; }
    TyufZoneClass SpeedZone() const override { return speedZone; }
    TyufZoneClass HeartRateZone() const override { return heartZone; }
    TyufZoneClass AccelZone() const override { return accelZone; }
    TyufCalculationTypes CalculationTypes() const override { return types; }
    bool BadData() const override { return badData; }
    bool BadHB() const override { return badHB; }
    IyufTransponderData* Transponder() override { return transponder; }
    // Agility and equestrian results cannot be filled here; a reader has to cope with null for
    // both.
    IyufAgilityInfoResults* AgilityInfo() override { return nullptr; }
    IyufEquestrianResults* EquestrianInfo() override { return nullptr; }

    const IyufSpeedInfoResults* GetSpeedInfoAbs() const override { return get(speedAbs); }
    const IyufSpeedInfoResults* GetSpeedInfoRel() const override { return get(speedRel); }
    const IyufHeartInfoResults* GetHeartInfo() const override { return get(heart); }
    const IyufAccelInfoResults* GetAccelInfo() const override { return get(accel); }
    const IyufSprintActResults* GetSprintAct() const override { return get(sprints); }
    const IyufAccelActivityResults* GetAccelActivity() const override { return get(actions); }
    const IyufEnergyResults* Energy() const override { return get(energy); }
    // Every getter that uses values points into the same object, converted to the interface it
    // returns. The addresses may differ, as each interface is a separate base.
    const IyufMechanicalPowerResults* MechanicalPower() const override { return get(values); }
    const IyufHMLDistanceResults* HMLDistance() const override { return get(values); }
    const IyufAngularVelocityResults* AngularVelocity() const override { return get(values); }
    const IyufRepeatedSprintsResults* RepeatedSprints() const override { return get(repeated); }
    const IyufETLResults* GetETL() const override { return get(values); }
    const IyufCoveredAreaResults* GetCovertArea() const override { return get(values); }
    const IyufDistanceInfoResults* GetDistanceInfo() const override { return get(values); }
    const IyufHeatmapResults* GetHeatmap() const override { return get(heatmap); }
    const IyufMIPInfoResults* MIPInfo() const override { return get(mip); }
    const IyufIcehockeyActionsResults* GetIcehockeyActions() const override { return get(iha); }
    const IyufIcehockeyShiftsResults* GetIcehockeyShifts() const override { return get(ihs); }
    const IyufImpactsResults* Impacts() const override { return get(impacts); }
    double GetBMLQHipLeftAngVelIndex() const override { return hipLeft; }
    double GetBMLQHipRightAngVelIndex() const override { return hipRight; }
    double GetBMLQKneeLeftAngVelIndex() const override { return kneeLeft; }
    double GetBMLQKneeRightAngVelIndex() const override { return kneeRight; }

private:
    // T is taken from the optional, so one helper serves all figures, and the conversion to the
    // interface happens in the calling getter.
    template <class T>
    static const T* get(const std::optional<T>& v)
    {
        // The address is that of the value inside the member. The parameter has to stay a
        // reference, since with a copy the pointer would dangle on return.
        return v ? &*v : nullptr;
    }
};

} // namespace yuf::test
