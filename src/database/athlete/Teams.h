#pragma once
// Teams (table TEAMS) and their ids in outside data sources (TEAM_EXTERNAL_IDS, one row per team
// and source). Memberships of athletes are kept with the athletes (Players.h).
//
//   TyufdbTeams teams(db);
//   teams.Find(0, "Jun", 0, true, "", dscUnknown, "", false);   // active teams named "Jun..."
//   TyufdbTeam* t = teams.AddObject(); t->SetTeamName("U19"); teams.Save(t);   // key from "TEAMS"

#include "shared/db/DBComponent.h"
#include "shared/types/Enums.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufdbTeam : public TyufDBComponent {
public:
    explicit TyufdbTeam(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    // Removes the team's memberships and external ids, then the team.
    void Delete(TyufQuery& aSQL) override;
    void AfterInsert(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // These mark the team modified when the value changes.
    const QString& TeamName() const { return FTeamName; }
    void SetTeamName(const QString& v);
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    std::int32_t ClubID() const { return FClubID; }
    void SetClubID(std::int32_t v);
    bool Active() const { return FActive; }
    void SetActive(bool v);
    const QString& SystemID() const { return FSystemID; }
    void SetSystemID(const QString& v);
    // These mark the external id changed (saved with the team) when the value changes.
    const QString& ExternalID() const { return FExternalID; }
    void SetExternalID(const QString& v);
    TyufDataSource Datasource() const { return FDatasource; }
    void SetDatasource(TyufDataSource v);
    bool ExternalIDModified() const { return FExternalIDModified; }
    void SetExternalIDModified(bool v) { FExternalIDModified = v; }
    TDateTime SynchronisationDate() const { return FSynchronisationDate; }
    void SetSynchronisationDate(TDateTime v) { FSynchronisationDate = v; }
    TDateTime MutationDate() const { return FMutationDate; }
    void SetMutationDate(TDateTime v) { FMutationDate = v; }

private:
    QString FTeamName;
    std::int32_t FID = 0;
    QString FDescription;
    std::int32_t FClubID = 0;
    bool FActive = true;
    QString FSystemID;
    QString FExternalID;
    TyufDataSource FDatasource = dscUnknown;
    bool FExternalIDModified = false;
    TDateTime FSynchronisationDate = 0;
    TDateTime FMutationDate = 0;
};

// One TEAM_EXTERNAL_IDS row, keyed by team and data source.
class TyufdbTeamExternalID : public TyufDBComponent {
public:
    explicit TyufdbTeamExternalID(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    const QString& ExternalID() const { return FExternalID; }
    void SetExternalID(const QString& v) { FExternalID = v; }
    TyufDataSource Datasource() const { return FDatasource; }
    void SetDatasource(TyufDataSource v) { FDatasource = v; }
    std::int32_t TeamID() const { return FTeamID; }
    void SetTeamID(std::int32_t v) { FTeamID = v; }

private:
    QString FExternalID;
    TyufDataSource FDatasource = dscUnknown;
    std::int32_t FTeamID = 0;
};

class TyufdbTeams : public TyufGenericDatabaseObject<TyufdbTeam> {
public:
    explicit TyufdbTeams(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Reloads the list with the teams that match every filter given (0 or empty: not used),
    // ordered by name. Names and ids are compared without regard to the case of A-Z; the name is
    // a prefix unless aExactTeamName, the system id and the external id are prefixes. The external
    // id filters only together with a data source other than 0.
    void Find(std::int32_t aTeamID, const QString& aTeamName, std::int32_t aClubID, bool aActiveOnly,
              const QString& aSystemID, TyufDataSource aDataSource, const QString& aExternalID,
              bool aExactTeamName);

    // Listed teams only; names and system ids without regard to the case of A-Z.
    TyufdbTeam* TeamByName(const QString& aName) const;
    std::int32_t IDByName(const QString& aName) const;
    TyufdbTeam* TeamBySystemID(const QString& aSystemID) const;
    // The last listed team with that id.
    TyufdbTeam* TeamByID(std::int32_t aID) const;
    // Reloads by data source and external id; the team when exactly one matches.
    TyufdbTeam* TeamByExternalID(TyufDataSource aDataSource, const QString& aExternalID);

    // The team, then its external id when that changed.
    void Save(TyufdbTeam* aTeam) override;
};

} // namespace yuf
