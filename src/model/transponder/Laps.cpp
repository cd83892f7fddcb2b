/*
 * Turns a transponder's positions into laps and sectors and keeps, stores and looks up the
 * resulting records. The detector resumes at the time step where its last run stopped, compares
 * each position with the one before, and has AddLap and AddSector close the previous record,
 * append the next and send notices. FDetectorLock covers a whole detector run and FLock only
 * single list accesses within it. The lists own the records: a lap refers to its sectors by plain
 * pointer and a sector to its lap by list index, so both lists are emptied together and laps must
 * be in place before their sectors are read.
 */
#include "model/transponder/Laps.h"

#include "model/field/Field.h"
#include "model/field/TrackUtils.h"
#include "model/seams/DatasetNotices.h"
#include "model/seams/DatasetSession.h"
#include "model/transponder/TransponderData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace yuf {

namespace {

// Nearest integer, halves to even (the default rounding mode).
std::int32_t roundHE(double v)
{
    // For example 2.5 gives 2 and 3.5 gives 4, so interpolated times do not drift upwards on
    // halves.
    return static_cast<std::int32_t>(std::nearbyint(v));
}

} // namespace

// ---- lap ----------------------------------------------------------------------------------------

TyufLap::TyufLap(TyufTransponderData* aTransponder) : TNotifyObject(aTransponder), FTransponder(aTransponder) {}

TyufLap::~TyufLap() = default;

void TyufLap::SetExitInMS(std::int32_t Value)
{
    // An unchanged exit returns before the notice, so observers hear only of real changes.
    if (FExitInMS == Value)
        return;
    FExitInMS = Value;
    if (IyufDatasetNotices* notices = FTransponder ? FTransponder->Notices() : nullptr)
        notices->NotifyItemChanged(this, itemLap, FLapNumber);
}

std::vector<TyufSector*> TyufLap::Sectors() const
{
    // The copy lets callers iterate while the detector adds sectors. Its pointers are not owned
    // and end with the sector list's next Clear.
    std::lock_guard<TyufRankedMutex> lock(FSectorsLock);
    return FSectors;
}

std::int32_t TyufLap::SectorCount() const
{
    std::lock_guard<TyufRankedMutex> lock(FSectorsLock);
    return static_cast<std::int32_t>(FSectors.size());
}

void TyufLap::AddSectorRef(TyufSector* aSector)
{
    // Stores the pointer without looking for duplicates, so a sector must be added once, either by
    // AddSector or by its own readFromStream.
    std::lock_guard<TyufRankedMutex> lock(FSectorsLock);
    FSectors.push_back(aSector);
}

void TyufLap::writeToStream(BinaryWriter& w) const
{
    // Order and width must match readFromStream. The sector references are not written, because
    // each sector adds itself again when it is read.
    w.i32(FLapNumber);
    w.i32(FEntryInMS);
    w.i32(FExitInMS);
}

void TyufLap::readFromStream(BinaryReader& r, std::int32_t aVersion)
{
    // Older data holds no lap fields: nothing is taken from the stream and the members keep their
    // values.
    if (aVersion >= cLapsFirstVersion) {
        FLapNumber = r.i32();
        FEntryInMS = r.i32();
        FExitInMS = r.i32();
    }
    SetInitialized(true);
}

// ---- sector -------------------------------------------------------------------------------------

TyufSector::TyufSector(TyufTransponderData* aTransponder, std::int32_t aSectorIndex, std::int32_t aLapIndex)
    : TNotifyObject(aTransponder), FTransponder(aTransponder), FLapIndex(aLapIndex), FSectorIndex(aSectorIndex)
{
}

TyufSector::~TyufSector() = default;

void TyufSector::SetExitInMS(std::int32_t Value)
{
    if (FExitInMS == Value)
        return;
    FExitInMS = Value;
    // The notice carries the sector's index in the track or field, not its running number.
    if (IyufDatasetNotices* notices = FTransponder ? FTransponder->Notices() : nullptr)
        notices->NotifyItemChanged(this, itemSector, FSectorIndex);
}

TyufLap* TyufSector::Lap() const
{
    // Field sectors are created with lap index -1 and so belong to no lap.
    if (!FTransponder || FLapIndex < 0)
        return nullptr;
    return FTransponder->LapsAndSectors().LapAt(FLapIndex);
}

