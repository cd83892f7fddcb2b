/*
 * Presents the figures of one calculation through result interfaces, using small adapters that
 * hold a reference to the calculation and no figure values of their own. A getter of the view
 * first checks that the calculation has the figure, then returns the matching adapter, or null if
 * it is absent. The adapters look the figure up again on each call but do not repeat the check, so
 * an interface may be used only after its getter returned non-null and while the figure still
 * exists. Some adapters serve several figures at once, each behind its own interface and its own
 * check. Agility and equestrian results bypass the adapters and go out as the calculation's own
 * objects.
 */
#include "analysis/engine/CalculationResultsView.h"

#include "analysis/agility/AgilityCalc.h"
#include "analysis/equestrian/EquestrianInfo.h"
#include "analysis/icehockey/Icehockey.h"

#include "analysis/accel/AccelActivity.h"
#include "analysis/accel/AccelInfo.h"
#include "analysis/area/CovertArea.h"
#include "analysis/area/HeatmapInfo.h"
#include "analysis/gamespeed/MIPInfo.h"
#include "analysis/impact/AngularVelocity.h"
#include "analysis/impact/BiomechanicalLoad.h"
#include "analysis/impact/ImpactInfo.h"
#include "analysis/power/EnergyConsumption.h"
#include "analysis/power/HMLDistance.h"
#include "analysis/power/MechanicalPower.h"
#include "analysis/engine/Calculation.h"
#include "analysis/heart/HeartInfo.h"
#include "analysis/load/DistanceInfo.h"
#include "analysis/load/ETLInfo.h"
#include "analysis/speed/SpeedInfo.h"
#include "analysis/sprint/RepeatedSprints.h"
#include "analysis/sprint/Sprints.h"

