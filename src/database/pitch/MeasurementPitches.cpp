/*
 * Stores measurement pitches and measurement servers and keeps a list of each in memory. The pitch
 * list relies on its generic base, whose Retreive fills objects_, while the server list owns its
 * own vector and reads the rows in a loop. In both, a load sets the statement text first, then
 * adds conditions and ordering, then runs it. The lookups search the loaded list without querying
 * the table, so a load or an add has to come before them.
 */
#include "database/pitch/MeasurementPitches.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"

#include <stdexcept>

namespace yuf {

// ---------------------------------------------------------------- pitches

void TyufMeasurementPitch::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from MEASUREMENT_PITCH"); }

void TyufMeasurementPitch::PrepareSave(TyufQuery& aSQL)
{
    // PrepareOpen sets the complete text, so the key condition can only be added after it.
    PrepareOpen(aSQL);
    aSQL.Where("MPT_ID", FMPTid, true, true);
}

void TyufMeasurementPitch::PrepareParams(TyufQuery& aSQL) { aSQL.Where("MPT_ID", FMPTid, true, true); }

void TyufMeasurementPitch::Delete(TyufQuery& aSQL)
{
    DeleteWhere(aSQL, {"MEASUREMENT_PITCH"}, "MPT_ID", FMPTid);
}

// A stored pitch takes the key drawn at its insert (its provisional id is given up); the default
// pitch 0 keeps its id.
void TyufMeasurementPitch::AfterInsert(TyufQuery& aSQL)
{
    if (FMPTid != 0)
        FMPTid = GetPrimaryKey(aSQL, "MPT_ID", "MEASUREMENT_PITCH");
}

void TyufMeasurementPitch::DataSetToObject(TyufQuery& aSQL)
{
    FMPTid = aSQL.GetFieldAsInteger("MPT_ID");
    FDescription = aSQL.GetFieldAsString("MPT_DESCRIPTION");
    FActive = aSQL.GetFieldAsBoolean("MPT_ACTIVE");
    const int type = aSQL.GetFieldAsInteger("MPT_SYSTEM_TYPE");
    // mstASI is the highest number accepted. An enum value added after it needs this bound raised,
    // or its pitches load as mstNone and lose their type at the next save.
    FSystemType = type >= mstNone && type <= mstASI ? TyufMeasurementSystemType(type) : mstNone;
}

void TyufMeasurementPitch::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("MPT_ID", FMPTid);
    aSQL.SetFieldAsString("MPT_DESCRIPTION", FDescription);
    aSQL.SetFieldAsBoolean("MPT_ACTIVE", FActive);
    aSQL.SetFieldAsIntegerReq("MPT_SYSTEM_TYPE", int(FSystemType));
}

void TyufMeasurementPitch::SetDescription(const QString& v) { ChangeField(*this, FDescription, v); }
void TyufMeasurementPitch::SetActive(bool v) { ChangeField(*this, FActive, v); }
void TyufMeasurementPitch::SetSystemType(TyufMeasurementSystemType v) { ChangeField(*this, FSystemType, v); }

void TyufDBMeasurementPitches::GetAll(bool aActiveOnly)
{
    TyufMeasurementPitch::PrepareOpen(*sql_);
    if (aActiveOnly)
        sql_->Where("MPT_ACTIVE", true);
    OrderByName(*sql_, "MPT_DESCRIPTION");
    Retreive();
}

void TyufDBMeasurementPitches::GetPitchID(std::int32_t aMPTid)
{
    TyufMeasurementPitch::PrepareOpen(*sql_);
    // Since 0 loads every pitch, a caller who wants the default pitch 0 picks it out afterwards
    // with PitchByID.
    sql_->Where("MPT_ID", aMPTid);
    sql_->OrderBy("MPT_ID");
    Retreive();
}

void TyufDBMeasurementPitches::GetByServer(std::int32_t aMSRid)
{
    // The subquery, unlike a join, returns pitch columns only and lists a pitch once even if its
    // link to the server occurs twice.
    sql_->SetText("Select * from MEASUREMENT_PITCH where MPT_ID in "
                  "(select MPT_ID from MEASUREMENT_SRV_PITCH where MSR_ID = :MSR_ID)");
    sql_->SetParamAsInteger("MSR_ID", aMSRid);
    OrderByName(*sql_, "MPT_DESCRIPTION");
    Retreive();
}

TyufMeasurementPitch* TyufDBMeasurementPitches::AddMeasurementPitch()
{
    TyufMeasurementPitch* pitch = AddObject();
    // Without an id of its own, each new pitch would share the initial -1. The provisional one
    // lets PitchByID tell unsaved pitches apart, but it must not be kept as a reference beyond the
    // save.
    pitch->SetMPTid(database_->GetNextValue("MEASUREMENT_PITCH"));
    return pitch;
}

TyufMeasurementPitch* TyufDBMeasurementPitches::PitchByID(std::int32_t aMPTid) const
{
    for (const auto& p : objects_)
        if (p->MPTid() == aMPTid)
            return p.get();
    return nullptr;
}

TyufMeasurementPitch* TyufDBMeasurementPitches::PitchByDescription(const QString& aDescription) const
{
    // Nothing here keeps descriptions unique; among equal ones the first in list order is
    // returned.
    for (const auto& p : objects_)
        if (TyufSqlDialect::SameName(p->Description(), aDescription))
            return p.get();
    return nullptr;
}

// ---------------------------------------------------------------- servers

