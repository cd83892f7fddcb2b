#pragma once
// What a transponder knows through its groups: its current team and team id in the running game,
// the open pass options of a player with the ball, and the nearest opponent. Each works on the
// match (a game whose team is one of the player's gtGame groups) that runs at the given time.

#include "model/seams/GroupServices.h"
#include "shared/types/Records.h"

#include <cstdint>

namespace yuf {

class TyufGroup;
class TyufTransponderData;

// Speeds and limits of the short forms of calcPassOptions.
inline constexpr double cPassBallSpeed = 12.0;           // m/s along the pass
inline constexpr double cPassInterceptSpeed = 2.0;       // m/s of an opponent towards the line
inline constexpr double cPassCalcTypeSpeed = 3.34;       // m/s; slower opponents count as standing
inline constexpr double cPassAvrAthleteSpeed = 4.72;     // m/s of a standing opponent, least of a moving one
inline constexpr double cPassBackSpeed = 1.5;            // m moved in the last second that rules out passing back

// The transponder's team in the first game (list order) whose begin..end holds the time and that
// has a team with the transponder; nullptr when none.
TyufGroup* getCurrentTeam(TyufTransponderData& aTransponder, std::int32_t aTimeStampInMS);
// -1 ball, 2 referee; -2 outside every game team at the time (GameByTime); else 0/1 for a player
// of the game's first/other team and 3/4 for a keeper of it.
std::int32_t GetTeamID(TyufTransponderData& aTransponder, std::int32_t aTimeStampInMS);

// Number of open pass options of the passer at the time (their ids in aTransponders), or -1 when
// the passer is in no running match with an opponent; aTeamPossession receives the passer's team
// unless the result is -1.
std::int32_t calcPassOptions(TyufTransponderData& aPasser, std::int32_t aTimeStampInMS, double aBallSpeed,
                             double aInterceptSpeed, double aCalcTypeSpeed, double aAvrAthleteSpeed,
                             double aPassBackSpeed, TyufTransponderIdSet& aTransponders, TyufGroup*& aTeamPossession);
std::int32_t calcPassOptions(TyufTransponderData& aPasser, std::int32_t aTimeStampInMS,
                             TyufTransponderIdSet& aTransponders, TyufGroup*& aTeamPossession);
std::int32_t calcPassOptions(TyufTransponderData& aPasser, std::int32_t aTimeStampInMS,
                             TyufTransponderIdSet& aTransponders);

// The computed position of the nearest opponent with SpikeLow = the distance in mm; a cleared
// (invalid) position without a match or an opponent position.
RyufCalculatedPosition calcDistanceClosestOpponent(TyufTransponderData& aPlayer, std::int32_t aTimeStampInMS);

} // namespace yuf
