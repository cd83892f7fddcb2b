/*
 * Walks through one game in fixed time steps, finds the player nearest the ball and turns each
 * change of holder into events, passes and possession frames. Prepare saves and changes the
 * position settings and removes old results, Run does the loop, and Finish puts the settings back.
 * Within Run a spell first lives in FCandidate; only when CalcPossessionPlayer accepts it does
 * DoPossessionChanged write it and FLastPlayerPossession take it over, so output lags one change
 * behind. SetTeamPossession joins player spells into team spells, while the near-ball episodes run
 * beside this on their own state. AnalyseOptaEvents skips the loop and feeds the same team logic
 * from touches in an event feed.
 */
#include "analysis/possession/BallPossession.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/Event.h"
#include "model/dataset/Game.h"
#include "model/group/Group.h"
#include "model/transponder/TransponderData.h"
#include "model/transponder/TransponderTypes.h"
#include "shared/geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yuf {

namespace {

constexpr double cMaxAngleChange = 0.3490658503988659; // 20 degrees
// Serves twice: as the longest span of a transition event, and as the spell length beyond which
// one is written even before the third player spell.
constexpr std::int32_t cMaxTransitionMS = 4000;

// Missing coordinates are recognised by size; the margin of 1 avoids comparing doubles for
// equality with the marker.
bool valid(const RyufCalculatedPosition& p) { return p.XinM < cNoPositionInM - 1 && p.YinM < cNoPositionInM - 1; }

// The smaller angle between two directions (0 .. pi).
double angleBetween(double a, double b)
{
    // The plain difference can run the long way round: 350 and 10 degrees differ by 340, and the
    // min with 360 - 340 gives the wanted 20.
    double d = std::fmod(std::fabs(a - b), 2 * std::numbers::pi);
    return std::min(d, 2 * std::numbers::pi - d);
}

} // namespace

// 0 stands for "nobody" throughout the analysis, in FHolder as well as in event targets.
std::int32_t TyufPossessionData::TransponderID() const { return Transponder ? Transponder->TPid() : 0; }

bool TyufTeamPossession::PlayerInTeam(std::int32_t aTransponderID) const
{
    // IDs above 103 are never members here, whatever the team's set holds. Without a team the
    // answer is false, so an unassigned spell matches no player.
    return Team && aTransponderID <= 103 && Team->MemberSet().contains(aTransponderID);
}

// One player's current episode close to the ball. The position is that of the episode's first
// step, while the end time moves on with every near step.
struct TyufBallPossesion::NearBall {
    TyufTransponderData* Transponder = nullptr;
    std::int32_t BallNearStartInMS = 0; // 0: no episode
    double NearBallXinM = 0;
    double NearBallYinM = 0;
    std::int32_t BallNearEndInMS = 0;
};

TyufBallPossesion::TyufBallPossesion(TyufGame& aGame) : FGame(aGame), FDataSet(*aGame.Dataset())
{
    // With fewer than two teams both pointers stay null, and no spell is then taken for the home
    // side.
    if (FGame.GetTeamCount() >= 2) {
        FHomeTeam = FGame.GetTeam(0);
        FVisitors = FGame.GetTeam(1);
    }
    if (FGame.BallID() != 0)
        FBall = FDataSet.GetTransponderByTP(FGame.BallID());
    // Falls back to the first transponder with the ball role. FBall may still be null afterwards,
    // which Prepare checks before anything uses it.
    if (!FBall) {
        TyufDatasetReadGuard g(FDataSet.Lock());
        for (std::int32_t i = 0; i < FDataSet.getTransponderCount(); ++i)
            if (TyufTransponderData* tp = FDataSet.getTransponder(i); tp && tp->Role() == roleBall) {
                FBall = tp;
                break;
            }
    }
}

// Covers a caller that prepared but never finished; after a regular Finish this does nothing.
TyufBallPossesion::~TyufBallPossesion() { Finish(); }

TyufTransponderData* TyufBallPossesion::TransponderByTP(std::int32_t aTPID) const
{
    return FDataSet.GetTransponderByTP(aTPID);
}

std::int32_t TyufBallPossesion::teamIdOf(std::int32_t aTransponderID) const
{
    TyufGroup* team = FGame.GetTeamByMember(aTransponderID);
    return team ? team->ID() : 0;
}

