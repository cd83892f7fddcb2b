/*
 * Steps through a team's time range and builds figures for the team as a whole: averages split by
 * possession, phases in which it is stretched too long, and each member's deviation from a
 * reference player. Init takes the limits and has CreateCalculationObjects build the wanted
 * figures; Execute then feeds them frame by frame through ProcessTimeFrame and ends with Finalize.
 * FObjects owns the figures, while FArea, FRMSESpeed and the like are plain pointers into it.
 * FRecalculationNeeded decides whether Execute does any work. toRecord and ReadFromStream carry
 * the results, except the deviations, to and from the stored form.
 */
#include "analysis/team/GroupCalculation.h"

#include "model/group/Group.h"
#include "model/group/GroupItems.h"
#include "model/group/GroupTypes.h"
#include "model/transponder/TransponderData.h"
#include "shared/geometry/Geometry.h"
#include "shared/thread/CrashReport.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace yuf {

namespace {

// Nearest whole number, halves to even.
std::int64_t roundEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

} // namespace

IyufGroupData* TyufGroupCalcObject::Team() const { return FGroupCalc ? FGroupCalc->Team() : nullptr; }

// ---- means --------------------------------------------------------------------------------------------

bool TyufTeamAverage::Init()
{
    // Each total goes with its own divider; a divider of 0 means that no frame was counted for
    // that side.
    TotalPossession = TotalOpponent = 0;
    DeviderPossession = DeviderOpponent = 0;
    return true;
}

void TyufTeamAverage::ProcessTimeFrame(std::int32_t aTimeInMS, TyufPlayDirection, bool aTeamHasPossession,
                                       bool aBallAlive)
{
    IyufGroupData* team = Team();
    // Frames with a dead ball count for neither side, so the dividers hold just the live frames
    // behind their totals.
    if (!aBallAlive || !team)
        return;
    // The value is rounded to a whole number before it is added: 2.5 becomes 2 and 3.5 becomes 4,
    // so halves do not push the total one way.
    const std::int64_t v = roundEven(Value(*team, aTimeInMS));
    if (aTeamHasPossession) {
        ++DeviderPossession;
        TotalPossession += v;
    } else {
        ++DeviderOpponent;
        TotalOpponent += v;
    }
}

// ---- vertical compactness --------------------------------------------------------------------------------

bool TyufTeamVerticalCompactness::Init()
{
    // The limits are copied here, so the calculation must have them before it initialises its
    // figures. The length limit arrives in millimetres and is compared in metres.
    MaxLengthM = GroupCalc()->TeamVertCompMaxLengthMM() / 1000.0;
    MinDuration = GroupCalc()->TeamVertCompMinTimeMS();
    CurrentItem.reset();
    Items.clear();
    return true;
}

void TyufTeamVerticalCompactness::ProcessTimeFrame(std::int32_t t, TyufPlayDirection, bool, bool)
{
    // An item covers a phase in which the team is longer than MaxLengthM: the first such frame
    // opens CurrentItem, later ones update it, and the first measured frame back within the limit
    // closes it.
    IyufGroupData* team = Team();
    if (!team)
        return;
    TyufCalculatedPositionArray a;
    team->IndexMemberPositions(t, a, true);
    // At least four positions are needed. A frame with fewer leaves an open item untouched,
    // neither extending nor closing it.
    if (a.size() <= 3)
        return;
    // The code below relies on this order: a[0] and a[n - 1] are the two ends of the team, and
    // a[1] and a[n - 2] their neighbours.
    sortPositionArrayOnX(a, soAsc);
    const std::size_t n = a.size();
    const double length = a[n - 1].XinM - a[0].XinM;
    if (length > MaxLengthM) {
        if (!CurrentItem) {
            CurrentItem = std::make_unique<TyufTeamVerticalCompItem>();
            CurrentItem->BeginTimeMS = t;
        }
        TyufTeamVerticalCompItem& it = *CurrentItem;
        // Looks for the end player who stands farthest from his neighbour. With x at 10, 25, 30
        // and 50 the end gaps are 15 and 20; if both beat the maximum so far, the item ends up
        // with 20 and the player at 50.
        if (a[1].XinM - a[0].XinM > it.MaxDistPlayerM) {
            it.MaxDistPlayerM = a[1].XinM - a[0].XinM;
            it.PlayerMax = a[0].TransponderID;
            it.MaxDistPlayerTimeMS = t;
        }
        // Compared with the value the first test may just have raised, so the larger gap wins and
        // a tie stays with the low end.
        if (a[n - 1].XinM - a[n - 2].XinM > it.MaxDistPlayerM) {
            it.MaxDistPlayerM = a[n - 1].XinM - a[n - 2].XinM;
            it.PlayerMax = a[n - 1].TransponderID;
            it.MaxDistPlayerTimeMS = t;
        }
        if (length > it.MaxLengthM) {
            it.MaxLengthM = length;
            it.MaxLengthTime = t;
        }
        // Holds the last frame over the limit, not the one that closes the item.
        it.EndTimeMS = t;
    } else if (CurrentItem) {
        // A phase has to last longer than MinDuration; one of exactly that length is dropped.
        if (CurrentItem->DurationMS() > MinDuration)
            Items.push_back(*CurrentItem);
        CurrentItem.reset();
    }
}

