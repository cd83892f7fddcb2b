/*
 * Maps prepared transponders and whole preparations between database rows and objects, and looks
 * after the lists a preparation holds in memory. For saving, PrepareSave sets the statement text
 * and PrepareParams then ties it to the object's own key, so the text has to be in place first.
 * DataSetToObject writes the fields directly, while most setters compare first and mark the row
 * modified. The preparation owns its transponders; lookups hand out plain pointers that last only
 * as long as the row stays listed. Adding, clearing and measuring transponders share one counter,
 * FNextTransponderID, which supplies the number of the next new one.
 */
#include "database/prepare/PrepareRows.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/Statements.h"

#include <map>
#include <stdexcept>

namespace yuf {

namespace {

// Returns a borrowed pointer: the list's smart pointer keeps ownership, so the caller must not
// delete it. Both ends are checked because operator[] on a vector does no checking of its own.
template <class L>
auto* atIndex(const L& list, int i)
{
    if (i < 0 || i >= int(list.size()))
        throw std::out_of_range("Argument out of range");
    return list[i].get();
}

} // namespace

// ---------------------------------------------------------------- prepared transponders

void TyufPrepareTransponder::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from PREPARE_TRANSPONDER "); }

void TyufPrepareTransponder::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }

// Narrows the plain select to one row by preparation and inventory id. The transponder number
// TP_ID is not part of the key, so renumbering a transponder still finds the same row, while a
// changed ATP_ID looks for a different one.
void TyufPrepareTransponder::PrepareParams(TyufQuery& aSQL)
{
    aSQL.Where("PRC_ID", FPrcID, true, true);
    aSQL.Where("ATP_ID", FATPid, true, true);
}

void TyufPrepareTransponder::Delete(TyufQuery& aSQL)
{
    // Uses the same two-column key as PrepareParams; keep both in step if the key ever changes.
    aSQL.SetText("delete from PREPARE_TRANSPONDER where PRC_ID=:PRC_ID and ATP_ID = :ATP_ID");
    aSQL.SetParamAsInteger("PRC_ID", FPrcID);
    aSQL.SetParamAsInteger("ATP_ID", FATPid);
    aSQL.ExecSQL();
}

void TyufPrepareTransponder::DataSetToObject(TyufQuery& aSQL)
{
    FPrcID = aSQL.GetFieldAsInteger("PRC_ID");
    FTpID = aSQL.GetFieldAsInteger("TP_ID");
    FPlrId = aSQL.GetFieldAsInteger("PLR_ID");
    FAthleteName = aSQL.GetFieldAsString("PRC_ATHLETE_NAME");
    FTeamID = aSQL.GetFieldAsInteger("TEAM_ID");
    FATPid = aSQL.GetFieldAsInteger("ATP_ID");
    FVisibleTo = aSQL.GetFieldAsString("PRC_VISIBLE_TO");
    FEnabled = aSQL.GetFieldAsBoolean("PRC_ENABLED");
    FShortcutChar = aSQL.GetFieldAsString("PRC_SHORTCUT_CHAR");
    // One column stands for the whole inventory group, so a query that returns ATP_DESCRIPTION is
    // expected to return the other columns of this block too. Without it these fields keep the
    // values they already had; they are not reset.
    if (aSQL.FieldExists("ATP_DESCRIPTION")) {
        FVestID = aSQL.GetFieldAsString("ATP_DESCRIPTION");
        FTPRole = aSQL.GetFieldAsInteger("ATP_ROLE");
        FAntenna1ID = aSQL.GetFieldAsInteger("ATP_ANTENNA1_ID");
        FAntenna2ID = aSQL.GetFieldAsInteger("ATP_ANTENNA2_ID");
        FAntenna3ID = aSQL.GetFieldAsInteger("ATP_ANTENNA3_ID");
        FAntenna4ID = aSQL.GetFieldAsInteger("ATP_ANTENNA4_ID");
        FCombined = aSQL.GetFieldAsBoolean("ATP_COMBINED");
        FNMEAPort = aSQL.GetFieldAsInteger("ATP_NMEA_PORT");
        FNMEAIP = aSQL.GetFieldAsString("ATP_NMEA_IP");
        FMACAddress = aSQL.GetFieldAsString("ATP_MAC_ADDRESS");
        FASIDeviceID = aSQL.GetFieldAsInt64("ATP_ASI_DEVICE_ID");
        FASIDeviceName = aSQL.GetFieldAsString("ATP_ASI_DEVICE_NAME");
        FASISerialNumber = aSQL.GetFieldAsString("ATP_ASI_SERIAL_NUMBER");
        FASIDeviceType = aSQL.GetFieldAsString("ATP_ASI_DEVICE_TYPE");
        FASIFirmwareVersion = aSQL.GetFieldAsString("ATP_ASI_FIRMWARE_VERSION");
        FDataSource = aSQL.GetFieldAsInteger("DSC_ID");
        FDeviceTypeSetting = aSQL.GetFieldAsInteger("DVTS_ID");
    }
    // The athlete values are tested apart from the inventory ones, so a result may hold either
    // group without the other.
    if (aSQL.FieldExists("PLR_MAX_HEARTBEAT")) {
        FMaxHB = aSQL.GetFieldAsInteger("PLR_MAX_HEARTBEAT");
        FShirtNumber = aSQL.GetFieldAsInteger("PLR_SHIRTNUMBER");
    }
}

