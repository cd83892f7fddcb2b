#pragma once
// The live antenna list: the transponders the measurement systems currently report, independent of
// any recording. Per transponder it keeps a circular track of its last 255 reports and its live
// state (enabled, battery, heart rate, roaming system, one camera follow slot per camera); it finds
// a transponder by antenna id in constant time, counts the sample states of the last 5000 reports
// and keeps the table of cameras that can follow transponders.
//
// Time: every report carries TimeStampInMS, the time of day of its reception (ms since local
// midnight), which averaging (Linear, Weighted) works on. Ages and rates (LastKnown, Frequency,
// battery validity, measurement frequency, roaming) use the monotonic tick of the reception, which
// the live server hands to AddData beside the report, so midnight and clock changes do not matter.
//
// Threads: everything runs on the main thread, except that output threads (NMEA, PosiStageNet)
// may look entries up with SharedItemByAntennaID and read their positions through LastKnown,
// FirstKnown, LastValidPos or Snapshot, which copy whole reports under the entry's lock. Entries
// are shared: one that the list lets go of (Clear) stays valid for whoever still holds it, detached
// from the list (it reports nothing any more).
//
//   TyufAntennaList list(&liveServer);
//   list.AddData(&control, report, clock.tickCount());
//   if (TyufAntennaData* a = list.ItemByAntennaID(20)) a->SetEnabled(0);

#include "shared/thread/Clock.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class TyufAntennaData;
class TyufAntennaList;
class TyufFollowData;

// What a transponder entry tells the measurement control when its enabled state changes.
class IyufMeasurementControl {
public:
    virtual ~IyufMeasurementControl() = default;
    virtual void ActivateTransponder(std::uint16_t antennaId) = 0;
    virtual void DeactivateTransponder(std::uint16_t antennaId) = 0;
};

// What the list reports to its owner (the live server); nothing is returned.
class IyufAntennaListCallback {
public:
    virtual ~IyufAntennaListCallback() = default;
    virtual void AntennaCameraStartedFollowing(std::int32_t cameraIndex, TyufAntennaData* antenna) = 0;
    virtual void AntennaCameraStoppedFollowing(std::int32_t cameraIndex, TyufAntennaData* antenna) = 0;
};

// Values a ZXY system reports about its tags.
enum TyufPositionValidity : std::uint8_t {
    zxyPositionValid = 0, zxyPositionInvalid = 1, zxyPositionOnlyZinvalid = 2
};
enum TyufSolutionType : std::uint8_t {
    zxySolutionTypeNull = 0, zxySolutionTypeFix = 1, zxySolutionTypeFloat = 2, zxySolutionTypeSBAS = 3,
    zxySolutionTypeDGPS = 4, zxySolutionTypeSingle = 5, zxySolutionTypePPP = 6,
    zxySolutionTypeDeadReckoning = 7, zxySolutionTypeGnssDataDecodeFailed = 111,
    zxySolutionTypeShortPpayloadNoGnssData = 112, zxySolutionTypeFailedToAddGnssDataToRtklib = 113
};
enum TyufTagState : std::uint8_t {
    zxyTagStateSleep = 0, zxyTagStatePowerDown = 1, zxyTagStateStandBy = 2, zxyTagStateActive = 3
};
enum TyufTagHeartBeltStatus : std::uint8_t {
    zxyheartbeltStatusDisconnected = 0, zxyheartbeltStatusConneted = 1, zxyheartbeltStatusError = 2
};

// One row of the camera table; its index is the camera's follow index.
struct RyufCameraData {
    std::int32_t CamID = 0;    // camera index + 1 for a camera panel; -1 for an NMEA output
    std::int32_t CamIndex = 0; // index in the main window's camera list; -1 for an NMEA output
    bool operator==(const RyufCameraData&) const = default;
};

// One slot of the statistics ring.
struct RyufDataStatistics {
    std::uint16_t AntennaID = 0;
    TyufDataStatus Status = ldsOK;
    std::int32_t TimeInMS = 0;       // time of day of the report
    std::uint32_t ReceivedTick = 0;  // monotonic reception tick
};

