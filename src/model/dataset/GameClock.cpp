// The game clock: readings, their look-ups by time, the step-by-step analysis into a clock-based
// match with its periods, clock events, goal events and markers and clock rows, and the clock
// section of the session file.
#include "model/dataset/GameClock.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/progress/Progress.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace yuf {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TyufTimeOnIce", text);
}

// Holds the dataset lock exclusively off the main thread (the updater's rounds); the main thread
// is the only one that deletes items, and raises its notices without holding the lock.
std::optional<TyufDatasetWriteGuard> stepGuard(TyufDataset* ds)
{
    std::optional<TyufDatasetWriteGuard> guard;
    if (ds && !ds->IsMainThread())
        guard.emplace(ds->Lock());
    return guard;
}

} // namespace

TyufTimeOnIce::TyufTimeOnIce(TyufDataset* aDataSet)
    : FDataSet(aDataSet), FPeriodDurationInSec(ClientConfig().TimeOnIcePeriodDurationInSec())
{
}

// Defined here because the header only forward-declares the types held by its two unique_ptr
// members, and destroying those needs the complete types.
TyufTimeOnIce::~TyufTimeOnIce() = default;

// ---- readings ----------------------------------------------------------------------------------------

void TyufTimeOnIce::AddRecord(const RyufClockSample& aSample)
{
    // The whole packed word is compared, running bit included, but not the time. A repeated value
    // therefore keeps the time at which it first appeared, and the gap to the next reading tells
    // how long it stood. IsRunning and ProcessClockIndex both build on that.
    std::lock_guard l(FSamplesLock);
    if (!FClockSamples.empty() && FClockSamples.back().Value() == aSample.Value())
        return;
    FClockSamples.push_back(aSample);
}

void TyufTimeOnIce::Clear(TyufEventSource aSource)
{
    std::lock_guard l(FSamplesLock);
    FClockSamples.clear();
    FClockSource = aSource;
    // UpdateClock starts again from the first reading. The game, part and event being built are
    // left as they are.
    FLastUpdatedIndex = 0;
}

std::int32_t TyufTimeOnIce::GetClockSampleCount() const
{
    std::lock_guard l(FSamplesLock);
    return static_cast<std::int32_t>(FClockSamples.size());
}

RyufClockSample TyufTimeOnIce::Sample(std::int32_t i) const
{
    std::lock_guard l(FSamplesLock);
    // A negative index becomes a huge unsigned value in the cast, so at() throws for it as well.
    return FClockSamples.at(static_cast<std::size_t>(i));
}

std::vector<RyufClockSample> TyufTimeOnIce::snapshot() const
{
    std::lock_guard l(FSamplesLock);
    return FClockSamples;
}

namespace {

// Takes no lock itself, so callers hold FSamplesLock, and it needs the readings in time order.
// With times 0, 1000 and 2000, ms = 1000 makes upper_bound stop at index 2 and gives 1; ms = -1
// stops at index 0 and gives -1.
std::int32_t indexAt(const std::vector<RyufClockSample>& s, std::int32_t ms)
{
    // The last reading at or before ms.
    auto it = std::upper_bound(s.begin(), s.end(), ms,
                               [](std::int32_t t, const RyufClockSample& x) { return t < x.DatasetTimeInMS(); });
    return static_cast<std::int32_t>(it - s.begin()) - 1;
}

} // namespace

std::int32_t TyufTimeOnIce::GetDataIndex(std::int32_t aTimeInMS) const
{
    std::lock_guard l(FSamplesLock);
    return indexAt(FClockSamples, aTimeInMS);
}

RyufClockSample TyufTimeOnIce::ClockData(std::int32_t aTimeInMS) const
{
    std::lock_guard l(FSamplesLock);
    // The index and the reading are fetched under one lock, so a Clear in between cannot make the
    // index stale.
    const std::int32_t i = indexAt(FClockSamples, aTimeInMS);
    return i < 0 ? RyufClockSample{} : FClockSamples[static_cast<std::size_t>(i)];
}

