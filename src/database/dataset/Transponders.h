#pragma once
// The transponders of a dataset (table TRANSPONDERS, keyed by DTS_ID and TP_ID): the athlete who
// wore each, the name shown, the vest, the athlete's maxima and colour, and the measurement
// settings used for it. A row carries an athlete object (Players.h) once one is asked for or
// assigned.
//
// A table object, like its database, belongs to the thread that made it: a thread that saves rows
// (the recorder's) makes its own TyufDatabase and TyufdbTransponders on it.
//
//   TyufdbTransponders table(db);
//   TyufdbTransponder* row = table.AddObject();
//   row->SetDtsID(dtsID); row->SetTpID(1); row->AssignPlayer(*athlete);
//   table.Save(row);

#include "database/athlete/Players.h"
#include "model/seams/DatabaseRows.h"
#include "shared/db/DBComponent.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class TyufdbTransponder : public TyufDBComponent, public IyufdbTransponder {
public:
    explicit TyufdbTransponder(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}
    ~TyufdbTransponder() override;

    void Delete(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    TyufdbTransponder* GetTransponderRowObject() override { return this; }

    // Setters mark the row modified when the value changes; SetState only stores.
    std::int32_t PlrID() const { return FPlrIDValue; }
    std::int32_t FPlrID() const override { return FPlrIDValue; }
    // An id of 0 also frees the athlete object.
    void SetPlrID(std::int32_t v) override;
    std::int32_t TpID() const { return FTpID; }
    void SetTpID(std::int32_t v) override;
    const QString& AthleteName() const { return FAthleteName; }
    void SetAthleteName(const QString& v) override;
    const QString& ExternalID() const { return FExternalID; }
    void SetExternalID(const QString& v) override;
    std::int32_t DtsID() const { return FDtsID; }
    void SetDtsID(std::int32_t v) override;
    std::int32_t State() const { return FState; }
    void SetState(std::int32_t v) { FState = v; }
    const QString& VestID() const { return FVestID; }
    void SetVestID(const QString& v) override;
    std::int32_t Color() const { return FColor; }
    void SetColor(std::int32_t v) override;
    std::int32_t MaxHB() const { return FMaxHB; }
    void SetMaxHB(std::int32_t v) override;
    double MaxAccel() const { return FMaxAccel; }
    void SetMaxAccel(double v) override;
    double MaxDecel() const { return FMaxDecel; }
    void SetMaxDecel(double v) override;
    double MaxSpeed() const { return FMaxSpeed; }
    void SetMaxSpeed(double v) override;
    const QString& SystemID() const { return FSystemID; }
    void SetSystemID(const QString& v) override;
    std::int32_t SpeedFrameInterval() const { return FSpeedFrameInterval; }
    void SetSpeedFrameInterval(std::int32_t v);
    std::int32_t PositionSensitivity() const { return FPositionSensitivity; }
    void SetPositionSensitivity(std::int32_t v);
    std::int32_t PositionAlgorithm() const { return FPositionAlgorithm; }
    void SetPositionAlgorithm(std::int32_t v);
    bool UseSensorSpeed() const { return FUseSensorSpeed; }
    void SetUseSensorSpeed(bool v);
    std::int32_t AccelFrameInterval() const { return FAccelFrameInterval; }
    void SetAccelFrameInterval(std::int32_t v);

    // The athlete object, made with the athlete defaults on first use.
    TyufdbPlayer* GetPlayer() override;
    TyufdbPlayer* Player() { return GetPlayer(); }
    bool PlayerAssigned() const override { return FPlayer != nullptr; }
    // Copies the athlete into the row's athlete object and takes its id.
    void AssignPlayer(const TyufdbPlayer& aPlayer);
    // Plain copies of the stored values; SystemID, State, the flag and the athlete stay.
    void Assign(const TyufdbTransponder& aOther);

private:
    std::int32_t FPlrIDValue = 0;
    std::int32_t FTpID = 0;
    QString FAthleteName;
    QString FExternalID;
    std::int32_t FDtsID = 0;
    std::int32_t FState = 0;
    QString FVestID;
    std::int32_t FColor = 0;
    std::int32_t FMaxHB = 0;
    std::unique_ptr<TyufdbPlayer> FPlayer;
    double FMaxAccel = 0;
    double FMaxDecel = 0;
    double FMaxSpeed = 0;
    QString FSystemID;
    std::int32_t FSpeedFrameInterval = 0;
    std::int32_t FPositionSensitivity = 0;
    std::int32_t FPositionAlgorithm = 0;
    bool FUseSensorSpeed = false;
    std::int32_t FAccelFrameInterval = 0;
};

class TyufdbTransponders : public TyufGenericDatabaseObject<TyufdbTransponder>, public IyufdbTransponders {
public:
    explicit TyufdbTransponders(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Loads the dataset's rows into aList, or into the own list.
    void Find(std::int32_t aDtsID, List* aList = nullptr);
    // Rows of an athlete.
    void FindPlrID(std::int32_t aPlrID);
    // The athletes (rows carrying PlrID only) ever registered under that transponder name that
    // still exist.
    void FindPlrID(const QString& aAthleteName);
    // Listed rows only.
    TyufdbTransponder* Locate(std::int32_t aTpID) const;

    // Writes the changed columns (inserting the row when missing); Modified stays.
    void Save(TyufdbTransponder* aRow) override;
    void Save(IyufdbTransponder& aRow) override;
    // Moves an athlete's transponder and prepared rows to another athlete (0: to none).
    void ReplacePlrID(std::int32_t aOldPlrID, std::int32_t aNewPlrID, const QString& aNewAthleteName);
    // Deletes the analysis rows of the transponder; the transponder row stays.
    void Delete(std::int32_t aDtsID, std::int32_t aTpID);
    using TyufGenericDatabaseObject::Delete;
};

} // namespace yuf