inline constexpr int cDataStatusCount = 11; // values of TyufDataStatus
using TyufDataStatistics = std::array<std::int32_t, cDataStatusCount>;

// Weights of the positions of a track by their distance in ms (0 .. 999) from the wanted time,
// used by TyufAntennaData::Weighted; filled by preCalculatePositionWeights.
extern std::array<double, 1000> gPositionWeight;
// Fills gPositionWeight: a Gauss curve of width sensitivity / 75 (sensitivities below 1 count as
// 1); the weight of age 0 is 1. The main window calls it after loading the configuration.
void preCalculatePositionWeights(std::int32_t aPositionSensitivity);

// One transponder of the live list.
class TyufAntennaData : public std::enable_shared_from_this<TyufAntennaData> {
public:
    static constexpr std::uint32_t cMaxTrack = 255;
    static constexpr std::int32_t cLastKnownMaxAgeMS = 10000;
    static constexpr std::uint32_t cBatteryValidMS = 5 * 60 * 1000;
    static constexpr std::int16_t cEnableAfterReports = 1000;

    // Made by the list (AddAntenna); `owner` and `control` are not owned.
    TyufAntennaData(TyufAntennaList* owner, IyufMeasurementControl* control, std::uint16_t antennaId,
                    std::int32_t followSlotCount, std::int32_t tpId, std::int32_t enabled, IClock* clock);
    ~TyufAntennaData();
    TyufAntennaData(const TyufAntennaData&) = delete;
    TyufAntennaData& operator=(const TyufAntennaData&) = delete;

    // Resets the live values (track, counters, follow slots: a following slot reports its stop);
    // battery, heart rate, last valid position, enabled state, roaming system and identity stay.
    void Clear();
    // Enters one report received at the monotonic tick `receivedTick`.
    void AddData(const RyufPositionRec& report, std::uint32_t receivedTick);

    // 0 off, 1 on, 2 paused. A change resets the report count and tells the measurement control
    // (0: deactivate, 1: activate).
    std::int32_t Enabled() const { return FEnabled; }
    void SetEnabled(std::int32_t value);
    bool InPauseMode() const { return FInPauseMode; }
    void SetInPauseMode(bool v) { FInPauseMode = v; }

    // Antenna ids of the transponder (up to four tags).
    void AntennaAdd(std::uint16_t id);
    std::uint16_t AntennaID() const; // the first, 0 without any
    void AntennasClear();
    std::uint16_t GetAntenna(std::int32_t index) const; // 0 outside the range
    std::int32_t AntennaCount() const { return static_cast<std::int32_t>(FAntennas.size()); }

    // Positions, safe on any thread. LastKnown: the newest report, or a cleared one when there is
    // none or it was received more than 10 s ago. FirstKnown: the oldest slot of the track (the
    // next to be overwritten). LastValidPos: the last report with a time stamp and X or Y not 0.
    RyufPositionRec LastKnown() const;
    RyufPositionRec FirstKnown() const;
    RyufPositionRec LastValidPos() const;
    struct Snapshot {
        std::uint16_t AntennaID = 0;
        std::int32_t TPid = 0;
        RyufPositionRec LastKnown;
        RyufPositionRec FirstKnown;
        RyufPositionRec LastValidPos;
    };
    // The three positions and the identity taken together under one lock (any thread).
    Snapshot GetSnapshot() const;

    // Average of the track around the time of day t0 (ms; 0 = now): Linear with equal weights
    // within timeFrame ms, Weighted with gPositionWeight within 999 ms. Without samples the last
    // result is returned again and InvalideCount rises.
    RyufPositionRec Linear(std::int32_t t0, std::int32_t timeFrame);
    RyufPositionRec Weighted(std::int32_t t0);
    const RyufPositionRec& LastResult() const { return FLastResult; }
    std::int32_t XinMM() const { return FLastResult.XinMM; }
    std::int32_t YinMM() const { return FLastResult.YinMM; }
    bool LastValide() const { return FLastValide; }
    std::int32_t InvalideCount() const { return FInvalideCount; }
    void SetInvalideCount(std::int32_t v) { FInvalideCount = v; }

