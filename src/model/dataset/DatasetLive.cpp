// The dataset's side of the live recording (the live session component takes the samples, runs
// the update round and ends a recording): the time base and its database row, the shift of every
// sample, the live snapshots, the last part's rest time, and the database row of a live-stored
// session.
#include "model/dataset/Dataset.h"

#include "shared/db/Query.h"
#include "shared/log/Logger.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>

namespace yuf {

namespace {

// Live snapshots of a recording end this far before the recorded data.
constexpr std::int32_t cPositionsMarginMS = 1000;

} // namespace

// ---- live samples ------------------------------------------------------------------------------------

void TyufDataset::SetFirstSample(std::uint32_t aMeasurementMS)
{
    FTimes.SetFirstSampleTick(aMeasurementMS);
    FTimes.SetFirstSampleSet(true);
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& s : FVideoStreams)
            s->SetOffsetInMS(static_cast<std::int32_t>(aMeasurementMS) - s->StartJEPtimeInMS());
    }
    if (Recording() && StoreLivePositions()) {
        FTables.DatasetRow().SetFirstJEPtime(aMeasurementMS);
        FTables.SaveDatasetRow();
    }
}

void TyufDataset::SetTimestamp(double aDateTime)
{
    FTimes.SetTimestamp(aDateTime);
    if (!Recording() || !FTimes.TimeStampSet() || !StoreLivePositions() || !FTables.Database())
        return;
    IyufdbDataset& row = FTables.DatasetRow();
    row.SetDtsID(GetDtsID());
    row.SetGUID(FDatasetGUID.toString(QUuid::WithBraces).toUpper());
    row.SetRecordDate(FTimes.RecordingStartedAt());
    row.SetTeamID(FTeamID);
    row.SetFileName(QStringLiteral("Livedata"));
    row.SetPowerFactor(FField->PowerFactor());
    row.SetPositionfilter(static_cast<std::int32_t>(PositionAlgorithm()));
    row.SetPositionSensitivity(PositionSensitivity());
    row.SetSpeedFrameInterval(SpeedFrameInterval());
    row.SetMaxPowerWKG(MaxPower());
    row.SetAccelFrameInterval(AccelFrameInterval());
    row.SetHeartbeatFrameInterval(HeartbeatInterval());
    row.SetHeartbeatSensitivity(HeartbeatSensitivity());
    row.SetFirstJEPtime(FirstSampleTick());
    row.SetLiveData(Recording() && StoreLivePositions());
    row.SetRecording(Recording());
    row.SetStorePositionInterval(StorePositionInterval());
    FTables.SaveDatasetRow();
}

void TyufDataset::ChangeTimeStamp(std::int32_t aShiftInMS)
{
    if (aShiftInMS == 0)
        return;
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders)
            t->ChangeTimeStamp(aShiftInMS);
    }
    SetDurationInMS(DurationInMS() + aShiftInMS);
}

// ---- live update -------------------------------------------------------------------------------------

void TyufDataset::GetPositions(std::vector<std::unique_ptr<IyufdbPosition>>& aPositions, std::int32_t aBeginMS,
                               std::int32_t aEndMS, std::int64_t aTag)
{
    // While recording the newest second may still be incomplete; afterwards the play position is
    // the moment shown.
    const std::int32_t limit = Recording() ? DurationInMS() - cPositionsMarginMS : PlayposInMS();
    if (aEndMS <= 0 || aEndMS > limit)
        aEndMS = limit;
    if (aBeginMS < 0)
        aBeginMS = 0;
    else if (aBeginMS > limit)
        aBeginMS = limit;
    for (std::int32_t i = 0; i < getTransponderCount(); ++i) {
        TyufTransponderData* tp = getTransponder(i);
        if (!tp)
            continue;
        if (auto row = tp->CalcLiveDataNewRow(aBeginMS, aEndMS, 100, true, true, aTag))
            aPositions.push_back(std::move(row));
    }
}

void TyufDataset::updatePartsRestTime()
{
    // Another thread holds the read guard so that the part cannot be freed meanwhile (its notice
    // is queued); the main thread, which alone frees parts, raises the notice without holding it.
    std::optional<TyufDatasetReadGuard> guard;
    if (!IsMainThread())
        guard.emplace(FLock);
    if (FLastPart && FLastPart->PartIsEnded())
        FLastPart->SetRestTimeInMS(DurationInMS() - FLastPart->EndTimeInMS());
}

void TyufDataset::updateLapsAndSectorsFilterd()
{
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders)
        t->updateLapsAndSecorsFiltered();
}

// ---- recording switch ------------------------------------------------------------------------------------

// ---- database row of a live-stored session ---------------------------------------------------------------

void TyufDataset::SetStoreLivePositions(bool v)
{
    FSettings.SetStoreLivePositions(v);
    if (!v)
        return;
    IyufdbDataset& row = FTables.DatasetRow();
    row.SetDtsID(GetDtsID());
    row.SetGUID(FDatasetGUID.toString(QUuid::WithBraces).toUpper());
    row.SetRecordDate(FTimes.RecordingStartedAt());
    row.SetLiveData(true);
    row.SetRecording(true);
    FTables.SaveDatasetRow();
}

void TyufDataset::SetStorePositionInterval(std::int32_t v)
{
    if (v == StorePositionInterval())
        return;
    FSettings.SetStorePositionInterval(v);
    if (Recording() && StoreLivePositions()) {
        FTables.DatasetRow().SetStorePositionInterval(v);
        FTables.SaveDatasetRow();
    }
}

} // namespace yuf
