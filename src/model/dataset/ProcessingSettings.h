#pragma once
// The processing settings of a session dataset: how the transponders compute positions, speeds,
// accelerations and heart rates from their samples (algorithm, sensitivity, frames, intervals, the
// decoding of telemetry), the sport with its speed limit, the data source with the processing
// setting stored for it, the analysis definition with the power cap, the weight tables of the
// heart-rate and accelerometer smoothing, the statistics of the position computation, and what a
// recording stores of its live positions. The transponders read them through IyufDatasetSettings.
//
// Threads: the settings change on the main thread while no recording runs (the transponders
// rewrite their weight tables from them without a lock); the flags the recorder's updater reads
// (indexes stale, live index delay) are atomic; the weight tables and the statistics are read and
// counted from any thread.

#include "model/seams/DatasetSettings.h"
#include "model/seams/DatasetStatistics.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/util/Utils.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace yuf {

class TyufDataset;
class IyufdbAnalyzeDefRow;

class TyufProcessingSettings final : public IyufDatasetSettings {
public:
    // The defaults of a new dataset: the client configuration's sport and name form, the weight
    // tables built, and the first active analysis definition of the dataset's tables chosen (the
    // power cap stays 50). Changes are reported to the dataset; refusals go to its log.
    explicit TyufProcessingSettings(TyufDataset& aDataset);
    TyufProcessingSettings(const TyufProcessingSettings&) = delete;
    TyufProcessingSettings& operator=(const TyufProcessingSettings&) = delete;

    // ---- IyufDatasetSettings ------------------------------------------------------------------
    bool UseTelemetryIDs() const override { return FUseTelemetryIDs; }
    TyufPositionAlgorithm PositionAlgorithm() const override { return FPositionAlgorithm; }
    std::int32_t PositionSensitivity() const override { return FPositionSensitivity; }
    std::int32_t SpeedFrameInterval() const override { return FSpeedFrameInterval; }
    std::int32_t AccelFrameInterval() const override { return FAccelFrameInterval; }
    std::int32_t DeviceTypeSetting() const override { return FDeviceTypeSetting; }
    TyufDataSource DataSource() const override { return FDataSource; }
    std::int32_t DistanceInterval() const override { return FDistanceInterval; }
    std::int32_t MaxSpeed() const override { return FMaxSpeed; }
    bool StoreLivePositions() const override { return FStoreLivePositions; }
    double getAccelerometerWeight(std::int32_t aDistance) const override;
    double getHeartbeatWeight(std::int32_t aDistance) const override;
    std::int32_t HeartbeatInterval() const override { return FHeartbeatInterval; }
    std::int32_t HeartbeatSensitivity() const override { return FHeartbeatSensitivity; }
    bool ShowHBSpikes() const override { return FShowHBSpikes; }

    // ---- sport, source and telemetry ------------------------------------------------------------
    TyufSports SportType() const { return FSportType; }
    // The speed limit follows: 15 m/s for soccer, 40 for ski jumping, 20 otherwise. A changed sport
    // or limit marks the dataset changed.
    void SetSportType(TyufSports aSport);
    // A new source takes the processing setting stored for it (algorithm, sensitivity, speed frame,
    // sensor speed; the acceleration frame stays) and marks the dataset changed. Refused while
    // recording, with a log line.
    void setDataSource(TyufDataSource aSource);
    void SetUseTelemetryIDs(bool v) { FUseTelemetryIDs = v; }
    TyufNameRepresenting NameRepresenting() const { return FNameRepresenting; }
    void SetNameRepresenting(TyufNameRepresenting v) { FNameRepresenting = v; }

    // ---- positions, speeds and accelerations ------------------------------------------------------
    // Refused (false, with a log line) while recording: transponders rewrite their weight tables.
    // A change marks the indexes stale, empties every transponder's position cache, restarts the
    // weighted-position statistics and reports the filter change.
    bool SetPositionAlgorithm(TyufPositionAlgorithm v);
    bool SetPositionSensitivity(std::int32_t v);
    // A change marks the indexes stale and reports the filter change.
    void SetDistanceInterval(std::int32_t v);
    // A change reports the filter change.
    void SetSpeedFrameInterval(std::int32_t v);
    void SetAccelFrameInterval(std::int32_t v) { FAccelFrameInterval = v; }
    bool GetUseSensorSpeed() const { return FUseSensorSpeed; }
    void SetUseSensorSpeed(bool v) { FUseSensorSpeed = v; }
    bool UseLastKnownRawIn3DViewer() const { return FUseLastKnownRawIn3DViewer; }
    // A change reports the filter change.
    void SetUseLastKnownRawIn3DViewer(bool v);

