/*
 * Keeps the live state of the tracked antennas. TyufAntennaList::AddData takes each report, finds
 * or creates the antenna's entry, passes the report on and counts its status in a ring of recent
 * samples. The entry stores reports in a ring of its own, from which positions, averages and
 * frequency are worked out on request. The list owns the entries through shared pointers, and a
 * holder may keep one after the list dropped it; such an entry is detached first, so it no longer
 * reaches list or control. Mutexes guard the entry's track and the list's index.
 */
#include "measurement/antennas/AntennaList.h"

#include "measurement/antennas/FollowData.h"
#include "shared/log/Logger.h"
#include "shared/types/MathSupport.h"
#include "shared/util/Utils.h"

#include <QDateTime>
#include <QTime>

#include <cstdlib>
#include <stdexcept>

namespace yuf {

// Weight of a report by its distance in ms from the wanted time, index 0 to 999. It starts as
// zeros, so until preCalculatePositionWeights has run, Weighted sums up no weight and counts its
// call as invalid.
std::array<double, 1000> gPositionWeight{};

// Fills the table shared by all antennas. A sensitivity below 1 is taken as 1. No lock is held, so
// call it while no other thread uses Weighted.
void preCalculatePositionWeights(std::int32_t aPositionSensitivity)
{
    TyufPositionWeightArray weights;
    CalculatePositionWeights(posWeightedAverage, aPositionSensitivity >= 1 ? aPositionSensitivity : 1, weights);
    for (int i = 0; i < static_cast<int>(gPositionWeight.size()); ++i)
        gPositionWeight[static_cast<std::size_t>(i)] = weights[i];
}

namespace {

// 24 * 60 * 60 * 1000.
constexpr std::int32_t cMsPerDay = 86400000;

// Guards the counter arrays, which are indexed by status: a report with an unknown status must not
// write past their end.
bool validState(TyufDataStatus s)
{
    return static_cast<int>(s) < cDataStatusCount;
}

// Distance in ms between two times of day, across midnight the short way round.
std::int32_t timeOfDayDistance(std::int32_t a, std::int32_t b)
{
    std::int32_t d = std::abs(a - b);
    // Example: 86399900 and 100 differ by 86399800, more than half a day, so the result is
    // 86400000 - 86399800 = 200 ms. Differences of a full day or more are not times of one day and
    // stay as they are.
    if (d > cMsPerDay / 2 && d < cMsPerDay)
        d = cMsPerDay - d;
    return d;
}

// Reception ages: unsigned differences survive the wrap of the tick count.
std::uint32_t age(std::uint32_t now, std::uint32_t then)
{
    // Example: then = 0xFFFFFFF0 and now = 0x10 gives 0x20, that is 32 ms, although now is the
    // smaller number.
    return now - then;
}

} // namespace

// ---- TyufAntennaData ----------------------------------------------------------------------------

TyufAntennaData::TyufAntennaData(TyufAntennaList* owner, IyufMeasurementControl* control,
                                 std::uint16_t antennaId, std::int32_t followSlotCount, std::int32_t tpId,
                                 std::int32_t enabled, IClock* clock)
    : FMeasurementControl(control), FAntennaList(owner), FClock(clock ? clock : &systemClock()),
      FEnabled(enabled), FTPid(tpId)
{
    // The slots must exist before Clear, which runs through them.
    SetFollowDataCount(followSlotCount);
    AntennaAdd(antennaId);
    FMeasurementSystemLastValidAt = nowTick();
    Clear();
}

TyufAntennaData::~TyufAntennaData() = default;

// Called when the list lets go of the entry. Somebody may still hold it through a shared pointer;
// with both pointers null, later calls skip the list and the control instead of using objects that
// may be gone.
void TyufAntennaData::Detach()
{
    FAntennaList = nullptr;
    FMeasurementControl = nullptr;
}

// Forgets the track and the counters but keeps who the entry is: antenna IDs, transponder ID and
// enabled state. The last valid position, heartbeat and battery reading also stay.
void TyufAntennaData::Clear()
{
    FGridRecordIdx = -1;
    FRuns = 0;
    FDataReceived = 0;
    FLastTimeStamp = 0;
    FInvalideCount = 0;
    FInPauseMode = false;
    FLastResult.Clear();
    FLastValide = false;
    FOffFieldStartMS = 0;
    FCanAutoFollow = true;
    FMeasurementSystemLastValidAt = nowTick();
    {
        std::lock_guard<std::mutex> guard(FLock);
        FTrackPos = 0;
        FTrackFill = 0;
        FData.fill(RyufPositionRec{});
        FReceived.fill(0);
    }
    for (auto& slot : FFollowData)
        slot->Clear();
    FDataStatistics.fill(0);
}

// Takes one report into the track. The list calls it after its own checks, with the tick at which
// the report came in.
void TyufAntennaData::AddData(const RyufPositionRec& report, std::uint32_t receivedTick)
{
    // A transponder that keeps sending is switched on by itself: the first cEnableAfterReports
    // reports are counted, the next one enables it. If it is enabled already, SetEnabled returns
    // at once.
    if (FDataReceived < cEnableAfterReports)
        ++FDataReceived;
    else
        SetEnabled(1);
    FLastTimeStamp = report.TimeStampInMS;
    {
        std::lock_guard<std::mutex> guard(FLock);
        // A position counts as valid with a time stamp and at least one coordinate other than 0.
        // It is kept apart from the ring, so it survives later reports without a position.
        if (report.TimeStampInMS != 0 && (report.XinMM != 0 || report.YinMM != 0))
            FLastValidPos = report;
        FData[FTrackPos] = report;
        FReceived[FTrackPos] = receivedTick;
        FLastReceivedTick = receivedTick;
        // Grows to cMaxTrack and stays there; from then on each report replaces the oldest.
        if (FTrackFill < cMaxTrack)
            ++FTrackFill;
        if (++FTrackPos >= cMaxTrack)
            FTrackPos = 0;
    }
    // The slot the next report goes to: fetched now, so that report does not wait for memory (with
    // many transponders the tracks together are far larger than the processor's caches).
    const char* next = reinterpret_cast<const char*>(&FData[FTrackPos]);
    __builtin_prefetch(next, 1);
    // A record may reach into a second cache line, so the one holding its last byte is fetched as
    // well.
    __builtin_prefetch(next + sizeof(RyufPositionRec) - 1, 1);
    // A report without a heartbeat leaves the last known value in place.
    if (report.Heartbeat != 0)
        FLastHeartbeat = report.Heartbeat;
    FLastNumBS = report.NumberBS;
    // With state 0xFFFF the battery values and their reception tick stay untouched, so the old
    // reading goes on ageing.
    if (report.BatteryState != 0xFFFF) {
        SetBatteryPercentage(report.BatteryPerc);
        SetBatteryState(report.BatteryState);
    }
    // Gravity is taken over just when the acceleration data has a time stamp; otherwise the
    // previous value stays.
    if (report.Accel.TimeStampInMS() != 0)
        FLastGravity = report.Gravity();
}

// Sets the state and tells the measurement control about 0 (deactivate) and 1 (activate). State 2
// is the pause: it is noted here and not passed on.
void TyufAntennaData::SetEnabled(std::int32_t value)
{
    // Without this, each report past the threshold in AddData would activate the transponder
    // again.
    if (value == FEnabled)
        return;
    FEnabled = value;
    // The count starts anew, so a transponder just switched off must again send
    // cEnableAfterReports reports before AddData turns it back on.
    FDataReceived = 0;
    FInPauseMode = value == 2;
    if (!FMeasurementControl)
        return;
    if (value == 0)
        FMeasurementControl->DeactivateTransponder(AntennaID());
    else if (value == 1)
        FMeasurementControl->ActivateTransponder(AntennaID());
}

// Adds an ID unless it is there already. The first one added is the entry's main ID, the one
// AntennaID returns and the control is addressed with.
void TyufAntennaData::AntennaAdd(std::uint16_t id)
{
    std::lock_guard<std::mutex> guard(FLock);
    for (std::uint16_t a : FAntennas)
        if (a == id)
            return;
    FAntennas.push_back(id);
}

std::uint16_t TyufAntennaData::AntennaID() const
{
    // 0 stands for an entry without antennas.
    return FAntennas.empty() ? 0 : FAntennas.front();
}

void TyufAntennaData::AntennasClear()
{
    std::lock_guard<std::mutex> guard(FLock);
    FAntennas.clear();
}

std::uint16_t TyufAntennaData::GetAntenna(std::int32_t index) const
{
    if (index < 0 || index >= AntennaCount())
        return 0;
    return FAntennas[static_cast<std::size_t>(index)];
}

// The newest report, or an empty record if there is none or it is older than cLastKnownMaxAgeMS.
// The caller must hold FLock.
RyufPositionRec TyufAntennaData::lastKnownLocked() const
{
    if (FTrackFill == 0 || age(nowTick(), FLastReceivedTick) > static_cast<std::uint32_t>(cLastKnownMaxAgeMS))
        return RyufPositionRec{};
    // FTrackPos is the slot to be written next, so the newest report lies one before it; from slot
    // 0 that is the last slot of the ring.
    return FData[FTrackPos == 0 ? cMaxTrack - 1 : FTrackPos - 1];
}

RyufPositionRec TyufAntennaData::LastKnown() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return lastKnownLocked();
}

