/*
 * Maps the rows of AVAILABLE_TRANSPONDERS to objects and keeps a searchable list of them in
 * memory. GetAll fills the list, and the lookups scan only that list, so they see what was last
 * loaded or added and not later changes in the table. Setters alter the object alone; its values
 * reach the table when a save copies them through ObjectToDataSet. SaveATPMacAddress takes a
 * shorter path and updates the table directly, leaving the listed objects as they are. Both GetAll
 * and SaveATPMacAddress put their statement into the same sql_.
 */
#include "database/inventory/AvailableTransponders.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/Statements.h"

namespace yuf {

// ---------------------------------------------------------------- one inventory transponder

void TyufAvailableTransponder::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from AVAILABLE_TRANSPONDERS"); }

void TyufAvailableTransponder::OrderBy(TyufQuery& aSQL) { aSQL.AddLine("Order by ATP_DESCRIPTION"); }

// Selects without a key condition; PrepareParams adds the one on ATP_ID that narrows the statement
// to this row.
void TyufAvailableTransponder::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }

void TyufAvailableTransponder::PrepareParams(TyufQuery& aSQL) { aSQL.Where("ATP_ID", FATPid, true, true); }

void TyufAvailableTransponder::Delete(TyufQuery& aSQL)
{
    // Prepared rows refer to the inventory by ATP_ID, so they are removed before the transponder
    // they point at.
    DeleteWhere(aSQL, {"PREPARE_TRANSPONDER", "AVAILABLE_TRANSPONDERS"}, "ATP_ID", FATPid);
}

void TyufAvailableTransponder::AfterInsert(TyufQuery& aSQL)
{
    // The key is replaced without a test, so an ATPid set before the insert does not survive it.
    // Callers read ATPid again after saving.
    FATPid = GetPrimaryKey(aSQL, "ATP_ID", "AVAILABLE_TRANSPONDER");
}

void TyufAvailableTransponder::DataSetToObject(TyufQuery& aSQL)
{
    FATPid = aSQL.GetFieldAsInteger("ATP_ID");
    FSetId = aSQL.GetFieldAsInteger("ATP_SET_ID");
    FDescription = aSQL.GetFieldAsString("ATP_DESCRIPTION");
    FAntenna1ID = aSQL.GetFieldAsInteger("ATP_ANTENNA1_ID");
    FAntenna2ID = aSQL.GetFieldAsInteger("ATP_ANTENNA2_ID");
    FAntenna3ID = aSQL.GetFieldAsInteger("ATP_ANTENNA3_ID");
    FAntenna4ID = aSQL.GetFieldAsInteger("ATP_ANTENNA4_ID");
    FAntennasVisible = aSQL.GetFieldAsString("ATP_ANTENNAS_VISIBLE");
    FCombined = aSQL.GetFieldAsBoolean("ATP_COMBINED");
    FTPRole = aSQL.GetFieldAsInteger("ATP_ROLE");
    FForceHosand = aSQL.GetFieldAsBoolean("ATP_FORCE_HOSAND");
    FNMEAPort = aSQL.GetFieldAsInteger("ATP_NMEA_PORT");
    FNMEAIP = aSQL.GetFieldAsString("ATP_NMEA_IP");
    // Rows can hold lower case, since SaveATPMacAddress writes the address as given. Converting
    // here keeps the field in the form SetMACAddress compares against.
    FMACAddress = aSQL.GetFieldAsString("ATP_MAC_ADDRESS").toUpper();
    FASIDeviceID = aSQL.GetFieldAsInt64("ATP_ASI_DEVICE_ID");
    FASIDeviceName = aSQL.GetFieldAsString("ATP_ASI_DEVICE_NAME");
    FASISerialNumber = aSQL.GetFieldAsString("ATP_ASI_SERIAL_NUMBER");
    FASIDeviceType = aSQL.GetFieldAsString("ATP_ASI_DEVICE_TYPE");
    FASIFirmwareVersion = aSQL.GetFieldAsString("ATP_ASI_FIRMWARE_VERSION");
    FASIHardwareVersion = aSQL.GetFieldAsString("ATP_ASI_HARDWARE_VERSION");
    FASIBluetoothMacAddress = aSQL.GetFieldAsString("ATP_ASI_BLUETOOTH_MAC_ADDRESS");
    FASIBluetoothName = aSQL.GetFieldAsString("ATP_ASI_BLUETOOTH_NAME");
    FDataSource = aSQL.GetFieldAsInteger("DSC_ID");
    FDeviceTypeSetting = aSQL.GetFieldAsInteger("DVTS_ID");
    // The fields above were assigned directly and now equal the row, so a modified flag left from
    // earlier edits no longer applies.
    SetModified(false);
}

