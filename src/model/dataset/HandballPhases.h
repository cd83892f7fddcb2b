#pragma once
// Two analysis lists of a game: its handball phases (one attack of one team, from gaining the
// ball to losing it, classified by kind and outcome) and its passes (sender to receiver, with
// start and end positions and the team in possession). Both are stored in the game record.

#include "shared/stream/BinaryStream.h"
#include "shared/types/EnumSupport.h"
#include "shared/types/Records.h"

#include <cstdint>
#include <stdexcept>

namespace yuf {

class TyufDataset;
class TyufGame;
class TyufGroup;
class TyufTransponderData;

enum TyufGamePhases : std::uint8_t {
    gmpNone = 0, gmpNoPlay, gmpFastBreak, gmpFastCounterAttack, gmpOrganizationalPhase, gmpOrganizedAttack,
    gmpOrganizedTurnOver, gmpFastTurnover, gmpFastResumption, gmpKeeperSave, gmpPenalty, gmpRebound
};
YUF_ENUM_RANGE(TyufGamePhases, gmpNone, gmpRebound);

enum TyufBallRegainedOnHalf : std::uint8_t { regUndecided = 0, regOwnHalf, regOppHalf };
YUF_ENUM_RANGE(TyufBallRegainedOnHalf, regUndecided, regOppHalf);

enum TyufGoalAttempt : std::uint8_t { gaNo = 0, gaGoal, gaCircle, gaBlocked };
YUF_ENUM_RANGE(TyufGoalAttempt, gaNo, gaBlocked);

// Raised when a phase cannot be classified (a first player in no team).
class EyufGamePhaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TyufHandballGamePhase {
public:
    // Record sizes by version (a record before 66 is empty).
    static std::size_t recordSize(std::int32_t aVersion);

    // A phase of the game (its dataset taken from the game), reset, with the index.
    TyufHandballGamePhase(TyufGame* aGame, std::int32_t anIndex);

    // Index 0, times, goal time and passes 0, ball regained undecided, no players or teams,
    // kind gmpNone, no goal attempt, no goal.
    void Reset();

    std::int32_t PhaseIndex() const { return FID; }
    void SetPhaseIndex(std::int32_t v) { FID = v; }
    // The index plus 1 (an index read as the largest number wraps round instead of overflowing).
    std::int32_t ID() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(FID) + 1u); }
    TyufGame* Game() const { return FGame; }
    std::int32_t Passes() const { return FPasses; }
    void SetPasses(std::int32_t v) { FPasses = v; }
    TyufGroup* AttackingTeam() const { return FAttackingTeam; }
    void SetAttackingTeam(TyufGroup* v) { FAttackingTeam = v; }
    TyufGroup* DefendingTeam() const { return FDefendingTeam; }
    void SetDefendingTeam(TyufGroup* v) { FDefendingTeam = v; }
    std::int32_t BeginTimeInMS() const { return FBeginTimeInMS; }
    void SetBeginTimeInMS(std::int32_t v) { FBeginTimeInMS = v; }
    std::int32_t TimeFirstPass() const { return FTimeFirstPass; }
    void SetTimeFirstPass(std::int32_t v) { FTimeFirstPass = v; }
    std::int32_t EndTimeInMS() const { return FEndTimeInMS; }
    void SetEndTimeInMS(std::int32_t v) { FEndTimeInMS = v; }
    std::int32_t LastPossessionTimeInMS() const { return FLastPossessionTimeInMS; }
    void SetLastPossessionTimeInMS(std::int32_t v) { FLastPossessionTimeInMS = v; }
    std::int32_t DurationInMS() const { return FEndTimeInMS - FBeginTimeInMS; }
    TyufTransponderData* FirstPlayerWithBall() const { return FFirstPlayerWithBall; }
    TyufTransponderData* LastPlayerWithBall() const { return FLastPlayerWithBall; }
    void SetLastPlayerWithBall(TyufTransponderData* v) { FLastPlayerWithBall = v; }
    TyufGamePhases GamePhase() const { return FGamePhase; }
    void SetGamePhase(TyufGamePhases v) { FGamePhase = v; }
    TyufGoalAttempt GoalAttempt() const { return FGoalAttempt; }
    void SetGoalAttempt(TyufGoalAttempt v) { FGoalAttempt = v; }
    bool Goal() const { return FGoal; }
    void SetGoal(bool v) { FGoal = v; }
    std::int32_t GoalTimeInMS() const { return FGoalTimeInMS; }
    void SetGoalTimeInMS(std::int32_t v) { FGoalTimeInMS = v; }
    TyufBallRegainedOnHalf BallRegained() const { return FBallRegained; }

    // The player becomes the first with the ball and the last counted for passes; the attacking
    // team is the game's team holding the player, the defending team its opponent; the half where
    // the ball was won follows from the player's position at the begin and the attacking team's
    // play direction. A player in no team raises EyufGamePhaseError (the first player stays set).
    void SetFirstPlayerWithBall(TyufTransponderData* aPlayer);
    // A given player other than the last one counted adds a pass and becomes the last counted.
    void CheckPass(TyufTransponderData* aPlayer);

    // The phase record; the game id is the owning game's.
    void writeToStream(BinaryWriter& w) const;
    // Players are found by TPid and teams by group id in the dataset; ids not found leave them
    // empty. Stream errors pass to the caller; what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    TyufDataset* FDataSet = nullptr;
    TyufGame* FGame = nullptr;
    std::int32_t FID = 0;
    TyufGroup* FAttackingTeam = nullptr;
    TyufGamePhases FGamePhase = gmpNone;
    TyufBallRegainedOnHalf FBallRegained = regUndecided;
    TyufGoalAttempt FGoalAttempt = gaNo;
    TyufTransponderData* FFirstPlayerWithBall = nullptr;
    TyufGroup* FDefendingTeam = nullptr;
    std::int32_t FEndTimeInMS = 0;
    TyufTransponderData* FLastPlayerWithBall = nullptr;
    TyufTransponderData* FLastPlayer = nullptr;
    std::int32_t FBeginTimeInMS = 0;
    bool FGoal = false;
    std::int32_t FGoalTimeInMS = 0;
    std::int32_t FPasses = 0;
    std::int32_t FLastPossessionTimeInMS = 0;
    std::int32_t FTimeFirstPass = 0;
};

// One pass of a game.
class TyufPasses {
public:
    static constexpr std::size_t cRecordSize = 52;

    RyufCalculatedPosition PositionStart;
    std::int32_t TimeEndInMS = 0;
    std::int32_t TPidReceived = 0;
    std::int32_t TPidSend = 0;
    RyufCalculatedPosition PositionEnd;
    std::int32_t TimeBeginInMS = 0;
    std::int32_t TeamIdPossession = 0; // group id of the team in possession

    // Times, ids, team and the two X/Y pairs (metres).
    void writeToStream(BinaryWriter& w) const;
    // Each position is cleared, then takes the X and Y read and the sender's (start) or receiver's
    // (end) TPid. The version does not change the record.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
};

} // namespace yuf
