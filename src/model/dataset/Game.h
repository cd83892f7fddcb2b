#pragma once
// A game: a named stretch of a session (a match, an exercise or a training session) with its
// parts (part id 0 is the whole game), its teams (groups owned by the dataset, or by the game
// itself after reading a record with complete teams), its sum parts, handball phases, passes and
// agility definitions. Games are made, numbered and deleted by the dataset.
//
// The game record is an element of the session file's games section (teams as group ids) and the
// payload of the desktop clients' game message (complete teams, without calculations).
//
// Threads: games are changed on the main thread (the live update changes the last part's rest
// time, the game clock adds clock-based games and parts). The part, team, phase and pass lists
// change under the dataset's exclusive lock and are walked under its shared lock.

#include "model/core/NotifyObject.h"
#include "model/dataset/DatasetLock.h"
#include "model/dataset/GamePart.h"
#include "model/dataset/GameSumParts.h"
#include "model/dataset/HandballPhases.h"
#include "model/group/GroupTypes.h"
#include "model/seams/GroupServices.h"
#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/util/Variant.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDataset;
class TyufDynaValueDef;
class TyufGroup;
class IyufdbAgilityDefinitionList;

class TyufGame : public TNotifyObject, public IyufGameData, public IyufGameServices {
public:
    // A game of the dataset (nullptr: a game decoded on its own): new GUID, the whole-game part
    // with begin and end 0, not ended, MIP figures on, agility definitions on the dataset's
    // database (or none), initialised.
    TyufGame(TyufDataset* aDataSet, std::int32_t anID, TyufGameType aGameType);
    // Frees sum parts, passes, agility definitions, phases, the teams it owns and the parts.
    ~TyufGame() override;

    TyufDataset* Dataset() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    const QUuid& GUID() const { return FGUID; }
    void SetGUID(const QUuid& v) { FGUID = v; }
    // Asks the dataset to delete this game.
    void Delete();

    // Report the game changed once outside an update (the dataset's game-changed notice).
    void SetChanged(bool Value) override;

    // ---- values: setters store a changed value and report the game changed ----------------------
    const QString& Name() const { return FGameName; }
    // Also reloads the agility definitions of the exercise of that name (with a dataset).
    void SetName(const QString& v);
    TyufGameType GetGameType() const { return FGameType; }
    void SetGameType(TyufGameType v);
    const QString& Remark() const { return FRemark; }
    void SetRemark(const QString& v);
    std::int32_t ExerciseTypeID() const { return FExerciseTypeID; }
    void SetExerciseTypeID(std::int32_t v);
    std::int32_t ExerciseSpecificationID() const { return FExerciseSpecificationID; }
    void SetExerciseSpecificationID(std::int32_t v);
    bool GameIsEnded() const { return FGameIsEnded; }
    void SetGameIsEnded(bool v);
    bool ClockBasedGame() const { return FClockBasedGame; }
    void SetClockBasedGame(bool v);
    std::int32_t BallID() const { return FBallID; }
    void SetBallID(std::int32_t v);
    bool CalculateMIP() const { return FCalculateMIP; }
    void SetCalculateMIP(bool v);
    bool UseSumParts() const { return FUseSumParts; }
    void SetUseSumParts(bool v);
    const QString& FieldDimensions_() const { return FFieldDimensions_; }
    void SetFieldDimensions_(const QString& v);
    std::int32_t FieldLengthInMM() const { return FFieldLengthInMM; }
    void SetFieldLengthInMM(std::int32_t v);
    std::int32_t FieldWidthInMM() const { return FFieldWidthInMM; }
    void SetFieldWidthInMM(std::int32_t v);
    // First-sample time of the dataset a received game came from (only stored).
    std::int32_t DatasetFirstJEPtime() const { return FDatasetFirstJEPtime; }
    void SetDatasetFirstJEPtime(std::int32_t v) { FDatasetFirstJEPtime = v; }
    IyufdbAgilityDefinitionList& AgilityDefs() { return *FAgilityDefs; }

    // Begin and end of the whole-game part.
    std::int32_t BeginTimeInMS();
    std::int32_t EndTimeInMS();
    std::int32_t DurationInMS() { return EndTimeInMS() - BeginTimeInMS(); }
    void SetBeginTimeInMS(std::int32_t ms);
    // Held to the dataset's duration.
    void SetEndTimeInMS(std::int32_t ms);