    // Reports per second over the last 5 s of receptions; 0 with fewer than two.
    std::int32_t Frequency() const;
    // Share in percent of ldsOK among this transponder's reports in the list's ring.
    std::int32_t Quality() const;
    void StatisticInc(TyufDataStatus state);
    void StatisticDec(TyufDataStatus state);
    std::int32_t DataStatistics(TyufDataStatus state) const;

    // Battery values, 0 when the last battery report is 5 minutes old or older.
    std::int32_t GetBatteryPercentage() const;
    std::int32_t GetBatteryState() const;
    void SetBatteryPercentage(std::int32_t percentage);
    void SetBatteryState(std::int32_t state);

    std::int32_t AddRun() { return ++FRuns; }
    std::int32_t Runs() const { return FRuns; }

    void UserAccessAdd(const QString& name);
    void UserAccessClear() { FUserAccess.clear(); }
    bool UserHasAccess(const QString& name) const { return FUserAccess.contains(name); }

    // Follow slots, one per camera of the list's camera table.
    void SetFollowDataCount(std::int32_t count);
    std::int32_t FollowDataCount() const { return static_cast<std::int32_t>(FFollowData.size()); }
    TyufFollowData& GetFollowData(std::int32_t followIndex) const; // std::out_of_range outside
    // The camera ids (";"-joined) of the following slots; rows with camera id -1 are left out.
    QString GetFollowByCams() const;
    void CameraStartedFollowing(std::int32_t followIndex);
    void CameraStoppedFollowing(std::int32_t followIndex);
    void SaveCurrentPosition(std::int32_t followIndex);

    // The owning list; nullptr once the list has let go of the entry.
    TyufAntennaList* AntennaList() const { return FAntennaList; }
    // Called by the list when it lets go of the entry: no owner, no measurement control.
    void Detach();