namespace yuf {

namespace {

// Shared by the speed, heart and acceleration views. The distance is brought to a 32-bit integer
// by RoundClamped, while time, count and weight pass unchanged. The braces fill RyufZoneBin by
// position, so the order here has to follow its declaration.
RyufZoneBin zoneBin(const RZoneBinCounters& b)
{
    return {b.CumTimeInMS, RoundClamped<std::int32_t>(b.CumDistInMM), b.Count, b.Weight};
}

// One class serves both speed figures; the flag given at construction decides for good which of
// them an instance reads.
class TSpeedView final : public IyufSpeedInfoResults {
public:
    TSpeedView(TyufCalculation& c, bool aAbsolute) : FCalculation(c), FAbsolute(aAbsolute) {}
    // Fetched anew on each call, so the view follows the calculation when a figure is replaced. It
    // returns null when the figure is absent, and the methods below dereference it unchecked;
    // GetSpeedInfoAbs and GetSpeedInfoRel do the check beforehand.
    const TyufSpeedInfo* figure() const { return FAbsolute ? FCalculation.SpeedInfoAbs() : FCalculation.SpeedInfoRel(); }
    double Index() const override { return figure()->Index(); }
    double GetAvgSpeed() const override { return figure()->AvgSpeed(); }
    double MaxSpeed() const override { return figure()->MaxSpeed(); }
    double MaxFifaSpeed() const override { return figure()->MaxFifaSpeed(); }
    // The total distance is rounded here in the same way as the bin distances in zoneBin, whereas
    // the fatigue distances are passed on as the figure gives them.
    std::int32_t DistanceInMM() const override { return RoundClamped<std::int32_t>(figure()->DistanceInMM()); }
    std::int32_t TotalTimeInMS() const override { return figure()->TotalTimeInMS(); }
    std::int32_t BinCount() const override { return figure()->BinCount(); }
    RyufZoneBin GetSpeedBin(std::int32_t i) const override { return zoneBin(figure()->Bin(i)); }
    std::int32_t FatigueCount() const override { return figure()->FatigueCount(); }
    std::int32_t FatigueTimeInMS(std::int32_t i) const override { return figure()->FatigueTimeInMS(i); }
    std::int32_t FatigueDistanceInMM(std::int32_t i) const override { return figure()->FatigueDistanceInMM(i); }
    double FatigueIndex(std::int32_t i) const override { return figure()->FatigueIndex(i); }

private:
    TyufCalculation& FCalculation;
    bool FAbsolute;
};

// Forwards to the heart figure. Usable only while HeartInfo() is non-null, which GetHeartInfo
// checks before handing it out.
class THeartView final : public IyufHeartInfoResults {
public:
    explicit THeartView(TyufCalculation& c) : FCalculation(c) {}
    const TyufHeartInfo* f() const { return FCalculation.HeartInfo(); }
    double Index() const override { return f()->Index(); }
    std::int32_t TotalTimeInMS() const override { return f()->TotalTimeInMS(); }
    std::int32_t HITimeInMS() const override { return f()->HITimeInMS(); }
    std::int32_t HBEndPart() const override { return f()->HBEndPart(); }
    std::int32_t HBEnd1Min() const override { return f()->HBEnd1Min(); }
    std::int32_t HBEnd2Min() const override { return f()->HBEnd2Min(); }
    // The two recovery values are the figure's HR1Min and HR2Min under other names. HBEnd1Min and
    // HBEnd2Min above are separate values, so the pairs must not be swapped.
    double Recovery1Min() const override { return f()->HR1Min(); }
    double Recovery2Min() const override { return f()->HR2Min(); }
    double Average() const override { return f()->Average(); }
    std::int32_t MaxHB() const override { return f()->MaxHB(); }
    std::int32_t BinCount() const override { return f()->BinCount(); }
    RyufZoneBin GetBin(std::int32_t i) const override { return zoneBin(f()->Bin(i)); }

private:
    TyufCalculation& FCalculation;
};

// Acceleration and deceleration bins have separate counts, so an index taken from AccelBinCount is
// not necessarily valid for GetDecelBin.
class TAccelView final : public IyufAccelInfoResults {
public:
    explicit TAccelView(TyufCalculation& c) : FCalculation(c) {}
    const TyufAccelInfo* f() const { return FCalculation.AccelInfo(); }
    double AccelIndex() const override { return f()->AccelIndex(); }
    double DecelIndex() const override { return f()->DecelIndex(); }
    double MaxAccel() const override { return f()->MaxAccel(); }
    double MaxDecel() const override { return f()->MaxDecel(); }
    std::int32_t AccelBinCount() const override { return f()->AccelBinCount(); }
    RyufZoneBin GetAccelBin(std::int32_t i) const override { return zoneBin(f()->AccelBin(i)); }
    bool SplitDecelBins() const override { return f()->SplitDecelBins(); }
    std::int32_t DecelBinCount() const override { return f()->DecelBinCount(); }
    RyufZoneBin GetDecelBin(std::int32_t i) const override { return zoneBin(f()->DecelBin(i)); }

private:
    TyufCalculation& FCalculation;
};

// Speeds, accelerations and indices keep their double precision here; the two high-intensity
// distances are rounded to 32-bit integers because the interface asks for that.
class TSprintsView final : public IyufSprintActResults {
public:
    explicit TSprintsView(TyufCalculation& c) : FCalculation(c) {}
    const TyufSprints* f() const { return FCalculation.Sprints(); }
    std::int32_t SprintCount() const override { return f()->SprintCount(); }
    double GetMaxSpeed() const override { return f()->MaxSpeed(); }
    double GetAvgMaxSpeed() const override { return f()->AvgMaxSpeed(); }
    double GetAvgMaxAccel() const override { return f()->AvgMaxAccel(); }
    double GetSprintIndexSum() const override { return f()->SprintIndexSum(); }
    double GetSprintIndexAvg() const override { return f()->SprintIndexAvg(); }
    std::int32_t GetHIDistance() const override { return RoundClamped<std::int32_t>(f()->HIDistance()); }
    std::int32_t GetHIDPossession() const override { return RoundClamped<std::int32_t>(f()->HIDPossession()); }
    // Returned by value, so the caller's bin stays usable after the sprint figure is gone.
    RSprintBin GetSprint(std::int32_t i) const override { return f()->Sprint(i); }

private:
    TyufCalculation& FCalculation;
};

// Two independent lists behind one interface: GetAcceleration goes with AccelerationCount,
// GetDeceleration with DecelerationCount.
class TActionsView final : public IyufAccelActivityResults {
public:
    explicit TActionsView(TyufCalculation& c) : FCalculation(c) {}
    const TyufAccelActivity* f() const { return FCalculation.AccelAct(); }
    std::int32_t AccelerationCount() const override { return f()->AccelerationCount(); }
    std::int32_t DecelerationCount() const override { return f()->DecelerationCount(); }
    double MaxAcceleration() const override { return f()->MaxAcceleration(); }
    double AvgMaxAccel() const override { return f()->AvgMaxAccel(); }
    double MaxDeceleration() const override { return f()->MaxDeceleration(); }
    double AvgMaxDecel() const override { return f()->AvgMaxDecel(); }
    RyufAcceleration GetAcceleration(std::int32_t i) const override { return f()->Acceleration(i); }
    RyufAcceleration GetDeceleration(std::int32_t i) const override { return f()->Deceleration(i); }

private:
    TyufCalculation& FCalculation;
};

class TRepeatedView final : public IyufRepeatedSprintsResults {
public:
    explicit TRepeatedView(TyufCalculation& c) : FCalculation(c) {}
    const TyufRepeatedSprints* f() const { return FCalculation.RepeatedSprints(); }
    std::int32_t Count() const override { return f()->Count(); }
    RyufRepeatedSprint GetItem(std::int32_t i) const override
    {
        // The reference avoids copying the item and is used only within this call. The eight
        // values are placed by position, so a change to the field order of RyufRepeatedSprint has
        // to be repeated here.
        const TyufRepeatedSprint& b = f()->Items(i);
        return {b.Number(), b.BeginTimeMS(), b.EndTimeMS(), b.DurationMS(), b.SprintCount(), b.SpeedMaxAvg(),
                b.TimeSprintsAvgMS(), b.TimeBetweenAvgMS()};
    }

private:
    TyufCalculation& FCalculation;
};

// Joins two unrelated figures that can be present independently. A pointer from GetETL vouches for
// ETLInfo() alone, and one from GetDistanceInfo for DistanceInfo() alone, so casting from one
// interface to the other would skip the check.
class TLoadView final : public IyufETLResults, public IyufDistanceInfoResults {
public:
    explicit TLoadView(TyufCalculation& c) : FCalculation(c) {}
    // The index of this interface is the figure's total value, not a separately kept number.
    double Index() const override { return FCalculation.ETLInfo()->TotalValue(); }
    std::int32_t GetDistancePossessionMM() const override { return FCalculation.DistanceInfo()->DistancePossessionMM(); }

private:
    TyufCalculation& FCalculation;
};

// Covers four figures, each with its own getter and null check in the view class. Each method
// reaches only the figure its interface stands for, so a calculation with energy but no mechanical
// power still works through IyufEnergyResults.
class TEnergyView final : public IyufEnergyResults,
                      public IyufMechanicalPowerResults,
                      public IyufHMLDistanceResults,
                      public IyufAngularVelocityResults {
public:
    explicit TEnergyView(TyufCalculation& c) : FCalculation(c) {}
    // Serves the energy methods; the other three figures are fetched directly in their own
    // methods.
    const TyufEnergyConsumption* f() const { return FCalculation.EnergyInfo(); }
    double GetEnergyInJ() const override { return f()->EnergyInJ(); }
    double PowerWkg() const override { return f()->PowerWkg(); }
    std::int32_t PowerBinCount() const override { return f()->PowerBinCount(); }
    RPowerBin GetPowerBin(std::int32_t i) const override
    {
        const TyufEnergyConsumption::RPowerBin& b = f()->PowerBin(i);
        // A bin does not know the total time its percentage refers to, so the total of the whole
        // figure is passed in. The bin's time and count are copied, its distance is rounded to
        // whole millimetres.
        return {b.IndexValue(), b.IndexPerc(f()->TotalTimeInMS()), b.CumTimeInMS,
                RoundClamped<std::int32_t>(b.CumDistInMM), b.Count};
    }
    double TotalValueAccel() const override { return FCalculation.MechanicalPower()->TotalValueAccel(); }
    double TotalValueDecel() const override { return FCalculation.MechanicalPower()->TotalValueDecel(); }
    double GetTotalDistanceInM() const override { return FCalculation.HMLDistance()->TotalDistanceInM(); }
    double ValueLeft() const override { return FCalculation.AngularVelocity()->ValueLeft(); }
    double ValueRight() const override { return FCalculation.AngularVelocity()->ValueRight(); }

private:
    TyufCalculation& FCalculation;
};

// Covered area and heatmap are separate figures, so either may be missing while the other is
// served.
class TAreaView final : public IyufCoveredAreaResults, public IyufHeatmapResults {
public:
    explicit TAreaView(TyufCalculation& c) : FCalculation(c) {}
    const TyufCovertArea* a() const { return FCalculation.CovertArea(); }
    std::int32_t SquareMeters() const override { return RoundClamped<std::int32_t>(a()->SquareMeters()); }
    std::int32_t MinXPosInMM() const override { return a()->MinXPosInMM(); }
    std::int32_t MaxXPosInMM() const override { return a()->MaxXPosInMM(); }
    std::int32_t MinYPosInMM() const override { return a()->MinYPosInMM(); }
    std::int32_t MaxYPosInMM() const override { return a()->MaxYPosInMM(); }
    // Tells whether the heatmap figure holds a picture, which is a different question from whether
    // the figure exists; the latter is settled by GetHeatmap returning null.
    bool GetHasPicture() const override { return FCalculation.Heatmap()->HasPicture(); }
    QByteArray HeatmapImage() const override { return FCalculation.Heatmap()->Picture(); }
    QString MetaData() const override { return FCalculation.Heatmap()->MetaData(); }

private:
    TyufCalculation& FCalculation;
};

class TGameSpeedView final : public IyufMIPInfoResults {
public:
    explicit TGameSpeedView(TyufCalculation& c) : FCalculation(c) {}
    const TyufGameSpeedValues* GameSpeedResultDistance() const override
    {
        // Hands out the address of the figure's own values, not a copy. The caller must not keep
        // the pointer beyond the life of the figure, for instance across a new read of the
        // calculation record.
        return &FCalculation.MIPInfo()->GameSpeedResultDistance();
    }
    const TyufGameSpeedValues* GameSpeedResultHID() const override { return &FCalculation.MIPInfo()->GameSpeedResultHID(); }
    const TyufGameSpeedValues* GameSpeedResultAccelDecel() const override
    {
        return &FCalculation.MIPInfo()->GameSpeedResultAccelDecel();
    }

private:
    TyufCalculation& FCalculation;
};

class TImpactsView final : public IyufImpactsResults {
public:
    explicit TImpactsView(TyufCalculation& c) : FCalculation(c) {}
    std::int32_t Count() const override { return FCalculation.Impacts()->Count(); }
    RyufImpactResult GetImpact(std::int32_t i) const override
    {
        // A local copy, from which seven values are placed by position into the result; their
        // order has to match RyufImpactResult.
        const RyufImpact m = FCalculation.Impacts()->GetImpact(i);
        return {m.StartTimeInMS, m.EndTimeInMS, m.MinImpact, m.MaxImpact, m.MinSpeed, m.MaxSpeed, m.Category};
    }

private:
    TyufCalculation& FCalculation;
};

// Gives null both when the calculation has no such figure and when the object has another type, so
// the result doubles as the presence check in GetIcehockeyActions.
TyufIcehockeyActions* iceActions(const TyufCalculation& c)
{
    return dynamic_cast<TyufIcehockeyActions*>(c.Figure(fkIceHockeyActions));
}
// The same lookup for the shifts, which are a separate figure: records older than
// cCalculationRecordVersionWithIceHockeyShifts can hold actions but no shifts.
TyufIcehockeyShifts* iceShifts(const TyufCalculation& c)
{
    return dynamic_cast<TyufIcehockeyShifts*>(c.Figure(fkIceHockeyShifts));
}

// The action methods need the actions figure and the shift methods the shifts figure. Each of the
// two getters checks its own figure before handing out this shared object.
class TIceHockeyView final : public IyufIcehockeyActionsResults, public IyufIcehockeyShiftsResults {
public:
    explicit TIceHockeyView(TyufCalculation& c) : FCalculation(c) {}
    std::int32_t ActionCount() const override { return iceActions(FCalculation)->ActionCount(); }
    RIcehockeyAction GetIcehockeyAction(std::int32_t i) const override
    {
        const RyufIcehockeyAction a = iceActions(FCalculation)->GetIcehockeyAction(i);
        // Filled field by field because the names differ on the two sides: StartTimeInMS becomes
        // BeginInMS, OnFieldTime becomes TimeOnFieldMS.
        RIcehockeyAction r;
        r.BeginInMS = a.StartTimeInMS;
        r.EndInMS = a.EndTimeInMS;
        r.DurationInMS = a.DurationInMS();
        // Converts millimetres to metres: 15000 gives 15.
        r.DistanceInM = a.ActionDistanceInMM / 1000;
        r.MaxSpeed = a.MaxSpeedMS;
        r.MaxAccel = a.MaxAccelerationMS2;
        r.Category = a.ActionCategory;
        r.InitClockRunning = a.InitClockRunning;
        r.TimeOnFieldMS = a.OnFieldTime;
        r.TimeEffectiveMS = a.EffectiveTime;
        return r;
    }
    std::int32_t ShiftCount() const override { return iceShifts(FCalculation)->ShiftCount(); }
    RyufIcehockeyShiftResult GetIcehockeyShift(std::int32_t i) const override
    {
        const RyufIcehockeyShift s = iceShifts(FCalculation)->Shift(i);
        // Placed by position. Effective duration comes before absolute duration, and swapping the
        // two might go unnoticed by the compiler.
        return {s.ShiftNumber, s.Direction, s.BeginTimeMS, s.EffectiveDurationInMS, s.AbsolutDurationInMS,
                s.GameTimeInMS};
    }

private:
    TyufCalculation& FCalculation;
};

} // namespace

// Defined in this source file so that the adapter classes can stay in the unnamed namespace. The
// adapters are built once with the view, so the pointers the getters return keep their addresses
// for as long as the view lives.
struct TyufCalculationResultsView::Figures {
    // The adapters merely store the reference, so building them touches no figure and works for a
    // calculation that has none yet.
    explicit Figures(TyufCalculation& c)
        : speedAbs(c, true), speedRel(c, false), heart(c), accel(c), sprints(c), actions(c), repeated(c), load(c),
          energy(c), area(c), gameSpeed(c), impacts(c), iceHockey(c)
    {
    }
    TSpeedView speedAbs, speedRel;
    THeartView heart;
    TAccelView accel;
    TSprintsView sprints;
    TActionsView actions;
    TRepeatedView repeated;
    TLoadView load;
    TEnergyView energy;
    TAreaView area;
    TGameSpeedView gameSpeed;
    TImpactsView impacts;
    TIceHockeyView iceHockey;
};

// Both the view and its adapters keep a reference to the calculation, which therefore has to
// outlive the view.
TyufCalculationResultsView::TyufCalculationResultsView(TyufCalculation& aCalculation)
    : FCalculation(aCalculation), FFigures(std::make_unique<Figures>(aCalculation))
{
}

// Defaulted here, where Figures is a complete type; std::unique_ptr cannot delete a type that is
// only declared.
TyufCalculationResultsView::~TyufCalculationResultsView() = default;

// The identity values, zones, type set and data flags are forwarded at the time of the call, so
// changes in the calculation show up without building a new view.
std::int32_t TyufCalculationResultsView::DtsID() const { return FCalculation.DtsID(); }
std::int32_t TyufCalculationResultsView::AnalyseID() const { return FCalculation.AnalyseID(); }
std::int32_t TyufCalculationResultsView::TransponderID() const { return FCalculation.TransponderID(); }
std::int32_t TyufCalculationResultsView::ExerciseID() const { return FCalculation.ExerciseID(); }
std::int32_t TyufCalculationResultsView::PartID() const { return FCalculation.PartID(); }
std::int32_t TyufCalculationResultsView::GroupID() const { return FCalculation.GroupID(); }
TyufZoneClass TyufCalculationResultsView::SpeedZone() const { return FCalculation.SpeedZone(); }
TyufZoneClass TyufCalculationResultsView::HeartRateZone() const { return FCalculation.HeartRateZone(); }
TyufZoneClass TyufCalculationResultsView::AccelZone() const { return FCalculation.AccelZone(); }
TyufCalculationTypes TyufCalculationResultsView::CalculationTypes() const { return FCalculation.CalculationTypes(); }
bool TyufCalculationResultsView::BadData() const { return FCalculation.BadData(); }
bool TyufCalculationResultsView::BadHB() const { return FCalculation.BadHB(); }
IyufTransponderData* TyufCalculationResultsView::Transponder() { return FCalculation.Transponder(); }

// No adapter is needed, as the agility object implements the result interface itself. Reading a
// record installs a new agility object, so the pointer should be fetched again afterwards.
IyufAgilityInfoResults* TyufCalculationResultsView::AgilityInfo() { return FCalculation.AgilityInfo(); }
IyufEquestrianResults* TyufCalculationResultsView::EquestrianInfo()
{
    // The equestrian figure implements its interface as well. The cast yields null for an absent
    // figure, so the caller has to test the result.
    return dynamic_cast<TyufEquestrianInfo*>(FCalculation.Figure(fkEquestrian));
}
const IyufIcehockeyActionsResults* TyufCalculationResultsView::GetIcehockeyActions() const
{
    // The same adapter is returned here and in GetIcehockeyShifts, converted to a different base
    // each time; the check belongs to the interface being returned.
    return iceActions(FCalculation) ? &FFigures->iceHockey : nullptr;
}
const IyufIcehockeyShiftsResults* TyufCalculationResultsView::GetIcehockeyShifts() const
{
    return iceShifts(FCalculation) ? &FFigures->iceHockey : nullptr;
}

const IyufSpeedInfoResults* TyufCalculationResultsView::GetSpeedInfoAbs() const
{
    // The check holds for the moment of the call. If the figure is removed later, the adapter
    // pointer stays valid but its methods would dereference null, so callers should ask again
    // after the calculation changed.
    return FCalculation.SpeedInfoAbs() ? &FFigures->speedAbs : nullptr;
}
const IyufSpeedInfoResults* TyufCalculationResultsView::GetSpeedInfoRel() const
{
    // Checked apart from the absolute figure: a record older than
    // cCalculationRecordVersionWithSpeedRelative brings absolute speed but no relative speed.
    return FCalculation.SpeedInfoRel() ? &FFigures->speedRel : nullptr;
}
const IyufHeartInfoResults* TyufCalculationResultsView::GetHeartInfo() const
{
    return FCalculation.HeartInfo() ? &FFigures->heart : nullptr;
}
const IyufAccelInfoResults* TyufCalculationResultsView::GetAccelInfo() const
{
    return FCalculation.AccelInfo() ? &FFigures->accel : nullptr;
}
const IyufSprintActResults* TyufCalculationResultsView::GetSprintAct() const
{
    // A calculation can hold several sprint sections; this presents the one that Sprints()
    // returns.
    return FCalculation.Sprints() ? &FFigures->sprints : nullptr;
}
const IyufAccelActivityResults* TyufCalculationResultsView::GetAccelActivity() const
{
    return FCalculation.AccelAct() ? &FFigures->actions : nullptr;
}
const IyufRepeatedSprintsResults* TyufCalculationResultsView::RepeatedSprints() const
{
    return FCalculation.RepeatedSprints() ? &FFigures->repeated : nullptr;
}
const IyufETLResults* TyufCalculationResultsView::GetETL() const
{
    // The adapter also implements the distance interface, but a non-null result here says nothing
    // about DistanceInfo().
    return FCalculation.ETLInfo() ? &FFigures->load : nullptr;
}
const IyufDistanceInfoResults* TyufCalculationResultsView::GetDistanceInfo() const
{
    return FCalculation.DistanceInfo() ? &FFigures->load : nullptr;
}

const IyufEnergyResults* TyufCalculationResultsView::Energy() const
{
    // This getter and the three after it return one shared adapter through different interfaces,
    // so the pointers must not be taken for signs of which other figures exist.
    return FCalculation.EnergyInfo() ? &FFigures->energy : nullptr;
}
const IyufMechanicalPowerResults* TyufCalculationResultsView::MechanicalPower() const
{
    return FCalculation.MechanicalPower() ? &FFigures->energy : nullptr;
}
const IyufHMLDistanceResults* TyufCalculationResultsView::HMLDistance() const
{
    return FCalculation.HMLDistance() ? &FFigures->energy : nullptr;
}
const IyufAngularVelocityResults* TyufCalculationResultsView::AngularVelocity() const
{
    return FCalculation.AngularVelocity() ? &FFigures->energy : nullptr;
}
const IyufCoveredAreaResults* TyufCalculationResultsView::GetCovertArea() const
{
    // Tests the area figure only; the heatmap served by the same adapter has its own check in
    // GetHeatmap.
    return FCalculation.CovertArea() ? &FFigures->area : nullptr;
}
const IyufHeatmapResults* TyufCalculationResultsView::GetHeatmap() const
{
    return FCalculation.Heatmap() ? &FFigures->area : nullptr;
}
const IyufMIPInfoResults* TyufCalculationResultsView::MIPInfo() const
{
    // Also guards the three pointers the adapter gives out, since each is taken from inside this
    // figure.
    return FCalculation.MIPInfo() ? &FFigures->gameSpeed : nullptr;
}
const IyufImpactsResults* TyufCalculationResultsView::Impacts() const
{
    return FCalculation.Impacts() ? &FFigures->impacts : nullptr;
}

// Common path of the four joint getters below. A joint without a load figure gives 0.0, so callers
// cannot tell a missing figure from a load of zero. Unlike the interface getters, these can be
// called without a check beforehand.
double TyufCalculationResultsView::jointLoad(std::int32_t aJoint) const
{
    const TyufBiomechanicalLoadQuantification* load = FCalculation.JointLoad(aJoint);
    return load ? load->Load() : 0.0;
}
double TyufCalculationResultsView::GetBMLQHipLeftAngVelIndex() const
{
    // The value returned is the figure's Load(), despite the index in the method's name. The four
    // getters differ only in the joint constant, so left and right, hip and knee have to be
    // matched with care.
    return jointLoad(TyufBiomechanicalLoadQuantification::jointLeftHip);
}
double TyufCalculationResultsView::GetBMLQHipRightAngVelIndex() const
{
    return jointLoad(TyufBiomechanicalLoadQuantification::jointRightHip);
}
double TyufCalculationResultsView::GetBMLQKneeLeftAngVelIndex() const
{
    return jointLoad(TyufBiomechanicalLoadQuantification::jointLeftKnee);
}
double TyufCalculationResultsView::GetBMLQKneeRightAngVelIndex() const
{
    return jointLoad(TyufBiomechanicalLoadQuantification::jointRightKnee);
}

} // namespace yuf