void TyufMeasurementServer::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from MEASUREMENT_SERVER"); }

void TyufMeasurementServer::PrepareSave(TyufQuery& aSQL)
{
    PrepareOpen(aSQL);
    aSQL.Where("MSR_ID", FMSRid, true, true);
}

void TyufMeasurementServer::PrepareParams(TyufQuery& aSQL) { aSQL.Where("MSR_ID", FMSRid, true, true); }

void TyufMeasurementServer::Delete(TyufQuery& aSQL)
{
    // The links to pitches carry the server's MSR_ID, so they go before the server itself.
    DeleteWhere(aSQL, {"MEASUREMENT_SRV_PITCH", "MEASUREMENT_SERVER"}, "MSR_ID", FMSRid);
}

void TyufMeasurementServer::AfterInsert(TyufQuery& aSQL)
{
    // Unlike a pitch, a server has no id that is exempt: 0 is replaced by a drawn key as well.
    FMSRid = GetPrimaryKey(aSQL, "MSR_ID", "MEASUREMENT_SERVER");
}

void TyufMeasurementServer::DataSetToObject(TyufQuery& aSQL)
{
    FMSRid = aSQL.GetFieldAsInteger("MSR_ID");
    FDescription = aSQL.GetFieldAsString("MSR_DESCRIPTION");
    FIPAddress = aSQL.GetFieldAsString("MSR_IPADDRESS");
    FPortNumber = aSQL.GetFieldAsInteger("MSR_PORTNUMBER");
    FDefaultPitchID = aSQL.GetFieldAsInteger("MSR_DEFAULT_PITCH_ID");
}

void TyufMeasurementServer::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("MSR_ID", FMSRid);
    aSQL.SetFieldAsString("MSR_DESCRIPTION", FDescription);
    aSQL.SetFieldAsString("MSR_IPADDRESS", FIPAddress);
    aSQL.SetFieldAsInteger("MSR_PORTNUMBER", FPortNumber);
    aSQL.SetFieldAsIntegerReq("MSR_DEFAULT_PITCH_ID", FDefaultPitchID);
}

// Goes through ChangeField, so a new id marks the server modified; SetMPTid of a pitch is a plain
// store.
void TyufMeasurementServer::SetMSRid(std::int32_t v) { ChangeField(*this, FMSRid, v); }
void TyufMeasurementServer::SetDescription(const QString& v) { ChangeField(*this, FDescription, v); }
void TyufMeasurementServer::SetIPAddress(const QString& v) { ChangeField(*this, FIPAddress, v); }
void TyufMeasurementServer::SetPortNumber(std::int32_t v) { ChangeField(*this, FPortNumber, v); }
void TyufMeasurementServer::SetDefaultPitchID(std::int32_t v) { ChangeField(*this, FDefaultPitchID, v); }

void TyufDBMeasurementServers::GetAll()
{
    // Emptying the list destroys its servers, so pointers handed out earlier become invalid. It
    // happens before the query opens, and a failed load therefore leaves no old rows behind.
    FMeasurementServers.clear();
    // Declared ahead of the statement so that its destructor also runs when opening the query or
    // reading a row throws.
    TyufQueryCloser closer(*sql_);
    TyufMeasurementServer::PrepareOpen(*sql_);
    sql_->OrderBy("MSR_ID");
    OpenOrRaise(*sql_);
    for (sql_->First(); !sql_->Eof(); sql_->Next())
        AddMeasurementServer()->DataSetToObject(*sql_);
}

void TyufDBMeasurementServers::GetByUser(std::int32_t) { GetAll(); }

TyufMeasurementServer* TyufDBMeasurementServers::AddMeasurementServer()
{
    // The row carries the collection's database, which its insert draws the key from.
    FMeasurementServers.push_back(std::make_unique<TyufMeasurementServer>(database_));
    // The vector holds pointers, so its growth moves those and not the servers. A returned pointer
    // stays valid while more servers are added.
    return FMeasurementServers.back().get();
}

TyufMeasurementServer* TyufDBMeasurementServers::GetMSR(int i) const
{
    // The vector's own indexing does not check its range, so both ends are tested here. On an
    // empty list every index throws.
    if (i < 0 || i >= Count())
        throw std::out_of_range("Argument out of range");
    return FMeasurementServers[i].get();
}

void TyufDBMeasurementServers::DeleteByIndex(int i)
{
    // GetMSR rejects a bad index before anything is deleted. The table comes first, so if that
    // throws, the list still holds the server. After the erase later servers move down one place:
    // deleting index 1 puts the former index 2 there, so a loop that deletes several should run
    // from the end.
    TyufMeasurementServer* server = GetMSR(i);
    server->Delete(*sql_);
    FMeasurementServers.erase(FMeasurementServers.begin() + i);
}

TyufMeasurementServer* TyufDBMeasurementServers::ServerByID(std::int32_t aMSRid) const
{
    // Servers not yet saved hold -1, so a search for -1 returns the first of them.
    for (const auto& s : FMeasurementServers)
        if (s->MSRid() == aMSRid)
            return s.get();
    return nullptr;
}

TyufMeasurementServer* TyufDBMeasurementServers::ServerByIP(const QString& aIPAddress) const
{
    // The port plays no part: of two servers at one address with different ports, the first in the
    // list is returned.
    for (const auto& s : FMeasurementServers)
        if (s->IPAddress() == aIPAddress)
            return s.get();
    return nullptr;
}

} // namespace yuf
