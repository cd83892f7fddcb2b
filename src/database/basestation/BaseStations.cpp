/*
 * Keeps the base stations of a pitch and their daily status in the database. GetBS fills the list,
 * AddBS finds or appends a station in memory, SetState records the day's level, and SaveAll writes
 * the lot. Each station owns one status object that shares its id, so SetBSid passes the key on,
 * and the station row is posted before its status row.
 */
#include "database/basestation/BaseStations.h"

#include "database/dialect/Statements.h"

#include <cmath>

namespace yuf {

// Drops the time of day: 45000.25 and 45000.75 both give 45000, which is what makes two readings
// of one day share a BS_VALUES row.
std::int32_t BaseStationDay(TDateTime aDate) { return static_cast<std::int32_t>(std::trunc(aDate)); }

// ---------------------------------------------------------------- the day status

void TyufBaseStationStatus::PrepareSave(TyufQuery& aSQL)
{
    aSQL.SetText("select * from BS_VALUES where BS_ID = :BS_ID and BSV_ID =:BSV_ID");
}

void TyufBaseStationStatus::PrepareParams(TyufQuery& aSQL)
{
    aSQL.SetParamAsInteger("BS_ID", FBSid);
    aSQL.SetParamAsInteger("BSV_ID", BaseStationDay(FDate));
}

void TyufBaseStationStatus::DataSetToObject(TyufQuery& aSQL)
{
    FBSid = aSQL.GetFieldAsInteger("BS_ID");
    // The day number in BSV_ID is not read back, because it can be derived from this date again.
    FDate = aSQL.GetFieldAsDateTime("BSV_DATE");
    FDBValue = aSQL.GetFieldAsInteger("BSV_DBVALUE");
    FFailed = aSQL.GetFieldAsBoolean("BSV_FAILED");
}

void TyufBaseStationStatus::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("BS_ID", FBSid);
    aSQL.SetFieldAsInteger("BSV_ID", BaseStationDay(FDate));
    aSQL.SetFieldAsDateTime("BSV_DATE", FDate);
    aSQL.SetFieldAsInteger("BSV_DBVALUE", FDBValue);
    aSQL.SetFieldAsBoolean("BSV_FAILED", FFailed);
}

// ---------------------------------------------------------------- one station

TyufBaseStation::TyufBaseStation(TyufDatabase* aDatabase)
    : TyufDBComponent(aDatabase), FState(std::make_unique<TyufBaseStationStatus>(aDatabase))
{
}

TyufBaseStation::~TyufBaseStation() = default;

void TyufBaseStation::SetBSid(std::int32_t v)
{
    FBSid = v;
    // The status row is keyed by station, so it must follow when a new station receives its key.
    FState->SetBSid(v);
}

void TyufBaseStation::AfterInsert(TyufQuery& aSQL) { SetBSid(GetPrimaryKey(aSQL, "BS_ID", "BASESTATIONS")); }

void TyufBaseStation::DataSetToObject(TyufQuery& aSQL)
{
    // Going through the setter gives the status its station id as well; the status values
    // themselves are not loaded here.
    SetBSid(aSQL.GetFieldAsInteger("BS_ID"));
    FPitchID = aSQL.GetFieldAsInteger("MPT_ID");
    FHUBid = aSQL.GetFieldAsInteger("BS_HUB_ID");
    FPortID = aSQL.GetFieldAsInteger("BS_PORT_ID");
    FXinMM = aSQL.GetFieldAsInteger("BS_X_IN_MM");
    FYinMM = aSQL.GetFieldAsInteger("BS_Y_IN_MM");
    FZinMM = aSQL.GetFieldAsInteger("BS_Z_IN_MM");
    FNormValue = aSQL.GetFieldAsInteger("BS_NORM_VALUE");
    FNormDate = aSQL.GetFieldAsDateTime("BS_NORM_DATE");
    FIPAddress = aSQL.GetFieldAsString("BS_IP_ADDRESS");
}

