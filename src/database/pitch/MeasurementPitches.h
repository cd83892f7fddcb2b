#pragma once
// Measurement pitches (MEASUREMENT_PITCH): the places where positions are measured, with the
// kind of measurement system that covers them; a pitch's MPT_ID is the field id used throughout
// the system. Measurement servers (MEASUREMENT_SERVER): server installations clients can reach,
// with the pitches they serve (MEASUREMENT_SRV_PITCH) and their default pitch.
//
// Keys: AddMeasurementPitch draws a provisional id at once; the insert of a saved pitch draws
// its key again, so callers read MPTid after Save. The pitch with id 0 (the default pitch of a
// field without a description) keeps 0.

#include "shared/db/DBComponent.h"
#include "shared/types/Enums.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufMeasurementPitch : public TyufDBComponent {
public:
    explicit TyufMeasurementPitch(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void AfterInsert(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t MPTid() const { return FMPTid; }
    void SetMPTid(std::int32_t v) { FMPTid = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    bool Active() const { return FActive; }
    void SetActive(bool v);
    TyufMeasurementSystemType SystemType() const { return FSystemType; }
    void SetSystemType(TyufMeasurementSystemType v);

private:
    std::int32_t FMPTid = -1;
    QString FDescription;
    bool FActive = true;
    TyufMeasurementSystemType FSystemType = mstNone;
};

class TyufDBMeasurementPitches : public TyufGenericDatabaseObject<TyufMeasurementPitch> {
public:
    explicit TyufDBMeasurementPitches(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Replaces the list: every pitch (or the active ones) by description.
    void GetAll(bool aActiveOnly);
    // Replaces the list with the pitch aMPTid; 0 loads every pitch.
    void GetPitchID(std::int32_t aMPTid);
    // Replaces the list with the pitches the server serves, by description.
    void GetByServer(std::int32_t aMSRid);
    // A new active pitch in the list with a provisional id from the sequence; not yet stored.
    TyufMeasurementPitch* AddMeasurementPitch();
    TyufMeasurementPitch* PitchByID(std::int32_t aMPTid) const;
    // Compares without regard to the case of A-Z.
    TyufMeasurementPitch* PitchByDescription(const QString& aDescription) const;
    void Clear() { ClearList(); }
    TyufMeasurementPitch* GetMPT(int i) const { return GetObjects(i); }
    TyufMeasurementPitch* MPT(int i) const { return GetObjects(i); }
};

class TyufMeasurementServer : public TyufDBComponent {
public:
    explicit TyufMeasurementServer(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    // Removes the server's pitch links, then the server.
    void Delete(TyufQuery& aSQL) override;
    void AfterInsert(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t MSRid() const { return FMSRid; }
    void SetMSRid(std::int32_t v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    const QString& IPAddress() const { return FIPAddress; }
    void SetIPAddress(const QString& v);
    std::int32_t PortNumber() const { return FPortNumber; }
    void SetPortNumber(std::int32_t v);
    std::int32_t DefaultPitchID() const { return FDefaultPitchID; }
    void SetDefaultPitchID(std::int32_t v);

private:
    std::int32_t FDefaultPitchID = 0;
    std::int32_t FPortNumber = 2378;
    std::int32_t FMSRid = -1;
    QString FDescription;
    QString FIPAddress;
};

class TyufDBMeasurementServers : public TyufDatabaseObject {
public:
    explicit TyufDBMeasurementServers(TyufDatabase* aDatabase) : TyufDatabaseObject(aDatabase) {}

    // Replaces the list with every server.
    void GetAll();
    // The same as GetAll: servers are not kept per user.
    void GetByUser(std::int32_t aUserID);
    // A new server (port 2378, default pitch 0) appended to the list; stored by Save.
    TyufMeasurementServer* AddMeasurementServer();
    int Count() const { return int(FMeasurementServers.size()); }
    void Clear() { FMeasurementServers.clear(); }
    TyufMeasurementServer* GetMSR(int i) const;
    TyufMeasurementServer* MSR(int i) const { return GetMSR(i); }
    // Deletes the server at that index from the table (with its pitch links) and the list.
    void DeleteByIndex(int i);
    TyufMeasurementServer* ServerByID(std::int32_t aMSRid) const;
    // The address compares exactly.
    TyufMeasurementServer* ServerByIP(const QString& aIPAddress) const;

private:
    std::vector<std::unique_ptr<TyufMeasurementServer>> FMeasurementServers;
};

} // namespace yuf
