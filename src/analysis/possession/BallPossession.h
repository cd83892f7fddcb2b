#pragma once
// The ball-possession analysis of one game: from the ball's and the players' positions it decides
// step by step (the dataset's possession frame, 10 ms) who has the ball, and from the changes of
// possession it writes generated events (passes, receptions, interceptions, runs with the ball,
// transitions, team spells, players near the ball), adds the passes to the game and fills the
// dataset's possession frames. A second entry point rebuilds passes and possession from the ball
// touches of an outside event feed.
//
// Threads: Prepare and Finish run on the main thread (they delete the old generated events and
// change position settings, which only the main thread may); Run may run on a worker while the
// main thread reads the dataset. Cancel may be called from any thread and stops Run within a step.
// It is refused while the dataset records. Analyse does all three on the caller's thread.
//
//   TyufBallPossesion bp(game);
//   if (bp.Prepare()) {
//       std::thread worker([&] { bp.Run(progress); }); ... worker.join();
//       bp.Finish();
//   }

#include "model/seams/AnalysisEngine.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class TyufDataset;
class TyufGame;
class TyufGroup;
class TyufTransponderData;
class TyufEvent;

// One player's spell with the ball.
struct TyufPossessionData {
    TyufTransponderData* Transponder = nullptr;
    std::int32_t BallReceivedTimeInMS = 0;
    std::int32_t BallSendTimeInMS = 0;
    RyufCalculatedPosition BallPosReceived;
    RyufCalculatedPosition BallPosSend;

    void Reset()
    {
        Transponder = nullptr;
        BallReceivedTimeInMS = BallSendTimeInMS = 0;
    }
    bool IsAssigned() const { return Transponder != nullptr; }
    std::int32_t TransponderID() const;
};

// One team's spell with the ball.
struct TyufTeamPossession {
    TyufGroup* Team = nullptr;
    TyufPossessionData FirstPlayer;
    std::int32_t StartTimeInMS = 0;
    std::int32_t EndTimeInMS = 0;
    std::int32_t NumberPasses = 0;
    bool TransactionEnded = false;

    void Reset()
    {
        Team = nullptr;
        StartTimeInMS = 0;
        NumberPasses = 0;
        TransactionEnded = false;
    }
    bool IsAssigned() const { return Team != nullptr; }
    bool PlayerInTeam(std::int32_t aTransponderID) const;
};

// The ball's stop state.
struct TyufBallPosData {
    std::int32_t TimeNotMovingInMS = -1; // -1: moving
    std::int32_t TimeMovingAgainInMS = -1;
    std::int32_t TimeLastNotMoving = -1;
    RyufCalculatedPosition PosLastMove;
    RyufCalculatedPosition PosStartMove;
    void Reset() { TimeNotMovingInMS = TimeMovingAgainInMS = TimeLastNotMoving = -1; }
};

// Progress of Run: the game seconds done of the whole, once per second of game time (on the
// thread that runs it).
using TyufPossessionProgress = std::function<void(std::int64_t aPosition, std::int64_t aSize)>;

class TyufBallPossesion final : public IyufBallPossession {
public:
    static constexpr double cHoldDistanceM = 1.5;
    static constexpr double cRestartDistanceM = 3.0;
    static constexpr double cNearBallM = 3.0;

    explicit TyufBallPossesion(TyufGame& aGame);
    ~TyufBallPossesion() override;

    // Prepare, Run and Finish on this thread.
    void Analyse() override;
    void AnalyseOptaEvents() override;

    // Main thread: refused (false, with a log line) without ball, while recording or without game
    // range; else the ball and dataset position settings are set for the analysis, the game's
    // frames, generated events and passes cleared.
    bool Prepare();
    // The analysis loop (any thread, after Prepare); ends early after Cancel.
    void Run(const TyufPossessionProgress& aProgress = {});
    // Main thread: gives the ball and the dataset back their own position settings. Safe to call
    // more than once, and also without Prepare.
    void Finish();
    void Cancel() { FCanceled.store(true); }
    bool Canceled() const { return FCanceled.load(); }

    TyufGame& Game() const { return FGame; }
    TyufDataset& DataSet() const { return FDataSet; }
    TyufTransponderData* Ball() const { return FBall; }

    // Helpers of the analysis, public for tests.
    // The closest player (of the game's teams) to the ball at t within aMaxDistance, both placed by
    // the weighted average; its distance in Angle. False when none.
    bool CalcClosesPlayer(std::int32_t aTimeInMS, RyufCalculatedPosition& aClosest, double aMaxDistance);
    // Whether the spell counts as a real possession (the next player starting at aNextStartInMS).
    bool CalcPossessionPlayer(const TyufPossessionData& aPossession, std::int32_t aNextStartInMS);

private:
    struct NearBall;
    struct Restore;

    // The ball's position by its own algorithm (the direction check of a possession).
    RyufCalculatedPosition ballPosition(std::int32_t t) const;
    // A position by the weighted average of the transponder's sensitivity (missing when none):
    // how the ball, the closest player and the holder are placed at each step. The near-ball step
    // reads the players by their own algorithm.
    static RyufCalculatedPosition averagedPosition(TyufTransponderData& aTransponder, std::int32_t t);
    double ballSpeed(std::int32_t t) const;
    void changePlayerWithBall(const RyufCalculatedPosition& aClosest, std::int32_t t,
                              const RyufCalculatedPosition& aBall);
    void DoPossessionChanged(const TyufPossessionData& A, const TyufPossessionData& B);
    void DoPossessionChanged(const TyufPossessionData& A, std::int32_t aTimeInMS);
    void SetTeamPossession(const TyufPossessionData& P);
    void AddTransaction();
    TyufEvent* addEvent(const char* aText, TyufEventKind aKind, std::int32_t aStart, std::int32_t anEnd,
                        std::int32_t anAthlete, std::int32_t aTarget, const RyufCalculatedPosition& aPos,
                        bool anIds = true);
    void setEndPosition(TyufEvent* anEvent, const RyufCalculatedPosition& aPos);
    std::int32_t teamIdOf(std::int32_t aTransponderID) const;
    TyufTransponderData* TransponderByTP(std::int32_t aTPID) const;
    void nearBallStep(std::int32_t t, const RyufCalculatedPosition& aBall);
    void nearBallEnd();

    TyufGame& FGame;
    TyufDataset& FDataSet;
    TyufGroup* FHomeTeam = nullptr;
    TyufGroup* FVisitors = nullptr;
    TyufTransponderData* FBall = nullptr;
    TyufPossessionData FLastPlayerPossession;
    TyufTeamPossession FTeamPossession;
    TyufBallPosData FBallData;
    std::atomic<bool> FCanceled{false};

    // The loop state.
    TyufPossessionData FCandidate; // L
    std::int32_t FHolder = 0;      // H, a TPid
    std::int32_t FLastBallSeen = 0;
    std::int32_t FFrame = 10;
    std::vector<std::unique_ptr<NearBall>> FNearBall;

    // Settings to give back.
    bool FPrepared = false;
    std::int32_t FDatasetSensitivity = 0;
    TyufPositionAlgorithm FDatasetAlgorithm = posLastKnown;
    std::int32_t FBallSensitivity = 0;
    TyufPositionAlgorithm FBallAlgorithm = posLastKnown;
};

} // namespace yuf
