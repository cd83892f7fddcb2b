/*
 * Keeps the state of a handball phase and of a pass and moves both to and from the session stream.
 * A phase is filled step by step: the begin time goes in first, then the first player, from whom
 * teams and half are derived, then CheckPass for each later ball holder. Pointers to players and
 * teams are stored as ids, with 0 for none, and looked up again in the dataset on reading. The
 * reader must take the fields in the writer's order.
 */
#include "model/dataset/HandballPhases.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/Game.h"
#include "model/dataset/SessionFile.h"

#include <QCoreApplication>

namespace yuf {

// ---- phases ---------------------------------------------------------------------------------------

std::size_t TyufHandballGamePhase::recordSize(std::int32_t v)
{
    if (v < cSessionFileVersionWithHandballPhases)
        return 0;
    // The 50 bytes are twelve int32 values plus one byte each for goal attempt and goal; with both
    // later times a record has 58.
    return 50 + (v >= cSessionFileVersionWithPhaseLastPossession ? 4 : 0) +
           (v >= cSessionFileVersionWithPhaseFirstPass ? 4 : 0);
}

TyufHandballGamePhase::TyufHandballGamePhase(TyufGame* aGame, std::int32_t anIndex)
    : FDataSet(aGame ? aGame->Dataset() : nullptr), FGame(aGame)
{
    Reset();
    // Must follow Reset, which sets the index to 0.
    FID = anIndex;
}

void TyufHandballGamePhase::Reset()
{
    FID = 0;
    FBeginTimeInMS = FEndTimeInMS = FGoalTimeInMS = FPasses = 0;
    FBallRegained = regUndecided;
    FFirstPlayerWithBall = FLastPlayerWithBall = nullptr;
    FAttackingTeam = FDefendingTeam = nullptr;
    FGamePhase = gmpNone;
    FGoalAttempt = gaNo;
    FGoal = false;
}

void TyufHandballGamePhase::SetFirstPlayerWithBall(TyufTransponderData* aPlayer)
{
    FFirstPlayerWithBall = aPlayer;
    // A null player clears only the first player; teams, half and pass counting stay as they were.
    if (!aPlayer)
        return;
    FAttackingTeam = FGame ? FGame->GetTeamByMember(aPlayer->TPid()) : nullptr;
    if (!FAttackingTeam)
        throw EyufGamePhaseError(QCoreApplication::translate("TyufHandballGamePhase", "Player %1 is not a member of a team")
                                     .arg(aPlayer->ToString(ttsNameAndTransponderID))
                                     .toStdString());
    // FGame cannot be null here, since without a game no attacking team is found and the throw
    // above is taken.
    FDefendingTeam = FGame->GetOpponentTeam(FAttackingTeam);
    FLastPlayer = aPlayer;
    // The position is looked up at the begin time, so that must be set before this call; a later
    // change of it does not update the half.
    const double x = aPlayer->calcPosition(FBeginTimeInMS).XinM;
    // The own half lies at negative x when playing left to right and at positive x otherwise. With
    // x = -5 the ball was won in the own half in the first case and in the opponent's in the
    // second; x = 0 counts as the opponent's half in both.
    if (FAttackingTeam->PlayDirection() == pldLeftToRight)
        FBallRegained = x < 0 ? regOwnHalf : regOppHalf;
    else
        FBallRegained = x > 0 ? regOwnHalf : regOppHalf;
}

void TyufHandballGamePhase::CheckPass(TyufTransponderData* aPlayer)
{
    // After first player A, the calls A, B, B, A count two passes: A to B and B to A. A null
    // player is skipped without forgetting the last holder.
    if (!aPlayer || aPlayer == FLastPlayer)
        return;
    ++FPasses;
    FLastPlayer = aPlayer;
}

void TyufHandballGamePhase::writeToStream(BinaryWriter& w) const
{
    const auto tpid = [](const TyufTransponderData* t) { return t ? t->TPid() : 0; };
    const auto groupID = [](const TyufGroup* g) { return g ? g->ID() : 0; };
    w.i32(FGame ? FGame->ID() : 0);
    w.i32(FID);
    w.i32(FBeginTimeInMS);
    // The two times added by later versions sit between older fields, not at the end, and are
    // written in every record.
    w.i32(FTimeFirstPass);
    w.i32(FEndTimeInMS);
    w.i32(FLastPossessionTimeInMS);
    w.i32(FGamePhase);
    w.i32(FBallRegained);
    w.i32(tpid(FFirstPlayerWithBall));
    w.i32(tpid(FLastPlayerWithBall));
    w.i32(groupID(FAttackingTeam));
    w.i32(groupID(FDefendingTeam));
    w.u8(FGoalAttempt);
    w.boolean(FGoal);
    w.i32(FGoalTimeInMS);
    w.i32(FPasses);
}

void TyufHandballGamePhase::readFromStream(BinaryReader& r, std::int32_t v)
{
    if (v < cSessionFileVersionWithHandballPhases)
        return;
    const auto player = [this](std::int32_t id) { return FDataSet && id != 0 ? FDataSet->GetTransponderByTP(id) : nullptr; };
    const auto team = [this](std::int32_t id) { return FDataSet && id != 0 ? FDataSet->getGroupByID(id) : nullptr; };
    // The last enumerator gives both the upper bound and the result type. The check comes before
    // the cast, so a value outside the enum throws instead of being stored.
    const auto enumValue = [](std::int32_t value, auto last, const char* what) {
        if (value < 0 || value > static_cast<std::int32_t>(last))
            throw EStreamError(std::string("Handball phase: unknown ") + what + " " + std::to_string(value));
        return static_cast<decltype(last)>(value);
    };
    r.i32(); // the game id: the phase belongs to the game reading it
    FID = r.i32();
    FBeginTimeInMS = r.i32();
    // An older record has no such field, so nothing may be consumed here or all later fields would
    // shift; the member keeps its value.
    if (v >= cSessionFileVersionWithPhaseFirstPass)
        FTimeFirstPass = r.i32();
    FEndTimeInMS = r.i32();
    if (v >= cSessionFileVersionWithPhaseLastPossession)
        FLastPossessionTimeInMS = r.i32();
    FGamePhase = enumValue(r.i32(), gmpRebound, "phase kind");
    FBallRegained = enumValue(r.i32(), regOppHalf, "half");
    FFirstPlayerWithBall = player(r.i32());
    FLastPlayerWithBall = player(r.i32());
    FAttackingTeam = team(r.i32());
    FDefendingTeam = team(r.i32());
    FGoalAttempt = enumValue(r.u8(), gaBlocked, "goal attempt");
    FGoal = r.boolean();
    FGoalTimeInMS = r.i32();
    FPasses = r.i32();
}

// ---- passes ---------------------------------------------------------------------------------------

void TyufPasses::writeToStream(BinaryWriter& w) const
{
    w.i32(TimeBeginInMS);
    w.i32(TimeEndInMS);
    w.i32(TPidSend);
    w.i32(TPidReceived);
    w.i32(TeamIdPossession);
    w.f64(PositionStart.XinM);
    w.f64(PositionStart.YinM);
    w.f64(PositionEnd.XinM);
    w.f64(PositionEnd.YinM);
}

void TyufPasses::readFromStream(BinaryReader& r, std::int32_t)
{
    // Five int32 values (20 bytes) and four doubles (32 bytes) make the 52 bytes asked for.
    r.need(cRecordSize, "pass");
    TimeBeginInMS = r.i32();
    TimeEndInMS = r.i32();
    TPidSend = r.i32();
    TPidReceived = r.i32();
    TeamIdPossession = r.i32();
    PositionStart.Clear();
    PositionStart.XinM = r.f64();
    PositionStart.YinM = r.f64();
    // The record holds each id once, so the position takes it from the field read above.
    PositionStart.TransponderID = TPidSend;
    PositionEnd.Clear();
    PositionEnd.XinM = r.f64();
    PositionEnd.YinM = r.f64();
    PositionEnd.TransponderID = TPidReceived;
}

} // namespace yuf
