// The live recording: live samples into the session (time base, session time, duration,
// wall-clock estimate, the antenna's transponder), the recorder's periodic live update, the
// recording switch with its end steps, and the database row of a live-stored session.
#include "model/dataset/Dataset.h"

#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/Query.h"
#include "shared/log/Logger.h"
#include "shared/thread/CrashReport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace yuf {

namespace {

constexpr std::int64_t cMSPerDay = 86400000;
// A jump of more than this beyond the session so far is taken for a broken stamp.
constexpr std::int64_t cMaxJumpMS = 1200000;
// Live snapshots of a recording end this far before the recorded data.
constexpr std::int32_t cPositionsMarginMS = 1000;
// The wall-clock time of session time 0 is estimated again once this far into the session.
constexpr std::int64_t cTimestampSettleMS = 9000;

double nowDays()
{
    return DaysFromDateTime(QDateTime::currentDateTime());
}

} // namespace

// ---- live samples ------------------------------------------------------------------------------------

void TyufDataset::recordJEPSample(const RyufJEPSample& aSample)
{
    try {
        if (!FTimes.FirstSampleSet()) {
            SetFirstSample(aSample.Timestamp / 10);
            FTimes.SetTimeStampSet(false);
            SetTimestamp(nowDays());
        }
        const std::uint32_t t = aSample.Timestamp / 10;
        const std::int64_t d = FTimes.SessionTimeOfStamp(aSample.Timestamp);
        if (FIgnoreTimestampCheck) {
            if (d > DurationInMS())
                SetDurationInMS(static_cast<std::int32_t>(d));
        } else {
            FTimes.SetLastJEPTick(aSample.Timestamp);
            if (t == 0)
                return;
            if (!FTimes.TimeStampSet() && d > cTimestampSettleMS) {
                FTimes.SetTimeStampSet(true);
                if (d < cMSPerDay) {
                    SetTimestamp(nowDays() - static_cast<double>(d) / cMSPerDay);
                    LogMessage(QStringLiteral("New TimeStamp: %1, FFirstSampleTick=%2, lLastSampleTick=%3")
                                   .arg(Timestamp().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                                   .arg(FirstSampleTick())
                                   .arg(t));
                }
            }
            if (d > std::int64_t{DurationInMS()} + cMaxJumpMS)
                throw std::runtime_error("Invalid timestamp in packed");
            if (d > DurationInMS())
                SetDurationInMS(static_cast<std::int32_t>(d));
        }
        if (aSample.AntennaID == 16 && Recording() && DataSource() == dscJEP)
            return;
        TyufTransponderData* tp = GetTransponderByAtenna(aSample.AntennaID);
        if (!tp) {
            RyufPrepareRecording* recording = PrepareRec();
            const RyufPrepareTransponder* prepared =
                recording ? recording->TransponderByAntenna(aSample.AntennaID) : nullptr;
            tp = AddTransponder(aSample.AntennaID, prepared, 0);
            if (!tp)
                return; // refused (logged there)
        }
        if (d > 0)
            tp->recordJEPSample(static_cast<std::int32_t>(d), aSample);
        SetModified(true);
    } catch (const std::exception& e) {
        IncExceptionCount();
        if (!FFailureReported) {
            FFailureReported = true;
            silentCrashReport(QStringLiteral("TyufDataset.recordJEPSample: %1: %2")
                                  .arg(ExceptionClassName(e), QString::fromStdString(e.what())));
        }
    }
}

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

void TyufDataset::updateLiveData()
{
    std::lock_guard round(FLiveRoundLock);
    {
        TyufDatasetReadGuard guard(FLock);
        const bool track = FField && FField->HasTrack();
        for (auto& t : FTransponders) {
            // The index run takes and leaves the transponder's live update lock; laps and sectors
            // follow after it (their detector reads the index).
            t->updateLiveIndex();
            if (track)
                t->updateLapsAndSecorsFiltered();
        }
    }
    updatePartsRestTime();
    // Outside the read section: the clock makes games, parts, events and markers.
    if (FTimeOnIce)
        FTimeOnIce->UpdateClock();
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

void TyufDataset::SetRecording(bool aRecording)
{
    if (aRecording == Recording())
        return;
    SetRecordingFlag(aRecording);
    if (aRecording)
        return;

    {
        std::lock_guard round(FLiveRoundLock);
        FTimeOnIce->FinalizeProcess();
    }
    const TyufClientConfig& config = ClientConfig();
    FFilename = QDir(config.DatasetDir()).filePath(FTimes.RecordingFileName());
    FTimer->Finish();
    NotifyItemChanged(this, itemRecording, 0);

    const QDir videoDir(config.VideoDir());
    for (std::int32_t i = getVideoStreamCount() - 1; i >= 0; --i) {
        TyufVideoStream* s = getVideoStream(i);
        const QString recorded = s->RecordingFile();
        if (!recorded.isEmpty() && QFileInfo(videoDir.filePath(recorded)).isFile()) {
            s->SetFilename(recorded);
            s->SetDescription(QFileInfo(recorded).completeBaseName());
        } else {
            DeleteVideoStream(i);
        }
    }
    RemoveHeartbeatSpikes();
    if (StoreLivePositions()) {
        FTables.DatasetRow().SetRecording(false);
        FTables.SaveDatasetRow();
    }
}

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
