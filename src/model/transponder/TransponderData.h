#pragma once
// Everything recorded and computed for one transponder of a session. TyufTransponderData is the
// front that the dataset, the analysis engine and the outputs hold: identity, links, athlete and
// measurement properties, and every operation on the transponder. Its recorded and derived data
// live in components, each with its own data and lock, readable on their own:
//   TyufSampleStore     the packed position samples (SampleStore.h)
//   TyufPositionSolver  the position algorithms, the cache and the pinned position (PositionSolver.h)
//   TyufLiveIndex       the 100 ms slots, per-second table, bin indexes, live update (LiveIndex.h)
//   TyufHeartRateStore  heart-rate samples and their smoothing (HeartRate.h)
//   TyufMotionSensors   accelerometer, motion-unit, IMU and battery stores (MotionSensors.h)
//   TyufLapsAndSectors  laps, sectors and their detector (Laps.h)
// The figures, live rows, index rebuild, record stream and editing (one source file each) work
// over the components through the front.
//
// Threads: the main thread appends samples (appendRawSample, recordJEPSample) and reads positions;
// the recorder's updater thread extends the live index and runs the detector, asking positions and
// look-ups back through the calculation. Stored memory never moves (chunked stores, counts
// published with release/acquire). The lock order is in model/core/LockRanks.h. Athlete
// properties, the position algorithm and the weight table are changed on the main thread only,
// while no recording runs.

#include "model/core/NotifyObject.h"
#include "model/seams/DatasetServices.h"
#include "model/transponder/ChunkedStore.h"
#include "model/transponder/Laps.h"
#include "model/transponder/HeartRate.h"
#include "model/transponder/LiveRecording.h"
#include "model/transponder/MotionSensors.h"
#include "model/transponder/ZoneBins.h"
#include "model/transponder/FigureTypes.h"
#include "model/transponder/GameSpeedReference.h"
#include "model/transponder/PositionSolver.h"
#include "model/transponder/RawSample.h"
#include "model/transponder/LiveIndex.h"
#include "model/transponder/SampleIdx10Hz.h"
#include "model/transponder/SampleStore.h"
#include "model/transponder/TransponderTypes.h"
#include "model/transponder/WindowFigures.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/types/Records.h"
#include "shared/types/SharedData.h"
#include "shared/util/Utils.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class IjepProgress; // record stream and editing
class TyufRebuildReads; // Rebuild.cpp
class TyufLiveReads;    // LiveReads.h

class TyufTransponderData : public TNotifyObject, public IyufTransponderData {
public:
    // Growth steps of the stores (reported capacities; memory is taken as samples arrive).
    static constexpr std::int32_t cSampleCapacityStep = TyufSampleStore::cCapacityStep;
    static constexpr std::int32_t cSampleIdx10HzCapacityStep = TyufLiveIndex::cCapacityStep;
    // Addressable entries of the position cache (one per ms of any 39 s window).
    static constexpr std::int32_t cPositionCacheEntries = TyufPositionCacheStore::cAddressable;

    // aDataSet may be nullptr (a transponder without session: no database row, no calculation).
    TyufTransponderData(IyufDatasetServices* aDataSet, bool aReadingFromStream);
    ~TyufTransponderData() override;

    // ---- identity and links ----------------------------------------------------------------------
    std::int32_t TPIndex() const { return FID; }
    void SetTPIndex(std::int32_t v) { FID = v; }
    std::int32_t GetTPid() override { return FTPid; }
    std::int32_t TPid() const { return FTPid; }
    // Also the database row's and the calculation's transponder id.
    void SetTPid(std::int32_t v);
    const QString& VestID() const { return FVestID; }
    void SetVestID(const QString& v);
    const QString& ExternalID() const { return FExternalID; }
    void SetExternalID(const QString& v);
    const QString& SystemID() const { return FSystemID; }
    void SetSystemID(const QString& v);
    IyufDatasetServices* DataSet() const { return FDataSet; }
    // The dataset's notices (nullptr when nobody is told).
    IyufDatasetNotices* Notices() const { return FNotices; }
    IyufdbTransponder* DBTransponder() const { return FDBTransponder.get(); }
    IyufdbPosition* DBPosition() const { return FDBPosition.get(); }
    void SetDBPosition(std::unique_ptr<IyufdbPosition> row) { FDBPosition = std::move(row); }
    IyufCalculation* Calculation() const { return FCalculation.get(); }
    // The athlete's game-speed reference values as the analysis last loaded them (never nullptr;
    // shared with loads still under way).
    const std::shared_ptr<TyufGameSpeedReference>& GameSpeedReference() const { return FGameSpeedReference; }
    std::uint16_t Antenna1ID() const { return FAntenna1ID; }
    std::uint16_t Antenna2ID() const { return FAntenna2ID; }
    std::uint16_t Antenna3ID() const { return FAntenna3ID; }
    std::uint16_t Antenna4ID() const { return FAntenna4ID; }
    void SetAntenna1ID(std::uint16_t v) { FAntenna1ID = v; }
    void SetAntenna2ID(std::uint16_t v) { FAntenna2ID = v; }
    void SetAntenna3ID(std::uint16_t v) { FAntenna3ID = v; }
    void SetAntenna4ID(std::uint16_t v) { FAntenna4ID = v; }
    IyufdbAnalyzeDef* GetAnalDef() const;
    TyufTransponderData* GetTransponderObject() override { return this; }

    // ---- groups the transponder belongs to (non-owning, in the order it joined them; the groups
    // keep this list up to date as members come and go)
    void AddedToGroup(TyufGroup* aGroup)
    {
        if (std::find(FGroups.begin(), FGroups.end(), aGroup) == FGroups.end())
            FGroups.push_back(aGroup);
    }
    void RemovedFromGroup(TyufGroup* aGroup) { std::erase(FGroups, aGroup); }
    // Index in 0..count-1, else std::out_of_range.
    TyufGroup* getGroup(std::int32_t anIndex) const { return FGroups.at(static_cast<std::size_t>(anIndex)); }
    std::int32_t getGroupCount() const { return static_cast<std::int32_t>(FGroups.size()); }
    // The maximum heart rate as stored (0 when none is set; GetAthleteMaxHeartbeat gives 220 then).
    std::int32_t StoredAthleteMaxHeartbeat() const { return FAthleteMaxHeartbeat; }

    // ---- laps and sectors (Laps.h) --------------------------------------------------------------------
    TyufLap* AddLap(std::int32_t aCrossTimeInMS) { return FLaps.AddLap(aCrossTimeInMS); }
    TyufSector* AddSector(std::int32_t aCrossTimeInMS, std::int32_t aNewSectorNum, std::int32_t aLapNr)
    {
        return FLaps.AddSector(aCrossTimeInMS, aNewSectorNum, aLapNr);
    }
    // One incremental run of the detector, up to 999 ms before the session duration.
    void updateLapsAndSecorsFiltered() { FLaps.updateLapsAndSectorsFiltered(); }
    // Empties both lists and runs the detector from the start (1000 ms).
    void RecalculateLapsAndSectors() { FLaps.RecalculateLapsAndSectors(); }
    // Empties both lists; the detector state is kept.
    void clearLapsAndSectors() { FLaps.clearLapsAndSectors(); }
    // Index in 0..count-1, else std::out_of_range.
    TyufLap* getLap(std::int32_t anIndex) const { return FLaps.getLap(anIndex); }
    std::int32_t getLapCount() const { return FLaps.LapCount(); }
    TyufSector* getSector(std::int32_t anIndex) const { return FLaps.getSector(anIndex); }
    std::int32_t getSectorCount() const { return FLaps.SectorCount(); }
    // The first lap with entry <= t and (t < exit or exit = -1); nullptr without a track.
    TyufLap* getCurrentLap(std::int32_t aTimeStampInMS) const { return FLaps.getCurrentLap(aTimeStampInMS); }
    // Left and bottom edges inside, right and top edges outside (positions in m or mm).
    static bool isInSector(const RyufFieldSectorDef& aSector, const RyufCalculatedPosition& aPos)
    {
        return TyufLapsAndSectors::isInSector(aSector, aPos);
    }
    static bool isInSector(const RyufFieldSectorDef& aSector, const RyufFieldPosition& aPos)
    {
        return TyufLapsAndSectors::isInSector(aSector, aPos);
    }
    TyufLapsAndSectors& LapsAndSectors() { return FLaps; }
    const TyufLapsAndSectors& LapsAndSectors() const { return FLaps; }
    // Detector state: next step time (0 = not started) and the track position of the last step.
    std::int32_t LapsSectorsLastTimeStamp() const { return FLaps.LapsSectorsLastTimeStamp(); }
    std::int32_t PrevTrackPosInMM() const { return FLaps.PrevTrackPosInMM(); }

