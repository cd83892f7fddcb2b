// The ball-possession time line of a session: the own and the outside frames, written and read
// under the component's lock.
#include "model/dataset/PossessionFrames.h"

#include <algorithm>
#include <mutex>

namespace yuf {

namespace {

// Grows the frames to hold index n.
void growTo(std::vector<RyufBallData>& frames, std::int64_t n)
{
    // The frames only ever grow here, and a negative n is ignored. With 5 frames and n = 7 the
    // size becomes 8, and the new frames are value-initialised.
    if (n >= 0 && static_cast<std::int64_t>(frames.size()) <= n)
        frames.resize(static_cast<std::size_t>(n + 1));
}

// The frames of begin..end (frame length L), the end frame included or not, handed to the writer.
template <typename Write>
void writeSpan(std::vector<RyufBallData>& frames, std::int32_t L, std::int32_t begin, std::int32_t end,
               bool endIncluded, bool beginFromZero, Write write)
{
    // The length is a divisor below, so 0 must stop here. An end before 0 has no frame to write.
    if (L <= 0 || end < 0)
        return;
    // Growing first keeps the loop in range: t stays a multiple of L not above end, so t / L never
    // passes end / L.
    growTo(frames, end / L);
    // The begin is rounded to its frame's start: begin 37 with L 10 gives t = 30. The sum is
    // 64-bit so that t += L cannot overflow near the largest end.
    std::int64_t t = std::int64_t{L} * (begin / L);
    // Negative steps are skipped in the loop anyway, and t, being a multiple of L, would reach 0
    // by itself. This only spares the walk up to it.
    if (beginFromZero && t < 1)
        t = 0;
    // With L 10, 20..40 writes frames 2, 3 and 4 when the end is included, and 2 and 3 when it is
    // not. An end inside a frame, such as 45, still writes frame 4 in both cases.
    for (; endIncluded ? t <= end : t < end; t += L)
        if (t >= 0)
            write(frames[static_cast<std::size_t>(t / L)]);
}

// Copies the source frames shifted by D into the destination's fresh frames.
void copyFrames(const std::vector<RyufBallData>& aSource, std::int32_t aFrameLength, std::int32_t aDurationInMS,
                std::int32_t D, std::vector<RyufBallData>& aDestination)
{
    // The + 1 gives the moment at the duration itself a frame: 1000 ms at length 10 makes 101.
    // Frames that no source frame reaches keep their initial values. The length must be above 0,
    // which CopyShifted checks.
    aDestination.assign(static_cast<std::size_t>(std::max(aDurationInMS, 0) / aFrameLength + 1), RyufBallData{});
    // The shift is in whole frames, cut toward zero: D = 25 at length 10 moves by 2 frames, D =
    // -25 by -2.
    const std::int64_t shift = D / aFrameLength;
    for (std::size_t j = 0; j < aSource.size(); ++j) {
        const std::int64_t k = static_cast<std::int64_t>(j) + shift;
        // Frames shifted before the start or past the duration are dropped: with a shift of -2,
        // source frames 0 and 1 are lost.
        if (k >= 0 && k < static_cast<std::int64_t>(aDestination.size()))
            aDestination[static_cast<std::size_t>(k)].Assign(aSource[j]);
    }
}

} // namespace

// ---- own frames ----------------------------------------------------------------------------------

void TyufPossessionFrames::InitPlayerWithBallData(std::int32_t aBeginInMS, std::int32_t anEndInMS,
                                                  std::int32_t aDurationInMS)
{
    std::lock_guard lock(FLock);
    FBallPossesionTimeFrame = 10;
    // A duration of 1000 ms gives 102 frames, 0 to 101. BallPossesionData never hands out the last
    // one, so the spare frame keeps frame 100, that of the duration itself, readable.
    const std::int64_t count = std::int64_t{std::max(aDurationInMS, 0)} / 10 + 2;
    if (static_cast<std::int64_t>(FPlayerWithBallData.size()) < count)
        FPlayerWithBallData.resize(static_cast<std::size_t>(count));
    // The end may lie beyond the frames, so it is held to the last existing one. Only this span is
    // cleared, and what other games have stored outside it stays.
    const std::int64_t last =
        std::min<std::int64_t>(anEndInMS / 10, static_cast<std::int64_t>(FPlayerWithBallData.size()) - 1);
    for (std::int64_t i = std::max(0, aBeginInMS / 10); i <= last; ++i)
        FPlayerWithBallData[static_cast<std::size_t>(i)].Clear();
}

// The id is stored in eight bits, so it must lie in 0..255: 300 would be kept as 44. Only the
// transponder id of each frame changes; team and transition stay.
void TyufPossessionFrames::SetPlayerWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTPID)
{
    std::lock_guard lock(FLock);
    writeSpan(FPlayerWithBallData, FBallPossesionTimeFrame, aBeginInMS, anEndInMS, true, true,
              [aTPID](RyufBallData& d) { d.TransponderID = static_cast<std::uint8_t>(aTPID); });
}