// ---- deviations -------------------------------------------------------------------------------------------

void TyufRMSEObject::AddDiff(std::int32_t aTimeInMS, double aDiff)
{
    // Each sample counts towards the RMSE, whether or not a signal is open.
    SquaredDif += aDiff * aDiff;
    ++SampleCount;
    // Neighbouring samples at or above SignalDiff form one signal. With SignalDiff 5 and
    // differences 3, 6, 8 and 4 at 0, 100, 200 and 300 ms, one signal runs from 100 to 200 with a
    // MaxDiff of 8.
    if (FSignalOpen) {
        if (aDiff < SignalDiff) {
            FSignalOpen = false;
        } else {
            Signals.back().MaxDiff = std::max(Signals.back().MaxDiff, aDiff);
            Signals.back().EndTimeMS = aTimeInMS;
        }
    } else if (aDiff >= SignalDiff) {
        Signals.push_back({aDiff, aTimeInMS, aTimeInMS});
        FSignalOpen = true;
    }
}

// Differences of 3 and 4 give the root of 25 / 2, about 3.54.
double TyufRMSEObject::RMSE() const { return SampleCount ? std::sqrt(SquaredDif / SampleCount) : 0.0; }

// Picks the reference player and makes one RMSE object for each other member with a transponder.
// Whenever this returns false RefTP is null, which makes the ProcessTimeFrame methods return at
// once.
bool TyufTeamRMSE::Init()
{
    RefTP = nullptr;
    RMSEList.clear();
    IyufGroupData* team = Team();
    if (!team)
        return false;
    const std::vector<RyufTeamMember> members = GroupCalc()->Members();
    if (members.size() <= 1)
        return false;
    // The first member in setup position 1 who has a transponder becomes the reference. Failing
    // that, it is the first member of the list, who may turn out to have none.
    for (const RyufTeamMember& m : members)
        if (m.SetupPosition == 1 && m.Transponder) {
            RefTP = m.Transponder;
            break;
        }
    if (!RefTP)
        RefTP = members[0].Transponder;
    if (!RefTP)
        return false;
    const std::int32_t ref = RefTP->GetTPid();
    // Compared by id, so the reference never gets an entry against himself, even if he is listed
    // twice.
    for (const RyufTeamMember& m : members)
        if (m.Transponder && m.Transponder->GetTPid() != ref)
            RMSEList.emplace_back(m.Transponder, SignalDiff);
    return true;
}

double TyufTeamRMSE::RMSE(std::int32_t aTPid) const
{
    // The answer 0 is ambiguous: it also stands for an unknown id, for the reference himself and
    // for a member without samples.
    for (const TyufRMSEObject& o : RMSEList)
        if (o.TP->GetTPid() == aTPid)
            return o.RMSE();
    return 0;
}

void TyufTeamRMSEPosition::ProcessTimeFrame(std::int32_t t, TyufPlayDirection, bool, bool)
{
    if (!RefTP)
        return;
    // With the reference off the field the frame is lost for all members, while a member off the
    // field misses just his own sample.
    const RyufCalculatedPosition ref = RefTP->calcPosition(t);
    if (!ref.OnField)
        return;
    for (TyufRMSEObject& o : RMSEList) {
        const RyufCalculatedPosition p = o.TP->calcPosition(t);
        if (p.OnField)
            o.AddDiff(t, DistanceBetweenPos(ref, p));
    }
}