    // ---- index rebuilding (Rebuild.cpp) -------------------------------------------------------------
    // Recomputes the sensor indexes, the filtered accelerometer data, the 100 ms index, the
    // per-second table, the bin indexes, laps and sectors from the samples (manual data is left
    // as it is). Refused (false, with a log line) while the dataset records: a rebuild and the live
    // update of the same transponder never run at once (the rebuild holds the live update's lock).
    bool rebuildIndexes(bool aCanAccessDatabase);

    // The same rebuild in phases, so that the parts of one transponder can run on several threads
    // (RebuildTasks): beginRebuild under the live update lock (exclusive); then every segment of
    // the plan, each on any thread under the lock shared; then endRebuild under the lock
    // (exclusive). A plan with Run false needs no more phases (manual data, refused, no samples).
    struct RyufRebuildPlan {
        bool Run = false;
        bool Refused = false;
        bool CalculationPath = false;
        // The samples' times never decrease (a segment walks them instead of searching).
        bool SamplesInOrder = false;
        std::int32_t SlotCount = 0;
        // Slot ranges [first, last] of the segments, in time order.
        std::vector<std::pair<std::int32_t, std::int32_t>> Segments;
    };
    // Slots per segment of the simple path (ten minutes).
    static constexpr std::int32_t cRebuildSegmentSlots = 6000;
    RyufRebuildPlan beginRebuild(bool aCanAccessDatabase, std::int32_t segmentSlots = cRebuildSegmentSlots);
    // Slots between two looks at the cancel flag of a segment.
    static constexpr std::int32_t cCancelCheckSlots = 100;
    // Computes segment k; returns the first slot it did not compute (the segment's last + 1 when
    // it ran to its end, less when aCancel was set meanwhile).
    std::int32_t rebuildSegment(const RyufRebuildPlan& plan, std::size_t k, const std::atomic<bool>* aCancel = nullptr);
    // aCompletedSlots (negative: all) are the slots computed in time order. With fewer than the
    // plan's, the index ends after them (LiveUpdateTimestamp) and the laps are not recalculated.
    void endRebuild(const RyufRebuildPlan& plan, std::int32_t aCompletedSlots = -1);

    // While one lives, this thread's calcPosition, calcSpeed and calcAcceleration of the
    // transponder are served from memos of positions, grid steps and speeds that compute each
    // value once, by the same operations in the same order as the figures (so they answer the
    // same values; a pinned position is not seen). The replayed calculation of a rebuild reads
    // through one. The samples and settings must not change while it lives; other threads and
    // other transponders read as before. Scopes nest on a thread (the inner one serves).
    class RebuildReadScope {
    public:
        explicit RebuildReadScope(TyufTransponderData& tp);
        ~RebuildReadScope();
        RebuildReadScope(const RebuildReadScope&) = delete;
        RebuildReadScope& operator=(const RebuildReadScope&) = delete;

    private:
        std::unique_ptr<TyufRebuildReads> FReads;
    };

    // While one lives, this thread's calcPosition, calcSpeed, calcAcceleration, calcLowPassGrav and
    // calcHeartbeat of the transponder compute each position once (through the cache as ever),
    // each step between two positions of a speed window once, carry the gravity filter from one
    // window to the next and decode each heart-rate sample once, instead of doing so again for
    // every window; the acceleration takes the newest sample's time given here. The live update
    // holds one for each run of its steps (LiveReads.h); the answers are those without it (heart
    // rates as if samples that arrive during the run came after it). The samples must not move and
    // only samples after the given time may be added while it lives (the live update lock); other
    // threads and other transponders read as before. A scope opened while another lives on the
    // thread serves nothing.
    class LiveReadScope {
    public:
        LiveReadScope(TyufTransponderData& tp, std::int32_t lastSampleTime);
        ~LiveReadScope();
        LiveReadScope(const LiveReadScope&) = delete;
        LiveReadScope& operator=(const LiveReadScope&) = delete;

    private:
        const bool FOpened;
    };

    // ---- athlete and display properties (setters notify the dataset when the value changes) ----
    QString GetAthleteName() override { return FAthleteName; }
    void SetAthleteName(const QString& v);
    const QString& AthleteCategory() const { return FAthleteCategory; }
    void SetAthleteCategory(const QString& v);
    std::int32_t GetAthleteColor() override { return FAthleteColor; }
    void SetAthleteColor(std::int32_t v);
    double AthleteFTP() const { return FAthleteFTP; }
    void SetAthleteFTP(double v);
    std::int32_t AthleteFTPtime() const { return FAthleteFTPtime; }
    void SetAthleteFTPtime(std::int32_t v);
    double AthleteHeight() const { return FAthleteHeight; }
    void SetAthleteHeight(double v);
    double GetAthleteMaxAcceleration() override { return FAthleteMaxAcceleration; }
    void SetAthleteMaxAcceleration(double v);
    double GetAthleteMaxDeceleration() override { return FAthleteMaxDeceleration; }
    void SetAthleteMaxDeceleration(double v);
    // 220 when no maximum is set.
    std::int32_t GetAthleteMaxHeartbeat() override { return FAthleteMaxHeartbeat == 0 ? 220 : FAthleteMaxHeartbeat; }
    void SetAthleteMaxHeartbeat(std::int32_t v);
    double AthleteMaxPowerWkg() const { return FAthleteMaxPowerWkg; }
    void SetAthleteMaxPowerWkg(double v);
    double GetAthleteMaxSpeed() override { return FAthleteMaxSpeed; }
    void SetAthleteMaxSpeed(double v);
    std::int32_t AthletePreferredArm() const { return FAthletePreferredArm; }
    void SetAthletePreferredArm(std::int32_t v);
    double GetAthleteRecon() override { return FAthleteRecon; }
    void SetAthleteRecon(double v);
    double GetAthleteWeight() override { return FAthleteWeight; }
    void SetAthleteWeight(double v);
    TyufTransponderRole Role() const { return FRole; }
    void SetRole(TyufTransponderRole v);
    std::int32_t ShirtNumber() const { return FShirtNumber; }
    void SetShirtNumber(std::int32_t v);
    bool VisibleIn3D() const { return FVisibleIn3D; }
    void SetVisibleIn3D(bool v);
    const QString& Remark() const { return FRemark; }
    void SetRemark(const QString& v);
    std::int32_t PlayerRole() const { return FPlayerRole; }
    void SetPlayerRole(std::int32_t v);
    // The database row's player id when there is a row (also stored), else the stored one.
    std::int32_t GetPlayerID() override;
    // Empty unless a player with a registration id is linked to the database row.
    QString GetPlayerRegistrationId();

    const QString& ShortCutChar() const { return FShortCutChar; }
    void SetShortCutChar(const QString& v) { FShortCutChar = v; }
    bool BadData() const { return FBadData; }
    void SetBadData(bool v) { FBadData = v; }
    bool BadHB() const { return FBadHB; }
    void SetBadHB(bool v) { FBadHB = v; }
    std::int32_t FormationPlace() const { return FFormationPlace; }
    void SetFormationPlace(std::int32_t v) { FFormationPlace = v; }
    TyufDataSource DataSource() const { return FDataSource; }
    void setDataSource(TyufDataSource v) { FDataSource = v; }

