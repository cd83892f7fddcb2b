#pragma once
// What the views of one session share: the selected items, the selection window, and the play
// position, rate and clock, with the bounds of the viewers' time line. A change raises the
// dataset's selected notice (a selection) or its changed notice of kind itemPlayPos with the
// playback code (TyufPlaybackCode); the play clock also extends the wall-clock table and runs the
// live update while the session records.
//
// Threads: main thread only. The selected items are not owned: the dataset forgets them here
// before it frees them.

#include "model/dataset/DatasetTypes.h"

#include <cstdint>

namespace yuf {

class TyufDataset;
class TyufEvent;
class TyufGame;
class TyufGamePart;
class TyufGroup;
class TyufLap;
class TyufMarker;
class TyufPlayList;
class TyufPlayListItem;
class TyufTransponderData;

class TyufSelectionAndPlayback {
public:
    // Nothing selected; the window 30 s before and 5 s after the play position; paused at 0.
    explicit TyufSelectionAndPlayback(TyufDataset& aDataset) : FDataset(aDataset) {}
    TyufSelectionAndPlayback(const TyufSelectionAndPlayback&) = delete;
    TyufSelectionAndPlayback& operator=(const TyufSelectionAndPlayback&) = delete;

    // ---- selected items (each setter raises a selected notice) -------------------------------------
    TyufTransponderData* SelectedTransponder() const { return FSelectedTransponder; }
    void SetSelectedTransponder(TyufTransponderData* v);
    std::int32_t SelectedTransponderID() const;
    // Selects the transponder with that TPid (nothing when there is none).
    void SetSelectedTransponderID(std::int32_t aTPID);
    TyufGroup* SelectedGroup() const { return FSelectedGroup; }
    void SetSelectedGroup(TyufGroup* v);
    TyufLap* SelectedLap() const { return FSelectedLap; }
    void SetSelectedLap(TyufLap* v);
    TyufGame* SelectedMatch() const { return FSelectedMatch; }
    void SetSelectedMatch(TyufGame* v);
    TyufGame* SelectedExercise() const { return FSelectedExercise; }
    void SetSelectedExercise(TyufGame* v);
    TyufGame* SelectedSession() const { return FSelectedSession; }
    // The notice comes before the new selection is stored.
    void SetSelectedSession(TyufGame* v);
    TyufGamePart* SelectedPart() const { return FSelectedPart; }
    void SetSelectedPart(TyufGamePart* v);
    TyufMarker* SelectedMarker() const { return FSelectedMarker; }
    void SetSelectedMarker(TyufMarker* v);
    TyufEvent* SelectedEvent() const { return FSelectedEvent; }
    void SetSelectedEvent(TyufEvent* v);
    TyufPlayList* SelectedPlayList() const { return FSelectedPlayList; }
    void SetSelectedPlayList(TyufPlayList* v);
    TyufPlayListItem* SelectedPlayListItem() const { return FSelectedPlayListItem; }
    void SetSelectedPlayListItem(TyufPlayListItem* v);
    // Every selection of the item is cleared, without a notice (before the item is freed).
    void Forget(const void* anItem);
    // Every selection is cleared, without a notice.
    void ForgetAll();

    // ---- the selection window (a change raises a changed notice) -----------------------------------
    TyufSelectionType SelectionType() const { return FSelectionType; }
    void SetSelectionType(TyufSelectionType v);
    std::int32_t SelectionAroundPlayPosMSBefore() const { return FSelectionAroundPlayPosMSBefore; }
    void SetSelectionAroundPlayPosMSBefore(std::int32_t v);
    std::int32_t SelectionAroundPlayPosMSAfter() const { return FSelectionAroundPlayPosMSAfter; }
    void SetSelectionAroundPlayPosMSAfter(std::int32_t v);
    std::int32_t SelectionFixedIntervalStartInMS() const { return FSelectionFixedIntervalStartInMS; }
    void SetSelectionFixedIntervalStartInMS(std::int32_t v);
    std::int32_t SelectionFixedIntervalEndInMS() const { return FSelectionFixedIntervalEndInMS; }
    void SetSelectionFixedIntervalEndInMS(std::int32_t v);
    // The window's start and end, inside 0..duration: around the play position, the fixed interval,
    // or the whole session.
    std::int32_t getSelectionStartInMS() const;
    std::int32_t getSelectionEndInMS() const;
    // Pauses, sets a fixed window and the play position (the window's start when not above 0).
    void SelectTimeFrame(std::int32_t aStartInMS, std::int32_t anEndInMS, std::int32_t aPlayPosInMS);

