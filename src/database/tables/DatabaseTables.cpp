/*
 * Puts the database table classes behind the interfaces the model uses for its session data. The
 * adapters hold a table object, or just the database pointer, and convert between the model's
 * plain records and the table's row objects. Athletes, teams and analysis definitions are handed
 * out as small views pointing at rows the table keeps; a new load drops the views, so pointers to
 * them must not be kept across it. The factory methods at the end build an adapter when there is a
 * database; without one, many of them fall back to the null tables in FNull.
 */
#include "database/tables/DatabaseTables.h"
#include "model/dataset/Dataset.h"

#include "database/agility/Agility.h"
#include "database/analysis/AnalyzeDefs.h"
#include "database/tables/PreparationTables.h"
#include "database/athlete/GameSpeed.h"
#include "database/bridge/DatasetToDatabase.h"
#include "database/athlete/Players.h"
#include "database/athlete/Teams.h"
#include "database/dataset/Datasets.h"
#include "database/dataset/Markers.h"
#include "database/dataset/Positions.h"
#include "database/dataset/Transponders.h"
#include "database/device/DeviceTypes.h"
#include "shared/db/DatabaseError.h"

#include <map>

namespace yuf {

namespace {

// ---------------------------------------------------------------- the dataset's own row

class TDatasetRow final : public IyufdbDataset {
public:
    // Public and held by value, so that TDatasets::Save can pass its address straight to the real
    // table.
    TyufdbDataset Row;