std::uint32_t TyufTimeOnIce::ClockTimeInS(std::int32_t aTimeInMS) const
{
    return ClockData(aTimeInMS).ClockTimeInS();
}

bool TyufTimeOnIce::IsRunning(std::int32_t ms) const
{
    std::lock_guard l(FSamplesLock);
    const std::int32_t i = indexAt(FClockSamples, ms);
    if (i < 0)
        return false;
    const std::int32_t t0 = FClockSamples[static_cast<std::size_t>(i)].DatasetTimeInMS();
    // The last reading has no successor to measure a gap to. At t0 = 10000 the clock counts as
    // running up to 11599. The sums are done in 64 bits so that times near the int32 limits cannot
    // overflow.
    if (i + 1 == static_cast<std::int32_t>(FClockSamples.size()))
        return std::int64_t(ms) - cRunningGapMS < t0;
    const std::int32_t t1 = FClockSamples[static_cast<std::size_t>(i) + 1].DatasetTimeInMS();
    // Readings at 10000 and 11000 count as running all the way between. With readings at 10000 and
    // 20000, only times below 10500 or above 19500 do.
    return std::int64_t(t1) - t0 < cRunningGapMS || std::int64_t(ms) < std::int64_t(t0) + cEdgeMS ||
           std::int64_t(ms) > std::int64_t(t1) - cEdgeMS;
}

// ---- analysis ------------------------------------------------------------------------------------------

void TyufTimeOnIce::forgetFreedItems()
{
    if (FGame && FDataSet->getGameByID(FGame->ID()) != FGame)
        FGame = nullptr;
    if (FGamePart) {
        bool found = false;
        for (std::int32_t i = 0, n = FDataSet->getGameCount(); i < n && !found; ++i) {
            TyufGame* g = FDataSet->getGamePtr(i);
            found = g->GetPartIndex(FGamePart->ID()) >= 0 && g->GetPartPtr(g->GetPartIndex(FGamePart->ID())) == FGamePart;
        }
        if (!found)
            FGamePart = nullptr;
    }
    if (FEvent && FDataSet->findEventByID(FEvent->ID()) != FEvent)
        FEvent = nullptr;
}

// Needs FGame to be set. The period number doubles as the part's id, so a period that shows up
// again gets its existing part back. A new part begins and ends at the same time, which
// ProcessClockIndex later takes as a sign that its end is still open.
TyufGamePart* TyufTimeOnIce::partOfPeriod(std::uint32_t aPeriod, std::int32_t aTimeInMS)
{
    const auto id = static_cast<std::int32_t>(aPeriod);
    if (TyufGamePart* p = FGame->GetPartByID(id))
        return p;
    return FGame->AddPart(QStringLiteral("Period %1").arg(id), id, aTimeInMS, aTimeInMS, false);
}

void TyufTimeOnIce::closeRow(std::int32_t anEndInMS, std::uint32_t aGameTimeEnd)
{
    // No row is open before the first openRow, or after one that could not create a row.
    if (!FClockData)
        return;
    FClockData->DtsTimeEndMS = anEndInMS;
    FClockData->GameTimeEndSec = static_cast<std::int32_t>(aGameTimeEnd);
    if (rowsWritten())
        FDBClock->SaveClockData(*FClockData);
}

