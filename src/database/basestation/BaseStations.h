#pragma once
// The base stations of a hub measurement system per measurement pitch (table BASESTATIONS, key
// BS_ID from the sequence "BASESTATIONS"): hub and port, address, position in mm and the norm
// signal level with the date it was taken; and each station's status per day (BS_VALUES, one row
// per station and day: the day's level in dB and whether the station failed).
//
// The hub driver uses a fresh table for each load or save, on its own thread's database:
//
//   TyufDBBaseStation stations(db);
//   stations.GetBS(pitchID);
//   TyufBaseStation* bs = stations.AddBS(pitchID, hub, port, ip, x, y, z);
//   bs->SetState(now, 42, false);
//   stations.SaveAll(pitchID);   // the stations, then each one's status of the day
//
// Every integer column is written with the nullable writer (0 is stored as NULL and reads back as
// 0). Nothing here deletes stations or status rows.

#include "shared/db/DBComponent.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

// The day number of a date-time: its whole days since 30 December 1899.
std::int32_t BaseStationDay(TDateTime aDate);

class TyufBaseStationStatus : public TyufDBComponent {
public:
    explicit TyufBaseStationStatus(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // Plain stores.
    std::int32_t BSid() const { return FBSid; }
    void SetBSid(std::int32_t v) { FBSid = v; }
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime v) { FDate = v; }
    std::int32_t DBValue() const { return FDBValue; }
    void SetDBValue(std::int32_t v) { FDBValue = v; }
    bool Failed() const { return FFailed; }
    void SetFailed(bool v) { FFailed = v; }

private:
    std::int32_t FBSid = 0;
    TDateTime FDate = 0;
    std::int32_t FDBValue = 0;
    bool FFailed = false;
};

class TyufBaseStation : public TyufDBComponent {
public:
    explicit TyufBaseStation(TyufDatabase* aDatabase);
    ~TyufBaseStation() override;

    void AfterInsert(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // The day status: date, level and failure; the first level above the stored norm value of a
    // station without a norm date becomes its norm, with that date.
    void SetState(TDateTime aDate, std::int32_t aDBValue, bool aFailed);

    // Plain stores (they do not mark the row modified). The id is also the status's.
    std::int32_t BSid() const { return FBSid; }
    void SetBSid(std::int32_t v);
    std::int32_t PitchID() const { return FPitchID; }
    void SetPitchID(std::int32_t v) { FPitchID = v; }
    std::int32_t HUBid() const { return FHUBid; }
    void SetHUBid(std::int32_t v) { FHUBid = v; }
    std::int32_t PortID() const { return FPortID; }
    void SetPortID(std::int32_t v) { FPortID = v; }
    const QString& IPAddress() const { return FIPAddress; }
    void SetIPAddress(const QString& v) { FIPAddress = v; }
    std::int32_t XinMM() const { return FXinMM; }
    void SetXinMM(std::int32_t v) { FXinMM = v; }
    std::int32_t YinMM() const { return FYinMM; }
    void SetYinMM(std::int32_t v) { FYinMM = v; }
    std::int32_t ZinMM() const { return FZinMM; }
    void SetZinMM(std::int32_t v) { FZinMM = v; }
    std::int32_t NormValue() const { return FNormValue; }
    void SetNormValue(std::int32_t v) { FNormValue = v; }
    // 0: no norm taken yet.
    TDateTime NormDate() const { return FNormDate; }
    void SetNormDate(TDateTime v) { FNormDate = v; }
    TyufBaseStationStatus& State() const { return *FState; }

private:
    std::int32_t FBSid = 0;
    std::int32_t FPitchID = 0;
    std::int32_t FHUBid = 0;
    std::int32_t FPortID = 0;
    QString FIPAddress;
    std::int32_t FXinMM = 0;
    std::int32_t FYinMM = 0;
    std::int32_t FZinMM = 0;
    std::unique_ptr<TyufBaseStationStatus> FState;
    TDateTime FNormDate = 0;
    std::int32_t FNormValue = 0;
};

// Saves status rows only (found by station and day, inserted when missing).
class TyufDBBaseStationStatus : public TyufGenericDatabaseObject<TyufBaseStationStatus> {
public:
    explicit TyufDBBaseStationStatus(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}
};

class TyufDBBaseStation : public TyufGenericDatabaseObject<TyufBaseStation> {
public:
    explicit TyufDBBaseStation(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // The list becomes the pitch's stations (database order).
    void GetBS(std::int32_t aPitchID);
    // The first listed station of that pitch, hub and port, or a new one appended (id 0); its
    // address and position are set from the arguments, its norm stays as loaded.
    TyufBaseStation* AddBS(std::int32_t aPitchID, std::int32_t aHubID, std::int32_t aPortID,
                           const QString& aIPAddress, std::int32_t aX, std::int32_t aY, std::int32_t aZ);
    // Writes every listed station (new ones get their key) and its status of the day (one row
    // per station and day, the last save of a day wins; none for a station without a status). Stations of the pitch that are not
    // listed stay; nothing is deleted. Errors are passed on after the pending edit is cancelled.
    void SaveAll(std::int32_t aPitchID);
};

} // namespace yuf