void TyufPossessionFrames::SetTeamWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aGroupID)
{
    std::lock_guard lock(FLock);
    // Possessions 0..500 and 500..900 write frames 0 to 49 and 50 to 89, so their shared frame 50
    // goes to the second one whichever is written first.
    writeSpan(FPlayerWithBallData, FBallPossesionTimeFrame, aBeginInMS, anEndInMS, false, false,
              [aGroupID](RyufBallData& d) { d.TeamID = static_cast<std::uint8_t>(aGroupID); });
}

void TyufPossessionFrames::SetTransition(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTransition)
{
    std::lock_guard lock(FLock);
    // The end frame is written too: 500..520 marks frames 50, 51 and 52, and a transition with
    // equal begin and end still marks one frame.
    writeSpan(FPlayerWithBallData, FBallPossesionTimeFrame, aBeginInMS, anEndInMS, true, false,
              [aTransition](RyufBallData& d) { d.Transition = static_cast<std::uint8_t>(aTransition); });
}

std::optional<RyufBallData> TyufPossessionFrames::BallPossesionData(std::int32_t anIndex) const
{
    std::lock_guard lock(FLock);
    // The sum is 64-bit, so the largest index cannot overflow. With 102 frames, index 100 is the
    // last one answered.
    if (anIndex < 0 || anIndex + std::int64_t{1} >= static_cast<std::int64_t>(FPlayerWithBallData.size()))
        return std::nullopt;
    return FPlayerWithBallData[static_cast<std::size_t>(anIndex)];
}

std::int32_t TyufPossessionFrames::BallPossesionFrameCount() const
{
    std::lock_guard lock(FLock);
    return static_cast<std::int32_t>(FPlayerWithBallData.size());
}

std::optional<std::int32_t> TyufPossessionFrames::PlayerWithBallID(std::int32_t aTimeInMS) const
{
    std::lock_guard lock(FLock);
    // The length is read once, so the value tested is the value divided by;
    // SetBallPossesionTimeFrame can change it without taking the lock.
    const std::int32_t L = FBallPossesionTimeFrame;
    if (L <= 0 || aTimeInMS < 0)
        return std::nullopt;
    const std::size_t frame = static_cast<std::size_t>(aTimeInMS / L);
    if (frame >= FPlayerWithBallData.size())
        return std::nullopt;
    // An existing frame answers with whatever id it holds, even if no player was ever set in it;
    // nullopt means only that there is no frame.
    return FPlayerWithBallData[frame].TransponderID;
}

std::int32_t TyufPossessionFrames::BallPossesion(std::int32_t aTimeInMS) const
{
    std::lock_guard lock(FLock);
    const std::int32_t L = FBallPossesionTimeFrame;
    if (L <= 0 || aTimeInMS < 0)
        return 0;
    const std::size_t frame = static_cast<std::size_t>(aTimeInMS / L);
    if (frame >= FPlayerWithBallData.size())
        return 0;
    const RyufBallData& d = FPlayerWithBallData[frame];
    // A transition hides the team: 1 gives 3 and 2 gives 4, while another non-zero value gives 0
    // even when TeamID is set.
    if (d.Transition != 0)
        return d.Transition == 1 ? 3 : d.Transition == 2 ? 4 : 0;
    return d.TeamID == 1 || d.TeamID == 2 ? d.TeamID : 0;
}

