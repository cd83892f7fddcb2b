/*
 * Writes a dataset to the database in one transaction: its own row first, then exercises with
 * their parts, groups, transponders and events. Save keeps that order because saveDataset may
 * still move the dataset to another id, and the later steps use this id in their keys. The steps
 * up to the transponders share the query FSQL, so they cannot overlap. Exercises, groups and
 * transponders that the dataset no longer has are deleted and the others are found by key and
 * updated or appended, whereas events are removed and written anew. If a step throws, Save puts
 * the dataset's id, GUID and events flag back.
 */
#include "database/bridge/DatasetProperties.h"

#include "database/analysis/AnalyzeDefs.h"
#include "database/athlete/Teams.h"
#include "database/dataset/Transponders.h"
#include "database/dialect/RowFields.h"
#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "database/events/Events.h"
#include "database/results/DatasetAnalyzing.h"
#include "model/dataset/Dataset.h"
#include "shared/db/Database.h"
#include "shared/db/DbLog.h"
#include "shared/thread/CrashReport.h"
#include "shared/ui/Translate.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace yuf {

namespace {

// The file name without its folder ("\" or "/").
QString fileNameOnly(const QString& aPath)
{
    // A separator that does not occur gives -1, so a bare name has cut -1 and is returned whole
    // from position 0. In "C:\data/run.dat" the later separator is at 7, which gives "run.dat".
    const qsizetype cut = std::max(aPath.lastIndexOf('/'), aPath.lastIndexOf('\\'));
    return aPath.mid(cut + 1);
}

// The folder part, empty for a bare name such as "Livedata".
QString folderOf(const QString& aPath)
{
    // The separator stays at the end, so "C:\data/run.dat" gives "C:\data/".
    const qsizetype cut = std::max(aPath.lastIndexOf('/'), aPath.lastIndexOf('\\'));
    return cut < 0 ? QString() : aPath.left(cut + 1);
}

// Makes the row with these key values the current one (editing it), or appends it with the keys
// written; true when it was appended.
bool findOrAppend(TyufQuery& q, const QStringList& aKeys, const QVariantList& aValues)
{
    // Either way the wanted row is current afterwards, and the callers set their fields on it
    // without naming it again.
    if (!q.IsEmpty() && q.Locate(aKeys, aValues))
        return false;
    q.Append();
    // The Req setter stores a key of 0 as 0. This matters because the rows for the whole dataset,
    // the whole exercise and all transponders have the id 0.
    for (qsizetype i = 0; i < aKeys.size(); ++i)
        q.SetFieldAsIntegerReq(aKeys[i], aValues[i].toInt());
    return true;
}

// Posts the current row; a failure cancels its edit and is passed on.
void post(TyufQuery& q)
{
    try {
        q.Post();
    } catch (...) {
        // Ends the edit before the error leaves, so the query is not left with a half-written row.
        q.Cancel();
        throw;
    }
}

// Deletes a row that the dataset no longer has, on its own: a failure is reported and skipped.
template <class Delete>
void deleteStale(TyufDatabase* aDatabase, const QString& aWhat, Delete aDelete)
{
    // The savepoint limits a failed delete to itself: its rollback undoes just that delete, and
    // the transaction around it can go on and commit the rest.
    TyufSavepoint savepoint(aDatabase);
    try {
        aDelete();
        savepoint.Release();
    } catch (const std::exception& e) {
        savepoint.Rollback();
        silentCrashReport(QStringLiteral("TyufdbDatasetProperties.Save: %1 not deleted: %2")
                              .arg(aWhat, QString::fromUtf8(e.what())));
    }
}

// Copies the ids out first, so callers can delete rows while looping over the copy. The cursor is
// left at the end, and callers have to locate a row before they use one.
std::set<std::int32_t> idsOf(TyufQuery& q, const char* aColumn)
{
    std::set<std::int32_t> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids.insert(q.GetFieldAsInteger(QLatin1String(aColumn)));
    return ids;
}

} // namespace