RyufCalculatedPosition TyufBallPossesion::ballPosition(std::int32_t t) const { return FBall->calcPosition(t); }

RyufCalculatedPosition TyufBallPossesion::averagedPosition(TyufTransponderData& aTransponder, std::int32_t t)
{
    RyufCalculatedPosition p;
    // Turns the failure result into a missing position, so that callers need only one test,
    // valid().
    if (!aTransponder.calcPositionByWeightedAverage(t, p))
        return RyufCalculatedPosition::Missing(aTransponder.TPid());
    return p;
}

double TyufBallPossesion::ballSpeed(std::int32_t t) const { return FBall->calcSpeed2(t, 50); }

// ---- set-up and restore -----------------------------------------------------------------------------

bool TyufBallPossesion::Prepare()
{
    if (!FBall) {
        FDataSet.LogMessage(QStringLiteral("Ball possession: the game has no ball"));
        return false;
    }
    if (FDataSet.Recording()) {
        FDataSet.LogMessage(QStringLiteral("Ball possession: not analysed while the session records"));
        return false;
    }
    FCanceled = false;
    // The settings must be read before the first setter below, or Finish would give back the
    // analysis values. FPrepared marks that the saved values are real.
    FDatasetSensitivity = FDataSet.PositionSensitivity();
    FDatasetAlgorithm = FDataSet.PositionAlgorithm();
    FBallSensitivity = FBall->PositionSensitivity();
    FBallAlgorithm = FBall->PositionAlgorithm();
    FPrepared = true;

    // The order matters: the ball's indexes are rebuilt while sensitivity 85 is in force, and only
    // then is it lowered to 10 for the position reads of the loop.
    FBall->SetPositionSensitivity(85);
    FBall->SetPositionAlgorithm(posWeightedAverage);
    FBall->rebuildIndexes(false);
    FBall->SetPositionSensitivity(10);
    FDataSet.SetPositionSensitivity(10);

    FDataSet.InitPlayerWithBallData(FGame);
    const std::int32_t begin = FGame.BeginTimeInMS();
    const std::int32_t end = FGame.EndTimeInMS();
    // The events are collected first and deleted once the read guard is gone, since deleting
    // inside the loop would change the list that is being indexed. Generated events starting
    // outside the game's range, whose two ends both count as inside, are kept.
    std::vector<TyufEvent*> old;
    {
        TyufDatasetReadGuard g(FDataSet.Lock());
        for (std::int32_t i = 0; i < FDataSet.GetEventCount(); ++i) {
            TyufEvent* e = FDataSet.GetEvent(i);
            if (e->EventSource() == eveGenerated && e->TimeStart() >= begin && e->TimeStart() <= end)
                old.push_back(e);
        }
    }
    for (TyufEvent* e : old)
        FDataSet.deleteEvent(e);
    FGame.PassesClear();
    return true;
}

void TyufBallPossesion::Finish()
{
    // Makes repeated calls harmless and keeps the never-filled saved settings from being applied
    // when Prepare did not run.
    if (!FPrepared)
        return;
    FPrepared = false;
    FDataSet.SetPositionSensitivity(FDatasetSensitivity);
    FDataSet.SetPositionAlgorithm(FDatasetAlgorithm);
    FBall->SetPositionSensitivity(FBallSensitivity);
    FBall->SetPositionAlgorithm(FBallAlgorithm);
    // The indexes still reflect the analysis settings, so they are rebuilt after the ball's own
    // settings are back.
    FBall->rebuildIndexes(false);
}

void TyufBallPossesion::Analyse()
{
    if (!Prepare())
        return;
    // A destructor does the clean-up so that the settings return even if Run leaves by an
    // exception.
    struct Restore {
        TyufBallPossesion& bp;
        ~Restore() { bp.Finish(); }
    } restore{*this};
    Run();
}

// ---- helpers --------------------------------------------------------------------------------------------------

