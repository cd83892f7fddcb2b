/*
 * Times athletes over courses made of field lines that have to be crossed in order.
 * TyufAgilityInfo holds the TyufAgilityCalc objects, one for each course added; on each step such
 * a calculation first advances its running runs, then starts a new one when the step crosses the
 * start line. A run steps itself from line to line and reports its state back, upon which the
 * calculation moves it to the finished list or drops it. Notices to the dataset are gathered as
 * copies and sent after FLock is released.
 */
#include "analysis/agility/AgilityCalc.h"

#include "analysis/core/CalculationCore.h"
#include "model/field/Field.h"
#include "model/field/FieldObjects.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yuf {

namespace {

// A step longer than this (m) is a position jump: it starts no run.
constexpr double cMaxStartStepM = 60;
// Going back over the start line within this time (ms) after the entry invalidates the run, when
// the definition gives no minimum duration.
constexpr std::int32_t cDefaultTurnBackMS = 4000;
// Equestrian courses: longest pause (ms) between two lines, before the first line, and the rest
// after a finished run before the next may start.
constexpr std::int32_t cEquestrianMaxPauseMS = 40000;
constexpr std::int32_t cEquestrianMaxFirstLineMS = 5000;
constexpr std::int32_t cEquestrianRestMS = 45000;
// The deceleration after the finish is followed for this long (ms).
constexpr std::int32_t cDecelAfterFinishMS = 1000;
// Right after a crossing the distance to the next line is measured from the last line's start.
constexpr std::int32_t cJustCrossedMS = 1110;

TyufSports sportOf(TyufCalculationCore* aCalculation)
{
    IyufCalculationSource* source = aCalculation ? aCalculation->Dataset() : nullptr;
    return source ? source->SportType() : sportGeneric;
}

} // namespace

bool IsValidPosition(const RyufCalculatedPosition& aPos)
{
    return aPos.OnField && aPos.XinM != cNoPositionInM && aPos.YinM != cNoPositionInM;
}

// Looks up one line of the definition on the field by name. Exists stays false without a field,
// with an index outside the definition, or when the name belongs to no line object, so callers
// test Exists instead of the index. The line is kept twice, in millimetres for the crossing tests
// and as positions for the distances.
RyufCourseLine CourseLine(const TyufField* aField, const TyufdbAgilityDef& aDef, std::int32_t aIndex)
{
    RyufCourseLine result;
    if (!aField || aIndex < 0 || aIndex >= aDef.LineCount())
        return result;
    const TyufdbAgilityLine* line = aDef.Line(aIndex);
    auto* object = dynamic_cast<TyufFieldLineObject*>(aField->FieldObjectByName(line->LineName));
    if (!object)
        return result;
    result.Exists = true;
    result.Line = RyufCrossingLine(object->StartPoint().XinMM, object->StartPoint().YinMM, object->EndPoint().XinMM,
                                   object->EndPoint().YinMM);
    result.Direction = static_cast<TyufLineCrossingDirection>(line->CrossingDirection);
    result.StartPos = object->StartPos();
    result.EndPos = object->EndPos();
    return result;
}

// ---- one run ------------------------------------------------------------------------------------------

TyufAgilityTest::TyufAgilityTest(TyufAgilityCalc* anOwner, TyufdbAgilityDef* aDef, const TyufField* aField,
                                 std::int32_t aEntryInMS, const RyufCalculatedPosition& aCurrent,
                                 const RyufCalculatedPosition& aCrossing, double aDistanceAfterLine, double aSpeed,
                                 double anAcceleration)
    : TyufdbAgilityRun(aDef, anOwner ? anOwner->Transponder() : nullptr), FOwner(anOwner), FField(aField)
{
    // The start line was crossed inside the current step, so the run begins with the part of the
    // step behind the line: for a 0.8 m step crossed at ratio 0.25, aDistanceAfterLine is 0.6 m.
    // The entry also counts as the last crossing, from which the first section is timed.
    FAgilityState = agsRunning;
    SetEntryInMS(aEntryInMS);
    FLastCrossedInMS = aEntryInMS;
    FSectionDistanceM = aDistanceAfterLine;
    SetDistanceM(aDistanceAfterLine);
    MaxSpeed = FSectionMaxSpeed = aSpeed;
    MaxAccel = FSectionMaxAccel = std::max(anAcceleration, 0.0);
    FSectionMaxDecel = std::min(anAcceleration, 0.0);
    FStartCrossingPoint = aCrossing;
    FLastPos = aCurrent;
    FLastOnField = true;
    if (aField && aDef) {
        FStartLine = CourseLine(aField, *aDef, 0);
        FLastLine = FStartLine;
        takeLine(1);
    }
}