RyufPositionRec TyufAntennaData::FirstKnown() const
{
    std::lock_guard<std::mutex> guard(FLock);
    // In a full ring the next slot to be written holds the oldest report. Until the ring has
    // filled after a Clear, this slot is still an empty record.
    return FData[FTrackPos];
}

RyufPositionRec TyufAntennaData::LastValidPos() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLastValidPos;
}

// Takes the values under one lock, so they belong to the same moment. It calls lastKnownLocked
// because LastKnown would lock the mutex a second time and block.
TyufAntennaData::Snapshot TyufAntennaData::GetSnapshot() const
{
    std::lock_guard<std::mutex> guard(FLock);
    Snapshot s;
    s.AntennaID = FAntennas.empty() ? 0 : FAntennas.front();
    s.TPid = FTPid;
    s.LastKnown = lastKnownLocked();
    s.FirstKnown = FData[FTrackPos];
    s.LastValidPos = FLastValidPos;
    return s;
}

// Weighted mean of the reports within maxDistance ms of t0; a t0 of 0 means the present time of
// day. If no report fits, the previous result is returned with its old time stamp, and FLastValide
// tells the two cases apart.
template <class Weight>
RyufPositionRec TyufAntennaData::average(std::int32_t t0, std::int32_t maxDistance, Weight weight)
{
    if (t0 == 0)
        t0 = FClock->now().time().msecsSinceStartOfDay();
    RyufPositionRec result;
    result.AntennaID = AntennaID();
    FLastValide = false;

    double sumW = 0, x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0;
    for (std::uint32_t i = 0; i < FTrackFill; ++i) {
        const RyufPositionRec& p = FData[i];
        // Reports without a time or with either coordinate at 0 do not take part.
        if (p.TimeStampInMS <= 0 || p.XinMM == 0 || p.YinMM == 0)
            continue;
        const std::int32_t d = timeOfDayDistance(t0, p.TimeStampInMS);
        // Comes before the weight is looked up: in Weighted the distance is the index into the
        // weight table.
        if (d > maxDistance)
            continue;
        const double w = weight(d);
        sumW += w;
        x += w * p.XinMM;
        y += w * p.YinMM;
        z += w * p.ZinMM;
        vx += w * p.VXinMMS;
        vy += w * p.VYinMMS;
        vz += w * p.VZinMMS;
    }
    // Example: x of 1000 with weight 1 and 2000 with weight 3 give 7000 / 4 = 1750.
    if (sumW > 0) {
        result.TimeStampInMS = t0;
        result.XinMM = RoundInt32(x / sumW);
        result.YinMM = RoundInt32(y / sumW);
        result.ZinMM = RoundInt32(z / sumW);
        result.VXinMMS = static_cast<std::int16_t>(RoundInt32(vx / sumW));
        result.VYinMMS = static_cast<std::int16_t>(RoundInt32(vy / sumW));
        result.VZinMMS = static_cast<std::int16_t>(RoundInt32(vz / sumW));
        result.Valid = true;
        FLastResult = result;
        FLastValide = true;
        // A success takes 10 off the count and a failure adds 1, so the count falls quickly once
        // data returns: 25, 15, 5, 0.
        FInvalideCount = FInvalideCount < 11 ? 0 : FInvalideCount - 10;
        return result;
    }
    ++FInvalideCount;
    return FLastResult;
}