void TyufTimeOnIce::openRow(std::int32_t aStartInMS, std::uint32_t aGameTimeStart, const RyufClockSample& s,
                            bool aRunning)
{
    // The previous row is dropped first, so that a failed creation cannot leave it behind to be
    // closed a second time with a wrong end.
    FClockData.reset();
    if (!FDBClock)
        return;
    std::optional<RyufdbClockData> row = FDBClock->NewClockData();
    if (!row)
        return; // no row: the steps that fill one are skipped
    // Callers date a start up to 1500 ms before a reading, so one early in the session can fall
    // below zero: a reading at 700 less 1000 gives -300, stored as 0.
    row->DtsTimeStartMS = std::max(aStartInMS, 0);
    row->GameTimeStartSec = static_cast<std::int32_t>(aGameTimeStart);
    row->Period = static_cast<std::int32_t>(s.Period());
    row->HomeScore = static_cast<std::int32_t>(s.GoalHome());
    row->GuestScore = static_cast<std::int32_t>(s.GoalGuest());
    row->Running = aRunning;
    // The row is only held in memory here; closeRow saves it once its end is known.
    FClockData = std::make_unique<RyufdbClockData>(*row);
}

void TyufTimeOnIce::ProcessClockIndex(std::int32_t anIndex)
{
    if (anIndex <= 0 || anIndex >= GetClockSampleCount())
        return;
    const RyufClockSample last = Sample(anIndex - 1);
    const RyufClockSample cur = Sample(anIndex);
    const std::int32_t lastT = last.DatasetTimeInMS();
    const std::int32_t curT = cur.DatasetTimeInMS();
    const std::uint32_t lastClock = last.ClockTimeInS();
    const std::uint32_t curClock = cur.ClockTimeInS();
    TyufDataset* ds = FDataSet;

    // Both sides use the same order, home then guest, and the new score; only the prefix differs.
    auto scoreText = [&](const char* side) {
        return QStringLiteral("%1%2 - %3").arg(QLatin1String(side)).arg(cur.GoalHome()).arg(cur.GoalGuest());
    };
    // Any rise counts as one goal: from 1 to 3 there is one event and one marker, showing 3. A
    // falling score creates nothing.
    if (cur.GoalHome() > last.GoalHome()) {
        ds->AddEvent(eveClock, curT, curT, 0, 0, QStringLiteral("Goal home"), 0, 0, evkGoal);
        ds->addMarker(curT, scoreText("Home: "), mktClockData, 26, QString());
    }
    if (cur.GoalGuest() > last.GoalGuest()) {
        ds->AddEvent(eveClock, curT, curT, 0, 0, QStringLiteral("Goal guest"), 0, 0, evkGoal);
        ds->addMarker(curT, scoreText("Visitor: "), mktClockData, 26, QString());
    }
    // A step back to a lower period means that a new match has begun: 3 to 1 ends the game at the
    // previous reading, and the block below makes the next one. Period 0 is left out, so 3 to 0
    // keeps the game.
    if (cur.Period() < last.Period() && cur.Period() != 0 && FGame) {
        FGame->SetEndTimeInMS(lastT);
        FGame = nullptr;
    }
    if (!FGame) {
        FGame = ds->addGame(0, gameMatch, -1, QString());
        FGame->SetClockBasedGame(true);
        if (TyufGroup* team = FGame->GetTeamCount() > 0 ? FGame->GetTeam(0) : nullptr) {
            std::lock_guard race(team->RaceLock());
            team->AddAllTransponders();
        }
        // Starting from the state of this pair keeps a clock that was already running from being
        // reported as just started. A long gap gives false here, so a start from the full period
        // length is still noticed below.
        FClockRunningLast = curT - lastT < cStepGapMS && curClock < lastClock;
        FGame->SetInitialized(true);
    }
    // A clock that jumps up has been set anew, usually for the next period. If it shows 0 in
    // period 1 at 10000 and 1200 in period 2 at 60000, part 1 ends at 10000 when its end is still
    // open, and part 2 is fetched or created at 60000.
    if (curClock > lastClock && FGamePart) {
        if (FGamePart->ID() == static_cast<std::int32_t>(last.Period()) &&
            FGamePart->BeginTimeInMS() == FGamePart->EndTimeInMS())
            FGamePart->SetEndTimeInMS(lastT);
        if (FGamePart->ID() != static_cast<std::int32_t>(cur.Period()))
            FGamePart = partOfPeriod(cur.Period(), curT);
    }

    // Equal readings are not stored, so a long gap means the clock stood on the earlier value. A
    // drop after such a gap counts as running only from the full period length. With a period of
    // 1200, going from 1200 at 10000 to 1199 at 70000 is a start; going from 800 to 799 over the
    // same gap is not, and the start is noticed at the next quick drop.
    const bool running = curT - lastT < cStepGapMS ? curClock < lastClock
                                                   : lastClock == FPeriodDurationInSec && curClock < lastClock;
    // Only a change of state makes events and rows; pairs that continue the same state add nothing
    // here.
    if (running != FClockRunningLast) {
        if (running) {
            // Dates the start back from the reading that revealed it. From the full length, the
            // first second has just elapsed, hence 1000. Otherwise the start shows one reading
            // later: with 799 at 70000 and 798 at 71000, it is put at 69500, half a second before
            // the first drop.
            const std::int32_t s = lastClock == FPeriodDurationInSec ? 1000 : 1500;
            if (FEvent) {
                // A start from the full length shows that the stop before it was the break ahead
                // of a period, so that event is relabelled as a pause.
                if (s == 1000) {
                    FEvent->SetLabelsText(QStringLiteral("Pause"));
                    FEvent->SetEventKind(evkPause);
                }
                FEvent->setTimeEnd(curT - s);
                ds->notifyEventChanged(FEvent);
            }
            // This is where the first part comes from, since the period change above needs an
            // existing part. A session that begins in mid-period has no part until the clock
            // starts from the full length.
            if (s == 1000) {
                if (FGamePart)
                    FGamePart->SetBeginTimeInMS(curT - 1000);
                else
                    FGamePart = partOfPeriod(cur.Period(), curT - 1000);
            }
            // The end is provisional; the next change of state or FinalizeProcess moves it.
            FEvent = ds->AddEvent(eveClock, curT - s, curT + cEdgeMS, 0, 0, QStringLiteral("Clock running"), 0, 0,
                                  evkClockRunning);
            if (rowsWritten()) {
                closeRow(curT - s, lastClock);
                openRow(curT - s, lastClock, cur, true);
            }
            if (lastClock == FPeriodDurationInSec && FGamePart) {
                FGamePart->SetBeginTimeInMS(curT - 1000);
                if (FGame->GetPartCount() == 2)
                    FGame->SetBeginTimeInMS(FGamePart->BeginTimeInMS());
            }
        } else {
            // A clock that stops above zero does so somewhere after its last reading, so half a
            // second is added; at zero the reading itself is the stop. With 500 at 10000 and 499
            // at 40000, the stop event runs from 10500 to 39500 for now.
            const std::int32_t e = lastClock != 0 ? lastT + cEdgeMS : lastT;
            if (FEvent)
                FEvent->setTimeEnd(e);
            FEvent = ds->AddEvent(eveClock, e, lastClock == 0 ? curT : curT - cEdgeMS, 0, 0,
                                  QStringLiteral("Clock stopped"), 0, 0, evkClockStopped);
            if (curClock == 0 && FGamePart)
                FGamePart->SetEndTimeInMS(curT);
            closeRow(e, lastClock);
            if (FDBClock)
                openRow(lastT + cEdgeMS, curClock, cur, false);
        }
    }
    // Stored last, because the comparison above needs the state of the previous pair.
    FClockRunningLast = running;
}