void TyufAvailableTransponder::ObjectToDataSet(TyufQuery& aSQL)
{
    // The columns here mirror those in DataSetToObject. A new column has to be added to both, or
    // its value is lost on saving or on loading.
    aSQL.SetFieldAsInteger("ATP_ID", FATPid);
    aSQL.SetFieldAsIntegerReq("ATP_SET_ID", FSetId);
    aSQL.SetFieldAsString("ATP_DESCRIPTION", FDescription);
    aSQL.SetFieldAsIntegerReq("ATP_ANTENNA1_ID", FAntenna1ID);
    aSQL.SetFieldAsIntegerReq("ATP_ANTENNA2_ID", FAntenna2ID);
    aSQL.SetFieldAsIntegerReq("ATP_ANTENNA3_ID", FAntenna3ID);
    aSQL.SetFieldAsIntegerReq("ATP_ANTENNA4_ID", FAntenna4ID);
    aSQL.SetFieldAsString("ATP_ANTENNAS_VISIBLE", FAntennasVisible);
    aSQL.SetFieldAsBoolean("ATP_COMBINED", FCombined);
    aSQL.SetFieldAsIntegerReq("ATP_ROLE", FTPRole);
    aSQL.SetFieldAsBoolean("ATP_FORCE_HOSAND", FForceHosand);
    aSQL.SetFieldAsInteger("ATP_NMEA_PORT", FNMEAPort);
    aSQL.SetFieldAsString("ATP_NMEA_IP", FNMEAIP);
    aSQL.SetFieldAsString("ATP_MAC_ADDRESS", FMACAddress);
    aSQL.SetFieldAsInt64("ATP_ASI_DEVICE_ID", FASIDeviceID);
    aSQL.SetFieldAsString("ATP_ASI_DEVICE_NAME", FASIDeviceName);
    aSQL.SetFieldAsString("ATP_ASI_SERIAL_NUMBER", FASISerialNumber);
    aSQL.SetFieldAsString("ATP_ASI_DEVICE_TYPE", FASIDeviceType);
    aSQL.SetFieldAsString("ATP_ASI_FIRMWARE_VERSION", FASIFirmwareVersion);
    aSQL.SetFieldAsString("ATP_ASI_HARDWARE_VERSION", FASIHardwareVersion);
    aSQL.SetFieldAsString("ATP_ASI_BLUETOOTH_MAC_ADDRESS", FASIBluetoothMacAddress);
    aSQL.SetFieldAsString("ATP_ASI_BLUETOOTH_NAME", FASIBluetoothName);
    aSQL.SetFieldAsInteger("DSC_ID", FDataSource);
    aSQL.SetFieldAsInteger("DVTS_ID", FDeviceTypeSetting);
}

// ChangeField gets the object along with the field so that it can mark the row modified. Code
// inside the class that assigns a field directly bypasses that mark.
void TyufAvailableTransponder::SetATPid(std::int32_t v) { ChangeField(*this, FATPid, v); }
void TyufAvailableTransponder::SetSetId(std::int32_t v) { ChangeField(*this, FSetId, v); }
void TyufAvailableTransponder::SetDescription(const QString& v) { ChangeField(*this, FDescription, v); }
void TyufAvailableTransponder::SetAntenna1ID(std::int32_t v) { ChangeField(*this, FAntenna1ID, v); }
void TyufAvailableTransponder::SetAntenna2ID(std::int32_t v) { ChangeField(*this, FAntenna2ID, v); }
void TyufAvailableTransponder::SetAntenna3ID(std::int32_t v) { ChangeField(*this, FAntenna3ID, v); }
void TyufAvailableTransponder::SetAntenna4ID(std::int32_t v) { ChangeField(*this, FAntenna4ID, v); }
void TyufAvailableTransponder::SetCombined(bool v) { ChangeField(*this, FCombined, v); }
void TyufAvailableTransponder::SetAntennasVisible(const QString& v) { ChangeField(*this, FAntennasVisible, v); }
void TyufAvailableTransponder::SetTPRole(std::int32_t v) { ChangeField(*this, FTPRole, v); }
void TyufAvailableTransponder::SetForceHosand(bool v) { ChangeField(*this, FForceHosand, v); }
void TyufAvailableTransponder::SetNMEAPort(std::int32_t v) { ChangeField(*this, FNMEAPort, v); }
void TyufAvailableTransponder::SetNMEAIP(const QString& v) { ChangeField(*this, FNMEAIP, v); }
// The conversion comes before the comparison: with "AB:01" held, setting "ab:01" compares equal
// and leaves the row unmodified.
void TyufAvailableTransponder::SetMACAddress(const QString& v) { ChangeField(*this, FMACAddress, v.toUpper()); }
void TyufAvailableTransponder::SetColor(std::int32_t v) { ChangeField(*this, FColor, v); }
void TyufAvailableTransponder::SetDataSource(std::int32_t v) { ChangeField(*this, FDataSource, v); }
void TyufAvailableTransponder::SetDeviceTypeSetting(std::int32_t v) { ChangeField(*this, FDeviceTypeSetting, v); }
void TyufAvailableTransponder::SetASIDeviceID(std::int64_t v) { ChangeField(*this, FASIDeviceID, v); }
void TyufAvailableTransponder::SetASIDeviceName(const QString& v) { ChangeField(*this, FASIDeviceName, v); }
void TyufAvailableTransponder::SetASISerialNumber(const QString& v) { ChangeField(*this, FASISerialNumber, v); }
void TyufAvailableTransponder::SetASIDeviceType(const QString& v) { ChangeField(*this, FASIDeviceType, v); }
void TyufAvailableTransponder::SetASIFirmwareVersion(const QString& v) { ChangeField(*this, FASIFirmwareVersion, v); }
void TyufAvailableTransponder::SetASIHardwareVersion(const QString& v) { ChangeField(*this, FASIHardwareVersion, v); }