RyufPositionRec TyufAntennaData::Linear(std::int32_t t0, std::int32_t timeFrame)
{
    return average(t0, timeFrame, [](std::int32_t) { return 1.0; });
}

RyufPositionRec TyufAntennaData::Weighted(std::int32_t t0)
{
    // The limit is the last index of the table, 999, so the lookup stays in range.
    return average(t0, static_cast<std::int32_t>(gPositionWeight.size()) - 1,
                   [](std::int32_t d) { return gPositionWeight[static_cast<std::size_t>(d)]; });
}

// Reports per second, from those received within the last 5 seconds.
std::int32_t TyufAntennaData::Frequency() const
{
    if (FTrackFill == 0)
        return 0;
    const std::uint32_t now = nowTick();
    std::int32_t count = 0;
    std::uint32_t oldestAge = 0;
    for (std::uint32_t i = 0; i < FTrackFill; ++i) {
        const std::uint32_t a = age(now, FReceived[i]);
        if (a < 5000) {
            ++count;
            if (a > oldestAge)
                oldestAge = a;
        }
    }
    // One report has no interval, and an age of 0 would be a division by zero.
    if (count <= 1 || oldestAge == 0)
        return 0;
    // n reports span n - 1 intervals. Example: 51 reports, the oldest 2500 ms old, give 50000 /
    // 2500 = 20.
    return RoundInt32((count * 1000.0 - 1000.0) / oldestAge);
}

