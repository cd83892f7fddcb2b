// Whole-dataset operations: rebuilding every transponder's indexes (threaded with progress and
// cancel, or one after the other), removing spikes, recalculating laps, turning and invalidating
// positions, and preparing a rebuild from the definition tables.
#include "model/dataset/Dataset.h"

#include "model/laps/GroupLapRace.h"
#include "shared/log/Logger.h"
#include "shared/progress/Progress.h"

#include <QCoreApplication>

#include <numbers>

namespace yuf {

bool TyufDataset::runOnTransponders(bool aRebuild, const std::function<bool(TyufTransponderData&)>& anOperation,
                                    const TyufTransponderFinished& aFinished)
{
    if (Recording()) {
        Logger().error(QStringLiteral("The indexes are not rebuilt while the session records"));
        return false;
    }
    // The pointers are copied under the guard so that the run itself does not hold the dataset
    // lock. They stay valid only while no transponder is removed, and their order must keep
    // matching getTransponder(), which the callback uses with the runner's index.
    std::vector<TyufTransponderData*> transponders;
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders)
            transponders.push_back(t.get());
    }
    const auto outcome = FRebuild.Run(transponders, aRebuild, anOperation, [this, &aFinished](std::int32_t anIndex) {
        if (aFinished)
            aFinished(getTransponder(anIndex));
    });
    // After a cancel some transponders may be rebuilt and others not, so the dataset is marked for
    // another rebuild. Any other failure only returns false.
    if (outcome == TyufRebuildRunner::TyufOutcome::Cancelled)
        SetIndexesNeedsToRebuild(true);
    return outcome == TyufRebuildRunner::TyufOutcome::Done;
}

bool TyufDataset::RebuildIndexesInParallel(const TyufTransponderFinished& aFinished)
{
    SetAnalyzeDefID(AnalyzeDefID());
    // With no operation given, the run is a plain index rebuild. The group laps below are replayed
    // whatever the result, also after a cancel.
    const bool done = runOnTransponders(true, {}, aFinished);
    replayGroupLaps();
    NotifyItemChanged(this, itemDataSet, 0);
    return done;
}

bool TyufDataset::RemovePositionSpikes(const TyufTransponderFinished& aFinished)
{
    // Checked here as well as in runOnTransponders, because the path without settings does not
    // reach that check and the group laps would still be replayed.
    if (Recording()) {
        Logger().error(QStringLiteral("Position spikes are not removed while the session records"));
        return false;
    }
    SetAnalyzeDefID(AnalyzeDefID());
    IyufdbAnalyzeDef* settings = nullptr;
    if (IyufdbAnalyzeDefinitionsTable* defs = FTables.AnalyzeDefinitions()) {
        // The spike settings must be opened before the lookup, which finds them under ID -1. The
        // row has to stay valid until the whole run has ended, because the operation keeps a
        // pointer to it.
        defs->OpenSpikeSettings();
        settings = defs->AnalyzeDefByID(-1);
    }
    bool done = true;
    // Without a table or a settings row the result stays true, and the callback still gets every
    // transponder so that a caller counting them reaches its total.
    if (settings)
        done = runOnTransponders(
            false,
            [settings](TyufTransponderData& t) {
                t.RemovePositionSpikes(*settings, false);
                return true;
            },
            aFinished);
    else if (aFinished) // nothing to remove: every transponder is done as it is
        for (std::int32_t i = 0; i < getTransponderCount(); ++i)
            aFinished(getTransponder(i));
    replayGroupLaps();
    NotifyItemChanged(this, itemDataSet, 0);
    return done;
}

bool TyufDataset::rebuildIndexes(bool aThreaded, const TyufTransponderFinished& aFinished)
{
    if (Recording()) {
        Logger().error(QStringLiteral("The indexes are not rebuilt while the session records"));
        return false;
    }
    clearLapsAndSectors();
    // Chooses the analyze definition and device settings before any transponder is rebuilt, so
    // both the threaded and the serial path work with the same settings.
    InitRebuildIndexes(AnalyzeDefID());
    bool result = true;
    if (aThreaded) {
        result = RebuildIndexesInParallel(aFinished);
    } else {
        // The serial path has no cancel. It replays the group laps itself after the last
        // transponder, which the parallel path does inside RebuildIndexesInParallel.
        for (std::int32_t i = 0; i < getTransponderCount(); ++i) {
            TyufTransponderData* t = getTransponder(i);
            if (!t)
                continue;
            t->rebuildIndexes(true);
            if (aFinished)
                aFinished(t);
        }
        replayGroupLaps();
    }
    // Set after a cancelled run too, since the laps were already cleared above.
    SetModified(true);
    NotifyItemChanged(this, itemDataSet, 0);
    // Without a database the flag is set even when the rebuild succeeded.
    if (!FTables.Database())
        SetIndexesNeedsToRebuild(true);
    return result;
}

