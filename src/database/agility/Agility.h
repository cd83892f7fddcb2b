#pragma once
// Agility tests: timed courses of numbered lines on the pitch (AGILITY_TEST, key AGL_ID from the
// sequence "AGILITY_TEST", with its lines in AGILITY_LINES), the runs of athletes through them
// (TP_AGILITY, key TG_ID from "TP_AGILITY") with one crossing per line passed (TP_AGIL_SPLIT), the
// agility block of the session file, the athletes' best times of earlier sessions and a run
// history.
//
// The session dataset keeps one definition list for itself and one per game (through the model's
// table seams); the analysis engine reads the definitions, numbers runs (GetNextTGid), builds runs
// and crossings and keeps finished runs in its calculation record with the run records here.
//
//   TyufdbAgilityDefinitions defs(&db.Connection());
//   defs.Retreive(true, true, QString());          // the active definitions with their lines
//   TyufdbAgilityDef* def = defs.Open(aglID);      // listed, or read from the table
//   defs.WriteToStream(w);                         // the agility block (version 3)
//
// Objects given a connection make their own queries on it; without one they only hold data (a
// list read from a session file without a database). Everything is used on one thread.

#include "model/seams/AnalysisEngine.h"
#include "model/seams/DatasetTables.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Records.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace yuf {

class TyufDatabaseConnection;
class TyufQuery;
class TyufdbAgilityDef;
class TyufdbAgilityRun;
class TyufdbAgilityTests;

// The agility block version written; 0 stands for "no block".
inline constexpr std::uint8_t cAgilityBlockVersion = 3;
// The version byte of a stream without the block.
inline constexpr std::uint8_t cAgilityNoBlock = 0;
// Block versions that changed the layout of a definition or a crossing, named after what they added.
inline constexpr std::uint8_t cAgilityBlockVersionWithMinDuration = 2;
inline constexpr std::uint8_t cAgilityBlockVersionWithMaxDecel = 3;
// A definition stored without a maximum duration gets this one.
inline constexpr std::int32_t cDefaultAgilityMaxDurationMS = 240000;

// ---- one timing line ----------------------------------------------------------------------------

class TyufdbAgilityLine {
public:
    explicit TyufdbAgilityLine(TyufdbAgilityDef* aDefinition);
    ~TyufdbAgilityLine();

    TyufdbAgilityDef* AgilityDef() const { return FAgilityDef; }
    // Copies id, name, direction and coordinates (not the display column).
    void Assign(const TyufdbAgilityLine& aSource);
    // Reads the stored line (nothing without a database).
    void Retreive(std::int32_t aAglID, std::int32_t aLineID);
    // Writes the line under its definition's id (edited, or inserted when missing).
    void Save();
    // Reads the current row; a column the result lacks is an error.
    void DataSetToObject(TyufQuery& aSQL);
    void ReadFromStream(BinaryReader& r, std::uint8_t aVersion);
    void WriteToStream(BinaryWriter& w) const;

    // The ends in metres, on the field.
    RyufCalculatedPosition StartPos() const;
    RyufCalculatedPosition EndPos() const;

    std::int32_t LineID = 0;  // 1..n within the definition
    QString LineName;
    std::int32_t CrossingDirection = 0;
    std::int32_t StartXinMM = 0;
    std::int32_t StartYinMM = 0;
    std::int32_t EndXinMM = 0;
    std::int32_t EndYinMM = 0;
    std::int32_t ColIndex = 0;  // display column, not stored

private:
    TyufQuery* query();

    TyufdbAgilityDef* FAgilityDef;
    std::unique_ptr<TyufQuery> FSQL;
};

// ---- one line crossing of a run ------------------------------------------------------------------

class TyufdbAgilityCrossing {
public:
    // aLine may be none.
    TyufdbAgilityCrossing(TyufdbAgilityRun* aRun, TyufdbAgilityLine* aLine);
    virtual ~TyufdbAgilityCrossing();

    TyufdbAgilityRun* AgilityTest() const { return FRun; }
    TyufdbAgilityLine* Line() const { return FLine; }
    void SetLine(TyufdbAgilityLine* v) { FLine = v; }
    // Inserts the TP_AGIL_SPLIT row of the run's TgID (nothing without a database).
    void Save();
    // The crossing record; MaxDecel is in records of versions above 2. The line is found by id
    // in the run's definition (none when it has no such line).
    virtual void ReadFromStream(BinaryReader& r, std::int32_t aVersion);
    virtual void WriteToStream(BinaryWriter& w) const;