void TyufPrepareTransponder::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("PRC_ID", FPrcID);
    aSQL.SetFieldAsIntegerReq("ATP_ID", FATPid);
    aSQL.SetFieldAsIntegerReq("TP_ID", FTpID);
    aSQL.SetFieldAsInteger("PLR_ID", FPlrId);
    aSQL.SetFieldAsString("PRC_ATHLETE_NAME", FAthleteName);
    aSQL.SetFieldAsInteger("TEAM_ID", FTeamID);
    aSQL.SetFieldAsString("PRC_VISIBLE_TO", FVisibleTo);
    aSQL.SetFieldAsBoolean("PRC_ENABLED", FEnabled);
    aSQL.SetFieldAsString("PRC_SHORTCUT_CHAR", FShortcutChar);
}

void TyufPrepareTransponder::SetPrcID(std::int32_t v) { ChangeField(*this, FPrcID, v); }
void TyufPrepareTransponder::SetTPid(std::int32_t v) { ChangeField(*this, FTpID, v); }
void TyufPrepareTransponder::SetPlrId(std::int32_t v) { ChangeField(*this, FPlrId, v); }
void TyufPrepareTransponder::SetAthleteName(const QString& v) { ChangeField(*this, FAthleteName, v); }
void TyufPrepareTransponder::SetMaxHB(std::int32_t v) { ChangeField(*this, FMaxHB, v); }
void TyufPrepareTransponder::SetTeamID(std::int32_t v) { ChangeField(*this, FTeamID, v); }
void TyufPrepareTransponder::SetVisibleTo(const QString& v) { ChangeField(*this, FVisibleTo, v); }
void TyufPrepareTransponder::SetATPid(std::int32_t v) { ChangeField(*this, FATPid, v); }
void TyufPrepareTransponder::SetEnabled(bool v) { ChangeField(*this, FEnabled, v); }
void TyufPrepareTransponder::SetShortcutChar(const QString& v) { ChangeField(*this, FShortcutChar, v); }

// An unused antenna slot holds 0 by default, so asking for 0 is true for a transponder with a free
// slot. TransponderByAntenna therefore turns 0 away before it calls this.
bool TyufPrepareTransponder::HasAntenna(std::int32_t aAntennaID) const
{
    return FAntenna1ID == aAntennaID || FAntenna2ID == aAntennaID || FAntenna3ID == aAntennaID ||
           FAntenna4ID == aAntennaID;
}

// ---------------------------------------------------------------- the preparation

TyufPrepareRecording::~TyufPrepareRecording()
{
    FRoamingPitches.clear();
    FExercises.clear();
    FCameras.clear();
    FSections.clear();
    FAgilityTests.clear();
    FTransponders.clear();
}

