#pragma once
// Agility tests: timed courses of lines on the pitch (a start line, intermediate lines, a finish
// line, each crossed in its direction). Every calculation follows the dataset's agility
// definitions with one TyufAgilityCalc each, kept in its TyufAgilityInfo. A crossing of the start
// line starts a run (TyufAgilityTest) that records one split per line and ends at the finish, or
// dies when the athlete turns back over the start, takes too long or (equestrian courses) pauses
// too long between lines. Finished runs stay with the calculation and go into its record.
//
// Threads: runs are created, stepped and finished by the thread that steps the calculation. The
// live feeds read and mark runs from their own threads through the calls of
// IyufAgilityCalcResults (RunningRuns, FinishedRuns, CountReport, MarkTestAsInvalid): every run
// list is guarded by the calculation's lock, run objects never move, and the finished list only
// grows while a recording runs. Starts, crossings, finishes and invalid runs reach the dataset as
// notices carrying a copy of the run, so a notice never points at a run freed meanwhile.
//
//   TyufAgilityInfo& info = *calculation.AgilityInfo();
//   for (const RyufAgilityRunInfo& run : info.Item(0)->FinishedRuns()) ... run.ExitInMS ...

#include "analysis/core/CalculationObject.h"
#include "analysis/core/CalculationSource.h"
#include "analysis/core/FigureList.h"
#include "database/agility/Agility.h"
#include "database/results/CalculationResults.h"
#include "shared/geometry/LineCrossing.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class TyufField;
class TyufAgilityCalc;

enum TyufAgilityState : std::uint8_t {
    agsNone = 0,        // a run read from a record before its state is set
    agsRunning = 1,
    agsFinished = 2,
    agsInvalid = 3,
    agsLineCrossed = 4, // only as a step result: a line was crossed and the run goes on
};

// A pitch line of a course with its crossing direction (the line copied for the crossing tests).
struct RyufCourseLine {
    bool Exists = false;
    RyufCrossingLine Line;
    TyufLineCrossingDirection Direction = lcdNone;
    RyufCalculatedPosition StartPos, EndPos;
};
// The line of the definition's line aIndex on the pitch (Exists false when the pitch has none).
RyufCourseLine CourseLine(const TyufField* aField, const TyufdbAgilityDef& aDef, std::int32_t aIndex);

class TyufAgilityTest final : public TyufdbAgilityRun {
public:
    // A run that starts: aEntryInMS, the step's position, where the start line was crossed, the
    // distance covered after it, the step's speed and acceleration.
    TyufAgilityTest(TyufAgilityCalc* anOwner, TyufdbAgilityDef* aDef, const TyufField* aField,
                    std::int32_t aEntryInMS, const RyufCalculatedPosition& aCurrent,
                    const RyufCalculatedPosition& aCrossing, double aDistanceAfterLine, double aSpeed,
                    double anAcceleration);
    // A run read from a record (state agsNone).
    TyufAgilityTest(TyufAgilityCalc* anOwner, TyufdbAgilityDef* aDef);

    TyufAgilityState ProcessTimeFrame(const TyufCalculationParam& aParam);
    TyufAgilityState State() const { return FAgilityState; }
    void SetState(TyufAgilityState v) { FAgilityState = v; }
    // Distance (m) from the position to the line through the next line's ends (within 1110 ms after
    // the last crossing: the last line's start and the next line's end); -1 without a next line.
    double DistanceToCrossing(const RyufCalculatedPosition& aPos, std::int32_t aTimeInMS) const;
    // A copy of the run's figures and crossings (for notices, which outlive the run).
    std::shared_ptr<TyufdbAgilityRun> Copy() const;
    RyufAgilityRunInfo Info() const;

private:
    bool crosses(const RyufCourseLine& aLine, const RyufCalculatedPosition& aFrom, const RyufCalculatedPosition& aTo,
                 double& aRatio, RyufCalculatedPosition& aCrossing);
    double stepLength(const RyufCalculatedPosition& aFrom, const RyufCalculatedPosition& aTo) const;
    void takeLine(std::int32_t anIndex);

    TyufAgilityCalc* FOwner;
    const TyufField* FField = nullptr;
    RyufCourseLine FStartLine;
    RyufCalculatedPosition FLastPos;
    RyufCalculatedPosition FStartCrossingPoint;
    bool FLastOnField = false;
    std::int32_t FLastCrossedInMS = 0;
    RyufCourseLine FLastLine;
    std::int32_t FNextLineIndex = 0;
    RyufCourseLine FNextLine; // Exists false after the finish
    double FSectionDistanceM = 0;
    double FSectionMaxSpeed = 0;
    double FSectionMaxAccel = 0;
    double FSectionMaxDecel = 0;
    TyufAgilityState FAgilityState = agsNone;
};

class TyufAgilityCalc final : public TyufCalculationObject, public IyufAgilityCalcResults {
public:
    TyufAgilityCalc(TyufCalculationCore* aCalculation, std::int32_t anAgilityID, TyufdbAgilityDef* aDef);
    ~TyufAgilityCalc() override;