void TyufTeamRMSESpeed::ProcessTimeFrame(std::int32_t t, TyufPlayDirection, bool, bool)
{
    if (!RefTP)
        return;
    bool valid = false;
    const double ref = RefTP->calcSpeed(t, valid, 0);
    if (!valid)
        return;
    for (TyufRMSEObject& o : RMSEList) {
        bool ok = false;
        const double v = o.TP->calcSpeed(t, ok, 0);
        // Signed, and positive when the reference is faster. AddDiff squares it for the RMSE but
        // tests it as it is, so a signal opens when the member is slower by at least SignalDiff.
        if (ok)
            o.AddDiff(t, ref - v);
    }
}

// ---- the calculation ----------------------------------------------------------------------------------------

TyufGroupCalculation::TyufGroupCalculation(std::shared_ptr<IyufCalculationSource> aSource)
    : FSource(std::move(aSource))
{
    // Reads FSource and not aSource, which was moved from in the initializer list.
    FDtsID = FSource ? FSource->GetDtsID() : 0;
}

TyufGroupCalculation::TyufGroupCalculation(std::shared_ptr<IyufCalculationSource> aSource, IyufGroupData* aTeam,
                                           const IyufdbAnalyzeDef* anAnalyzeDef, std::int32_t aBeginInMS,
                                           std::int32_t anEndInMS, TyufCheckIsCanceled aCheckIsCanceled,
                                           std::vector<RyufGamePartInfo> aSumParts)
    : TyufGroupCalculation(std::move(aSource))
{
    FSumParts = std::move(aSumParts);
    FTeam = aTeam;
    // Copied here, because the parameter is still needed for the call of Init below, which takes
    // it over.
    FCheckIsCanceled = aCheckIsCanceled;
    FGroupID = aTeam ? aTeam->GetGroupID() : 0;
    FBeginTimeInMS = aBeginInMS;
    FEndTimeInMS = anEndInMS;
    // Without a definition Init does not run and no figure is built, but team, range and parts are
    // set all the same.
    if (anAnalyzeDef) {
        FAnalyseID = anAnalyzeDef->AnalysisThresholds().ID;
        takeLimits(*anAnalyzeDef);
        Init(aTeam, anAnalyzeDef, aBeginInMS, anEndInMS, std::move(aCheckIsCanceled));
    }
}

TyufGroupCalculation::~TyufGroupCalculation() = default;

void TyufGroupCalculation::setStale(std::int32_t& aField, std::int32_t v)
{
    // A changed value makes earlier results outdated; setting the same value again does not ask
    // for a new calculation.
    if (aField != v) {
        aField = v;
        FRecalculationNeeded = true;
    }
}

void TyufGroupCalculation::SetIds(std::int32_t anExerciseID, std::int32_t aPartID, std::int32_t aGroupID)
{
    FExerciseID = anExerciseID;
    FPartID = aPartID;
    FGroupID = aGroupID;
}

void TyufGroupCalculation::takeLimits(const IyufdbAnalyzeDef& anAnalyzeDef)
{
    const RyufAnalyzeDefTeamSettings s = anAnalyzeDef.TeamSettings();
    // No horizontal figure is built in CreateCalculationObjects; the two horizontal limits pass on
    // to the record in toRecord.
    FTeamHorzCompMinTimeMS = s.TeamHorzCompMinTimeMS;
    FTeamHorzCompMaxLengthMM = s.TeamHorzCompMaxLengthMM;
    SetTeamVertCompMaxLengthMM(s.TeamVertCompMaxLengthMM);
    SetTeamVertCompMinTimeMS(s.TeamVertCompMinTimeMS);
    FTeamCalcHorzCompactness = s.TeamCalcHorzCompactness;
    FTeamCalcVertCompactness = s.TeamCalcVertCompactness;
}

void TyufGroupCalculation::Init(IyufGroupData* aTeam, const IyufdbAnalyzeDef* anAnalyzeDef, std::int32_t aBeginInMS,
                                std::int32_t anEndInMS, TyufCheckIsCanceled aCheckIsCanceled)
{
    FCheckIsCanceled = std::move(aCheckIsCanceled);
    FTeam = aTeam;
    if (aTeam)
        FGroupID = aTeam->GetGroupID();
    SetBeginTimeInMS(aBeginInMS);
    SetEndTimeInMS(anEndInMS);
    FTimeInPossessionMS = FTimeOppPossessionMS = 0;
    if (anAnalyzeDef) {
        FAnalyseID = anAnalyzeDef->AnalysisThresholds().ID;
        takeLimits(*anAnalyzeDef);
    } else {
        FAnalyseID = 0;
    }
    // Has to come after the limits are taken and before the flag is read, since a newly built
    // figure can set FRecalculationNeeded. The figures are initialised just when the flag is set,
    // because doing so wipes their results.
    CreateCalculationObjects(anAnalyzeDef);
    if (FRecalculationNeeded)
        for (auto& o : FObjects)
            o->Init();
}

