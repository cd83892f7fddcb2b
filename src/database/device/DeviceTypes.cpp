/*
 * Loads, saves and looks up the filter settings of device kinds and the data sources that point to
 * them. Both row classes supply the statement, the key parameter and the field copies, while the
 * list classes run a select and then search the loaded objects in memory. A lookup therefore finds
 * nothing until the matching Get method has run. The link between the two is the DVTS_ID of a data
 * source, which callers follow themselves through SettingID.
 */
#include "database/device/DeviceTypes.h"

namespace yuf {

// ---------------------------------------------------------------- settings rows

void TyufdbDeviceTypeSetting::PrepareOpen(TyufQuery& aSQL)
{
    // Sets the text only. DVTS_ID still has to be bound, by PrepareSave or PrepareParams, before
    // the query is opened.
    aSQL.SetText("select * from DEVICE_TYPE_SETTINGS where DVTS_ID = :DVTS_ID");
}

void TyufdbDeviceTypeSetting::PrepareSave(TyufQuery& aSQL)
{
    PrepareOpen(aSQL);
    aSQL.SetParamAsInteger("DVTS_ID", FID);
}

void TyufdbDeviceTypeSetting::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsInteger("DVTS_ID", FID); }

void TyufdbDeviceTypeSetting::AfterInsert(TyufQuery& aSQL)
{
    // Only a row still at -1 takes the generated key; an id set beforehand with SetID is kept.
    if (FID == -1)
        FID = GetPrimaryKey(aSQL, "DVTS_ID", "DEVICE_TYPES_SETTINGS");
}

void TyufdbDeviceTypeSetting::Delete(TyufQuery& aSQL)
{
    aSQL.SetText("delete  from DEVICE_TYPE_SETTINGS where DVTS_ID = :DVTS_ID");
    aSQL.SetParamAsInteger("DVTS_ID", FID);
    aSQL.ExecSQL();
}

void TyufdbDeviceTypeSetting::DataSetToObject(TyufQuery& aSQL)
{
    FID = aSQL.GetFieldAsInteger("DVTS_ID");
    FDescription = aSQL.GetFieldAsString("DVTS_DESCRIPTION");
    FActive = aSQL.GetFieldAsBoolean("DVTS_ACTIVE");
    FSpeedFrameInterval = aSQL.GetFieldAsInteger("DVTS_SPEED_FRAME_INTERVAL");
    FPositionSensitivity = aSQL.GetFieldAsInteger("DVTS_POSITION_SENSITIVITY");
    FPositionAlgorithm = aSQL.GetFieldAsInteger("DVTS_POSITION_ALGORITHM");
    FUseSensorSpeed = aSQL.GetFieldAsBoolean("DVTS_USE_SENSOR_SPEED");
    FAccelFrameInterval = aSQL.GetFieldAsInteger("DVTS_ACCEL_FRAME_INTERVAL");
}

void TyufdbDeviceTypeSetting::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("DVTS_ID", FID);
    aSQL.SetFieldAsString("DVTS_DESCRIPTION", FDescription);
    aSQL.SetFieldAsBoolean("DVTS_ACTIVE", FActive);
    aSQL.SetFieldAsInteger("DVTS_SPEED_FRAME_INTERVAL", FSpeedFrameInterval);
    aSQL.SetFieldAsInteger("DVTS_POSITION_SENSITIVITY", FPositionSensitivity);
    aSQL.SetFieldAsInteger("DVTS_POSITION_ALGORITHM", FPositionAlgorithm);
    aSQL.SetFieldAsBoolean("DVTS_USE_SENSOR_SPEED", FUseSensorSpeed);
    aSQL.SetFieldAsInteger("DVTS_ACCEL_FRAME_INTERVAL", FAccelFrameInterval);
}

TyufPositionAlgorithm TyufdbDeviceTypeSetting::PositionAlgorithm() const
{
    // Checks the range before the cast, so a stored number outside the enum reads as posUnknown.
    // The field itself is unchanged: PositionAlgorithmValue still returns the raw number, and a
    // save writes it back.
    if (FPositionAlgorithm < posUnknown || FPositionAlgorithm > posWeightedSportVU)
        return posUnknown;
    return static_cast<TyufPositionAlgorithm>(FPositionAlgorithm);
}

void TyufdbDeviceTypeSettings::GetDeviceTypeSettings(bool aActiveOnly)
{
    sql_->SetText("select * from DEVICE_TYPE_SETTINGS");
    // With false the condition drops out, so inactive rows are listed too.
    sql_->Where("DVTS_ACTIVE", aActiveOnly);
    Retreive();
}

// The list keeps ownership; do not hold the pointer across a reload, which replaces the rows.
TyufdbDeviceTypeSetting* TyufdbDeviceTypeSettings::DeviceTypeSettingByID(std::int32_t anID)
{
    for (const auto& s : objects_)
        if (s->ID() == anID)
            return s.get();
    return nullptr;
}

// As the rows are loaded unordered, which id comes back is not fixed when several are active. The
// 0 matches the "none" value of SettingID.
std::int32_t TyufdbDeviceTypeSettings::FirstActiveID() const
{
    for (const auto& s : objects_)
        if (s->Active())
            return s->ID();
    return 0;
}

void TyufdbDeviceTypeSettings::DeleteByID(std::int32_t anID)
{
    if (TyufdbDeviceTypeSetting* s = DeviceTypeSettingByID(anID))
        Delete(s);
}

// ---------------------------------------------------------------- data sources

void TyufdbDeviceType::PrepareSave(TyufQuery& aSQL)
{
    aSQL.SetText("select * from DATA_SOURCE where DSC_ID = :DSC_ID");
    // The key is the data source value itself, set by the caller with SetID; this class has no
    // AfterInsert to fetch one.
    aSQL.SetParamAsInteger("DSC_ID", FID);
}

void TyufdbDeviceType::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsInteger("DSC_ID", FID); }

void TyufdbDeviceType::DataSetToObject(TyufQuery& aSQL)
{
    // Narrows to a signed byte before the enum cast, so a stored 255 reads as -1.
    FID = static_cast<TyufDataSource>(static_cast<std::int8_t>(aSQL.GetFieldAsInteger("DSC_ID")));
    FDescription = aSQL.GetFieldAsString("DSC_DESCRIPTION");
    FSettingID = aSQL.GetFieldAsInteger("DVTS_ID");
}

void TyufdbDeviceType::ObjectToDataSet(TyufQuery& aSQL)
{
    // DSC_ID is the key and NOT NULL: the unknown source 0 is stored as 0
    aSQL.SetFieldAsIntegerReq("DSC_ID", FID);
    aSQL.SetFieldAsString("DSC_DESCRIPTION", FDescription);
    aSQL.SetFieldAsInteger("DVTS_ID", FSettingID);
}

void TyufdbDeviceTypes::GetDeviceTypes()
{
    sql_->SetText("select * from DATA_SOURCE");
    Retreive();
}

TyufdbDeviceType* TyufdbDeviceTypes::DeviceTypeByID(TyufDataSource anID) const
{
    for (const auto& t : objects_)
        if (t->ID() == anID)
            return t.get();
    return nullptr;
}

} // namespace yuf