    // ---- measurement settings ------------------------------------------------------------------
    TyufPositionAlgorithm PositionAlgorithm() const { return FPositions.Algorithm(); }
    // Stores the algorithm, refills the weight table and binds the algorithm.
    void SetPositionAlgorithm(TyufPositionAlgorithm v) { FPositions.SetAlgorithm(v); }
    std::int32_t PositionSensitivity() const { return FPositions.Sensitivity(); }
    // Stores the sensitivity; the algorithm's weight table follows at the next SetPositionAlgorithm
    // (calcPositionByWeightedAverage weighs by the new sensitivity at once).
    void SetPositionSensitivity(std::int32_t v) { FPositions.SetSensitivity(v); }
    std::int32_t SpeedFrameInterval() const { return FSpeedFrameInterval; }
    void SetSpeedFrameInterval(std::int32_t v) { FSpeedFrameInterval = v; }
    std::int32_t AccelFrameInterval() const { return FAccelFrameInterval; }
    void SetAccelFrameInterval(std::int32_t v) { FAccelFrameInterval = v; }
    bool GetUseSensorSpeed() override { return FUseSensorSpeed; }
    void SetUseSensorSpeed(bool v) { FUseSensorSpeed = v; }
    std::int32_t DeviceTypeSetting() const { return FDeviceTypeSetting; }
    // Stores the id and copies the settings of that device type row when the dataset has it.
    void SetDeviceTypeSetting(std::int32_t id);
    // Weight of a sample dt ms from the wanted time (0 beyond +-999 ms).
    double getPositionWeight(std::int32_t dt) const { return FPositions.Weight(dt); }

    // ---- text ------------------------------------------------------------------------------------
    QString ToString() { return ToString(ttsDefault); }
    QString ToString(TyufTransponderToStringType aType) override;
    // The type that ttsDefault stands for (the client configuration's default).
    static void SetDefaultToStringType(TyufTransponderToStringType aType);
    static TyufTransponderToStringType DefaultToStringType();

    // ---- sample store ----------------------------------------------------------------------------
    std::int32_t SampleCount() const { return FStore.Count(); }
    std::int32_t SampleCapacity() const { return FStore.Capacity(); }
    // Publishes n samples as in use (readers of stored records fill the samples first).
    void SetSampleCount(std::int32_t n) { FStore.SetCount(n); }
    // Capacity becomes n; samples beyond n are lost (the count is not changed). Only while no
    // other thread reads the store.
    void SetSampleCapacity(std::int32_t n) { FStore.SetCapacity(n); }
    // Stored sample i (no range check against the count).
    RyufRawSample& GetSample(std::int32_t i) { return FStore.At(i); }
    const RyufRawSample& Sample(std::int32_t i) const { return FStore.Get(i); }

    // Packs and appends one sample at session time aTimeStampInMS with status ldsOK (see
    // RyufRawSample::SetValues; anAntennaIndex is the antenna's index 1..4 within the
    // transponder). A negative time is refused silently; a time past the longest session that the
    // packed time can hold (cMaxSampleTimeInMS, 7 h 27 min) is refused with a log line (once per
    // transponder), never wrapped. Returns whether the sample was stored.
    bool appendSample(std::int32_t aTimeStampInMS, std::int32_t aXinMM, std::int32_t aYinMM,
                      std::int32_t aZinMM, std::int32_t anAntennaIndex, std::int32_t aQuality,
                      std::int32_t aDistanceMM, std::int32_t aSpeedMMSec, std::int32_t anAccelMMss);
    // Appends a packed sample (time order is the caller's): raises the sample capacity by the
    // growth step when full, grows the 100 ms index under its lock until the sample's slot
    // exists, publishes the new count and links the slot to the sample.
    void appendRawSample(const RyufRawSample& sample);
    // Empties the sample store and the 100 ms index (count and capacity 0) and the cache. Only
    // while no other thread uses the transponder.
    void clearSamples();

    // The sample store itself (storage, searches, in-order insert).
    const TyufSampleStore& Store() const { return FStore; }
    // Time of sample i with i clamped to the samples in use; -1 when the store is empty.
    std::int32_t sampleTime(std::int32_t i) const { return FStore.Time(i); }
    std::int32_t getSampleTime(std::int32_t i) const { return sampleTime(i); }
    std::int32_t getLastSampleTime() const { return sampleTime(SampleCount() - 1); }
    std::int32_t samplePosXinMM(std::int32_t i) const { return Sample(i).XinMM(); }
    std::int32_t samplePosYinMM(std::int32_t i) const { return Sample(i).YinMM(); }
    std::int32_t samplePosZinMM(std::int32_t i) const { return Sample(i).ZinMM(); }
    std::int32_t getRawSampleXinMM(std::int32_t i) const { return samplePosXinMM(i); }
    std::int32_t getRawSampleYinMM(std::int32_t i) const { return samplePosYinMM(i); }
    double samplePosX(std::int32_t i) const { return samplePosXinMM(i) / 1000.0; }
    double samplePosY(std::int32_t i) const { return samplePosYinMM(i) / 1000.0; }
    double samplePosZ(std::int32_t i) const { return samplePosZinMM(i) / 1000.0; }
    double getRawSampleX(std::int32_t i) const { return samplePosX(i); }
    double getRawSampleY(std::int32_t i) const { return samplePosY(i); }
    std::int32_t sampleAntenna(std::int32_t i) const { return Sample(i).Antenna(); }
    std::int32_t getRawSampleAntenna(std::int32_t i) const { return sampleAntenna(i); }
    std::int32_t sampleBaseStationsUsed(std::int32_t i) const { return Sample(i).BaseStationsUsed(); }
    double sampleCumDistance(std::int32_t i) const { return Sample(i).DistanceInMM() / 1000.0; }
    double SampleSpeed(std::int32_t i) const { return Sample(i).SpeedInMS(); }
    double SampleAcceleration(std::int32_t i) const { return Sample(i).Acceleration(); }

    // Sample at or before t whose successor is after t (the last one when t is at or after it);
    // -1 when t lies before the first sample or the store is empty.
    std::int32_t getSampleIndex(std::int32_t t) const { return FStore.IndexAt(t); }
    // The sample at or before t, or -1 when there is none or it lies more than range ms before t.
    std::int32_t getLastSampleIndexBefore(std::int32_t t, std::int32_t range) const
    {
        return FStore.LastIndexBefore(t, range);
    }
    // The first sample after t within range ms, or -1. May return SampleCount (one past the end)
    // when t is at or after the last sample: callers bound or clamp.
    std::int32_t getFirstSampleIndexAfter(std::int32_t t, std::int32_t range) const
    {
        return FStore.FirstIndexAfter(t, range);
    }
    // Samples after start up to and including end (never below 0).
    std::int32_t countSamples(std::int32_t start, std::int32_t end) const { return FStore.CountBetween(start, end); }

    // ---- 100 ms index ------------------------------------------------------------------------------
    // Slot n for reading and writing in place (no range check against the capacity).
    RyufSampleIdx10Hz& Sample10Hz(std::int32_t n) { return FIndex.Slot(n); }
    const RyufSampleIdx10Hz& Sample10HzConst(std::int32_t n) const { return FIndex.Get(n); }
    // Slots allocated (not slots computed).
    std::int32_t Sample10HzCount() const { return FIndex.Capacity(); }
    // Grows the index under its lock by whole steps until slot n exists.
    void growSampleIdx10HzTo(std::int32_t n) { FIndex.GrowTo(n); }
    // Capacity becomes n (lowering frees slots: only while no other thread reads the index).
    void SetSampleIdx10HzCapacity(std::int32_t n) { FIndex.SetCapacity(n); }
    // Slot of t bounded by the live index (see TyufLiveIndex); -1 when none.
    std::int32_t Get10HzIndex(std::int32_t t, bool aReturnLastIndex) const
    {
        return FIndex.Get10HzIndex(t, aReturnLastIndex);
    }
    std::int32_t Get10HzRoundUpIndex(std::int32_t t, bool aReturnLastIndex) const
    {
        return FIndex.Get10HzRoundUpIndex(t, aReturnLastIndex);
    }
    // The live index itself (slots, per-second table, bin indexes, live update).
    TyufLiveIndex& LiveIndex() { return FIndex; }
    const TyufLiveIndex& LiveIndex() const { return FIndex; }

