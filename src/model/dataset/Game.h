#pragma once
// A game: a named stretch of a session (a match, an exercise or a training session) with its
// parts (part id 0 is the whole game) and its teams, which are groups owned by the dataset.
// Games are made, numbered and deleted by the dataset.
//
// The session-file record, phases and passes, sum parts, agility definitions and the dynamic
// values of a game come with the session records.

#include "model/core/NotifyObject.h"
#include "model/dataset/GamePart.h"
#include "model/transponder/Relaxed.h"
#include "model/group/GroupTypes.h"
#include "model/seams/GroupServices.h"
#include "shared/types/Enums.h"
#include "shared/types/ModelInterfaces.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDataset;
class TyufGroup;

class TyufGame : public TNotifyObject, public IyufGameData, public IyufGameServices {
public:
    // A game of the dataset (nullptr: a game decoded on its own): new GUID, the whole-game part
    // with begin and end 0, not ended, MIP figures on, initialised.
    TyufGame(TyufDataset* aDataSet, std::int32_t anID, TyufGameType aGameType);
    ~TyufGame() override;

    TyufDataset* Dataset() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    const QUuid& GUID() const { return FGUID; }
    void SetGUID(const QUuid& v) { FGUID = v; }

    // Report the game changed once outside an update (the dataset's game-changed notice).
    void SetChanged(bool Value) override;

    // ---- values: setters store a changed value and report the game changed ----------------------
    const QString& Name() const { return FGameName; }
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
    std::int32_t FieldLengthInMM() const { return FFieldLengthInMM; }
    void SetFieldLengthInMM(std::int32_t v);
    std::int32_t FieldWidthInMM() const { return FFieldWidthInMM; }
    void SetFieldWidthInMM(std::int32_t v);
    std::int32_t DatasetFirstJEPtime() const { return FDatasetFirstJEPtime; }
    void SetDatasetFirstJEPtime(std::int32_t v) { FDatasetFirstJEPtime = v; }

    // Begin and end of the whole-game part.
    std::int32_t BeginTimeInMS();
    std::int32_t EndTimeInMS();
    std::int32_t DurationInMS() { return EndTimeInMS() - BeginTimeInMS(); }
    void SetBeginTimeInMS(std::int32_t ms);
    // Held to the dataset's duration.
    void SetEndTimeInMS(std::int32_t ms);

    // ---- teams (groups owned by the dataset) -----------------------------------------------------
    // A group of the kind matching the game type, named and appended.
    TyufGroup* AddTeam(const QString& aName);
    // Asks the dataset to delete the team and removes it from the list.
    void DeleteTeam(std::int32_t anIndex);
    std::int32_t GetTeamIndex(std::int32_t aGroupID) const;
    TyufGroup* GetTeamByID(std::int32_t aGroupID) const;
    // Case-insensitive.
    TyufGroup* TeamByName(const QString& aName) const;
    bool InSameTeam(std::int32_t aTransponderID1, std::int32_t aTransponderID2);
    // The dataset tells the game that a group is gone (team list and part groups).
    void ForgetGroup(TyufGroup* aGroup);
    void AppendTeam(TyufGroup* aGroup);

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
    TyufGroupType teamGroupType() const;

    QUuid FGUID;
    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    QString FGameName;
    std::vector<TyufGroup*> FTeams;
    std::vector<std::unique_ptr<TyufGamePart>> FParts;
    std::int32_t FLastPartID = 0;
    TyufGameType FGameType = gameNone;
    std::int32_t FExerciseSpecificationID = 0;
    std::int32_t FExerciseTypeID = 0;
    QString FRemark;
    TyufRelaxed<bool> FGameIsEnded{false}; // read by other threads
    std::int32_t FBallID = 0;
    std::int32_t FDatasetFirstJEPtime = 0;
    bool FClockBasedGame = false;
    bool FCalculateMIP = true;
    std::int32_t FFieldLengthInMM = 0;
    std::int32_t FFieldWidthInMM = 0;
};

} // namespace yuf
