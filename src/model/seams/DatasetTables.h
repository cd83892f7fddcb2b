#pragma once
// What the session dataset, the recorder and the session file use of the database tables: the
// dataset's own row, athletes and teams, device types, analysis and agility definitions, prepared
// recordings, markers and clock rows, the live position snapshots and the pitches.
//
// The table classes live in a higher layer and implement these interfaces; a factory of that
// layer (IyufDatasetTablesFactory, installed through SetSessionServices) creates them on a
// database. Without an installed factory the dataset gets the null tables of NullServices.h, which
// hold nothing and find nothing. Table objects are created and used on one thread (QtSql
// connections are bound to their thread); each is owned by whoever created it.
//
// The prepared recording and its transponders and cameras are plain records filled by the tables
// (the table layer's own row classes of the same things carry the T names).

#include "model/seams/DatabaseRows.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/util/Utils.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace yuf {

class TyufDatabase;
class TyufDatabaseConnection;
class TyufDataset;
class TyufTransponderData;

// ---- prepared recordings (plain data) ------------------------------------------------------------

struct RyufPrepareTransponder {
    std::int32_t TPid = 0;
    QString VestID;
    std::int32_t PlrId = 0;
    std::int32_t DeviceTypeSetting = 0;
    QString AthleteName;
    QString ShortcutChar;
    std::int32_t MaxHB = 0;
    std::int32_t TeamID = 0;
    std::uint16_t Antenna1ID = 0, Antenna2ID = 0, Antenna3ID = 0, Antenna4ID = 0;
    bool Combined = false;
    bool Enabled = true;
    std::int64_t ASIDeviceID = 0; // the ASI driver uses its low 32 bits

    std::uint16_t AntennaID() const { return Antenna1ID; }
};

struct RyufPrepareCamera {
    std::int32_t CameraIndex = 0;
    QString LineStart;
    QString LineFinish;
    std::int32_t FollowOrder = 0;
    std::int32_t PrsID = 0; // section of the camera setup
};

// A prepared recording with its transponders (in list order), cameras and connected agility tests.
class RyufPrepareRecording {
public:
    std::int32_t ID = 0;
    std::int32_t PitchID = 0;
    QString FieldName; // file name of the field definition
    std::int32_t DatasetType = 0;
    std::int32_t AnalyzeDefID = 0;
    std::int32_t TeamID = 0;
    std::vector<RyufPrepareTransponder> Transponders;
    std::vector<RyufPrepareCamera> Cameras;
    std::vector<std::int32_t> AgilityTestIDs;

    std::int32_t GetTeamID() const { return TeamID; }
    // The largest TPid of the transponders, 0 without any.
    std::int32_t GetMaxTransponderID() const;
    // The transponder whose first antenna is the id (0 finds none), or nullptr.
    RyufPrepareTransponder* TransponderByAntenna(std::uint16_t antennaID);
    // The transponder with exactly that vest id, or nullptr.
    RyufPrepareTransponder* TransponderByVest(const QString& vestID);
    std::int32_t GetAglCount() const { return static_cast<std::int32_t>(AgilityTestIDs.size()); }
    // The agility id of the connected test at the index (std::out_of_range outside).
    std::int32_t GetAgilityTest(std::int32_t index) const { return AgilityTestIDs.at(static_cast<std::size_t>(index)); }
    // The camera of that index, or nullptr.
    const RyufPrepareCamera* CameraByIndex(std::int32_t cameraIndex) const;
};

// An inventory transponder: the tags it carries, its role and its description (the vest id).
struct RyufAvailableTransponder {
    std::uint16_t Antenna1ID = 0, Antenna2ID = 0, Antenna3ID = 0, Antenna4ID = 0;
    std::int32_t TPRole = 0;
    QString Description;
};

class IyufdbPrepareRecordings {
public:
    virtual ~IyufdbPrepareRecordings() = default;
    // Fills the object with the recording's row and transponders; false when there is no such row.
    virtual bool GetPrepareRecordingAndAntennas(std::int32_t id, RyufPrepareRecording& rec) = 0;
    virtual void GetCameraSetup(RyufPrepareRecording& rec) = 0;
    virtual void GetConnectedAgilityTests(RyufPrepareRecording& rec) = 0;
    // The inventory transponder that carries the id as any of its four antennas.
    virtual std::optional<RyufAvailableTransponder> GetAvailableByAntenna(std::uint16_t antennaID) = 0;
    // The transponder settings file text of a prepared recording (emptied first).
    virtual void CreateRadeveTPIni(const RyufPrepareRecording* rec, QStringList& lines, bool allDisabled) = 0;
};