// Share of ldsOK among the counted reports in percent, 0 when none are counted: 45 of 60 gives 75.
std::int32_t TyufAntennaData::Quality() const
{
    std::int64_t sum = 0;
    for (std::int32_t n : FDataStatistics)
        sum += n;
    if (sum == 0)
        return 0;
    return RoundInt32(100.0 * FDataStatistics[ldsOK] / static_cast<double>(sum));
}

// The list calls this when a report enters its sample ring and StatisticDec when that sample is
// overwritten, so the counters cover the recent samples and not the whole session.
void TyufAntennaData::StatisticInc(TyufDataStatus state)
{
    if (validState(state))
        ++FDataStatistics[state];
}

void TyufAntennaData::StatisticDec(TyufDataStatus state)
{
    if (validState(state))
        --FDataStatistics[state];
}

std::int32_t TyufAntennaData::DataStatistics(TyufDataStatus state) const
{
    return validState(state) ? FDataStatistics[state] : 0;
}

std::int32_t TyufAntennaData::GetBatteryPercentage() const
{
    // A reading older than cBatteryValidMS counts as unknown. The caller sees 0 for that, the same
    // as for an empty battery.
    if (!FBattery.Received || age(nowTick(), FBattery.ReceivedTick) >= cBatteryValidMS)
        return 0;
    return FBattery.Percentage;
}

std::int32_t TyufAntennaData::GetBatteryState() const
{
    if (!FBattery.Received || age(nowTick(), FBattery.ReceivedTick) >= cBatteryValidMS)
        return 0;
    return FBattery.State;
}

// Also stamps the reception time, on which the validity of both percentage and state rests.
// SetBatteryState does not, so the two are set together in AddData.
void TyufAntennaData::SetBatteryPercentage(std::int32_t percentage)
{
    FBattery.Percentage = percentage;
    FBattery.ReceivedTick = nowTick();
    FBattery.Received = true;
}

void TyufAntennaData::SetBatteryState(std::int32_t state)
{
    FBattery.State = state;
}

void TyufAntennaData::SetAccelerationZ(double v)
{
    FAccelerationZ = v;
    // Running mean in which the new value counts one tenth: from 10, a reading of 0 leads to 9.
    FTagWearing = (v + FTagWearing * 9) / 10;
}

void TyufAntennaData::UserAccessAdd(const QString& name)
{
    FUserAccess.append(name);
}

// Adds slots up to count and never removes any, so existing slots and references to them stay
// valid.
void TyufAntennaData::SetFollowDataCount(std::int32_t count)
{
    while (FollowDataCount() < count) {
        auto slot = std::make_unique<TyufFollowData>(this);
        slot->SetArrayIndex(FollowDataCount());
        FFollowData.push_back(std::move(slot));
    }
}