TyufAgilityTest::TyufAgilityTest(TyufAgilityCalc* anOwner, TyufdbAgilityDef* aDef)
    : TyufdbAgilityRun(aDef, anOwner ? anOwner->Transponder() : nullptr), FOwner(anOwner)
{
}

void TyufAgilityTest::takeLine(std::int32_t anIndex)
{
    FNextLineIndex = anIndex;
    FNextLine = Definition() ? CourseLine(FField, *Definition(), anIndex) : RyufCourseLine{};
}

// aRatio comes back as the share of the step from aFrom to the crossing, which the callers use to
// place the crossing in time and distance. A line that is not on the field is never crossed.
bool TyufAgilityTest::crosses(const RyufCourseLine& aLine, const RyufCalculatedPosition& aFrom,
                              const RyufCalculatedPosition& aTo, double& aRatio, RyufCalculatedPosition& aCrossing)
{
    if (!aLine.Exists)
        return false;
    RyufCrossingLine line = aLine.Line;
    return IsLineCrossed(&line, aLine.Direction, aFrom, aTo, aRatio, aCrossing);
}

double TyufAgilityTest::stepLength(const RyufCalculatedPosition& aFrom, const RyufCalculatedPosition& aTo) const
{
    return FOwner && sportOf(FOwner->Calculation()) == sportSkiJumping ? DistanceBetweenPos3D(aFrom, aTo)
                                                                        : DistanceBetweenPos(aFrom, aTo);
}