    void SetDtsID(std::int32_t v) override { Row.SetDtsID(v); }
    // Text that does not parse as a GUID turns into the null QUuid here and raises no error;
    // TMarkers::fill throws in the same case.
    void SetGUID(const QString& v) override { Row.SetGUID(QUuid(v)); }
    void SetRecordDate(double v) override { Row.SetRecordDate(v); }
    void SetTeamID(std::int32_t v) override { Row.SetTeamID(v); }
    void SetFileName(const QString& v) override { Row.SetFileName(v); }
    void SetPowerFactor(double v) override { Row.SetPowerFactor(v); }
    void SetPositionfilter(std::int32_t v) override { Row.SetPositionfilter(v); }
    void SetPositionSensitivity(std::int32_t v) override { Row.SetPositionSensitivity(v); }
    void SetSpeedFrameInterval(std::int32_t v) override { Row.SetSpeedFrameInterval(v); }
    void SetMaxPowerWKG(double v) override { Row.SetMaxPowerWKG(v); }
    void SetAccelFrameInterval(std::int32_t v) override { Row.SetAccelFrameInterval(v); }
    void SetHeartbeatFrameInterval(std::int32_t v) override { Row.SetHeartbeatFrameInterval(v); }
    void SetHeartbeatSensitivity(std::int32_t v) override { Row.SetHeartbeatSensitivity(v); }
    // the column holds 32 bits of milliseconds
    void SetFirstJEPtime(std::int64_t v) override { Row.SetFirstJEPtime(static_cast<std::int32_t>(v)); }
    void SetLiveData(bool v) override { Row.SetLiveData(v); }
    void SetRecording(bool v) override { Row.SetRecording(v); }
    void SetStorePositionInterval(std::int32_t v) override { Row.SetStorePositionInterval(v); }
};

// Saves dataset rows, but accepts just the kind that createDatasetRow makes, since the real table
// needs the concrete row inside it.
class TDatasets final : public IyufdbDatasets {
public:
    explicit TDatasets(TyufDatabase* db) : FTable(db) {}
    void Save(IyufdbDataset& row) override
    {
        // The model knows the row by its interface alone. The cast finds the concrete row again
        // and gives null for any other implementation, which then ends in the exception below
        // instead of a silent loss of the data.
        auto* own = dynamic_cast<TDatasetRow*>(&row);
        if (!own)
            throw EyufDatabaseError(QStringLiteral("TyufdbDatasets.Save: the row was not made by the database tables"));
        // The table works on the caller's own row, not on a copy.
        FTable.Save(&own->Row);
    }

private:
    TyufdbDatasets FTable;
};

// ---------------------------------------------------------------- the dataset's properties

class TDatasetToDatabase final : public IyufDatasetToDatabase {
public:
    // The pointer is kept, not owned: the database must outlive this object.
    explicit TDatasetToDatabase(TyufDatabase* db) : FDatabase(db) {}
    void SavePropertiesToDB(TyufDataset& dataset, bool overwriteDBValues) override
    {
        // The work is done by a static function of the database layer; this adapter adds the
        // database pointer, which the model's call does not carry.
        TyufDatasetToDatabase::SavePropertiesToDB(FDatabase, dataset, overwriteDBValues);
    }

private:
    TyufDatabase* FDatabase;
};

// ---------------------------------------------------------------- athletes

// The seam's view of one listed athlete (the table keeps the athlete).
class TAthlete final : public IyufdbAthlete {
public:
    // Holds a bare pointer to the table's row. The view is valid as long as that row is, which is
    // why TPlayers drops its views before it loads again.
    explicit TAthlete(TyufdbPlayer* aPlayer) : Player(aPlayer) {}
    QString FRegistrationID() const override { return Player->FRegistrationID(); }
    std::int32_t ID() const override { return Player->ID(); }
    QString ShortName() const override { return Player->ShortName(); }
    // Public because PlayerToTransponder and AssignPlayer need the table's row behind the
    // interface.
    TyufdbPlayer* Player;
};

// Views of listed rows, made on first use and dropped with the rows they show.
template <class Row, class View>
class TViews {
public:
    // Gives the view of a row, making it when the row is asked for the first time. Asking twice
    // for the same row gives the same pointer, so the model may compare views by address until the
    // next Clear.
    View* Of(Row* aRow)
    {
        // A lookup that found nothing passes its null through here, so callers can wrap a table
        // result without testing it first.
        if (!aRow)
            return nullptr;
        // operator[] adds an empty entry for a row not seen before; the next lines fill it.
        auto& v = FViews[aRow];
        if (!v)
            v = std::make_unique<View>(aRow);
        return v.get();
    }
    // Destroys the views, so pointers handed out earlier dangle from here on. Call it before the
    // table replaces its rows, or views of rows that no longer exist would stay in the map.
    void Clear() { FViews.clear(); }

private:
    // Keyed by the row's address. The views sit on the heap, so adding further rows does not move
    // those already handed out.
    std::map<Row*, std::unique_ptr<View>> FViews;
};

// Gives the model the athletes of a team or of a prepared recording. Load with Find or
// LoadPrepareRec first; the lookups then search what was loaded.
class TPlayers final : public IyufdbPlayers {
public:
    explicit TPlayers(TyufDatabase* db) : FTable(db) {}
    // The team's active athletes; none for team 0.
    void Find(std::int32_t teamID) override
    {
        // Before the table is touched, since the load may destroy the rows the views point at.
        FViews.Clear();
        // Team 0 empties the list without running a search, so a dataset without a team does not
        // get athletes found by an unrestricted query.
        if (teamID == 0)
            FTable.Clear();
        else
            FTable.Find(teamID, QString(), QString(), QString(), true, QString());
    }
    void LoadPrepareRec(std::int32_t prepareRecordingID) override
    {
        // The same order as in Find: views first, then the rows they show.
        FViews.Clear();
        FTable.LoadPrepareRec(prepareRecordingID);
    }
    std::int32_t GetPlayerCount() const override { return FTable.GetPlayerCount(); }
    // Null when the table finds no such athlete. The same holds for LocateDefault.
    IyufdbAthlete* Locate(std::int32_t athleteID) override { return FViews.Of(FTable.Locate(athleteID)); }
    IyufdbAthlete* LocateDefault(std::int32_t transponderNumber) override
    {
        return FViews.Of(FTable.LocateDefault(transponderNumber));
    }
    void PlayerToTransponder(IyufdbAthlete& athlete, TyufTransponderData& transponder,
                             TyufNameRepresenting nameRepresenting) override
    {
        // An athlete that is not a view of this file is passed over without an error. The yuf:: in
        // the call is needed: the member function of the same name would otherwise hide the free
        // one.
        if (auto* view = dynamic_cast<TAthlete*>(&athlete))
            yuf::PlayerToTransponder(*view->Player, transponder, nameRepresenting);
    }
    // Links an athlete to a transponder row. Both come in as interfaces and must be traced back to
    // their table rows, because the real assignment works between those.
    void AssignPlayer(IyufdbTransponder& row, IyufdbAthlete& athlete) override
    {
        // The row itself tells which table object it has, if any. When this or the athlete's cast
        // below gives null, nothing is assigned and no error is raised.
        TyufdbTransponder* own = row.GetTransponderRowObject();
        auto* view = dynamic_cast<TAthlete*>(&athlete);
        if (own && view)
            own->AssignPlayer(*view->Player);
    }

private:
    TyufdbPlayers FTable;
    // The views refer to rows of FTable, so any method added here that reloads FTable must clear
    // them first.
    TViews<TyufdbPlayer, TAthlete> FViews;
};

class TMIPPlayers final : public IyufdbMIPPlayers {
public:
    explicit TMIPPlayers(TyufDatabase* db) : FTable(db) {}
    void GetMIPPlayer(std::int32_t athleteID, TyufGameSpeedTypes type) override { FTable.GetMIPPlayer(athleteID, type); }
    std::int32_t GetObjectCount() const override { return FTable.GetObjectCount(); }
    // Copies the ten stored values of one listed row into an array the caller owns, so the result
    // stays good after the table loads again.
    std::array<double, 10> GetValues(std::int32_t index) const override
    {
        std::array<double, 10> values{};
        // The row is used without a null test: index must name a row that is listed, from 0 to
        // GetObjectCount() - 1.
        TyufGameSpeedValues& stored = FTable.GetObjects(index)->MIPValues();
        for (int i = 0; i < int(values.size()); ++i)
            values[std::size_t(i)] = stored.GetValues(i);
        return values;
    }

private:
    TyufdbMIPPlayer FTable;
};

// ---------------------------------------------------------------- teams

class TTeam final : public IyufdbTeam {
public:
    // The setters write through to the table's row at once; TTeams::Save then hands that same row
    // to the table.
    explicit TTeam(TyufdbTeam* aTeam) : Team(aTeam) {}
    std::int32_t ID() const override { return Team->ID(); }
    QString TeamName() const override { return Team->TeamName(); }
    QString SystemID() const override { return Team->SystemID(); }
    void SetTeamName(const QString& v) override { Team->SetTeamName(v); }
    void SetExternalID(const QString& v) override { Team->SetExternalID(v); }
    void SetDatasource(TyufDataSource v) override { Team->SetDatasource(v); }
    void SetActive(bool v) override { Team->SetActive(v); }
    // Public so that TTeams::Save can reach the row.
    TyufdbTeam* Team;
};

// Finds, adds and saves teams. A new team goes through AddObject, then the setters of the returned
// view, then Save.
class TTeams final : public IyufdbTeams {
public:
    explicit TTeams(TyufDatabase* db) : FTable(db) {}
    void Find(std::int32_t teamID, const QString& teamName, std::int32_t clubID, bool activeOnly,
              const QString& systemID, TyufDataSource dataSource, const QString& externalID,
              bool nameAsPrefix) override
    {
        // The views go before the search, as it may replace the rows they point at.
        FViews.Clear();
        // The last flag is turned round: the model asks whether the name is a prefix, the table
        // takes the opposite. A call with nameAsPrefix = true therefore passes false.
        FTable.Find(teamID, teamName, clubID, activeOnly, systemID, dataSource, externalID, !nameAsPrefix);
    }
    std::int32_t GetObjectCount() const override { return FTable.GetObjectCount(); }
    IyufdbTeam* GetObjects(std::int32_t index) override { return FViews.Of(FTable.GetObjects(index)); }
    IyufdbTeam* TeamByID(std::int32_t id) override { return FViews.Of(FTable.TeamByID(id)); }
    // The new row stays with the table and the caller gets a view of it. Views handed out before
    // remain in the map, as nothing is loaded here.
    IyufdbTeam* AddObject() override { return FViews.Of(FTable.AddObject()); }
    void Save(IyufdbTeam& row) override
    {
        // A row of another implementation is skipped silently, unlike in TDatasets::Save, which
        // throws.
        if (auto* view = dynamic_cast<TTeam*>(&row))
            FTable.Save(view->Team);
    }

private:
    TyufdbTeams FTable;
    TViews<TyufdbTeam, TTeam> FViews;
};

// ---------------------------------------------------------------- processing settings

class TDeviceTypes final : public IyufdbDeviceTypes {
public:
    explicit TDeviceTypes(TyufDatabase* db) : FTable(db) {}
    void GetDeviceTypes() override { FTable.GetDeviceTypes(); }
    // Answers from the types loaded by GetDeviceTypes, so that call has to come first.
    std::optional<std::int32_t> DeviceTypeSettingID(TyufDataSource source) override
    {
        // A source without a device type gives an empty optional, which the caller can tell apart
        // from a setting whose ID is 0.
        if (const TyufdbDeviceType* t = FTable.DeviceTypeByID(source))
            return t->SettingID();
        return std::nullopt;
    }

private:
    TyufdbDeviceTypes FTable;
};

class TDeviceTypeSettings final : public IyufdbDeviceTypeSettingsTable {
public:
    explicit TDeviceTypeSettings(TyufDatabase* db) : FTable(db) {}
    // No view is needed: the table's setting class implements the model's interface itself, so the
    // row is returned directly. The pointer belongs to the table and must not be deleted.
    IyufdbDeviceTypeSetting* DeviceTypeSettingByID(std::int32_t id) override { return FTable.DeviceTypeSettingByID(id); }
    void GetDeviceTypeSettings(bool activeOnly) override { FTable.GetDeviceTypeSettings(activeOnly); }
    std::int32_t GetObjectCount() const override { return FTable.GetObjectCount(); }
    std::int32_t FirstActiveID() const override { return FTable.FirstActiveID(); }

private:
    TyufdbDeviceTypeSettings FTable;
};

// ---------------------------------------------------------------- analysis definitions

class TAnalyzeDefRow final : public IyufdbAnalyzeDefRow {
public:
    // Each getter below asks the table's definition when it is called and stores nothing, so the
    // view is useful just as long as that row exists.
    explicit TAnalyzeDefRow(TyufdbAnalyzeDef* aDef) : Def(aDef) {}
    // The way back from the interface to the table's own object, for code that works with the
    // concrete class.
    TyufdbAnalyzeDef* GetAnalyzeDefObject() override { return Def; }
    // What the analysis engine reads: the thresholds, zone and category sets of the row.
    RyufAnalyzeDefThresholds AnalysisThresholds() const override { return Def->AnalysisThresholds(); }
    const TyufZones* AnalysisZones(TyufAnalyzeDefZoneSet aSet) const override { return Def->AnalysisZones(aSet); }
    const TyufdbCategories* AnalysisCategories(TyufAnalyzeDefCategorySet aSet) const override
    {
        return Def->AnalysisCategories(aSet);
    }
    double HighIntensitySpeed(double athleteMaxSpeed) const override { return Def->HighIntensitySpeed(athleteMaxSpeed); }
    double HighIntensityHeartRatePercent() const override { return Def->HighIntensityHeartRatePercent(); }
    std::int32_t SpeedZonesAbsoluteCount() const override { return Def->SpeedZonesAbsoluteCount(); }
    std::int32_t SpeedZonesRelativeCount() const override { return Def->SpeedZonesRelativeCount(); }
    std::int32_t HeartbeatZonesAbsoluteCount() const override { return Def->HeartbeatZonesAbsoluteCount(); }
    std::int32_t HeartbeatZonesRelativeCount() const override { return Def->HeartbeatZonesRelativeCount(); }
    std::int32_t AccelZonesAbsoluteCount() const override { return Def->AccelZonesAbsoluteCount(); }
    std::int32_t AccelZonesRelativeCount() const override { return Def->AccelZonesRelativeCount(); }
    std::int32_t DecelZonesAbsoluteCount() const override { return Def->DecelZonesAbsoluteCount(); }
    std::int32_t DecelZonesRelativeCount() const override { return Def->DecelZonesRelativeCount(); }
    std::int32_t PowerZonesAbsoluteCount() const override { return Def->PowerZonesAbsoluteCount(); }
    double FMaxValidSpeed() const override { return Def->FMaxValidSpeed(); }
    double FMaxValidAccel() const override { return Def->FMaxValidAccel(); }
    std::int32_t SprintCategoriesCount() const override { return Def->SprintCategoriesCount(); }
    std::int32_t AccelerationCategoriesCount() const override { return Def->AccelerationCategoriesCount(); }
    std::int32_t DecelerationCategoriesCount() const override { return Def->DecelerationCategoriesCount(); }
    std::int32_t ID() const override { return Def->ID(); }
    bool Active() const override { return Def->Active(); }
    std::int32_t PowerMax() const override { return Def->PowerMax(); }
    TyufdbAnalyzeDef* Def;
};

// Hands out analysis definitions as views. Open and OpenSpikeSettings load the same table object,
// and both make views obtained earlier invalid.
class TAnalyzeDefinitions final : public IyufdbAnalyzeDefinitionsTable {
public:
    explicit TAnalyzeDefinitions(TyufDatabase* db) : FTable(db) {}
    void OpenSpikeSettings() override
    {
        // Dropped before the table opens another set, so that no view outlives its row.
        FViews.Clear();
        FTable.OpenSpikeSettings();
    }
    // Goes through AnalyzeDefRowByID, so both lookups share one view for each definition; this one
    // merely returns it under the smaller interface.
    IyufdbAnalyzeDef* AnalyzeDefByID(std::int32_t id) override { return AnalyzeDefRowByID(id); }
    // The normal definitions (the spike-removal settings are opened on their own).
    void Open() override
    {
        FViews.Clear();
        FTable.Open(false, false);
    }
    std::int32_t GetObjectCount() const override { return FTable.GetObjectCount(); }
    IyufdbAnalyzeDefRow* GetObjects(std::int32_t index) override { return FViews.Of(FTable.GetObjects(index)); }
    // Null when the table has no definition with this ID.
    IyufdbAnalyzeDefRow* AnalyzeDefRowByID(std::int32_t id) override { return FViews.Of(FTable.AnalyzeDefByID(id)); }

private:
    TyufdbAnalyzeDefinitions FTable;
    TViews<TyufdbAnalyzeDef, TAnalyzeDefRow> FViews;
};

// ---------------------------------------------------------------- markers and clock rows

class TMarkers final : public IyufdbMarkers {
public:
    explicit TMarkers(TyufDatabase* db) : FTable(db) {}
    void SaveMarker(const RyufdbMarker& row) override
    {
        // A temporary row, made without a database and gone when this method returns; it just
        // carries the values into the table's call.
        TyufdbMarker m(nullptr);
        fill(m, row);
        FTable.SaveMarker(&m);
    }
    // Differs from SaveMarker in the table method it ends in; the record is checked and copied the
    // same way.
    void SaveGameMarker(const RyufdbMarker& row) override
    {
        TyufdbMarker m(nullptr);
        fill(m, row);
        FTable.SaveGameMarker(&m);
    }

private:
    // Copies the model's record into a table row. The GUID is tested before any field is set and
    // before the caller reaches the table, so a record with a bad GUID throws and is not saved.
    static void fill(TyufdbMarker& m, const RyufdbMarker& row)
    {
        // QUuid gives the null GUID for text it cannot parse. A text of zeros in GUID form is null
        // as well and is refused too.
        const QUuid guid(row.GUID);
        if (guid.isNull())
            throw EyufDatabaseError(QStringLiteral("'%1' is not a valid GUID").arg(row.GUID));
        m.SetGUID(guid);
        m.SetDtsID(row.DtsID);
        m.SetExrID(row.ExrID);
        m.SetPrtID(row.PrtID);
        m.SetMarkerType(row.MarkerType);
        m.SetTimestampMS(row.TimeStampMS);
        // Times up to 2147483647 ms, about 24.8 days, pass the cast unchanged.
        m.SetJEPTimeMS(static_cast<std::int32_t>(row.JEPTimeMS));  // the column holds 32 bits
        m.SetDescription(row.Description);
    }

