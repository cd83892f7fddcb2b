#pragma once
// The ball-possession time line of a session: the own frames that the possession analysis fills
// from the positions (player with the ball, team in possession, transition; one frame per frame
// length, 10 ms), and the outside frames that a feed fills (team in possession, ball alive; one
// frame per 1000 / frame rate ms). Times are session ms.
//
// Threads: the possession analysis writes the frames on a worker while other threads read them;
// every call below takes the lock of this component (a leaf: nothing is taken under it). The
// frame lengths are atomic.

#include "model/core/LockRanks.h"
#include "model/dataset/DatasetTypes.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace yuf {

class TyufPossessionFrames {
public:
    TyufPossessionFrames() = default;
    TyufPossessionFrames(const TyufPossessionFrames&) = delete;
    TyufPossessionFrames& operator=(const TyufPossessionFrames&) = delete;

    // ---- own frames ---------------------------------------------------------------------------
    // Frame length 10 ms; aDurationInMS / 10 + 2 frames (existing ones kept); the frames of
    // begin..end (a game's) cleared.
    void InitPlayerWithBallData(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aDurationInMS);
    // Frames of begin..end (the end frame included; a begin below 1 is taken as 0).
    void SetPlayerWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTPID);
    // Frames of begin..end with the end frame excluded, so that possessions sharing a boundary do
    // not overlap.
    void SetTeamWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aGroupID);
    void SetTransition(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTransition);
    // The frame at the index; none at or beyond the last one.
    std::optional<RyufBallData> BallPossesionData(std::int32_t anIndex) const;
    std::int32_t BallPossesionFrameCount() const;
    // The TPid in the frame of t; none without a frame there.
    std::optional<std::int32_t> PlayerWithBallID(std::int32_t aTimeInMS) const;
    // The side in possession at t: 3 and 4 for the two transitions, else the team (1 or 2), else 0.
    std::int32_t BallPossesion(std::int32_t aTimeInMS) const;
    // Length of one frame, ms (0 is taken as 10 when the session file is written).
    std::int32_t BallPossesionTimeFrame() const { return FBallPossesionTimeFrame; }
    void SetBallPossesionTimeFrame(std::int32_t v) { FBallPossesionTimeFrame = v; }

    // A copy of the own frames with their length, for a walk that looks up teams and positions.
    std::vector<RyufBallData> CopyOfPlayerWithBallData(std::int32_t& aFrameLength) const;
    // The teams of the walked frames put back (the frames may have grown meanwhile: only those of
    // the copy take their team).
    void TakeTeams(const std::vector<RyufBallData>& aWalked);

    // ---- outside frames -----------------------------------------------------------------------
    // Frame length 1000 / rate ms; aDurationInMS / length + 1 frames. A rate below 1 is ignored.
    void SetBallPossessionExternalFramerate(std::int32_t aFramesPerSecond, std::int32_t aDurationInMS);
    // The frame of t (grown to hold it) gets the team and ball-alive values.
    void BallPossessionExternal(std::int32_t aTimeInMS, std::int32_t aTeamID, std::int32_t aBallAlive);
    // The frame of t; none with frame length 0 or outside the frames.
    std::optional<RyufBallData> PlayerWithBallExternal(std::int32_t aTimeInMS) const;
    // Length of one outside frame, ms (0: none).
    std::int32_t BallPossessionExternalFramerate() const { return FBallPossessionExternalFramerate; }
    void SetBallPossessionExternalFrameLength(std::int32_t v) { FBallPossessionExternalFramerate = v; }

    // ---- both -----------------------------------------------------------------------------------
    // Both time lines of another session shifted by D ms, in fresh frames that cover the duration
    // (frame lengths and frames of a time line whose length is 0 in the source stay as they are).
    void CopyShifted(const TyufPossessionFrames& aSource, std::int32_t D, std::int32_t aDurationInMS);
    // The frame arrays themselves, for the session file and tests: only while no possession
    // analysis writes them.
    std::vector<RyufBallData>& PlayerWithBallData() { return FPlayerWithBallData; }
    std::vector<RyufBallData>& PlayerWithBallExternalData() { return FPlayerWithBallExternal; }

private:
    friend class TyufSessionFile;

    mutable TyufRankedMutex FLock{TyufLockRank::PossessionFrames};
    std::vector<RyufBallData> FPlayerWithBallData;
    std::vector<RyufBallData> FPlayerWithBallExternal;
    std::atomic<std::int32_t> FBallPossesionTimeFrame{10};
    std::atomic<std::int32_t> FBallPossessionExternalFramerate{0};
};

} // namespace yuf