TyufFollowData& TyufAntennaData::GetFollowData(std::int32_t followIndex) const
{
    // Throws on a bad index; there is no neutral slot to return.
    if (followIndex < 0 || followIndex >= FollowDataCount())
        throw std::out_of_range("TyufAntennaData.GetFollowData: follow index out of range");
    return *FFollowData[static_cast<std::size_t>(followIndex)];
}

// IDs of the cameras following this antenna, joined by semicolons, for example "3;7". Empty once
// the entry is detached.
QString TyufAntennaData::GetFollowByCams() const
{
    if (!FAntennaList)
        return {};
    QStringList ids;
    // Slot i belongs to camera i of the list; the smaller count keeps both lookups in range.
    const std::int32_t n = std::min(FollowDataCount(), FAntennaList->CameraCount());
    for (std::int32_t i = 0; i < n; ++i) {
        if (!FFollowData[static_cast<std::size_t>(i)]->Following())
            continue;
        const std::int32_t camId = FAntennaList->GetCamera(i).CamID;
        if (camId != -1)
            ids.append(QString::number(camId));
    }
    return ids.join(u';');
}

void TyufAntennaData::CameraStartedFollowing(std::int32_t followIndex)
{
    if (FAntennaList)
        FAntennaList->CameraStartedFollowingAntenna(followIndex, this);
}

void TyufAntennaData::CameraStoppedFollowing(std::int32_t followIndex)
{
    if (FAntennaList)
        FAntennaList->CameraStoppedFollowingAntenna(followIndex, this);
}

void TyufAntennaData::SaveCurrentPosition(std::int32_t followIndex)
{
    // Stores an empty record if the last report is too old, as LastKnown returns one then. A bad
    // index throws.
    GetFollowData(followIndex).SetPosition(LastKnown());
}

// ---- TyufAntennaList ----------------------------------------------------------------------------

TyufAntennaList::TyufAntennaList(IyufAntennaListCallback* callback, IClock* clock)
    : FAntennaListCallback(callback), FClock(clock ? clock : &systemClock())
{
    Clear();
}

TyufAntennaList::~TyufAntennaList()
{
    // Taken away first, so nothing that happens while the entries go can call back.
    FAntennaListCallback = nullptr;
    releaseEntries();
}

// Empties list and index under the lock, then detaches the entries outside it. An entry is
// destroyed when this method ends, unless somebody still shares it.
void TyufAntennaList::releaseEntries()
{
    std::vector<std::shared_ptr<TyufAntennaData>> released;
    {
        std::lock_guard<std::mutex> guard(FIndexLock);
        released.swap(FAntennas);
        FTrack.fill(nullptr);
    }
    for (auto& entry : released)
        entry->Detach();
}

// Drops the entries and resets counters and statistics; the cameras and the callback stay. Raw
// pointers to entries are invalid afterwards.
void TyufAntennaList::Clear()
{
    FMaxTPid = 0;
    releaseEntries();
    FStatisticsWritePos = 0;
    FStatisticsFill = 0;
    FStatisticsSampleState.fill(RyufDataStatistics{});
    FStatisticsState.fill(0);
    FRefusedReports = 0;
    FUnlistedEntries = 0;
    FUnlistedRefused = 0;
}