// The query keeps a pointer to the connection of aDatabase, so the database must outlive this
// object.
TyufdbDatasetProperties::TyufdbDatasetProperties(TyufDatabase* aDatabase)
    : FDatabase(aDatabase), FSQL(std::make_unique<TyufQuery>(&aDatabase->Connection()))
{
}

TyufdbDatasetProperties::~TyufdbDatasetProperties() = default;

void TyufdbDatasetProperties::Save(TyufDataset& aDataset, bool aCheckFileLocation)
{
    // Taken before the first step, because saveDataset can change all three and saveEvents clears
    // the flag.
    const std::int64_t id = aDataset.DBDtsID();
    const QUuid guid = aDataset.DatasetGUID();
    const bool eventsModified = aDataset.EventsModified();
    try {
        TyufTransaction transaction(FDatabase);
        // Has to be first: it settles the id under which the following steps store their rows.
        saveDataset(aDataset, aCheckFileLocation);
        saveExercises(aDataset);
        saveGroups(aDataset);
        saveTransponders(aDataset);
        saveEvents(aDataset);
        transaction.Commit();
    } catch (...) {
        // The query is a member and outlives this call, so it is closed here for the next Save.
        FSQL->Close();
        // nothing of this save stays: neither does the dataset's new identity
        if (aDataset.DBDtsID() != id)
            aDataset.SetDBDtsID(id);
        aDataset.SetDatasetGUID(guid);
        aDataset.SetEventsModified(eventsModified);
        throw;
    }
}

// ---------------------------------------------------------------- the DATASETS row and the id

