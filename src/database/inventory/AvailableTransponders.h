#pragma once
// The transponder inventory (table AVAILABLE_TRANSPONDERS): every physical transponder of the
// installation with its vest id (the description users see), the up to four antenna ids it sends
// under, whether those form one combined transponder, its role, NMEA address, MAC address,
// cloud-device data, data source and device-type setting. Prepared transponders refer to it by
// ATP_ID; the live server keeps its MAC addresses current.
//
//   TyufdbAvailableTransponders inventory(db);
//   inventory.GetAll();
//   if (auto* atp = inventory.GetATPByAntenna1ID(2101)) ... atp->AntennaTP() == 21 ...
//   auto* added = inventory.AddAvailableTP();   // stored (with a new key) by inventory.Save(added)

#include "shared/db/DBComponent.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufAvailableTransponder : public TyufDBComponent {
public:
    explicit TyufAvailableTransponder(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    static void OrderBy(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    // Takes the transponder out of every preparation, then out of the inventory.
    void Delete(TyufQuery& aSQL) override;
    void AfterInsert(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // Setters mark the row modified when the value changes.
    std::int32_t ATPid() const { return FATPid; }
    void SetATPid(std::int32_t v);
    std::int32_t SetId() const { return FSetId; }
    void SetSetId(std::int32_t v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    std::int32_t Antenna1ID() const { return FAntenna1ID; }
    void SetAntenna1ID(std::int32_t v);
    std::int32_t Antenna2ID() const { return FAntenna2ID; }
    void SetAntenna2ID(std::int32_t v);
    std::int32_t Antenna3ID() const { return FAntenna3ID; }
    void SetAntenna3ID(std::int32_t v);
    std::int32_t Antenna4ID() const { return FAntenna4ID; }
    void SetAntenna4ID(std::int32_t v);
    bool Combined() const { return FCombined; }
    void SetCombined(bool v);
    const QString& AntennasVisible() const { return FAntennasVisible; }
    void SetAntennasVisible(const QString& v);
    std::int32_t TPRole() const { return FTPRole; }
    void SetTPRole(std::int32_t v);
    bool ForceHosand() const { return FForceHosand; }
    void SetForceHosand(bool v);
    std::int32_t NMEAPort() const { return FNMEAPort; }
    void SetNMEAPort(std::int32_t v);
    const QString& NMEAIP() const { return FNMEAIP; }
    void SetNMEAIP(const QString& v);
    // Kept in upper case; a value equal but for case is no change.
    const QString& MACAddress() const { return FMACAddress; }
    void SetMACAddress(const QString& v);
    std::int32_t Color() const { return FColor; }  // not stored
    void SetColor(std::int32_t v);
    std::int32_t DataSource() const { return FDataSource; }
    void SetDataSource(std::int32_t v);
    std::int32_t DeviceTypeSetting() const { return FDeviceTypeSetting; }
    void SetDeviceTypeSetting(std::int32_t v);
    std::int64_t ASIDeviceID() const { return FASIDeviceID; }
    void SetASIDeviceID(std::int64_t v);
    const QString& ASIDeviceName() const { return FASIDeviceName; }
    void SetASIDeviceName(const QString& v);
    const QString& ASISerialNumber() const { return FASISerialNumber; }
    void SetASISerialNumber(const QString& v);
    const QString& ASIDeviceType() const { return FASIDeviceType; }
    void SetASIDeviceType(const QString& v);
    const QString& ASIFirmwareVersion() const { return FASIFirmwareVersion; }
    void SetASIFirmwareVersion(const QString& v);
    const QString& ASIHardwareVersion() const { return FASIHardwareVersion; }
    void SetASIHardwareVersion(const QString& v);
    // Plain stores (no modified flag); ASIOwner is not stored.
    bool ASIOwner() const { return FASIOwner; }
    void SetASIOwner(bool v) { FASIOwner = v; }
    const QString& ASIBluetoothMacAddress() const { return FASIBluetoothMacAddress; }
    void SetASIBluetoothMacAddress(const QString& v) { FASIBluetoothMacAddress = v; }
    const QString& ASIBluetoothName() const { return FASIBluetoothName; }
    void SetASIBluetoothName(const QString& v) { FASIBluetoothName = v; }

    // The transponder number of the first antenna id: the id divided by 100 (2101 -> 21).
    std::int32_t AntennaTP() const { return FAntenna1ID / 100; }
    // True when one of the four antenna ids is aAntennaID.
    bool HasAntenna(std::int32_t aAntennaID) const;

private:
    std::int32_t FTPRole = 0;
    std::int32_t FAntenna2ID = 0;
    std::int32_t FAntenna3ID = 0;
    std::int32_t FATPid = 0;
    QString FAntennasVisible;
    std::int32_t FAntenna1ID = 0;
    bool FForceHosand = false;
    std::int32_t FAntenna4ID = 0;
    bool FCombined = false;
    QString FDescription;
    std::int32_t FSetId = 0;
    std::int32_t FNMEAPort = 0;
    QString FNMEAIP;
    QString FMACAddress;
    std::int32_t FColor = 0;
    std::int64_t FASIDeviceID = 0;
    QString FASIDeviceName;
    QString FASISerialNumber;
    QString FASIDeviceType;
    QString FASIFirmwareVersion;
    std::int32_t FDataSource = 0;
    std::int32_t FDeviceTypeSetting = 0;
    QString FASIHardwareVersion;
    bool FASIOwner = false;
    QString FASIBluetoothMacAddress;
    QString FASIBluetoothName;
};

class TyufdbAvailableTransponders : public TyufGenericDatabaseObject<TyufAvailableTransponder> {
public:
    explicit TyufdbAvailableTransponders(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Replaces the list with the whole inventory, in key order.
    void GetAll();
    void Clear() { ClearList(); }
    // A new transponder (ATPid 0, modified) in the list; it gets its key when saved.
    TyufAvailableTransponder* AddAvailableTP();

    // The first listed transponder that matches; nullptr when none does. Vest ids and serial
    // numbers compare exactly.
    TyufAvailableTransponder* GetATPByID(std::int32_t aATPid) const;
    TyufAvailableTransponder* GetATPByAntenna1ID(std::int32_t aAntennaID) const;
    TyufAvailableTransponder* GetATPByDescription(const QString& aVestID) const;
    TyufAvailableTransponder* GetATPByASISerialNr(const QString& aSerial) const;
    // Index of the first listed transponder at or after aStart whose AntennaTP is aTP; -1 when none.
    int ATPindexByTP(std::int32_t aTP, int aStart) const;
    // Deletes the listed transponder with that id (and its prepared rows); nothing when none is listed.
    void DeleteATPByID(std::int32_t aATPid);
    // Stores the address as given for the row aATPid.
    void SaveATPMacAddress(std::int32_t aATPid, const QString& aMACAddress);
};

} // namespace yuf