    // ---- playback -------------------------------------------------------------------------------------
    std::int32_t PlayposInMS() const;
    // Inside 0..duration; a change raises a changed notice.
    void setPlayPos(std::int32_t aPosInMS);
    double PlayRate() const { return FPlayRate; }
    void SetPlayRate(double v);
    std::int32_t PlayRateIndex() const { return FPlayRateIndex; }
    // Indexes outside -8..8 are clamped into it.
    void SetPlayRateIndex(std::int32_t v);
    void PlayRateInc();
    void PlayRateDec();
    void playHalfSpeed();
    bool Playing() const { return FPlaying; }
    void SetPlaying(bool v);
    // Plays on at normal speed (from 0 when at the end of a session not recording).
    void Play();
    void Pause();
    void NextFrame();
    void PreviousFrame();
    // Moves the play position, inside 0..duration, without a notice.
    void skipForward(std::int32_t aMS);
    // One step of the play clock (a monotonic tick in ms): the play position moves by the elapsed
    // time times the rate (at the end it pauses, or starts again at 0 with WrapPlay, unless
    // recording); while recording it also extends the wall-clock table and runs the live update at
    // most every 100 ms, timing it.
    void Cadencer(std::int64_t aTickInMS);
    bool WrapPlay() const { return FWrapPlay; }
    void SetWrapPlay(bool v) { FWrapPlay = v; }
    std::int32_t NumberOfNextFrames() const { return FNumberOfNextFrames; }
    // Live updates the play clock ran (restarting after 1000) and the time they took, ns.
    std::int32_t IndexUpdateCount() const { return FIndexUpdateCount; }
    std::int64_t IndexUpdateTime() const { return FIndexUpdateTime; }

    // ---- the viewers' time line --------------------------------------------------------------------------
    std::int32_t TimelineMin() const { return FTimelineMin; }
    void SetTimelineMin(std::int32_t v) { FTimelineMin = v; }
    std::int32_t TimelineMax() const { return FTimelineMax; }
    void SetTimelineMax(std::int32_t v) { FTimelineMax = v; }

private:
    void changed(TyufPlaybackCode aCode);
    // Sets a selection field and reports the change when the value differs.
    template <typename T>
    void setAndReport(T& field, T v, TyufPlaybackCode aCode)
    {
        if (v == field)
            return;
        field = v;
        changed(aCode);
    }

    TyufDataset& FDataset;
    TyufTransponderData* FSelectedTransponder = nullptr;
    TyufGroup* FSelectedGroup = nullptr;
    TyufLap* FSelectedLap = nullptr;
    TyufGame* FSelectedMatch = nullptr;
    TyufGame* FSelectedExercise = nullptr;
    TyufGame* FSelectedSession = nullptr;
    TyufGamePart* FSelectedPart = nullptr;
    TyufMarker* FSelectedMarker = nullptr;
    TyufEvent* FSelectedEvent = nullptr;
    TyufPlayList* FSelectedPlayList = nullptr;
    TyufPlayListItem* FSelectedPlayListItem = nullptr;
    TyufSelectionType FSelectionType = dstAroundPlaypos;
    std::int32_t FSelectionAroundPlayPosMSBefore = 30000;
    std::int32_t FSelectionAroundPlayPosMSAfter = 5000;
    std::int32_t FSelectionFixedIntervalStartInMS = 0;
    std::int32_t FSelectionFixedIntervalEndInMS = 0;
    double FInternalPlayPos = 0;
    double FPlayRate = 0;
    std::int32_t FPlayRateIndex = 0;
    bool FPlaying = false;
    bool FWrapPlay = false;
    std::int32_t FNumberOfNextFrames = 0;
    std::int64_t FLastCadencerTick = 0;
    std::int64_t FLastLiveUpdateTick = 0;
    std::int32_t FIndexUpdateCount = 0;
    std::int64_t FIndexUpdateTime = 0;
    std::int32_t FTimelineMin = 0;
    std::int32_t FTimelineMax = 0;
};

} // namespace yuf
