// Selection and playback: what is selected, the selection window and the play position, rate and
// clock that the views of one session share.
#include "model/dataset/Dataset.h"

#include "shared/db/Query.h"
#include "shared/types/MathSupport.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

namespace yuf {

namespace {

std::int32_t clampToDuration(std::int64_t v, std::int32_t duration)
{
    // The 64-bit input lets callers add offsets without overflow, and the inner max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow. With a
    // duration of 60000, -500 gives 0 and 61000 gives 60000.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max(duration, 0)));
}

} // namespace

// ---- selections ---------------------------------------------------------------------------------------

void TyufDataset::SetSelectedTransponder(TyufTransponderData* v)
{
    // Stored before the notice, so a subscriber called directly finds the new selection in place.
    // There is no equality test: selecting the same item again raises another notice, and null
    // clears the selection with ID 0.
    FSelectedTransponder = v;
    NotifyItemSelected(v, itemTransponder, v ? v->TPid() : 0);
}

std::int32_t TyufDataset::SelectedTransponderID() const
{
    return FSelectedTransponder ? FSelectedTransponder->TPid() : 0;
}

void TyufDataset::SetSelectedTransponderID(std::int32_t aTPID)
{
    // An ID without a transponder leaves the current selection untouched.
    if (TyufTransponderData* t = GetTransponderByTP(aTPID))
        SetSelectedTransponder(t);
}

void TyufDataset::SetSelectedGroup(TyufGroup* v)
{
    FSelectedGroup = v;
    NotifyItemSelected(v, itemGroup, v ? v->ID() : 0);
}

void TyufDataset::SetSelectedLap(TyufLap* v)
{
    FSelectedLap = v;
    // The lap's number serves as ID here, unlike the lap added and changed notices, which send -1.
    NotifyItemSelected(v, itemLap, v ? v->LapNumber() : 0);
}

void TyufDataset::SetSelectedMatch(TyufGame* v)
{
    FSelectedMatch = v;
    NotifyItemSelected(v, itemGame, v ? v->ID() : 0);
}

void TyufDataset::SetSelectedExercise(TyufGame* v)
{
    FSelectedExercise = v;
    // Match, exercise and session selections all announce itemGame, so the notice alone does not
    // say which of the three changed.
    NotifyItemSelected(v, itemGame, v ? v->ID() : 0);
}

void TyufDataset::SetSelectedSession(TyufGame* v)
{
    // The notice comes before the new selection is stored.
    NotifyItemSelected(v, itemGame, v ? v->ID() : 0);
    // Until this line FSelectedSession holds the previous session; a subscriber that needs the new
    // one must take it from the notice's argument.
    FSelectedSession = v;
}

void TyufDataset::SetSelectedPart(TyufGamePart* v)
{
    FSelectedPart = v;
    NotifyItemSelected(v, itemGamePart, v ? v->ID() : 0);
}

void TyufDataset::SetSelectedMarker(TyufMarker* v)
{
    FSelectedMarker = v;
    NotifyItemSelected(v, itemMarker, v ? v->ID() : 0);
}

void TyufDataset::SetSelectedEvent(TyufEvent* v)
{
    FSelectedEvent = v;
    NotifyItemSelected(v, itemEvent, v ? v->ID() : 0);
}

void TyufDataset::SetSelectedPlayList(TyufPlayList* v)
{
    FSelectedPlayList = v;
    NotifyItemSelected(v, itemPlayList, v ? v->ID() : 0);
}

void TyufDataset::SetSelectedPlayListItem(TyufPlayListItem* v)
{
    FSelectedPlayListItem = v;
    NotifyItemSelected(v, itemPlayListItem, v ? v->ID() : 0);
}

// ---- selection window -----------------------------------------------------------------------------------

void TyufDataset::SetSelectionType(TyufSelectionType v)
{
    // An unchanged value raises nothing, which ends the loop when views set each other's values.
    // The other window setters do the same, and the ID of each notice names the property that
    // changed.
    if (v == FSelectionType)
        return;
    FSelectionType = v;
    NotifyItemChanged(this, itemPlayPos, pbSelectionType);
}

void TyufDataset::SetSelectionAroundPlayPosMSBefore(std::int32_t v)
{
    if (v == FSelectionAroundPlayPosMSBefore)
        return;
    FSelectionAroundPlayPosMSBefore = v;
    NotifyItemChanged(this, itemPlayPos, pbSelectionBefore);
}

void TyufDataset::SetSelectionAroundPlayPosMSAfter(std::int32_t v)
{
    if (v == FSelectionAroundPlayPosMSAfter)
        return;
    FSelectionAroundPlayPosMSAfter = v;
    NotifyItemChanged(this, itemPlayPos, pbSelectionAfter);
}

void TyufDataset::SetSelectionFixedIntervalStartInMS(std::int32_t v)
{
    if (v == FSelectionFixedIntervalStartInMS)
        return;
    FSelectionFixedIntervalStartInMS = v;
    NotifyItemChanged(this, itemPlayPos, pbFixedStart);
}

void TyufDataset::SetSelectionFixedIntervalEndInMS(std::int32_t v)
{
    if (v == FSelectionFixedIntervalEndInMS)
        return;
    FSelectionFixedIntervalEndInMS = v;
    NotifyItemChanged(this, itemPlayPos, pbFixedEnd);
}

std::int32_t TyufDataset::getSelectionStartInMS() const
{
    std::int64_t start = 0;
    switch (FSelectionType) {
    case dstAroundPlaypos:
        // Computed in 64 bits and clamped below: at position 1000 with 3000 before, the start is
        // -2000 and becomes 0. Selection types not listed here start at 0.
        start = std::int64_t(PlayposInMS()) - FSelectionAroundPlayPosMSBefore;
        break;
    case dstFixedInterval:
    case dstErrorCorrection:
        start = FSelectionFixedIntervalStartInMS;
        break;
    default:
        break;
    }
    return clampToDuration(start, DurationInMS());
}

std::int32_t TyufDataset::getSelectionEndInMS() const
{
    // The whole duration is the end for types not handled below. At position 58000 with 5000 after
    // and a duration of 60000, the sum 63000 is cut to 60000.
    std::int64_t end = DurationInMS();
    switch (FSelectionType) {
    case dstAroundPlaypos:
        end = std::int64_t(PlayposInMS()) + FSelectionAroundPlayPosMSAfter;
        break;
    case dstFixedInterval:
    case dstErrorCorrection:
        end = FSelectionFixedIntervalEndInMS;
        break;
    default:
        break;
    }
    return clampToDuration(end, DurationInMS());
}

void TyufDataset::SelectTimeFrame(std::int32_t aStartInMS, std::int32_t anEndInMS, std::int32_t aPlayPosInMS)
{
    // Playback stops first, so that the next tick does not carry the position away from the one
    // set below. Each following step raises its own notice, so subscribers can see the frame half
    // set.
    Pause();
    SetSelectionType(dstFixedInterval);
    SetSelectionFixedIntervalStartInMS(aStartInMS);
    SetSelectionFixedIntervalEndInMS(anEndInMS);
    // Zero or a negative position means the start of the frame: 5000 to 9000 with position 0 puts
    // the play position at 5000.
    setPlayPos(aPlayPosInMS > 0 ? aPlayPosInMS : aStartInMS);
}

// ---- playback ------------------------------------------------------------------------------------------

std::int32_t TyufDataset::PlayposInMS() const
{
    // The position is kept as a double so that fractions of a millisecond add up between ticks;
    // only readers see it rounded.
    return RoundInt32(FInternalPlayPos);
}

void TyufDataset::setPlayPos(std::int32_t aPosInMS)
{
    // Compared before clamping: at the end of a 60000 session, a request for 70000 passes this
    // test and raises a notice although the position stays 60000.
    if (aPosInMS == PlayposInMS())
        return;
    FInternalPlayPos = clampToDuration(aPosInMS, DurationInMS());
    NotifyItemChanged(this, itemPlayPos, pbPlayPos);
}

void TyufDataset::SetPlayRate(double v)
{
    // A difference within the tolerance is not stored either, so the old rate stays exactly as it
    // was.
    if (std::abs(v - FPlayRate) <= 0.0001)
        return;
    FPlayRate = v;
    NotifyItemChanged(this, itemPlayPos, pbPlayRate);
}

void TyufDataset::SetPlayRateIndex(std::int32_t v)
{
    // The index is stored even when the resulting rate is unchanged and SetPlayRate raises
    // nothing.
    FPlayRateIndex = std::clamp(v, cMinPlayRateIndex, cMaxPlayRateIndex);
    SetPlayRate(PlayRateOfIndex(FPlayRateIndex));
}

void TyufDataset::PlayRateInc()
{
    if (FPlayRateIndex < cMaxPlayRateIndex)
        SetPlayRateIndex(FPlayRateIndex + 1);
}

void TyufDataset::PlayRateDec()
{
    if (FPlayRateIndex >= cMinPlayRateIndex + 1)
        SetPlayRateIndex(FPlayRateIndex - 1);
}

void TyufDataset::playHalfSpeed()
{
    // One step below index 4, which Play() uses.
    SetPlayRateIndex(3);
}

void TyufDataset::SetPlaying(bool v)
{
    if (v == FPlaying)
        return;
    FPlaying = v;
    // Zero makes Cadencer() take its next tick as the starting point, so the time spent paused
    // does not move the position.
    if (v)
        FLastCadencerTick = 0;
}

void TyufDataset::Play()
{
    // At the end, playback starts over. While recording the end keeps moving, so the position
    // stays there.
    if (PlayposInMS() == DurationInMS() && !Recording())
        FInternalPlayPos = 0;
    SetPlayRateIndex(4);
    SetPlaying(true);
    NotifyItemChanged(this, itemPlayPos, pbPlay);
}

void TyufDataset::Pause()
{
    SetPlayRateIndex(0);
    SetPlaying(false);
    FNumberOfNextFrames = 0;
    // Raised even when playback was already paused.
    NotifyItemChanged(this, itemPlayPos, pbPause);
}

void TyufDataset::NextFrame()
{
    // Stops at the end of the session, and the notice is raised even when the position could not
    // move.
    FInternalPlayPos = std::min(FInternalPlayPos + cFrameDurationMS, static_cast<double>(DurationInMS()));
    NotifyItemChanged(this, itemPlayPos, pbNextFrame);
}

void TyufDataset::PreviousFrame()
{
    FInternalPlayPos = std::max(FInternalPlayPos - cFrameDurationMS, 0.0);
    NotifyItemChanged(this, itemPlayPos, pbPreviousFrame);
}

void TyufDataset::skipForward(std::int32_t aMS)
{
    // A negative value moves back, so -5000 at position 2000 gives 0. Unlike setPlayPos, this
    // raises no notice.
    FInternalPlayPos = std::clamp(FInternalPlayPos + aMS, 0.0, static_cast<double>(std::max(DurationInMS(), 0)));
}

void TyufDataset::Cadencer(std::int64_t aTickInMS)
{
    // The first tick after a start only sets the base, so it moves the position by 0.
    if (FLastCadencerTick == 0)
        FLastCadencerTick = FLastLiveUpdateTick = aTickInMS;
    if (std::abs(FPlayRate) > 0.0001) {
        const double duration = std::max(DurationInMS(), 0);
        // Elapsed time is scaled by the rate: ticks 1000 and 1040 at rate 0.5 move the position by
        // 20 ms. A negative rate moves it back and stops at 0.
        FInternalPlayPos += double(aTickInMS - FLastCadencerTick) * FPlayRate;
        if (FInternalPlayPos < 0)
            FInternalPlayPos = 0;
        if (FInternalPlayPos > duration) {
            FInternalPlayPos = duration;
            // While recording, the position waits at the end and continues as the duration grows.
            // Otherwise it wraps to 0 or pauses.
            if (!Recording()) {
                if (FWrapPlay)
                    FInternalPlayPos = 0;
                else
                    Pause();
            }
        }
    }
    // Updated at rate zero too, so that a later rate change does not count the time before it.
    FLastCadencerTick = aTickInMS;
    if (!Recording())
        return;
    FTimer->AddTime(DurationInMS(), DaysFromDateTime(QDateTime::currentDateTime()));
    // Limits live updates to one per more than 100 ms. With ticks every 40 ms, the next update
    // comes at 120.
    if (aTickInMS - FLastLiveUpdateTick > 100) {
        QElapsedTimer watch;
        watch.start();
        updateLiveData();
        FLastLiveUpdateTick = aTickInMS;
        const std::int64_t ticks = watch.nsecsElapsed();
        // Count and summed nanoseconds must restart together, so that time divided by count stays
        // a valid mean. Update 1001 begins a new series with its own time.
        if (++FIndexUpdateCount > 1000) {
            FIndexUpdateCount = 1;
            FIndexUpdateTime = ticks;
        } else {
            FIndexUpdateTime += ticks;
        }
    }
}

} // namespace yuf