void TyufPrepareRecording::PrepareOpen(TyufQuery& aSQL)
{
    aSQL.SetText("select * from PREPARE_RECORDING where PRC_ID = :PRC_ID");
    // 0 is the key of a preparation that has not been stored yet, the same meaning AfterInsert
    // gives it. PrepareParams replaces it with the object's own key.
    aSQL.SetParamAsInteger("PRC_ID", 0);
}

void TyufPrepareRecording::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }

void TyufPrepareRecording::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsInteger("PRC_ID", FPrcID); }

void TyufPrepareRecording::Delete(TyufQuery& aSQL)
{
    // The preparation's own table stands last, after the tables whose rows carry its key. A new
    // child table belongs in front of it.
    DeleteWhere(aSQL,
                {"PREPARE_EXERCISES", "PREPARE_AGILITY", "PREPARE_TEAM", "PREPARE_TRANSPONDER", "PREPARE_CAMERA",
                 "PREPARE_SECTION", "PREPARE_RECORDING"},
                "PRC_ID", FPrcID);
}

void TyufPrepareRecording::AfterInsert(TyufQuery& aSQL)
{
    // Assigned directly because SetPrcID would also give the key to transponders that already
    // carry another one.
    FPrcID = GetPrimaryKey(aSQL, "PRC_ID", "PREPARE_RECORDING");
    // Only children with key 0 are adopted: with a new key of 12, a child at 0 becomes 12 and a
    // child at 7 stays at 7. The lambda is generic because each list holds a different row type.
    auto adopt = [this](auto& list) {
        for (auto& child : list)
            if (child->PrcID() == 0)
                child->SetPrcID(FPrcID);
    };
    adopt(FTransponders);
    adopt(FAgilityTests);
    adopt(FCameras);
    adopt(FSections);
    adopt(FExercises);
}

void TyufPrepareRecording::DataSetToObject(TyufQuery& aSQL)
{
    FPrcID = aSQL.GetFieldAsInteger("PRC_ID");
    FIsDefault = aSQL.GetFieldAsBoolean("PRC_DEFAULT");
    FExpectDate = aSQL.GetFieldAsDateTime("PRC_DATE");
    FDescription = aSQL.GetFieldAsString("PRC_DESCRIPTION");
    FDatasetType = aSQL.GetFieldAsInteger("DT_ID");
    FActive = aSQL.GetFieldAsBoolean("PRC_ACTIVE");
    FPitchID = aSQL.GetFieldAsInteger("MPT_ID");
    FFieldName = aSQL.GetFieldAsString("PRC_FIELDNAME");
    FAnalyzeDefID = aSQL.GetFieldAsInteger("ANL_ID");
    const QString roaming = aSQL.GetFieldAsString("PRC_ROAMING_PITCH_IDS");
    // Splitting an empty text would give a list with one empty item, and RoamingPitchCount would
    // report 1 for no pitches. "4;9" gives two items.
    FRoamingPitches = roaming.isEmpty() ? QStringList() : roaming.split(';');
    FStoreLivePositions = aSQL.GetFieldAsBoolean("PRC_STORE_LIVE_POSITIONS");
    FLiveVideoCompilation = aSQL.GetFieldAsBoolean("PRC_LIVE_VIDEO_COMPILATION");
    FDataSource = aSQL.GetFieldAsInteger("DSC_ID");
}

