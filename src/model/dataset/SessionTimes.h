#pragma once
// The times of a session dataset and their conversions: the date-time of session time 0 (the
// first sample) and of the recording's start, the measurement time of the first sample, the
// stamp of the last live sample, the session's duration, the synchronisation pair and the GameOn
// id of the outside feeds, and the training times. Session times are ms from the first sample;
// date-times are days since 30 December 1899; measurement times are the measurement system's ms.
//
// Threads: the main thread sets the times. The duration and the first sample's time are read from
// any thread (atomic). The synchronisation pair and the GameOn id are set by the recorder's tasks
// and read by the outside feeds on their threads, under the lock of this component (a leaf: nothing
// is taken under it). The other times are main-thread data.

#include "model/core/LockRanks.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>

namespace yuf {

class IyufDatasetNotices;

// The time-of-day part of a date-time (days since 30 December 1899).
double TimeOfDayPart(double aDateTime);

class TyufSessionTimes {
public:
    // Session time 0, the recording's start and the synchronisation pair's date-time are aNow; a
    // change of session time 0 or of the training times is reported to the notices (when given).
    TyufSessionTimes(IyufDatasetNotices* aNotices, double aNow);
    TyufSessionTimes(const TyufSessionTimes&) = delete;
    TyufSessionTimes& operator=(const TyufSessionTimes&) = delete;

    // ---- session time 0 and the recording's start ---------------------------------------------
    double TimestampDays() const { return FTimestamp; }
    void SetTimestampDays(double v) { FTimestamp = v; }
    // Sets the date-time of session time 0 and reports a change.
    void SetTimestamp(double aDateTime);
    QDateTime Timestamp() const;
    // Whether the date-time of session time 0 is final (set from the samples or the details).
    bool TimeStampSet() const { return FTimeStampSet; }
    void SetTimeStampSet(bool v) { FTimeStampSet = v; }
    double RecordingStartedAt() const { return FRecordingStartedAt; }
    void SetRecordingStartedAt(double v) { FRecordingStartedAt = v; }

    // ---- the measurement clock (any thread) ---------------------------------------------------
    std::uint32_t FirstSampleTick() const { return FFirstSampleTick.load(std::memory_order_relaxed); }
    void SetFirstSampleTick(std::uint32_t v) { FFirstSampleTick.store(v, std::memory_order_relaxed); }
    bool FirstSampleSet() const { return FFirstSampleSet; }
    void SetFirstSampleSet(bool v) { FFirstSampleSet = v; }
    // The raw stamp (0.1 ms) of the last live sample.
    std::uint32_t LastJEPTick() const { return FLastSampleTick; }
    void SetLastJEPTick(std::uint32_t v) { FLastSampleTick = v; }
    // Session time (ms) of a live stamp (0.1 ms). A stamp more than 10 s before the first sample has
    // wrapped: a time of day at midnight, a hub stamp after 2^32 units; it is placed after the wrap
    // when that gives a session time below one day, else it keeps its negative session time.
    std::int64_t SessionTimeOfStamp(std::uint32_t aStamp) const;

    // ---- duration (any thread) ----------------------------------------------------------------
    std::int32_t DurationInMS() const { return FDurationInMS.load(std::memory_order_acquire); }
    void SetDurationInMS(std::int32_t v) { FDurationInMS.store(v, std::memory_order_release); }

    // ---- the outside feeds' synchronisation pair and GameOn id (any thread, locked) ------------
    std::int32_t SynchronisationJEPTimestamp() const;
    double SynchronisationNTPTimestamp() const;
    void SetSynchronisation(std::int32_t aJEPTimestamp, double aNTPTimestamp);
    QString GameOnGUID() const;
    void SetGameOnGUID(const QString& v);

    // ---- conversions --------------------------------------------------------------------------
    // NTP date-time of session time t: the pair's NTP time plus the measurement time of t less the
    // pair's measurement time, that difference taken in 32 bits.
    double NTPTimestamp(std::int32_t aTimeInMS) const;
    // How long after the recording's start session time 0 lies, ms (0 when not after it).
    std::int32_t GetRecordingVideoOffset() const;
    std::int64_t JEPTimeStampMS(std::int32_t aTimeInMS) const { return std::int64_t(aTimeInMS) + FirstSampleTick(); }
    double DatasetTimeToDateTime(std::int32_t aTimeInMS) const { return FTimestamp + aTimeInMS / 86400000.0; }
    // The time of day of session time t.
    double TimeOfDay(std::int32_t aTimeInMS) const { return TimeOfDayPart(DatasetTimeToDateTime(aTimeInMS)); }
    // Session time of a date-time, rounded to the ms.
    std::int32_t SessionTimeOf(double aDateTime) const;
    // The name of a recording's session file: "yyyyMMdd hhmm" of the recording's start, "-", "hhmm"
    // of the session's end, ".yuf".
    QString RecordingFileName() const;

    // ---- training times: times of day in 5-minute steps -----------------------------------------
    double BeginTraining() const { return FBeginTraining; }
    // Rounded to the nearest step (halves to even); the end follows the begin's rounding shift.
    void SetBeginTraining(double v);
    double EndTraining() const { return FEndTraining; }
    void SetEndTraining(double v);
    std::int32_t BeginTrainingRoundingDif() const { return FBeginTrainingRoundingDif; }

private:
    friend class TyufSessionFile;

    void reportChange();

    IyufDatasetNotices* const FNotices;
    double FTimestamp = 0;
    double FRecordingStartedAt = 0;
    bool FTimeStampSet = false;
    std::atomic<std::uint32_t> FFirstSampleTick{0};
    bool FFirstSampleSet = false;
    std::uint32_t FLastSampleTick = 0;
    std::atomic<std::int32_t> FDurationInMS{0};
    mutable TyufRankedMutex FSyncLock{TyufLockRank::SessionTimes}; // the pair and the GameOn id
    std::int32_t FSynchronisationJEPTimestamp = 0;
    double FSynchronisationNTPTimestamp = 0;
    QString FGameOnGUID;
    double FBeginTraining = 0;
    double FEndTraining = 0;
    std::int32_t FBeginTrainingRoundingDif = 0;
};

} // namespace yuf
