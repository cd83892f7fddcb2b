/*
 * Reads a dataset's games, parts, markers and sample indexes and writes them into summary objects
 * owned by the caller, keeping no state of its own. Each function fixes the current time first,
 * and what begins later is left out. The event list is emptied and refilled on each call. The
 * exercise tree is updated by mark and sweep: entries are flagged as missing, adding them again is
 * relied on to flag them as existing, and those still missing are deleted. The curve reduces the
 * 10 Hz samples to a limited number of points.
 */
#include "model/recorder/DatasetSummaries.h"

#include "shared/types/MathSupport.h"
#include "shared/ui/Translate.h"

#include <algorithm>
#include <vector>

namespace yuf {

namespace {

// Begin times are compared with this value, so during playback the event list and the exercise
// tree grow and shrink with the play position.
std::int32_t summaryNow(TyufDataset& ds)
{
    return ds.Recording() ? ds.DurationInMS() : ds.PlayposInMS();
}

// The parts a summary lists: the whole-game part when it is the game's only part, else parts 1
// to the last.
std::vector<TyufGamePart*> listedParts(TyufGame& game)
{
    // With parts 0, 1 and 2 the result is parts 1 and 2; with part 0 alone it is part 0; with no
    // parts the loop is not entered and the list is empty. Null parts are dropped, so callers use
    // the pointers without a check.
    std::vector<TyufGamePart*> parts;
    const std::int32_t count = game.GetPartCount();
    for (std::int32_t i = count == 1 ? 0 : 1; i < count; ++i)
        if (TyufGamePart* p = game.GetPartPtr(i))
            parts.push_back(p);
    return parts;
}

// While recording, the part's own state decides. In playback a part has ended once now lies past
// its end: with an end of 60000 it is still open at 60000 and ended at 60001.
bool partEnded(TyufDataset& ds, const TyufGamePart& part, std::int32_t now)
{
    return ds.Recording() ? part.PartIsEnded() : part.EndTimeInMS() < now;
}

double rounded(double v)
{
    return static_cast<double>(RoundInt32(v));
}

// The name a player entry shows: the linked athlete's short name, else the transponder's.
QString playerName(TyufTransponderData& tp)
{
    // A missing database row, a row without a player and a player with an empty short name all
    // fall through to the transponder's own name.
    if (IyufdbTransponder* row = tp.DBTransponder(); row && row->PlayerAssigned())
        if (IyufdbPlayer* player = row->GetPlayer()) {
            const QString name = player->ShortName();
            if (!name.isEmpty())
                return name;
        }
    return tp.GetAthleteName();
}

// The span from begin to end is in session milliseconds, and for an open part the caller passes
// now as its end. The two peak-output figures take the part itself instead of the span.
void fillPlayer(IyufExercisePlayerData& p, TyufTransponderData& tp, TyufGamePart& part, std::int32_t begin,
                std::int32_t end)
{
    p.SetTpID(tp.TPid());
    p.SetPlayerID(tp.GetPlayerID());
    p.SetAthletename(playerName(tp));
    const double heartbeat = tp.calcAverageHeartbeat(begin, end);
    p.SetValue(soeDistance, rounded(tp.calcDistance(begin, end)));
    p.SetValue(soeHID, rounded(tp.calcHIDinM(begin, end)));
    p.SetValue(soeNumberSprints, tp.calcNumberSprints(begin, end, 0));
    p.SetValue(soeAverageMaxAccelSprint, tp.calcAvgMaxAccAction(begin, end));
    p.SetValue(soeNumberAccelerations, tp.calcNumberAccelerations(begin, end, 0));
    p.SetValue(soeNumberDecelerations, tp.calcNumberDecelerations(begin, end, 0));
    p.SetValue(soeHeartbeatAbsolute, rounded(heartbeat));
    // Percent of the athlete's maximum: an average of 150 with a maximum of 200 gives 75. It uses
    // the unrounded average, so it can differ slightly from a value worked out from the absolute
    // figure stored above.
    p.SetValue(soeHeartbeatRelative, rounded(heartbeat * 100.0 / tp.GetAthleteMaxHeartbeat()));
    p.SetValue(soeHIHBTime, tp.calcHIHBTime(begin, end));
    p.SetValue(soeSpeedIntensity, rounded(tp.calcSpeedIndex(begin, end)));
    p.SetValue(soeAccelIntensity, rounded(tp.calcAccelIndex(begin, end)));
    p.SetValue(soeDecelIntensity, rounded(tp.calcDecelIndex(begin, end)));
    p.SetValue(soeHeartbeatIndex, rounded(tp.calcHeartIndex(begin, end)));
    p.SetValue(soeHMLD, rounded(tp.calcHMLDistanceInM(begin, end)));
    p.SetValue(soeNumberShifts, tp.calcNumberIcehockeyShifts(begin, end));
    p.SetValue(soeAvgTIOShift, tp.calcAvgTOIPerShift(begin, end));
    // The peak-output figures exist only where the analysis keeps the game-speed figures.
    if (IyufCalculation* calc = tp.Calculation(); calc && calc->FMIPInfo()) {
        p.SetValue(soeMIPPeakOutput, tp.calcMIPPeakOutput(&part));
        p.SetValue(soeMIPStamina, tp.calcMIPStamina(&part));
    }
    p.SetValue(soeSpeedMax, tp.indexMaxSpeed(begin, end));
    p.SetValue(soeHeartbeatMax, tp.indexMaxHeartbeat(begin, end));
}

// Transponders that belong to none of the game's teams get no entry, so one part's player list can
// be shorter than the dataset's transponder list.
void fillPlayers(TyufDataset& ds, IyufExercisePartData& info, TyufGame& game, TyufGamePart& part, std::int32_t begin,
                 std::int32_t end)
{
    for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i) {
        TyufTransponderData* tp = ds.getTransponder(i);
        if (tp && game.GetTeamByMember(tp->TPid()))
            if (IyufExercisePlayerData* p = info.PlayerDataAdd())
                fillPlayer(*p, *tp, part, begin, end);
    }
}

} // namespace

