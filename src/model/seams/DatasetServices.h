#pragma once
// What the session dataset offers the objects it owns (transponders first of all): its settings,
// its field and database tables, the antenna map, the heart-rate and accelerometer weight tables,
// statistics counters, change notices, and the factories of the objects that higher layers make
// (the analysis calculation, the database rows).
//
// The session dataset (a higher layer) implements this interface. Items keep a plain pointer to
// it; the dataset outlives them. Getters that the recorder's updater thread reads while the main
// thread changes the value (duration, recording flag, live index delay) must be safe to call from
// any thread.

#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class TNotifyObject;
class TyufField;
class TyufDatabase;
class TyufDataset;
class TyufTransponderData;
class IyufTransponderData;
class IyufDatasetGroupServices;
class TyufGroup;
class TyufSector;

// Kind of item named in a dataset change notice (with the id the notice carries).
enum TyufDatasetItemType : std::uint8_t {
    itemDataSet = 0,
    itemTransponder = 1,
    itemEvent = 2,
    itemGroup = 3,
    itemMarker = 4,
    itemVideoStream = 5,
    itemGame = 6,
    itemTeam = 7,
    itemGamePart = 8,
    itemField = 9,
    itemLap = 10,
    itemFilter = 11,
    itemSector = 12,
    itemPlayPos = 13,
    itemVisualisation = 14,
    itemRecording = 15,
    itemStitchFile = 16,
    itemPlayList = 17,
    itemPlayListItem = 18,
    itemAgilityTest = 19,
    itemViewerOption = 20,
    itemPath = 21
};

class IyufDatasetServices {
public:
    virtual ~IyufDatasetServices() = default;

    // ---- objects -----------------------------------------------------------------------------------
    virtual TyufDataset* GetDatasetObject() = 0;
    // The session's field, or nullptr.
    virtual TyufField* GetField() = 0;
    // The dataset's database object, or nullptr.
    virtual TyufDatabase* GetDatabase() = 0;
    // The dataset's database id (low 32 bits of the stored id).
    virtual std::int32_t GetDtsID() const = 0;
    // The session's analysis definition (a transponder's GetAnalDef), or nullptr.
    virtual IyufdbAnalyzeDef* AnalyzeDef() = 0;
    virtual IyufdbAgilityDefinitions* AgilityDefs() = 0;
    // Database tables, each nullptr without a database.
    virtual IyufdbTransponders* DBTransponders() = 0;
    virtual IyufdbDeviceTypeSettings* DBDeviceTypeSettings() = 0;
    virtual IyufdbAnalyzeDefinitions* DBAnalyzeDefinitions() = 0;

    // ---- session state (any thread) ---------------------------------------------------------------
    // Session duration: the largest sample time recorded so far, ms.
    virtual std::int32_t DurationInMS() const = 0;
    virtual bool Recording() const = 0;
    // Delay of the live index behind the newest sample, ms (1050 while recording).
    virtual std::int32_t LiveIndexCalcDelay() const = 0;

    // ---- settings and defaults for new transponders ----------------------------------------------
    virtual bool UseTelemetryIDs() const = 0;
    virtual TyufPositionAlgorithm PositionAlgorithm() const = 0;
    virtual std::int32_t PositionSensitivity() const = 0;
    virtual std::int32_t SpeedFrameInterval() const = 0; // ms
    virtual std::int32_t AccelFrameInterval() const = 0; // ms
    virtual std::int32_t DeviceTypeSetting() const = 0;
    virtual TyufDataSource DataSource() const = 0;
    virtual std::int32_t DistanceInterval() const = 0; // ms
    // Largest plausible speed, m/s.
    virtual std::int32_t MaxSpeed() const = 0;
    virtual bool StoreLivePositions() const = 0;
    virtual bool IndexesNeedsToRebuild() const = 0;
    virtual void SetIndexesNeedsToRebuild(bool value) = 0;
    // Date and time of the session start.
    virtual QDateTime Timestamp() const = 0;
    // Measurement time (ms) of the session's first sample.
    virtual std::uint32_t FirstSampleTick() const = 0;
    virtual TyufSports SportType() const = 0;