// ---- the dataset's own row ---------------------------------------------------------------------

// One DATASETS row; setters change the columns in memory, the table saves the row.
class IyufdbDataset {
public:
    virtual ~IyufdbDataset() = default;
    virtual void SetDtsID(std::int32_t v) = 0;
    virtual void SetGUID(const QString& v) = 0;
    virtual void SetRecordDate(double dateTime) = 0;
    virtual void SetTeamID(std::int32_t v) = 0;
    virtual void SetFileName(const QString& v) = 0;
    virtual void SetPowerFactor(double v) = 0;
    virtual void SetPositionfilter(std::int32_t v) = 0;
    virtual void SetPositionSensitivity(std::int32_t v) = 0;
    virtual void SetSpeedFrameInterval(std::int32_t v) = 0;
    virtual void SetMaxPowerWKG(double v) = 0;
    virtual void SetAccelFrameInterval(std::int32_t v) = 0;
    virtual void SetHeartbeatFrameInterval(std::int32_t v) = 0;
    virtual void SetHeartbeatSensitivity(std::int32_t v) = 0;
    virtual void SetFirstJEPtime(std::int64_t v) = 0;
    virtual void SetLiveData(bool v) = 0;
    virtual void SetRecording(bool v) = 0;
    virtual void SetStorePositionInterval(std::int32_t v) = 0;
};

class IyufdbDatasets {
public:
    virtual ~IyufdbDatasets() = default;
    // Writes the row (raises on a database error).
    virtual void Save(IyufdbDataset& row) = 0;
};

// Stores the dataset's properties with its games, parts and events; clears its EventsModified.
// Unless the database's values are to be overwritten, the dataset's id is settled against the
// session files of other datasets (it may move to a free id). Raises on a database error.
class IyufDatasetToDatabase {
public:
    virtual ~IyufDatasetToDatabase() = default;
    virtual void SavePropertiesToDB(TyufDataset& dataset, bool overwriteDBValues) = 0;
};

// ---- athletes and teams ------------------------------------------------------------------------

// One athlete row.
class IyufdbAthlete : public IyufdbPlayer {
public:
    virtual std::int32_t ID() const = 0;
};

class IyufdbPlayers {
public:
    virtual ~IyufdbPlayers() = default;
    // Loads the athletes of a team (0: none).
    virtual void Find(std::int32_t teamID) = 0;
    virtual void LoadPrepareRec(std::int32_t prepareRecordingID) = 0;
    virtual std::int32_t GetPlayerCount() const = 0;
    // The loaded athlete with that id, or nullptr.
    virtual IyufdbAthlete* Locate(std::int32_t athleteID) = 0;
    // The loaded athlete whose default transponder number is the number, or nullptr.
    virtual IyufdbAthlete* LocateDefault(std::int32_t transponderNumber) = 0;
    // Copies the athlete's data onto the transponder, names in the given form.
    virtual void PlayerToTransponder(IyufdbAthlete& athlete, TyufTransponderData& transponder,
                                     TyufNameRepresenting nameRepresenting) = 0;
    // Links the athlete to the transponder's database row.
    virtual void AssignPlayer(IyufdbTransponder& row, IyufdbAthlete& athlete) = 0;
};

// The athletes' game-speed reference values.
class IyufdbMIPPlayers {
public:
    virtual ~IyufdbMIPPlayers() = default;
    virtual void GetMIPPlayer(std::int32_t athleteID, TyufGameSpeedTypes type) = 0;
    virtual std::int32_t GetObjectCount() const = 0;
    // The ten values of a loaded row.
    virtual std::array<double, 10> GetValues(std::int32_t index) const = 0;
};