void TyufSector::writeToStream(BinaryWriter& w) const
{
    w.i32(FSectorNr);
    w.i32(FLapIndex);
    w.i32(FSectorIndex);
    w.i32(FEntryInMS);
    w.i32(FExitInMS);
}

void TyufSector::readFromStream(BinaryReader& r, std::int32_t aVersion)
{
    // Data of exactly this version has no sector number in the stream, so the transponder's sector
    // count at the moment of reading stands in and the next word read is already the lap index.
    if (aVersion == cLapsFirstVersion)
        FSectorNr = FTransponder ? FTransponder->getSectorCount() : 0;
    else
        FSectorNr = r.i32();
    FLapIndex = r.i32();
    FSectorIndex = r.i32();
    FEntryInMS = r.i32();
    FExitInMS = r.i32();
    // Works only if the lap is already in the list; otherwise Lap() returns null and the reference
    // is dropped silently.
    if (TyufLap* lap = Lap())
        lap->AddSectorRef(this);
    SetInitialized(true);
}

// ---- lists --------------------------------------------------------------------------------------

TyufLapsAndSectors::TyufLapsAndSectors(TyufTransponderData& aTransponder, IyufDatasetSession* aSession,
                                       IyufDatasetNotices* aNotices)
    : FTransponder(aTransponder), FSession(aSession), FNotices(aNotices)
{
}

std::int32_t TyufLapsAndSectors::LapCount() const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return static_cast<std::int32_t>(FLaps.size());
}

TyufLap* TyufLapsAndSectors::LapAt(std::int32_t i) const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    // An index out of range gives null instead of an exception. The pointer outlives the lock but
    // not a Clear of the list.
    return i >= 0 && i < static_cast<std::int32_t>(FLaps.size()) ? FLaps[static_cast<std::size_t>(i)].get() : nullptr;
}

TyufLap* TyufLapsAndSectors::LastLap() const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return FLaps.empty() ? nullptr : FLaps.back().get();
}

std::int32_t TyufLapsAndSectors::AppendLap(std::unique_ptr<TyufLap> lap)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    FLaps.push_back(std::move(lap));
    // The count is read under the same lock as the append, so it is the 1-based position of this
    // very lap; AddLap uses it as the lap number.
    return static_cast<std::int32_t>(FLaps.size());
}

std::int32_t TyufLapsAndSectors::SectorCount() const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return static_cast<std::int32_t>(FSectors.size());
}

TyufSector* TyufLapsAndSectors::SectorAt(std::int32_t i) const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return i >= 0 && i < static_cast<std::int32_t>(FSectors.size()) ? FSectors[static_cast<std::size_t>(i)].get()
                                                                       : nullptr;
}

TyufSector* TyufLapsAndSectors::LastSector() const
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    return FSectors.empty() ? nullptr : FSectors.back().get();
}

std::int32_t TyufLapsAndSectors::AppendSector(std::unique_ptr<TyufSector> sector)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    FSectors.push_back(std::move(sector));
    return static_cast<std::int32_t>(FSectors.size());
}

void TyufLapsAndSectors::Clear()
{
    // The records are swapped into these locals and destroyed at the end of the method, after
    // FLock is released, so no destructor runs under the lock.
    std::vector<std::unique_ptr<TyufLap>> laps;
    std::vector<std::unique_ptr<TyufSector>> sectors;
    {
        std::lock_guard<TyufRankedMutex> lock(FLock);
        laps.swap(FLaps);
        sectors.swap(FSectors);
    }
}

// ---- look-ups and the lists' operations ---------------------------------------------------------------

TyufLap* TyufLapsAndSectors::getLap(std::int32_t anIndex) const
{
    // The throwing counterpart of LapAt, for callers that take the index for valid.
    TyufLap* lap = LapAt(anIndex);
    if (!lap)
        throw std::out_of_range("Lap index out of bounds (" + std::to_string(anIndex) + ")");
    return lap;
}

TyufSector* TyufLapsAndSectors::getSector(std::int32_t anIndex) const
{
    TyufSector* sector = SectorAt(anIndex);
    if (!sector)
        throw std::out_of_range("Sector index out of bounds (" + std::to_string(anIndex) + ")");
    return sector;
}