    // Start of the last 100 ms slot that the live update completed (ms).
    std::int32_t LiveUpdateTimestamp() const { return FIndex.LiveUpdateTimestamp(); }
    void SetLiveUpdateTimestamp(std::int32_t v) { FIndex.SetLiveUpdateTimestamp(v); }
    std::int32_t LiveUpdateTimestampCalculator() const { return FIndex.LiveUpdateTimestampCalculator(); }
    void SetLiveUpdateTimestampCalculator(std::int32_t v) { FIndex.SetLiveUpdateTimestampCalculator(v); }
    std::int32_t PreliminaryIndex() const { return FIndex.PreliminaryIndex(); }
    void SetPreliminaryIndex(std::int32_t v) { FIndex.SetPreliminaryIndex(v); }
    bool RebuildingIndexes() const { return FIndex.Rebuilding(); }
    void SetRebuildingIndexes(bool v) { FIndex.SetRebuilding(v); }

    // The lock of the growth of the index and per-second tables.
    TyufRankedMutex& CriticalIndexSection() { return FIndex.GrowthLock(); }

    // Bytes held by the sample store, the 100 ms index and the position cache.
    std::size_t allocatedBytes() const;

    // ---- positions ---------------------------------------------------------------------------------
    // The position solver itself (algorithms, cache, pinned position).
    TyufPositionSolver& Positions() { return FPositions; }
    const TyufPositionSolver& Positions() const { return FPositions; }
    // Position at session time t (ms) by the selected algorithm, through the cache.
    RyufCalculatedPosition calcPosition(std::int32_t t) override;
    // Position at t by the weighted average with the Gaussian weights of the transponder's
    // sensitivity, whatever its algorithm, past the position cache; false when there is none.
    bool calcPositionByWeightedAverage(std::int32_t t, RyufCalculatedPosition& out) const
    {
        return FPositions.WeightedAveragePosition(t, out);
    }
    // Empties the position cache.
    void invalidatePositionCache() { FPositions.Invalidate(); }
    // Pins (x, y) in metres at time t until a position for another time is asked.
    void SetTempPosition(std::int32_t t, double x, double y) { FPositions.Pin(t, x, y); }
    // Position from the 100 ms index, interpolated within the slot.
    RyufCalculatedPosition IndexPosition(std::int32_t t);
    // Plain average position of the samples from start to stop.
    RyufCalculatedPosition CalcLongAvgPos(std::int32_t start, std::int32_t stop) const
    {
        return FPositions.LongAveragePosition(start, stop);
    }

    // Speed (m/s) and acceleration (m/s^2) from the samples' own values.
    double calcSpeedRAW(std::int32_t t, bool& valid) const { return FPositions.SpeedRAW(t, valid); }
    double calcSpeedRAW(std::int32_t t) const
    {
        bool valid = false;
        return FPositions.SpeedRAW(t, valid);
    }
    double calcSpeedRAWLastknown(std::int32_t t, bool& valid) const { return FPositions.SpeedRAWLastknown(t, valid); }
    double calcSpeedRAWLineair(std::int32_t t, bool& valid) const { return FPositions.SpeedRAWLinear(t, valid); }
    double calcSpeedRAWGaussian(std::int32_t t, bool& valid) const { return FPositions.SpeedRAWGaussian(t, valid); }
    double calcAccelerationRAW(std::int32_t t, bool& valid) const { return FPositions.AccelerationRAW(t, valid); }
    double calcAccelerationRAW(std::int32_t t) const
    {
        bool valid = false;
        return FPositions.AccelerationRAW(t, valid);
    }
    // Distance (m) from the samples' cumulative distance.
    double calcDistanceRAW(std::int32_t start, std::int32_t end) const { return FPositions.DistanceRAW(start, end); }

    RyufGPSPosition calcGPSPosition(std::int32_t t);
    double calcLatitude(std::int32_t t) { return calcGPSPosition(t).Latitude; }
    double calcLongitude(std::int32_t t) { return calcGPSPosition(t).Longitude; }
    // Distance along the field's running track (m); 0 without a track.
    double calcTrackPositionInM(std::int32_t t);

    // ---- figures answered for the analysis engine ------------------------------------------------
    double calcSpeed(std::int32_t t, bool& valid, std::int32_t frameInterval) override;
    double calcSpeed(std::int32_t t, std::int32_t frameInterval) override;
    double calcSpeedNoMax(std::int32_t t, bool& valid, std::int32_t frameInterval) override;
    double calcAcceleration(std::int32_t t) override;
    double calcImpact(std::int32_t t) override { return FMotion.calcImpact(t); }
    double calcLowPassGrav(std::int32_t t) override;
    double calcHeartbeat(std::int32_t t, bool showSpikes) override;
    double calcAverageHeartbeat(std::int32_t start, std::int32_t end) override { return FHeartRate.Average(start, end); }
    double calcDistance(std::int32_t start, std::int32_t end) override;
    bool isOnField(std::int32_t t) override;
    bool isOnField(const RyufCalculatedPosition& pos) override;
    double calcEnergy(double speed, double acceleration, double energyCostFactor) override;

    // Speed, acceleration and distance figures (SpeedFigures.cpp). Times in ms of session time,
    // speeds m/s, accelerations m/s^2, distances m; a frame of 0 means the transponder's own
    // SpeedFrameInterval. Speeds are always divided by the full window (2 x frame), also where
    // the window is cut at the session's start or end.
    // 3-D speed over the position grid (no sensor speed, no limits, no validity).
    double calcSpeed3D(std::int32_t t, std::int32_t frameInterval);
    // Speed from the two positions at t - frame and t + frame (frame 0 = the dataset's).
    double calcSpeedOld(std::int32_t t, bool& valid, std::int32_t frameInterval);
    // calcDistance over the clamped window divided by that window.
    double calcSpeed2(std::int32_t t, std::int32_t frameInterval);
    double calcSpeedFiltered(std::int32_t t) const;
    // Speed along the field's running track, at most 20 m/s; 0 without a track.
    double calcTrackSpeed(std::int32_t t);
    // Index readers: running totals without interpolation (0 when a slot is missing).
    double indexDistance(std::int32_t start, std::int32_t end) const;
    double IndexHIDinM(std::int32_t start, std::int32_t end) const;
    // Slot values interpolated within the slot while the next slot is computed.
    double indexSpeed(std::int32_t t) const;
    double indexAcceleration(std::int32_t t) const;
    double indexHeartbeat(std::int32_t t) const;
    // Largest sprint speed in range, else the largest index speed below the dataset's maximum.
    double indexMaxSpeed(std::int32_t start, std::int32_t end);
    double indexMaxSpeedRange(std::int32_t firstSlot, std::int32_t lastSlot) const;
    std::int32_t indexMaxHeartbeat(std::int32_t start, std::int32_t end) const;
    // Direction (radians) from the position at t to the position at t - offset.
    double calcDirection(std::int32_t t, std::int32_t offset);
    // Position samples per second over the last four intervals before t; 0 when unknown.
    double calcFrequency(std::int32_t t) const;
    // Samples after start up to end: their count, mean X/Y (m) and largest step (m). Nothing but
    // the count (0) is written when no sample follows start within the window.
    void calcRawWindowStats(std::int32_t start, std::int32_t end, std::int32_t& count,
                            RyufCalculatedPosition& average, double& largestStep) const;
    // Counts of the analysis engine's events (category >= minCategory, start in range, both ends
    // included); the per-category forms size the list to the definition's categories + 1.
    std::int32_t calcNumberSprints(std::int32_t start, std::int32_t end, std::int32_t minCategory);
    std::int32_t calcNumberAccelerations(std::int32_t start, std::int32_t end, std::int32_t minCategory);
    std::int32_t calcNumberDecelerations(std::int32_t start, std::int32_t end, std::int32_t minCategory);
    std::int32_t calcNumberSprintsPerCategory(std::vector<std::int32_t>& list, std::int32_t start,
                                              std::int32_t end, std::int32_t minCategory);
    std::int32_t calcNumberAccelPerCategory(std::vector<std::int32_t>& list, std::int32_t start,
                                            std::int32_t end, std::int32_t minCategory);
    std::int32_t calcNumberDecelPerCategory(std::vector<std::int32_t>& list, std::int32_t start,
                                            std::int32_t end, std::int32_t minCategory);
    // High-intensity distance (m) and mean peak acceleration of the sprints starting in range.
    double calcHIDinM(std::int32_t start, std::int32_t end);
    double calcAvgMaxAccAction(std::int32_t start, std::int32_t end);