class IyufdbTeam {
public:
    virtual ~IyufdbTeam() = default;
    virtual std::int32_t ID() const = 0;
    virtual QString TeamName() const = 0;
    virtual QString SystemID() const = 0;
    virtual void SetTeamName(const QString& v) = 0;
    virtual void SetExternalID(const QString& v) = 0;
    virtual void SetDatasource(TyufDataSource v) = 0;
    virtual void SetActive(bool v) = 0;
};

class IyufdbTeams {
public:
    virtual ~IyufdbTeams() = default;
    // Reloads the list with the rows matching every criterion given (0 or empty: not used).
    virtual void Find(std::int32_t teamID, const QString& teamName, std::int32_t clubID, bool activeOnly,
                      const QString& systemID, TyufDataSource dataSource, const QString& externalID,
                      bool nameAsPrefix) = 0;
    virtual std::int32_t GetObjectCount() const = 0;
    virtual IyufdbTeam* GetObjects(std::int32_t index) = 0;
    virtual IyufdbTeam* TeamByID(std::int32_t id) = 0;
    virtual IyufdbTeam* AddObject() = 0;
    virtual void Save(IyufdbTeam& row) = 0;
};

// ---- processing settings -----------------------------------------------------------------------

class IyufdbDeviceTypes {
public:
    virtual ~IyufdbDeviceTypes() = default;
    virtual void GetDeviceTypes() = 0;
    // The settings id of the data source's row; none when the source has no row.
    virtual std::optional<std::int32_t> DeviceTypeSettingID(TyufDataSource source) = 0;
};

class IyufdbDeviceTypeSettingsTable : public IyufdbDeviceTypeSettings {
public:
    virtual void GetDeviceTypeSettings(bool activeOnly) = 0;
    virtual std::int32_t GetObjectCount() const = 0;
    // The id of the first active setting, 0 when none is active.
    virtual std::int32_t FirstActiveID() const = 0;
};

// What the dataset reads of an analysis definition beyond what a transponder reads.
class IyufdbAnalyzeDefRow : public IyufdbAnalyzeDef {
public:
    virtual std::int32_t ID() const = 0;
    virtual bool Active() const = 0;
    virtual std::int32_t PowerMax() const = 0; // W/kg
};

class IyufdbAnalyzeDefinitionsTable : public IyufdbAnalyzeDefinitions {
public:
    // Loads every definition.
    virtual void Open() = 0;
    virtual std::int32_t GetObjectCount() const = 0;
    virtual IyufdbAnalyzeDefRow* GetObjects(std::int32_t index) = 0;
    virtual IyufdbAnalyzeDefRow* AnalyzeDefRowByID(std::int32_t id) = 0;
};

// ---- agility definitions -----------------------------------------------------------------------

class IyufdbAgilityDef : public IyufdbAgilityDefinition {
public:
    virtual std::int32_t AgilityID() const = 0;
    virtual QString Description() const = 0;
    // Reloads the definition from the database.
    virtual void Retreive(std::int32_t id) = 0;
};

inline constexpr std::int32_t cAgilityWithLines = 1;
inline constexpr std::int32_t cAgilityActiveOnly = 2;

// The agility definitions of a dataset or a game (created on a database connection, or none).
class IyufdbAgilityDefinitionList : public IyufdbAgilityDefinitions {
public:
    // nullptr past the end.
    virtual IyufdbAgilityDef* GetAgilityDef(std::int32_t index) = 0;
    virtual IyufdbAgilityDef* GetDefinitionByID(std::int32_t id) = 0;
    // The definition with that id, loaded from the database when not yet listed; nullptr when none.
    virtual IyufdbAgilityDef* Open(std::int32_t id) = 0;
    // Takes the definition out of the list (the tables are not touched); false when not listed.
    virtual bool RemoveDefinitionByID(std::int32_t id) = 0;
    // The stored definitions whose description begins with the name (all for an empty one);
    // flags: cAgilityWithLines, cAgilityActiveOnly.
    virtual void Retreive(std::int32_t flags, const QString& testName) = 0;
    virtual void RetreiveByExrName(const QString& exerciseName) = 0;
    // The agility block of the session file and the game record (block version 3 written).
    virtual void WriteToStream(BinaryWriter& w) = 0;
    virtual void ReadFromStream(BinaryReader& r) = 0;
};

// ---- markers and clock rows --------------------------------------------------------------------