void TyufTimeOnIce::UpdateClock()
{
    // Checked before the guard, so a round without new readings does not wait for the dataset
    // lock.
    if (GetClockSampleCount() - 1 <= FLastUpdatedIndex)
        return;
    auto guard = stepGuard(FDataSet);
    forgetFreedItems();
    // The count is read again on each pass, so readings added meanwhile are taken along. With
    // three readings and a start at 0, indices 0 and 1 are processed and 2 waits.
    while (FLastUpdatedIndex < GetClockSampleCount() - 1) {
        ProcessClockIndex(FLastUpdatedIndex);
        ++FLastUpdatedIndex;
    }
}

void TyufTimeOnIce::FinalizeProcess()
{
    const std::int32_t n = GetClockSampleCount();
    if (n == 0)
        return;
    auto guard = stepGuard(FDataSet);
    forgetFreedItems();
    const RyufClockSample last = Sample(n - 1);
    const std::int32_t t = last.DatasetTimeInMS();
    // The pointers are kept, so a later call simply moves the same ends to the newer last reading.
    if (FGamePart)
        FGamePart->SetEndTimeInMS(t);
    if (FGame)
        FGame->SetEndTimeInMS(t);
    if (FEvent)
        FEvent->setTimeEnd(t);
    if (rowsWritten())
        closeRow(t, last.ClockTimeInS());
}