    // Energy, fatigue and metabolic power (EnergyFigures.cpp).
    // Power factor of the session's field (1.05 without a field).
    static constexpr double cDefaultPowerFactor = 1.05;
    double powerFactor() const;
    // Metabolic power (W/kg) at the speed and acceleration of time t, flat cost 4.0 J/kg/m.
    double calcEnergyConsumption(std::int32_t t);
    // Difference of the slots' running energy totals; 0 when either slot is outside the index.
    double calcEnergyConsumption(std::int32_t start, std::int32_t end) const;
    // Percent (100 = rested) of the slot at t; 0 without a slot.
    double calcFatigueTemp(std::int32_t t) const;
    double calcFatigueChronical(std::int32_t t) const;
    double calcFatigueTotal(std::int32_t t) const;
    std::int32_t calcNumberImpacts(std::int32_t start, std::int32_t end);
    std::int32_t calcNumberGallops(std::int32_t start, std::int32_t end);
    // Number of the gallop going on at t (counted from start), 0 when none.
    std::int32_t calcGallop(std::int32_t start, std::int32_t t);
    // Shifts beginning in [start, end); a return from the penalty box is not a new shift.
    std::int32_t calcNumberIcehockeyShifts(std::int32_t start, std::int32_t end);
    std::int32_t calcAvgTOIPerShift(std::int32_t start, std::int32_t end);
    double calcBaseStationsUsed(std::int32_t t) const;
    // True without a shift analysis.
    bool isOnIce(std::int32_t t, double xInM, double yInM);
    // Fatigue of every slot of the index, from slot 0 up.
    void rebuildFatigueIndex();
    // Metabolic-power distance (m) of a game-speed period (0..9) at the second of t; 0 outside.
    double calcMIPDistIndex(std::int32_t t, std::int32_t period) const;
    // Fills the game-speed values (m/min per period) from the per-second table over the part, then
    // finalizes them; nothing without values or when the part ends past the table.
    void RecalcGameSpeedDistance(const IyufMIPGamePart& part, TyufGameSpeedValues* values);
    // Peak output and stamina of an ended part, computed together once and kept in the part
    // group's member for this transponder; 0 without part, end, calculation or group.
    std::int32_t calcMIPPeakOutput(IyufMIPGamePart* part);
    std::int32_t calcMIPStamina(IyufMIPGamePart* part);
    // IMU load: sum of the squared channel values of the samples from begin (before end) / 5e9.
    double IMUValue(std::int32_t begin, std::int32_t end, const std::vector<std::int32_t>& channels) const;
    // Length of the channel vector of the IMU sample at t.
    double BMLQValue(std::int32_t t, const std::vector<std::int32_t>& channels) const;
    // State (flag and 3) and voltage (V) of the battery report at or before t; 0 when none.
    std::int32_t calcBatteryStatus(std::int32_t t) const;
    double calcBatteryVoltage(std::int32_t t) const;

    // Live figures (LiveFigures.cpp): the snapshot of the athlete over [begin, end] (position,
    // speed and acceleration at end, heart rate, distances, event counts per category, zone
    // distributions and indexes, fatigue, shifts, activity, team code), values called rounded
    // with two decimals, halves away from zero. useIndexes: position, speed and acceleration from
    // the 100 ms index; teamInfo: team code (-2 unknown, -1 ball, 0/1 field player of the game's
    // first/another team, 2 referee, 3/4 goalkeeper of the first/another team) and player role
    // from the game at end. The log lines (tag first) time each group of figures.
    // withoutMaxima: the window's largest speed and heart rate (a scan of the whole window) are
    // left 0, for callers that do not send them many times a second (the outside feeds).
    RyufdbPositionFields CalcLiveSnapshot(std::int32_t begin, std::int32_t end, std::int32_t timeFrame,
                                          bool useIndexes, bool teamInfo, std::int64_t tag,
                                          QStringList* log = nullptr, bool withoutMaxima = false);
    // The snapshot in a new row of the dataset (caller owns it); nullptr without a database.
    std::unique_ptr<IyufdbPosition> CalcLiveDataNewRow(std::int32_t begin, std::int32_t end,
                                                       std::int32_t timeFrame, bool useIndexes, bool teamInfo,
                                                       std::int64_t tag);
    // The snapshot in the transponder's own live row (created when missing; nullptr when none can
    // be), replaced in one step under LiveRowSection. Callers on several threads that read the
    // row afterwards hold LiveRowSection, or use CalcLiveSnapshot for a private copy.
    IyufdbPosition* CalcLiveData(std::int32_t begin, std::int32_t end, std::int32_t timeFrame, bool useIndexes,
                                 bool teamInfo, std::int64_t tag);
    TyufRankedMutex& LiveRowSection() { return FLiveRowSection; }
    // Hands distance and heart rate to the dataset's summary hook at most once per second of
    // session time; returns 1 when it did.
    std::int32_t SendSummaryData();
    std::int32_t LiveSendSummaryDataTS() const { return FLiveSendSummaryDataTS; }
    void SetLiveSendSummaryDataTS(std::int32_t v) { FLiveSendSummaryDataTS = v; }