    // ---- teams -----------------------------------------------------------------------------------
    // A group of the kind matching the game type, named and appended (nullptr without a dataset).
    TyufGroup* AddTeam(const QString& aName);
    // Asks the dataset to delete the team (a team the game owns is freed) and removes it.
    void DeleteTeam(std::int32_t anIndex);
    std::int32_t GetTeamIndex(std::int32_t aGroupID) const;
    TyufGroup* GetTeamByID(std::int32_t aGroupID) const;
    // Case-insensitive.
    TyufGroup* TeamByName(const QString& aName) const;
    bool InSameTeam(std::int32_t aTransponderID1, std::int32_t aTransponderID2);
    // The opponent of the team holding an 8-bit transponder id.
    TyufGroup* GetOpponentTeam(std::uint8_t aTransponderID);
    using IyufGameServices::GetOpponentTeam;
    // The dataset tells the game that a group is gone (team list and part groups).
    void ForgetGroup(TyufGroup* aGroup);
    void AppendTeam(TyufGroup* aGroup);
    // Whether the game owns its teams (read as complete teams).
    bool OwnsTeams() const { return FOwnsTeams; }

    // ---- parts -----------------------------------------------------------------------------------
    // Part id -1: the next id. No name: "Part <id>". Begin/end 0: the game's.
    TyufGamePart* AddPart(const QString& aName, std::int32_t aPartID, std::int32_t aBeginInMS, std::int32_t anEndInMS,
                          bool anEnded);
    // Nothing for part 0, and for a clock-based game while the dataset records.
    void DeletePart(std::int32_t aPartID);
    TyufGamePart* GetPartPtr(std::int32_t anIndex) const; // nullptr at or past the count
    TyufGamePart* GetPartByID(std::int32_t aPartID);      // part 0 is created when missing
    TyufGamePart* GetPartByTime(std::int32_t aTimeInMS);
    TyufGamePart* GetPartByGUID(const QString& aGUID); // created when missing
    TyufGamePart* PartByGUID(const QString& aGUID) const;
    std::int32_t GetPartIndex(std::int32_t aPartID) const;
    // Part 0 first, the others by begin, renumbered 1, 2, ...
    void SortParts();
    std::int32_t LastPartID() const { return FLastPartID; }
    TyufGameSumParts& GameSumParts() { return *FGameSumParts; }
    // Rebuilds the sum parts from the parts.
    void MakeSumParts() { FGameSumParts->MakeParts(true); }

    // ---- handball phases -------------------------------------------------------------------------
    // A new phase with the next phase id and kind gmpOrganizationalPhase, appended.
    TyufHandballGamePhase* PhaseAdd();
    // std::out_of_range outside the list.
    void PhaseDelete(std::int32_t anIndex);
    void PhaseRemove(TyufHandballGamePhase* aPhase);
    // Also resets the last phase id.
    void PhasesClear();
    TyufHandballGamePhase* GethandballGamePhase(std::int32_t anIndex) const; // std::out_of_range outside
    std::int32_t GetHandballGamePhaseCount() const;
    std::int32_t PhaseCount() const { return GetHandballGamePhaseCount(); }
    TyufHandballGamePhase* GetPhaseByID(std::int32_t anID) const;
    // By begin time; each phase's index becomes its position.
    void PhasesSortOnTime();

    // ---- passes ----------------------------------------------------------------------------------
    // Appends a pass; its positions carry the sender's and receiver's TPid, Z, angle and spike
    // markers 0, both flags set.
    TyufPasses* PassAdd(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aSender, double aStartXinM,
                        double aStartYinM, std::int32_t aReceiver, double anEndXinM, double anEndYinM,
                        std::int32_t aTeamInPossession);
    TyufPasses* PassByIndex(std::int32_t anIndex) const; // nullptr outside the list
    // The first pass in list order with begin <= t <= end; nullptr when none.
    TyufPasses* PassByTime(std::int32_t aTimeInMS) const;
    std::int32_t PassCount() const;
    void PassesClear();
    void PassesSortOnTime();