void TyufTimeOnIce::CalculateClockData(IjepProgress* aProgress, bool aSaveToDatabase)
{
    const std::int32_t n = GetClockSampleCount();
    if (n == 0)
        return;
    TyufDataset* ds = FDataSet;
    if (aProgress) {
        aProgress->updateCaption(tr("Analyzing clock data"));
        aProgress->updateMessage(QString());
        aProgress->updateDetails(QString());
        aProgress->Show();
    }
    // With no game set, the first pair processed below creates a fresh one.
    FGame = nullptr;
    FSaveToDB = aSaveToDatabase;
    try {
        if (FSaveToDB)
            DatasetTables().createDatasetToDatabase(ds->GetDatabase())->SavePropertiesToDB(*ds, false);
        if (FClockSource == eveClock) {
            ds->clearEvents(eveClock, 0, 0);
            ds->clearMarkers(mktClockData);
            if (aProgress) {
                aProgress->updateMessage(tr("Restore positions"));
                aProgress->beginSection(ds->getTransponderCount());
            }
            // Undoes earlier invalidations over the whole duration, so that the steps at the end
            // work from complete positions rather than adding to old gaps.
            for (std::int32_t i = 0; i < ds->getTransponderCount(); ++i) {
                ds->getTransponder(i)->RestorePositions(0, ds->DurationInMS());
                if (aProgress)
                    aProgress->IncrementPosition();
            }
            if (aProgress)
                aProgress->endSection();
            // Runs backwards so that a deletion does not shift the indices still to be visited.
            // Games not based on the clock stay.
            for (std::int32_t i = ds->getGameCount() - 1; i >= 0; --i)
                if (TyufGame* g = ds->getGamePtr(i); g && g->ClockBasedGame())
                    ds->deleteGame(g);
            // These point into the games and events just removed and must be cleared before the
            // first pair is processed.
            FGamePart = nullptr;
            FEvent = nullptr;
            FClockData.reset();
            FDBClock.reset();

            if (aProgress)
                aProgress->beginSection(n);
            // Rows are written only when asked to: without it the stored rows stay as they are.
            if (FSaveToDB) {
                FDBClock = DatasetTables().createClock(ds->GetDatabase(), ds->GetDtsID());
                FDBClock->DeleteClockData(0);
            }
            try {
                for (std::int32_t i = 0; i < n; ++i) {
                    ProcessClockIndex(i);
                    if (aProgress && i % 100 == 0)
                        aProgress->updateProgress(i);
                }
                FLastUpdatedIndex = n - 1;
                FinalizeProcess();
            } catch (...) {
                // Rows need both the flag and the table object, so dropping them here ends row
                // writing before the error travels on.
                FClockData.reset();
                FDBClock.reset();
                throw;
            }
            FClockData.reset();
            FDBClock.reset();
            if (aProgress)
                aProgress->endSection();
        }

        if (aProgress)
            aProgress->updateMessage(tr("Invalidate positions when player is off-field"));
        for (std::int32_t i = 0; i < ds->getTransponderCount(); ++i) {
            TyufTransponderData* t = ds->getTransponder(i);
            // The ball has no shifts of its own, and a transponder without a calculation has none
            // to offer.
            if (t->Role() == roleBall || !t->Calculation())
                continue;
            if (IyufIcehockeyShifts* shifts = t->Calculation()->GetIcehockeyShifts())
                for (std::int32_t k = 0; k < shifts->ShiftCount(); ++k) {
                    const RIcehockeyShift shift = shifts->GetIcehockeyShift(k);
                    if (shift.Direction != ihdIn)
                        t->InvalidatePositions(shift.BeginTimeMS, shift.EndTimeMS);
                }
        }
        if (aProgress)
            aProgress->updateMessage(tr("Invalidate positions when clock is stopped"));
        // Pauses are included because they began as stop events and were relabelled when the clock
        // started. Unlike the shift step, this one covers every transponder, the ball too.
        for (std::int32_t k = 0; k < ds->GetEventCount(); ++k) {
            const TyufEvent* e = ds->GetEvent(k);
            if (e->EventSource() != eveClock ||
                (e->EventKind() != evkClockStopped && e->EventKind() != evkPause))
                continue;
            for (std::int32_t i = 0; i < ds->getTransponderCount(); ++i)
                ds->getTransponder(i)->InvalidatePositions(e->TimeStart(), e->TimeEnd());
        }
    } catch (...) {
        // The flag is cleared on failure as on success, so a later UpdateClock does not write
        // rows.
        FSaveToDB = false;
        throw;
    }
    FSaveToDB = false;
    ds->NotifyEventsRefresh();
}