TyufLap* TyufLapsAndSectors::getCurrentLap(std::int32_t aTimeStampInMS) const
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    if (!field || !field->HasTrack())
        return nullptr;
    // The count may be outdated by the time LapAt runs; a list cleared in between yields null and
    // ends the loop.
    const std::int32_t n = LapCount();
    for (std::int32_t i = 0; i < n; ++i) {
        TyufLap* lap = LapAt(i);
        if (!lap)
            break;
        const std::int32_t exit = lap->ExitInMS();
        // The entry belongs to the lap and the exit does not, while exit -1 means still open. With
        // laps 0 to 30000 and 30000 to -1, time 30000 falls in the second.
        if (lap->EntryInMS() <= aTimeStampInMS && (aTimeStampInMS < exit || exit == -1))
            return lap;
    }
    return nullptr;
}

bool TyufLapsAndSectors::isInSector(const RyufFieldSectorDef& aSector, const RyufCalculatedPosition& aPos)
{
    // Y grows upwards, so LeftTop holds the upper Y limit. The lower limits are inclusive and the
    // upper ones exclusive, so a point on an edge shared by two boxes lies in one of them only.
    const RyufFieldBox& b = aSector.Box;
    return b.LeftTop.XinMM / 1000.0 <= aPos.XinM && aPos.XinM < b.RightBottom.XinMM / 1000.0 &&
           b.RightBottom.YinMM / 1000.0 <= aPos.YinM && aPos.YinM < b.LeftTop.YinMM / 1000.0;
}

bool TyufLapsAndSectors::isInSector(const RyufFieldSectorDef& aSector, const RyufFieldPosition& aPos)
{
    const RyufFieldBox& b = aSector.Box;
    return b.LeftTop.XinMM <= aPos.XinMM && aPos.XinMM < b.RightBottom.XinMM && b.RightBottom.YinMM <= aPos.YinMM &&
           aPos.YinMM < b.LeftTop.YinMM;
}

TyufLap* TyufLapsAndSectors::AddLap(std::int32_t aCrossTimeInMS)
{
    TyufLap* closed = LastLap();
    if (closed) {
        // One crossing time ends this lap and starts the next, so consecutive laps leave no gap.
        // The exit must be set before LapClosed hands the lap on below.
        closed->SetExitInMS(aCrossTimeInMS);
        if (FNotices)
            FNotices->NotifyItemAdded(closed, itemLap, LapCount() - 1);
    }
    auto owned = std::make_unique<TyufLap>(&FTransponder);
    // The raw pointer stays valid after the move, since the list then owns the same object.
    TyufLap* lap = owned.get();
    lap->SetEntryInMS(aCrossTimeInMS);
    lap->SetExitInMS(-1);
    const std::int32_t count = AppendLap(std::move(owned));
    // The groups' lap race records a member's lap once it is finished: while the session is
    // recorded they get the lap that this crossing closed (the open lap has no exit yet). Laps
    // detected again later (recalculation, rebuild) are not handed over a second time; a loaded
    // session's race is replayed from the finished laps instead.
    if (closed && FTransponder.getGroupCount() > 0 && FNotices && FSession->Recording())
        FNotices->LapClosed(FTransponder, *closed);
    lap->SetLapNumber(count);
    return lap;
}

TyufSector* TyufLapsAndSectors::AddSector(std::int32_t aCrossTimeInMS, std::int32_t aNewSectorNum,
                                           std::int32_t aLapNr)
{
    if (TyufSector* last = LastSector())
        last->SetExitInMS(aCrossTimeInMS);
    auto owned = std::make_unique<TyufSector>(&FTransponder, aNewSectorNum, aLapNr);
    TyufSector* sector = owned.get();
    sector->SetEntryInMS(aCrossTimeInMS);
    sector->SetExitInMS(-1);
    // Sectors are numbered from 1 in the order they are added, separately from their index in the
    // track or field.
    sector->SetSectorNr(AppendSector(std::move(owned)));
    if (TyufLap* lap = sector->Lap())
        lap->AddSectorRef(sector);
    if (FNotices) {
        // Sent once number and lap reference are set. The exit is still -1 here; for field sectors
        // the detector sets it right after this call.
        FNotices->NewSector(sector);
        FNotices->NotifyItemAdded(sector, itemSector, aNewSectorNum);
    }
    return sector;
}

