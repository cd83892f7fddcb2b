#pragma once
// The game clock of a session: readings of a scoreboard clock (clock time in seconds, period, home
// and guest score, running flag) at dataset times, and what they tell about the session: when the
// clock ran and stood (events), goals (events and score markers), one clock-based match with a
// part per period, the rows of the database's clock table, and the positions to invalidate while
// a player is off the ice or the clock stands. The dataset owns one.
//
// Threads: readings are appended on the main thread (session file, AddRecord) under the clock's
// own sample lock, which the look-ups by time (IsRunning, ClockData; the analysis reads them from
// any thread) take as well. UpdateClock runs on the recorder's updater thread: outside the updater's
// read section, each round holds the dataset lock exclusively while it makes or changes games,
// parts, events and markers (their notices reach the main thread queued, after it is released),
// so the main thread never sees half a step, and the items it built last round are looked up
// again there in case the main thread deleted them meanwhile. FinalizeProcess and
// CalculateClockData run on the main thread.

#include "model/core/LockRanks.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace yuf {

class TyufDataset;
class TyufGame;
class TyufGamePart;
class TyufEvent;
class IyufdbClock;
class IjepProgress;
struct RyufdbClockData;

// One reading, 8 bytes: dataset time (int32 ms), then the packed word: bits 0..3 period,
// 4..7 guest score, 8..11 home score, 12..30 clock time in seconds, 31 running.
struct RyufClockSample {
    std::int32_t FDtsTimeInMS = 0;
    std::uint32_t value1 = 0;

    std::int32_t DatasetTimeInMS() const { return FDtsTimeInMS; }
    void SetDatasetTimeInMS(std::int32_t v) { FDtsTimeInMS = v; }
    std::uint32_t Value() const { return value1; }
    void SetValue(std::uint32_t v) { value1 = v; }

    // Each setter replaces only its bits; a value is cut to its width.
    std::uint32_t Period() const { return value1 & 0xFu; }
    void SetPeriod(std::uint32_t v) { setBits(0, 0xFu, v); }
    std::uint32_t GoalGuest() const { return (value1 >> 4) & 0xFu; }
    void SetGoalGuest(std::uint32_t v) { setBits(4, 0xFu, v); }
    std::uint32_t GoalHome() const { return (value1 >> 8) & 0xFu; }
    void SetGoalHome(std::uint32_t v) { setBits(8, 0xFu, v); }
    std::uint32_t ClockTimeInS() const { return (value1 >> 12) & 0x7FFFFu; }
    void SetClockTimeInS(std::uint32_t v) { setBits(12, 0x7FFFFu, v); }
    bool Running() const { return (value1 >> 31) != 0; }
    void SetRunning(bool v) { setBits(31, 1u, v ? 1u : 0u); }

    void Clear() { FDtsTimeInMS = 0, value1 = 0; }
    void SetValues(std::int32_t aDatasetTimeInMS, std::uint32_t aClockTimeInS, std::uint32_t aPeriod,
                   std::uint32_t aGoalHome, std::uint32_t aGoalGuest, bool aRunning)
    {
        FDtsTimeInMS = aDatasetTimeInMS;
        value1 = (aClockTimeInS << 12) & 0x7FFFF000u;
        SetRunning(aRunning);
        SetPeriod(aPeriod);
        SetGoalHome(aGoalHome);
        SetGoalGuest(aGoalGuest);
    }

private:
    void setBits(int shift, std::uint32_t mask, std::uint32_t v)
    {
        value1 = (value1 & ~(mask << shift)) | ((v & mask) << shift);
    }
};

class TyufTimeOnIce {
public:
    // Gaps (ms) that the clock analysis works with.
    static constexpr std::int32_t cRunningGapMS = 1600; // readings closer than this: running
    static constexpr std::int32_t cEdgeMS = 500;        // running this close to a reading
    static constexpr std::int32_t cStepGapMS = 2600;    // a falling clock within this: running

    // The period length is the client configuration's "Period Duration In Sec" at construction.
    explicit TyufTimeOnIce(TyufDataset* aDataSet);
    ~TyufTimeOnIce();
    TyufTimeOnIce(const TyufTimeOnIce&) = delete;
    TyufTimeOnIce& operator=(const TyufTimeOnIce&) = delete;

