#pragma once
// Athletes (table PLAYER) with their picture (PLAYER_IMAGE), their ids in outside data sources
// (PLAYER_EXTERNAL_IDS, read only) and their team memberships over time (TEAM_PLR). The
// athlete's current team is the team of its open membership (no end date) that started last.
//
//   TyufdbPlayers players(db);
//   players.Find(teamID, "", "", "", true, "");         // the team's active athletes
//   if (TyufdbPlayer* p = players.Locate(plrID)) ... p->AthleteName(nrpFirstLast) ...
//   p->SetLastTeamID(7); players.Save(p);               // closes the old membership, opens team 7

#include "model/seams/DatabaseRows.h"
#include "shared/db/Query.h"
#include "shared/types/Enums.h"
#include "shared/util/Utils.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDatabase;

// One membership of an athlete in a team.
class TyufdbTeamMember {
public:
    TDateTime EndDate() const { return FEndDate; }
    void SetEndDate(TDateTime v);
    std::int32_t TeamID() const { return FTeamID; }
    void SetTeamID(std::int32_t v);
    std::int32_t PlayerID() const { return FPlayerID; }
    void SetPlayerID(std::int32_t v);
    TDateTime StartDate() const { return FStartDate; }
    void SetStartDate(TDateTime v);
    TDateTime InitialStart() const { return FInitialStart; }
    void SetInitialStart(TDateTime v) { FInitialStart = v; }
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    void Assign(const TyufdbTeamMember& aOther);

private:
    TDateTime FEndDate = 0;
    std::int32_t FTeamID = 0;
    std::int32_t FPlayerID = 0;
    TDateTime FStartDate = 0;
    bool FModified = false;
    TDateTime FInitialStart = 0;
};

class TyufdbPlayer : public IyufdbPlayer {
public:
    TyufdbPlayer();
    ~TyufdbPlayer() override;
    TyufdbPlayer(const TyufdbPlayer&) = delete;
    TyufdbPlayer& operator=(const TyufdbPlayer&) = delete;

    // Setters mark the athlete modified when the value changes, except SetActive, SetDatasource,
    // SetSystemID and the two dates, which only store.
    std::int32_t ShirtNumber() const { return FShirtNumber; }
    void SetShirtNumber(std::int32_t v);
    double MaxAcceleration() const { return FMaxAcceleration; }
    void SetMaxAcceleration(double v);
    const QString& LastName() const { return FLastName; }
    void SetLastName(const QString& v);
    std::int32_t MaxHeartbeat() const { return FMaxHeartbeat; }
    void SetMaxHeartbeat(std::int32_t v);
    std::int32_t DefaultTransponderID() const { return FDefaultTransponderID; }
    void SetDefaultTransponderID(std::int32_t v);
    std::int32_t Role() const { return FRole; }
    void SetRole(std::int32_t v);
    TDateTime DateOfBirth() const { return FDateOfBirth; }
    void SetDateOfBirth(TDateTime v);
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v);
    // Kept in memory only.
    const QString& Category() const { return FCategory; }
    void SetCategory(const QString& v);
    double LastWeight() const { return FLastWeight; }
    void SetLastWeight(double v);
    const QString& FirstName() const { return FFirstName; }
    void SetFirstName(const QString& v);
    double MaxSpeed() const { return FMaxSpeed; }  // m/s
    void SetMaxSpeed(double v);
    std::int32_t DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(std::int32_t v);
    double LastHeight() const { return FLastHeight; }
    void SetLastHeight(double v);
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    std::vector<std::unique_ptr<TyufdbTeamMember>>& MemberOfTeams() { return FMemberOfTeams; }
    std::int32_t MaxHBDtsID() const { return FMaxHBDtsID; }
    void SetMaxHBDtsID(std::int32_t v);
    const QString& RegistrationID() const { return FRegistration; }
    void SetRegistrationID(const QString& v);
    QString FRegistrationID() const override { return FRegistration; }
    std::int32_t LastTeamID() const { return FLastTeamID; }
    void SetLastTeamID(std::int32_t v);
    std::int32_t PreferredArm() const { return FPreferredArm; }
    void SetPreferredArm(std::int32_t v);
    QString ShortName() const override { return FShortName; }
    void SetShortName(const QString& v);
    const QString& MiddleName() const { return FMiddleName; }
    void SetMiddleName(const QString& v);
    double Recon() const { return FRecon; }
    // A recon of exactly 0 is taken as 4.
    void SetRecon(double v);
    const QString& ShortcutChar() const { return FShortcutChar; }
    void SetShortcutChar(const QString& v);
    double MaxDeceleration() const { return FMaxDeceleration; }
    void SetMaxDeceleration(double v);
    const QString& ImageURL() const { return FImageURL; }
    void SetImageURL(const QString& v);
    const QString& ExternalID() const { return FExternalID; }
    void SetExternalID(const QString& v);
    const QString& SystemID() const { return FSystemID; }
    void SetSystemID(const QString& v) { FSystemID = v; }
    TyufDataSource Datasource() const { return FDatasource; }
    void SetDatasource(TyufDataSource v) { FDatasource = v; }
    TDateTime SynchronisationDate() const { return FSynchronisationDate; }
    void SetSynchronisationDate(TDateTime v) { FSynchronisationDate = v; }
    TDateTime MutationDate() const { return FMutationDate; }
    void SetMutationDate(TDateTime v) { FMutationDate = v; }

    // A non-zero team id becomes LastTeamID (without marking the athlete modified).
    void AddToTeam(std::int32_t aTeamID);
    QString AthleteName(TyufNameRepresenting aRepresenting) const;
    // First, middle and last name joined by blanks, without outer blanks.
    QString TotalName() const;
    // The picture's bytes, read from the start; the athlete keeps it.
    QBuffer& GetPicture();
    QBuffer& Picture() { return GetPicture(); }
    // Plain copies of the athlete's values; the modified flag, memberships, picture, image URL
    // and the two dates stay.
    void Assign(const TyufdbPlayer& aOther);

    // Reads the current row of a PLAYER query (setters, then Modified cleared).
    void ReadRow(TyufQuery& aSQL);