// Advances the run by one step and returns what the owner has to act on. agsLineCrossed is only
// returned, never stored: FAgilityState stays agsRunning between the lines. The checks that
// invalidate the run come before the next line is tested, so a step that breaks one of those rules
// cannot also count a crossing.
TyufAgilityState TyufAgilityTest::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const std::int32_t t = p.TimeInMS;
    const TyufAgilityState s0 = FAgilityState;
    TyufdbAgilityDef* def = Definition();
    if (!IsValidPosition(p.Pos)) {
        FLastOnField = false;
        return s0;
    }
    // The first valid position after a gap only becomes the new starting point. Measuring from the
    // position before the gap would add the jump to the distance and could count crossings on a
    // path that was not measured.
    if (!FLastOnField) {
        FLastOnField = true;
        FLastPos = p.Pos;
        return s0;
    }
    // The state is returned as it was on entry, so agsFinished reaches the owner one step after it
    // is set: with an exit at 20000 ms, a step at 21050 sets it and the next step reports it.
    if (!FNextLine.Exists && DurationInMS() > 0) {
        // After the finish: the deceleration is followed a little longer.
        if (t > GetExitInMS() + cDecelAfterFinishMS)
            FAgilityState = agsFinished;
        MaxDecel = std::min(MaxDecel, p.Acceleration);
        FLastPos = p.Pos;
        return s0;
    }

    double ratio = 0;
    RyufCalculatedPosition crossing;
    const std::int32_t minDuration = def ? def->MinDurationInMS : 0;
    // The step is tested backwards, from the new position to the old one, so a hit means a move
    // against the start direction. With an entry at 10000 ms and no minimum duration this applies
    // before 14000 ms; with a minimum of 6000 ms, before 16000 ms.
    if (t < EntryInMS() + (minDuration == 0 ? cDefaultTurnBackMS : minDuration) &&
        crosses(FStartLine, p.Pos, FLastPos, ratio, crossing))
        FAgilityState = agsInvalid; // back over the start
    // A maximum of 0 means the definition sets none.
    if (FAgilityState == agsRunning && def && def->MaxDurationInMS > 0 && t > EntryInMS() + def->MaxDurationInMS)
        FAgilityState = agsInvalid;
    // True when the start line is also the next line to cross, as on a course that turns back to
    // it; crossing it is then progress and must not invalidate the run.
    const bool nextIsStart = def && FNextLineIndex < def->LineCount() && def->LineCount() > 0 &&
                             def->Line(FNextLineIndex)->LineName.compare(def->Line(0)->LineName, Qt::CaseInsensitive) == 0;
    if (FAgilityState == agsRunning && def && !def->CanCrossStartDuringTest && FNextLine.Exists && !nextIsStart &&
        FNextLine.Direction != FStartLine.Direction && crosses(FStartLine, FLastPos, p.Pos, ratio, crossing))
        FAgilityState = agsInvalid;
    if (FAgilityState == agsRunning && FOwner && sportOf(FOwner->Calculation()) == sportEquestrian) {
        if (CrossingCount() > 0 ? t - Crossing(CrossingCount() - 1)->CrossingInMS > cEquestrianMaxPauseMS
                                : t - EntryInMS() > cEquestrianMaxFirstLineMS)
            FAgilityState = agsInvalid;
    }

    TyufAgilityState result = FAgilityState;
    if (FAgilityState == agsRunning) {
        MaxSpeed = std::max(MaxSpeed, p.Speed);
        FSectionMaxSpeed = std::max(FSectionMaxSpeed, p.Speed);
        MaxAccel = std::max(MaxAccel, p.Acceleration);
        FSectionMaxAccel = std::max(FSectionMaxAccel, p.Acceleration);
        MaxDecel = std::min(MaxDecel, p.Acceleration);
        FSectionMaxDecel = std::min(FSectionMaxDecel, p.Acceleration);
        const double d = stepLength(FLastPos, p.Pos);
        FSectionDistanceM += d;
        SetDistanceM(DistanceM() + d);
        if (FNextLine.Exists && crosses(FNextLine, FLastPos, p.Pos, ratio, crossing)) {
            // Places the crossing inside the step: with t 20000, a 100 ms frame and ratio 0.25, 75
            // ms lie behind the line and tc is 19925. A 0.8 m step splits the same way, 0.2 m for
            // the section just ended and 0.6 m for the next.
            const std::int32_t tc = t - static_cast<std::int32_t>(Round((1 - ratio) * p.TimeFrameInMS));
            TyufdbAgilityCrossing* c = AddCrossing(def->Line(FNextLineIndex), FLastCrossedInMS, tc);
            c->DistanceM = FSectionDistanceM - d * (1 - ratio);
            c->MaxSpeed = FSectionMaxSpeed;
            c->MaxAccel = std::max(FSectionMaxAccel, 0.0);
            c->MaxDecel = std::min(FSectionMaxDecel, 0.0);
            c->AvgSpeed = c->DurationInMS != 0 ? FSectionDistanceM / (c->DurationInMS / 1000.0) : 0;
            FLastCrossedInMS = tc;
            FLastLine = FNextLine;
            FSectionMaxSpeed = p.Speed;
            FSectionMaxAccel = std::max(p.Acceleration, 0.0);
            FSectionMaxDecel = std::min(p.Acceleration, 0.0);
            FSectionDistanceM = d * (1 - ratio);
            if (FNextLineIndex + 1 < def->LineCount()) {
                takeLine(FNextLineIndex + 1);
                result = agsLineCrossed;
            } else {
                // At the last line the total loses the part of the step behind the finish, and the
                // exit is set before the duration is read for the average speed and the minimum
                // check.
                ++FNextLineIndex;
                SetDistanceM(DistanceM() - d * (1 - ratio));
                SetExitInMS(tc);
                AvgSpeed = DurationInMS() != 0 ? DistanceM() / (DurationInMS() / 1000.0) : 0;
                // With DetectDecelAfterFinish and a long enough run neither branch applies: the
                // run stays agsRunning, and the cleared FNextLine sends the following steps into
                // the part that watches the deceleration.
                if (DurationInMS() < def->MinDurationInMS) {
                    FAgilityState = agsInvalid;
                    result = agsInvalid;
                } else if (!def->DetectDecelAfterFinish) {
                    FAgilityState = agsFinished;
                    result = agsFinished;
                }
                FNextLine = RyufCourseLine{};
            }
        }
    }
    FLastPos = p.Pos;
    return result;
}