struct RyufdbMarker {
    std::int32_t DtsID = 0;
    std::int32_t ExrID = 0;
    std::int32_t PrtID = 0;
    std::int32_t MarkerType = 0;
    std::int32_t TimeStampMS = 0;
    std::int64_t JEPTimeMS = 0;
    QString Description;
    QString GUID;
};

class IyufdbMarkers {
public:
    virtual ~IyufdbMarkers() = default;
    // Updates the row with the same GUID or inserts it; raises on a database error.
    virtual void SaveMarker(const RyufdbMarker& row) = 0;
    // Updates the row with the same dataset, exercise, part and type or inserts it.
    virtual void SaveGameMarker(const RyufdbMarker& row) = 0;
};

struct RyufdbClockData {
    std::int32_t DtsID = 0;
    std::int32_t ClkID = 0;
    std::int32_t DtsTimeStartMS = 0;
    std::int32_t DtsTimeEndMS = 0;
    std::int32_t GameTimeStartSec = 0;
    std::int32_t GameTimeEndSec = 0;
    std::int32_t Period = 0;
    std::int32_t HomeScore = 0;
    std::int32_t GuestScore = 0;
    bool Running = false;
};

// The CLOCK rows of one dataset.
class IyufdbClock {
public:
    virtual ~IyufdbClock() = default;
    // 0: every row of the dataset.
    virtual void DeleteClockData(std::int32_t clockID) = 0;
    // A new row with the next CLK_ID and the dataset id; none when it cannot make one.
    virtual std::optional<RyufdbClockData> NewClockData() = 0;
    // Stores the row when its dataset id and period are both non-zero.
    virtual void SaveClockData(const RyufdbClockData& row) = 0;
};

// ---- live position snapshots and pitches -------------------------------------------------------

// The latest live position snapshot of every transponder, refilled from the dataset.
class IyufTransponderPositions {
public:
    virtual ~IyufTransponderPositions() = default;
    // Replaces the snapshots with new ones of the window; false when the list could not be taken.
    virtual bool Refresh(std::int32_t beginInMS, std::int32_t endInMS) = 0;
};

class IyufDBMeasurementPitches {
public:
    virtual ~IyufDBMeasurementPitches() = default;
    virtual void GetPitchID(std::int32_t pitchID) = 0;
    virtual std::int32_t GetObjectCount() const = 0;
    virtual TyufMeasurementSystemType GetMPTSystemType(std::int32_t index) const = 0;
};

// ---- the factory -------------------------------------------------------------------------------

// Creates the table objects of a dataset on a database (nullptr: the object works without one,
// as the null tables do). Safe to call from any thread; each object is used on the creating one.
class IyufDatasetTablesFactory {
public:
    virtual ~IyufDatasetTablesFactory() = default;
    virtual std::unique_ptr<IyufdbDataset> createDatasetRow(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbDatasets> createDatasets(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufDatasetToDatabase> createDatasetToDatabase(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbPlayers> createPlayers(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbMIPPlayers> createMIPPlayers(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbTransponders> createTransponders(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbTeams> createTeams(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbDeviceTypes> createDeviceTypes(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbDeviceTypeSettingsTable> createDeviceTypeSettings(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbAnalyzeDefinitionsTable> createAnalyzeDefinitions(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbAgilityDefinitionList> createAgilityDefinitions(TyufDatabaseConnection* connection) = 0;
    virtual std::unique_ptr<IyufdbPrepareRecordings> createPrepareRecordings(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbMarkers> createMarkers(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbClock> createClock(TyufDatabase* db, std::int32_t dtsID) = 0;
    virtual std::unique_ptr<IyufDBMeasurementPitches> createMeasurementPitches(TyufDatabase* db) = 0;
    // The snapshot list of a dataset (refilled through the dataset's GetPositions).
    virtual std::unique_ptr<IyufTransponderPositions> createTransponderPositions(TyufDataset& dataset) = 0;
    // Rows of one transponder: its TRANSPONDERS row and its live position row.
    virtual std::unique_ptr<IyufdbTransponder> createDBTransponder(TyufDatabase* db) = 0;
    virtual std::unique_ptr<IyufdbPosition> createDBPosition(TyufDatabase* db, std::int32_t dtsID,
                                                             std::int32_t tpID) = 0;
};

} // namespace yuf