bool TyufBallPossesion::CalcClosesPlayer(std::int32_t t, RyufCalculatedPosition& aClosest, double aMaxDistance)
{
    aClosest.Clear();
    const RyufCalculatedPosition b = averagedPosition(*FBall, t);
    if (!valid(b))
        return false;
    // The limit doubles as the first best value and the test is strict: a player at exactly
    // aMaxDistance is not found, and of two equally near players the first one stays.
    double best = aMaxDistance;
    for (std::int32_t k = 0; k < FGame.GetTeamCount(); ++k) {
        TyufGroup* team = FGame.GetTeam(k);
        if (!team)
            continue;
        for (std::int32_t m = 0; m < team->getMemberCount(); ++m) {
            TyufTransponderData* tp = team->GetMember(m)->GetTransponder();
            // Were the ball listed as a team member, it would win at distance 0.
            if (!tp || tp == FBall)
                continue;
            RyufCalculatedPosition p = averagedPosition(*tp, t);
            if (!valid(p))
                continue;
            const double d = DistanceBetweenPos(b, p);
            if (d < best) {
                best = d;
                aClosest = p;
                aClosest.TransponderID = tp->TPid();
                aClosest.Angle = d;
            }
        }
    }
    return aClosest.TransponderID != 0;
}

// Any one sign of influence on the ball is enough: it was carried over 5 m, its speed changed, its
// direction turned, or it was slowed down on arrival. A player whom the ball merely passes shows
// none of these and is dropped.
bool TyufBallPossesion::CalcPossessionPlayer(const TyufPossessionData& P, std::int32_t aNextStartInMS)
{
    if (!P.IsAssigned())
        return false;
    if (DistanceBetweenPos(P.BallPosReceived, P.BallPosSend) > 5)
        return true;
    const double vSend = ballSpeed(P.BallSendTimeInMS);
    if (std::fabs(ballSpeed(P.BallReceivedTimeInMS) - vSend) > 4.5)
        return true;
    // The two outer points lie up to 400 ms away but must not reach into a neighbouring spell. For
    // a ball sent at 10000 with the next player starting at 10150, the outgoing direction is
    // measured to 10150, not 10400.
    const RyufCalculatedPosition in =
      ballPosition(std::max(FLastPlayerPossession.BallSendTimeInMS, P.BallReceivedTimeInMS - 400));
    const RyufCalculatedPosition out = ballPosition(std::min(P.BallSendTimeInMS + 400, aNextStartInMS));
    // A turn counts only when the ball leaves faster than 1, because the direction of a nearly
    // resting ball is mostly noise.
    if (angleBetween(AngleOfLineBetweenPoints(in, P.BallPosReceived), AngleOfLineBetweenPoints(P.BallPosSend, out)) >
          cMaxAngleChange &&
        vSend > 1)
        return true;
    // Catches a ball that was taken down and held: a speed of 8 shortly before reception and 3
    // shortly after is a drop of 5, above the 4.5 needed.
    if (P.BallSendTimeInMS - P.BallReceivedTimeInMS > 1000 &&
        ballSpeed(P.BallReceivedTimeInMS - 200) - ballSpeed(P.BallReceivedTimeInMS + 200) > 4.5)
        return true;
    // A spell of a single step has identical start and end values, so distance and speed cannot
    // speak for it; it is accepted as a one-touch contact.
    return P.BallReceivedTimeInMS == P.BallSendTimeInMS;
}

TyufEvent* TyufBallPossesion::addEvent(const char* aText, TyufEventKind aKind, std::int32_t aStart,
                                       std::int32_t anEnd, std::int32_t anAthlete, std::int32_t aTarget,
                                       const RyufCalculatedPosition& aPos, bool anIds)
{
    TyufEvent* e = FDataSet.AddEvent(eveGenerated, aStart, anEnd, anAthlete, aTarget, QString::fromLatin1(aText),
                                     aPos.XinM, aPos.YinM, aKind);
    // Near-ball events pass false and stay without team, exercise and part IDs.
    if (!anIds)
        return e;
    TyufGroup* team = FGame.GetTeamByMember(anAthlete);
    TyufGamePart* part = FGame.GetPartByTime(aStart);
    TyufDatasetWriteGuard g(FDataSet.Lock()); // readers on other threads see whole events
    if (team)
        e->SetTeamID(team->ID());
    e->SetExerciseID(FGame.GetGameID());
    if (part)
        e->SetPartID(part->ID());
    return e;
}