    TyufDataset* DataSet() const { return FDataSet; }
    TyufEventSource ClockSource() const { return FClockSource; }
    void SetClockSource(TyufEventSource v) { FClockSource = v; }
    std::uint32_t PeriodDurationInSec() const { return FPeriodDurationInSec; }
    void SetPeriodDurationInSec(std::uint32_t v) { FPeriodDurationInSec = v; }

    // ---- readings ------------------------------------------------------------------------------
    // Appends the reading unless the last one has the same packed word (readings come in time order).
    void AddRecord(const RyufClockSample& aSample);
    // Removes every reading and sets the source.
    void Clear(TyufEventSource aSource);
    bool HasClockData() const { return GetClockSampleCount() > 0; }
    std::int32_t GetClockSampleCount() const;
    std::int32_t ClockSampleCount() const { return GetClockSampleCount(); }
    // Reading i (std::out_of_range outside).
    RyufClockSample Sample(std::int32_t i) const;

    // The index i with time(i) <= ms < time(i+1) (the last reading for every later time); -1
    // without readings or before the first.
    std::int32_t GetDataIndex(std::int32_t aTimeInMS) const;
    // The reading at that index, or an all-zero one.
    RyufClockSample ClockData(std::int32_t aTimeInMS) const;
    std::uint32_t ClockTimeInS(std::int32_t aTimeInMS) const;
    // Whether the clock runs at that time, from the spacing of the readings (the running bit is
    // not consulted): readings closer than 1600 ms run between them; across a longer gap only
    // within 500 ms of either reading; after the last reading for 1600 ms.
    bool IsRunning(std::int32_t aTimeInMS) const;

    // ---- analysis ------------------------------------------------------------------------------
    // Compares reading i-1 with reading i (index 0 does nothing) and builds games, parts, events,
    // markers and (inside CalculateClockData) clock rows from the difference.
    void ProcessClockIndex(std::int32_t anIndex);
    // Processes every pair not yet processed; the newest reading waits for a later one.
    void UpdateClock();
    // Ends the part, game, event and clock row being built at the last reading's time.
    void FinalizeProcess();
    // The whole analysis from the first reading (nothing without readings): with the clock as
    // source, the clock's events, markers and games are made anew (and with aSaveToDatabase the
    // clock rows of the dataset, after its properties); then positions are invalidated while a
    // player is off the ice and while the clock stands. Database errors propagate.
    void CalculateClockData(IjepProgress* aProgress, bool aSaveToDatabase);

    // ---- clock section of the session file -------------------------------------------------------
    // Source (int32), count (int32), then the readings, 8 bytes each.
    void writeToStream(BinaryWriter& w) const;
    // Every layout from the session version: the source from 154, 8-byte readings from 111; older
    // files hold one packed word per 100 ms, from which a reading is made wherever it changes.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

    // The building state, for tests and the session's views.
    TyufGame* Game() const { return FGame; }
    TyufGamePart* GamePart() const { return FGamePart; }
    TyufEvent* Event() const { return FEvent; }
    bool ClockRunningLast() const { return FClockRunningLast; }

private:
    bool rowsWritten() const { return FSaveToDB && FDBClock; }
    // Forgets the game, part and event being built when the dataset no longer has them.
    void forgetFreedItems();
    TyufGamePart* partOfPeriod(std::uint32_t aPeriod, std::int32_t aTimeInMS);
    void closeRow(std::int32_t anEndInMS, std::uint32_t aGameTimeEnd);
    void openRow(std::int32_t aStartInMS, std::uint32_t aGameTimeStart, const RyufClockSample& aSample, bool aRunning);
    std::vector<RyufClockSample> snapshot() const;

    std::int32_t FLastUpdatedIndex = 0;
    TyufDataset* FDataSet = nullptr;
    TyufGame* FGame = nullptr;
    TyufGamePart* FGamePart = nullptr;
    TyufEvent* FEvent = nullptr;
    std::unique_ptr<IyufdbClock> FDBClock;
    std::unique_ptr<RyufdbClockData> FClockData;
    bool FSaveToDB = false;
    std::uint32_t FPeriodDurationInSec = 0;
    bool FClockRunningLast = false;
    mutable TyufRankedMutex FSamplesLock{TyufLockRank::ClockSamples};
    std::vector<RyufClockSample> FClockSamples;
    TyufEventSource FClockSource = eveClock;
};

} // namespace yuf