// Entry point for reports: checks the ID, gets the entry, stores the report and brings the
// statistics up to date.
void TyufAntennaList::AddData(IyufMeasurementControl* control, const RyufPositionRec& report,
                              std::uint32_t receivedTick)
{
    // The ID is the index into FTrack, so this test must precede the lookup.
    if (report.AntennaID > cMaxAntennaID) {
        // Drivers keep such ids out; one line for the first of them after each Clear.
        if (FRefusedReports++ == 0)
            Logger().error(QStringLiteral("TyufAntennaList.AddData: antenna id %1 is out of range, report dropped")
                               .arg(report.AntennaID));
        return;
    }
    FLastTimestampInMS = report.TimeStampInMS;
    TyufAntennaData* entry = FTrack[report.AntennaID];
    if (!entry) {
        if (FUnlistedEntries >= cMaxUnlistedAntennas) {
            // Garbage from the measurement system must not grow the list without bound.
            if (FUnlistedRefused++ == 0)
                Logger().error(QStringLiteral("TyufAntennaList.AddData: the list holds %1 unlisted antennas; reports of "
                                              "antenna %2 and of further unlisted antennas are not entered until the "
                                              "list is cleared")
                                   .arg(cMaxUnlistedAntennas)
                                   .arg(report.AntennaID));
            return;
        }
        ++FUnlistedEntries;
        // An antenna nobody listed is entered as enabled, with the next free transponder ID.
        entry = AddAntenna(control, report.AntennaID, 1, FMaxTPid + 1);
        entry->SetVisible(report.AntennaID != 16);
        entry->SetTPRole(1); // ball
        entry->SetVestID(QString::number(report.AntennaID));
    }
    entry->AddData(report, receivedTick);

    // The slot about to be overwritten. In a full ring it holds the oldest sample, which has to
    // leave the counters before its contents are replaced.
    RyufDataStatistics& slot = FStatisticsSampleState[static_cast<std::size_t>(FStatisticsWritePos)];
    const bool filled = FStatisticsFill == cStatisticsSize; // the ring has gone round
    if (filled && validState(slot.Status))
        --FStatisticsState[slot.Status];
    if (validState(report.DataState))
        ++FStatisticsState[report.DataState];
    if (filled) {
        // The lookup can give null, so the entry's counter is reduced just when there is one. The
        // old sample may belong to a different antenna than this report.
        if (TyufAntennaData* old = FTrack[slot.AntennaID])
            old->StatisticDec(slot.Status);
    }
    entry->StatisticInc(report.DataState);
    slot.AntennaID = report.AntennaID;
    slot.Status = report.DataState;
    slot.TimeInMS = report.TimeStampInMS;
    slot.ReceivedTick = receivedTick;
    if (FStatisticsFill < cStatisticsSize)
        ++FStatisticsFill;
    if (++FStatisticsWritePos >= cStatisticsSize)
        FStatisticsWritePos = 0;
}

// Returns the entry for an antenna, creating it if needed; null for an ID out of range. A tpId of
// 0 asks for the next free number.
TyufAntennaData* TyufAntennaList::AddAntenna(IyufMeasurementControl* control, std::uint16_t antennaId,
                                             std::int32_t enabled, std::int32_t tpId)
{
    if (antennaId > cMaxAntennaID)
        return nullptr;
    // An entry whose main ID matches is used again and put back into the index; enabled and tpId
    // of this call are then ignored.
    for (const auto& entry : FAntennas) {
        if (entry->AntennaID() == antennaId) {
            std::lock_guard<std::mutex> guard(FIndexLock);
            FTrack[antennaId] = entry.get();
            return entry.get();
        }
    }
    if (tpId == 0)
        tpId = FMaxTPid + 1;
    // Gets one follow slot for each camera known so far; AddCamera supplies those for later
    // cameras.
    auto entry = std::make_shared<TyufAntennaData>(this, control, antennaId, CameraCount(), tpId, enabled, FClock);
    // Taken before the move below, which leaves entry empty.
    TyufAntennaData* raw = entry.get();
    {
        std::lock_guard<std::mutex> guard(FIndexLock);
        FTrack[antennaId] = raw;
        FAntennas.push_back(std::move(entry));
    }
    // Example: with a maximum of 4, an entry added as 7 raises it to 7, and the next automatic
    // number is 8.
    if (tpId > FMaxTPid)
        FMaxTPid = tpId;
    return raw;
}

// Returns a bare pointer without locking, good until the next Clear. Code that must hold on to the
// entry uses SharedItemByAntennaID.
TyufAntennaData* TyufAntennaList::ItemByAntennaID(std::uint16_t antennaId) const
{
    return antennaId <= cMaxAntennaID ? FTrack[antennaId] : nullptr;
}

TyufAntennaData* TyufAntennaList::ItemByVestID(const QString& vestId) const
{
    for (const auto& entry : FAntennas)
        if (entry->VestID() == vestId)
            return entry.get();
    return nullptr;
}

TyufAntennaData* TyufAntennaList::ItemByMacAddress(const QString& macAddress) const
{
    for (const auto& entry : FAntennas)
        if (entry->MacAddress().compare(macAddress, Qt::CaseInsensitive) == 0)
            return entry.get();
    return nullptr;
}