    // Heart rate (HeartRate.h) -------------------------------------------------------------------------
    TyufHeartRateStore& HeartRate() { return FHeartRate; }
    const TyufHeartRateStore& HeartRate() const { return FHeartRate; }
    // Samples in ascending time; a sample older than the newest one is put in its place.
    std::int32_t HeartbeatCount() const { return FHeartRate.Count(); }
    std::int32_t HeartbeatCapacity() const { return FHeartRate.Capacity(); }
    // Sample i (no range check against the count).
    RyufHeartbeatSample& HeartbeatSample(std::int32_t i) { return FHeartRate.At(i); }
    const RyufHeartbeatSample& HeartbeatSampleConst(std::int32_t i) const { return FHeartRate.Get(i); }
    bool HeartbeatFiltered() const { return FHeartRate.Filtered(); }
    void SetHeartbeatFiltered(bool v) { FHeartRate.SetFiltered(v); }
    // Per-second index: second s holds a sample index or -1.
    std::int32_t HeartbeatIdx1HzCapacity() const { return FHeartRate.Idx1HzCapacity(); }
    std::int32_t HeartbeatIdx1Hz(std::int32_t s) const { return FHeartRate.Idx1Hz(s); }
    // Appends a raw sample (time t, data word = interval, the type; spike mark 0).
    void AddHeartbeat(std::int32_t t, std::int32_t interval, std::uint8_t type)
    {
        FHeartRate.Add(t, interval, type, FIndex.RunLock());
    }
    // Appends a bpm reading (30..250) as a beat interval in ms following the previous interval.
    void AddHeartbeatBPM(std::int32_t t, std::uint16_t bpm, std::uint8_t type)
    {
        FHeartRate.AddBPM(t, bpm, type, FIndex.RunLock());
    }
    // Import framing: count 0 with capacity n (entries cleared); shrink to the count.
    void ClearHeartbeat(std::int32_t n) { FHeartRate.Clear(n); }
    void FinalizeHeartbeatImport() { FHeartRate.FinalizeImport(); }
    // Decoded value of sample i, ignoring the invalid and spike marks.
    double getRawHosandHeartbeat(std::int32_t i) const { return FHeartRate.RawValue(i); }
    // Smoothed heart rate at t (Gaussian-weighted harmonic mean; 0 outside 40..230 bpm).
    double getHeartbeatValue(std::int32_t t, bool showSpikes) const { return FHeartRate.Value(t, showSpikes); }
    double calcHeartbeatFreq(std::int32_t t) const { return FHeartRate.Frequency(t); }
    // Highest heart rate held within maxPeakDiff bpm for minIntervalS seconds in [start, end).
    bool calcMaxHeartbeat(std::int32_t start, std::int32_t end, std::int32_t minIntervalS, double maxPeakDiff,
                          std::int32_t& timeOfMax, std::int32_t& maxBpm) override
    {
        return FHeartRate.Max(start, end, durationInMS(), minIntervalS, maxPeakDiff, timeOfMax, maxBpm);
    }
    void InvalidateHeartbeat(std::int32_t start, std::int32_t end);
    void RestoreHeartbeat(std::int32_t start, std::int32_t end);
    // Marks or clears the user's invalid mark of the samples in [start, end) and reports the change.
    void ChangeHeartbeatStatus(std::int32_t start, std::int32_t end, bool invalid);
    // Two-pass spike removal (marks, then replacement values); sets HeartbeatFiltered.
    void RemoveHeartbeatSpikes() { FHeartRate.RemoveSpikes(); }
    void ForceTelemetryToSwissTiming() { FHeartRate.ForceSwissTiming(); }
    // Per-second index from the samples (capacity: the session's seconds).
    void rebuildHeartbeatIndexes() { FHeartRate.RebuildIndex(durationInMS()); }
    // One line per sample in [begin, end): the rounded heart rate followed by ";;".
    void exportRawTelemetry(QStringList& list, std::int32_t begin, std::int32_t end) const
    {
        FHeartRate.ExportRaw(list, begin, end);
    }

    // Motion sensors and battery (MotionSensors.h) ------------------------------------------------------
    TyufMotionSensors& MotionSensors() { return FMotion; }
    const TyufMotionSensors& MotionSensors() const { return FMotion; }
    std::int32_t AccelerometerCount() const { return FMotion.Accelerometer().Count(); }
    const RyufAccelerometerSample& AccelerometerSample(std::int32_t i) const
    {
        return FMotion.Accelerometer().Samples.get(i);
    }
    RyufAccelerometerFiltered AccelerometerFiltered(std::int32_t i) const { return FMotion.AccelerometerFiltered(i); }
    RyufAccelerometerFilteringData& AccelerometerFilteringData() { return FMotion.FilteringData(); }
    TyufIndexedSensorStore<RyufAccelerometerSample>& AccelerometerStore() { return FMotion.Accelerometer(); }
    // The motion-unit store of a sensor type (nullptr for mucoNone).
    TyufIndexedSensorStore<RyufMUCOSample>* MUCOStore(TyufSensorType type) { return FMotion.MUCOStore(type); }
    // Appends (or puts in order) one sample, filters it and extends the 100 ms index.
    void AddAccelerometerSample(std::int32_t t, std::int8_t x, std::int8_t y, std::int8_t z, bool amt8G)
    {
        FMotion.AddAccelerometerSample(t, x, y, z, amt8G, FIndex.RunLock());
    }
    void AddMUCOSample(TyufSensorType type, std::int32_t t, std::int8_t x, std::int8_t y, std::int8_t z)
    {
        FMotion.AddMUCOSample(type, t, x, y, z, FIndex.RunLock());
    }
    // Live gravity filter of sample i with the transponder's filter state.
    void FilterAccelerometerData(std::int32_t i) { FMotion.FilterAccelerometerData(i); }
    // Batch gravity filter over every sample (a local state; callers pass 0.8).
    void CalcFilteredAccelerometerData(double alpha) { FMotion.CalcFilteredAccelerometerData(alpha); }
    // Weighted mean of the raw acceleration length around t (1 g without samples).
    double calcAcceleration2(std::int32_t t) const { return FMotion.calcAcceleration2(t); }
    double calcAccelerationAxis(std::int32_t t, std::int32_t axis) const { return FMotion.calcAccelerationAxis(t, axis); }
    double CalcMUCOAcceleroAxis(std::int32_t t, std::int32_t axis) const { return FMotion.CalcMUCOAcceleroAxis(t, axis); }
    double CalcMUCOGyroAxis(std::int32_t t, std::int32_t axis) const { return FMotion.CalcMUCOGyroAxis(t, axis); }
    double CalcMUCOMagnetoAxis(std::int32_t t, std::int32_t axis) const { return FMotion.CalcMUCOMagnetoAxis(t, axis); }
    void rebuildAccelerometerIndexes() { FMotion.rebuildAccelerometerIndexes(durationInMS()); }
    void rebuildMUCOAccelerometerIndexes() { FMotion.rebuildMUCOAccelerometerIndexes(durationInMS()); }
    void rebuildMUCOGyrometerIndexes() { FMotion.rebuildMUCOGyrometerIndexes(durationInMS()); }
    void rebuildMUCOMagnetometerIndexes() { FMotion.rebuildMUCOMagnetometerIndexes(durationInMS()); }
    void IMUValueInit(const QStringList& headers)
    {
        FMotion.IMUValueInit(headers);
        notifyChanged();
    }
    void IMUValueAdd(std::int32_t t, const std::vector<double>& values) { FMotion.IMUValueAdd(t, values); }
    void IMUValuesClear() { FMotion.IMUValuesClear(); }
    std::int32_t IMUValuesCount() const { return FMotion.IMUValuesCount(); }
    std::int32_t IMUCount() const { return FMotion.IMUSamples().count(); }
    const RyufIMUSample& IMUSample(std::int32_t i) const { return FMotion.IMUSamples().get(i); }
    const QStringList& IMUHeaders() const { return FMotion.IMUHeaders(); }
    std::int32_t IMUGetFirstSampleIndex(std::int32_t t) const { return FMotion.IMUGetFirstSampleIndex(t); }
    std::int32_t BatteryCount() const { return FMotion.Battery().count(); }
    std::int32_t BatteryCapacity() const { return FMotion.Battery().capacity(); }
    const RyufBatterySample& BatterySample(std::int32_t i) const { return FMotion.Battery().get(i); }

    // Zone bins ----------------------------------------------------------------------------------------
    TyufTransponderBinIndexes& BinIndexes() { return FIndex.BinIndexes(); }
    // Distribution texts: per zone the metres (speed, acceleration, deceleration) or seconds (heart
    // rate) between begin and end, "%.2f", joined by ";".
    QString calcSpeedDistValue(std::int32_t begin, std::int32_t end);
    QString calcAccelDistValue(std::int32_t begin, std::int32_t end);
    QString calcDecelDistValue(std::int32_t begin, std::int32_t end);
    QString calcHeartDistValue(std::int32_t begin, std::int32_t end);
    std::int32_t calcSpeedDistValueArray(std::int32_t begin, std::int32_t end, std::vector<std::int32_t>& list);
    std::int32_t calcHeartDistValueArray(std::int32_t begin, std::int32_t end, std::vector<std::int32_t>& list);
    std::int32_t calcAccelDistValueArray(std::int32_t begin, std::int32_t end, std::vector<double>& list);
    std::int32_t calcDecelDistValueArray(std::int32_t begin, std::int32_t end, std::vector<double>& list);
    double calcSpeedIndex(std::int32_t begin, std::int32_t end);
    double calcAccelIndex(std::int32_t begin, std::int32_t end);
    double calcDecelIndex(std::int32_t begin, std::int32_t end);
    double calcHeartIndex(std::int32_t begin, std::int32_t end);
    double calcSpeedIntensity(std::int32_t begin, std::int32_t end);
    double calcAccelIntensity(std::int32_t begin, std::int32_t end);
    double calcHeartIntensity(std::int32_t begin, std::int32_t end);
    std::int32_t calcHIHBTime(std::int32_t begin, std::int32_t end);
    double calcHMLDistanceInM(std::int32_t begin, std::int32_t end);

