/*
 * Gives a transponder's figure code a dataset whose calculation results are whatever the test
 * wrote beforehand, so nothing is computed. A test fills the event lists and flags held by the
 * dataset; a calculation created from it reads them through a reference, so later changes also
 * show up in calculations that already exist. The flags decide whether a getter returns the
 * calculation itself under another interface or null. Position rows come from the same dataset,
 * depend on its database flag and are counted as they are made. The dataset owns the events and
 * must outlive the calculations.
 */
#pragma once
// Stand-ins for the analysis engine's results, an analysis definition and live position rows, for
// tests of a transponder's figures: the calculation hands out exactly the events a test puts in.

#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"
#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"
#include "model/support/ZonelessAnalyzeDef.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace yuf::test {

// Where a flag has a list, the two are independent: a filled list stays out of reach while its
// flag is false, and a true flag with an empty list gives an interface that reports a count of 0.
// A test can thus tell a figure that is absent from one that found nothing.
struct FigureEvents {
    bool withSprints = false;
    std::vector<RSprintBin> sprints;
    bool withAccel = false;
    std::vector<RyufAcceleration> accelerations, decelerations;
    bool withShifts = false;
    std::vector<RIcehockeyShift> shifts;
    bool onIce = false;
    bool withImpacts = false;
    std::vector<RyufImpact> impacts;
    bool withEquestrian = false;
    std::vector<TyufEquestrianData> equestrian;
    bool withMIP = false;
    // Not owned, and without a flag of its own: while it is null, the getter returns null.
    TyufGameSpeedValues* gameSpeed = nullptr;
};

// Only the calculation interface is a public base. The others are private, so outside code reaches
// them through the getters below, which return this or null.
class FigureCalculation final : public IyufCalculation, IyufSprints, IyufAccelActivity, IyufIcehockeyShifts,
                                IyufImpactInfo, IyufEquestrianInfo, IyufMIPInfo {
public:
    explicit FigureCalculation(FigureEvents& events) : ev(events) {}

    // IyufSprints
    std::int32_t FSprintCount() const override { return static_cast<std::int32_t>(ev.sprints.size()); }
    // at() throws std::out_of_range for an index past the end, and a negative index turns into a
    // huge unsigned value and throws as well, so a loop running too far ends in an exception
    // instead of a made-up event. The other indexed getters do the same.
    RSprintBin GetSprint(std::int32_t i) const override { return ev.sprints.at(static_cast<std::size_t>(i)); }
    // IyufAccelActivity
    std::int32_t FAccelerationCount() const override { return static_cast<std::int32_t>(ev.accelerations.size()); }
    std::int32_t FDecelerationCount() const override { return static_cast<std::int32_t>(ev.decelerations.size()); }
    RyufAcceleration GetAcceleration(std::int32_t i) const override { return ev.accelerations.at(static_cast<std::size_t>(i)); }
    RyufAcceleration GetDeceleration(std::int32_t i) const override { return ev.decelerations.at(static_cast<std::size_t>(i)); }
    // IyufIcehockeyShifts
    bool OnIce(std::int32_t, double, double) const override { return ev.onIce; }
    std::int32_t ShiftCount() const override { return static_cast<std::int32_t>(ev.shifts.size()); }
    RIcehockeyShift GetIcehockeyShift(std::int32_t i) const override { return ev.shifts.at(static_cast<std::size_t>(i)); }
    // IyufImpactInfo / IyufEquestrianInfo (both have Count)
    std::int32_t Count() const override { return countFor_; }
    RyufImpact GetImpact(std::int32_t i) const override { return ev.impacts.at(static_cast<std::size_t>(i)); }
    TyufEquestrianData GetData(std::int32_t i) const override { return ev.equestrian.at(static_cast<std::size_t>(i)); }

    // IyufCalculation
    TyufCalculation* GetCalculationObject() override { return nullptr; }
    std::int32_t FTimeFrame() const override { return 10; }
    void SetTimeFrame(std::int32_t) override {}
    std::int32_t FTransponderID() const override { return 0; }
    void SetTransponderID(std::int32_t) override {}
    RyufCalculatedPosition FPosition() const override { return RyufCalculatedPosition::Missing(); }
    double FSpeed() const override { return 0; }
    double FAcceleration() const override { return 0; }
    double FHeartbeat() const override { return 0; }
    IyufEnergyFigure* FEnergy() override { return nullptr; }
    IyufHMLDistanceFigure* FHMLDistance() override { return nullptr; }
    IyufMIPDistInfo* FMIPDistInfo() override { return nullptr; }
    TyufZoneClass FHeartRateZone() const override { return zoneAbsolute; }
    TyufZoneClass FAccelZone() const override { return zoneAbsolute; }
    std::int32_t FSprintActCount() const override { return ev.withSprints ? 1 : 0; }
    IyufSprints* GetSprintAct() override { return ev.withSprints ? this : nullptr; }
    IyufAccelActivity* GetAccelActivity() override { return ev.withAccel ? this : nullptr; }
    IyufIcehockeyShifts* GetIcehockeyShifts() override { return ev.withShifts ? this : nullptr; }
    // Impacts and equestrian data share one Count(), so the getter called last decides which list
    // it counts. With 3 impacts and 1 equestrian entry, Count() gives 3 after this call and 1
    // after FEquestrianInfo(), even through an impact pointer fetched earlier. Read one kind to
    // its end before fetching the other.
    IyufImpactInfo* FImpacts() override
    {
        countFor_ = static_cast<std::int32_t>(ev.impacts.size());
        return ev.withImpacts ? this : nullptr;
    }
    IyufEquestrianInfo* FEquestrianInfo() override
    {
        countFor_ = static_cast<std::int32_t>(ev.equestrian.size());
        return ev.withEquestrian ? this : nullptr;
    }
    IyufMIPInfo* FMIPInfo() override { return ev.withMIP ? this : nullptr; }
    TyufGameSpeedValues* FGameSpeedResultDistance() override { return ev.gameSpeed; }
    IyufAccelFigure* GetAccelInfo() override { return nullptr; }
    IyufDistanceFigure* GetDistanceInfo() override { return nullptr; }
    IyufHeartFigure* GetHeartInfo() override { return nullptr; }
    IyufSpeedFigure* GetSpeedInfoDef() override { return nullptr; }
    IyufSpeedFigure* GetSpeedInfoAbs() override { return nullptr; }
    IyufSpeedFigure* GetSpeedInfoRel() override { return nullptr; }
    void ChangeInitCalcObjects(TyufCalculationTypes) override {}
    void SetStartTimeInMS(std::int32_t) override {}
    void SetEndTimeInMS(std::int32_t) override {}
    // Reports success without touching the events, so code that stops on a failed run goes on to
    // read them.
    bool Execute(std::int32_t) override { return true; }
    bool ProcessTimeFrame(std::int32_t, bool) override { return true; }
    void ReadFromStream(BinaryReader&, std::int32_t) override {}
    void writeToStream(BinaryWriter&) const override {}
    void SetCanAccessDatabase(bool) override {}
    void AddAgility(IyufdbAgilityDefinition*) override {}
    void Finalize() override {}

private:
    FigureEvents& ev;
    std::int32_t countFor_ = 0;
};