void TyufBaseStation::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("BS_ID", FBSid);
    aSQL.SetFieldAsInteger("MPT_ID", FPitchID);
    aSQL.SetFieldAsInteger("BS_HUB_ID", FHUBid);
    aSQL.SetFieldAsInteger("BS_PORT_ID", FPortID);
    aSQL.SetFieldAsInteger("BS_X_IN_MM", FXinMM);
    aSQL.SetFieldAsInteger("BS_Y_IN_MM", FYinMM);
    aSQL.SetFieldAsInteger("BS_Z_IN_MM", FZinMM);
    aSQL.SetFieldAsInteger("BS_NORM_VALUE", FNormValue);
    aSQL.SetFieldAsDateTime("BS_NORM_DATE", FNormDate);
    aSQL.SetFieldAsString("BS_IP_ADDRESS", FIPAddress);
}

void TyufBaseStation::SetState(TDateTime aDate, std::int32_t aDBValue, bool aFailed)
{
    FState->SetDate(aDate);
    FState->SetDBValue(aDBValue);
    FState->SetFailed(aFailed);
    // The norm is taken once, as the date then blocks further changes. A new station with norm 0
    // that reports 42 gets norm 42; a later 50 changes the day status only. A level of 0 or less
    // does not replace a norm of 0.
    if (FNormDate == 0 && FNormValue < aDBValue) {
        FNormValue = aDBValue;
        FNormDate = aDate;
    }
}

// ---------------------------------------------------------------- the stations of a pitch

void TyufDBBaseStation::GetBS(std::int32_t aPitchID)
{
    sql_->SetText("Select * from BASESTATIONS where MPT_ID = :MPT_ID");
    sql_->SetParamAsInteger("MPT_ID", aPitchID);
    Retreive();
}

TyufBaseStation* TyufDBBaseStation::AddBS(std::int32_t aPitchID, std::int32_t aHubID, std::int32_t aPortID,
                                          const QString& aIPAddress, std::int32_t aX, std::int32_t aY, std::int32_t aZ)
{
    TyufBaseStation* bs = nullptr;
    // Hub and port identify a station within its pitch, so calling twice with the same three
    // values updates one entry instead of adding a second.
    for (const auto& s : objects_)
        if (s->PitchID() == aPitchID && s->HUBid() == aHubID && s->PortID() == aPortID) {
            bs = s.get();
            break;
        }
    if (!bs) {
        bs = AddObject();
        bs->SetPitchID(aPitchID);
        bs->SetHUBid(aHubID);
        bs->SetPortID(aPortID);
    }
    bs->SetIPAddress(aIPAddress);
    bs->SetXinMM(aX);
    bs->SetYinMM(aY);
    bs->SetZinMM(aZ);
    return bs;
}

void TyufDBBaseStation::SaveAll(std::int32_t aPitchID)
{
    TyufQuery& q = *sql_;
    q.SetText("select * from BASESTATIONS where MPT_ID = :MPT_ID");
    q.SetParamAsInteger("MPT_ID", aPitchID);
    TyufQueryCloser closer(q);
    OpenOrRaise(q);
    TyufDBBaseStationStatus states(database_);
    for (const auto& bs : objects_) {
        // Id 0 marks a new station. Rows are looked up among those of aPitchID, so the listed
        // stations should belong to that pitch: an id not found there is inserted under a new key.
        const bool found = bs->BSid() != 0 && q.Locate({QStringLiteral("BS_ID")}, {bs->BSid()});
        try {
            if (found) {
                bs->ObjectToDataSet(q);
            } else {
                q.Append();
                // Fetches the key before the fields are copied, since ObjectToDataSet writes it to
                // BS_ID.
                bs->AfterInsert(q);
                bs->ObjectToDataSet(q);
            }
            q.Post();
        } catch (...) {
            // Drops the half-filled row before passing the error on. Stations posted earlier in
            // the loop are not undone here, and the remaining ones are not written.
            q.Cancel();
            throw;
        }
        if (bs->State().Date() != 0)  // a station without a status of the day has no row to write
            states.Save(&bs->State());
    }
}

} // namespace yuf