void TyufGroupCalculation::CreateCalculationObjects(const IyufdbAnalyzeDef* anAnalyzeDef)
{
    if (!anAnalyzeDef)
        return;
    const RyufAnalyzeDefTeamSettings s = anAnalyzeDef->TeamSettings();
    // The plain pointer has to be taken before the move, which leaves object empty. aStale says
    // whether the new figure, having no results yet, calls for a calculation.
    const auto add = [this](auto*& aRef, auto object, bool aStale) {
        aRef = object.get();
        FObjects.push_back(std::move(object));
        if (aStale)
            FRecalculationNeeded = true;
    };
    // A figure that exists already is kept, so repeated calls make no second one and figures
    // rebuilt by ReadFromStream stay in use. Figures the definition no longer wants are not
    // removed.
    if (s.TeamAvgArea && !FArea)
        add(FArea, std::make_unique<TyufTeamAvgArea>(this), true);
    if (s.TeamAvgWidth && !FWidth)
        add(FWidth, std::make_unique<TyufTeamAvgWidth>(this), true);
    if (s.TeamAvgLength && !FLength)
        add(FLength, std::make_unique<TyufTeamAvgLength>(this), true);
    if (s.TeamCalcVertCompactness && !FVerticalCompactness)
        add(FVerticalCompactness, std::make_unique<TyufTeamVerticalCompactness>(this), true);
    // The deviation figures have no place in the record, so they are missing after each
    // ReadFromStream. Passing true here would make stored results outdated as soon as Init adds
    // them again.
    if (s.TeamCalcRMSEPosition && !FRMSEPosition)
        add(FRMSEPosition, std::make_unique<TyufTeamRMSEPosition>(this, s.TeamRMSEPosDifSignalInM), false);
    if (s.TeamCalcRMSESpeed && !FRMSESpeed)
        add(FRMSESpeed, std::make_unique<TyufTeamRMSESpeed>(this, s.TeamRMSESpeedDifSignalInMS), false);
}

std::vector<RyufTeamMember> TyufGroupCalculation::Members() const
{
    if (!FTeam)
        return {};
    // A function set in FMembers takes the place of the group's own member list.
    if (FMembers)
        return FMembers(*FTeam);
    std::vector<RyufTeamMember> out;
    // Empty member slots are left out. The transponder is passed on untested, so users of the list
    // check it themselves, as TyufTeamRMSE::Init does.
    if (TyufGroup* g = FTeam->GetGroupObject())
        for (std::int32_t i = 0; i < g->getMemberCount(); ++i)
            if (TyufGroupMember* m = g->GetMember(i))
                out.push_back({m->SetupPosition(), m->GetTransponder()});
    return out;
}

void TyufGroupCalculation::stepRange(std::int32_t aBegin, std::int32_t anEnd, bool& aLastResult)
{
    // The start is moved to the nearest multiple of the frame length, halves to the even multiple:
    // with 100 ms frames 1234 and 1250 both give 1200. The first frame can therefore lie before
    // aBegin.
    std::int64_t t = std::int64_t{FTimeFrame} *
                     static_cast<std::int64_t>(std::nearbyint(static_cast<double>(aBegin) / FTimeFrame));
    // The end is exclusive, and the 64-bit counter cannot overflow when the end lies near the
    // 32-bit limit. A failed frame ends the loop with aLastResult false, while a cancel ends it
    // and leaves aLastResult as it was.
    for (; t < anEnd && aLastResult && !IsCanceled(); t += FTimeFrame)
        aLastResult = ProcessTimeFrame(static_cast<std::int32_t>(t));
}

bool TyufGroupCalculation::Execute(std::int32_t aTimeFrame)
{
    if (!FRecalculationNeeded)
        return true;
    // A frame length of 0 would divide by zero in stepRange, and with a negative one the time
    // would run away from the end.
    if (!FTeam || aTimeFrame <= 0)
        return false;
    FTimeFrame = aTimeFrame;
    bool result = true;
    // When parts are given, the begin and end of the calculation play no role in the stepping. The
    // parts share one result, so after a failed frame the remaining ones are passed over.
    if (!FSumParts.empty()) {
        for (const RyufGamePartInfo& part : FSumParts)
            stepRange(part.BeginTimeInMS, part.EndTimeInMS, result);
    } else {
        stepRange(FBeginTimeInMS, FEndTimeInMS, result);
    }
    // Runs after a failed frame or a cancel too, so the figures are closed in those cases as well.
    Finalize();
    return result;
}

