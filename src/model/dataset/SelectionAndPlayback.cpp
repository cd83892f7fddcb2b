// Selection and playback: what is selected, the selection window and the play position, rate and
// clock that the views of one session share.
#include "model/dataset/SelectionAndPlayback.h"

#include "model/dataset/Dataset.h"
#include "shared/db/Query.h"
#include "shared/types/MathSupport.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace yuf {

namespace {

// Holds one pointer per kind of selected item and one play position in fractional ms, and reports
// changes through the dataset's notices. The window's bounds are worked out on each request from
// the current position and duration, so they follow playback without being stored. Play and Pause
// set a rate index, which sets the rate, and Cadencer moves the position by the time between two
// ticks times that rate. Other code sees the position rounded to whole ms. The clamp here takes a
// 64-bit time into 0..duration and treats a negative duration as 0.
std::int32_t clampToDuration(std::int64_t v, std::int32_t duration)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max(duration, 0)));
}

} // namespace

void TyufSelectionAndPlayback::changed(TyufPlaybackCode aCode)
{
    // The playback code goes along as the last argument, so a receiver can tell a seek from a
    // pause or a rate change.
    FDataset.NotifyItemChanged(&FDataset, itemPlayPos, aCode);
}

// ---- selections ---------------------------------------------------------------------------------------

void TyufSelectionAndPlayback::SetSelectedTransponder(TyufTransponderData* v)
{
    // Unlike the window setters, this one does not test for equality: selecting the same item
    // again notifies again, and nullptr is announced with id 0. The other item setters do the
    // same.
    FSelectedTransponder = v;
    FDataset.NotifyItemSelected(v, itemTransponder, v ? v->TPid() : 0);
}

std::int32_t TyufSelectionAndPlayback::SelectedTransponderID() const
{
    return FSelectedTransponder ? FSelectedTransponder->TPid() : 0;
}

void TyufSelectionAndPlayback::SetSelectedTransponderID(std::int32_t aTPID)
{
    // An unknown id leaves the present selection alone and sends no notice; clearing takes
    // SetSelectedTransponder(nullptr).
    if (TyufTransponderData* t = FDataset.GetTransponderByTP(aTPID))
        SetSelectedTransponder(t);
}