    // ---- heart rate -------------------------------------------------------------------------------
    // Both recompute the heart-rate weights and mark the dataset changed when the value changes.
    void SetHeartbeatInterval(std::int32_t v);
    void SetHeartbeatSensitivity(std::int32_t v);
    void SetShowHBSpikes(bool v) { FShowHBSpikes = v; }

    // ---- weight tables ------------------------------------------------------------------------------
    // exp(-(d / 15)^2 / (2 * (4/3)^2)) for d = 0..75 ms.
    void preCalculateAccelerometerWeights();
    // exp(-(d / (interval / 5))^2 / (2 * (sensitivity / 75)^2)) for d = 0..interval - 1 ms.
    void preCalculateHeartbeatWeights();

    // ---- analysis definition and power cap ---------------------------------------------------------
    std::int32_t AnalyzeDefID() const { return FAnalyzeDefID; }
    IyufdbAnalyzeDefRow* AnalyzeDefRow() const { return FAnalyzeDef_; }
    // The definition of that id becomes the active one (an unknown id changes nothing); MaxPower
    // stays as it is.
    void SetAnalyzeDefID(std::int32_t anID);
    // The definition becomes the active one and its PowerMax the MaxPower (a PowerMax of 0, a NULL
    // column, keeps MaxPower); nullptr sets the id to 0.
    void SetAnalyzeDef(IyufdbAnalyzeDefRow* aDef);
    double MaxPower() const { return FMaxPower; }
    // A change marks the dataset changed.
    void SetMaxPower(double v);

    // ---- derived data and the live update -----------------------------------------------------------
    bool IndexesNeedsToRebuild() const { return FIndexesNeedsToRebuild.load(std::memory_order_relaxed); }
    void SetIndexesNeedsToRebuild(bool v) { FIndexesNeedsToRebuild.store(v, std::memory_order_relaxed); }
    std::int32_t LiveIndexCalcDelay() const { return FLiveIndexCalcDelay.load(std::memory_order_relaxed); }
    void SetLiveIndexCalcDelay(std::int32_t v) { FLiveIndexCalcDelay.store(v, std::memory_order_relaxed); }
    // What a recording stores of its live positions (the dataset's setters of the same names also
    // write its database row).
    void SetStoreLivePositions(bool v) { FStoreLivePositions = v; }
    std::int32_t StorePositionInterval() const { return FStorePositionInterval; }
    void SetStorePositionInterval(std::int32_t v) { FStorePositionInterval = v; }

    // ---- statistics of the position computation (any thread) ----------------------------------------
    TyufDatasetStatistics& Statistics() { return FStatistics; }
    const TyufDatasetStatistics& Statistics() const { return FStatistics; }

private:
    friend class TyufSessionFile;

    // Stores a position setting (refused while recording), marks the indexes stale, empties the
    // position caches and reports the filter change.
    bool changePositionSetting(const char* anOperation, const std::function<void()>& aStore);
    void reportFilterChange();

    TyufDataset& FDataset;
    bool FUseTelemetryIDs = true;
    TyufSports FSportType = sportGeneric;
    std::int32_t FMaxSpeed = 20;
    TyufDataSource FDataSource = dscUnknown;
    std::int32_t FDeviceTypeSetting = 0;
    TyufNameRepresenting FNameRepresenting = nrpFirstLast;
    TyufPositionAlgorithm FPositionAlgorithm = posLastKnown;
    std::int32_t FPositionSensitivity = 0;
    std::int32_t FDistanceInterval = 20;
    std::int32_t FSpeedFrameInterval = 0;
    std::int32_t FAccelFrameInterval = 50;
    bool FUseSensorSpeed = false;
    bool FUseLastKnownRawIn3DViewer = false;
    std::int32_t FHeartbeatInterval = 5000;
    std::int32_t FHeartbeatSensitivity = 75;
    bool FShowHBSpikes = false;
    std::vector<double> FHeartbeatWeight;
    std::array<double, 76> FAccelerometerWeight{};
    IyufdbAnalyzeDefRow* FAnalyzeDef_ = nullptr;
    std::int32_t FAnalyzeDefID = 0;
    double FMaxPower = 50;
    std::atomic<bool> FIndexesNeedsToRebuild{false};
    std::atomic<std::int32_t> FLiveIndexCalcDelay{1050};
    bool FStoreLivePositions = false;
    std::int32_t FStorePositionInterval = 100;
    TyufDatasetStatistics FStatistics;
};

} // namespace yuf