bool TyufGroupCalculation::ProcessTimeFrame(std::int32_t t)
{
    try {
        const TyufPlayDirection direction = FTeam->CurrentPlayDirection(t);
        // For other data sources these defaults stand: the ball counts as alive and the team as in
        // possession, so the whole time goes to FTimeInPossessionMS.
        bool alive = true;
        bool possession = true;
        if (FSource && FSource->DataSource() == dscTracab) {
            alive = FSource->BallAliveExtern(t) != 0;
            possession = FSource->BallPossTeamExtern(t) == FTeam->GetGroupID();
        }
        // Each live frame adds its full length to one side, so the two times together give the
        // live time stepped through.
        if (alive) {
            if (possession)
                FTimeInPossessionMS += FTimeFrame;
            else
                FTimeOppPossessionMS += FTimeFrame;
        }
        for (auto& o : FObjects)
            o->ProcessTimeFrame(t, direction, possession, alive);
        return true;
    } catch (const std::exception& e) {
        // An error is reported and turned into false, which stops stepRange. Possession times and
        // figures earlier in FObjects may already have taken in this frame.
        silentCrashReport(QStringLiteral("TyufGroupCalculation.ProcessTimeFrame: group %1 at %2 ms: %3")
                            .arg(FGroupID)
                            .arg(t)
                            .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        silentCrashReport(
          QStringLiteral("TyufGroupCalculation.ProcessTimeFrame: group %1 at %2 ms: unknown error").arg(FGroupID).arg(t));
    }
    return false;
}

void TyufGroupCalculation::Finalize()
{
    for (auto& o : FObjects)
        o->Finalize();
}

// ---- the record -----------------------------------------------------------------------------------------------
// The layout is the group record's (TyufStoredGroupCalculation): one reader and writer of it.

namespace {

TyufStoredGroupCalculation::Section toSection(const TyufTeamAverage& a)
{
    // Filled by position, so the order must follow the members of Section: total and divider in
    // possession, then the same pair for the opponent.
    return {a.TotalPossession, a.DeviderPossession, a.TotalOpponent, a.DeviderOpponent};
}

void fromSection(TyufTeamAverage& a, const TyufStoredGroupCalculation::Section& s)
{
    a.TotalPossession = s.TotalPossession;
    a.DeviderPossession = s.DeviderPossession;
    a.TotalOpponent = s.TotalOpponent;
    a.DeviderOpponent = s.DeviderOpponent;
}

} // namespace

TyufStoredGroupCalculation TyufGroupCalculation::toRecord() const
{
    // The deviation figures and a vertical item that is still open do not enter the record.
    TyufStoredGroupCalculation rec;
    rec.GroupID = FGroupID;
    rec.BeginTimeInMS = FBeginTimeInMS;
    rec.EndTimeInMS = FEndTimeInMS;
    rec.TimeInPossessionMS = FTimeInPossessionMS;
    rec.TimeOppPossessionMS = FTimeOppPossessionMS;
    rec.DtsID = FDtsID;
    rec.AnalyseID = FAnalyseID;
    rec.ExerciseID = FExerciseID;
    rec.PartID = FPartID;
    rec.TeamHorzCompMinTimeMS = FTeamHorzCompMinTimeMS;
    rec.TeamVertCompMaxLengthMM = FTeamVertCompMaxLengthMM;
    rec.TeamHorzCompMaxLengthMM = FTeamHorzCompMaxLengthMM;
    rec.TeamVertCompMinTimeMS = FTeamVertCompMinTimeMS;
    // Sets the flag and tests it in one step, so a section is filled just when its flag is true.
    if ((rec.HasArea = FArea != nullptr))
        rec.Area = toSection(*FArea);
    if ((rec.HasLength = FLength != nullptr))
        rec.Length = toSection(*FLength);
    if ((rec.HasWidth = FWidth != nullptr))
        rec.Width = toSection(*FWidth);
    if ((rec.HasVertical = FVerticalCompactness != nullptr)) {
        rec.VerticalCompactness.MaxLengthM = FVerticalCompactness->MaxLengthM;
        rec.VerticalCompactness.MinDuration = FVerticalCompactness->MinDuration;
        // Filled by position, with the end time before the begin time. ReadFromStream lists the
        // values in the same order, and a change here has to be made there too.
        for (const TyufTeamVerticalCompItem& it : FVerticalCompactness->Items)
            rec.VerticalCompactness.Items.push_back({it.PlayerMax, it.MaxLengthM, it.EndTimeMS, it.BeginTimeMS,
                                                     it.MaxDistPlayerM, it.MaxDistPlayerTimeMS, it.MaxLengthTime});
    }
    rec.RecalculationNeeded = FRecalculationNeeded;
    return rec;
}

void TyufGroupCalculation::writeToStream(BinaryWriter& w) const { toRecord().writeToStream(w); }

void TyufGroupCalculation::clearFigures()
{
    // These pointers lead into FObjects, so they are reset together with it. A pointer for a new
    // figure needs its line here, or it would be left dangling.
    FArea = nullptr;
    FWidth = nullptr;
    FLength = nullptr;
    FVerticalCompactness = nullptr;
    FRMSEPosition = nullptr;
    FRMSESpeed = nullptr;
    FObjects.clear();
}

void TyufGroupCalculation::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    // Read whole first: a cut record raises and leaves the calculation as it was.
    TyufStoredGroupCalculation rec = toRecord();
    // rec starts from the present state, so a field the read leaves alone keeps its present value.
    rec.ReadFromStream(r, aVersion);

    clearFigures();
    FGroupID = rec.GroupID;
    // The team is looked up by the stored id. Without a source it is null, and Execute then
    // returns false if a calculation is needed.
    FTeam = FSource ? FSource->GroupByID(FGroupID) : nullptr;
    FBeginTimeInMS = rec.BeginTimeInMS;
    FEndTimeInMS = rec.EndTimeInMS;
    FTimeInPossessionMS = rec.TimeInPossessionMS;
    FTimeOppPossessionMS = rec.TimeOppPossessionMS;
    FDtsID = rec.DtsID;
    FAnalyseID = rec.AnalyseID;
    FExerciseID = rec.ExerciseID;
    FPartID = rec.PartID;
    FTeamHorzCompMinTimeMS = rec.TeamHorzCompMinTimeMS;
    FTeamVertCompMaxLengthMM = rec.TeamVertCompMaxLengthMM;
    FTeamHorzCompMaxLengthMM = rec.TeamHorzCompMaxLengthMM;
    FTeamVertCompMinTimeMS = rec.TeamVertCompMinTimeMS;
    // Works like add in CreateCalculationObjects, but fills the figure from the record and does
    // not mark the calculation as outdated.
    const auto section = [this](auto*& aRef, auto object, const TyufStoredGroupCalculation::Section& s) {
        fromSection(*object, s);
        aRef = object.get();
        FObjects.push_back(std::move(object));
    };
    if (rec.HasArea)
        section(FArea, std::make_unique<TyufTeamAvgArea>(this), rec.Area);
    if (rec.HasLength)
        section(FLength, std::make_unique<TyufTeamAvgLength>(this), rec.Length);
    if (rec.HasWidth)
        section(FWidth, std::make_unique<TyufTeamAvgWidth>(this), rec.Width);
    if (rec.HasVertical) {
        // Filled through v while it still owns the object; FVerticalCompactness gets its address
        // before ownership passes to FObjects.
        auto v = std::make_unique<TyufTeamVerticalCompactness>(this);
        v->MaxLengthM = rec.VerticalCompactness.MaxLengthM;
        v->MinDuration = rec.VerticalCompactness.MinDuration;
        for (const auto& it : rec.VerticalCompactness.Items)
            v->Items.push_back({it.PlayerMax, it.MaxLengthM, it.EndTimeMS, it.BeginTimeMS, it.MaxDistPlayerM,
                                it.MaxDistPlayerTimeMS, it.MaxLengthTime});
        FVerticalCompactness = v.get();
        FObjects.push_back(std::move(v));
    }
    // A record older than cGroupVersionWithCalculation is marked for recalculation, whatever rec
    // holds. This comes last, so nothing done above can change the flag afterwards.
    FRecalculationNeeded = aVersion >= cGroupVersionWithCalculation ? rec.RecalculationNeeded : true;
}

} // namespace yuf