double TyufAgilityTest::DistanceToCrossing(const RyufCalculatedPosition& aPos, std::int32_t aTimeInMS) const
{
    if (!FNextLine.Exists)
        return -1;
    const RyufCalculatedPosition from =
      aTimeInMS - FLastCrossedInMS <= cJustCrossedMS && FLastLine.Exists ? FLastLine.StartPos : FNextLine.StartPos;
    return DistanceOfPoint3ToLineThroughPoint1and2(from, FNextLine.EndPos, aPos, false, false);
}

// Makes a plain record for the notices, without the stepping state, so it can outlive the run and
// be handed out after the lock is released. The crossing values are assigned after AddCrossing so
// that they match the source exactly. A result field added to the run has to be added here too.
std::shared_ptr<TyufdbAgilityRun> TyufAgilityTest::Copy() const
{
    auto copy = std::make_shared<TyufdbAgilityRun>(Definition(), FOwner ? FOwner->Transponder() : nullptr);
    copy->SetTgID(TgID());
    copy->SetEntryInMS(EntryInMS());
    copy->SetDurationInMS(DurationInMS());
    copy->SetDistanceM(DistanceM());
    copy->DtsID = DtsID;
    copy->ExrID = ExrID;
    copy->PrtID = PrtID;
    copy->GrpID = GrpID;
    copy->Number = Number;
    copy->MaxSpeed = MaxSpeed;
    copy->AvgSpeed = AvgSpeed;
    copy->MaxAccel = MaxAccel;
    copy->MaxDecel = MaxDecel;
    copy->SpeedIndex = SpeedIndex;
    copy->BestTimeBefore = BestTimeBefore;
    copy->IsSended = IsSended;
    for (std::int32_t i = 0; i < CrossingCount(); ++i) {
        const TyufdbAgilityCrossing* c = Crossing(i);
        TyufdbAgilityCrossing* k = copy->AddCrossing(c->Line(), c->EntryInMS, c->CrossingInMS);
        k->DurationInMS = c->DurationInMS;
        k->DistanceM = c->DistanceM;
        k->MaxSpeed = c->MaxSpeed;
        k->AvgSpeed = c->AvgSpeed;
        k->MaxAccel = c->MaxAccel;
        k->MaxDecel = c->MaxDecel;
    }
    return copy;
}

RyufAgilityRunInfo TyufAgilityTest::Info() const
{
    RyufAgilityRunInfo info;
    info.Test = const_cast<TyufAgilityTest*>(this);
    info.EntryInMS = EntryInMS();
    // The sum is made in double because two large 32-bit times can exceed the integer range, as
    // 2000000000 plus 500000000 would.
    info.ExitInMS = RoundClamped<std::int32_t>(double(EntryInMS()) + DurationInMS()); // also for runs read from a file
    info.DistanceM = DistanceM();
    info.IsSended = IsSended;
    for (std::int32_t i = 0; i < CrossingCount(); ++i)
        info.Crossings.push_back({Crossing(i)->CrossingInMS, Crossing(i)->DistanceM});
    return info;
}

// ---- one course of one athlete ------------------------------------------------------------------------

TyufAgilityCalc::TyufAgilityCalc(TyufCalculationCore* aCalculation, std::int32_t anAgilityID, TyufdbAgilityDef* aDef)
    : TyufCalculationObject(aCalculation), FAgilityDef(aDef), FAgilityID(anAgilityID)
{
    FLastPos = RyufCalculatedPosition::Missing();
}

TyufAgilityCalc::~TyufAgilityCalc()
{
    clearFinished();
}

// FFinishedTests holds plain pointers that this object owns: each was released from its unique_ptr
// when appended, so the runs have to be deleted here before the list is emptied.
void TyufAgilityCalc::clearFinished()
{
    for (std::int32_t i = 0, n = FFinishedTests.Count(); i < n; ++i)
        delete FFinishedTests.Get(i);
    FFinishedTests.Clear();
}