    // ---- antenna map ------------------------------------------------------------------------------
    // Index (1..4) of an antenna within its transponder; 0 when the antenna is not mapped.
    virtual std::int32_t AntennaIndex(std::uint16_t antennaID) const = 0;

    // ---- weight tables ----------------------------------------------------------------------------
    // 0 when |dt| >= 76 ms, else exp(-(|dt| / 15)^2 / 3.5555555555555554).
    virtual double getAccelerometerWeight(std::int32_t dt) const = 0;
    // Heart-rate smoothing weight of a distance dt (ms); 0 beyond HeartbeatInterval - 1.
    virtual double getHeartbeatWeight(std::int32_t dt) const = 0;
    virtual std::int32_t HeartbeatInterval() const = 0;
    virtual std::int32_t HeartbeatSensitivity() const = 0;
    virtual bool ShowHBSpikes() const = 0;

    // ---- statistics (any thread) ------------------------------------------------------------------
    virtual void addCacheHit() = 0;
    // Halves both counters past 2000 requests, then counts one request.
    virtual void addCacheRequest() = 0;
    virtual void incGaussianCalculationCount() = 0;
    virtual void incGaussianUsedSamplesCount(std::int32_t n) = 0;

    // ---- markers ----------------------------------------------------------------------------------
    // Time of the last start marker strictly before t, or -1.
    virtual std::int32_t LastStartMarkerTimeInMS(std::int32_t t) const = 0;

    // ---- change notices (delivered on the main thread) --------------------------------------------
    virtual void SetChanged(bool value) = 0;
    // NotifyItemChanged(transponder, itemTransponder, its TPid).
    virtual void notifyTransponderChanged(TyufTransponderData* transponder) = 0;
    virtual void NotifyItemAdded(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) = 0;
    virtual void NotifyItemChanged(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) = 0;
    virtual void NotifyItemDeleting(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) = 0;

    // ---- laps and sectors
    // The dataset's new-sector event (OnNewSector), raised on the lap detector's thread (the
    // recorder's updater thread while recording); does nothing unless the dataset assigns it.
    virtual void NewSector(TyufSector* aSector) { (void)aSector; }

    // ---- factories --------------------------------------------------------------------------------
    // The analysis calculation of one transponder (never nullptr; a dataset without analysis
    // returns a TyufNullCalculation).
    virtual std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& transponder,
                                                               IyufdbAnalyzeDef* analyzeDef,
                                                               TyufCheckIsCanceled checkIsCanceled,
                                                               bool readingFromStream) = 0;
    // A new transponder row on the dataset's database; nullptr without a database.
    virtual std::unique_ptr<IyufdbTransponder> createDBTransponder() = 0;
    // A new live position row for (dataset id, TPid); nullptr without a database.
    virtual std::unique_ptr<IyufdbPosition> createDBPosition(std::int32_t dtsID, std::int32_t tpID) = 0;

    // ---- editing (split of a transponder)
    // The transponder of an antenna id, creating, numbering and configuring one when the antenna is
    // not yet mapped; nullptr for a dataset that cannot add transponders. Default: nullptr.
    virtual TyufTransponderData* AddTransponder(std::uint16_t /*antennaID*/, TyufTransponderData* /*prepared*/,
                                                std::int32_t /*playerID*/)
    {
        return nullptr;
    }

    // ---- groups and games
    // What groups and the transponders' team look-ups use of the dataset (GroupServices.h);
    // nullptr for a dataset without groups and games.
    virtual IyufDatasetGroupServices* GroupServices() { return nullptr; }
    // The player role (2 = goalkeeper) of the member record that a team holds for a transponder id;
    // false when the team has no member for it (live figures). Default: none.
    virtual bool GroupMemberRole(TyufGroup* /*team*/, std::int32_t /*tpID*/, std::int32_t& /*role*/) { return false; }

    // ---- summaries
    // The summary hook of the live figures: transponder id, distance (m), heart rate, then three
    // int32, three double and two int32 values that the live figures pass as 0. Default: nothing.
    virtual void SendSummary(std::int32_t /*tpID*/, double /*distanceInM*/, std::int32_t /*heartRate*/,
                             std::int32_t, std::int32_t, std::int32_t, double, double, double, std::int32_t,
                             std::int32_t)
    {
    }
};

} // namespace yuf