void TyufdbDatasetProperties::saveDataset(TyufDataset& ds, bool aCheckFileLocation)
{
    TyufQuery& q = *FSQL;
    // File names are compared in upper case and without their folder, so a dataset whose file was
    // moved or whose name changed only in case still matches its row.
    const QString ownName = fileNameOnly(ds.Filename()).toUpper();
    // Reads the id anew on each call, so after the id was raised it opens the row of the new one.
    const auto open = [&] {
        q.SetText("select * from DATASETS where DTS_ID = :DTS_ID");
        q.SetParamAsInteger("DTS_ID", ds.GetDtsID());
        OpenOrRaise(q);
    };
    TyufQueryCloser closer(q);
    open();
    // Goes on until the id is free or its row may be taken over. If 41 and 42 belong to other
    // sessions and 43 has no row, the dataset ends up with 43. Each turn that does not break
    // either raises the id or removes the row in the way.
    for (;;) {
        if (q.IsEmpty()) {
            q.Append();
            q.SetFieldAsIntegerReq("DTS_ID", ds.GetDtsID());
            q.SetFieldAsString("DTS_GUID", ds.DatasetGUID().isNull() ? QString() : GUIDToText(ds.DatasetGUID()));
            q.SetFieldAsString("DTS_FILE_LOCATION", ds.Filename());
            break;
        }
        const QString stored = q.GetFieldAsString("DTS_FILE_LOCATION");
        // Without the location check an existing row is taken as it is, whatever file it names.
        if (!aCheckFileLocation || fileNameOnly(stored).toUpper() == ownName)
            break;
        const bool sameSession = QUuid(q.GetFieldAsString("DTS_GUID")) == ds.DatasetGUID();
        const QString folder = folderOf(stored);
        // A bare name such as "Livedata" has no folder and says nothing about a file on disk, so
        // it skips both file tests and is judged by its GUID alone.
        if (!folder.isEmpty() && QFileInfo::exists(stored)) {
            // another session's file holds the id
            ds.SetDBDtsID(ds.GetDtsID() + 1);
            // With a fresh GUID the sameSession test no longer matches rows met later in the loop,
            // so they are judged by their files.
            ds.SetDatasetGUID(QUuid::createUuid());
        } else if (sameSession) {
            break;  // this dataset's own row
        } else if (!folder.isEmpty() && QDir(folder).exists()) {
            // a leftover of a session whose file is gone
            const QString otherGUID = q.GetFieldAsString("DTS_GUID");
            // The row shown by the query is about to be deleted, so the query is closed first; the
            // old GUID was copied out before for the log line.
            q.Close();
            db::log(QStringLiteral("TyufdbDatasetProperties.Save: the data of dataset %1 (%2, file %3 gone) is removed")
                        .arg(ds.GetDtsID())
                        .arg(otherGUID, stored));
            TyufdbDatasetAnalyzing::RemoveCompleteDataset(FDatabase, ds.GetDtsID());
            // The events stored under this id went with the removal, so saveEvents has to write
            // them even if the dataset had not changed them. The id stays the same, and the next
            // turn finds no row and appends one.
            ds.SetEventsModified(true);
        } else {
            // a live row of another session, or a file whose folder cannot be reached
            ds.SetDBDtsID(ds.GetDtsID() + 1);
        }
        q.Close();
        open();
    }
    // From here a row is being edited or appended, so an error while setting a field must cancel
    // it before it is passed on.
    try {
        q.SetFieldAsDateTime("DTS_RECORD_DATE", ds.TimestampDays());
        // A new row already got its location when it was appended. Without the check, an existing
        // row keeps the location it has.
        if (aCheckFileLocation)
            q.SetFieldAsString("DTS_FILE_LOCATION", ds.Filename());
        q.SetFieldAsFloat("DTS_POWERFACTOR", ds.Field().PowerFactor());
        // The plain integer setter stores 0 as NULL, while the Req setters keep the 0. Choose by
        // whether 0 is a real value in the column.
        q.SetFieldAsInteger("DTS_POSITION_FILTER", ds.PositionAlgorithm());
        q.SetFieldAsInteger("DTS_POSITION_SENSETIVITY", ds.PositionSensitivity());
        q.SetFieldAsInteger("DTS_SPEED_FRAME_INTERVAL_MS", ds.SpeedFrameInterval());
        q.SetFieldAsFloatReq("DTS_MAX_POWER_WKG", ds.MaxPower());
        q.SetFieldAsInteger("DTS_ACCEL_FRAME_INTERVAL_MS", ds.AccelFrameInterval());
        q.SetFieldAsInteger("DTS_HB_FRAME_INTERVAL_MS", ds.HeartbeatInterval());
        q.SetFieldAsInteger("DTS_HB_SENSETIVITY", ds.HeartbeatSensitivity());
        // Written only while live positions are stored, and then it says whether the recording is
        // still running. Otherwise the stored value stays untouched.
        if (ds.StoreLivePositions())
            q.SetFieldAsBoolean("DTS_LIVEDATA", ds.Recording() && ds.StoreLivePositions());
        q.SetFieldAsInteger("TEAM_ID", ds.TeamID());
        q.SetFieldAsString("TEAM_SYSTEM_ID", ds.TeamSystemID());
        q.SetFieldAsString("TEAM_EXTERNAL_ID", ds.TeamExternalID());
        q.SetFieldAsIntegerReq("DT_ID", ds.RecordingType());
        // The time of this save, not a time held by the dataset.
        q.SetFieldAsDateTime("DTS_ANALYSED_DT", DaysFromDateTime(QDateTime::currentDateTime()));
        q.SetFieldAsString("DTS_WEATHER", ds.Weather());
        q.SetFieldAsInteger("DTS_TEMPERATURE", ds.Temperature());
        q.SetFieldAsInteger("DTS_HUMIDITY", ds.Humidity());
        q.SetFieldAsString("DTS_SURFACE", ds.Field().Surface());
        q.SetFieldAsFloat("DTS_WIND_SPEED", ds.WindSpeed());
        q.SetFieldAsInteger("DTS_WIND_DIRECTION", ds.WindDirection());
        q.SetFieldAsInteger("DSC_ID", ds.DataSource());
        q.SetFieldAsInteger("DTS_CLOUDS", ds.Clouds());
        q.SetFieldAsDateTime("DTS_BEGIN_TRAINING", ds.BeginTraining());
        q.SetFieldAsDateTime("DTS_END_TRAINING", ds.EndTraining());
        q.SetFieldAsString("DTS_EXTERNAL_ID", ds.ExternalID());
        const TyufMatchInfo& m = ds.MatchInfo();
        q.SetFieldAsString("DTS_MATCH_TYPE", m.MatchType);
        q.SetFieldAsString("DTS_COMPETITION_ID", m.CompetitionID);
        q.SetFieldAsString("DTS_COMPETITION_NAME", m.CompetitionName);
        q.SetFieldAsString("DTS_COMPETITION_SYM", m.SymID);
        q.SetFieldAsIntegerReq("DTS_MATCH_DAY", m.MatchDay);
        q.SetFieldAsString("DTS_COUNTRY", m.Country);
        q.SetFieldAsString("DTS_SEASON_ID", m.SeasonID);
        q.SetFieldAsString("DTS_SEASON_NAME", m.SeasonName);
    } catch (...) {
        q.Cancel();
        throw;
    }
    // Outside the try block because post cancels the edit itself when it fails.
    post(q);
}