std::vector<RyufBallData> TyufPossessionFrames::CopyOfPlayerWithBallData(std::int32_t& aFrameLength) const
{
    std::lock_guard lock(FLock);
    aFrameLength = FBallPossesionTimeFrame;
    return FPlayerWithBallData;
}

void TyufPossessionFrames::TakeTeams(const std::vector<RyufBallData>& aWalked)
{
    std::lock_guard lock(FLock);
    // If 100 frames were copied and there are now 120, only the first 100 take a team. Nothing but
    // TeamID is written back, so players and transitions set during the walk survive.
    const std::size_t m = std::min(aWalked.size(), FPlayerWithBallData.size());
    for (std::size_t k = 0; k < m; ++k)
        FPlayerWithBallData[k].TeamID = aWalked[k].TeamID;
}

// ---- outside frames -------------------------------------------------------------------------------

void TyufPossessionFrames::SetBallPossessionExternalFramerate(std::int32_t aFramesPerSecond, std::int32_t aDurationInMS)
{
    if (aFramesPerSecond < 1)
        return;
    std::lock_guard lock(FLock);
    // Integer division: 30 frames per second give 33 ms. Rates above 1000 would give 0, which is
    // raised to 1 to keep the divisions by the length valid.
    const std::int32_t L = std::max(1, 1000 / aFramesPerSecond);
    FBallPossessionExternalFramerate = L;
    // Existing frames keep their index, not their time, when the length changes, and frames past
    // the duration are cut off. 1000 ms at rate 25 gives length 40 and 26 frames.
    FPlayerWithBallExternal.resize(static_cast<std::size_t>(std::max(aDurationInMS, 0) / L + 1));
}

void TyufPossessionFrames::BallPossessionExternal(std::int32_t aTimeInMS, std::int32_t aTeamID, std::int32_t aBallAlive)
{
    std::lock_guard lock(FLock);
    const std::int32_t L = FBallPossessionExternalFramerate;
    if (L <= 0 || aTimeInMS < 0)
        return;
    const std::int64_t frame = aTimeInMS / L;
    growTo(FPlayerWithBallExternal, frame);
    // The reference is taken after growing, because a resize can move the frames.
    RyufBallData& d = FPlayerWithBallExternal[static_cast<std::size_t>(frame)];
    d.TeamID = static_cast<std::uint8_t>(aTeamID);
    d.BallAlive = static_cast<std::uint8_t>(aBallAlive);
}

std::optional<RyufBallData> TyufPossessionFrames::PlayerWithBallExternal(std::int32_t aTimeInMS) const
{
    std::lock_guard lock(FLock);
    const std::int32_t L = FBallPossessionExternalFramerate;
    if (L <= 0 || aTimeInMS < 0)
        return std::nullopt;
    const std::int64_t frame = aTimeInMS / L;
    if (frame >= static_cast<std::int64_t>(FPlayerWithBallExternal.size()))
        return std::nullopt;
    return FPlayerWithBallExternal[static_cast<std::size_t>(frame)];
}

// ---- both ------------------------------------------------------------------------------------------

void TyufPossessionFrames::CopyShifted(const TyufPossessionFrames& aSource, std::int32_t D, std::int32_t aDurationInMS)
{
    if (&aSource == this)
        return;
    // The copies are built under the source's lock and moved in under this one's. The two locks
    // are never held together, so copies running in opposite directions cannot block each other.
    std::vector<RyufBallData> own, external;
    std::int32_t F = 0, E = 0;
    {
        std::lock_guard lock(aSource.FLock);
        F = aSource.FBallPossesionTimeFrame;
        E = aSource.FBallPossessionExternalFramerate;
        if (F > 0)
            copyFrames(aSource.FPlayerWithBallData, F, aDurationInMS, D, own);
        if (E > 0)
            copyFrames(aSource.FPlayerWithBallExternal, E, aDurationInMS, D, external);
    }
    std::lock_guard lock(FLock);
    // A length of 0 left the local copy empty; moving it in would wipe this session's frames.
    if (F > 0) {
        FBallPossesionTimeFrame = F;
        FPlayerWithBallData = std::move(own);
    }
    if (E > 0) {
        FBallPossessionExternalFramerate = E;
        FPlayerWithBallExternal = std::move(external);
    }
}

} // namespace yuf