bool TyufDataset::rebuildIndexesProgress(IjepProgress* aProgress, bool anUpdateCaption)
{
    // With no progress object the rebuild still runs threaded, but without reports.
    if (!aProgress)
        return rebuildIndexes(true);
    const QString text = QCoreApplication::translate("TyufDataset", "Rebuilding indexes");
    if (anUpdateCaption) {
        aProgress->updateCaption(text);
        aProgress->updateMessage(QString());
    } else {
        aProgress->updateMessage(text);
    }
    // Progress and cancel handler are attached before the run starts, and Restore detaches both,
    // so neither refers to the other after this method returns.
    FRebuild.SetProgress(aProgress);
    aProgress->SetOnCancel([this](IjepProgress&) { CancelRebuild(); });
    // One step per transponder, matching the finished callback passed below.
    aProgress->beginSection(getTransponderCount());
    aProgress->Show();
    struct Restore { // in every case, also when the rebuild raises
        TyufDataset& ds;
        IjepProgress& progress;
        // Stays false when the rebuild throws, so the destructor then leaves the rebuild flag
        // alone.
        bool done = false;
        ~Restore()
        {
            progress.endSection();
            ds.FRebuild.SetProgress(nullptr);
            progress.SetOnCancel({});
            // A cancelled or refused rebuild leaves indexes that still need one.
            if (done)
                ds.SetIndexesNeedsToRebuild(false);
        }
    } restore{*this, *aProgress};
    restore.done = rebuildIndexes(true, [this](TyufTransponderData* t) { OnRebuildIndexesFinished(t); });
    return restore.done;
}

void TyufDataset::ClockDataToDatabase(IjepProgress* aProgress)
{
    FTimeOnIce->CalculateClockData(aProgress, true);
}

void TyufDataset::replayGroupLaps()
{
    // Only team pursuit fields have group laps to replay; for others this does nothing.
    if (!FField || !FField->TrackTeamPursuit())
        return;
    TyufDatasetReadGuard guard(FLock);
    for (const auto& g : FGroups) {
        // Locks are taken in a fixed order, the dataset guard first and then the group's race
        // lock. Clearing under the same race lock as the replay keeps other holders of that lock
        // from seeing the group without laps.
        std::lock_guard<std::recursive_mutex> race(g->RaceLock());
        g->ClearLaps();
        TyufGroupLapRace::OnAfterLoadDataSet(*g);
    }
}

void TyufDataset::RemoveHeartbeatSpikes()
{
    // The setting is off while the transponders work, and the destructor puts the old value back
    // even if one of them throws.
    const bool shown = ShowHBSpikes();
    SetShowHBSpikes(false);
    struct Restore {
        TyufProcessingSettings& settings;
        bool value;
        ~Restore() { settings.SetShowHBSpikes(value); }
    } restore{FSettings, shown};
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders)
        t->RemoveHeartbeatSpikes();
}

void TyufDataset::rebuildFatigueIndexes()
{
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders)
        t->rebuildFatigueIndex();
}

void TyufDataset::RecalculateLapsAndSectors()
{
    {
        // The inner block releases the guard before replayGroupLaps(), which takes it again; this
        // thread would otherwise hold the lock twice.
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders)
            t->RecalculateLapsAndSectors();
    }
    replayGroupLaps();
}

void TyufDataset::RotatePositions(double anAngleDegrees)
{
    {
        TyufDatasetReadGuard guard(FLock);
        // The transponders expect radians: 90 degrees becomes about 1.571.
        for (auto& t : FTransponders)
            t->RotatePositions(anAngleDegrees * std::numbers::pi / 180.0);
    }
    // Done after all positions have turned, and outside the guard.
    resetCacheStats();
}

void TyufDataset::InvalidatePositions(std::int32_t aStartInMS, std::int32_t anEndInMS)
{
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders)
        t->InvalidatePositions(aStartInMS, anEndInMS);
}

void TyufDataset::RestorePositions(std::int32_t aStartInMS, std::int32_t anEndInMS)
{
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders)
        t->RestorePositions(aStartInMS, anEndInMS);
}

void TyufDataset::invalidatePositionCache()
{
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders)
            t->invalidatePositionCache();
    }
    resetCacheStats();
}

void TyufDataset::InitRebuildIndexes(std::int32_t anAnalyzeDefID)
{
    // Each definition is fetched again under its own ID; without a loaded list this step is
    // skipped.
    if (IyufdbAgilityDefinitionList* agility = FTables.AgilityDefinitionsIfAny())
        for (std::int32_t i = 0; i < agility->Count(); ++i)
            if (IyufdbAgilityDef* def = agility->GetAgilityDef(i))
                def->Retreive(def->AgilityID());

    if (IyufdbAnalyzeDefinitionsTable* defs = FTables.AnalyzeDefinitions()) {
        defs->Open();
        IyufdbAnalyzeDefRow* def = defs->AnalyzeDefRowByID(anAnalyzeDefID);
        // Falls back to the first active definition when the requested ID is missing: with rows
        // inactive, active, active, the second is taken. If none is active, the current definition
        // stays.
        for (std::int32_t i = 0; !def && i < defs->GetObjectCount(); ++i)
            if (IyufdbAnalyzeDefRow* d = defs->GetObjects(i); d && d->Active())
                def = d;
        if (def)
            SetAnalyzeDef(def);
    }

    IyufdbDeviceTypeSettingsTable* stored = FTables.DeviceTypeSettings();
    if (!stored)
        return;
    // Must come before the count and the lookups below, which read the loaded rows.
    stored->GetDeviceTypeSettings(false);
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders) {
        std::int32_t id = t->DeviceTypeSetting();
        // ID 0 means the transponder has no setting of its own, so it gets the first active one. A
        // non-zero ID that is not in the table gets no substitute, and that transponder is left
        // unchanged.
        if (id == 0 && stored->GetObjectCount() > 0)
            id = stored->FirstActiveID();
        IyufdbDeviceTypeSetting* setting = stored->DeviceTypeSettingByID(id);
        if (!setting)
            continue;
        t->SetDeviceTypeSetting(id); // takes the setting's sensitivity, algorithm and intervals
        // Either side can switch sensor speed on: a setting without it still gives true when the
        // dataset asks for it.
        t->SetUseSensorSpeed(setting->UseSensorSpeed() || GetUseSensorSpeed());
    }
}

} // namespace yuf