// ---------------------------------------------------------------- exercises and parts

void TyufdbDatasetProperties::saveExercises(TyufDataset& ds)
{
    const std::int32_t dtsID = ds.GetDtsID();
    TyufQuery& q = *FSQL;
    // A second query, because the exercise rows in q stay open while the parts of each exercise
    // are read and written.
    TyufQuery parts(&FDatabase->Connection());
    TyufQueryCloser closer(q);
    TyufQueryCloser partsCloser(parts);
    std::int32_t partsOf = 0;  // the exercise whose parts are open
    // Must run before writePart: it loads the parts of one exercise and sets partsOf, which
    // writePart uses as the EXR_ID of its key.
    const auto openParts = [&](std::int32_t aExrID) {
        partsOf = aExrID;
        parts.Close();
        parts.SetText("select * from PARTS where DTS_ID = :DTS_ID and EXR_ID=:EXR_ID");
        parts.SetParamAsInteger("DTS_ID", dtsID);
        parts.SetParamAsInteger("EXR_ID", aExrID);
        OpenOrRaise(parts);
    };
    // A part that exists is updated and a missing one appended, so saving the same dataset twice
    // gives the same rows.
    const auto writePart = [&](std::int32_t aPrtID, const QString& aName, std::int32_t aBegin, std::int32_t aEnd,
                               std::int32_t aDuration, std::int32_t aRest, const QString& aDimensions) {
        findOrAppend(parts, {"DTS_ID", "EXR_ID", "PRT_ID"}, {dtsID, partsOf, aPrtID});
        parts.SetFieldAsString("PRT_NAME", aName);
        parts.SetFieldAsIntegerReq("PRT_BEGINTIME_MS", aBegin);
        parts.SetFieldAsIntegerReq("PRT_ENDTIME_MS", aEnd);
        parts.SetFieldAsIntegerReq("PRT_DURATION_MS", aDuration);
        parts.SetFieldAsIntegerReq("PRT_RESTTIME_IN_MS", aRest);
        parts.SetFieldAsString("PRT_DIMENSIONS", aDimensions);
        post(parts);
    };

    q.SetText("select * from EXERCISES where DTS_ID = :DTS_ID");
    q.SetParamAsInteger("DTS_ID", dtsID);
    OpenOrRaise(q);

    // exercises of games the dataset no longer has
    std::set<std::int32_t> games;
    // The ids the dataset has now; a stored exercise that is not among them is stale.
    for (std::int32_t i = 0; i < ds.getGameCount(); ++i)
        games.insert(ds.getGamePtr(i)->ID());
    // The open query may still list rows deleted here. That does no harm, since the code below
    // looks up just id 0 and the ids of current games, and none of those is deleted.
    for (const std::int32_t exrID : idsOf(q, "EXR_ID")) {
        // Id 0 is the row for the whole dataset and belongs to no game, so it must be spared here.
        if (exrID == 0 || games.count(exrID))
            continue;
        deleteStale(FDatabase, QStringLiteral("exercise %1").arg(exrID), [&] {
            TyufQuery del(&FDatabase->Connection());
            // Parts go before their exercise, so no part is left without one at any point. Both
            // deletes share one savepoint and are undone together.
            for (const char* table : {"PARTS", "EXERCISES"}) {
                del.SetText(QStringLiteral("delete from %1 where DTS_ID = :DTS_ID and EXR_ID=:EXR_ID").arg(QLatin1String(table)));
                del.SetParamAsInteger("DTS_ID", dtsID);
                del.SetParamAsInteger("EXR_ID", exrID);
                del.ExecSQL();
            }
        });
    }

    // the whole dataset
    if (!q.Locate({"EXR_ID"}, {0})) {
        // Written only when the row is missing; an existing one keeps its name and times.
        findOrAppend(q, {"DTS_ID", "EXR_ID"}, {dtsID, 0});
        q.SetFieldAsString("EXR_NAME", tx("Whole dataset"));
        q.SetFieldAsIntegerReq("EXR_DURATION_MS", ds.DurationInMS());
        q.SetFieldAsIntegerReq("EXR_BEGINTIME_MS", 0);
        q.SetFieldAsIntegerReq("EXR_ENDTIME_MS", ds.DurationInMS());
        q.SetFieldAsInteger("EXR_FIELD_LENGTH_MM", ds.Field().FieldBox().LengthInMM());
        q.SetFieldAsInteger("EXR_FIELD_WIDTH_MM", ds.Field().FieldBox().WidthInMM());
        q.SetFieldAsIntegerReq("ACT_ID", 0);
        post(q);  // EXR_RESULT, EXN_ID and TT_ID stay NULL
    }
    // Exercise 0 has its own part 0, which spans the time covered by the markers.
    openParts(0);
    if (parts.IsEmpty() || !parts.Locate({"PRT_ID"}, {0})) {
        // With markers from 1000 to 61000 ms the part gets a duration of 60000 ms and no rest
        // time.
        const std::int32_t begin = ds.FindMarkerLowestTime();
        const std::int32_t end = ds.FindMarkerHighestTime();
        writePart(0, tx("Whole exercise"), begin, end, end - begin, 0, QString());
    }

    const TyufdbAnalyzeDef* def = nullptr;
    // Without a definition row def stays null, and the extra part at the end of the loop is not
    // written.
    if (IyufdbAnalyzeDefRow* row = ds.AnalyzeDefRow())
        def = row->GetAnalyzeDefObject();
    for (std::int32_t i = 0; i < ds.getGameCount(); ++i) {
        TyufGame* game = ds.getGamePtr(i);
        // Also finds rows appended earlier in this save, so an id that occurs twice updates one
        // row and does not append a second.
        findOrAppend(q, {"DTS_ID", "EXR_ID"}, {dtsID, game->ID()});
        q.SetFieldAsString("EXR_NAME", game->Name());
        q.SetFieldAsIntegerReq("ACT_ID", game->GetGameType());
        q.SetFieldAsInteger("EXT_ID", game->ExerciseTypeID());
        q.SetFieldAsInteger("EXS_ID", game->ExerciseSpecificationID());
        q.SetFieldAsIntegerReq("EXR_DURATION_MS", game->DurationInMS());
        q.SetFieldAsIntegerReq("EXR_BEGINTIME_MS", game->BeginTimeInMS());
        q.SetFieldAsIntegerReq("EXR_ENDTIME_MS", game->EndTimeInMS());
        q.SetFieldAsInteger("EXR_FIELD_LENGTH_MM", game->FieldLengthInMM());
        q.SetFieldAsInteger("EXR_FIELD_WIDTH_MM", game->FieldWidthInMM());
        q.SetFieldAsString("EXR_REMARK", game->Remark());
        // Needs two teams: scores 2 and 1 give "2-1". With fewer the result is empty, and teams
        // beyond the second are not counted in.
        q.SetFieldAsString("EXR_RESULT", game->GetTeamCount() >= 2
                                             ? QStringLiteral("%1-%2").arg(game->GetTeam(0)->Score()).arg(game->GetTeam(1)->Score())
                                             : QString());
        IyufdbAgilityDef* agility = game->AgilityDefs().GetAgilityDef(0);
        // A game without an agility definition gets 0, which this setter stores as NULL.
        q.SetFieldAsInteger("AGL_ID", agility ? agility->AgilityID() : 0);
        post(q);

        // Comes after the post above, so the exercise row exists before its parts are written.
        openParts(game->ID());
        if (game->UseSumParts()) {
            // Builds the sums from the game before they are read below.
            game->MakeSumParts();
            TyufGameSumParts& sums = game->GameSumParts();
            for (std::int32_t s = 0; s < sums.Count(); ++s) {
                const TyufGameSumPart* sum = sums.SumPart(s);
                // A sum has no begin or end of its own, so it takes those of the game and only the
                // duration is its own. It can therefore be shorter than the span between the two
                // times.
                writePart(sum->PartID(), sum->PartName(), game->BeginTimeInMS(), game->EndTimeInMS(), sum->DurationInMS(),
                          0, QString());
            }
            // Games with sum parts store only the sums, not their single parts.
            continue;
        }
        const std::int32_t partCount = game->GetPartCount();
        for (std::int32_t p = 0; p < partCount; ++p) {
            const TyufGamePart* part = game->GetPartPtr(p);
            writePart(part->ID(), part->PartName(), part->BeginTimeInMS(), part->EndTimeInMS(), part->DurationInMS(),
                      part->RestTimeInMS(), part->FieldDimensions());
        }
        // Applies to a game with exactly one part, and only if the definition asks for it: the
        // times of that part are written once more under the part id 1.
        if (partCount == 1 && def && def->Values().CalcWholeGameExercisePart) {
            const TyufGamePart* part = game->GetPartPtr(0);
            writePart(1, QStringLiteral("Whole as Part"), part->BeginTimeInMS(), part->EndTimeInMS(),
                      part->DurationInMS(), part->RestTimeInMS(), part->FieldDimensions());
        }
    }
}