    // Live recording -----------------------------------------------------------------------------------
    // Time step of the calculation during a live recording, ms.
    static constexpr std::int32_t cLiveTimeFrameMS = TyufLiveIndex::cLiveTimeFrameMS;
    // Stores one live sample at session time t (main thread): position in time order, telemetry
    // into the sensor stores. Samples that cannot be stored are dropped.
    void recordJEPSample(std::int32_t aTimeStampInMS, const RyufJEPSample& sample);
    // Database rows and the calculation's live time step of a transponder created while recording.
    void InitLiveNewTransponder();
    // Advances the live calculation and the 100 ms index (recorder's updater thread); the
    // calculation goes no further than session time aRoundLimit (the round's, see TyufLiveSession).
    void updateLiveIndex(std::int32_t aRoundLimit = TyufLiveIndex::cNoLimit);
    // Asks the processor for what updateLiveIndex reads to tell that nothing is due (nothing
    // changes): the round asks for it a few transponders ahead, so that the idle ones, most of a
    // round, do not each wait for their lines in turn.
    void prefetchLiveState() const
    {
        __builtin_prefetch(&FID);
        __builtin_prefetch(&FSession);
        __builtin_prefetch(&FCalculation);
        __builtin_prefetch(&FSpeedFrameInterval);
        FIndex.PrefetchIdleState();
    }
    // Temporary and chronic fatigue of slot k from the distance totals.
    void CalcFatigueAt10HzIndex(std::int32_t k) { FIndex.CalcFatigueAt(k); }
    // Per-second metabolic-power distance table (x 1000); 0 outside it.
    std::int32_t MIPDist1HzCapacity() const { return FIndex.MIPCapacity(); }
    std::int32_t MIPDist1Hz(std::int32_t second, std::int32_t period) const { return FIndex.MIPDist1Hz(second, period); }
    // Held by updateLiveIndex for a whole run, and by the recording thread while it moves stored
    // samples to put a late one in order. Other threads that read samples during a recording
    // outside updateLiveIndex take it too when they need stable indexes.
    TyufRankedSharedMutex& LiveUpdateSection() { return FIndex.RunLock(); }

    // Record stream (TransponderStream.cpp) ----------------------------------------------------------
    // Layout written now; the reader takes the version byte of its container (session file or
    // transponder message) and reads every older layout.
    static constexpr std::int32_t cRecordVersion = 170;
    // Versions that changed the record's layout, named after what they added (With) or dropped
    // (Without); they share the session file's numbering.
    // The oldest layout (with an extra block at its end); 0 is no version.
    static constexpr std::int32_t cRecordFirstVersion = 1;
    // The athlete's properties.
    static constexpr std::int32_t cRecordVersionWithAthlete = 2;
    static constexpr std::int32_t cRecordVersionWithVisibility = 6;
    static constexpr std::int32_t cRecordVersionWithMaxHeartbeat = 12;
    static constexpr std::int32_t cRecordVersionWithShirtNumber = 13;
    static constexpr std::int32_t cRecordVersionWithRole = 16;
    // The 100 ms index is stored; before, it is rebuilt from the samples.
    static constexpr std::int32_t cRecordVersionWithStoredIndex = 18;
    // Position samples of three words (before, 8 bytes) and index slots with a status.
    static constexpr std::int32_t cRecordVersionWithRawSamples = 21;
    static constexpr std::int32_t cRecordVersionWithMaxSpeed = 22;
    static constexpr std::int32_t cRecordVersionWithWeightAndHeight = 23;
    static constexpr std::int32_t cRecordVersionWithMaxAccel = 25;
    // Index slots with the energy; before, the index is rebuilt after reading.
    static constexpr std::int32_t cRecordVersionWithSlotEnergy = 26;
    // The category, FTP and FTP time.
    static constexpr std::int32_t cRecordVersionWithCategory = 27;
    static constexpr std::int32_t cRecordVersionWithAccelerometer = 37;
    static constexpr std::int32_t cRecordVersionWithRemark = 39;
    static constexpr std::int32_t cRecordVersionWithAccelerometerType = 44;
    static constexpr std::int32_t cRecordVersionWithHeartRateFilteredFlag = 45;
    static constexpr std::int32_t cRecordVersionWithPlayerRole = 55;
    // The accelerometer index is stored; before, it is rebuilt.
    static constexpr std::int32_t cRecordVersionWithAccelerometerIndex = 64;
    static constexpr std::int32_t cRecordVersionWithPreferredArm = 70;
    // A ball's height from cRecordVersionWithRawSamples up to this version is in mm.
    static constexpr std::int32_t cRecordVersionWithoutBallZinMM = 72;
    static constexpr std::int32_t cRecordVersionWithoutOldReservedWord = 76;
    // TPid, vest id and antenna ids.
    static constexpr std::int32_t cRecordVersionWithIdentity = 77;
    static constexpr std::int32_t cRecordVersionWithRecon = 78;
    // Also index slots with the running indexes.
    static constexpr std::int32_t cRecordVersionWithCalculationRecord = 80;
    static constexpr std::int32_t cRecordVersionWithMaxDecel = 88;
    // After the sensor data, up to cRecordVersionWithPropertyFlags.
    static constexpr std::int32_t cRecordVersionWithBadDataFlag = 93;
    // After the sensor data, up to cRecordVersionWithPropertyFlags.
    static constexpr std::int32_t cRecordVersionWithBadHBFlag = 97;
    static constexpr std::int32_t cRecordVersionWithBattery = 104;
    // Before, a type byte of 124 stands for the 8 g range.
    static constexpr std::int32_t cRecordVersionWithAccelerometerTypePerSample = 106;
    // The bad-data, bad-heart-rate and properties-only flags among the properties.
    static constexpr std::int32_t cRecordVersionWithPropertyFlags = 109;
    static constexpr std::int32_t cRecordVersionWithSlotPositions = 123;
    // Index slots in integers; older indexes are rebuilt after loading.
    static constexpr std::int32_t cRecordVersionWithIntegerSlots = 125;
    static constexpr std::int32_t cRecordVersionWithCurrentSlots = 133;
    static constexpr std::int32_t cRecordVersionWithExternalID = 138;
    // The running indexes of a slot in thousandths; before, in units.
    static constexpr std::int32_t cRecordVersionWithIndexesInThousandths = 146;
    static constexpr std::int32_t cRecordVersionWithSystemID = 148;
    // Position samples in the current packed layout.
    static constexpr std::int32_t cRecordVersionWithPackedSamples = 149;
    static constexpr std::int32_t cRecordVersionWithMetabolicPowerTable = 150;
    static constexpr std::int32_t cRecordVersionWithBinIndexes = 156;
    static constexpr std::int32_t cRecordVersionWithDataSource = 163;
    static constexpr std::int32_t cRecordVersionWithMeasurementSettings = 164;
    static constexpr std::int32_t cRecordVersionWithDeviceType = 165;
    static constexpr std::int32_t cRecordVersionWithMotionUnit = 168;
    static constexpr std::int32_t cRecordVersionWithIMUChannels = 169;
    // Appends the record in the newest layout. With aPropertiesOnly the record ends after the
    // measurement settings (no samples, indexes or sensor data; nothing is cut).
    void writeToStream(BinaryWriter& w, IjepProgress* progress, bool aPropertiesOnly);
    // Reads a record of version aVersion into the transponder. Raises EStreamError for a version
    // newer than cRecordVersion (or below 1), for a record that ends early and for counts that run
    // past the data; the properties are applied only once all of them were read.
    void readFromStream(BinaryReader& r, std::int32_t aVersion, IjepProgress* progress);