void TyufBallPossesion::setEndPosition(TyufEvent* e, const RyufCalculatedPosition& aPos)
{
    TyufDatasetWriteGuard g(FDataSet.Lock());
    e->SetEndXinM(aPos.XinM);
    e->SetEndYinM(aPos.YinM);
}

// ---- the analysis from positions -----------------------------------------------------------------------

void TyufBallPossesion::Run(const TyufPossessionProgress& aProgress)
{
    if (!FPrepared)
        return;
    // Loop state is cleared here rather than in Prepare, so nothing from an earlier run leaks into
    // the first change of holder.
    FCandidate.Reset();
    FLastPlayerPossession.Reset();
    FHolder = 0;
    FTeamPossession.Reset();
    FBallData.Reset();
    FNearBall.clear();
    for (std::int32_t k = 0; k < FGame.GetTeamCount(); ++k)
        if (TyufGroup* team = FGame.GetTeam(k))
            for (std::int32_t m = 0; m < team->getMemberCount(); ++m)
                if (TyufTransponderData* tp = team->GetMember(m)->GetTransponder()) {
                    FNearBall.push_back(std::make_unique<NearBall>());
                    FNearBall.back()->Transponder = tp;
                }

    // At least 1, because f is a divisor below and also the step that moves the loop forward.
    FFrame = std::max(1, FDataSet.BallPossesionTimeFrame());
    const std::int32_t f = FFrame;
    const std::int32_t begin = FGame.BeginTimeInMS();
    const std::int32_t end = FGame.EndTimeInMS();
    // The total for aProgress is a number of steps: a game of 60000 ms with f = 10 gives 6000.
    const std::int64_t size = std::max(0, end - begin) / f;
    // Aligned down to a multiple of the step, so a game beginning at 12345 with f = 10 is read
    // from 12340.
    std::int32_t t = (begin / f) * f;
    FLastBallSeen = t;
    // Once per second of game time, also when a restart jumped over the second's first step.
    const std::int32_t second = f * 100;
    std::int64_t nextReport = t;
    while (t < end && !FCanceled.load(std::memory_order_relaxed)) {
        if (aProgress && t >= nextReport) {
            aProgress((t - begin) / f, size);
            // Jumps to the next multiple of second above t: from 3400 with 1000 it is 4000. The
            // 64-bit type keeps the product from overflowing near the end of the 32-bit range.
            nextReport = (std::int64_t{t} / second + 1) * second;
        }
        RyufCalculatedPosition b = averagedPosition(*FBall, t);
        // While the ball has no position nothing changes hands, and FLastBallSeen stays behind so
        // that the gap can be noticed later.
        if (valid(b)) {
            nearBallStep(t, b);
            if (FHolder != 0) {
                TyufTransponderData* h = TransponderByTP(FHolder);
                const RyufCalculatedPosition hp = h ? averagedPosition(*h, t) : RyufCalculatedPosition::Missing();
                // A holder whose own position is missing keeps the ball, but the spell's end is
                // not moved forward for that step.
                if (valid(hp)) {
                    if (DistanceBetweenPos(b, hp) < cHoldDistanceM) {
                        FCandidate.BallSendTimeInMS = t;
                        FCandidate.BallPosSend = b;
                    } else {
                        // Only the holder is dropped. FCandidate stays, so the same player can
                        // take up the spell again.
                        FHolder = 0;
                    }
                }
            }
            RyufCalculatedPosition c;
            if (FHolder == 0 && CalcClosesPlayer(t, c, cHoldDistanceM)) {
                // The ball came back to the same player with nobody else in between, as in a
                // dribble. Received at 1000, lost at 1500 and regained at 1700 remains one spell
                // that began at 1000.
                if (c.TransponderID == FCandidate.TransponderID()) {
                    FHolder = c.TransponderID;
                    FCandidate.BallSendTimeInMS = t;
                    FCandidate.BallPosSend = b;
                } else {
                    changePlayerWithBall(c, t, b);
                }
            }
            // Stops matter only for a free ball after an accepted possession, since they decide
            // where that player's pass ended.
            if (FHolder == 0 && FLastPlayerPossession.IsAssigned()) {
                const double v = ballSpeed(t);
                if (FBallData.TimeNotMovingInMS == -1) {
                    if (v < 1) {
                        FBallData.TimeNotMovingInMS = t;
                        // PosLastMove is fixed at the first slow step and becomes the pass's end
                        // point; PosStartMove follows the ball for as long as it rests.
                        FBallData.PosLastMove = b;
                        FBallData.PosStartMove = b;
                        FBallData.TimeLastNotMoving = t;
                        FBallData.TimeMovingAgainInMS = -1;
                    }
                } else if (v < 1) {
                    FBallData.PosStartMove = b;
                    FBallData.TimeLastNotMoving = t;
                } else if (FBallData.TimeMovingAgainInMS == -1) {
                    // First fast step after a stop. Setting this time also means the look-ahead
                    // below happens once per stop.
                    FBallData.TimeMovingAgainInMS = t;
                    // Looks 400 ms ahead, and with a wider radius than for holding, for the player
                    // who restarted the ball. If the ball moves at 20000 and someone is within 3 m
                    // at 20400, the loop carries on from 20400.
                    if (CalcClosesPlayer(t + 400, c, cRestartDistanceM)) {
                        t += 400;
                        b = averagedPosition(*FBall, t);
                        // The ball was seen all along: the steps skipped on purpose are no gap
                        // that would move the stop to the restart.
                        FLastBallSeen = t - f;
                        if (c.TransponderID == FCandidate.TransponderID()) {
                            FCandidate.BallSendTimeInMS = t;
                            FCandidate.BallPosSend = b;
                            FHolder = c.TransponderID;
                        } else {
                            changePlayerWithBall(c, t, b);
                        }
                    }
                }
            }
            FLastBallSeen = t;
        }
        t += f;
    }
    // Closes what is still open, also after Cancel. An accepted candidate is written like any
    // other change; otherwise the last accepted player's pass ends at t without a receiver.
    if (CalcPossessionPlayer(FCandidate, t))
        DoPossessionChanged(FLastPlayerPossession, FCandidate);
    else
        DoPossessionChanged(FLastPlayerPossession, t);
    nearBallEnd();
    if (aProgress)
        aProgress(size, size);
}