void GetEventInfo(TyufDataset& aDataset, IyufEventInfo* anEventInfo)
{
    if (!anEventInfo)
        return;
    TyufDataset& ds = aDataset;
    const std::int32_t now = summaryNow(ds);
    anEventInfo->DataClear();

    for (std::int32_t i = 0; i < ds.getMarkerCount(); ++i) {
        const TyufMarker* m = ds.getMarkerPtr(i);
        if (m->TimeposInMS() > now)
            continue;
        RyufEventInfoData e;
        e.EventType = evtMarker;
        e.ID = m->ID();
        e.GUID = GUIDToString(m->GUID());
        e.Description = m->Description();
        // A marker is a point in time, so begin and end are the same. The begin and end events of
        // parts below follow the same rule.
        e.BeginTimeMS = e.EndTimeMS = m->TimeposInMS();
        e.Symbol = m->Symbol();
        anEventInfo->DataAdd(e);
    }

    for (std::int32_t gi = 0; gi < ds.getGameCount(); ++gi) {
        TyufGame* game = ds.getGamePtr(gi);
        if (!game)
            continue;
        // Anything that is not a match gets the exercise event types. Games of type gameSession
        // are listed here too, although GetExerciseInfo leaves them out.
        const bool match = game->GetGameType() == gameMatch;
        for (TyufGamePart* part : listedParts(*game)) {
            if (part->BeginTimeInMS() > now)
                continue;
            RyufEventInfoData e;
            e.EventType = match ? evtStartGame : evtStartExercise;
            // The part's id is read as hexadecimal text: "1F" gives 31, and text that is no
            // hexadecimal number gives 0. The begin and end events of a part share this ID and
            // differ in type, GUID, description and time.
            e.ID = static_cast<std::int32_t>(part->GamePartID().toUInt(nullptr, 16));
            e.Description = part->GamePartName() + QLatin1Char('/') + tx("Begin");
            e.BeginTimeMS = e.EndTimeMS = part->BeginTimeInMS();
            e.GUID = GUIDToString(part->BeginGUID());
            anEventInfo->DataAdd(e);
            if (!partEnded(ds, *part, now))
                continue;
            // The record of the begin event is reused, so each field that differs for the end has
            // to be overwritten before it is added again.
            e.EventType = match ? evtEndGame : evtEndExercise;
            e.GUID = GUIDToString(part->EndGUID());
            e.Description = part->GamePartName() + QLatin1Char('/') + tx("End");
            e.BeginTimeMS = e.EndTimeMS = part->EndTimeInMS();
            anEventInfo->DataAdd(e);
        }
    }
}

