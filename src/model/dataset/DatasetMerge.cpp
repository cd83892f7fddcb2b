// Combining two recordings of one session: the descriptive content of another dataset (settings,
// athletes, invalid spans, markers, games, video links), its ball possession, and its transponders
// with their samples. The caller lines the time axes up with a pair of marks: a source time and
// the time of this dataset that belongs to it (D = own - source).
#include "model/dataset/Dataset.h"

#include "shared/log/Logger.h"
#include "shared/progress/Progress.h"

#include <QCoreApplication>

namespace yuf {

namespace {

// Runs of marked items by their times: each run closed by an unmarked item or by the end.
class MarkedRuns {
public:
    explicit MarkedRuns(std::function<void(std::int32_t, std::int32_t)> anApply) : apply_(std::move(anApply)) {}
    // Marks at 100 and 200, none at 300 and one at 400 give the runs 100 to 200 and 400 to 400. A
    // run ends at its last marked time, not at the unmarked one that closes it.
    void step(bool aMarked, std::int32_t aTimeInMS)
    {
        if (aMarked) {
            if (!open_)
                first_ = aTimeInMS;
            open_ = true;
            last_ = aTimeInMS;
        } else {
            finish();
        }
    }
    // Must be called once more after the last step, or a run still open there is lost. A call
    // without an open run does nothing, so repeating it is harmless.
    void finish()
    {
        if (open_)
            apply_(first_, last_);
        open_ = false;
    }

private:
    std::function<void(std::int32_t, std::int32_t)> apply_;
    bool open_ = false;
    std::int32_t first_ = 0;
    std::int32_t last_ = 0;
};

} // namespace

// Overwrites the target's values even where the source's are empty. The antenna and vest ids are
// not among the copied fields, so the target keeps its place in the hardware.
void TyufDataset::copyAthleteData(TyufTransponderData& aFrom, TyufTransponderData& aTo)
{
    aTo.SetAthleteName(aFrom.GetAthleteName());
    aTo.SetShirtNumber(aFrom.ShirtNumber());
    aTo.SetRole(aFrom.Role());
    aTo.SetRemark(aFrom.Remark());
    aTo.SetPlayerRole(aFrom.PlayerRole());
    aTo.SetAthleteCategory(aFrom.AthleteCategory());
    aTo.SetAthleteMaxHeartbeat(aFrom.GetAthleteMaxHeartbeat());
    aTo.SetAthleteMaxSpeed(aFrom.GetAthleteMaxSpeed());
    aTo.SetAthleteMaxAcceleration(aFrom.GetAthleteMaxAcceleration());
    aTo.SetAthleteMaxDeceleration(aFrom.GetAthleteMaxDeceleration());
    aTo.SetAthleteMaxPowerWkg(aFrom.AthleteMaxPowerWkg());
    aTo.SetAthleteHeight(aFrom.AthleteHeight());
    aTo.SetAthleteWeight(aFrom.GetAthleteWeight());
    aTo.SetAthleteColor(aFrom.GetAthleteColor());
    aTo.SetAthletePreferredArm(aFrom.AthletePreferredArm());
    aTo.SetAthleteRecon(aFrom.GetAthleteRecon());
    aTo.SetExternalID(aFrom.ExternalID());
}

// Carries the invalid stretches of positions and heartbeats over, moved by D onto this dataset's
// time axis. It adds invalid spans and does not lift those the target already has.
void TyufDataset::copyInvalidSpans(TyufTransponderData& aFrom, TyufTransponderData& aTo, std::int32_t D)
{
    // Index slots: a run of invalidated slots (slot 0 included), also one still open at the
    // last slot.
    MarkedRuns positions([&aTo, D](std::int32_t a, std::int32_t b) { aTo.InvalidatePositions(a + D, b + D); });
    // Slots are 100 ms apart, and those behind the last live update are left out. With 600 slots
    // and an update time of 45230 the walk ends at slot 452; without slots the limit is -1 and the
    // loop does not run.
    const std::int32_t last = std::min(aFrom.Sample10HzCount() - 1, std::max(aFrom.LiveUpdateTimestamp(), 0) / 100);
    // Marked slots 12 to 15 form the run 1200 to 1500, which a D of 500 turns into 1700 to 2000 in
    // the target.
    for (std::int32_t n = 0; n <= last; ++n)
        positions.step(aFrom.Sample10HzConst(n).GetInvalidated(), n * 100);
    positions.finish();

    MarkedRuns beats([&aTo, D](std::int32_t a, std::int32_t b) { aTo.InvalidateHeartbeat(a + D, b + D); });
    // Heartbeats carry their own time stamps, so the run takes its times from the samples instead
    // of from the index.
    for (std::int32_t i = 0; i < aFrom.HeartbeatCount(); ++i) {
        const RyufHeartbeatSample& s = aFrom.HeartbeatSample(i);
        beats.step(s.Invalid(), s.TimeStampInMS());
    }
    beats.finish();
}

// The loops hold no guard across their rounds. The getters take the lock shared for a moment each,
// which leaves the thread free to take it exclusively when something is added.
void TyufDataset::CopyDatasetProperties(TyufDataset& aSource, std::int32_t aSyncMarkerSourceMS,
                                        std::int32_t aSyncMarkerOwnMS)
{
    if (&aSource == this)
        return;
    // With the mark at 12000 in the source and 15000 here, D is 3000, and a source marker at 40000
    // lands at 43000.
    const std::int32_t D = aSyncMarkerOwnMS - aSyncMarkerSourceMS;

    SetSportType(aSource.SportType());
    SetSpeedFrameInterval(aSource.SpeedFrameInterval());
    SetPositionAlgorithm(aSource.PositionAlgorithm());
    SetPositionSensitivity(aSource.PositionSensitivity());
    SetAccelFrameInterval(aSource.AccelFrameInterval());
    setDataSource(aSource.DataSource());
    SetTemperature(aSource.Temperature());
    SetHumidity(aSource.Humidity());
    SetWeather(aSource.Weather());
    SetWindSpeed(aSource.WindSpeed());
    SetWindDirection(aSource.WindDirection());
    SetHeartbeatInterval(aSource.HeartbeatInterval());
    SetHeartbeatSensitivity(aSource.HeartbeatSensitivity());
    SetClouds(aSource.Clouds());
    SetExternalID(aSource.ExternalID());
    SetTimestamp(aSource.TimestampDays());

    for (std::int32_t i = 0; i < aSource.getTransponderCount(); ++i) {
        TyufTransponderData* from = aSource.getTransponder(i);
        // The two recordings' transponders are matched by their first antenna id, since list
        // positions need not agree. One without a counterpart here is passed over.
        TyufTransponderData* to = from ? GetTransponderByAtenna(from->Antenna1ID()) : nullptr;
        if (!to)
            continue;
        copyAthleteData(*from, *to);
        copyInvalidSpans(*from, *to, D);
    }

    for (std::int32_t i = 0; i < aSource.getMarkerCount(); ++i) {
        TyufMarker* from = aSource.getMarkerPtr(i);
        // Added in 64 bits, so the range check sees the true sum; after it the value fits 32 bits
        // again. Both limits are inclusive, and markers that fall outside this session are
        // dropped.
        const std::int64_t t = std::int64_t{from->TimeposInMS()} + D;
        if (t < 0 || t > DurationInMS())
            continue;
        // A marker already at that very millisecond is overwritten instead of getting a twin.
        TyufMarker* to = findMarkerByTime(static_cast<std::int32_t>(t));
        if (!to)
            to = addMarker(static_cast<std::int32_t>(t), QString(), mktNormal, 0, QString());
        to->SetDescription(from->Description());
        to->setSymbol(from->Symbol());
        to->setMarkerType(from->MarkerType());
    }

    for (std::int32_t i = 0; i < aSource.getGameCount(); ++i)
        copyGame(*aSource.getGamePtr(i), D);

    for (std::int32_t i = 0; i < aSource.getVideoStreamCount(); ++i) {
        TyufVideoStream* from = aSource.getVideoStream(i);
        addVideoStream(from->Description(), from->Filename(), from->OffsetInMS() + D);
    }
}

// Builds the game anew from the source's values, moving all times by D. Teams are matched by
// index, and parts keep their source ids.
void TyufDataset::copyGame(TyufGame& aFrom, std::int32_t D)
{
    TyufGame* game = addGame(aFrom.BeginTimeInMS() + D, aFrom.GetGameType(), aFrom.GetTeamCount(), aFrom.Name());
    if (!game)
        return;
    game->SetEndTimeInMS(aFrom.EndTimeInMS() + D);
    game->SetExerciseTypeID(aFrom.ExerciseTypeID());
    game->SetExerciseSpecificationID(aFrom.ExerciseSpecificationID());
    game->SetRemark(aFrom.Remark());
    for (std::int32_t t = 0; t < aFrom.GetTeamCount(); ++t) {
        TyufGroup* from = aFrom.GetTeam(t);
        TyufGroup* to = game->GetTeam(t);
        if (!from || !to)
            continue;
        to->setGroupName(from->Name());
        to->setShirtColor(from->ShirtColor());
        to->SetPlayDirection(from->PlayDirection());
        to->SetScore(from->Score());
        to->SetVisibleIn3D(from->VisibleIn3D());
        to->SetFormation(from->Formation());
        to->SetExternalID(from->ExternalID());
        to->SetSystemID(from->SystemID());
        for (std::int32_t m = 0; m < from->getMemberCount(); ++m) {
            TyufGroupMember* member = from->GetMember(m);
            TyufTransponderData* source = member ? member->GetTransponder() : nullptr;
            // The source's member points to a transponder of the other dataset, so its counterpart
            // here is looked up by antenna id. A member without one is left out of the team.
            TyufTransponderData* counterpart = source ? GetTransponderByAtenna(source->Antenna1ID()) : nullptr;
            if (!counterpart)
                continue;
            if (TyufGroupMember* added = to->NewMember(counterpart->TPid())) {
                added->SetRole(member->Role());
                added->SetSetupPosition(member->SetupPosition());
                added->SetBadHB(member->BadHB());
            }
        }
    }
    // The parts as the source has them: the whole-game part takes the source's, the others are
    // added with their own ids.
    for (std::int32_t p = game->GetPartCount() - 1; p >= 0; --p)
        if (TyufGamePart* part = game->GetPartPtr(p); part && part->ID() != 0)
            game->DeletePart(part->ID());
    // The loop above ran downwards because a deletion shifts the indices behind it. What remains
    // is the part with id 0, so the source's ids can be added without meeting an existing one.
    for (std::int32_t p = 0; p < aFrom.GetPartCount(); ++p) {
        TyufGamePart* from = aFrom.GetPartPtr(p);
        if (!from)
            continue;
        if (from->ID() == 0) {
            TyufGamePart* whole = game->GetPartByID(0);
            whole->SetPartName(from->PartName());
            whole->SetBeginTimeInMS(from->BeginTimeInMS() + D);
            whole->SetEndTimeInMS(from->EndTimeInMS() + D);
            // The source's part goes into the existing whole-game part instead of being added as a
            // second one with id 0.
            whole->SetPartIsEnded(true);
        } else {
            game->AddPart(from->PartName(), from->ID(), from->BeginTimeInMS() + D, from->EndTimeInMS() + D, true);
        }
    }
}

// Takes over the possession data and the events behind it, and also lists those events as parts of
// this dataset's first match. Without a match the events are still added, but no parts.
void TyufDataset::CopyPossessionData(TyufDataset& aSource, std::int32_t aSyncMarkerSourceMS, std::int32_t aSyncMarkerOwnMS)
{
    if (&aSource == this)
        return;
    const std::int32_t D = aSyncMarkerOwnMS - aSyncMarkerSourceMS;
    // The duration is passed along as the limit of this session's time axis.
    FPossession.CopyShifted(aSource.FPossession, D, DurationInMS());

    TyufGame* match = nullptr;
    for (std::int32_t i = 0; !match && i < getGameCount(); ++i)
        if (TyufGame* g = getGamePtr(i); g && g->GetGameType() == gameMatch)
            match = g;
    if (match)
        match->SetUseSumParts(true);

    for (std::int32_t i = 0; i < aSource.GetEventCount(); ++i) {
        TyufEvent* from = aSource.GetEvent(i);
        const TyufEventKind kind = from->EventKind();
        // Transitions between the teams and the two possession kinds are copied; other events stay
        // behind.
        if (kind != evkTransitionH2A && kind != evkTransitionA2H && kind != evkBPH && kind != evkBPA)
            continue;
        TyufEvent* e = AddEvent(from->EventSource(), from->TimeStart() + D, from->TimeEnd() + D, 0, 0,
                                from->Labels().join(QLatin1Char('\n')), from->XinM(), from->YinM(), kind);
        // Uses the times and labels of the added event, so that the part agrees with what is
        // stored here.
        if (match && e)
            match->AddPart(e->Labels().join(QLatin1Char('\n')), -1, e->TimeStart(), e->TimeEnd(), true);
    }
}

// Adds the source's transponders as new ones under free antenna ids, in contrast to
// CopyDatasetProperties, which fills existing ones. With anOnlyBallData just those in the ball
// role are taken.
void TyufDataset::MergeTranspondersFromDataset(TyufDataset& aSource, std::int32_t aSyncMarkerSourceMS,
                                               std::int32_t aSyncMarkerOwnMS, std::int32_t aTransponseRotate,
                                               bool anOnlyBallData, IjepProgress* aProgress)
{
    if (&aSource == this)
        return;
    if (Recording()) {
        Logger().error(QStringLiteral("Transponders are not merged into a session while it records"));
        return;
    }
    // Stands in when the caller passes no progress, which spares the code below a null check at
    // each report.
    TjepProgress silent;
    IjepProgress& progress = aProgress ? *aProgress : silent;
    progress.updateCaption(QCoreApplication::translate("TyufDataset", "Merge datasets"));
    progress.beginSection(2, 2);
    struct Sections { // both closed in every case
        IjepProgress& p;
        // Counts the sections still open; it starts at 1 for the one just begun. Each later begin
        // or end must adjust it, or the destructor closes too many or too few.
        int open = 1;
        ~Sections()
        {
            while (open-- > 0)
                p.endSection();
        }
    } sections{progress};
    progress.beginSection(aSource.getTransponderCount());
    ++sections.open;
    progress.updateMessage(QCoreApplication::translate("TyufDataset", "Adding Transponders"));
    progress.Show();

    const std::int32_t D = aSyncMarkerOwnMS - aSyncMarkerSourceMS;
    for (std::int32_t i = 0; i < aSource.getTransponderCount(); ++i) {
        TyufTransponderData* from = aSource.getTransponder(i);
        if (!from || (anOnlyBallData && from->Role() != roleBall)) {
            // The skipping paths advance the position as well, so the section reaches its full
            // count.
            progress.IncrementPosition();
            continue;
        }
        progress.updateDetails(from->GetAthleteName());
        const std::int32_t antenna = FreeMergeAntennaID(from->Antenna1ID());
        // A negative id means that none is free for this transponder; it is logged and the loop
        // goes on with the next.
        if (antenna < 0) {
            Logger().error(QStringLiteral("Merging %1: no free antenna id is left").arg(from->GetAthleteName()));
            progress.IncrementPosition();
            continue;
        }
        // Writes to the source's transponder, before AssignFromOther reads from it, so the other
        // dataset is changed by the merge too.
        from->SetExternalID(QString::number(antenna));
        if (TyufTransponderData* added = AddTransponder(antenna, nullptr, 0)) {
            added->AssignFromOther(from);
            added->AppendTransponderData(D, from, aTransponseRotate);
            // With ball data alone the indexes are rebuilt per added transponder; a full merge
            // leaves that to the single pass over the dataset at the end.
            if (anOnlyBallData)
                added->rebuildIndexes(true);
        }
        progress.IncrementPosition();
    }
    // Closes the inner section early, so that the rebuild reports within the outer one; the
    // destructor then has just that one left.
    progress.endSection();
    --sections.open;
    if (!anOnlyBallData)
        rebuildIndexesProgress(&progress, false);
}

} // namespace yuf