// Judges the outgoing candidate, then starts a new one for the player in c. A rejected candidate
// leaves no trace: if A plays the ball, it brushes B and reaches C, FLastPlayerPossession is still
// A and the pass runs from A to C.
void TyufBallPossesion::changePlayerWithBall(const RyufCalculatedPosition& c, std::int32_t t,
                                             const RyufCalculatedPosition& b)
{
    if (CalcPossessionPlayer(FCandidate, t)) {
        // In an unbroken run FLastBallSeen is exactly one step before t. Anything older means the
        // ball was out of sight, which is recorded as a stop from the last sighting until t.
        if (FLastBallSeen + FFrame < t) {
            FBallData.TimeNotMovingInMS = FLastBallSeen;
            FBallData.TimeMovingAgainInMS = t;
        }
        // Must come before the assignment below: while events are written, FLastPlayerPossession
        // still has to name the sender, who is also the last player of a team spell that closes
        // now.
        DoPossessionChanged(FLastPlayerPossession, FCandidate);
        FLastPlayerPossession = FCandidate;
    }
    FCandidate.Reset();
    FHolder = c.TransponderID;
    FCandidate.Transponder = TransponderByTP(c.TransponderID);
    // A new spell starts as a single instant; the loop then pushes its send time and position
    // forward.
    FCandidate.BallReceivedTimeInMS = FCandidate.BallSendTimeInMS = t;
    FCandidate.BallPosReceived = FCandidate.BallPosSend = b;
}

void TyufBallPossesion::DoPossessionChanged(const TyufPossessionData& A, std::int32_t aTimeInMS)
{
    // An unassigned receiver that carries only the time makes the other overload write the pass
    // and close the team spell.
    TyufPossessionData none;
    none.BallReceivedTimeInMS = aTimeInMS;
    none.BallPosReceived = RyufCalculatedPosition{};
    none.BallPosSend = RyufCalculatedPosition{};
    DoPossessionChanged(A, none);
}