    // ---- plain values ----
    std::int32_t TPid() const { return FTPid; }
    const QString& VestID() const { return FVestID; }
    void SetVestID(const QString& v) { FVestID = v; }
    const QString& AthleteName() const { return FAthleteName; }
    void SetAthleteName(const QString& v) { FAthleteName = v; }
    std::int32_t TPRole() const { return FTPRole; }
    void SetTPRole(std::int32_t v) { FTPRole = v; }
    const QString& ShortcutChar() const { return FShortcutChar; }
    void SetShortcutChar(const QString& v) { FShortcutChar = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    bool CanAutoFollow() const { return FCanAutoFollow; }
    void SetCanAutoFollow(bool v) { FCanAutoFollow = v; }
    std::int32_t GridRecordIdx() const { return FGridRecordIdx; }
    void SetGridRecordIdx(std::int32_t v) { FGridRecordIdx = v; }
    std::int32_t LastHeartbeat() const { return FLastHeartbeat; }
    void SetLastHeartbeat(std::int32_t v) { FLastHeartbeat = v; }
    std::int32_t LastNumBS() const { return FLastNumBS; }
    void SetLastNumBS(std::int32_t v) { FLastNumBS = v; }
    std::int32_t LastNumBSwithPower() const { return FLastNumBSwithPower; }
    void SetLastNumBSwithPower(std::int32_t v) { FLastNumBSwithPower = v; }
    double LastGravity() const { return FLastGravity; }
    void SetLastGravity(double v) { FLastGravity = v; }
    std::int32_t LastOnFieldTime() const { return FLastOnFieldTime; }
    void SetLastOnFieldTime(std::int32_t v) { FLastOnFieldTime = v; }
    std::int32_t OffFieldStartMS() const { return FOffFieldStartMS; }
    void SetOffFieldStartMS(std::int32_t v) { FOffFieldStartMS = v; }
    // Time of day of the last report.
    std::int32_t LastTimestamp() const { return FLastTimeStamp; }
    // Roaming: the system in which the transponder is active (-1 none) and the monotonic tick of
    // its last valid position inside that system's box, or of its last assignment.
    std::int32_t MeasurementSystemIndex() const { return FMeasurementSystemIndex; }
    void SetMeasurementSystemIndex(std::int32_t v) { FMeasurementSystemIndex = v; }
    std::uint32_t MeasurementSystemLastValidAt() const { return FMeasurementSystemLastValidAt; }
    void SetMeasurementSystemLastValidAt(std::uint32_t tick) { FMeasurementSystemLastValidAt = tick; }
    const QString& MacAddress() const { return FMacAddress; }
    void SetMacAddress(const QString& v) { FMacAddress = v.toUpper(); }

    // Tag values of a ZXY system.
    TyufPositionValidity PositionValidity() const { return FPositionValidity; }
    void SetPositionValidity(TyufPositionValidity v) { FPositionValidity = v; }
    std::int32_t SatellitesUsed() const { return FSatellitesUsed; }
    void SetSatellitesUsed(std::int32_t v) { FSatellitesUsed = v; }
    TyufSolutionType SolutionType() const { return FSolutionType; }
    void SetSolutionType(TyufSolutionType v) { FSolutionType = v; }
    TyufTagState TagState() const { return FTagState; }
    void SetTagState(TyufTagState v) { FTagState = v; }
    std::int32_t RAWTimestamp() const { return FRAWTimestamp; }
    void SetRAWTimestamp(std::int32_t v) { FRAWTimestamp = v; }
    std::int32_t TimeSinceBeaconPacket() const { return FTimeSinceBeaconPacket; }
    void SetTimeSinceBeaconPacket(std::int32_t v) { FTimeSinceBeaconPacket = v; }
    TyufTagHeartBeltStatus HeartbeltState() const { return FHeartbeltState; }
    void SetHeartbeltState(TyufTagHeartBeltStatus v) { FHeartbeltState = v; }
    const QString& TagVersion() const { return FTagVersio; }
    void SetTagVersion(const QString& v) { FTagVersio = v; }
    // Smoothed vertical acceleration: each SetAccelerationZ moves it a tenth of the way.
    double TagWearing() const { return FTagWearing; }
    double AccelerationX() const { return FAccelerationX; }
    double AccelerationY() const { return FAccelerationY; }
    double AccelerationZ() const { return FAccelerationZ; }
    void SetAccelerationX(double v) { FAccelerationX = v; }
    void SetAccelerationY(double v) { FAccelerationY = v; }
    void SetAccelerationZ(double v);

private:
    template <class Weight>
    RyufPositionRec average(std::int32_t t0, std::int32_t maxDistance, Weight weight);
    RyufPositionRec lastKnownLocked() const;
    std::uint32_t nowTick() const { return FClock->tickCount(); }

    TyufDataStatistics FDataStatistics{};
    struct {
        std::int32_t State = 0;
        std::int32_t Percentage = 0;
        std::uint32_t ReceivedTick = 0;
        bool Received = false;
    } FBattery;
    IyufMeasurementControl* FMeasurementControl;
    TyufAntennaList* FAntennaList;
    IClock* FClock;

    // Guards what other threads read: the track, the last valid report, the antenna ids.
    mutable std::mutex FLock;
    std::uint32_t FTrackPos = 0;
    std::uint32_t FTrackFill = 0; // slots written since Clear, up to cMaxTrack
    std::array<RyufPositionRec, cMaxTrack> FData;
    std::array<std::uint32_t, cMaxTrack> FReceived{};
    std::uint32_t FLastReceivedTick = 0;
    RyufPositionRec FLastValidPos;
    std::vector<std::uint16_t> FAntennas;

    RyufPositionRec FLastResult;
    bool FLastValide = false;
    std::int32_t FInvalideCount = 0;
    std::int32_t FLastTimeStamp = 0;
    bool FInPauseMode = false;
    std::int32_t FOffFieldStartMS = 0;
    std::int32_t FEnabled;
    std::int16_t FDataReceived = 0;
    bool FCanAutoFollow = true;
    std::vector<std::unique_ptr<TyufFollowData>> FFollowData;
    QString FVestID;
    QStringList FUserAccess;
    QString FAthleteName;
    std::int32_t FTPRole = 0;
    QString FShortcutChar;
    std::int32_t FTPid;
    std::int32_t FRuns = 0;
    std::int32_t FGridRecordIdx = -1;
    std::int32_t FLastHeartbeat = 0;
    std::int32_t FLastNumBSwithPower = 0;
    std::int32_t FLastNumBS = 0;
    std::int32_t FLastOnFieldTime = 0;
    bool FVisible = true;
    std::int32_t FMeasurementSystemIndex = -1;
    std::uint32_t FMeasurementSystemLastValidAt = 0;
    double FLastGravity = 0;
    QString FMacAddress;
    TyufPositionValidity FPositionValidity = zxyPositionValid;
    std::int32_t FSatellitesUsed = 0;
    TyufSolutionType FSolutionType = zxySolutionTypeNull;
    TyufTagState FTagState = zxyTagStateSleep;
    std::int32_t FRAWTimestamp = 0;
    std::int32_t FTimeSinceBeaconPacket = 0;
    TyufTagHeartBeltStatus FHeartbeltState = zxyheartbeltStatusDisconnected;
    QString FTagVersio;
    double FTagWearing = 0;
    double FAccelerationZ = 0, FAccelerationX = 0, FAccelerationY = 0;
};

// The list as its readers see it.
class IyufAntennaList {
public:
    virtual ~IyufAntennaList() = default;
    virtual TyufAntennaData* GetItems(std::int32_t index) const = 0;
    virtual void Clear() = 0;
    virtual void AddData(IyufMeasurementControl* control, const RyufPositionRec& report,
                         std::uint32_t receivedTick) = 0;
    virtual TyufAntennaData* AddAntenna(IyufMeasurementControl* control, std::uint16_t antennaId,
                                        std::int32_t enabled, std::int32_t tpId) = 0;
    virtual RyufPositionRec LastKnownPos(std::uint16_t antennaId) const = 0;
    virtual std::int32_t AddCamera(std::int32_t cameraId, std::int32_t cameraIndex) = 0;
    virtual RyufCameraData GetCamera(std::int32_t followIndex) const = 0;
    virtual std::int32_t CameraCount() const = 0;
    virtual TyufAntennaData* ItemByAntennaID(std::uint16_t antennaId) const = 0;
    virtual std::int32_t Count() const = 0;
    virtual std::int32_t MeasurementCount() const = 0;
    virtual std::int32_t MeasurementFrequency() const = 0;
    virtual void CameraStartedFollowingAntenna(std::int32_t followIndex, TyufAntennaData* antenna) = 0;
    virtual void CameraStoppedFollowingAntenna(std::int32_t followIndex, TyufAntennaData* antenna) = 0;
};

class TyufAntennaList final : public IyufAntennaList {
public:
    static constexpr std::int32_t cMaxAntennaID = 16383;
    static constexpr std::int32_t cStatisticsSize = 5000;
    // Entries AddData makes for antenna ids the list does not hold (each keeps a track of 255
    // reports, about 24 KB): beyond this many, reports of further unlisted ids are not entered.
    static constexpr std::int32_t cMaxUnlistedAntennas = 1024;