bool TyufAvailableTransponder::HasAntenna(std::int32_t aAntennaID) const
{
    // An antenna id that was never set is 0, so asking for 0 finds an unused slot and not an
    // antenna.
    return FAntenna1ID == aAntennaID || FAntenna2ID == aAntennaID || FAntenna3ID == aAntennaID ||
           FAntenna4ID == aAntennaID;
}

// ---------------------------------------------------------------- the inventory

void TyufdbAvailableTransponders::GetAll()
{
    // PrepareOpen sets the whole statement text, so it has to run before the ordering is added.
    // Key order also settles which of several matching transponders a lookup returns after
    // loading: the one with the lowest ATP_ID.
    TyufAvailableTransponder::PrepareOpen(*sql_);
    sql_->OrderBy("ATP_ID");
    Retreive();
}

TyufAvailableTransponder* TyufdbAvailableTransponders::AddAvailableTP()
{
    TyufAvailableTransponder* atp = AddObject();
    // No setter has run on the new object yet, so it is marked by hand as differing from the
    // table.
    atp->SetModified(true);
    return atp;
}

namespace {
// The list keeps ownership of the object found. The returned pointer is good only until that
// object is deleted or the list is cleared or loaded again.
template <class List, class Pred>
TyufAvailableTransponder* firstOf(const List& list, Pred pred)
{
    for (const auto& atp : list)
        if (pred(*atp))
            return atp.get();
    return nullptr;
}
} // namespace

TyufAvailableTransponder* TyufdbAvailableTransponders::GetATPByID(std::int32_t aATPid) const
{
    // Added transponders keep ATPid 0 until they are saved, so a search for 0 returns the first of
    // those and cannot tell them apart.
    return firstOf(objects_, [&](const TyufAvailableTransponder& a) { return a.ATPid() == aATPid; });
}

TyufAvailableTransponder* TyufdbAvailableTransponders::GetATPByAntenna1ID(std::int32_t aAntennaID) const
{
    // Compares the first antenna id only. A transponder with 2101 and 2102 is found by 2101 but
    // not by 2102; HasAntenna tests all four.
    return firstOf(objects_, [&](const TyufAvailableTransponder& a) { return a.Antenna1ID() == aAntennaID; });
}

TyufAvailableTransponder* TyufdbAvailableTransponders::GetATPByDescription(const QString& aVestID) const
{
    return firstOf(objects_, [&](const TyufAvailableTransponder& a) { return a.Description() == aVestID; });
}

TyufAvailableTransponder* TyufdbAvailableTransponders::GetATPByASISerialNr(const QString& aSerial) const
{
    // Transponders without a serial number hold an empty one, so an empty aSerial matches the
    // first of them.
    return firstOf(objects_, [&](const TyufAvailableTransponder& a) { return a.ASISerialNumber() == aSerial; });
}

int TyufdbAvailableTransponders::ATPindexByTP(std::int32_t aTP, int aStart) const
{
    // To visit every transponder with the same number, pass the last result plus one. With first
    // antenna ids 2101, 2205 and 2117, searching for 21 from 0 gives index 0, from 1 gives 2,
    // because 2205 / 100 is 22, and from 3 gives -1. A negative start counts as 0.
    for (int i = aStart < 0 ? 0 : aStart; i < Count(); ++i)
        if (objects_[i]->AntennaTP() == aTP)
            return i;
    return -1;
}

void TyufdbAvailableTransponders::DeleteATPByID(std::int32_t aATPid)
{
    // The id is looked up in the list and not in the table, so a row that was not loaded stays
    // stored.
    if (TyufAvailableTransponder* atp = GetATPByID(aATPid))
        Delete(atp);
}

void TyufdbAvailableTransponders::SaveATPMacAddress(std::int32_t aATPid, const QString& aMACAddress)
{
    // Updates one column only, so unsaved edits in a listed object are neither written nor lost.
    // That object keeps its old address until the list is loaded again, and saving it before then
    // writes the old address back.
    sql_->SetText("update AVAILABLE_TRANSPONDERS set ATP_MAC_ADDRESS = :ATP_MAC_ADDRESS where ATP_ID = :ATP_ID");
    sql_->SetParamAsString("ATP_MAC_ADDRESS", aMACAddress);
    sql_->SetParamAsInteger("ATP_ID", aATPid);
    sql_->ExecSQL();
}

} // namespace yuf