void TyufBallPossesion::DoPossessionChanged(const TyufPossessionData& A, const TyufPossessionData& B)
{
    std::int32_t receivingTeam = 0;
    if (B.IsAssigned()) {
        receivingTeam = teamIdOf(B.TransponderID());
    } else if (A.IsAssigned()) {
        // Without a next player the ball is credited to the sender's opponents.
        TyufGroup* opponent = FGame.GetOpponentTeam(FGame.GetTeamByMember(A.TransponderID()));
        receivingTeam = opponent ? opponent->ID() : 0;
    }
    if (A.IsAssigned()) {
        // A ball that came to rest ends the pass there, with no receiver. Kicked at 1000, at rest
        // from 3000 and picked up at 9000, the pass lasts from 1000 to 3000.
        const bool stopped = FBallData.TimeNotMovingInMS >= 0;
        const std::int32_t receiver = stopped ? 0 : B.TransponderID();
        const std::int32_t received = stopped ? FBallData.TimeNotMovingInMS : B.BallReceivedTimeInMS;
        const RyufCalculatedPosition& at = stopped ? FBallData.PosLastMove : B.BallPosReceived;
        TyufEvent* pass =
          addEvent("[Pass]", evkPass, A.BallSendTimeInMS, received, A.TransponderID(), receiver, A.BallPosSend);
        setEndPosition(pass, at);
        FGame.PassAdd(A.BallSendTimeInMS, received, A.TransponderID(), A.BallPosSend.XinM, A.BallPosSend.YinM, receiver,
                      at.XinM, at.YinM, receivingTeam);
    }
    if (B.IsAssigned()) {
        if (FTeamPossession.IsAssigned()) {
            // FTeamPossession still describes the side before B, which is what tells a reception
            // from an interception; hence SetTeamPossession(B) may only follow afterwards. With no
            // open team spell neither event is written.
            if (FTeamPossession.PlayerInTeam(B.TransponderID()))
                addEvent("[Reception]", evkReception, B.BallReceivedTimeInMS, 0, B.TransponderID(),
                         FBallData.TimeMovingAgainInMS < 0 ? A.TransponderID() : 0, B.BallPosReceived);
            else
                addEvent("[Interception]", evkInterception, B.BallReceivedTimeInMS, 0, B.TransponderID(),
                         A.TransponderID(), B.BallPosReceived);
        }
        FDataSet.SetPlayerWithBall(B.BallReceivedTimeInMS, B.BallSendTimeInMS, B.TransponderID());
        SetTeamPossession(B);
        // Both limits must be exceeded: 1200 ms over 4 m is no run.
        if (B.BallSendTimeInMS - B.BallReceivedTimeInMS > 1000 &&
            DistanceBetweenPos(B.BallPosReceived, B.BallPosSend) > 5) {
            TyufEvent* run = addEvent("[Running with ball]", evkRunningWithball, B.BallReceivedTimeInMS,
                                      B.BallSendTimeInMS, B.TransponderID(), 0, B.BallPosReceived);
            setEndPosition(run, B.BallPosSend);
        }
    } else {
        SetTeamPossession(B);
    }
    // A stop belongs to one change only; left in place, it would cut short the next pass as well.
    FBallData.Reset();
}

void TyufBallPossesion::AddTransaction()
{
    const TyufTeamPossession& s = FTeamPossession;
    const bool home = s.Team && s.Team == FHomeTeam;
    // The label names the side that won the ball last, so a home spell gives A-H. The end is
    // capped: a spell from 10000 to 17000 yields a transition from 10000 to 14000.
    addEvent(home ? "[Transition A-H]" : "[Transition H-A]", home ? evkTransitionA2H : evkTransitionH2A,
             s.StartTimeInMS, std::min(s.EndTimeInMS, s.StartTimeInMS + cMaxTransitionMS), s.FirstPlayer.TransponderID(),
             0, s.FirstPlayer.BallPosReceived);
    FTeamPossession.TransactionEnded = true;
}