    std::int32_t EntryInMS = 0;
    std::int32_t CrossingInMS = 0;
    std::int32_t DurationInMS = 0;
    double DistanceM = 0;
    double MaxSpeed = 0;
    double AvgSpeed = 0;
    double MaxAccel = 0;
    double MaxDecel = 0;

private:
    TyufdbAgilityRun* FRun;
    TyufdbAgilityLine* FLine;
};

// ---- one run of one transponder (the model's TyufdbAgilityTest) ---------------------------------

class TyufdbAgilityRun : public TyufdbAgilityTest {
public:
    // A run of the definition by the transponder (either may be none); the transponder is held
    // weakly.
    TyufdbAgilityRun(TyufdbAgilityDef* aDefinition, IyufTransponderData* aTransponder);
    // A run of the history: no definition, transponder, database or crossings of its own.
    static std::unique_ptr<TyufdbAgilityRun> CreateEmpty();
    ~TyufdbAgilityRun() override;

    // TyufdbAgilityTest
    std::int32_t TgID() const override { return FTgID; }
    std::int32_t EntryInMS() const override { return FEntryInMS; }
    std::int32_t GetExitInMS() const override { return FEntryInMS + FDurationInMS; }
    std::int32_t DurationInMS() const override { return FDurationInMS; }
    double DistanceM() const override { return FDistanceM; }
    IyufdbAgilityDef* AgilityDef() const override;

    TyufdbAgilityDef* Definition() const { return FAgilityDef; }
    // The transponder while it exists, else none.
    IyufTransponderData* Transponder() const;
    // The transponder's id, 0 without one.
    std::int32_t TpID() const { return FTpID; }

    TyufdbAgilityCrossing* AddCrossing(TyufdbAgilityLine* aLine, std::int32_t aEntryInMS, std::int32_t aCrossingInMS);
    std::int32_t CrossingCount() const { return std::int32_t(FCrossings.size()); }
    TyufdbAgilityCrossing* Crossing(std::int32_t aIndex) const { return FCrossings.at(std::size_t(aIndex)).get(); }
    // Numbers the run (GetNextTGid) and inserts its TP_AGILITY row with its crossings, in one
    // transaction; nothing without a database or for exercise 0.
    void Save();
    // Reads a TP_AGILITY row (neither the transponder nor the definition).
    void DataSetToObject(TyufQuery& aSQL);
    // The run record; MaxDecel is in records of versions above 2.
    virtual void ReadFromStream(BinaryReader& r, std::int32_t aVersion);
    virtual void WriteToStream(BinaryWriter& w) const;

    void SetTgID(std::int32_t v) { FTgID = v; }
    void SetEntryInMS(std::int32_t v) { FEntryInMS = v; }
    void SetDurationInMS(std::int32_t v) { FDurationInMS = v; }
    // Sets the duration from the entry.
    void SetExitInMS(std::int32_t v) { FDurationInMS = v - FEntryInMS; }
    void SetDistanceM(double v) { FDistanceM = v; }

    std::int32_t DtsID = 0;
    std::int32_t ExrID = 0;
    std::int32_t PrtID = 0;
    std::int32_t GrpID = 0;
    std::int32_t Number = 0;
    double MaxSpeed = 0;
    double AvgSpeed = 0;
    double MaxAccel = 0;
    double MaxDecel = 0;
    double SpeedIndex = 0;
    std::int32_t BestTimeBefore = 0;
    std::int32_t IsSended = 0;

private:
    TyufdbAgilityDef* FAgilityDef = nullptr;
    IyufTransponderData* FTransponder = nullptr;
    std::weak_ptr<const void> FTransponderLife;
    std::int32_t FTpID = 0;
    std::int32_t FTgID = 0;
    std::int32_t FEntryInMS = 0;
    std::int32_t FDurationInMS = 0;
    double FDistanceM = 0;
    std::vector<std::unique_ptr<TyufdbAgilityCrossing>> FCrossings;
    std::unique_ptr<TyufQuery> FSQL;
};

// ---- the runs of one definition in one (dataset, exercise, part, group) -------------------------

class TyufdbAgilityTests {
public:
    TyufdbAgilityTests(TyufdbAgilityDef* aDefinition, TyufDatabaseConnection* aConnection);
    ~TyufdbAgilityTests();