void TyufPrepareRecording::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("PRC_ID", FPrcID);
    aSQL.SetFieldAsBoolean("PRC_DEFAULT", FIsDefault);
    aSQL.SetFieldAsDateTime("PRC_DATE", FExpectDate);
    aSQL.SetFieldAsString("PRC_DESCRIPTION", FDescription);
    aSQL.SetFieldAsIntegerReq("DT_ID", FDatasetType);
    aSQL.SetFieldAsBoolean("PRC_ACTIVE", FActive);
    aSQL.SetFieldAsIntegerReq("MPT_ID", FPitchID);
    aSQL.SetFieldAsString("PRC_FIELDNAME", FFieldName);
    // Written in the joined form that DataSetToObject splits again. The antenna flag and the next
    // transponder number are not stored.
    aSQL.SetFieldAsString("PRC_ROAMING_PITCH_IDS", RoamingPitches());
    aSQL.SetFieldAsBoolean("PRC_STORE_LIVE_POSITIONS", FStoreLivePositions);
    aSQL.SetFieldAsBoolean("PRC_LIVE_VIDEO_COMPILATION", FLiveVideoCompilation);
    aSQL.SetFieldAsInteger("DSC_ID", FDataSource);
    aSQL.SetFieldAsInteger("ANL_ID", FAnalyzeDefID);
}

void TyufPrepareRecording::SetPrcID(std::int32_t v)
{
    // With an unchanged key the transponders are not visited either, even if one of them carries a
    // different key.
    if (FPrcID == v)
        return;
    FPrcID = v;
    // Only transponders follow a changed key here. The rows of the other lists keep theirs.
    for (auto& tp : FTransponders)
        tp->SetPrcID(v);
    SetModified(true);
}

void TyufPrepareRecording::SetDescription(const QString& v) { ChangeField(*this, FDescription, v); }
void TyufPrepareRecording::SetActive(bool v) { ChangeField(*this, FActive, v); }
void TyufPrepareRecording::SetDatasetType(std::int32_t v) { ChangeField(*this, FDatasetType, v); }
void TyufPrepareRecording::SetDataSource(std::int32_t v) { ChangeField(*this, FDataSource, v); }
void TyufPrepareRecording::SetAnalyzeDefID(std::int32_t v) { ChangeField(*this, FAnalyzeDefID, v); }
void TyufPrepareRecording::SetStoreLivePositions(bool v) { ChangeField(*this, FStoreLivePositions, v); }
void TyufPrepareRecording::SetLiveVideoCompilation(bool v) { ChangeField(*this, FLiveVideoCompilation, v); }
void TyufPrepareRecording::SetExpectDate(double v) { ChangeFloat(*this, FExpectDate, v); }
void TyufPrepareRecording::SetIsDefault(bool v) { ChangeField(*this, FIsDefault, v); }
void TyufPrepareRecording::SetPitchID(std::int32_t v) { ChangeField(*this, FPitchID, v); }
void TyufPrepareRecording::SetFieldName(const QString& v) { ChangeField(*this, FFieldName, v); }

TyufPrepareTransponder* TyufPrepareRecording::GetTransponder(int i) const { return atIndex(FTransponders, i); }

TyufPrepareTransponder* TyufPrepareRecording::AddTranponder(std::int32_t aTpID)
{
    // -1 asks for a new transponder outright, so the lookup is skipped.
    if (aTpID != -1) {
        if (TyufPrepareTransponder* tp = TransponderByID(aTpID)) {
            // Keeps the counter ahead of the number just found: with the counter at 1 and
            // transponder 5 listed, asking for 5 moves it to 6.
            if (aTpID >= FNextTransponderID)
                FNextTransponderID = aTpID + 1;
            return tp;
        }
    }
    // Numbers set from outside or loaded may lie ahead of the counter, so taken ones are stepped
    // over. With 1, 2 and 4 listed and the counter at 1, the new transponder gets 3.
    while (TransponderByID(FNextTransponderID))
        ++FNextTransponderID;
    auto tp = std::make_unique<TyufPrepareTransponder>(Database());
    tp->SetPrcID(FPrcID);
    // The new row takes the counter's value, not aTpID, so a caller that asked for an unlisted
    // number must read TPid() from the result.
    tp->SetTPid(FNextTransponderID++);
    FTransponders.push_back(std::move(tp));
    // The local pointer is empty after the move, so the row is fetched from the list. Its address
    // stays valid when the vector grows, since only the owning pointers are relocated.
    return FTransponders.back().get();
}