    // Editing (TransponderEdit.cpp) --------------------------------------------------------------------
    void ChangePositionStatus(std::int32_t aStartInMS, std::int32_t anEndInMS, TyufDataStatus aStatus);
    void InvalidatePositions(std::int32_t aStartInMS, std::int32_t anEndInMS);
    void RestorePositions(std::int32_t aStartInMS, std::int32_t anEndInMS);
    // Marks spike samples ldsInvalidated; returns the number marked.
    std::int32_t markSpikes(std::int32_t aGapSizeInMS, std::int32_t aWindowSizeInMS, double aMaxSpeed);
    // Removes samples whose stored status has bit 1 set; returns the number removed.
    std::int32_t removeMarked();
    void clearMarks();
    // Opens the spike-removal settings of the session's definition table and removes the spikes
    // by them (database access allowed).
    void RemovePositionSpikes();
    // Invalidates the positions of every sprint the settings take for a spike (faster or harder
    // than they allow) and, when any was, rebuilds the indexes; returns the number invalidated.
    // Touches no table itself, so it can run on any thread with aCanAccessDatabase false.
    std::int32_t RemovePositionSpikes(IyufdbAnalyzeDef& aSpikeSettings, bool aCanAccessDatabase);
    void ChangeTimeStamp(std::int32_t aTimeShiftInMS);
    void RotatePositions(double aAngleRAD);
    void TransposePositions(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aRotationDegrees);
    void AppendTransponderData(std::int32_t aTimeOffestInMS, TyufTransponderData* aTP, std::int32_t aTransposeRotate);
    // The new transponder holding the data up to aTimeInMS; nullptr when the dataset cannot add one.
    TyufTransponderData* SplitTransponderData(IjepProgress* progress, std::int32_t aTimeInMS);
    void AssignFromOther(TyufTransponderData* aTP);
    void InsertRangeSamples(const std::vector<RyufRawSample>& Values);
    void SortSamplesOnTime();
    // One line per sample in [begin, end): antenna 1 id, antenna field, time, X, Y, Z (mm).
    void exportRawPosition(QStringList& list, std::int32_t aBeginInMS, std::int32_t anEndInMS) const;

protected:
    // Helpers of the figures and the live recording
    bool datasetUseTelemetryIDs() const { return FSettings && FSettings->UseTelemetryIDs(); }
    bool datasetShowHBSpikes() const { return FSettings && FSettings->ShowHBSpikes(); }
    TyufBinInfoIndexes* heartBinIndexInUse();
    TyufBinInfoIndexes* accelBinIndexInUse(bool deceleration);
    template <typename Total>
    double interpolatedRangeTotal(std::int32_t begin, std::int32_t end, Total total) const;
    bool rangeSlots(std::int32_t begin, std::int32_t end, std::int32_t& i, std::int32_t& j) const;
    void storeRawSampleInOrder(const RyufRawSample& sample);
    void routeTelemetry(std::int32_t t, const RyufJEPSample& sample);

    // Session duration used to clamp times: the dataset's, or the last sample's time without one.
    std::int32_t durationInMS() const { return FPositions.DurationInMS(); }
    bool recording() const { return FSession && FSession->Recording(); }
    // A read served by this thread's RebuildReadScope of this transponder (Rebuild.cpp): false
    // when none lives.
    bool servedSpeed(std::int32_t t, std::int32_t frameInterval, bool& valid, double& speed);
    bool servedAcceleration(std::int32_t t, double& acceleration);
    // This thread's LiveReadScope when it serves this transponder, else nullptr (LiveReads.cpp).
    TyufLiveReads* liveReads() const;

    void notifyChanged();
    // The dataset's calculation for this transponder (the null calculation for a dataset without
    // factories); nullptr without a dataset.
    std::unique_ptr<IyufCalculation> newCalculation(IyufdbAnalyzeDef* def, bool aReadingFromStream);

    // ---- identity and links
    std::int32_t FID = -1;
    std::int32_t FTPid = 0;
    QString FVestID;
    IyufDatasetServices* FDataSet = nullptr;
    // the dataset's concerns (each nullptr without a dataset; the optional ones also with one)
    IyufDatasetSession* FSession = nullptr;
    IyufDatasetSettings* FSettings = nullptr;
    IyufDatasetNotices* FNotices = nullptr;
    IyufDatasetFactories* FFactories = nullptr;
    TyufDatasetStatistics* FStatistics = nullptr;
    std::unique_ptr<IyufdbTransponder> FDBTransponder;
    std::unique_ptr<IyufCalculation> FCalculation;
    std::unique_ptr<IyufdbPosition> FDBPosition;
    std::uint16_t FAntenna1ID = 0;
    std::uint16_t FAntenna2ID = 0;
    std::uint16_t FAntenna3ID = 0;
    std::uint16_t FAntenna4ID = 0;
    // groups the transponder belongs to
    std::vector<TyufGroup*> FGroups;

    // ---- components (declared after the dataset's concerns, which they take)
    TyufSampleStore FStore;
    TyufLiveIndex FIndex{FSession ? FSession->AnalyzeDef() : nullptr};
    TyufPositionSolver FPositions{FStore, FIndex.Slots(), FSession, FSettings, FStatistics};
    TyufHeartRateStore FHeartRate{FSettings};
    TyufMotionSensors FMotion{FSettings};
    TyufLapsAndSectors FLaps{*this, FSession, FNotices};

    // ---- athlete and display properties
    TyufTransponderRole FRole = roleAthlete;
    std::int32_t FPlayerID = 0;
    double FAthleteRecon = 4.0;
    std::int32_t FPlayerRole = 0;
    QString FAthleteCategory;
    QString FAthleteName;
    std::int32_t FAthleteColor = clRed;
    std::int32_t FAthleteMaxHeartbeat = 220;
    double FAthleteMaxSpeed = 7.0;
    double FAthleteMaxAcceleration = 7.0;
    double FAthleteMaxDeceleration = 7.0;
    double FAthleteWeight = 0;
    double FAthleteHeight = 0;
    double FAthleteFTP = 0;
    std::int32_t FAthleteFTPtime = 0;
    std::int32_t FAthletePreferredArm = 2;
    double FAthleteMaxPowerWkg = 0;
    std::shared_ptr<TyufGameSpeedReference> FGameSpeedReference = std::make_shared<TyufGameSpeedReference>();
    std::int32_t FShirtNumber = 0;
    bool FVisibleIn3D = true;
    QString FRemark;

    // ---- live state
    std::int32_t FLiveDBPositionTimeStamp = 0;
    std::int32_t FLiveSendSummaryDataTS = 0;

    // ---- other settings and state
    QString FShortCutChar;
    bool FBadData = false;
    bool FBadHB = false;
    std::int32_t FFormationPlace = 0;
    QString FExternalID;
    QString FSystemID;
    TyufDataSource FDataSource = dscUnknown;
    // Read by the updater's idle check without the live update lock, which a client's copy of the
    // transponder holds while it changes it.
    TyufRelaxed<std::int32_t> FSpeedFrameInterval{0};
    bool FUseSensorSpeed = false;
    std::int32_t FAccelFrameInterval = 0;
    std::int32_t FDeviceTypeSetting = 0;
    std::atomic<bool> FTimeLimitLogged{false};

    // Speed, acceleration and distance figures
    std::int32_t datasetMaxSpeed() const;
    IyufSprints* sprintAnalysis() const;
    IyufAccelActivity* accelActivity() const;
    // Filtered 10 ms data; nothing in the server fills it, so it stays empty.
    std::vector<RyufDataFiltered> FDataFiltered;
    std::int32_t mipFigure(IyufMIPGamePart* part, bool stamina);
    std::int32_t batterySampleAt(std::int32_t t) const;
    // Live figures: guards the transponder's own live row while a snapshot replaces it
    TyufRankedMutex FLiveRowSection{TyufLockRank::LiveRow};
    // Window maxima and action counts kept between the snapshots' calls (on the heap: they are
    // large beside an idle transponder)
    const std::unique_ptr<TyufWindowFigures> FWindowFigures = std::make_unique<TyufWindowFigures>();
};

} // namespace yuf