    // Keeps the ids; removes the stored runs of this definition there (with their crossings, in
    // one transaction) when asked; loads the best times of earlier sessions when asked, else
    // forgets them.
    void InitializeTest(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID, std::int32_t aGrpID,
                        bool aRemoveExisting, bool aGetBestTimes);
    // The athlete's best time (ms) in earlier sessions, by the transponder id the athlete wears in
    // this dataset; 0 when none.
    std::int32_t BestTimeTPinMS(std::int32_t aTpID) const;
    // The fastest run of each session of the athlete who wore the transponder in the dataset, in
    // session order.
    void ReceiveHistoryTP(std::int32_t aAglID, std::int32_t aDtsID, std::int32_t aTpID);

    TyufdbAgilityDef* AgilityDef() const { return FAgilityDef; }
    std::int32_t AglID() const;
    std::vector<std::unique_ptr<TyufdbAgilityRun>>& AgilityTests() { return FAgilityTests; }
    std::int32_t DtsID() const { return FDtsID; }
    std::int32_t ExrID() const { return FExrID; }
    std::int32_t PrtID() const { return FPrtID; }
    std::int32_t GrpID() const { return FGrpID; }

private:
    void loadBestTimes();

    TyufdbAgilityDef* FAgilityDef;
    TyufDatabaseConnection* FConnection;
    std::unique_ptr<TyufQuery> FSQL;
    std::vector<std::unique_ptr<TyufdbAgilityRun>> FAgilityTests;
    std::map<std::int32_t, std::int32_t> FBestPerformancePlayers;  // by transponder id
    std::int32_t FDtsID = 0;
    std::int32_t FExrID = 0;
    std::int32_t FPrtID = 0;
    std::int32_t FGrpID = 0;
};

// ---- one definition -----------------------------------------------------------------------------

class TyufdbAgilityDef : public IyufdbAgilityDef {
public:
    // New: active, single runs, everything else 0 or empty.
    explicit TyufdbAgilityDef(TyufDatabaseConnection* aConnection);
    ~TyufdbAgilityDef() override;

    // IyufdbAgilityDef
    TyufdbAgilityDef* GetAgilityDefinitionObject() override { return this; }
    std::int32_t AgilityID() const override { return FAgilityID; }
    QString Description() const override { return FDescription; }
    // Reads the stored definition and its lines (nothing without a database).
    void Retreive(std::int32_t aAglID) override;

    // Copies every value and replaces the lines by copies.
    void Assign(const TyufdbAgilityDef& aSource);
    TyufdbAgilityLine* AddLine();
    TyufdbAgilityLine* LineByID(std::int32_t aLineID) const;
    std::int32_t LineCount() const { return std::int32_t(FLines.size()); }
    TyufdbAgilityLine* Line(std::int32_t aIndex) const { return FLines.at(std::size_t(aIndex)).get(); }
    std::vector<std::unique_ptr<TyufdbAgilityLine>>& Lines() { return FLines; }
    void ClearLines() { FLines.clear(); }
    // Reloads the lines from the table in line order (emptied without a database).
    void RetreiveLines();
    // Writes the definition (a new one gets its key) and its lines 1..n, deleting stored lines
    // beyond n, in one transaction (nothing without a database).
    void Save();
    // Reads the current AGILITY_TEST row; no maximum duration stored gives 240000 ms.
    void DataSetToObject(TyufQuery& aSQL);
    // A new run list for the exercise part, appended and initialised.
    TyufdbAgilityTests* NewExercisePart(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID,
                                        std::int32_t aGrpID, bool aRemoveExisting, bool aGetBestTimes);
    // The next run number of "TP_AGILITY"; 0 without a database.
    std::int32_t GetNextTGid();
    // The definition record of a block version.
    void ReadFromStream(BinaryReader& r, std::uint8_t aVersion);
    void WriteToStream(BinaryWriter& w) const;

    TyufDatabaseConnection* DatabaseConnection() const { return FConnection; }
    void SetAgilityID(std::int32_t v) { FAgilityID = v; }
    void SetDescription(const QString& v) { FDescription = v; }