// ---------------------------------------------------------------- groups

void TyufdbDatasetProperties::saveGroups(TyufDataset& ds)
{
    const std::int32_t dtsID = ds.GetDtsID();
    TyufdbTeams teams(FDatabase);
    teams.Find(0, QString(), 0, false, QString(), dscUnknown, QString(), false);

    TyufQuery& q = *FSQL;
    TyufQueryCloser closer(q);
    q.SetText("SELECT * from GROUPS where DTS_ID = :DTS_ID");
    q.SetParamAsInteger("DTS_ID", dtsID);
    OpenOrRaise(q);
    // Group 0 stands for all transponders. It is written once and left alone on later saves.
    if (q.IsEmpty() || !q.Locate({"GRP_ID"}, {0})) {
        findOrAppend(q, {"DTS_ID", "GRP_ID"}, {dtsID, 0});
        q.SetFieldAsString("GRP_NAME", tx("All transponders"));
        q.SetFieldAsIntegerReq("GRP_PLAY_DIRECTION", 0);
        q.SetFieldAsIntegerReq("GRP_SCORE", 0);
        post(q);
    }

    std::set<std::int32_t> groups;
    // Takes in groups of type gtPart too. They are not written below, but a row that exists under
    // such an id is not deleted as stale.
    for (std::int32_t i = 0; i < ds.getGroupCount(); ++i)
        groups.insert(ds.getGroup(i)->ID());
    for (const std::int32_t grpID : idsOf(q, "GRP_ID")) {
        // Group 0 is no group of the dataset and must not be deleted with the stale ones.
        if (grpID == 0 || groups.count(grpID))
            continue;
        deleteStale(FDatabase, QStringLiteral("group %1").arg(grpID), [&] {
            TyufQuery del(&FDatabase->Connection());
            del.SetText("delete from GROUPS where DTS_ID = :DTS_ID and GRP_ID = :GRP_ID");
            del.SetParamAsInteger("DTS_ID", dtsID);
            del.SetParamAsInteger("GRP_ID", grpID);
            del.ExecSQL();
        });
    }

    for (std::int32_t i = 0; i < ds.getGroupCount(); ++i) {
        TyufGroup* group = ds.getGroup(i);
        // Skipped before findOrAppend, so no row is appended or put into edit for it.
        if (group->GroupType() == gtPart)
            continue;
        findOrAppend(q, {"DTS_ID", "GRP_ID"}, {dtsID, group->ID()});
        q.SetFieldAsString("GRP_NAME", group->Name());
        q.SetFieldAsIntegerReq("GRP_PLAY_DIRECTION", group->PlayDirection());
        q.SetFieldAsIntegerReq("GRP_SCORE", group->Score());
        // The system id is tried first and the name second, so a team that was renamed is still
        // found by its id. An empty system id is not looked up at all.
        TyufdbTeam* team = group->SystemID().isEmpty() ? nullptr : teams.TeamBySystemID(group->SystemID());
        if (!team)
            team = teams.TeamByName(group->Name());
        // A team is created only when neither lookup found one and the group has an external id. A
        // group known by name alone stays without a team.
        if (!team && !group->ExternalID().isEmpty()) {
            team = teams.AddObject();
            team->SetTeamName(group->Name());
            team->SetDatasource(ds.DataSource());
            team->SetExternalID(group->ExternalID());
            team->SetSystemID(group->SystemID());
            // Saved before the group row is finished, because team->ID() goes into TEAM_ID below.
            teams.Save(team);
        }
        // Without a team the 0 is stored as NULL.
        q.SetFieldAsInteger("TEAM_ID", team ? team->ID() : 0);
        q.SetFieldAsString("GRP_EXTERNAL_ID", group->ExternalID());
        q.SetFieldAsString("TEAM_SYSTEM_ID", group->SystemID());
        post(q);
    }
}