const TyufField* TyufAgilityCalc::Field() const
{
    IyufCalculationSource* source = FCalculation ? FCalculation->Dataset() : nullptr;
    return source ? source->GetField() : nullptr;
}

bool TyufAgilityCalc::recording() const
{
    IyufCalculationSource* source = FCalculation ? FCalculation->Dataset() : nullptr;
    return source && source->Recording();
}

// Returns the first definition with the ID, or null when there is no source, no list or no match.
static TyufdbAgilityDef* definitionByID(IyufCalculationSource* aSource, std::int32_t anID)
{
    IyufdbAgilityDefinitions* defs = aSource ? aSource->AgilityDefs() : nullptr;
    if (!defs)
        return nullptr;
    for (std::int32_t i = 0, n = defs->Count(); i < n; ++i) {
        IyufdbAgilityDefinition* d = defs->GetDefinition(i);
        TyufdbAgilityDef* def = d ? d->GetAgilityDefinitionObject() : nullptr;
        if (def && def->AgilityID() == anID)
            return def;
    }
    return nullptr;
}

// Fails unless there are a dataset and a definition and each of its lines is found on the field,
// since a run could not get past a missing line. FStartLine is cleared first so that an early
// failure does not leave the line of a previous Init.
bool TyufAgilityCalc::Init()
{
    IyufCalculationSource* source = FCalculation ? FCalculation->Dataset() : nullptr;
    if (!FAgilityDef)
        FAgilityDef = definitionByID(source, FAgilityID);
    FStartLine = RyufCourseLine{};
    const TyufField* field = Field();
    if (!FAgilityDef || !source || FAgilityDef->LineCount() == 0)
        return false;
    FStartLine = CourseLine(field, *FAgilityDef, 0);
    for (std::int32_t i = 0; i < FAgilityDef->LineCount(); ++i)
        if (!CourseLine(field, *FAgilityDef, i).Exists)
            return false;
    return true;
}

// Call it without holding FLock: the dataset is outside code that may come back into this object,
// and the mutex is not recursive. The copies are moved out, so the list is emptied afterwards.
void TyufAgilityCalc::notify(std::vector<RNotice>& aNotices)
{
    IyufCalculationSource* source = FCalculation ? FCalculation->Dataset() : nullptr;
    if (source)
        for (RNotice& n : aNotices)
            source->NotifyAgilityTest(n.Type, std::move(n.Run));
    aNotices.clear();
}