void TyufLapsAndSectors::clearLapsAndSectors()
{
    // The lock is recursive because RecalculateLapsAndSectors already holds it when it calls this
    // method.
    std::lock_guard<TyufRankedRecursiveMutex> detector(FDetectorLock);
    Clear();
}

void TyufLapsAndSectors::RecalculateLapsAndSectors()
{
    std::lock_guard<TyufRankedRecursiveMutex> detector(FDetectorLock);
    clearLapsAndSectors();
    // Time 0 makes the detector start from the beginning; with the old time kept, only steps after
    // it would be examined and the cleared records would not come back.
    FLapsSectorsLastTimeStamp = 0;
    updateLapsAndSectorsFiltered();
}

// ---- detector -----------------------------------------------------------------------------------

void TyufLapsAndSectors::updateLapsAndSectorsFiltered()
{
    if (FTransponder.SampleCount() == 0)
        return;
    std::lock_guard<TyufRankedRecursiveMutex> detector(FDetectorLock);
    const std::int32_t D = FTransponder.Positions().DurationInMS();
    // Too short a recording is left for a later call. With a speed frame interval of 1000 at least
    // 3998 ms are needed.
    if (D < 2 * (FTransponder.SpeedFrameInterval() + 999))
        return;
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    const bool track = field && field->HasTrack();
    const std::int32_t L = track ? field->TrackLengthInMM() : 0;
    const auto trackPosInMM = [&](const RyufCalculatedPosition& p) {
        return roundHE(mapPositionToTrackInM(*field, p.XinM, p.YinM) * 1000.0);
    };

    std::int32_t t = FLapsSectorsLastTimeStamp;
    if (t == 0) {
        // The position at 1000 ms only serves as the predecessor of the first examined step. The
        // first lap nevertheless starts at time 0, and is added only when the list holds none.
        t = 1000;
        FLapsSectorsLastPos = FTransponder.calcPosition(t);
        FPrevTrackPosInMM = track ? trackPosInMM(FLapsSectorsLastPos) : 0;
        if (track && LapCount() == 0)
            AddLap(0);
        t += cLapsAndSectorsTimeFrame;
    }

    const std::int32_t trackSectors = field ? field->getSectorCount() : 0;
    const std::int32_t fieldSectors = field ? field->getFieldSectorCount() : 0;
    if (!track && fieldSectors == 0) {
        // Neither a track nor field sectors: the steps find nothing, only the last one's position
        // is kept.
        if (t < D - 999) {
            // Jumps to where the loop below would end, rounding up to whole steps. With a frame of
            // 100, t 1100 and D 2500 the limit is 1501, so t becomes 1600 and the last position is
            // taken at 1500.
            t += (D - 999 - t + cLapsAndSectorsTimeFrame - 1) / cLapsAndSectorsTimeFrame * cLapsAndSectorsTimeFrame;
            FLapsSectorsLastPos = FTransponder.calcPosition(t - cLapsAndSectorsTimeFrame);
        }
        FLapsSectorsLastTimeStamp = t;
        return;
    }
    std::int32_t a;
    // a is the sector of the preceding step, taken from the last record when a run resumes.
    // Without a record a track starts with its last sector, so that being in sector 0 counts as a
    // change and gets a record.
    if (TyufSector* last = LastSector())
        a = last->SectorIndex();
    else
        a = track ? trackSectors - 1 : -1;

    while (t < D - 999) {
        const RyufCalculatedPosition p = FTransponder.calcPosition(t);
        std::int32_t k = a;
        if (track) {
            const std::int32_t b = trackPosInMM(p);
            // Crossing times are interpolated by spreading 100 ms over the distance since the
            // previous step. With L 400000, prev 399400 and b 600, the finish line was passed 100
            // * 600 / 1200 = 50 ms before t.
            const std::int32_t prev = FPrevTrackPosInMM;
            // One past the last index stands for a position in no sector.
            k = trackSectors;
            for (std::int32_t i = 0; i < trackSectors; ++i) {
                const RyufSectorDef s = field->getSector(i);
                if (s.StartInMM <= b && b <= s.EndInMM) {
                    k = i;
                    break;
                }
            }
            // Finish line: from the last 25 m of the track into its first 25 m.
            if (b < cFinishLineWindowInMM && prev > L - cFinishLineWindowInMM)
                AddLap(t - roundHE(100.0 * b / (static_cast<double>(L) - prev + b)));
            // Team pursuit: a lap record for every half lap.
            if (field->TrackTeamPursuit()) {
                // With L 250000, prev 124700 and b 125100, the half-way line at 125000 was passed
                // 100 * 100 / 400 = 25 ms before t.
                const std::int32_t h = L / 2;
                if (b > h && prev < h)
                    AddLap(t - roundHE(100.0 * (static_cast<double>(b) - h) / (static_cast<double>(b) - prev)));
            }
            // Counted after the crossings above have added their laps, so a sector that begins at
            // the finish line goes to the new lap.
            const std::int32_t laps = LapCount();
            if (k != a && a != -1 && laps >= 1) {
                std::int32_t c;
                if (k == 0) {
                    const double d = static_cast<double>(L) - prev + b;
                    // The same formula as for the finish line, so sector 0 starts at the same time
                    // as the lap.
                    c = d >= 1 ? std::max(0, t - roundHE(100.0 * b / d)) : 0;
                } else {
                    const double d = static_cast<double>(b) - prev;
                    if (d < 1 || a < 0 || a >= trackSectors) {
                        // No end of the previous sector to interpolate from (it lay in no sector).
                        c = t;
                    } else {
                        // The new sector begins 1 mm after the old one's end. With E 99999, prev
                        // 99500 and b 100500, 500 of the 1000 mm lie beyond it, which gives t -
                        // 50.
                        const double E = field->getSector(a).EndInMM;
                        c = std::max(0, t - roundHE(100.0 * (b - E - 1) / d));
                    }
                }
                AddSector(c, k, laps - 1);
            }
            // Kept in a member, so a crossing between the last step of one run and the first of
            // the next is still found.
            FPrevTrackPosInMM = b;
        } else if (fieldSectors > 0) {
            k = -1;
            // A coordinate of exactly 0 counts as being in no sector. The box test takes
            // millimetres, hence the factor.
            if (p.XinM != 0 && p.YinM != 0 && field->MeasureBox().PositionInBox(p.XinM * 1000.0, p.YinM * 1000.0)) {
                for (std::int32_t i = 0; i < fieldSectors; ++i)
                    if (isInSector(field->getFieldSector(i), p)) {
                        // Where field sectors overlap, the one with the lowest index wins.
                        k = i;
                        break;
                    }
            }
            const std::int32_t n = SectorCount();
            TyufSector* S = LastSector();
            // The very first record needs one step inside a sector. Later, after a step outside
            // every sector (a is -1), the first step back inside adds nothing; the second one
            // either extends the last record or asks for a new one.
            bool wanted = n == 0;
            if (n > 0 && a != -1) {
                if (a == k) {
                    // The same sector as the step before: the open record continues when it is
                    // this sector's and ended no more than the tolerance ago.
                    if (S->SectorIndex() == k && S->ExitInMS() >= t - cFieldSectorToleranceInMS)
                        S->SetExitInMS(t);
                    else
                        wanted = true;
                } else {
                    // Moved into another sector (or out of every sector) since the step before.
                    wanted = S->ExitInMS() <= t - cLapsAndSectorsTimeFrame;
                }
            }
            // Leaving all sectors can also set wanted, but without a sector there is nothing to
            // add.
            if (wanted && k != -1) {
                std::int32_t c = t;
                // A recent exit becomes the new entry, so neighbouring sectors join without a gap;
                // after a longer pause the entry is t itself.
                if (a >= 0 && S && S->ExitInMS() >= t - cFieldSectorToleranceInMS)
                    c = S->ExitInMS();
                TyufSector* added = AddSector(c, k, -1);
                // Field sectors do not stay open: the exit moves along with each step inside. Left
                // at -1, it would fail the tolerance test at the next step and a further record
                // would be added.
                added->SetExitInMS(t);
            }
        }
        FLapsSectorsLastPos = p;
        t += cLapsAndSectorsTimeFrame;
        a = k;
    }
    // The first step not yet examined. The last 999 ms of the recording stay untouched until more
    // data moves the limit.
    FLapsSectorsLastTimeStamp = t;
}

} // namespace yuf
