#pragma once
// Game-speed reference values of the athletes (table PLAYER_GAMESPEED): per athlete and game-speed
// type numbered rows of ten values (windows of 5 s to 10 min); the row with the highest number is
// the current one. Each row remembers the game parts its values came from.
//
//   TyufdbMIPPlayer mip(db);
//   mip.GetMIPPlayer(plrID, gstDistance);          // the current row, if any
//   auto row = mip.NewMIP();                        // numbered after it, today's date
//   row->MIPValues().SetValues(0, 7.1); mip.Save(row.get());

#include "shared/db/DBComponent.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/zones/Zones.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

struct TyufMIPCalcWithPart {
    std::int32_t DtsID = 0;
    std::int32_t ExrID = 0;
    std::int32_t PrtID = 0;
};

// Where the values of a row came from: the default values, or a list of (dataset, exercise, part).
class TyufMIPCalcWithList {
public:
    bool Defaults() const { return FDefaults; }
    // Either value clears the entries.
    void SetDefaults(bool v);
    void Clear();
    TyufMIPCalcWithPart& Add(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID);
    // -1 when no entry has all three ids.
    int IndexOf(std::int32_t aDtsID, std::int32_t aExrID, std::int32_t aPrtID) const;
    int Count() const { return int(FItems.size()); }
    const TyufMIPCalcWithPart& Item(int aIndex) const { return FItems.at(std::size_t(aIndex)); }

    // "Defaults", or "dts,exr,prt" entries joined by ";" (entries without a dataset left out).
    QString Text() const;
    // Reads that form; items that are not three numbers, or whose dataset is 0, are dropped.
    void SetText(const QString& aText);

private:
    bool FDefaults = false;
    std::vector<TyufMIPCalcWithPart> FItems;
};

class TyufdbMIPPlayerValue : public TyufDBComponent {
public:
    explicit TyufdbMIPPlayerValue(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t PlrID() const { return FPlrID; }
    void SetPlrID(std::int32_t v) { FPlrID = v; }
    std::int32_t PgsID() const { return FPgsID; }
    void SetPgsID(std::int32_t v) { FPgsID = v; }
    TDateTime PgsDate() const { return FPgsDate; }
    void SetPgsDate(TDateTime v) { FPgsDate = v; }
    TyufGameSpeedTypes MIPType() const { return FMIPType; }
    void SetMIPType(TyufGameSpeedTypes v) { FMIPType = v; }
    // The ten stored values are its values (not its reference values).
    TyufGameSpeedValues& MIPValues() { return FMIPValues; }
    TDateTime MutationDate() const { return FMutationDate; }
    void SetMutationDate(TDateTime v) { FMutationDate = v; }
    TDateTime SynchronisationDate() const { return FSynchronisationDate; }
    void SetSynchronisationDate(TDateTime v) { FSynchronisationDate = v; }
    TyufMIPCalcWithList& CalculatedWith() { return FCalculatedWith; }

private:
    std::int32_t FPlrID = 0;
    std::int32_t FPgsID = 0;
    TDateTime FPgsDate = 0;
    TyufGameSpeedTypes FMIPType = gstNone;
    TyufGameSpeedValues FMIPValues;
    TDateTime FMutationDate = 0;
    TDateTime FSynchronisationDate = 0;
    TyufMIPCalcWithList FCalculatedWith;
};

class TyufdbMIPPlayer : public TyufGenericDatabaseObject<TyufdbMIPPlayerValue> {
public:
    explicit TyufdbMIPPlayer(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Replaces the list with the athlete's current row of that type (none when it has none).
    void GetMIPPlayer(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType);
    // Opens the current row and leaves the query open on it; the list stays.
    void Open(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType);
    // A row numbered after the last one seen, dated today, all values 0; the caller owns it.
    std::unique_ptr<TyufdbMIPPlayerValue> NewMIP() const;
    std::int32_t GetNewPgsID() { return ++FLastPgsID; }
    // Every row of the athlete of that type; of every type for gstNone.
    void DeleteMIPPlayer(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType);

    std::int32_t PlrID() const { return FPlrID; }
    TyufGameSpeedTypes MIPType() const { return FMIPType; }
    std::int32_t LastPgsID() const { return FLastPgsID; }

private:
    void prepareCurrent(std::int32_t aPlrID, TyufGameSpeedTypes aMIPType);

    std::int32_t FPlrID = 0;
    TyufGameSpeedTypes FMIPType = gstNone;
    std::int32_t FLastPgsID = 0;
};

} // namespace yuf