void GetExerciseInfo(TyufDataset& aDataset, IyufDataSetInfo& aDataSetInfo, bool aPlayerData, QString& anExerciseGUID,
                     std::int32_t& aPartID)
{
    TyufDataset& ds = aDataset;
    IyufDataSetInfo& info = aDataSetInfo;
    const bool recording = ds.Recording();
    const std::int32_t now = summaryNow(ds);
    const std::int32_t duration = ds.DurationInMS();

    // Nothing named: the latest exercise and part begun by now.
    if (aPlayerData && (anExerciseGUID.isEmpty() || aPartID == -1)) {
        // The walk runs from the last game back and stops at the first exercise that has begun. A
        // GUID passed in together with part -1 is replaced as well. When none of the exercise's
        // parts has begun, aPartID stays as it was passed in.
        for (std::int32_t gi = ds.getGameCount() - 1; gi >= 0; --gi) {
            TyufGame* game = ds.getGamePtr(gi);
            if (!game || game->GetGameType() == gameSession || game->BeginTimeInMS() > now)
                continue;
            anExerciseGUID = GUIDToString(game->GUID());
            for (std::int32_t pi = game->GetPartCount() - 1; pi >= 0; --pi) {
                TyufGamePart* part = game->GetPartPtr(pi);
                if (part && part->BeginTimeInMS() <= now) {
                    aPartID = part->ID();
                    break;
                }
            }
            break;
        }
    }

    info.SetDatasetGUID(GUIDToString(ds.DatasetGUID()));
    info.SetRecordingDate(ds.TimestampDays());
    // This compares with the duration the previous call stored, so it has to come before
    // SetDurationInMS. Example: the last call stored 90000 and now is 30000, so the tree is
    // emptied and built afresh.
    if (!recording && now < info.DurationInMS())
        info.ExerciseInfoClear(); // played back to an earlier time
    info.SetDurationInMS(now);
    info.SetTemperature(ds.Temperature());
    info.SetHumidity(ds.Humidity());
    info.SetSurface(ds.Field().Surface());

    // The mark step: exercises not added again by the loop over the games are deleted at the end.
    for (std::int32_t i = 0; i < info.ExerciseInfoCount(); ++i)
        info.GetExerciseInfo(i)->SetExists(false);

    // The read guard is held just for this lookup and is released when the lambda returns. The
    // pointer serves below for a comparison only.
    TyufGamePart* const lastPart = [&ds] {
        TyufDatasetReadGuard guard = ds.ReadGuard();
        return ds.LastPart();
    }();
    for (std::int32_t gi = 0; gi < ds.getGameCount(); ++gi) {
        TyufGame* game = ds.getGamePtr(gi);
        if (!game || game->GetGameType() == gameSession || game->BeginTimeInMS() > now)
            continue;
        const QString guid = GUIDToString(game->GUID());
        IyufExerciseInfo* ex = info.ExerciseInfoAdd(guid);
        ex->SetID(game->ID());
        ex->SetBeginTimeInMS(game->BeginTimeInMS());
        ex->SetRemark(game->Remark());
        ex->SetExerciseName(game->Name());
        if (recording)
            ex->SetEndTimeInMS(game->GameIsEnded() ? game->EndTimeInMS() : duration);
        else
            ex->SetEndTimeInMS(std::min(game->EndTimeInMS(), now));

        // The same mark step one level down, for the parts of this exercise.
        for (std::int32_t pi = 0; pi < ex->PartCount(); ++pi)
            ex->GetPart(pi)->SetExists(false);
        for (TyufGamePart* part : listedParts(*game)) {
            const std::int32_t begin = part->BeginTimeInMS();
            if (begin > now)
                continue;
            IyufExercisePartData* p = ex->PartAdd(part->ID());
            p->SetPartName(part->PartName());
            p->SetBeginTimeInMS(begin);
            // An open part reaches up to now. This end also bounds the player figures, so those of
            // an open part cover its begin up to now.
            std::int32_t end = now;
            if (partEnded(ds, *part, now)) {
                end = part->EndTimeInMS();
                p->SetEndTimeInMS(end);
                p->SetDurationInMS(end - begin);
                // The dataset's last part gets the time from its end to the end of the dataset as
                // rest: duration 100000 and end 90000 give 10000. The duration is the full length
                // here, in playback too.
                p->SetRestTimeInMS(part == lastPart ? duration - end : part->RestTimeInMS());
            } else {
                p->SetDurationInMS(now - begin);
                // An open part is written with end 0 and rest 0, while its duration grows with
                // now.
                p->SetEndTimeInMS(0);
                p->SetRestTimeInMS(0);
            }
            // Player figures are rebuilt for the named part alone, which spares the costly
            // calculations for the rest of the tree. The old entries are cleared even when no
            // player data is asked for.
            if (guid == anExerciseGUID && part->ID() == aPartID) {
                p->PlayerDataClear();
                if (aPlayerData)
                    fillPlayers(ds, *p, *game, *part, begin, end);
                // The averages come after the player entries, since they are worked out from them.
                p->CalculateAverages();
                p->SetModified(false);
            }
        }
        ex->SetModified(false);
        // Runs backwards so that a deletion does not shift the entries still to be checked.
        for (std::int32_t pi = ex->PartCount() - 1; pi >= 0; --pi)
            if (!ex->GetPart(pi)->Exists())
                ex->PartDelete(pi);
    }
    for (std::int32_t i = info.ExerciseInfoCount() - 1; i >= 0; --i)
        if (!info.GetExerciseInfo(i)->Exists())
            info.ExerciseInfoDelete(i);
}