    TyufFigureKind Kind() const override { return fkAgility; }
    // Finds the definition (by id in the dataset when none was given) and its lines on the pitch:
    // false when the definition, the dataset or any line is missing.
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // Drops the running runs without notices.
    void Finalize() override;
    // aVersion: the agility stream version.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    TyufdbAgilityDef* AgilityDef() const { return FAgilityDef; }
    // The id given at creation.
    std::int32_t CreatedID() const { return FAgilityID; }
    bool CanAccessDatabase() const { return FCanAccessDatabase; }
    void SetCanAccessDatabase(bool v) { FCanAccessDatabase = v; }
    const TyufField* Field() const;
    // The start line found by Init (Exists false when none).
    const RyufCourseLine& StartLine() const { return FStartLine; }

    // IyufAgilityCalc / IyufAgilityCalcResults (any thread)
    std::int32_t GetAgilityID() const override;
    std::int32_t FinishedTestCount() const override;
    TyufdbAgilityTest* FinishedTest(std::int32_t anIndex) override;
    void MarkTestAsInvalid(TyufdbAgilityTest* aTest) override;
    void MarkRunningTestsAsInvalid() override;
    std::int32_t RunningTestCount() const override;
    TyufdbAgilityTest* RunningTest(std::int32_t anIndex) override;
    RyufCalculatedPosition LastPos() const override;
    double LastSpeedMS() const override;
    std::vector<RyufAgilityRunInfo> RunningRuns() const override;
    std::vector<RyufAgilityRunInfo> FinishedRuns() const override;
    void CountReport(TyufdbAgilityTest* aTest) override;
    // The finished run with its figures (stepping thread, or after the steps).
    TyufAgilityTest* Finished(std::int32_t anIndex) const;
    // The first running run, nullptr when none.
    TyufAgilityTest* FirstRunning() const;

private:
    struct RNotice {
        TyufAgilityNotice Type;
        std::shared_ptr<TyufdbAgilityRun> Run;
    };
    void clearFinished();
    void notify(std::vector<RNotice>& aNotices);
    bool recording() const;

    TyufdbAgilityDef* FAgilityDef; // not owned
    std::int32_t FAgilityID;
    RyufCourseLine FStartLine;
    RyufCalculatedPosition FLastPos;
    double FLastSpeed = 0;
    std::int32_t FLastTimeMS = 0;
    bool FCanAccessDatabase = true;

    mutable std::mutex FLock; // guards the run lists, the runs' figures and the last step
    std::vector<std::unique_ptr<TyufAgilityTest>> FRunningTests;
    TyufFigureList<TyufAgilityTest*> FFinishedTests; // owned (freed by clearFinished)
};

// The agility calculations of one calculation, in definition order.
class TyufAgilityInfo final : public IyufAgilityInfoResults {
public:
    explicit TyufAgilityInfo(TyufCalculationCore* aCalculation);
    ~TyufAgilityInfo() override;

    // A new agility calculation, appended (the list holds it; the calculation's figure list
    // shares it).
    std::shared_ptr<TyufAgilityCalc> Add(std::int32_t anAgilityID, TyufdbAgilityDef* aDef);
    std::int32_t Count() const override { return FItems.Count(); }
    // std::out_of_range for a bad index.
    TyufAgilityCalc* Item(std::int32_t anIndex) const { return FItems.Get(anIndex); }
    IyufAgilityCalcResults* GetItem(std::int32_t anIndex) override { return Item(anIndex); }
    std::shared_ptr<TyufAgilityCalc> Shared(std::int32_t anIndex) const;
    // Drops the calculation from the list.
    void Delete(TyufAgilityCalc* aCalc);
    void Clear();
    void SetCanAccessDatabase(bool v);
    bool CanAccessDatabase() const { return FCanAccessDatabase; }

    // The step p1 -> p2 crosses an intermediate line of a definition in its direction: the
    // crossing point's SpikeLow carries the line's index.
    bool CrossedLine(const RyufCalculatedPosition& p1, const RyufCalculatedPosition& p2,
                     RyufCalculatedPosition& aCrossing) const;
    // Smallest distance (m) from the position to an intermediate line's segment; -1 for an
    // invalid position or without intermediate lines.
    double DistanceToCrossing(const RyufCalculatedPosition& aPos) const;
    // The first running run of the last agility calculation that has one.
    TyufAgilityTest* CurrentTest() const;

private:
    // Calls f (line, index) for every intermediate line on the pitch until it answers true.
    template <typename F>
    bool forEachObstacle(F&& f) const;

    TyufCalculationCore* FCalculation;
    std::vector<std::shared_ptr<TyufAgilityCalc>> FOwned;
    TyufFigureList<TyufAgilityCalc*> FItems; // readers on other threads see it grow only
    bool FCanAccessDatabase = true;
};

// A position that the step may use (not the missing position).
bool IsValidPosition(const RyufCalculatedPosition& aPos);

} // namespace yuf