TyufPrepareTransponder* TyufPrepareRecording::TransponderByID(std::int32_t aTpID) const
{
    for (const auto& tp : FTransponders)
        if (tp->TPid() == aTpID)
            return tp.get();
    return nullptr;
}

TyufPrepareTransponder* TyufPrepareRecording::TransponderByAntenna(std::uint16_t aAntennaID) const
{
    // 0 marks an empty antenna slot and would otherwise match the first transponder with a free
    // one.
    if (aAntennaID == 0)
        return nullptr;
    for (const auto& tp : FTransponders)
        if (tp->HasAntenna(aAntennaID))
            return tp.get();
    return nullptr;
}

// An empty id is compared like any other and finds the first transponder that has no vest id, for
// instance one loaded without its inventory columns.
TyufPrepareTransponder* TyufPrepareRecording::TransponderByVest(const QString& aVestID) const
{
    for (const auto& tp : FTransponders)
        if (tp->VestID() == aVestID)
            return tp.get();
    return nullptr;
}

// Numbering starts again at 1 along with the empty list. Pointers obtained earlier from the list
// are invalid afterwards.
void TyufPrepareRecording::ClearTransponders()
{
    FTransponders.clear();
    FAntennaIDsReceived = false;
    FNextTransponderID = 1;
}

// Not a pure query: it also resets the counter, which can move down as well as up. Numbers 2, 7
// and 5 return 7 and set the counter to 8; an empty list returns 0 and sets it to 1.
std::int32_t TyufPrepareRecording::GetMaxTransponderID()
{
    std::int32_t largest = 0;
    for (const auto& tp : FTransponders)
        if (tp->TPid() > largest)
            largest = tp->TPid();
    FNextTransponderID = largest + 1;
    return largest;
}

std::int32_t TyufPrepareRecording::GetTeamID() const
{
    std::vector<std::int32_t> order;  // teams in the order of their first appearance
    std::map<std::int32_t, int> counts;
    for (const auto& tp : FTransponders) {
        // The map creates a missing count as 0, so the old value is 0 exactly once per team, and
        // that is when the team joins the order. The map alone would sort teams by id and lose who
        // came first.
        if (counts[tp->TeamID()]++ == 0)
            order.push_back(tp->TeamID());
    }
    if (order.empty())
        return 0;
    std::int32_t leader = order.front();
    int best = counts[leader];
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int n = counts[order[i]];
        // The margin is measured against the current leader, so order matters. If the first team
        // has 4 transponders, a later one with 6 does not replace it but one with 7 does. With
        // counts 1, 4 and 6 in that order, the second team takes the lead and keeps it, because 6
        // is not above 4 + 2.
        if (n > best + 2) {
            leader = order[i];
            best = n;
        }
    }
    return leader;
}

void TyufPrepareRecording::SetRoamingPitches(const QString& v)
{
    // Compares the joined text, so the same pitches in another order count as a change.
    if (v == RoamingPitches())
        return;
    FRoamingPitches = v.isEmpty() ? QStringList() : v.split(';');
    SetModified(true);
}

std::int32_t TyufPrepareRecording::RoamingPitch(int i) const
{
    if (i < 0 || i >= int(FRoamingPitches.size()))
        throw std::out_of_range("List index out of bounds");
    bool ok = false;
    const int id = FRoamingPitches[i].toInt(&ok);
    // An item that is not a number reads as 0, so "4;x" gives 4 and then 0, while a bad index
    // throws.
    return ok ? id : 0;
}

// Returns the index of the appended item, which RoamingPitch accepts. A pitch already listed is
// added again.
int TyufPrepareRecording::RoamingPitchAdd(std::int32_t aMPTid)
{
    FRoamingPitches << QString::number(aMPTid);
    return int(FRoamingPitches.size()) - 1;
}

// Compares text, not numbers: an item written "07" is not found for 7, although RoamingPitch reads
// it as 7. Gives the first match, or -1 when there is none.
int TyufPrepareRecording::RoamingPitchIndexOf(std::int32_t aMPTid) const
{
    return int(FRoamingPitches.indexOf(QString::number(aMPTid)));
}

} // namespace yuf