void GetSpeedAndHeartbeat(TyufDataset& aDataset, IyufSpeedAndHeartbeatInfo& anInfo)
{
    TyufTransponderData* tp = aDataset.GetTransponderByTP(anInfo.TransponderID());
    if (!tp) {
        anInfo.DataClear();
        return;
    }
    // An end of 0 means an open span. It passes this test on each call, so its curve follows the
    // incoming data.
    if (!anInfo.Modified() && anInfo.EndTimeMS() != 0)
        return; // a closed span keeps its curve
    anInfo.DataClear();

    const std::int32_t now = aDataset.Recording() ? tp->LiveUpdateTimestamp() : aDataset.PlayposInMS();
    const auto floor100 = [](std::int32_t t) { return t / 100 * 100; };
    // The requested end counts once now has reached it, otherwise now does, both cut down to a
    // whole 100 ms slot. A requested end of 65430 gives 65400 when now is 70000, and 50000 when
    // now is 50070.
    std::int32_t end = anInfo.EndTimeMS() != 0 && now >= anInfo.EndTimeMS() ? floor100(anInfo.EndTimeMS())
                                                                             : floor100(now);
    // With 600 samples the last slot is 599, so the end is at most 59900. With no samples it
    // becomes -100, and a start of 0 or later leaves through the check below with an empty curve.
    end = std::min(end, (tp->Sample10HzCount() - 1) * 100);
    const std::int32_t start = floor100(anInfo.BeginTimeMS());
    if (end < start) {
        anInfo.SetModified(false);
        return;
    }
    const std::int32_t startSlot = start / 100;
    const std::int32_t endSlot = end / 100;
    anInfo.SetMaxSpeed(tp->indexMaxSpeedRange(startSlot, endSlot));
    anInfo.SetMaxHeartbeat(tp->indexMaxHeartbeat(start, end));

    // A span of 5400000 ms gives steps of 5400 ms, hence 1000 points before the end point. Spans
    // up to 100000 ms use the smallest step of 100 ms, one point per slot.
    const std::int32_t step = std::max((end - start) / 1000, 100);
    std::int32_t from = startSlot; // first slot not yet covered by a point
    // The 64-bit counter keeps the last addition from overflowing. A step need not be a multiple
    // of 100: from 0 in steps of 1234 the points fall on slots 0, 12, 24 and 37.
    for (std::int64_t t = start; t < end; t += step) {
        const std::int32_t slot = static_cast<std::int32_t>(t / 100);
        // The ranges join without overlap, so a short speed peak between two points is kept: slots
        // 0, 12 and 24 give the maxima of 0 to 0, 1 to 12 and 13 to 24.
        anInfo.DataAdd(slot * 100, tp->indexMaxSpeedRange(from, slot), tp->Sample10HzConst(slot).Heartbeat());
        from = slot + 1;
    }
    // The closing point carries the end slot's own speed, not a maximum over a range. When start
    // and end share a slot, the loop adds nothing and this is the curve's one point.
    anInfo.DataAdd(endSlot * 100, tp->Sample10HzConst(endSlot).Speed(), tp->Sample10HzConst(endSlot).Heartbeat());
    // Built for the request as it stands: a closed span is kept until the request changes.
    anInfo.SetModified(false);
}

} // namespace yuf