    // ---- copies, values, records -----------------------------------------------------------------
    // A game received from a client copied onto this one: identity, name, type, exercise ids and
    // remark; the teams (count and contents); the parts by GUID (parts the source lacks are
    // deleted with their groups; the whole-game part is kept and takes the source's). Ball id,
    // clock flag, field settings, phases, passes and sum parts are not copied.
    void AssignFromOther(TyufGame& aSource);
    // A game quantity at the time, converted into the display unit; null for other quantities.
    Variant calcDynamicValue(const TyufDynaValueDef* aValueDef, std::int32_t aUnit, std::int32_t aTimeInMS,
                             std::int32_t aRangeStartInMS);
    // The game record of the newest layout: teams as whole group records (with their calculations
    // when asked) or as group ids.
    void writeToStream(BinaryWriter& w, bool aCompleteTeams, bool aWriteCalculations);
    // The record of a session version (32 and older: nothing). Stream errors pass to the caller;
    // what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

    QString ToString() const { return FGameName; }

    // ---- IyufGameData / IyufGameServices ---------------------------------------------------------
    TyufGame* GetGameObject() override { return this; }
    std::int32_t GetGameID() override { return FID; }
    TyufGameType GameType() override { return FGameType; }
    QString GameName() override { return FGameName; }
    std::int32_t GetBeginTimeInMS() override { return BeginTimeInMS(); }
    std::int32_t GetEndTimeInMS() override { return EndTimeInMS(); }
    std::int32_t GetPartCount() override;
    RyufGamePartInfo GetPart(std::int32_t anIndex) override;
    std::int32_t GetTeamCount() override;
    TyufGroup* GetTeam(std::int32_t anIndex) override;
    TyufGroup* GetTeamByMember(std::int32_t aTransponderID) override;
    TyufGroup* GetOpponentTeam(TyufGroup* aTeam) override;

private:
    friend class TyufDataset;
    friend class TyufGamePart;
    friend class TyufSessionFile;
    TyufGroupType teamGroupType() const;
    TyufDatasetReadGuard readGuard() const;
    TyufDatasetWriteGuard writeGuard() const;
    // Empties the team list (freeing the teams the game owns).
    void clearTeams();
    // Takes the part at the index out of the list (with notices and its group when asked) and
    // frees it.
    void removePartAt(std::size_t anIndex, bool aDeleteGroup);
    void readTeams(BinaryReader& r, std::int32_t v);
    void readParts(BinaryReader& r, std::int32_t v);
    // A new part appended with its id, name, times, ended flag and field dimensions (AddPart
    // without the dataset's last part, rest times and change report).
    TyufGamePart* newPart(const QString& aName, std::int32_t aPartID, std::int32_t aBeginInMS, std::int32_t anEndInMS,
                          bool anEnded);

    QUuid FGUID;
    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    QString FGameName;
    std::vector<TyufGroup*> FTeams;
    std::vector<std::unique_ptr<TyufGroup>> FOwnedTeams; // the teams when FOwnsTeams
    bool FOwnsTeams = false;
    std::vector<std::unique_ptr<TyufGamePart>> FParts;
    std::unique_ptr<TyufGameSumParts> FGameSumParts;
    std::int32_t FLastPartID = 0;
    TyufGameType FGameType = gameNone;
    std::int32_t FExerciseSpecificationID = 0;
    std::int32_t FExerciseTypeID = 0;
    QString FRemark;
    std::vector<std::unique_ptr<TyufHandballGamePhase>> FHandballGamePhases;
    std::vector<std::unique_ptr<TyufPasses>> FPasses;
    std::int32_t FLastHandBallGamePhaseID = 0;
    TyufRelaxed<bool> FGameIsEnded{false}; // read by other threads
    std::unique_ptr<IyufdbAgilityDefinitionList> FAgilityDefs;
    std::int32_t FBallID = 0;
    std::int32_t FDatasetFirstJEPtime = 0;
    bool FClockBasedGame = false;
    QString FFieldDimensions_;
    bool FCalculateMIP = true;
    bool FUseSumParts = false;
    std::int32_t FFieldLengthInMM = 0;
    std::int32_t FFieldWidthInMM = 0;
};

} // namespace yuf
