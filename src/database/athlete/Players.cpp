/*
 * Loads athletes into an owned list, looks them up there and writes them back, together with their
 * team memberships and pictures. Each loader sets up the one shared query FSQL and hands over to
 * load, which rebuilds the list row by row through ReadRow. The current team is no plain field of
 * the athlete: queries compute it from TEAM_PLR under the name TEAM_ID, and Save compares it with
 * LastTeamID to decide whether ChangeTeam must run. Because FSQL is shared, one operation has to
 * be finished with it before the next sets a new text. Setters track changes in a modified flag,
 * which reading and saving clear.
 */
#include "database/athlete/Players.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/Database.h"
#include "shared/db/DatabaseError.h"

#include <stdexcept>

namespace yuf {

// ---------------------------------------------------------------- memberships

void TyufdbTeamMember::SetEndDate(TDateTime v) { ChangeFloat(FModified, FEndDate, v); }
void TyufdbTeamMember::SetTeamID(std::int32_t v) { ChangeField(FModified, FTeamID, v); }
void TyufdbTeamMember::SetPlayerID(std::int32_t v) { ChangeField(FModified, FPlayerID, v); }
void TyufdbTeamMember::SetStartDate(TDateTime v) { ChangeFloat(FModified, FStartDate, v); }

// The modified flag of the target is neither copied nor set, so a caller that relies on it has to
// set it.
void TyufdbTeamMember::Assign(const TyufdbTeamMember& aOther)
{
    FEndDate = aOther.FEndDate;
    FTeamID = aOther.FTeamID;
    FPlayerID = aOther.FPlayerID;
    FStartDate = aOther.FStartDate;
    FInitialStart = aOther.FInitialStart;
}

// ---------------------------------------------------------------- one athlete

TyufdbPlayer::TyufdbPlayer()
{
    // Speeds are held in m/s, so the km/h setting starts from a round 25 km/h, which is 25 / 3.6 =
    // 6.94 m/s, and the other from 7 m/s.
    FMaxSpeed = gConfig().SpeedInKMH() ? 25.0 / 3.6 : 7.0;
    // The buffer has to be open from the start, because GetPicture seeks in it even before a
    // picture was loaded.
    FPicture.open(QIODevice::ReadWrite);
}

TyufdbPlayer::~TyufdbPlayer() = default;

void TyufdbPlayer::SetShirtNumber(std::int32_t v) { ChangeField(FModified, FShirtNumber, v); }
void TyufdbPlayer::SetMaxAcceleration(double v) { ChangeFloat(FModified, FMaxAcceleration, v); }
void TyufdbPlayer::SetLastName(const QString& v) { ChangeField(FModified, FLastName, v); }
void TyufdbPlayer::SetMaxHeartbeat(std::int32_t v) { ChangeField(FModified, FMaxHeartbeat, v); }
void TyufdbPlayer::SetDefaultTransponderID(std::int32_t v) { ChangeField(FModified, FDefaultTransponderID, v); }
void TyufdbPlayer::SetRole(std::int32_t v) { ChangeField(FModified, FRole, v); }
void TyufdbPlayer::SetDateOfBirth(TDateTime v) { ChangeFloat(FModified, FDateOfBirth, v); }
void TyufdbPlayer::SetID(std::int32_t v) { ChangeField(FModified, FID, v); }
void TyufdbPlayer::SetCategory(const QString& v) { ChangeField(FModified, FCategory, v); }
void TyufdbPlayer::SetLastWeight(double v) { ChangeFloat(FModified, FLastWeight, v); }
void TyufdbPlayer::SetFirstName(const QString& v) { ChangeField(FModified, FFirstName, v); }
void TyufdbPlayer::SetMaxSpeed(double v) { ChangeFloat(FModified, FMaxSpeed, v); }
void TyufdbPlayer::SetDefaultColor(std::int32_t v) { ChangeField(FModified, FDefaultColor, v); }
void TyufdbPlayer::SetLastHeight(double v) { ChangeFloat(FModified, FLastHeight, v); }
void TyufdbPlayer::SetMaxHBDtsID(std::int32_t v) { ChangeField(FModified, FMaxHBDtsID, v); }
void TyufdbPlayer::SetRegistrationID(const QString& v) { ChangeField(FModified, FRegistration, v); }
void TyufdbPlayer::SetLastTeamID(std::int32_t v) { ChangeField(FModified, FLastTeamID, v); }
void TyufdbPlayer::SetPreferredArm(std::int32_t v) { ChangeField(FModified, FPreferredArm, v); }
void TyufdbPlayer::SetShortName(const QString& v) { ChangeField(FModified, FShortName, v); }
void TyufdbPlayer::SetMiddleName(const QString& v) { ChangeField(FModified, FMiddleName, v); }
// The 0 is replaced before the comparison, so setting 0 on an athlete that already has 4 is no
// change. ReadRow comes through here too, so a stored 0 is read as 4.
void TyufdbPlayer::SetRecon(double v) { ChangeFloat(FModified, FRecon, v == 0.0 ? 4.0 : v); }
void TyufdbPlayer::SetShortcutChar(const QString& v) { ChangeField(FModified, FShortcutChar, v); }
void TyufdbPlayer::SetMaxDeceleration(double v) { ChangeFloat(FModified, FMaxDeceleration, v); }
void TyufdbPlayer::SetImageURL(const QString& v) { ChangeField(FModified, FImageURL, v); }
void TyufdbPlayer::SetExternalID(const QString& v) { ChangeField(FModified, FExternalID, v); }

// Team 0 is ignored and does not clear the team; SetLastTeamID(0) does that. No membership is
// written here, but Save compares LastTeamID with the stored team and so picks the new one up even
// though the modified flag is unset.
void TyufdbPlayer::AddToTeam(std::int32_t aTeamID)
{
    if (aTeamID != 0)
        FLastTeamID = aTeamID;
}

QString TyufdbPlayer::AthleteName(TyufNameRepresenting aRepresenting) const
{
    return MergeAthleteName(FFirstName, FMiddleName, FLastName, FShortName, aRepresenting);
}

QString TyufdbPlayer::TotalName() const
{
    // The inner trim drops the blank left by an empty middle name: "A", "" and "B" give "A B", not
    // "A  B". The outer trim does the same for a missing first or last name.
    const QString firstMiddle = (FFirstName + ' ' + FMiddleName).trimmed();
    return (firstMiddle + ' ' + FLastName).trimmed();
}

QBuffer& TyufdbPlayer::GetPicture()
{
    // Callers share one buffer and one read position, so each call also rewinds it for whoever
    // still holds the reference.
    FPicture.seek(0);
    return FPicture;
}

void TyufdbPlayer::Assign(const TyufdbPlayer& aOther)
{
    FShirtNumber = aOther.FShirtNumber;
    FMaxAcceleration = aOther.FMaxAcceleration;
    FMaxDeceleration = aOther.FMaxDeceleration;
    FLastName = aOther.FLastName;
    FMaxHeartbeat = aOther.FMaxHeartbeat;
    FDefaultTransponderID = aOther.FDefaultTransponderID;
    FRole = aOther.FRole;
    FDateOfBirth = aOther.FDateOfBirth;
    // The id is copied as well, so saving the target afterwards writes to the row of the source.
    FID = aOther.FID;
    FCategory = aOther.FCategory;
    FLastWeight = aOther.FLastWeight;
    FFirstName = aOther.FFirstName;
    FMaxSpeed = aOther.FMaxSpeed;
    FDefaultColor = aOther.FDefaultColor;
    FLastHeight = aOther.FLastHeight;
    FMaxHBDtsID = aOther.FMaxHBDtsID;
    FRegistration = aOther.FRegistration;
    FLastTeamID = aOther.FLastTeamID;
    FPreferredArm = aOther.FPreferredArm;
    FShortName = aOther.FShortName;
    FMiddleName = aOther.FMiddleName;
    FShortcutChar = aOther.FShortcutChar;
    FRecon = aOther.FRecon;
    FSystemID = aOther.FSystemID;
    FDatasource = aOther.FDatasource;
    FExternalID = aOther.FExternalID;
    FActive = aOther.FActive;
}

// Columns are found by name, so a query feeding this method has to deliver TEAM_ID under that
// name, whether from currentTeamColumn or from a joined table. Using the setters keeps their rules
// in force, such as the one for recon.
void TyufdbPlayer::ReadRow(TyufQuery& aSQL)
{
    SetID(aSQL.GetFieldAsInteger("PLR_ID"));
    SetFirstName(aSQL.GetFieldAsString("PLR_FIRSTNAME"));
    SetLastName(aSQL.GetFieldAsString("PLR_LASTNAME"));
    SetMiddleName(aSQL.GetFieldAsString("PLR_MIDDLENAME"));
    SetShortName(aSQL.GetFieldAsString("PLR_SHORTNAME"));
    SetRecon(aSQL.GetFieldAsFloat("PLR_RECON"));
    SetLastWeight(aSQL.GetFieldAsFloat("PLR_LAST_WEIGHT"));
    SetLastHeight(aSQL.GetFieldAsFloat("PLR_LAST_HEIGHT"));
    SetDateOfBirth(aSQL.GetFieldAsDateTime("PLR_DATE_OF_BIRTH"));
    SetDefaultTransponderID(aSQL.GetFieldAsInteger("PLR_DEFAULT_TP_ID"));
    SetDefaultColor(aSQL.GetFieldAsInteger("PLR_DEFAULT_COLOR"));
    SetShirtNumber(aSQL.GetFieldAsInteger("PLR_SHIRTNUMBER"));
    SetMaxSpeed(aSQL.GetFieldAsFloat("PLR_MAX_SPEED"));
    SetMaxAcceleration(aSQL.GetFieldAsFloat("PLR_MAX_ACCELERATION"));
    SetMaxDeceleration(aSQL.GetFieldAsFloat("PLR_MAX_DECEL"));
    SetMaxHeartbeat(aSQL.GetFieldAsInteger("PLR_MAX_HEARTBEAT"));
    SetMaxHBDtsID(aSQL.GetFieldAsInteger("PLR_DTS_MAX_HB"));
    SetRole(aSQL.GetFieldAsInteger("PLR_ROLE"));
    SetActive(aSQL.GetFieldAsInteger("PLR_ACTIVE") != 0);
    SetRegistrationID(aSQL.GetFieldAsString("PLR_REGISTRATION_ID"));
    SetPreferredArm(aSQL.GetFieldAsInteger("PLR_PREFERRED_ARM"));
    SetShortcutChar(aSQL.GetFieldAsString("PLR_SHORTCUT_CHAR"));
    SetImageURL(aSQL.GetFieldAsString("PLR_IMAGE_URL"));
    SetLastTeamID(aSQL.GetFieldAsInteger("TEAM_ID"));
    SetSystemID(aSQL.GetFieldAsString("PLR_SYSTEM_ID"));
    SetExternalID(aSQL.GetFieldAsString("PLR_EXTERNAL_ID"));
    // The number is narrowed to a signed byte before it becomes the enum, so 255 arrives as -1.
    SetDatasource(static_cast<TyufDataSource>(static_cast<std::int8_t>(aSQL.GetFieldAsInteger("DSC_ID"))));
    SetMutationDate(aSQL.GetFieldAsDateTime("PLR_MUT_DATE"));
    SetSynchronisationDate(aSQL.GetFieldAsDateTime("PLR_SYNC_DATE"));
    // The setters above have marked the athlete modified wherever a value differed from its
    // default; a freshly read athlete has to count as unchanged.
    FModified = false;
}

// ---------------------------------------------------------------- the athlete table

namespace {

// The athlete's current team as a column of a query on PLAYER (aliased aPlayer).
QString currentTeamColumn(const TyufSqlDialect& d, const QString& aPlayer)
{
    // A subselect in the column list keeps one result row per athlete, where a join would repeat
    // an athlete with several open memberships. Of two open memberships, started in March and in
    // June, the June one is taken. Without an open membership the column is null.
    return "(" +
           d.SelectTop(1, "tmp.TEAM_ID from TEAM_PLR tmp where tmp.PLR_ID = " + aPlayer +
                              ".PLR_ID and tmp.TP_END_DATE is null order by tmp.TP_START_DATE desc") +
           ")" + d.Alias("TEAM_ID");
}

void setPicture(QBuffer& aPicture, const QByteArray& aBytes)
{
    // QBuffer ignores setData while it is open, so the order close, set, open is needed. Reopening
    // also puts the read position at the start and keeps the buffer ready for GetPicture.
    aPicture.close();
    aPicture.setData(aBytes);
    aPicture.open(QIODevice::ReadWrite);
}

} // namespace

// The database is not owned and has to outlive this object, since FSQL works on its connection.
TyufdbPlayers::TyufdbPlayers(TyufDatabase* aDatabase)
    : FDatabase(aDatabase), FSQL(std::make_unique<TyufQuery>(&aDatabase->Connection()))
{
}

TyufdbPlayers::~TyufdbPlayers() = default;

TyufdbPlayer* TyufdbPlayers::Player(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw std::out_of_range("Argument out of range");
    return FPlayers[aIndex].get();
}

// The list owns the athlete. The pointer survives later additions, because the vector moves only
// the unique_ptr, but it dies when the athlete is deleted, the list is cleared or a loader runs.
TyufdbPlayer* TyufdbPlayers::AddPlayer()
{
    FPlayers.push_back(std::make_unique<TyufdbPlayer>());
    return FPlayers.back().get();
}

void TyufdbPlayers::load()
{
    TyufQueryCloser closer(*FSQL);
    // Clearing comes before opening, so a failing query leaves an empty list and not the result of
    // an earlier search. Pointers handed out before are invalid from here on.
    FPlayers.clear();
    OpenOrRaise(*FSQL);
    for (FSQL->First(); !FSQL->Eof(); FSQL->Next())
        AddPlayer()->ReadRow(*FSQL);
}

// Sets only the text and the parameter; opening is left to the caller, because Open reads the
// result into the list while Save edits the row in place.
void TyufdbPlayers::openWithTeam(std::int32_t aPlayerID)
{
    const TyufSqlDialect d = TyufSqlDialect::Of(*FSQL);
    FSQL->SetText("select *, " + currentTeamColumn(d, "PLAYER"));
    FSQL->AddLine("from PLAYER where PLR_ID = :PLR_ID");
    FSQL->SetParamAsInteger("PLR_ID", aPlayerID);
}

void TyufdbPlayers::Open(std::int32_t aPlayerID)
{
    openWithTeam(aPlayerID);
    load();
}

void TyufdbPlayers::Find(std::int32_t aTeamID, const QString& aLastName, const QString& aFirstName,
                         const QString& aShortName, bool aActiveOnly, const QString& aSystemID)
{
    const TyufSqlDialect d = TyufSqlDialect::Of(*FSQL);
    FSQL->SetText("select *, " + currentTeamColumn(d, "PLAYER"));
    FSQL->AddLine("from PLAYER");
    WhereName(*FSQL, "PLR_LASTNAME", aLastName, true);
    WhereName(*FSQL, "PLR_FIRSTNAME", aFirstName, true);
    WhereName(*FSQL, "PLR_SHORTNAME", aShortName, true);
    FSQL->Where("PLR_ACTIVE", aActiveOnly);
    WhereName(*FSQL, "PLR_SYSTEM_ID", aSystemID, true);
    load();
    // The team is a computed column, so it is filtered here after loading and not in the where
    // clause. An athlete still open in team 7 but with a later open membership in team 9 is
    // dropped from a search for 7. Team 0 keeps everyone.
    if (aTeamID != 0)
        std::erase_if(FPlayers, [&](const auto& p) { return p->LastTeamID() != aTeamID; });
}

void TyufdbPlayers::FindByExternalID(TyufDataSource aDataSource, const QString& aExternalID)
{
    // The list is emptied ahead of the check, so a refused search also ends with no athletes and
    // not with the previous ones.
    FPlayers.clear();
    if (aExternalID.isEmpty() || aDataSource <= 0)
        return;
    const TyufSqlDialect d = TyufSqlDialect::Of(*FSQL);
    FSQL->SetText("select plr.*, ");
    // These two columns let ReadRow fill the external id and the data source from the matched row
    // of PLAYER_EXTERNAL_IDS.
    FSQL->AddLine(" pei.PLR_EXTERNAL_ID,");
    FSQL->AddLine(" pei.DSC_ID,");
    FSQL->AddLine(currentTeamColumn(d, "plr"));
    FSQL->AddLine("from PLAYER plr ");
    // The source is part of the join because an external id is looked up within one data source;
    // the same id under another source does not match.
    FSQL->AddLine(" inner join PLAYER_EXTERNAL_IDS pei on (plr.PLR_ID = pei.PLR_ID and pei.DSC_ID = :DSC_ID)");
    FSQL->AddLine("where pei.PLR_EXTERNAL_ID = :PLR_EXTERNAL_ID");
    FSQL->SetParamAsInteger("DSC_ID", aDataSource);
    FSQL->SetParamAsString("PLR_EXTERNAL_ID", aExternalID);
    load();
}

void TyufdbPlayers::LoadPrepareRec(std::int32_t aPrcID)
{
    // TEAM_ID comes from the preparation and not from the open membership. Save compares it with
    // the current team, so saving such an athlete moves the membership when the two differ. An
    // athlete prepared with two transponders is listed twice, and PlayerByID returns the first.
    FSQL->SetText("select plr.*, prc.TEAM_ID from PLAYER plr");
    FSQL->AddLine(" inner join PREPARE_TRANSPONDER prc on (prc.PLR_ID = plr.PLR_ID)");
    FSQL->AddLine("where prc.PRC_ID = :PRC_ID");
    FSQL->SetParamAsInteger("PRC_ID", aPrcID);
    load();
}

bool TyufdbPlayers::GetPlayerData(std::int32_t aPlayerID, TyufdbPlayer* aPlayer)
{
    if (!aPlayer)
        return false;
    TyufQueryCloser closer(*FSQL);
    FSQL->SetText("select * from PLAYER where PLR_ID = :PLR_ID");
    FSQL->SetParamAsInteger("PLR_ID", aPlayerID);
    OpenOrRaise(*FSQL);
    // Without a row aPlayer keeps the values it had.
    if (FSQL->IsEmpty())
        return false;
    aPlayer->ReadRow(*FSQL);
    return true;
}

TyufdbPlayer* TyufdbPlayers::Locate(std::int32_t aPlayerID)
{
    if (aPlayerID == 0)
        return nullptr;
    // The listed athlete comes first, so edits not yet saved stay visible and repeated calls run
    // no query.
    if (TyufdbPlayer* listed = PlayerByID(aPlayerID))
        return listed;
    // The athlete joins the list only after its row was read, so a missing row or a failing query
    // leaves the list as it was.
    auto player = std::make_unique<TyufdbPlayer>();
    if (!GetPlayerData(aPlayerID, player.get()))
        return nullptr;
    FPlayers.push_back(std::move(player));
    return FPlayers.back().get();
}

TyufdbPlayer* TyufdbPlayers::PlayerByID(std::int32_t aPlayerID) const
{
    // An athlete that has not been saved has id 0, so without this check a search for 0 would
    // return an arbitrary new one.
    if (aPlayerID == 0)
        return nullptr;
    for (const auto& p : FPlayers)
        if (p->ID() == aPlayerID)
            return p.get();
    return nullptr;
}

TyufdbPlayer* TyufdbPlayers::LocateDefault(std::int32_t aTransponderID) const
{
    // Transponder 0 is the default of an athlete without one and would match the first of these.
    // When several athletes share a transponder, the first in the list wins.
    if (aTransponderID == 0)
        return nullptr;
    for (const auto& p : FPlayers)
        if (p->DefaultTransponderID() == aTransponderID)
            return p.get();
    return nullptr;
}

// Looks the row up by id, inserts it if there is none, and moves the membership afterwards. The
// modified flag is not consulted, so the caller decides whether a save is needed.
void TyufdbPlayers::Save(TyufdbPlayer* aPlayer)
{
    if (!aPlayer)
        return;
    bool teamChanged = false;
    {
        TyufQueryCloser closer(*FSQL);
        openWithTeam(aPlayer->ID());
        OpenOrRaise(*FSQL);
        TyufQuery& q = *FSQL;
        try {
            if (q.IsEmpty()) {
                q.Append();
                // An athlete that brings an id without a stored row is inserted under that id;
                // only id 0 draws a new key.
                if (aPlayer->ID() != 0)
                    q.SetFieldAsIntegerReq("PLR_ID", aPlayer->ID());
                else
                    aPlayer->SetID(FDatabase->GetPrimaryKey(q, "PLR_ID", "PLAYER"));
                // A new athlete has no membership yet, so any team other than 0 has to be opened.
                teamChanged = aPlayer->LastTeamID() != 0;
            } else {
                // TEAM_ID is the computed current team. Stored 3 against LastTeamID 7 moves the
                // athlete to 7; stored 3 against 0 only closes the membership in 3.
                teamChanged = q.GetFieldAsInteger("TEAM_ID") != aPlayer->LastTeamID();
            }
            q.SetFieldAsString("PLR_FIRSTNAME", aPlayer->FirstName());
            q.SetFieldAsString("PLR_LASTNAME", aPlayer->LastName());
            q.SetFieldAsString("PLR_MIDDLENAME", aPlayer->MiddleName());
            q.SetFieldAsString("PLR_SHORTNAME", aPlayer->ShortName());
            q.SetFieldAsFloat("PLR_LAST_WEIGHT", aPlayer->LastWeight());
            q.SetFieldAsFloat("PLR_LAST_HEIGHT", aPlayer->LastHeight());
            q.SetFieldAsFloat("PLR_RECON", aPlayer->Recon());
            q.SetFieldAsDateTime("PLR_DATE_OF_BIRTH", aPlayer->DateOfBirth());
            q.SetFieldAsInteger("PLR_DEFAULT_TP_ID", aPlayer->DefaultTransponderID());
            q.SetFieldAsInteger("PLR_DEFAULT_COLOR", aPlayer->DefaultColor());
            q.SetFieldAsInteger("PLR_SHIRTNUMBER", aPlayer->ShirtNumber());
            q.SetFieldAsFloat("PLR_MAX_SPEED", aPlayer->MaxSpeed());
            q.SetFieldAsFloat("PLR_MAX_ACCELERATION", aPlayer->MaxAcceleration());
            q.SetFieldAsFloat("PLR_MAX_DECEL", aPlayer->MaxDeceleration());
            q.SetFieldAsInteger("PLR_MAX_HEARTBEAT", aPlayer->MaxHeartbeat());
            q.SetFieldAsInteger("PLR_DTS_MAX_HB", aPlayer->MaxHBDtsID());
            q.SetFieldAsInteger("PLR_ROLE", aPlayer->Role());
            q.SetFieldAsIntegerReq("PLR_ACTIVE", aPlayer->Active() ? 1 : 0);
            q.SetFieldAsString("PLR_REGISTRATION_ID", aPlayer->RegistrationID());
            q.SetFieldAsIntegerReq("PLR_PREFERRED_ARM", aPlayer->PreferredArm());
            q.SetFieldAsString("PLR_SHORTCUT_CHAR", aPlayer->ShortcutChar());
            q.SetFieldAsString("PLR_SYSTEM_ID", aPlayer->SystemID());
            q.SetFieldAsString("PLR_IMAGE_URL", aPlayer->ImageURL());
            q.SetFieldAsDateTime("PLR_MUT_DATE", aPlayer->MutationDate());
            q.SetFieldAsDateTime("PLR_SYNC_DATE", aPlayer->SynchronisationDate());
            q.Post();
        } catch (...) {
            // Drops the pending row so that the shared query does not carry it into the next
            // operation; the caller still gets the error.
            q.Cancel();
            throw;
        }
        aPlayer->SetID(q.GetFieldAsInteger("PLR_ID"));
        aPlayer->SetModified(false);
    }
    // Runs after the block above because ChangeTeam sets new texts on the same FSQL. By then the
    // athlete's row is posted, so a new athlete already has the id that the membership refers to.
    if (teamChanged && aPlayer->ID() != 0)
        ChangeTeam(aPlayer->ID(), aPlayer->LastTeamID(), TodayDate());
}

// Updates this one column and leaves the modified flag alone, so other pending changes still wait
// for Save. An athlete without a stored row is not inserted.
void TyufdbPlayers::SaveMaxSpeed(TyufdbPlayer* aPlayer)
{
    if (!aPlayer)
        return;
    FSQL->SetText("update PLAYER set PLR_MAX_SPEED = :PLR_MAX_SPEED where PLR_ID = :PLR_ID");
    FSQL->SetParamAsFloat("PLR_MAX_SPEED", aPlayer->MaxSpeed());
    FSQL->SetParamAsInteger("PLR_ID", aPlayer->ID());
    FSQL->ExecSQL();
}

void TyufdbPlayers::ChangeTeam(std::int32_t aPlayerID, std::int32_t aTeamID, TDateTime aStartDate)
{
    TyufTransaction transaction(FDatabase);
    FSQL->SetText("update TEAM_PLR set TP_END_DATE = :END_DATE");
    // With team 0 the comparison spares no real team, so all open memberships end. With team 7, an
    // athlete open in 3 and 7 gets an end date for 3 only.
    FSQL->AddLine("where PLR_ID = :PLR_ID and TP_END_DATE is null and TEAM_ID <> :TEAM_ID");
    FSQL->SetParamAsDatetime("END_DATE", aStartDate);
    FSQL->SetParamAsInteger("PLR_ID", aPlayerID);
    FSQL->SetParamAsInteger("TEAM_ID", aTeamID);
    FSQL->ExecSQL();
    if (aTeamID != 0) {
        TyufQueryCloser closer(*FSQL);
        FSQL->SetText("select * from TEAM_PLR where TEAM_ID = :TEAM_ID and PLR_ID = :PLR_ID and TP_END_DATE is null");
        FSQL->SetParamAsInteger("TEAM_ID", aTeamID);
        FSQL->SetParamAsInteger("PLR_ID", aPlayerID);
        OpenOrRaise(*FSQL);
        // A membership already open in the team is left alone and keeps its original start date,
        // so repeating the call adds no second row.
        if (FSQL->IsEmpty()) {
            try {
                FSQL->Append();
                FSQL->SetFieldAsIntegerReq("PLR_ID", aPlayerID);
                FSQL->SetFieldAsIntegerReq("TEAM_ID", aTeamID);
                FSQL->SetFieldAsDateTime("TP_START_DATE", aStartDate);
                FSQL->Post();
            } catch (...) {
                FSQL->Cancel();
                throw;
            }
        }
    }
    // Reached only when both steps went through; an error leaves the method before the commit, so
    // the old membership is not closed without the new one being opened.
    transaction.Commit();
}

void TyufdbPlayers::Delete(std::int32_t aPlayerID)
{
    // Tables that carry PLR_ID as a reference belong ahead of PLAYER in this list. The list in
    // memory is not touched; the overload taking an athlete does that.
    DeleteWhere(*FSQL, {"PLAYER_GAMESPEED", "PLAYER"}, "PLR_ID", aPlayerID);
}

void TyufdbPlayers::Delete(TyufdbPlayer* aPlayer)
{
    if (!aPlayer)
        return;
    // The rows go first, so a failing delete leaves the athlete in the list. The erase compares
    // pointers and destroys the athlete if this list owns it, after which the caller must not use
    // aPlayer; an athlete held elsewhere stays alive.
    Delete(aPlayer->ID());
    std::erase_if(FPlayers, [&](const auto& p) { return p.get() == aPlayer; });
}

bool TyufdbPlayers::GetPicture(TyufdbPlayer* aPlayer)
{
    if (!aPlayer || aPlayer->ID() == 0)
        return false;
    TyufQueryCloser closer(*FSQL);
    FSQL->SetText("select * from PLAYER_IMAGE where PLR_ID = :PLR_ID");
    FSQL->SetParamAsInteger("PLR_ID", aPlayer->ID());
    OpenOrRaise(*FSQL);
    // Without a stored picture the buffer keeps what it held before, so the caller has to look at
    // the result.
    if (FSQL->IsEmpty())
        return false;
    setPicture(aPlayer->GetPicture(), FSQL->GetFieldAsBytes("PLR_IMAGE"));
    return true;
}

bool TyufdbPlayers::SavePicture(TyufdbPlayer* aPlayer)
{
    if (!aPlayer || aPlayer->ID() == 0)
        return false;
    // Takes the whole content whatever the read position. An athlete whose picture was not loaded
    // has an empty buffer, and saving it deletes the stored picture, so call GetPicture first
    // unless that is intended.
    const QByteArray bytes = aPlayer->GetPicture().data();
    if (bytes.isEmpty()) {
        FSQL->SetText("delete from PLAYER_IMAGE where PLR_ID = :PLR_ID");
        FSQL->SetParamAsInteger("PLR_ID", aPlayer->ID());
        FSQL->ExecSQL();
        // Deleting counts as success, also when no picture was stored; false is returned only for
        // a missing athlete or id 0, which has no key to store under.
        return true;
    }
    TyufQueryCloser closer(*FSQL);
    FSQL->SetText("select * from PLAYER_IMAGE where PLR_ID = :PLR_ID");
    FSQL->SetParamAsInteger("PLR_ID", aPlayer->ID());
    OpenOrRaise(*FSQL);
    try {
        // PLR_ID is written only for a new row; an existing one is found by that key and has only
        // its date and bytes replaced.
        if (FSQL->IsEmpty()) {
            FSQL->Append();
            FSQL->SetFieldAsIntegerReq("PLR_ID", aPlayer->ID());
        } else {
            FSQL->Edit();
        }
        FSQL->SetFieldAsDateTime("PRI_MUT_DATE", aPlayer->MutationDate());
        FSQL->SetFieldAsBytes("PLR_IMAGE", bytes);
        FSQL->Post();
    } catch (...) {
        FSQL->Cancel();
        throw;
    }
    return true;
}

} // namespace yuf
