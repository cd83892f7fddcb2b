/*
 * Lets a test drive objects that expect a dataset: the test writes public fields, the object reads
 * them back through the interfaces, and the counters show what it reported. FakeDataset returns
 * itself for the session, settings, notices and factories, so they all share one set of fields.
 * withDatabase decides whether the tables and row factories exist or come back null. Failures are
 * scripted beforehand and arrive as std::runtime_error from saving a row or creating a
 * calculation. Fields that are not atomic have to be set before other threads start reading them.
 */
#pragma once
// A small stand-in for the session dataset, for tests of the objects it owns: settings are public
// fields (the cross-thread ones atomic), notices are counted, the statistics are kept as a dataset
// keeps them, and the factories hand out null calculations and in-memory database rows.

#include "model/seams/DatasetServices.h"
#include "model/seams/NullCalculation.h"
#include "shared/types/ModelInterfaces.h"

#include <QDateTime>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace yuf::test {

// A transponder row kept in memory.
class FakeDBTransponder final : public IyufdbTransponder {
public:
    TyufdbTransponder* GetTransponderRowObject() override { return nullptr; }
    void SetDtsID(std::int32_t v) override { dtsID = v; }
    void SetTpID(std::int32_t v) override { tpID = v; }
    void SetAthleteName(const QString& v) override { athleteName = v; }
    void SetVestID(const QString& v) override { vestID = v; }
    void SetMaxHB(std::int32_t v) override { maxHB = v; }
    void SetMaxSpeed(double v) override { maxSpeed = v; }
    void SetMaxAccel(double v) override { maxAccel = v; }
    void SetMaxDecel(double v) override { maxDecel = v; }
    void SetColor(std::int32_t v) override { color = v; }
    void SetExternalID(const QString& v) override { externalID = v; }
    void SetSystemID(const QString& v) override { systemID = v; }
    void SetPlrID(std::int32_t v) override { plrID = v; }
    std::int32_t FPlrID() const override { return plrID; }
    // A test assigns a player by filling registrationID. Setting plrID alone leaves the row
    // unassigned, and GetPlayer then returns null.
    bool PlayerAssigned() const override { return !registrationID.isEmpty(); }
    IyufdbPlayer* GetPlayer() override { return PlayerAssigned() ? &player_ : nullptr; }

    std::int32_t dtsID = 0, tpID = 0, maxHB = 0, color = 0, plrID = 0;
    double maxSpeed = 0, maxAccel = 0, maxDecel = 0;
    QString athleteName, vestID, externalID, systemID, registrationID, shortName;

private:
    // Holds no data of its own: each call reads the row's strings through the reference, so a
    // pointer from GetPlayer shows later changes to registrationID or shortName.
    class Player final : public IyufdbPlayer {
    public:
        explicit Player(FakeDBTransponder& row) : row_(row) {}
        QString FRegistrationID() const override { return row_.registrationID; }
        QString ShortName() const override { return row_.shortName; }

    private:
        FakeDBTransponder& row_;
    };
    Player player_{*this};
};

// A live position row kept in memory.
class FakeDBPosition final : public IyufdbPosition {
public:
    // Only tpID goes into the shared field record; dtsID stays beside it, where a test can check
    // what the factory was given.
    FakeDBPosition(std::int32_t dtsID, std::int32_t tpID) : dtsID(dtsID) { fields.FTpID = tpID; }
    TyufdbPosition* GetPositionRowObject() override { return nullptr; }
    RyufdbPositionFields& Fields() override { return fields; }
    void AddLog(const QString& text) override { log.push_back(text); }

    std::int32_t dtsID = 0;
    RyufdbPositionFields fields;
    std::vector<QString> log;
};

// The transponder table: keeps a copy of every saved row. Scripted failures: the next
// `failingSaves` saves raise, as a lost database connection does.
class FakeDBTransponders final : public IyufdbTransponders {
public:
    void Save(IyufdbTransponder& row) override
    {
        // The count drops before the throw, so failingSaves = 2 makes two saves raise and lets the
        // third through. A failed save leaves nothing in saved.
        if (failingSaves > 0) {
            --failingSaves;
            throw std::runtime_error("connection to the database lost");
        }
        // The cast is unchecked: the row must be a FakeDBTransponder, as createDBTransponder makes
        // them. Storing a copy keeps the field values as they were at this save, so saving one row
        // twice gives two entries to compare.
        saved.push_back(static_cast<FakeDBTransponder&>(row));
    }
    int failingSaves = 0;
    std::vector<FakeDBTransponder> saved;
};

class FakeDeviceTypeSetting final : public IyufdbDeviceTypeSetting {
public:
    std::int32_t SpeedFrameInterval() const override { return speedFrameInterval; }
    std::int32_t PositionSensitivity() const override { return positionSensitivity; }
    TyufPositionAlgorithm PositionAlgorithm() const override { return positionAlgorithm; }
    bool UseSensorSpeed() const override { return useSensorSpeed; }
    std::int32_t AccelFrameInterval() const override { return accelFrameInterval; }