// The shared pointer is made under the lock, while the list still owns the entry, so it stays
// alive for the caller even if the list is cleared right after.
std::shared_ptr<TyufAntennaData> TyufAntennaList::SharedItemByAntennaID(std::uint16_t antennaId) const
{
    if (antennaId > cMaxAntennaID)
        return nullptr;
    std::lock_guard<std::mutex> guard(FIndexLock);
    TyufAntennaData* entry = FTrack[antennaId];
    return entry ? entry->shared_from_this() : nullptr;
}

RyufPositionRec TyufAntennaList::LastKnownPos(std::uint16_t antennaId) const
{
    const TyufAntennaData* entry = ItemByAntennaID(antennaId);
    return entry ? entry->LastKnown() : RyufPositionRec{};
}

TyufAntennaData* TyufAntennaList::GetItems(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TyufAntennaList.GetItems: index out of range");
    return FAntennas[static_cast<std::size_t>(index)].get();
}

std::int32_t TyufAntennaList::GetStatisticsState(TyufDataStatus state) const
{
    return validState(state) ? FStatisticsState[state] : 0;
}

// Number of samples in the ring with a known status, at most cStatisticsSize.
std::int32_t TyufAntennaList::MeasurementCount() const
{
    std::int32_t sum = 0;
    for (std::int32_t n : FStatisticsState)
        sum += n;
    return sum;
}

// Reports per second over the sample ring, all antennas together.
std::int32_t TyufAntennaList::MeasurementFrequency() const
{
    if (FStatisticsFill == 0)
        return 0;
    const bool wrapped = FStatisticsFill == cStatisticsSize;
    // Until the ring is full, the write position equals the number of samples and the oldest is in
    // slot 0; afterwards the oldest is at the write position.
    const std::int32_t n = wrapped ? cStatisticsSize : FStatisticsWritePos;
    const std::uint32_t oldest =
        FStatisticsSampleState[static_cast<std::size_t>(wrapped ? FStatisticsWritePos : 0)].ReceivedTick;
    const std::int32_t last = FStatisticsWritePos == 0 ? cStatisticsSize - 1 : FStatisticsWritePos - 1;
    const std::uint32_t newest = FStatisticsSampleState[static_cast<std::size_t>(last)].ReceivedTick;
    const std::uint32_t span = age(newest, oldest);
    if (span == 0)
        return 0;
    // Multiplied in 64 bits so the product cannot overflow. Example: 200 samples over 4000 ms give
    // 50.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * 1000 / span);
}

// Returns the follow index of the new camera. Existing entries get a slot for it at once, so that
// this index is valid in each of them.
std::int32_t TyufAntennaList::AddCamera(std::int32_t cameraId, std::int32_t cameraIndex)
{
    FCameras.push_back(RyufCameraData{cameraId, cameraIndex});
    for (const auto& entry : FAntennas)
        entry->SetFollowDataCount(CameraCount());
    return CameraCount() - 1;
}

RyufCameraData TyufAntennaList::GetCamera(std::int32_t followIndex) const
{
    if (followIndex < 0 || followIndex >= CameraCount())
        throw std::out_of_range("TyufAntennaList.GetCamera: follow index out of range");
    return FCameras[static_cast<std::size_t>(followIndex)];
}

// Passes the event on with the camera's own CamIndex in place of the follow index. A bad index or
// a missing callback drops it without an error.
void TyufAntennaList::CameraStartedFollowingAntenna(std::int32_t followIndex, TyufAntennaData* antenna)
{
    if (followIndex >= 0 && followIndex < CameraCount() && FAntennaListCallback)
        FAntennaListCallback->AntennaCameraStartedFollowing(
            FCameras[static_cast<std::size_t>(followIndex)].CamIndex, antenna);
}

void TyufAntennaList::CameraStoppedFollowingAntenna(std::int32_t followIndex, TyufAntennaData* antenna)
{
    if (followIndex >= 0 && followIndex < CameraCount() && FAntennaListCallback)
        FAntennaListCallback->AntennaCameraStoppedFollowing(
            FCameras[static_cast<std::size_t>(followIndex)].CamIndex, antenna);
}

} // namespace yuf