// Running runs are stepped before a new one is started, so a new run does not count its own
// starting step a second time. lastPos is taken before FLastPos is overwritten at the end, because
// the start test needs both ends of the step.
void TyufAgilityCalc::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const std::int32_t t = p.TimeInMS;
    IyufCalculationSource* source = FCalculation ? FCalculation->Dataset() : nullptr;
    const bool isRecording = recording();
    std::vector<RNotice> notices;
    bool stopOthers = false;
    RyufCalculatedPosition lastPos;
    {
        std::lock_guard<std::mutex> lock(FLock);
        lastPos = FLastPos;
        // Goes from the back so that erasing a run leaves the indexes still to be visited
        // unchanged.
        for (std::int32_t i = static_cast<std::int32_t>(FRunningTests.size()) - 1; i >= 0; --i) {
            TyufAgilityTest* run = FRunningTests[static_cast<std::size_t>(i)].get();
            const auto at = FRunningTests.begin() + i;
            switch (run->ProcessTimeFrame(p)) {
            case agsFinished:
                // Ownership passes to the finished list first; the erase then removes an empty
                // pointer, and run stays usable for the number and the copy. Numbers start at 1,
                // as the count already includes this run.
                FFinishedTests.Append(at->release());
                FRunningTests.erase(at);
                run->Number = FFinishedTests.Count();
                if (isRecording)
                    notices.push_back({agnChanged, run->Copy()});
                break;
            case agsInvalid:
                // The copy has to be made before the erase, which destroys the run. Unlike
                // additions and changes, deletions are announced whether or not the dataset is
                // recording.
                notices.push_back({agnDeleting, run->Copy()});
                FRunningTests.erase(at);
                break;
            case agsLineCrossed:
                // The first crossing after the start stops the other runs when the definition does
                // not allow several. Only a flag is set here, since the call leaves this object
                // and has to wait until FLock is released.
                if (FAgilityDef && !FAgilityDef->CanRunMultiple && run->CrossingCount() == 1 && isRecording)
                    stopOthers = true;
                if (isRecording)
                    notices.push_back({agnChanged, run->Copy()});
                break;
            default:
                break;
            }
        }
    }

    // A new run starts with a crossing of the start line (not with a position jump).
    double ratio = 0;
    RyufCalculatedPosition crossing;
    RyufCrossingLine start = FStartLine.Line;
    const TyufSports sport = source ? source->SportType() : sportGeneric;
    if (FStartLine.Exists && FAgilityDef && FAgilityDef->LineCount() > 1 &&
        IsLineCrossed(&start, FStartLine.Direction, lastPos, p.Pos, ratio, crossing) &&
        DistanceBetweenPos(lastPos, p.Pos) < cMaxStartStepM) {
        const double step = sport == sportSkiJumping ? DistanceBetweenPos3D(lastPos, p.Pos) : DistanceBetweenPos(lastPos, p.Pos);
        const double after = step * (1 - ratio);
        bool resting = false;
        // With the last exit at 100000 ms, the next run may start from 145000 ms.
        if (sport == sportEquestrian) {
            std::lock_guard<std::mutex> lock(FLock);
            const std::int32_t n = FFinishedTests.Count();
            resting = n > 0 && t < FFinishedTests.Get(n - 1)->GetExitInMS() + cEquestrianRestMS;
        }
        if (!resting) {
            const std::int32_t frame = TimeFrame();
            // Time of the start crossing: at t 10000 with a 100 ms frame and ratio 0.25 the entry
            // is 9925.
            const std::int32_t entry = t - frame + static_cast<std::int32_t>(Round(ratio * frame));
            auto run = std::make_unique<TyufAgilityTest>(this, FAgilityDef, Field(), entry, p.Pos, crossing, after,
                                                         p.Speed, p.Acceleration);
            // The ID and the keys are set before the copy for the notice is made, so the announced
            // run carries them.
            if (FCanAccessDatabase && source)
                run->SetTgID(source->NextAgilityRunID());
            if (FCalculation) {
                run->DtsID = FCalculation->DtsID();
                run->ExrID = FCalculation->ExerciseID();
                run->PrtID = FCalculation->PartID();
                run->GrpID = FCalculation->GroupID();
            }
            if (isRecording)
                notices.push_back({agnAdded, run->Copy()});
            std::lock_guard<std::mutex> lock(FLock);
            FRunningTests.push_back(std::move(run));
        }
    }
    {
        std::lock_guard<std::mutex> lock(FLock);
        FLastPos = p.Pos;
        FLastSpeed = p.Speed;
        FLastTimeMS = t;
    }
    // The others' runs go before this run's crossing is announced.
    if (stopOthers && source)
        source->StopAllRunningTests(TransponderID(), GetAgilityID());
    notify(notices);
}

// Drops the unfinished runs without a notice, whereas MarkRunningTestsAsInvalid announces each one
// it drops.
void TyufAgilityCalc::Finalize()
{
    std::lock_guard<std::mutex> lock(FLock);
    FRunningTests.clear();
}

void TyufAgilityCalc::MarkTestAsInvalid(TyufdbAgilityTest* aTest)
{
    std::vector<RNotice> notices;
    {
        std::lock_guard<std::mutex> lock(FLock);
        auto it = std::find_if(FRunningTests.begin(), FRunningTests.end(),
                               [aTest](const auto& r) { return r.get() == aTest; });
        if (it == FRunningTests.end())
            return; // finished or gone meanwhile
        notices.push_back({agnDeleting, (*it)->Copy()});
        FRunningTests.erase(it);
    }
    notify(notices);
}

void TyufAgilityCalc::MarkRunningTestsAsInvalid()
{
    std::vector<RNotice> notices;
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (auto it = FRunningTests.rbegin(); it != FRunningTests.rend(); ++it)
            notices.push_back({agnDeleting, (*it)->Copy()});
        FRunningTests.clear();
    }
    notify(notices);
}