void TyufBallPossesion::SetTeamPossession(const TyufPossessionData& P)
{
    TyufTeamPossession& s = FTeamPossession;
    // A player of the team already in possession extends its spell. NumberPasses counts player
    // spells and starts at 1, so the third player spell triggers the transition event, or an
    // earlier one once the team has had the ball for over 4000 ms.
    if (P.IsAssigned() && s.PlayerInTeam(P.TransponderID())) {
        s.EndTimeInMS = P.BallSendTimeInMS;
        ++s.NumberPasses;
        if (!s.TransactionEnded && (s.NumberPasses >= 3 || s.EndTimeInMS - s.StartTimeInMS > cMaxTransitionMS))
            AddTransaction();
        return;
    }
    // Another team, or nobody, ends the open spell. One too short to have reached either limit
    // gets its transition here, so a closed spell has exactly one.
    if (s.IsAssigned()) {
        FDataSet.SetTeamWithBall(s.StartTimeInMS, s.EndTimeInMS, s.Team->ID());
        if (!s.TransactionEnded)
            AddTransaction();
        const bool home = s.Team == FHomeTeam;
        // The target is the last player of the spell. In the event-feed analysis
        // FLastPlayerPossession stays unassigned, so it is 0 there.
        addEvent(home ? "[BP Home]" : "[BP Away]", home ? evkBPH : evkBPA, s.StartTimeInMS, s.EndTimeInMS,
                 s.FirstPlayer.TransponderID(), FLastPlayerPossession.TransponderID(), RyufCalculatedPosition{});
    }
    s.Reset();
    // An unassigned P leaves no team in possession, and the next player opens a fresh spell
    // whatever the team.
    if (P.IsAssigned()) {
        s.StartTimeInMS = P.BallReceivedTimeInMS;
        s.Team = FGame.GetTeamByMember(P.TransponderID());
        s.FirstPlayer = P;
        s.NumberPasses = 1;
        s.EndTimeInMS = P.BallSendTimeInMS;
    }
}

// ---- near the ball ---------------------------------------------------------------------------------------

void TyufBallPossesion::nearBallStep(std::int32_t t, const RyufCalculatedPosition& b)
{
    for (auto& n : FNearBall) {
        const RyufCalculatedPosition p = n->Transponder->calcPosition(t);
        // A player without a position is treated as far away, so an episode can run out while the
        // signal is missing.
        const double d = valid(p) ? DistanceBetweenPos(b, p) : cNoPositionInM;
        if (d < cNearBallM) {
            if (n->BallNearStartInMS == 0) {
                n->BallNearStartInMS = t;
                n->NearBallXinM = p.XinM;
                n->NearBallYinM = p.YinM;
            }
            n->BallNearEndInMS = t;
            continue;
        }
        if (n->BallNearStartInMS == 0)
            continue;
        const std::int32_t length = n->BallNearEndInMS - n->BallNearStartInMS;
        // An episode closes only after more than 5000 ms away, which merges short absences. Near
        // from 10000 to 10600 and back at 14000 continues one episode; still away after 15600, it
        // is written as 10000 to 10600.
        if (t > n->BallNearEndInMS + 5000) {
            if (length > 200) {
                RyufCalculatedPosition at;
                at.XinM = n->NearBallXinM;
                at.YinM = n->NearBallYinM;
                addEvent("Near ball", evkNearball, n->BallNearStartInMS, n->BallNearEndInMS, n->Transponder->TPid(), 0,
                         at, false);
            }
            n->BallNearStartInMS = 0;
        } else if (t > n->BallNearEndInMS + 200 && length < 200) {
            n->BallNearStartInMS = 0;
        }
    }
}

void TyufBallPossesion::nearBallEnd()
{
    for (auto& n : FNearBall) {
        // The game may end before the 5000 ms have passed, so open episodes are written here under
        // the same minimum length.
        if (n->BallNearStartInMS != 0 && n->BallNearEndInMS - n->BallNearStartInMS > 200) {
            RyufCalculatedPosition at;
            at.XinM = n->NearBallXinM;
            at.YinM = n->NearBallYinM;
            addEvent("Near ball", evkNearball, n->BallNearStartInMS, n->BallNearEndInMS, n->Transponder->TPid(), 0, at,
                     false);
        }
        n->BallNearStartInMS = 0;
    }
    FNearBall.clear();
}

// ---- the analysis from the event feed ----------------------------------------------------------------------