private:
    std::int32_t FShirtNumber = 0;
    double FMaxAcceleration = 7.0;
    QString FLastName;
    std::int32_t FMaxHeartbeat = 200;
    std::int32_t FDefaultTransponderID = 0;
    std::int32_t FRole = 0;
    TDateTime FDateOfBirth = 0;
    std::int32_t FID = 0;
    QString FCategory;
    double FLastWeight = 80.0;
    QString FFirstName;
    double FMaxSpeed = 7.0;
    std::int32_t FDefaultColor = 255;
    double FLastHeight = 1.8;
    bool FActive = true;
    bool FModified = false;
    std::vector<std::unique_ptr<TyufdbTeamMember>> FMemberOfTeams;
    QByteArray FPictureBytes;
    QBuffer FPicture;
    std::int32_t FMaxHBDtsID = 0;
    QString FRegistration;
    std::int32_t FLastTeamID = 0;
    std::int32_t FPreferredArm = 2;
    QString FShortName;
    QString FMiddleName;
    double FRecon = 4.0;
    QString FShortcutChar;
    double FMaxDeceleration = 7.0;
    QString FImageURL;
    QString FExternalID;
    QString FSystemID;
    TyufDataSource FDatasource = dscUnknown;
    TDateTime FSynchronisationDate = 0;
    TDateTime FMutationDate = 0;
};

class TyufdbPlayers {
public:
    explicit TyufdbPlayers(TyufDatabase* aDatabase);
    ~TyufdbPlayers();
    TyufdbPlayers(const TyufdbPlayers&) = delete;
    TyufdbPlayers& operator=(const TyufdbPlayers&) = delete;

    std::vector<std::unique_ptr<TyufdbPlayer>>& Players() { return FPlayers; }
    // Range-checked (std::out_of_range).
    TyufdbPlayer* Player(int aIndex) const;
    TyufdbPlayer* GetPlayer(int aIndex) const { return Player(aIndex); }
    int Count() const { return int(FPlayers.size()); }
    int GetPlayerCount() const { return Count(); }
    TyufdbPlayer* AddPlayer();
    void Clear() { FPlayers.clear(); }
    TyufQuery& SQL() { return *FSQL; }

    // Every loader empties the list first and reads the athletes with their current team.
    void Open(std::int32_t aPlayerID);
    // Names and the system id are prefixes (without regard to the case of A-Z); a team id keeps
    // the athletes whose current team it is.
    void Find(std::int32_t aTeamID, const QString& aLastName, const QString& aFirstName, const QString& aShortName,
              bool aActiveOnly, const QString& aSystemID);
    // Runs no query for an empty id or a data source of 0 or below.
    void FindByExternalID(TyufDataSource aDataSource, const QString& aExternalID);
    // The athletes of a preparation, each with the team given there; one per prepared transponder.
    void LoadPrepareRec(std::int32_t aPrcID);
    // Reads the row into aPlayer (the list stays); false without a row or athlete.
    bool GetPlayerData(std::int32_t aPlayerID, TyufdbPlayer* aPlayer);
    // The listed athlete, else the stored one (appended); nullptr for 0 or a missing row.
    TyufdbPlayer* Locate(std::int32_t aPlayerID);
    // Listed athletes only.
    TyufdbPlayer* PlayerByID(std::int32_t aPlayerID) const;
    TyufdbPlayer* LocateDefault(std::int32_t aTransponderID) const;

    // Inserts (a new key from "PLAYER" for id 0) or updates the athlete; a change of its team
    // moves its membership as of today.
    void Save(TyufdbPlayer* aPlayer);
    void SaveMaxSpeed(TyufdbPlayer* aPlayer);
    // Closes the athlete's open memberships in other teams on aStartDate and opens one in
    // aTeamID (none for 0) unless it is open already; in one transaction.
    void ChangeTeam(std::int32_t aPlayerID, std::int32_t aTeamID, TDateTime aStartDate);
    // The athlete and its game-speed references; pictures, memberships, external ids and
    // transponder rows stay.
    void Delete(TyufdbPlayer* aPlayer);
    void Delete(std::int32_t aPlayerID);
    bool GetPicture(TyufdbPlayer* aPlayer);
    // Stores the picture, or deletes the stored one when the picture is empty.
    bool SavePicture(TyufdbPlayer* aPlayer);

private:
    void openWithTeam(std::int32_t aPlayerID);
    void load();

    TyufDatabase* FDatabase;
    std::vector<std::unique_ptr<TyufdbPlayer>> FPlayers;
    std::unique_ptr<TyufQuery> FSQL;
};

} // namespace yuf