    // callback: the owner (not owned; may be null). clock: reception ticks and time of day (the
    // system clock when null).
    explicit TyufAntennaList(IyufAntennaListCallback* callback, IClock* clock = nullptr);
    ~TyufAntennaList() override;
    TyufAntennaList(const TyufAntennaList&) = delete;
    TyufAntennaList& operator=(const TyufAntennaList&) = delete;

    // Lets go of every entry and empties the index and the statistics; the camera table and
    // LastTimestampInMS stay.
    void Clear() override;
    // Enters one report received at the monotonic tick `receivedTick`; an id the list does not
    // hold yet becomes a new entry (enabled, role ball, vest id = the id, invisible for id 16)
    // while fewer than cMaxUnlistedAntennas were made so since Clear; beyond that such reports are
    // not entered (one log line). Ids above 16383 are refused with a log line.
    void AddData(IyufMeasurementControl* control, const RyufPositionRec& report,
                 std::uint32_t receivedTick) override;
    // The entry whose first antenna is the id, or a new one (TP id 0: the next free one).
    // nullptr for an id above 16383.
    TyufAntennaData* AddAntenna(IyufMeasurementControl* control, std::uint16_t antennaId,
                                std::int32_t enabled, std::int32_t tpId) override;

    TyufAntennaData* ItemByAntennaID(std::uint16_t antennaId) const override;
    TyufAntennaData* ItemByVestID(const QString& vestId) const;
    TyufAntennaData* ItemByMacAddress(const QString& macAddress) const;
    // Any thread: the entry that holds the id, kept alive for the caller; nullptr when none.
    std::shared_ptr<TyufAntennaData> SharedItemByAntennaID(std::uint16_t antennaId) const;
    RyufPositionRec LastKnownPos(std::uint16_t antennaId) const override;
    std::int32_t Count() const override { return static_cast<std::int32_t>(FAntennas.size()); }
    TyufAntennaData* GetItems(std::int32_t index) const override; // std::out_of_range outside
    TyufAntennaData* Items(std::int32_t index) const { return GetItems(index); }

