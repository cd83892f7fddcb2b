#pragma once
// The web interface's summary objects as the session dataset fills them (the dataset's side is
// model/seams/LiveOutputs.h). An adapter lives for one fill: it wraps the object it is given and
// hands out wrappers of the entries it finds or adds, which stay valid while it lives.
//
//   TyufDataSetInfoAdapter adapter(webServer.DataSetInfo());
//   recorder.GetExerciseInfo(adapter, true, exerciseGUID, partID);

#include "model/seams/LiveOutputs.h"
#include "outputs/web/WebInfoObjects.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace yuf {

class TyufExercisePartAdapter;
class TyufExerciseInfoAdapter;

class TyufDataSetInfoAdapter final : public IyufDataSetInfo {
public:
    explicit TyufDataSetInfoAdapter(TyufDataSetInfo& info);
    ~TyufDataSetInfoAdapter() override;

    void SetDatasetGUID(const QString& v) override;
    void SetRecordingDate(double dateTime) override;
    void ExerciseInfoClear() override;
    std::int32_t ExerciseInfoCount() const override { return FInfo.ExerciseInfoCount(); }
    IyufExerciseInfo* GetExerciseInfo(std::int32_t index) override;
    IyufExerciseInfo* ExerciseInfoAdd(const QString& guid) override;
    void ExerciseInfoDelete(std::int32_t index) override;
    std::int32_t DurationInMS() const override { return FInfo.DurationInMS; }
    void SetDurationInMS(std::int32_t v) override { FInfo.DurationInMS = v; }
    void SetTemperature(double v) override;
    void SetHumidity(std::int32_t v) override { FInfo.Humidity = v; }
    void SetSurface(const QString& v) override { FInfo.Surface = v; }

private:
    IyufExerciseInfo* wrap(TyufExerciseInfo* exercise);

    TyufDataSetInfo& FInfo;
    std::unordered_map<const TyufExerciseInfo*, std::unique_ptr<TyufExerciseInfoAdapter>> FExercises;
};

class TyufEventInfoAdapter final : public IyufEventInfo {
public:
    explicit TyufEventInfoAdapter(TyufEventInfo& info) : FInfo(info) {}
    void DataClear() override { FInfo.DataClear(); }
    void DataAdd(const RyufEventInfoData& data) override;

private:
    TyufEventInfo& FInfo;
};

class TyufSpeedAndHeartbeatInfoAdapter final : public IyufSpeedAndHeartbeatInfo {
public:
    explicit TyufSpeedAndHeartbeatInfoAdapter(TyufSpeedAndHeartbeatInfo& info) : FInfo(info) {}
    std::int32_t TransponderID() const override { return FInfo.TransponderID(); }
    std::int32_t BeginTimeMS() const override { return FInfo.BeginTimeMS(); }
    std::int32_t EndTimeMS() const override { return FInfo.EndTimeMS(); }
    bool Modified() const override { return FInfo.Modified(); }
    void SetModified(bool v) override { FInfo.SetModified(v); }
    void DataClear() override { FInfo.DataClear(); }
    void DataAdd(std::int32_t timeInMS, double speed, double heartRate) override
    {
        FInfo.DataAdd(timeInMS, speed, heartRate);
    }
    void SetMaxSpeed(double v) override { FInfo.SetMaxSpeed(v); }
    // Whole beats per minute, halves to even.
    void SetMaxHeartbeat(double v) override;

private:
    TyufSpeedAndHeartbeatInfo& FInfo;
};

} // namespace yuf