void TyufSelectionAndPlayback::SetSelectedGroup(TyufGroup* v)
{
    FSelectedGroup = v;
    FDataset.NotifyItemSelected(v, itemGroup, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::SetSelectedLap(TyufLap* v)
{
    FSelectedLap = v;
    FDataset.NotifyItemSelected(v, itemLap, v ? v->LapNumber() : 0);
}

void TyufSelectionAndPlayback::SetSelectedMatch(TyufGame* v)
{
    FSelectedMatch = v;
    FDataset.NotifyItemSelected(v, itemGame, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::SetSelectedExercise(TyufGame* v)
{
    FSelectedExercise = v;
    FDataset.NotifyItemSelected(v, itemGame, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::SetSelectedSession(TyufGame* v)
{
    // A receiver that asks SelectedSession() during this notice still gets the former session; the
    // new one is known only from the notice's argument.
    FDataset.NotifyItemSelected(v, itemGame, v ? v->ID() : 0);
    FSelectedSession = v;
}

void TyufSelectionAndPlayback::SetSelectedPart(TyufGamePart* v)
{
    FSelectedPart = v;
    FDataset.NotifyItemSelected(v, itemGamePart, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::SetSelectedMarker(TyufMarker* v)
{
    FSelectedMarker = v;
    FDataset.NotifyItemSelected(v, itemMarker, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::SetSelectedEvent(TyufEvent* v)
{
    FSelectedEvent = v;
    FDataset.NotifyItemSelected(v, itemEvent, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::SetSelectedPlayList(TyufPlayList* v)
{
    FSelectedPlayList = v;
    FDataset.NotifyItemSelected(v, itemPlayList, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::SetSelectedPlayListItem(TyufPlayListItem* v)
{
    FSelectedPlayListItem = v;
    FDataset.NotifyItemSelected(v, itemPlayListItem, v ? v->ID() : 0);
}

void TyufSelectionAndPlayback::Forget(const void* anItem)
{
    // The tests are independent, not an else chain, because one game can be selected as match,
    // exercise and session at once and each pointer has to go.
    if (FSelectedTransponder == anItem)
        FSelectedTransponder = nullptr;
    if (FSelectedGroup == anItem)
        FSelectedGroup = nullptr;
    if (FSelectedLap == anItem)
        FSelectedLap = nullptr;
    if (FSelectedMatch == anItem)
        FSelectedMatch = nullptr;
    if (FSelectedExercise == anItem)
        FSelectedExercise = nullptr;
    if (FSelectedSession == anItem)
        FSelectedSession = nullptr;
    if (FSelectedPart == anItem)
        FSelectedPart = nullptr;
    if (FSelectedMarker == anItem)
        FSelectedMarker = nullptr;
    if (FSelectedEvent == anItem)
        FSelectedEvent = nullptr;
    if (FSelectedPlayList == anItem)
        FSelectedPlayList = nullptr;
    if (FSelectedPlayListItem == anItem)
        FSelectedPlayListItem = nullptr;
}

void TyufSelectionAndPlayback::ForgetAll()
{
    FSelectedTransponder = nullptr;
    FSelectedGroup = nullptr;
    FSelectedLap = nullptr;
    FSelectedMatch = FSelectedExercise = FSelectedSession = nullptr;
    FSelectedPart = nullptr;
    FSelectedMarker = nullptr;
    FSelectedEvent = nullptr;
    FSelectedPlayList = nullptr;
    FSelectedPlayListItem = nullptr;
}

// ---- selection window -----------------------------------------------------------------------------------

void TyufSelectionAndPlayback::SetSelectionType(TyufSelectionType v)
{
    setAndReport(FSelectionType, v, pbSelectionType);
}

void TyufSelectionAndPlayback::SetSelectionAroundPlayPosMSBefore(std::int32_t v)
{
    setAndReport(FSelectionAroundPlayPosMSBefore, v, pbSelectionBefore);
}

void TyufSelectionAndPlayback::SetSelectionAroundPlayPosMSAfter(std::int32_t v)
{
    setAndReport(FSelectionAroundPlayPosMSAfter, v, pbSelectionAfter);
}

void TyufSelectionAndPlayback::SetSelectionFixedIntervalStartInMS(std::int32_t v)
{
    setAndReport(FSelectionFixedIntervalStartInMS, v, pbFixedStart);
}

void TyufSelectionAndPlayback::SetSelectionFixedIntervalEndInMS(std::int32_t v)
{
    setAndReport(FSelectionFixedIntervalEndInMS, v, pbFixedEnd);
}

std::int32_t TyufSelectionAndPlayback::getSelectionStartInMS() const
{
    std::int64_t start = 0;
    switch (FSelectionType) {
    case dstAroundPlaypos:
        // Computed in 64 bits so that extreme settings cannot overflow. With 30000 ms before and
        // the position at 12000 the start is -18000, which the clamp makes 0.
        start = std::int64_t(PlayposInMS()) - FSelectionAroundPlayPosMSBefore;
        break;
    case dstFixedInterval:
    case dstErrorCorrection:
        start = FSelectionFixedIntervalStartInMS;
        break;
    default:
        break;
    }
    return clampToDuration(start, FDataset.DurationInMS());
}

std::int32_t TyufSelectionAndPlayback::getSelectionEndInMS() const
{
    // The duration is the answer for types without a window of their own. Around position 58000 in
    // a session of 60000 ms, 5000 ms after gives 63000, clamped to 60000.
    std::int64_t end = FDataset.DurationInMS();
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
    return clampToDuration(end, FDataset.DurationInMS());
}

void TyufSelectionAndPlayback::SelectTimeFrame(std::int32_t aStartInMS, std::int32_t anEndInMS,
                                               std::int32_t aPlayPosInMS)
{
    // Each call reports by itself, so a receiver can see the new start together with the old end
    // before the last of these notices.
    Pause();
    SetSelectionType(dstFixedInterval);
    SetSelectionFixedIntervalStartInMS(aStartInMS);
    SetSelectionFixedIntervalEndInMS(anEndInMS);
    setPlayPos(aPlayPosInMS > 0 ? aPlayPosInMS : aStartInMS);
}

// ---- playback ------------------------------------------------------------------------------------------

std::int32_t TyufSelectionAndPlayback::PlayposInMS() const
{
    return RoundInt32(FInternalPlayPos);
}

void TyufSelectionAndPlayback::setPlayPos(std::int32_t aPosInMS)
{
    // The comparison uses the rounded position: at 1000.4 a request for 1000 changes nothing and
    // keeps the fraction.
    if (aPosInMS == PlayposInMS())
        return;
    FInternalPlayPos = clampToDuration(aPosInMS, FDataset.DurationInMS());
    changed(pbPlayPos);
}

void TyufSelectionAndPlayback::SetPlayRate(double v)
{
    // Rates closer than 0.0001 count as equal. A rate set directly here leaves FPlayRateIndex as
    // it was.
    if (std::abs(v - FPlayRate) <= 0.0001)
        return;
    FPlayRate = v;
    changed(pbPlayRate);
}

void TyufSelectionAndPlayback::SetPlayRateIndex(std::int32_t v)
{
    // The index is stored even if its rate equals the current one, in which case no notice
    // follows.
    FPlayRateIndex = std::clamp(v, cMinPlayRateIndex, cMaxPlayRateIndex);
    SetPlayRate(PlayRateOfIndex(FPlayRateIndex));
}

void TyufSelectionAndPlayback::PlayRateInc()
{
    if (FPlayRateIndex < cMaxPlayRateIndex)
        SetPlayRateIndex(FPlayRateIndex + 1);
}

void TyufSelectionAndPlayback::PlayRateDec()
{
    if (FPlayRateIndex >= cMinPlayRateIndex + 1)
        SetPlayRateIndex(FPlayRateIndex - 1);
}

void TyufSelectionAndPlayback::playHalfSpeed()
{
    SetPlayRateIndex(3);
}

void TyufSelectionAndPlayback::SetPlaying(bool v)
{
    if (v == FPlaying)
        return;
    FPlaying = v;
    // Zero tells Cadencer to take its next tick as the starting point, so time that passed before
    // the start is not played.
    if (v)
        FLastCadencerTick = 0;
}

void TyufSelectionAndPlayback::Play()
{
    // At the end of a finished session playing restarts from 0. While recording, the end is the
    // live edge, so the position stays there.
    if (PlayposInMS() == FDataset.DurationInMS() && !FDataset.Recording())
        FInternalPlayPos = 0;
    SetPlayRateIndex(4);
    SetPlaying(true);
    changed(pbPlay);
}

void TyufSelectionAndPlayback::Pause()
{
    // Cadencer looks at the rate and not at FPlaying, so the rate has to change here for the
    // position to stand still.
    SetPlayRateIndex(0);
    SetPlaying(false);
    FNumberOfNextFrames = 0;
    changed(pbPause);
}

void TyufSelectionAndPlayback::NextFrame()
{
    FInternalPlayPos = std::min(FInternalPlayPos + cFrameDurationMS, static_cast<double>(FDataset.DurationInMS()));
    changed(pbNextFrame);
}

void TyufSelectionAndPlayback::PreviousFrame()
{
    FInternalPlayPos = std::max(FInternalPlayPos - cFrameDurationMS, 0.0);
    changed(pbPreviousFrame);
}

void TyufSelectionAndPlayback::skipForward(std::int32_t aMS)
{
    FInternalPlayPos =
        std::clamp(FInternalPlayPos + aMS, 0.0, static_cast<double>(std::max(FDataset.DurationInMS(), 0)));
}

void TyufSelectionAndPlayback::Cadencer(std::int64_t aTickInMS)
{
    // The first tick after a start only sets both reference times; the elapsed time is then 0 and
    // the position does not move.
    if (FLastCadencerTick == 0)
        FLastCadencerTick = FLastLiveUpdateTick = aTickInMS;
    if (std::abs(FPlayRate) > 0.0001) {
        const double duration = std::max(FDataset.DurationInMS(), 0);
        // At rate 2 a tick 40 ms after the last one moves the position by 80 ms. No notice is
        // raised for this movement.
        FInternalPlayPos += double(aTickInMS - FLastCadencerTick) * FPlayRate;
        if (FInternalPlayPos < 0)
            FInternalPlayPos = 0;
        if (FInternalPlayPos > duration) {
            FInternalPlayPos = duration;
            // While recording, the position waits at the end and can move on as the session grows.
            // Otherwise wrapping drops the overshoot and begins at exactly 0.
            if (!FDataset.Recording()) {
                if (FWrapPlay)
                    FInternalPlayPos = 0;
                else
                    Pause();
            }
        }
    }
    // Stored at rate 0 too, so a rate set later counts only from the latest tick.
    FLastCadencerTick = aTickInMS;
    if (!FDataset.Recording())
        return;
    FDataset.Timer().AddTime(FDataset.DurationInMS(), DaysFromDateTime(QDateTime::currentDateTime()));
    // The wall-clock entry above is made on every tick while recording; only the costlier live
    // update is held back, until more than 100 ms have passed.
    if (aTickInMS - FLastLiveUpdateTick > 100) {
        QElapsedTimer watch;
        watch.start();
        FDataset.updateLiveData();
        FLastLiveUpdateTick = aTickInMS;
        const std::int64_t ticks = watch.nsecsElapsed();
        if (++FIndexUpdateCount > 1000) {
            // Count and time restart together, with this update as the first, so time divided by
            // count stays a mean of recent updates.
            FIndexUpdateCount = 1;
            FIndexUpdateTime = ticks;
        } else {
            FIndexUpdateTime += ticks;
        }
    }
}

} // namespace yuf
