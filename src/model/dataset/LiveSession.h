#pragma once
// The live side of a session dataset: whether it records, the live samples taken into it (time
// base, session time, duration, wall-clock estimate, the antenna's transponder, the failures), the
// live update round of the recorder's updater and of the play clock, and the end of a recording.
//
// Threads: samples arrive and the recording switches on the main thread. One update round runs at
// a time, on the updater thread or the play clock, under the live round lock of this component
// (taken before the dataset lock). The recording flag and the failure count are atomic.

#include "model/core/LockRanks.h"

#include <atomic>
#include <cstdint>

namespace yuf {

class TyufDataset;
struct RyufJEPSample;

class TyufLiveSession {
public:
    explicit TyufLiveSession(TyufDataset& aDataset) : FDataset(aDataset) {}
    TyufLiveSession(const TyufLiveSession&) = delete;
    TyufLiveSession& operator=(const TyufLiveSession&) = delete;

    // ---- the recording switch ---------------------------------------------------------------------
    bool Recording() const { return FRecording.load(std::memory_order_acquire); }
    // Plain store of the flag.
    void SetRecordingFlag(bool v) { FRecording.store(v, std::memory_order_release); }
    // Switches recording; ending one finishes the game clock (under the live round lock), names the
    // session file, ends the wall-clock table, notifies, keeps the recorded video files, removes
    // heart-rate spikes and writes the database row's recording flag.
    void SetRecording(bool aRecording);

    // ---- live samples (main thread) -------------------------------------------------------------------
    // Records one live sample: the first fixes the time base; the stamp (0.1 ms) becomes session time
    // (unwrapped for sessions of up to a day); the wall-clock time of session time 0 is estimated
    // again once 9 s in; a jump of more than 20 minutes beyond the duration fails; the antenna's
    // transponder is made on first sight and stores samples after the first. A failing sample is
    // counted, dropped and reported once per dataset.
    void recordJEPSample(const RyufJEPSample& aSample);
    std::int32_t ExceptionCount() const { return FExceptionCount.load(); }
    void IncExceptionCount() { FExceptionCount.fetch_add(1, std::memory_order_relaxed); }
    // Samples extend the duration without the stamp checks (and keep no last stamp).
    bool IgnoreTimestampCheck() const { return FIgnoreTimestampCheck; }
    void SetIgnoreTimestampCheck(bool v) { FIgnoreTimestampCheck = v; }
    // The measurement connection was lost during the session.
    bool LostConnection() const { return FLostConnection; }
    void SetLostConnection(bool v) { FLostConnection = v; }

    // ---- the update round (one at a time, any thread) -----------------------------------------------------
    // Every transponder's live index, then its laps and sectors on a track, under the dataset's read
    // guard; then the last part's rest time and the game clock outside it.
    void updateLiveData();
    // The same round as the recorder's updater runs it every aPeriodMS: the calculations go at
    // most one period of session time further than in the last round, and stay at most one period
    // behind the duration. Samples arrive in batches (the live server hands over every 20 ms), and
    // a batch makes the slots of several groups of transponders due at once; so the groups take
    // their slots in the rounds between batches too, as their stagger means them to, instead of all
    // in the round after a batch.
    void updatePacedLiveData(std::int32_t aPeriodMS);

private:
    // One round with the calculations limited to session time aLimit (under the live round lock).
    void runRound(std::int32_t aLimit);

    TyufDataset& FDataset;
    std::atomic<bool> FRecording{false};
    // One live update round at a time (the updater thread, or the play clock while recording).
    TyufRankedMutex FLiveRoundLock{TyufLockRank::LiveRound};
    // How far the last paced round let the calculations go (under the live round lock).
    std::int32_t FRoundLimit = 0;
    std::atomic<std::int32_t> FExceptionCount{0};
    bool FFailureReported = false;
    bool FIgnoreTimestampCheck = false;
    bool FLostConnection = false;
};

} // namespace yuf