    // These defaults differ from those of FakeDataset (500, 1, 500 and linear interpolation), so a
    // value that was read tells which of the two it came from.
    std::int32_t speedFrameInterval = 0, positionSensitivity = 0, accelFrameInterval = 0;
    TyufPositionAlgorithm positionAlgorithm = posLastKnown;
    bool useSensorSpeed = false;
};

class FakeDeviceTypeSettings final : public IyufdbDeviceTypeSettings {
public:
    IyufdbDeviceTypeSetting* DeviceTypeSettingByID(std::int32_t id) override
    {
        // An unknown id gives null and adds no row, which rows[id] would do. The pointer stays
        // valid while other rows are added, because std::map does not move its elements.
        auto it = rows.find(id);
        return it == rows.end() ? nullptr : &it->second;
    }
    std::map<std::int32_t, FakeDeviceTypeSetting> rows;
};

// Every concern of the dataset in one object (a test that needs only some of them may write a
// smaller stand-in against IyufDatasetServices).
class FakeDataset : public IyufDatasetServices,
                    public IyufDatasetSession,
                    public IyufDatasetSettings,
                    public IyufDatasetNotices,
                    public IyufDatasetFactories {
public:
    // ---- concerns
    IyufDatasetSession& Session() override { return *this; }
    IyufDatasetSettings& Settings() override { return *this; }
    IyufDatasetNotices* Notices() override { return this; }
    IyufDatasetFactories* Factories() override { return this; }
    // Points at a member, so callers must not delete it or keep it longer than the fake.
    TyufDatasetStatistics* Statistics() override { return &statistics; }

    // ---- objects
    TyufDataset* GetDatasetObject() override { return nullptr; }
    TyufField* GetField() override { return field; }
    TyufDatabase* GetDatabase() override { return nullptr; }
    std::int32_t GetDtsID() const override { return dtsID; }
    IyufdbAnalyzeDef* AnalyzeDef() override { return nullptr; }
    IyufdbAgilityDefinitions* AgilityDefs() override { return nullptr; }
    // Goes with the row factories below: with withDatabase false, both this table and
    // createDBTransponder give null, so code under test meets a consistent session without a
    // database.
    IyufdbTransponders* DBTransponders() override { return withDatabase ? &transponderTable : nullptr; }
    IyufdbDeviceTypeSettings* DBDeviceTypeSettings() override { return withDatabase ? &deviceTypes : nullptr; }
    IyufdbAnalyzeDefinitions* DBAnalyzeDefinitions() override { return nullptr; }

    // ---- session state
    std::int32_t DurationInMS() const override { return duration.load(std::memory_order_acquire); }
    bool Recording() const override { return recording.load(std::memory_order_acquire); }
    std::int32_t LiveIndexCalcDelay() const override { return liveIndexCalcDelay.load(); }
    QDateTime Timestamp() const override { return timestamp; }
    std::uint32_t FirstSampleTick() const override { return firstSampleTick; }
    TyufSports SportType() const override { return sport; }
    bool IndexesNeedsToRebuild() const override { return indexesNeedsToRebuild; }
    void SetIndexesNeedsToRebuild(bool v) override { indexesNeedsToRebuild = v; }
    // The argument is ignored. -1 cannot be mistaken for a session time, as those start at 0.
    std::int32_t LastStartMarkerTimeInMS(std::int32_t) const override { return -1; }

    // ---- antenna map: antenna id -> index 1..4
    std::int32_t AntennaIndex(std::uint16_t antennaID) const override
    {
        // An antenna missing from the map gives 0, which lies outside the valid indexes.
        auto it = antennaIndex.find(antennaID);
        return it == antennaIndex.end() ? 0 : it->second;
    }

    // ---- settings
    bool UseTelemetryIDs() const override { return useTelemetryIDs; }
    TyufPositionAlgorithm PositionAlgorithm() const override { return positionAlgorithm; }
    std::int32_t PositionSensitivity() const override { return positionSensitivity; }
    std::int32_t SpeedFrameInterval() const override { return speedFrameInterval; }
    std::int32_t AccelFrameInterval() const override { return accelFrameInterval; }
    std::int32_t DeviceTypeSetting() const override { return deviceTypeSetting; }
    TyufDataSource DataSource() const override { return dataSource; }
    std::int32_t DistanceInterval() const override { return distanceInterval; }
    std::int32_t MaxSpeed() const override { return maxSpeed; }
    bool StoreLivePositions() const override { return storeLivePositions; }

    // ---- weights (the dataset's formulas, computed directly)
    double getAccelerometerWeight(std::int32_t dt) const override
    {
        // Taken as double so that a / 15 keeps its fraction. The curve is a Gaussian with a sigma
        // of 20: 0 gives 1, 20 gives about 0.61, 75 still gives about 0.0009, and from 76 on the
        // weight is cut to 0.
        const double a = std::abs(dt);
        return a >= 76 ? 0.0 : std::exp(-(a / 15) * (a / 15) / 3.5555555555555554);
    }
    double getHeartbeatWeight(std::int32_t dt) const override
    {
        const int a = std::abs(dt);
        // With an interval of 2500, 2499 is the last distance that has a weight. An interval of 0
        // also leaves here, before the division by it.
        if (a > heartbeatInterval - 1)
            return 0;
        // Sensitivity 75 gives a sigma of one fifth of the interval. With the defaults that is
        // 500, so dt = 500 gives x = 1 and a weight of exp(-0.5), about 0.61. A higher sensitivity
        // widens the curve, but the cut-off above stays.
        const double s = heartbeatSensitivity / 75.0;
        const double x = a / (heartbeatInterval / 5.0);
        return std::exp(-x * x / (2 * s * s));
    }
    std::int32_t HeartbeatInterval() const override { return heartbeatInterval; }
    std::int32_t HeartbeatSensitivity() const override { return heartbeatSensitivity; }
    bool ShowHBSpikes() const override { return showHBSpikes; }

    // ---- notices
    void SetChanged(bool) override { ++changedCount; }
    void notifyTransponderChanged(TyufTransponderData*) override { ++transponderNotices; }
    // Added, changed and deleting share one counter: an item that is added and then deleted counts
    // 2.
    void NotifyItemAdded(TNotifyObject*, TyufDatasetItemType, std::int32_t) override { ++itemNotices; }
    void NotifyItemChanged(TNotifyObject*, TyufDatasetItemType, std::int32_t) override { ++itemNotices; }
    void NotifyItemDeleting(TNotifyObject*, TyufDatasetItemType, std::int32_t) override { ++itemNotices; }
    void LapClosed(TyufTransponderData&, TyufLap&) override { ++lapsClosed; }
    void NewSector(TyufSector*) override {}
    void SendSummary(std::int32_t, double, std::int32_t, std::int32_t, std::int32_t, std::int32_t, double, double,
                     double, std::int32_t, std::int32_t) override
    {
    }

    // ---- factories
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& tp, IyufdbAnalyzeDef*,
                                                       TyufCheckIsCanceled, bool) override
    {
        // Counted before the scripted failure, so an attempt that raises is included. The count
        // can therefore exceed the number of calculations handed out.
        ++calculationsCreated;
        if (failingCalculations.count(tp.GetTPid()))
            throw std::runtime_error("analysis definition unreadable");
        // Each call makes a fresh object owned by the caller. Its transponder ID is not set here,
        // although tp is at hand.
        return std::make_unique<TyufNullCalculation>();
    }
    std::unique_ptr<IyufdbTransponder> createDBTransponder() override
    {
        if (!withDatabase)
            return nullptr;
        return std::make_unique<FakeDBTransponder>();
    }
    std::unique_ptr<IyufdbPosition> createDBPosition(std::int32_t dtsID, std::int32_t tpID) override
    {
        // Null instead of an exception when there is no database, so callers have to check the
        // pointer before using the row.
        if (!withDatabase)
            return nullptr;
        return std::make_unique<FakeDBPosition>(dtsID, tpID);
    }
    TyufTransponderData* AddTransponder(std::uint16_t, TyufTransponderData*, std::int32_t) override { return nullptr; }

    // ---- settings of the fake
    TyufField* field = nullptr;
    bool withDatabase = false;
    std::int32_t dtsID = 0;
    std::atomic<std::int32_t> duration{0};
    std::atomic<bool> recording{false};
    std::atomic<std::int32_t> liveIndexCalcDelay{1050};
    bool useTelemetryIDs = false;
    TyufPositionAlgorithm positionAlgorithm = posLinearInterpolation;
    std::int32_t positionSensitivity = 1;
    std::int32_t speedFrameInterval = 500;
    std::int32_t accelFrameInterval = 500;
    // The rows of deviceTypes start empty, so looking up this 0 gives null until a test adds a row
    // for it.
    std::int32_t deviceTypeSetting = 0;
    TyufDataSource dataSource = dscJEP;
    std::int32_t distanceInterval = 20;
    std::int32_t maxSpeed = 15;
    bool storeLivePositions = false;
    bool indexesNeedsToRebuild = false;
    QDateTime timestamp;
    std::uint32_t firstSampleTick = 0;
    TyufSports sport = sportSoccer;
    std::map<std::uint16_t, std::int32_t> antennaIndex;
    std::int32_t heartbeatInterval = 2500;
    std::int32_t heartbeatSensitivity = 75;
    bool showHBSpikes = false;
    FakeDeviceTypeSettings deviceTypes;
    FakeDBTransponders transponderTable; // the dataset's table with a database
    // Scripted failures: creating the calculation of these transponders (TPid) raises.
    std::set<std::int32_t> failingCalculations;

    // ---- what the fake saw
    TyufDatasetStatistics statistics;
    // Atomic, so laps closed on several threads are all counted. The three plain counters below
    // need their notices to come from one thread at a time.
    std::atomic<int> lapsClosed{0};
    int changedCount = 0;
    int transponderNotices = 0;
    int itemNotices = 0;
    std::atomic<int> calculationsCreated{0}; // rebuilds on pool threads create calculations at once
};

} // namespace yuf::test