    QString UsedFieldDef;
    std::int32_t FirstLineStartXinMM = 0;
    std::int32_t FirstLineStartYinMM = 0;
    std::int32_t MaxDurationInMS = 0;
    std::int32_t MinDurationInMS = 0;
    bool DetectDecelAfterFinish = false;
    bool CanCrossStartDuringTest = false;
    bool CanRunMultiple = false;
    bool Active = true;
    std::int32_t LastAgiltyTestIndex = -1;
    std::vector<std::unique_ptr<TyufdbAgilityTests>>& AgilityTests() { return FAgilityTests; }

private:
    friend class TyufdbAgilityDefinitions;
    TyufQuery* query();

    std::int32_t FAgilityID = 0;
    QString FDescription;
    std::vector<std::unique_ptr<TyufdbAgilityLine>> FLines;
    std::vector<std::unique_ptr<TyufdbAgilityTests>> FAgilityTests;
    TyufDatabaseConnection* FConnection;
    std::unique_ptr<TyufQuery> FSQL;
};

// ---- a list of definitions ----------------------------------------------------------------------

class TyufdbAgilityDefinitions : public IyufdbAgilityDefinitionList {
public:
    explicit TyufdbAgilityDefinitions(TyufDatabaseConnection* aConnection);
    ~TyufdbAgilityDefinitions() override;

    // IyufdbAgilityDefinitions / IyufdbAgilityDefinitionList
    std::int32_t Count() const override { return std::int32_t(FDefinitions.size()); }
    // None at or past the count.
    TyufdbAgilityDef* GetDefinition(std::int32_t aIndex) override { return GetAgilityDef(aIndex); }
    TyufdbAgilityDef* GetAgilityDef(std::int32_t aIndex) override;
    TyufdbAgilityDef* GetDefinitionByID(std::int32_t aAglID) override;
    TyufdbAgilityDef* Open(std::int32_t aAglID) override;
    bool RemoveDefinitionByID(std::int32_t aAglID) override;
    // Flags: cAgilityWithLines, cAgilityActiveOnly.
    void Retreive(std::int32_t aFlags, const QString& aTestName) override;
    void RetreiveByExrName(const QString& aExerciseName) override;
    // The agility block: version 3, the count and the definitions.
    void WriteToStream(BinaryWriter& w) override;
    // Version 0 reads one byte and keeps the list. Otherwise the list becomes the block's
    // definitions; a short or bad block raises EStreamError and leaves the list as it was.
    void ReadFromStream(BinaryReader& r) override;

    // The first definition of that description without regard to case, or none; its id or 0.
    TyufdbAgilityDef* GetDefinitionByDescription(const QString& aText) const;
    std::int32_t GetDefinitionIDByDescription(const QString& aText) const;
    TyufdbAgilityDef* AddDefinition();
    void Clear() { FDefinitions.clear(); }
    // The list becomes copies of the source's definitions.
    void Assign(const TyufdbAgilityDefinitions& aSource);
    // Takes the definition out of the list and frees it (the tables are not touched).
    bool RemoveDefinition(TyufdbAgilityDef* aDefinition);
    // Takes the connection; a query is made when the list has none.
    void SetDatabaseConnection(TyufDatabaseConnection* aConnection);
    TyufDatabaseConnection* DatabaseConnection() const { return FConnection; }

    // The stored definitions by description (ordered without regard to the case of A-Z; the
    // description a literal prefix, empty for all), active ones only when asked, with their lines
    // when asked. Nothing without a database.
    void Retreive(bool aWithLines, bool aActiveOnly, const QString& aDescription);
    // The stored definitions of each source definition's description, with lines.
    void ReloadFromDatabase(const TyufdbAgilityDefinitions& aSource);
    // Each source definition takes over the stored one of its description (id included); one not
    // stored yet is stored as a copy under a new key.
    void SyncWithDatabase(TyufdbAgilityDefinitions& aSource);
    // Deletes the stored definition with its lines and preparation links, in one transaction, and
    // drops it from the list; a definition that stored runs use is refused (EyufDatabaseError).
    void DeleteDefinitionByID(std::int32_t aAglID);
    // A run list for the exercise part on every definition.
    void NewExercisePart(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID, std::int32_t aGrpID,
                         bool aRemoveExisting, bool aGetBestTimes);
    // The most lines of a listed definition (lines loaded where missing).
    std::int32_t MaxNumberOfLines();

private:
    void appendFromQuery(bool aWithLines);

    std::vector<std::unique_ptr<TyufdbAgilityDef>> FDefinitions;
    TyufDatabaseConnection* FConnection = nullptr;
    std::unique_ptr<TyufQuery> FSQL;
};

} // namespace yuf