std::int32_t TyufAgilityCalc::GetAgilityID() const { return FAgilityDef ? FAgilityDef->AgilityID() : 0; }

std::int32_t TyufAgilityCalc::FinishedTestCount() const { return FFinishedTests.Count(); }

TyufdbAgilityTest* TyufAgilityCalc::FinishedTest(std::int32_t anIndex) { return FFinishedTests.Get(anIndex); }

TyufAgilityTest* TyufAgilityCalc::Finished(std::int32_t anIndex) const { return FFinishedTests.Get(anIndex); }

TyufAgilityTest* TyufAgilityCalc::FirstRunning() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FRunningTests.empty() ? nullptr : FRunningTests.front().get();
}

std::int32_t TyufAgilityCalc::RunningTestCount() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return static_cast<std::int32_t>(FRunningTests.size());
}

TyufdbAgilityTest* TyufAgilityCalc::RunningTest(std::int32_t anIndex)
{
    std::lock_guard<std::mutex> lock(FLock);
    return FRunningTests.at(static_cast<std::size_t>(anIndex)).get();
}

RyufCalculatedPosition TyufAgilityCalc::LastPos() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FLastPos;
}

double TyufAgilityCalc::LastSpeedMS() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FLastSpeed;
}

// Builds the list under one lock, so it shows the runs of a single moment; in a loop over
// RunningTest runs could vanish between the calls.
std::vector<RyufAgilityRunInfo> TyufAgilityCalc::RunningRuns() const
{
    std::lock_guard<std::mutex> lock(FLock);
    std::vector<RyufAgilityRunInfo> result;
    for (const auto& run : FRunningTests)
        result.push_back(run->Info());
    return result;
}

std::vector<RyufAgilityRunInfo> TyufAgilityCalc::FinishedRuns() const
{
    std::lock_guard<std::mutex> lock(FLock);
    std::vector<RyufAgilityRunInfo> result;
    for (std::int32_t i = 0, n = FFinishedTests.Count(); i < n; ++i)
        result.push_back(FFinishedTests.Get(i)->Info());
    return result;
}

void TyufAgilityCalc::CountReport(TyufdbAgilityTest* aTest)
{
    std::lock_guard<std::mutex> lock(FLock);
    for (std::int32_t i = 0, n = FFinishedTests.Count(); i < n; ++i)
        if (TyufAgilityTest* run = FFinishedTests.Get(i); run == aTest)
            ++run->IsSended;
}

// All runs are read into a local list before the lock is taken, so a read that throws leaves the
// present runs as they are. The definition of the last run read becomes that of the course; with
// no runs the present one stays.
void TyufAgilityCalc::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    IyufCalculationSource* source = FCalculation ? FCalculation->Dataset() : nullptr;
    const std::int32_t n = r.count32(4, "agility runs");
    std::vector<std::unique_ptr<TyufAgilityTest>> runs;
    TyufdbAgilityDef* def = FAgilityDef;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t id = r.i32();
        def = definitionByID(source, id);
        auto run = std::make_unique<TyufAgilityTest>(this, def);
        run->ReadFromStream(r, aVersion);
        run->SetState(agsFinished);
        runs.push_back(std::move(run));
    }
    std::lock_guard<std::mutex> lock(FLock);
    FAgilityDef = def;
    FRunningTests.clear();
    clearFinished();
    for (auto& run : runs)
        FFinishedTests.Append(run.release());
}

// Only finished runs are saved. Each follows its definition's ID, or 0 without one, because
// ReadFromStream has to find the definition before it can build and read the run.
void TyufAgilityCalc::writeToStream(BinaryWriter& w) const
{
    std::lock_guard<std::mutex> lock(FLock);
    const std::int32_t n = FFinishedTests.Count();
    w.i32(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const TyufAgilityTest* run = FFinishedTests.Get(i);
        w.i32(run->Definition() ? run->Definition()->AgilityID() : 0);
        run->WriteToStream(w);
    }
}

// ---- the list -----------------------------------------------------------------------------------------

TyufAgilityInfo::TyufAgilityInfo(TyufCalculationCore* aCalculation) : FCalculation(aCalculation) {}