// ---------------------------------------------------------------- transponders

void TyufdbDatasetProperties::saveTransponders(TyufDataset& ds)
{
    const std::int32_t dtsID = ds.GetDtsID();
    TyufQuery& q = *FSQL;
    TyufQueryCloser closer(q);
    q.SetText("select * from TRANSPONDERS where DTS_ID = :DTS_ID");
    q.SetParamAsInteger("DTS_ID", dtsID);
    OpenOrRaise(q);

    std::set<std::int32_t> transponders;
    // Collected before anything is deleted, so each stored row is compared with the full set of
    // transponders.
    for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i)
        transponders.insert(ds.getTransponder(i)->TPid());
    for (const std::int32_t tpID : idsOf(q, "TP_ID")) {
        // No exception for id 0 here, unlike for exercises and groups: this table gets no row that
        // stands for the whole.
        if (transponders.count(tpID))
            continue;
        // If the delete fails, the old row stays, the failure is reported, and the other
        // transponders are still saved.
        deleteStale(FDatabase, QStringLiteral("transponder %1").arg(tpID), [&] {
            TyufQuery del(&FDatabase->Connection());
            del.SetText("delete from TRANSPONDERS where DTS_ID = :DTS_ID and TP_ID = :TP_ID");
            del.SetParamAsInteger("DTS_ID", dtsID);
            del.SetParamAsInteger("TP_ID", tpID);
            del.ExecSQL();
        });
    }

    for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i) {
        TyufTransponderData* t = ds.getTransponder(i);
        findOrAppend(q, {"DTS_ID", "TP_ID"}, {dtsID, t->TPid()});
        // A transponder without a player leaves the column alone, so a player already stored in
        // the row is kept. Writing the 0 would clear it.
        if (const std::int32_t plrID = t->GetPlayerID(); plrID != 0)
            q.SetFieldAsInteger("PLR_ID", plrID);
        q.SetFieldAsString("TP_ATHLETE_NAME", t->GetAthleteName());
        q.SetFieldAsString("TP_REMARK", t->Remark());
        q.SetFieldAsIntegerReq("TP_SHIRTNUMBER", t->ShirtNumber());
        q.SetFieldAsIntegerReq("TP_COLOR", t->GetAthleteColor());
        q.SetFieldAsFloat("TP_MAX_HB", t->GetAthleteMaxHeartbeat());
        q.SetFieldAsString("TP_VEST_ID", t->VestID());
        q.SetFieldAsFloat("TP_MAX_ACCEL", t->GetAthleteMaxAcceleration());
        q.SetFieldAsFloat("TP_MAX_DECEL", t->GetAthleteMaxDeceleration());
        q.SetFieldAsFloat("TP_MAX_SPEED", t->GetAthleteMaxSpeed());
        q.SetFieldAsString("TP_EXTERNAL_ID", t->ExternalID());
        q.SetFieldAsString("PLR_SYSTEM_ID", t->SystemID());
        q.SetFieldAsInteger("TP_SPEED_FRAME_INTERVAL", t->SpeedFrameInterval());
        q.SetFieldAsInteger("TP_POSITION_SENSITIVITY", t->PositionSensitivity());
        q.SetFieldAsInteger("TP_POSITION_ALGORITHM", t->PositionAlgorithm());
        q.SetFieldAsBoolean("TP_USE_SENSOR_SPEED", t->GetUseSensorSpeed());
        q.SetFieldAsInteger("TP_ACCEL_FRAME_INTERVAL", t->AccelFrameInterval());
        post(q);
        // Either pointer can be null, and then there is no row object to bring up to date.
        if (IyufdbTransponder* row = t->DBTransponder())
            if (TyufdbTransponder* own = row->GetTransponderRowObject()) {
                // Must follow the post directly, while the query still stands on this
                // transponder's row. The object then holds what was stored, and its modified flag
                // is cleared to match.
                own->DataSetToObject(q);
                own->SetModified(false);
            }
    }
}