    std::int32_t GetStatisticsState(TyufDataStatus state) const;
    std::int32_t DataStatistics(TyufDataStatus state) const { return GetStatisticsState(state); }
    // Reports in the statistics ring (at most 5000).
    std::int32_t MeasurementCount() const override;
    // Reports per second over the ring (by reception tick).
    std::int32_t MeasurementFrequency() const override;
    std::int32_t LastTimestampInMS() const { return FLastTimestampInMS; }

    // Appends a camera; every entry gets one more follow slot. Returns its follow index.
    std::int32_t AddCamera(std::int32_t cameraId, std::int32_t cameraIndex) override;
    std::int32_t CameraCount() const override { return static_cast<std::int32_t>(FCameras.size()); }
    RyufCameraData GetCamera(std::int32_t followIndex) const override; // std::out_of_range outside
    RyufCameraData Camera(std::int32_t followIndex) const { return GetCamera(followIndex); }
    void CameraStartedFollowingAntenna(std::int32_t followIndex, TyufAntennaData* antenna) override;
    void CameraStoppedFollowingAntenna(std::int32_t followIndex, TyufAntennaData* antenna) override;

    IClock& clock() const { return *FClock; }

private:
    void releaseEntries();

    std::array<TyufAntennaData*, cMaxAntennaID + 1> FTrack{};
    std::vector<std::shared_ptr<TyufAntennaData>> FAntennas;
    mutable std::mutex FIndexLock; // taken where the index changes and by other threads' look-ups
    std::vector<RyufCameraData> FCameras;
    std::int32_t FMaxTPid = 0;
    IyufAntennaListCallback* FAntennaListCallback;
    IClock* FClock;
    TyufDataStatistics FStatisticsState{};
    std::array<RyufDataStatistics, cStatisticsSize> FStatisticsSampleState{};
    std::int32_t FStatisticsWritePos = 0;
    std::int32_t FStatisticsFill = 0; // slots written since Clear, up to cStatisticsSize
    std::int32_t FLastTimestampInMS = 0;
    std::uint64_t FRefusedReports = 0;
    std::int32_t FUnlistedEntries = 0;  // entries AddData made since Clear
    std::uint64_t FUnlistedRefused = 0; // reports of unlisted antennas not entered since Clear
};

} // namespace yuf