class FigureAnalyzeDef final : public ZonelessAnalyzeDef<> {
public:
    std::int32_t SprintCategoriesCount() const override { return sprintCategories; }
    std::int32_t AccelerationCategoriesCount() const override { return accelCategories; }
    std::int32_t DecelerationCategoriesCount() const override { return decelCategories; }

    // The three counts differ, so an array sized from the wrong category shows up in a test.
    std::int32_t sprintCategories = 4, accelCategories = 3, decelCategories = 2;
};

// A live position row kept in memory.
class FigurePositionRow final : public IyufdbPosition {
public:
    TyufdbPosition* GetPositionRowObject() override { return nullptr; }
    RyufdbPositionFields& Fields() override { return fields; }
    void AddLog(const QString& text) override { log.append(text); }

    RyufdbPositionFields fields;
    QStringList log;
    std::int32_t dtsID = 0, tpID = 0;
};

// The fake dataset with the figure calculation, an analysis definition and live rows.
class FigureDataset : public FakeDataset {
public:
    IyufdbAnalyzeDef* AnalyzeDef() override { return withAnalyzeDef ? &analyzeDef : nullptr; }
    // The arguments are ignored: each call gives a new object over the same events, with its own
    // count state.
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData&, IyufdbAnalyzeDef*, TyufCheckIsCanceled,
                                                       bool) override
    {
        ++calculationsCreated;
        return std::make_unique<FigureCalculation>(events);
    }
    std::unique_ptr<IyufdbPosition> createDBPosition(std::int32_t dts, std::int32_t tp) override
    {
        // Leaves before the counter, so rowsCreated holds only rows that were handed out.
        if (!withDatabase)
            return nullptr;
        auto row = std::make_unique<FigurePositionRow>();
        row->dtsID = dts;
        row->tpID = tp;
        ++rowsCreated;
        return row;
    }

    FigureEvents events;
    FigureAnalyzeDef analyzeDef;
    bool withAnalyzeDef = true;
    std::atomic<int> rowsCreated{0};
};

} // namespace yuf::test