// ---------------------------------------------------------------- events

void TyufdbDatasetProperties::saveEvents(TyufDataset& ds)
{
    // Unchanged events keep their rows and ids. After saveDataset removed a leftover dataset the
    // flag is set, so they are written in that case.
    if (!ds.EventsModified())
        return;
    TyufdbEventsData events(FDatabase);
    TyufdbEventQualifiers qualifiers(FDatabase);
    TyufdbQualifiers qualifierDefs(FDatabase);
    TyufdbEventTypes types(FDatabase);
    // All stored events of the dataset go first, because those written below get new ids and would
    // otherwise stand beside the old ones.
    events.RemoveEvents(ds.GetDtsID(), eveAll);
    types.GetListOfEventTypes(eveAll);
    qualifierDefs.GetListOfQualifiers(eveAll);
    const std::int32_t count = ds.GetEventCount();
    // Reserves the ids for all events in one call. If the range starts at 500 and there are 3
    // events, they get 500, 501 and 502. Without events no range is requested.
    const std::int32_t first = count > 0 ? FDatabase->GetNextRange(QStringLiteral("EVENTDATA"), count) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        TyufEvent* e = ds.GetEvent(i);
        types.TypeByID(e->EventType(), e->EventSource());
        // Set before AddEvent and before the qualifiers are added, since both use the id.
        e->SetID(first + i);
        events.AddEvent(*e, false);
        TyufEventQualifiers& values = e->Qualifiers();
        for (std::int32_t v = 0; v < values.Count(); ++v) {
            const TyufEventQualifier* value = values.Item(v);
            qualifierDefs.QualifierByID(value->ID, e->EventSource());
            qualifiers.Add(e->ID(), value->ID, e->EventType(), e->EventSource(), value->Value);
        }
    }
    // Store runs once for each list after the loop, events before the qualifiers that refer to
    // them.
    events.Store();
    qualifiers.Store();
    // Cleared before the transaction commits; if the commit fails, Save sets the flag back so the
    // events are written next time.
    ds.SetEventsModified(false);
}

} // namespace yuf