    TyufdbMarkers FTable;
};

// Reads and writes the clock rows of a dataset. For a new row, take the IDs from NewClockData,
// fill in the rest of the record and pass it to SaveClockData.
class TClock final : public IyufdbClock {
public:
    TClock(TyufDatabase* db, std::int32_t dtsID) : FTable(db, dtsID) {}
    void DeleteClockData(std::int32_t dtsID) override { FTable.DeleteClockData(dtsID); }
    // Asks the table for a new row and passes on its two IDs. The other fields of the record keep
    // their defaults, and the table's row object is not given out.
    std::optional<RyufdbClockData> NewClockData() override
    {
        const TyufdbClockData* row = FTable.NewClockData();
        // A table that supplies no row gives an empty optional, so the caller must test the result
        // before using the IDs.
        if (!row)
            return std::nullopt;
        RyufdbClockData r;
        r.DtsID = row->DtsID();
        r.ClkID = row->ClkID();
        return r;
    }
    void SaveClockData(const RyufdbClockData& r) override
    {
        // Built anew from the record on the table's own database, not taken from NewClockData. The
        // IDs in the record are thus what ties the two calls together.
        TyufdbClockData row(FTable.Database());
        row.SetDtsID(r.DtsID);
        row.SetClkID(r.ClkID);
        row.SetDtsTimeStartMS(r.DtsTimeStartMS);
        row.SetDtsTimeEndMS(r.DtsTimeEndMS);
        row.SetGameTimeStartSec(r.GameTimeStartSec);
        row.SetGameTimeEndSec(r.GameTimeEndSec);
        row.SetPeriod(r.Period);
        row.SetHomeScore(r.HomeScore);
        row.SetGuestScore(r.GuestScore);
        row.SetRunning(r.Running);
        FTable.SaveClockData(&row);
    }

private:
    TyufdbClock FTable;
};

} // namespace

// The database argument is not used: a row is plain data until it is saved. It is the real row
// type even without a database.
std::unique_ptr<IyufdbDataset> TyufDatabaseTables::createDatasetRow(TyufDatabase*)
{
    return std::make_unique<TDatasetRow>();
}

std::unique_ptr<IyufdbDatasets> TyufDatabaseTables::createDatasets(TyufDatabase* db)
{
    // Without a database the null table takes over, so the caller has an object to work with in
    // both cases and need not test for null. Most methods below follow this pattern.
    return db ? std::unique_ptr<IyufdbDatasets>(std::make_unique<TDatasets>(db)) : FNull.createDatasets(db);
}

std::unique_ptr<IyufDatasetToDatabase> TyufDatabaseTables::createDatasetToDatabase(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufDatasetToDatabase>(std::make_unique<TDatasetToDatabase>(db))
              : FNull.createDatasetToDatabase(db);
}

std::unique_ptr<IyufdbPlayers> TyufDatabaseTables::createPlayers(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufdbPlayers>(std::make_unique<TPlayers>(db)) : FNull.createPlayers(db);
}

std::unique_ptr<IyufdbMIPPlayers> TyufDatabaseTables::createMIPPlayers(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufdbMIPPlayers>(std::make_unique<TMIPPlayers>(db)) : FNull.createMIPPlayers(db);
}

std::unique_ptr<IyufdbTransponders> TyufDatabaseTables::createTransponders(TyufDatabase* db)
{
    // The table class implements the model's interface itself, so no adapter stands in between.
    return db ? std::unique_ptr<IyufdbTransponders>(std::make_unique<TyufdbTransponders>(db))
              : FNull.createTransponders(db);
}

std::unique_ptr<IyufdbTeams> TyufDatabaseTables::createTeams(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufdbTeams>(std::make_unique<TTeams>(db)) : FNull.createTeams(db);
}

std::unique_ptr<IyufdbDeviceTypes> TyufDatabaseTables::createDeviceTypes(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufdbDeviceTypes>(std::make_unique<TDeviceTypes>(db)) : FNull.createDeviceTypes(db);
}

std::unique_ptr<IyufdbDeviceTypeSettingsTable> TyufDatabaseTables::createDeviceTypeSettings(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufdbDeviceTypeSettingsTable>(std::make_unique<TDeviceTypeSettings>(db))
              : FNull.createDeviceTypeSettings(db);
}

std::unique_ptr<IyufdbAnalyzeDefinitionsTable> TyufDatabaseTables::createAnalyzeDefinitions(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufdbAnalyzeDefinitionsTable>(std::make_unique<TAnalyzeDefinitions>(db))
              : FNull.createAnalyzeDefinitions(db);
}

// Takes a connection, not a TyufDatabase, and hands it on untested, since the list is wanted in
// both cases.
std::unique_ptr<IyufdbAgilityDefinitionList> TyufDatabaseTables::createAgilityDefinitions(TyufDatabaseConnection* c)
{
    // also without a database: the list then holds what a session file brings
    return std::make_unique<TyufdbAgilityDefinitions>(c);
}

std::unique_ptr<IyufdbPrepareRecordings> TyufDatabaseTables::createPrepareRecordings(TyufDatabase* db)
{
    // The adapter class is local to PreparationTables.cpp, so it is built through the function
    // that file exports.
    return db ? CreatePrepareRecordingsSeam(db) : FNull.createPrepareRecordings(db);
}

std::unique_ptr<IyufdbMarkers> TyufDatabaseTables::createMarkers(TyufDatabase* db)
{
    return db ? std::unique_ptr<IyufdbMarkers>(std::make_unique<TMarkers>(db)) : FNull.createMarkers(db);
}

std::unique_ptr<IyufdbClock> TyufDatabaseTables::createClock(TyufDatabase* db, std::int32_t dtsID)
{
    // The dataset's ID goes along in both branches, since the clock object is bound to one dataset
    // from the start.
    return db ? std::unique_ptr<IyufdbClock>(std::make_unique<TClock>(db, dtsID)) : FNull.createClock(db, dtsID);
}

std::unique_ptr<IyufDBMeasurementPitches> TyufDatabaseTables::createMeasurementPitches(TyufDatabase* db)
{
    return db ? CreateMeasurementPitchesSeam(db) : FNull.createMeasurementPitches(db);
}

// Depends on the dataset, not on a database: the object reads its positions through a callback.
std::unique_ptr<IyufTransponderPositions> TyufDatabaseTables::createTransponderPositions(TyufDataset& dataset)
{
    // The callback holds the dataset by reference, so the dataset must outlive the returned
    // object. It also swaps the order of arguments: the callback gets the range first,
    // GetPositions wants the list first.
    return std::make_unique<TyufTransponderPositions>(
        [&dataset](std::int32_t begin, std::int32_t end, std::vector<std::unique_ptr<IyufdbPosition>>& list) {
            dataset.GetPositions(list, begin, end);
        });
}

std::unique_ptr<IyufdbTransponder> TyufDatabaseTables::createDBTransponder(TyufDatabase* db)
{
    // Here a missing database gives a null pointer and not a null object, so the caller must test
    // the result.
    return db ? std::make_unique<TyufdbTransponder>(db) : nullptr;
}

std::unique_ptr<IyufdbPosition> TyufDatabaseTables::createDBPosition(TyufDatabase* db, std::int32_t dtsID,
                                                                     std::int32_t tpID)
{
    // The database just decides whether a position is made; the object itself gets no more than
    // the two IDs. Null without a database, as for the transponder.
    return db ? std::make_unique<TyufdbPosition>(dtsID, tpID) : nullptr;
}

} // namespace yuf
