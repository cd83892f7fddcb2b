// The live side of a session: live samples into it, the live update round, and the end of a
// recording.
#include "model/dataset/LiveSession.h"

#include "model/dataset/Dataset.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/Query.h"
#include "shared/log/Logger.h"
#include "shared/thread/CrashReport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <stdexcept>

namespace yuf {

namespace {

constexpr std::int64_t cMSPerDay = 86400000;
// A jump of more than this beyond the session so far is taken for a broken stamp.
constexpr std::int64_t cMaxJumpMS = 1200000;
// The wall-clock time of session time 0 is estimated again once this far into the session.
constexpr std::int64_t cTimestampSettleMS = 9000;

double nowDays()
{
    return DaysFromDateTime(QDateTime::currentDateTime());
}

} // namespace

// ---- live samples ------------------------------------------------------------------------------------

void TyufLiveSession::recordJEPSample(const RyufJEPSample& aSample)
{
    TyufDataset& ds = FDataset;
    TyufSessionTimes& times = ds.Times();
    try {
        if (!times.FirstSampleSet()) {
            ds.SetFirstSample(aSample.Timestamp / 10);
            times.SetTimeStampSet(false);
            ds.SetTimestamp(nowDays());
        }
        const std::uint32_t t = aSample.Timestamp / 10;
        const std::int64_t d = times.SessionTimeOfStamp(aSample.Timestamp);
        if (FIgnoreTimestampCheck) {
            if (d > times.DurationInMS())
                times.SetDurationInMS(static_cast<std::int32_t>(d));
        } else {
            times.SetLastJEPTick(aSample.Timestamp);
            if (t == 0)
                return;
            if (!times.TimeStampSet() && d > cTimestampSettleMS) {
                times.SetTimeStampSet(true);
                if (d < cMSPerDay) {
                    ds.SetTimestamp(nowDays() - static_cast<double>(d) / cMSPerDay);
                    ds.LogMessage(QStringLiteral("New TimeStamp: %1, FFirstSampleTick=%2, lLastSampleTick=%3")
                                      .arg(times.Timestamp().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                                      .arg(times.FirstSampleTick())
                                      .arg(t));
                }
            }
            if (d > std::int64_t{times.DurationInMS()} + cMaxJumpMS)
                throw std::runtime_error("Invalid timestamp in packed");
            if (d > times.DurationInMS())
                times.SetDurationInMS(static_cast<std::int32_t>(d));
        }
        if (aSample.AntennaID == 16 && Recording() && ds.DataSource() == dscJEP)
            return;
        TyufTransponderData* tp = ds.GetTransponderByAtenna(aSample.AntennaID);
        if (!tp) {
            RyufPrepareRecording* recording = ds.PrepareRec();
            const RyufPrepareTransponder* prepared =
                recording ? recording->TransponderByAntenna(aSample.AntennaID) : nullptr;
            tp = ds.AddTransponder(aSample.AntennaID, prepared, 0);
            if (!tp)
                return; // refused (logged there)
        }
        if (d > 0)
            tp->recordJEPSample(static_cast<std::int32_t>(d), aSample);
        ds.SetModified(true);
    } catch (const std::exception& e) {
        IncExceptionCount();
        if (!FFailureReported) {
            FFailureReported = true;
            silentCrashReport(QStringLiteral("TyufDataset.recordJEPSample: %1: %2")
                                  .arg(ExceptionClassName(e), QString::fromStdString(e.what())));
        }
    }
}

// ---- the update round ----------------------------------------------------------------------------------

void TyufLiveSession::updateLiveData()
{
    std::lock_guard round(FLiveRoundLock);
    runRound(TyufLiveIndex::cNoLimit);
}

void TyufLiveSession::updatePacedLiveData(std::int32_t aPeriodMS)
{
    std::lock_guard round(FLiveRoundLock);
    const std::int64_t duration = FDataset.DurationInMS();
    const std::int64_t period = std::max(aPeriodMS, 0);
    FRoundLimit = static_cast<std::int32_t>(std::clamp(std::int64_t{FRoundLimit} + period, duration - period, duration));
    runRound(FRoundLimit);
}

void TyufLiveSession::runRound(std::int32_t aLimit)
{
    TyufDataset& ds = FDataset;
    {
        TyufDatasetReadGuard guard(ds.FLock);
        const bool track = ds.FField && ds.FField->HasTrack();
        // Each transponder's state is asked for a few transponders ahead: a round starts after
        // 10 ms of other work, and most transponders have nothing due, so the round would
        // otherwise wait for their lines one after another.
        constexpr std::size_t cAhead = 8;
        const std::size_t n = ds.FTransponders.size();
        for (std::size_t i = 0; i < std::min(cAhead, n); ++i)
            ds.FTransponders[i]->prefetchLiveState();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + cAhead < n)
                ds.FTransponders[i + cAhead]->prefetchLiveState();
            TyufTransponderData* t = ds.FTransponders[i].get();
            // The index run takes and leaves the transponder's live update lock; laps and sectors
            // follow after it (their detector reads the index).
            t->updateLiveIndex(aLimit);
            if (track)
                t->updateLapsAndSecorsFiltered();
        }
    }
    ds.updatePartsRestTime();
    // Outside the read section: the clock makes games, parts, events and markers.
    if (ds.FTimeOnIce)
        ds.FTimeOnIce->UpdateClock();
}

// ---- the recording switch --------------------------------------------------------------------------------

void TyufLiveSession::SetRecording(bool aRecording)
{
    TyufDataset& ds = FDataset;
    if (aRecording == Recording())
        return;
    SetRecordingFlag(aRecording);
    if (aRecording)
        return;

    {
        std::lock_guard round(FLiveRoundLock);
        ds.FTimeOnIce->FinalizeProcess();
    }
    const TyufClientConfig& config = ClientConfig();
    ds.SetFilename(QDir(config.DatasetDir()).filePath(ds.Times().RecordingFileName()));
    ds.Timer().Finish();
    ds.NotifyItemChanged(&ds, itemRecording, 0);

    const QDir videoDir(config.VideoDir());
    for (std::int32_t i = ds.getVideoStreamCount() - 1; i >= 0; --i) {
        TyufVideoStream* s = ds.getVideoStream(i);
        const QString recorded = s->RecordingFile();
        if (!recorded.isEmpty() && QFileInfo(videoDir.filePath(recorded)).isFile()) {
            s->SetFilename(recorded);
            s->SetDescription(QFileInfo(recorded).completeBaseName());
        } else {
            ds.DeleteVideoStream(i);
        }
    }
    ds.RemoveHeartbeatSpikes();
    if (ds.StoreLivePositions()) {
        ds.Tables().DatasetRow().SetRecording(false);
        ds.Tables().SaveDatasetRow();
    }
}

} // namespace yuf
