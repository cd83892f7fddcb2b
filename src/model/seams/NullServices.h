/*
 * The inline methods answer with fixed results: setters drop their arguments, counts are 0 and
 * lookups give nullptr or an empty optional. TyufNullDatasetTables creates the table classes
 * declared before it, while the engine and the live outputs are factories of their own. None of
 * the classes declares a data member, so a load or save leaves no trace that a later call could
 * see, and the order of calls does not matter. Callers must therefore test each pointer and
 * optional they get, even straight after a load.
 */
#pragma once
// Null stand-ins of the database tables, the analysis engine and the live outputs: rows accept
// their values and keep nothing, tables hold and find nothing, the engine hands out null
// calculations and finds no agility tests, feeds send nothing and the weather and downloads fail.
// A dataset without a database, and every dataset before the program installs the real services,
// works with these.

#include "model/seams/SessionServices.h"

namespace yuf {

// ---- database tables -----------------------------------------------------------------------------
// (Not final: a stand-in in a test may extend one.)

class TyufNullDatasetRow : public IyufdbDataset {
public:
    // The values cannot be read back from the row. A caller can set them in any order, or leave
    // some out, and pass the row to TyufNullDatasets::Save with the same outcome.
    void SetDtsID(std::int32_t) override {}
    void SetGUID(const QString&) override {}
    void SetRecordDate(double) override {}
    void SetTeamID(std::int32_t) override {}
    void SetFileName(const QString&) override {}
    void SetPowerFactor(double) override {}
    void SetPositionfilter(std::int32_t) override {}
    void SetPositionSensitivity(std::int32_t) override {}
    void SetSpeedFrameInterval(std::int32_t) override {}
    void SetMaxPowerWKG(double) override {}
    void SetAccelFrameInterval(std::int32_t) override {}
    void SetHeartbeatFrameInterval(std::int32_t) override {}
    void SetHeartbeatSensitivity(std::int32_t) override {}
    void SetFirstJEPtime(std::int64_t) override {}
    void SetLiveData(bool) override {}
    void SetRecording(bool) override {}
    void SetStorePositionInterval(std::int32_t) override {}
};

// Save returns without touching the row, so a caller gets no new id through it.
class TyufNullDatasets : public IyufdbDatasets {
public:
    void Save(IyufdbDataset&) override {}
};

// The dataset is neither read nor changed, whatever the flag says.
class TyufNullDatasetToDatabase final : public IyufDatasetToDatabase {
public:
    void SavePropertiesToDB(TyufDataset&, bool) override {}
};

// Find and LoadPrepareRec load nothing, so the count is still 0 after them and a loop over the
// players never runs its body.
class TyufNullPlayers : public IyufdbPlayers {
public:
    void Find(std::int32_t) override {}
    void LoadPrepareRec(std::int32_t) override {}
    std::int32_t GetPlayerCount() const override { return 0; }
    // Both lookups give nullptr, the one for a default athlete included. PlayerToTransponder and
    // AssignPlayer take references, so the pointer has to be tested before it is dereferenced for
    // them.
    IyufdbAthlete* Locate(std::int32_t) override { return nullptr; }
    IyufdbAthlete* LocateDefault(std::int32_t) override { return nullptr; }
    // Leaves the transponder data as it was; whatever it already holds is not overwritten or
    // emptied.
    void PlayerToTransponder(IyufdbAthlete&, TyufTransponderData&, TyufNameRepresenting) override {}
    void AssignPlayer(IyufdbTransponder&, IyufdbAthlete&) override {}
};

class TyufNullMIPPlayers : public IyufdbMIPPlayers {
public:
    void GetMIPPlayer(std::int32_t, TyufGameSpeedTypes) override {}
    std::int32_t GetObjectCount() const override { return 0; }
    // The empty braces value-initialise the array, so all ten values are 0.0. The index is not
    // checked: any number gives the same zeros, although the count is 0.
    std::array<double, 10> GetValues(std::int32_t) const override { return {}; }
};

// TyufNullDatasetTables::createDBTransponder returns nullptr, so that factory supplies no row that
// could be saved here.
class TyufNullTransponders : public IyufdbTransponders {
public:
    void Save(IyufdbTransponder&) override {}
};

class TyufNullTeams : public IyufdbTeams {
public:
    // The search terms are all ignored, and the count stays 0 afterwards.
    void Find(std::int32_t, const QString&, std::int32_t, bool, const QString&, TyufDataSource, const QString&,
              bool) override
    {
    }
    std::int32_t GetObjectCount() const override { return 0; }
    IyufdbTeam* GetObjects(std::int32_t) override { return nullptr; }
    IyufdbTeam* TeamByID(std::int32_t) override { return nullptr; }
    // Adding yields no team, so a caller has to test the pointer before it fills in fields or
    // hands the team to Save, which needs a reference.
    IyufdbTeam* AddObject() override { return nullptr; }
    void Save(IyufdbTeam&) override {}
};

class TyufNullDeviceTypes : public IyufdbDeviceTypes {
public:
    void GetDeviceTypes() override {}
    // An empty optional for every data source keeps "no setting" apart from a setting whose id is
    // 0.
    std::optional<std::int32_t> DeviceTypeSettingID(TyufDataSource) override { return std::nullopt; }
};

class TyufNullDeviceTypeSettings : public IyufdbDeviceTypeSettingsTable {
public:
    IyufdbDeviceTypeSetting* DeviceTypeSettingByID(std::int32_t) override { return nullptr; }
    void GetDeviceTypeSettings(bool) override {}
    std::int32_t GetObjectCount() const override { return 0; }
    // The 0 does not lead to a setting: DeviceTypeSettingByID(0) gives nullptr like any other id.
    std::int32_t FirstActiveID() const override { return 0; }
};

// Opening changes nothing, so lookups by id fail before and after it. The nullptr from
// AnalyzeDefByID may go on to TyufNullAnalysisEngine::createCalculation, which ignores its
// definition argument.
class TyufNullAnalyzeDefinitions : public IyufdbAnalyzeDefinitionsTable {
public:
    void OpenSpikeSettings() override {}
    IyufdbAnalyzeDef* AnalyzeDefByID(std::int32_t) override { return nullptr; }
    void Open() override {}
    std::int32_t GetObjectCount() const override { return 0; }
    IyufdbAnalyzeDefRow* GetObjects(std::int32_t) override { return nullptr; }
    IyufdbAnalyzeDefRow* AnalyzeDefRowByID(std::int32_t) override { return nullptr; }
};

// Holds no definitions. Writes an empty block (version 3, count 0); reads a block of version 0 or
// an empty one, and refuses definitions it cannot read (EStreamError).
class TyufNullAgilityDefinitions : public IyufdbAgilityDefinitionList {
public:
    // Agrees with the count of 0 that WriteToStream stores, and stays 0 after a successful
    // ReadFromStream, since that method accepts no definitions.
    std::int32_t Count() const override { return 0; }
    IyufdbAgilityDefinition* GetDefinition(std::int32_t) override { return nullptr; }
    IyufdbAgilityDef* GetAgilityDef(std::int32_t) override { return nullptr; }
    IyufdbAgilityDef* GetDefinitionByID(std::int32_t) override { return nullptr; }
    IyufdbAgilityDef* Open(std::int32_t) override { return nullptr; }
    // False says that nothing was removed, which holds for every id because the list is empty.
    bool RemoveDefinitionByID(std::int32_t) override { return false; }
    void Retreive(std::int32_t, const QString&) override {}
    void RetreiveByExrName(const QString&) override {}
    void WriteToStream(BinaryWriter& w) override;
    void ReadFromStream(BinaryReader& r) override;
};

class TyufNullPrepareRecordings : public IyufdbPrepareRecordings {
public:
    // On false the record passed in is unchanged, so values from an earlier use are still in it.
    // The camera and agility-test methods below leave it alone as well.
    bool GetPrepareRecordingAndAntennas(std::int32_t, RyufPrepareRecording&) override { return false; }
    void GetCameraSetup(RyufPrepareRecording&) override {}
    void GetConnectedAgilityTests(RyufPrepareRecording&) override {}
    std::optional<RyufAvailableTransponder> GetAvailableByAntenna(std::uint16_t) override { return std::nullopt; }
    // Clearing matters because the caller owns the list: if it arrives with three lines, it leaves
    // with none, so old lines are not mistaken for new output. The recording pointer is not used
    // and may be null.
    void CreateRadeveTPIni(const RyufPrepareRecording*, QStringList& lines, bool) override { lines.clear(); }
};

class TyufNullMarkers final : public IyufdbMarkers {
public:
    void SaveMarker(const RyufdbMarker&) override {}
    void SaveGameMarker(const RyufdbMarker&) override {}
};

class TyufNullClock final : public IyufdbClock {
public:
    void DeleteClockData(std::int32_t) override {}
    // Without a new clock record the caller has nothing to fill in and pass to SaveClockData, so
    // the optional must be tested first.
    std::optional<RyufdbClockData> NewClockData() override { return std::nullopt; }
    void SaveClockData(const RyufdbClockData&) override {}
};

class TyufNullMeasurementPitches final : public IyufDBMeasurementPitches {
public:
    void GetPitchID(std::int32_t) override {}
    std::int32_t GetObjectCount() const override { return 0; }
    // Gives mstNone for any index, without a range check, although the table reports 0 objects.
    TyufMeasurementSystemType GetMPTSystemType(std::int32_t) const override { return mstNone; }
};

class TyufNullTransponderPositions : public IyufTransponderPositions {
public:
    // Reports success although nothing is loaded, unlike the other bool methods of the null
    // tables, which return false. A caller that stops on false therefore carries on.
    bool Refresh(std::int32_t, std::int32_t) override { return true; }
};

// Null tables for every database; transponders get no rows. (A test may extend it.)
class TyufNullDatasetTables : public IyufDatasetTablesFactory {
public:
    // From here to createTransponderPositions the creators return a real object, never nullptr, so
    // their results can be used without a test.
    std::unique_ptr<IyufdbDataset> createDatasetRow(TyufDatabase*) override;
    std::unique_ptr<IyufdbDatasets> createDatasets(TyufDatabase*) override;
    std::unique_ptr<IyufDatasetToDatabase> createDatasetToDatabase(TyufDatabase*) override;
    std::unique_ptr<IyufdbPlayers> createPlayers(TyufDatabase*) override;
    std::unique_ptr<IyufdbMIPPlayers> createMIPPlayers(TyufDatabase*) override;
    std::unique_ptr<IyufdbTransponders> createTransponders(TyufDatabase*) override;
    std::unique_ptr<IyufdbTeams> createTeams(TyufDatabase*) override;
    std::unique_ptr<IyufdbDeviceTypes> createDeviceTypes(TyufDatabase*) override;
    std::unique_ptr<IyufdbDeviceTypeSettingsTable> createDeviceTypeSettings(TyufDatabase*) override;
    std::unique_ptr<IyufdbAnalyzeDefinitionsTable> createAnalyzeDefinitions(TyufDatabase*) override;
    std::unique_ptr<IyufdbAgilityDefinitionList> createAgilityDefinitions(TyufDatabaseConnection*) override;
    std::unique_ptr<IyufdbPrepareRecordings> createPrepareRecordings(TyufDatabase*) override;
    std::unique_ptr<IyufdbMarkers> createMarkers(TyufDatabase*) override;
    std::unique_ptr<IyufdbClock> createClock(TyufDatabase*, std::int32_t) override;
    std::unique_ptr<IyufDBMeasurementPitches> createMeasurementPitches(TyufDatabase*) override;
    std::unique_ptr<IyufTransponderPositions> createTransponderPositions(TyufDataset&) override;
    // This creator and createDBPosition return nullptr instead of a null object, so callers must
    // test the result before they set or save anything.
    std::unique_ptr<IyufdbTransponder> createDBTransponder(TyufDatabase*) override { return nullptr; }
    std::unique_ptr<IyufdbPosition> createDBPosition(TyufDatabase*, std::int32_t, std::int32_t) override
    {
        return nullptr;
    }
};

// ---- analysis ----------------------------------------------------------------------------------------

// Null calculations; no team calculation (groups keep their stored record), no agility tests, no
// possession analysis. The calculation block of old group-member records cannot be read without
// the engine: ReadMemberCalculation raises EStreamError. (A benchmark or test may extend it.)
class TyufNullAnalysisEngine : public IyufAnalysisEngine {
public:
    // The one creator of the engine that returns an object. The group calculation and the ball
    // possession come back as nullptr and need a test.
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData&, IyufdbAnalyzeDef*, TyufCheckIsCanceled,
                                                       bool) override;
    std::unique_ptr<IyufGroupCalculation> createGroupCalculation(IyufDatasetGroupServices&) override { return nullptr; }
    void SetDtsID(IyufCalculation&, std::int32_t) override {}
    void RemoveAgility(IyufCalculation&, std::int32_t) override {}
    // With a count of 0, a loop over the agility calculations ends before it asks AgilityCalc for
    // an element, which would be nullptr for any index.
    std::int32_t AgilityCalcCount(IyufCalculation&) override { return 0; }
    IyufAgilityCalc* AgilityCalc(IyufCalculation&, std::int32_t) override { return nullptr; }
    std::unique_ptr<IyufBallPossession> createBallPossession(TyufGame&) override { return nullptr; }
    // Throws on every call, so it must be reached only when a record really holds such a block.
    void ReadMemberCalculation(IyufTransponderData&, BinaryReader&, std::int32_t version) override;
};

// ---- live outputs --------------------------------------------------------------------------------------

// Feeds that send nothing, a weather query that fails, downloads that fail with an error text.
class TyufNullLiveOutputs final : public IyufLiveOutputs {
public:
    // The connection arguments are ignored, so a feed is returned even for empty or unusable
    // settings, and a caller cannot tell from the pointer that nothing will be sent.
    std::unique_ptr<IyufSCGFeed> createSCGConnection(TyufDataset&, const QString&, const QString&,
                                                     std::int32_t) override;
    std::unique_ptr<IyufGameOnFeed> createGameOnConnection(TyufDataset&) override;
    std::unique_ptr<IyufLiveFeed> createNokiaConnection(TyufDataset&) override;
    std::unique_ptr<IyufLiveFeed> createQualogyConnection(TyufDataset&) override;
    std::unique_ptr<IyufLiveFeed> createAMQPConnection(TyufDataset&) override;
    std::unique_ptr<IyufWeatherApi> createWeatherApi(const QString&, const QString&) override;
    // Neither the address nor the target file is used. The error text is always set, so a caller
    // can detect the failure by it.
    QString HTTPGetFile(const QString& address, const QString& targetFile, QString& errorText) override;
};

} // namespace yuf