// ---- clock section -------------------------------------------------------------------------------------

void TyufTimeOnIce::writeToStream(BinaryWriter& w) const
{
    // One copy serves both the count and the loop, so they agree even if a reading is added while
    // writing.
    const std::vector<RyufClockSample> samples = snapshot();
    // The source goes out as a sign-extended byte and the reader keeps the low byte, so a value of
    // 200 is written as -56 and read back as 200.
    w.i32(static_cast<std::int8_t>(FClockSource));
    w.i32(static_cast<std::int32_t>(samples.size()));
    for (const RyufClockSample& s : samples) {
        w.i32(s.DatasetTimeInMS());
        w.u32(s.Value());
    }
}

void TyufTimeOnIce::readFromStream(BinaryReader& r, std::int32_t aVersion)
{
    TyufEventSource source = eveClock;
    if (aVersion >= cSessionFileVersionWithClockSource)
        source = static_cast<TyufEventSource>(static_cast<std::uint8_t>(r.i32()));
    // The old readings go before the count is checked, so a damaged section does not leave them in
    // place.
    Clear(source);
    const std::int32_t count = r.i32();
    if (count < 0)
        throw EStreamError("Stream Error: negative clock sample count");
    if (aVersion >= cSessionFileVersionWithClockSamples) {
        r.checkCount(static_cast<std::uint64_t>(count), 8, "clock samples");
        for (std::int32_t i = 0; i < count; ++i) {
            RyufClockSample s;
            s.FDtsTimeInMS = r.i32();
            s.value1 = r.u32();
            AddRecord(s);
        }
        return;
    }
    r.checkCount(static_cast<std::uint64_t>(count), 4, "clock words");
    // Starting from 0 means that leading zero words give no reading, while a later return to zero
    // does. The words 0, 0, A, A, B give A at 200 ms and B at 400 ms.
    std::uint32_t before = 0;
    for (std::int32_t slot = 0; slot < count; ++slot) {
        const std::uint32_t word = r.u32();
        if (word != before) {
            RyufClockSample s;
            s.FDtsTimeInMS = slot * 100;
            s.value1 = word;
            AddRecord(s);
        }
        before = word;
    }
}

} // namespace yuf
