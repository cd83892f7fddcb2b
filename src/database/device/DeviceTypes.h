#pragma once
// Filter settings by kind of device (DEVICE_TYPE_SETTINGS: speed and acceleration frames,
// position algorithm and sensitivity, use of the device's own speed) and the data sources
// (DATA_SOURCE), each naming the settings row it uses by default.
//
//   TyufdbDeviceTypes sources(db);            sources.GetDeviceTypes();
//   TyufdbDeviceTypeSettings settings(db);    settings.GetDeviceTypeSettings(false);
//   if (auto* src = sources.DeviceTypeByID(dscZXY))
//       if (auto* s = settings.DeviceTypeSettingByID(src->SettingID())) ... s->SpeedFrameInterval() ...

#include "model/seams/DatabaseRows.h"
#include "shared/db/DBComponent.h"
#include "shared/types/Enums.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufdbDeviceTypeSetting : public TyufDBComponent, public IyufdbDeviceTypeSetting {
public:
    // A new row has the id -1 until it is saved.
    explicit TyufdbDeviceTypeSetting(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void AfterInsert(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    std::int32_t SpeedFrameInterval() const override { return FSpeedFrameInterval; }
    void SetSpeedFrameInterval(std::int32_t v) { FSpeedFrameInterval = v; }
    std::int32_t PositionSensitivity() const override { return FPositionSensitivity; }
    void SetPositionSensitivity(std::int32_t v) { FPositionSensitivity = v; }
    TyufPositionAlgorithm PositionAlgorithm() const override;
    std::int32_t PositionAlgorithmValue() const { return FPositionAlgorithm; }
    void SetPositionAlgorithm(std::int32_t v) { FPositionAlgorithm = v; }
    bool UseSensorSpeed() const override { return FUseSensorSpeed; }
    void SetUseSensorSpeed(bool v) { FUseSensorSpeed = v; }
    std::int32_t AccelFrameInterval() const override { return FAccelFrameInterval; }
    void SetAccelFrameInterval(std::int32_t v) { FAccelFrameInterval = v; }

private:
    std::int32_t FID = -1;
    QString FDescription;
    bool FActive = false;
    std::int32_t FSpeedFrameInterval = 0;
    std::int32_t FPositionSensitivity = 0;
    std::int32_t FPositionAlgorithm = 0;
    bool FUseSensorSpeed = false;
    std::int32_t FAccelFrameInterval = 0;
};

class TyufdbDeviceTypeSettings : public TyufGenericDatabaseObject<TyufdbDeviceTypeSetting>,
                                 public IyufdbDeviceTypeSettings {
public:
    explicit TyufdbDeviceTypeSettings(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Replaces the list with the stored rows (the active ones only when asked), unordered.
    void GetDeviceTypeSettings(bool aActiveOnly);
    // The first listed row with that id (also -1, a row never saved), else nullptr.
    TyufdbDeviceTypeSetting* DeviceTypeSettingByID(std::int32_t anID) override;
    // The id of the first listed active row; 0 when none is active.
    std::int32_t FirstActiveID() const;
    // Deletes the listed row with that id from the table and the list; nothing when not listed.
    void DeleteByID(std::int32_t anID);
};

// One data source with the settings row it uses by default (0: none).
class TyufdbDeviceType : public TyufDBComponent {
public:
    explicit TyufdbDeviceType(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t SettingID() const { return FSettingID; }
    void SetSettingID(std::int32_t v) { FSettingID = v; }
    TyufDataSource ID() const { return FID; }
    void SetID(TyufDataSource v) { FID = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }

private:
    std::int32_t FSettingID = 0;
    TyufDataSource FID = dscUnknown;
    QString FDescription;
};

class TyufdbDeviceTypes : public TyufGenericDatabaseObject<TyufdbDeviceType> {
public:
    explicit TyufdbDeviceTypes(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Replaces the list with every data source, unordered.
    void GetDeviceTypes();
    // The first listed data source of that value, else nullptr.
    TyufdbDeviceType* DeviceTypeByID(TyufDataSource anID) const;
};

} // namespace yuf