TyufAgilityInfo::~TyufAgilityInfo() = default;

// FOwned keeps the calculation alive, and FItems lists it by plain pointer. Both have to hold the
// same objects in the same order, which is why Delete rebuilds FItems from FOwned.
std::shared_ptr<TyufAgilityCalc> TyufAgilityInfo::Add(std::int32_t anAgilityID, TyufdbAgilityDef* aDef)
{
    auto calc = std::make_shared<TyufAgilityCalc>(FCalculation, anAgilityID, aDef);
    calc->SetCanAccessDatabase(FCanAccessDatabase);
    FOwned.push_back(calc);
    FItems.Append(calc.get());
    return calc;
}

// Turns the plain pointer into shared ownership, so the caller can keep the calculation after it
// is deleted from the list.
std::shared_ptr<TyufAgilityCalc> TyufAgilityInfo::Shared(std::int32_t anIndex) const
{
    TyufAgilityCalc* calc = Item(anIndex);
    for (const auto& owned : FOwned)
        if (owned.get() == calc)
            return owned;
    return nullptr;
}

void TyufAgilityInfo::Delete(TyufAgilityCalc* aCalc)
{
    std::erase_if(FOwned, [aCalc](const auto& c) { return c.get() == aCalc; });
    FItems.Clear();
    for (const auto& c : FOwned)
        FItems.Append(c.get());
}

// The plain pointers go before the objects they point to, which are then released from the newest
// to the oldest.
void TyufAgilityInfo::Clear()
{
    FItems.Clear();
    while (!FOwned.empty())
        FOwned.pop_back();
}

void TyufAgilityInfo::SetCanAccessDatabase(bool v)
{
    FCanAccessDatabase = v;
    for (const auto& c : FOwned)
        c->SetCanAccessDatabase(v);
}

// Calls f for the lines between start and finish, which for a course of five lines are 1, 2 and 3;
// a course of two lines has none. f returns true to stop the walk, and that becomes the result.
// Lines that are not on the field are passed over.
template <typename F>
bool TyufAgilityInfo::forEachObstacle(F&& f) const
{
    for (std::int32_t k = 0, n = FItems.Count(); k < n; ++k) {
        const TyufAgilityCalc* calc = FItems.Get(k);
        const TyufdbAgilityDef* def = calc->AgilityDef();
        if (!def)
            continue;
        for (std::int32_t i = 1; i < def->LineCount() - 1; ++i)
            if (RyufCourseLine line = CourseLine(calc->Field(), *def, i); line.Exists && f(line, i))
                return true;
    }
    return false;
}

bool TyufAgilityInfo::CrossedLine(const RyufCalculatedPosition& p1, const RyufCalculatedPosition& p2,
                                  RyufCalculatedPosition& aCrossing) const
{
    return forEachObstacle([&](RyufCourseLine& line, std::int32_t i) {
        double ratio = 0;
        if (!IsLineCrossed(&line.Line, line.Direction, p1, p2, ratio, aCrossing))
            return false;
        // SpikeLow of the crossing hands back the index of the line within its course. The first
        // hit in list order wins.
        aCrossing.SpikeLow = i;
        return true;
    });
}

double TyufAgilityInfo::DistanceToCrossing(const RyufCalculatedPosition& aPos) const
{
    if (!IsValidPosition(aPos))
        return -1;
    double best = -1;
    // The false at the end keeps the walk going, so the nearest of all obstacle lines is found.
    // Distances that are not finite are left out, and best stays -1 when no line gives one.
    forEachObstacle([&](const RyufCourseLine& line, std::int32_t) {
        const double d = DistanceOfPoint3ToLineThroughPoint1and2(line.StartPos, line.EndPos, aPos, true, true);
        if (std::isfinite(d) && (best < 0 || d < best))
            best = d;
        return false;
    });
    return best;
}

// Prefers the course added last, and within it the oldest run still going.
TyufAgilityTest* TyufAgilityInfo::CurrentTest() const
{
    for (std::int32_t k = FItems.Count() - 1; k >= 0; --k)
        if (TyufAgilityTest* run = FItems.Get(k)->FirstRunning())
            return run;
    return nullptr;
}

} // namespace yuf
