/*
 * Finds which teammates a player could pass to at a given time, and answers related questions
 * about the player's team and nearest opponent. Pass options and the closest opponent both start
 * from the same match lookup, which yields the game, the player's team and the other team; both
 * give up unless all three are found. Each teammate is first filtered by role, offside, position
 * and distance, then tested against each opponent until one rules the pass out. The team lookups
 * search the dataset's games by membership instead. Nothing is cached between calls.
 */
#include "model/group/PassOptions.h"

#include "model/field/Field.h"
#include "model/group/Group.h"
#include "model/seams/DatasetServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/geometry/Geometry.h"

#include <cmath>

namespace yuf {

namespace {

IyufDatasetGroupServices* groupServices(TyufTransponderData& tp)
{
    return tp.DataSet() ? tp.DataSet()->GroupServices() : nullptr;
}

// The game and own team are set together; the opponent can still be null when the game has no
// second team.
struct Match {
    IyufGameServices* game = nullptr;
    TyufGroup* own = nullptr;
    TyufGroup* opponent = nullptr;
};

bool gameHasTeam(IyufGameServices& game, TyufGroup* team)
{
    const std::int32_t n = game.GetTeamCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (game.GetTeam(i) == team)
            return true;
    return false;
}

// The running match of the player: its first gtGame group that is a team of a game whose time
// holds t, and the first other team of that game.
Match findMatch(TyufTransponderData& tp, std::int32_t t)
{
    Match m;
    IyufDatasetGroupServices* ds = groupServices(tp);
    if (!ds)
        return m;
    // The player's group order decides before the dataset's game order when several matches hold
    // the time.
    for (std::int32_t g = 0; g < tp.getGroupCount(); ++g) {
        TyufGroup* group = tp.getGroup(g);
        if (!group || group->GroupType() != gtGame)
            continue;
        const std::int32_t games = ds->getGameCount();
        for (std::int32_t i = 0; i < games; ++i) {
            IyufGameServices* game = ds->getGame(i);
            if (!game || !gameHasTeam(*game, group))
                continue;
            // Both ends of the game count as inside.
            if (t < game->GetBeginTimeInMS() || t > game->GetEndTimeInMS())
                continue;
            m.game = game;
            m.own = group;
            const std::int32_t teams = game->GetTeamCount();
            for (std::int32_t k = 0; k < teams && !m.opponent; ++k)
                if (TyufGroup* team = game->GetTeam(k); team && team != group)
                    m.opponent = team;
            // Returns even without an opponent; later games are not tried.
            return m;
        }
    }
    return m;
}

// Corners in millimetres, used when the session has no field: 110 m by 74 m around the origin.
constexpr RyufFieldBox cDefaultMeasureBox{{-55000, 37000}, {55000, -37000}};

} // namespace

TyufGroup* getCurrentTeam(TyufTransponderData& tp, std::int32_t t)
{
    IyufDatasetGroupServices* ds = groupServices(tp);
    if (!ds)
        return nullptr;
    const std::int32_t games = ds->getGameCount();
    for (std::int32_t i = 0; i < games; ++i) {
        IyufGameServices* game = ds->getGame(i);
        if (!game || t < game->GetBeginTimeInMS() || t > game->GetEndTimeInMS())
            continue;
        // A running game without this player does not end the search. The group type is not
        // checked here, unlike in the match lookup.
        if (TyufGroup* team = game->GetTeamByMember(tp.TPid()))
            return team;
    }
    return nullptr;
}

// Returns 0 or 1 for a player of the first or another team, 3 or 4 for their goalkeepers, 2 for a
// referee, -1 for the ball and -2 when no team is found. Ball and referee are decided first, so
// they need neither dataset nor game.
std::int32_t GetTeamID(TyufTransponderData& tp, std::int32_t t)
{
    if (tp.Role() == roleBall)
        return -1;
    if (tp.Role() == roleReferee)
        return 2;
    IyufDatasetGroupServices* ds = groupServices(tp);
    IyufGameServices* game = ds ? ds->GameByTime(t) : nullptr;
    if (!game || game->GetTeamCount() == 0)
        return -2;
    TyufGroup* team = game->GetTeamByMember(tp.TPid());
    if (!team)
        return -2;
    TyufGroupMember* member = team->GetMemberByTransponderID(tp.TPid());
    if (!member)
        return -2;
    const bool first = team == game->GetTeam(0);
    if (member->Role() == plrGoalkeeper)
        return first ? 3 : 4;
    return first ? 0 : 1;
}

// Returns the number of open receivers and puts their ids in aTransponders. Without a complete
// match it returns -1 with the set emptied and aTeamPossession untouched, so callers must tell -1
// from 0, which means a match but no open receiver.
std::int32_t calcPassOptions(TyufTransponderData& aPasser, std::int32_t t, double aBallSpeed, double aInterceptSpeed,
                             double aCalcTypeSpeed, double aAvrAthleteSpeed, double aPassBackSpeed,
                             TyufTransponderIdSet& aTransponders, TyufGroup*& aTeamPossession)
{
    aTransponders.clear();
    const Match match = findMatch(aPasser, t);
    if (!match.game || !match.own || !match.opponent)
        return -1;
    IyufDatasetGroupServices* ds = groupServices(aPasser);
    std::int32_t result = 0;

    const RyufCalculatedPosition P = aPasser.calcPosition(t);
    const RyufCalculatedPosition Pb = aPasser.calcPosition(t - 1000);
    // Metres covered in the last 1000 ms, so it can be compared directly with a speed in metres
    // per second.
    const double m1 = DistanceBetweenPos(P, Pb);
    const TyufTransponderIdSet offside = ds->CalcOffSide(t, &aPasser, match.game, match.own, match.opponent, -1);

    const TyufField* field = ds->Services().Session().GetField();
    const RyufFieldBox& box = field ? field->MeasureBox() : cDefaultMeasureBox;
    RyufCalculatedPosition leftPA, rightPA;
    if (field) {
        leftPA.XinM = field->LeftPenaltyArea().XinMM / 1000.0;
        leftPA.YinM = field->LeftPenaltyArea().YinMM / 1000.0;
        rightPA.XinM = field->RightPenaltyArea().XinMM / 1000.0;
        rightPA.YinM = field->RightPenaltyArea().YinMM / 1000.0;
    }
    const TyufPlayDirection stored = match.own->PlayDirection();

    for (std::int32_t i = 0; i < match.own->getMemberCount(); ++i) {
        const TyufGroupMember* member = match.own->GetMember(i);
        const std::int32_t id = member->TransponderID();
        if (id == aPasser.TPid() || member->Role() == plrGoalkeeper || offside.contains(id))
            continue;
        TyufTransponderData* receiver = member->GetTransponder();
        if (!receiver)
            continue;
        const RyufCalculatedPosition R = receiver->calcPosition(t);
        // A coordinate of exactly 0 on either axis skips the receiver. The box is in millimetres,
        // hence the factor 1000.
        if (R.XinM == 0 || R.YinM == 0 || !box.PositionInBox(R.XinM * 1000, R.YinM * 1000))
            continue;
        const double d = DistanceBetweenPos(P, R);
        // Written as a negation so that a NaN distance is skipped too.
        if (!(d > 1.0))
            continue;
        // Only a passer moving faster than aPassBackSpeed loses receivers more than 5 m away at a
        // small angle. If the angle can't be computed it stays 180 and the receiver is kept.
        if (d > 5.0 && m1 > aPassBackSpeed) {
            double angle = 180;
            try {
                angle = AngleBetweenPoints(P, Pb, R);
            } catch (const EyufMathError&) {
            }
            if (angle < 60)
                continue;
        }
        // The area being attacked, widened by 2.5 m: the right one when playing left to right, the
        // left one otherwise. Without a field or a play direction this is false and the normal
        // lane tests apply.
        const bool inPenaltyArea = field && R.YinM < leftPA.YinM + 2.5 && R.YinM > rightPA.YinM - 2.5 &&
                                   stored != pldNone &&
                                   ((stored == pldLeftToRight && R.XinM > rightPA.XinM - 2.5) ||
                                    (stored == pldRightToLeft && R.XinM < leftPA.XinM + 2.5));

        // The pass runs along y = A*x + B, and C is the slope of a perpendicular to it. From (0,
        // 0) to (10, 5) this gives A = 0.5, B = 0 and C = -2.
        const double A = R.XinM == P.XinM ? 0.0 : (R.YinM - P.YinM) / (R.XinM - P.XinM);
        const double B = P.YinM - A * P.XinM;
        const double C = A == 0 ? 0.0 : -1.0 / A;
        RyufCalculatedPosition M;
        M.XinM = (P.XinM + R.XinM) / 2;
        M.YinM = (P.YinM + R.YinM) / 2;

        bool ruledOut = false;
        for (std::int32_t k = 0; k < match.opponent->getMemberCount() && !ruledOut; ++k) {
            TyufTransponderData* opp = match.opponent->GetMember(k)->GetTransponder();
            if (!opp)
                continue;
            const RyufCalculatedPosition Q = opp->calcPosition(t);
            if (inPenaltyArea) {
                // Near the goal only an opponent within 2 m of the receiver matters; the lane is
                // not examined.
                ruledOut = DistanceBetweenPos(R, Q) < 2.0;
                continue;
            }
            RyufCalculatedPosition F;
            // F is the foot of the perpendicular from the opponent to the pass line. With the
            // slopes above, an opponent at (4, 4) gives x = 12 / 2.5 = 4.8 and y = 2.4.
            F.XinM = ((Q.YinM - C * Q.XinM) - B) / (A - C);
            F.YinM = A * F.XinM + B;
            // The foot must lie strictly between passer and receiver, otherwise this opponent
            // can't cut the lane there.
            if (!std::isfinite(F.XinM) || !(F.XinM > std::min(P.XinM, R.XinM) && F.XinM < std::max(P.XinM, R.XinM)))
                continue;
            const double db = DistanceBetweenPos(P, F);
            const double dq = DistanceBetweenPos(Q, F);
            // Opponents no closer to the foot than the passer is are ignored.
            if (!(db > dq))
                continue;
            // Compares travel times: the pass is lost if the ball needs longer to reach F than the
            // opponent. At ball speed 15 and intercept speed 3, db = 12 and dq = 2 give 0.8 >
            // 0.67. Both speeds must share a unit.
            if (db / aBallSpeed > dq / aInterceptSpeed) {
                ruledOut = true;
                continue;
            }
            double v = opp->calcSpeed(t, 0);
            // A slow opponent has no useful running direction, so it is judged on reaching F at
            // average speed.
            if (v < aCalcTypeSpeed) {
                ruledOut = db / aBallSpeed > dq / aAvrAthleteSpeed;
                continue;
            }
            v = std::max(v, aAvrAthleteSpeed);
            const RyufCalculatedPosition Qb = opp->calcPosition(t - 1000);
            // A faster opponent is assumed to keep running along y = E*x + e, the line through its
            // positions now and one second ago.
            const double E = Q.XinM == Qb.XinM ? 0.0 : (Q.YinM - Qb.YinM) / (Q.XinM - Qb.XinM);
            const double e = Qb.YinM - E * Qb.XinM;
            // Nearly parallel lines are skipped, which also keeps A - E away from zero in the
            // division below.
            if (!(std::fabs(A - E) > 0.01))
                continue;
            RyufCalculatedPosition I;
            // Where run and pass lines cross. For the pass y = 0.5x and a run from (8, 0) to (7,
            // 1), E = -1 and e = 8, so x = 8 / 1.5 = 5.33.
            I.XinM = (e - B) / (A - E);
            I.YinM = A * I.XinM + B;
            if (!(DistanceBetweenPos(I, M) < d / 2))
                continue;
            const double di = DistanceBetweenPos(Q, I);
            const double dib = DistanceBetweenPos(Qb, I);
            if (!(dib > di))
                continue;
            ruledOut = DistanceBetweenPos(P, I) / aBallSpeed > di / v;
        }
        if (!ruledOut) {
            ++result;
            aTransponders.include(id);
        }
    }
    // Set even when no receiver is open.
    aTeamPossession = match.own;
    return result;
}

std::int32_t calcPassOptions(TyufTransponderData& aPasser, std::int32_t t, TyufTransponderIdSet& aTransponders,
                             TyufGroup*& aTeamPossession)
{
    return calcPassOptions(aPasser, t, cPassBallSpeed, cPassInterceptSpeed, cPassCalcTypeSpeed, cPassAvrAthleteSpeed,
                           cPassBackSpeed, aTransponders, aTeamPossession);
}

std::int32_t calcPassOptions(TyufTransponderData& aPasser, std::int32_t t, TyufTransponderIdSet& aTransponders)
{
    TyufGroup* team = nullptr;
    return calcPassOptions(aPasser, t, aTransponders, team);
}

// Returns the nearest opponent's position with its distance in millimetres in SpikeLow. Without a
// complete match or opponent positions, the default-constructed position comes back.
RyufCalculatedPosition calcDistanceClosestOpponent(TyufTransponderData& aPlayer, std::int32_t t)
{
    RyufCalculatedPosition result;
    const Match match = findMatch(aPlayer, t);
    if (!match.game || !match.own || !match.opponent)
        return result;
    TyufCalculatedPositionArray a;
    if (match.opponent->calcMemberPositions(t, a, false) == 0)
        return result;
    const RyufCalculatedPosition P = aPlayer.calcPosition(t);
    // SpikeLow is reused as an integer sort key on this local array: 3.2146 m becomes 3215.
    for (auto& q : a)
        q.SpikeLow = static_cast<std::int32_t>(std::nearbyint(DistanceBetweenPos(P, q) * 1000));
    // Opponents at equal distance keep their array order, so the first of them is returned.
    sortPositionArrayOnSpikeLow(a, soAsc);
    return a.front();
}

} // namespace yuf