void TyufBallPossesion::AnalyseOptaEvents()
{
    // A type in touches means the athlete had the ball, a type in ends closes the possession, and
    // the rest are skipped.
    static constexpr std::int32_t touches[] = {1, 2, 7, 8, 10, 11, 12, 13, 14, 15, 16, 44, 45, 49, 50, 61};
    static constexpr std::int32_t ends[] = {4, 5, 6, 30};
    const auto in = [](const auto& set, std::int32_t v) { return std::find(std::begin(set), std::end(set), v) != std::end(set); };

    FTeamPossession.Reset();
    struct Feed {
        std::int32_t type, start, athlete;
    };
    // Plain values are copied out so that the main loop can run without the read guard; it adds
    // events and takes the write guard itself. Unlike in Prepare, generated events are removed
    // whatever their time.
    std::vector<Feed> feed;
    std::vector<TyufEvent*> old;
    {
        TyufDatasetReadGuard g(FDataSet.Lock());
        for (std::int32_t i = 0; i < FDataSet.GetEventCount(); ++i) {
            TyufEvent* e = FDataSet.GetEvent(i);
            if (e->EventSource() == eveGenerated)
                old.push_back(e);
            else if (e->EventSource() == eveOpta)
                feed.push_back({e->EventType(), e->TimeStart(), e->AthleteID()});
        }
    }
    for (TyufEvent* e : old)
        FDataSet.deleteEvent(e);
    FLastPlayerPossession.Reset();

    std::int32_t lastTouch = 0;
    TyufEvent* lastPass = nullptr;
    for (const Feed& E : feed) {
        if (in(ends, E.type)) {
            // Forgetting the pass keeps the first touch after the interruption from becoming its
            // target.
            lastPass = nullptr;
            SetTeamPossession(TyufPossessionData{});
            continue;
        }
        if (!in(touches, E.type))
            continue;
        TyufTransponderData* T = TransponderByTP(E.athlete);
        if (!T)
            continue;
        std::int32_t r = E.start;
        std::int32_t u = E.start;
        // The feed gives only the moment of the touch, so the reception is searched backwards in
        // 100 ms steps to the previous touch. The walk does not stop at a far step. With the ball
        // near from 4500 to 5000 and no nearer time before, r ends at 4600. Without a ball, r
        // stays at the event's start.
        while (u > lastTouch) {
            if (FBall && DistanceBetweenPos(FBall->IndexPosition(u), T->IndexPosition(u)) < cHoldDistanceM)
                r = u + 100;
            u -= 100;
        }
        if (u <= 0)
            r = 0;
        lastTouch = E.start;
        const RyufCalculatedPosition q = T->IndexPosition(r);
        const RyufCalculatedPosition s = T->IndexPosition(E.start);
        if (E.start - r > 1000 && DistanceBetweenPos(q, s) > 5) {
            TyufEvent* run = addEvent("[Running with ball]", evkRunningWithball, r, E.start, T->TPid(), 0, q);
            setEndPosition(run, s);
        }
        // The previous touch's pass was added without target or end; this touch supplies both.
        if (lastPass) {
            const std::int32_t passer = lastPass->AthleteID();
            {
                TyufDatasetWriteGuard g(FDataSet.Lock());
                lastPass->setTargetID(T->TPid());
                lastPass->setTimeEnd(r);
                lastPass->SetEndXinM(q.XinM);
                lastPass->SetEndYinM(q.YinM);
            }
            if (FGame.InSameTeam(passer, T->TPid()))
                addEvent("[Reception]", evkReception, r, 0, T->TPid(), passer, q);
            else
                addEvent("[Interception]", evkInterception, r, 0, T->TPid(), passer, q);
        } else {
            addEvent("[Reception]", evkReception, r, 0, T->TPid(), 0, q);
        }
        // Every touch is entered as a pass from its start time, to be completed by the next touch
        // if no ending event comes first.
        lastPass = addEvent("[Pass]", evkPass, E.start, 0, T->TPid(), 0, s);
        FDataSet.SetPlayerWithBall(r, E.start, T->TPid());
        TyufPossessionData P;
        P.Transponder = T;
        P.BallReceivedTimeInMS = r;
        P.BallSendTimeInMS = E.start;
        P.BallPosReceived = q;
        P.BallPosSend = s;
        SetTeamPossession(P);
    }
}

} // namespace yuf
