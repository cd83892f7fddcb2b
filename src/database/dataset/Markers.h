#pragma once
// Time markers of a live-stored session (table MARKERS, keyed by the marker's GUID): free markers
// and the begin (type 1) and end (type 2) of each game part, one row per part and type; and the
// segments of the game clock (table CLOCK, numbered 1, 2, ... per dataset).
//
//   TyufdbMarkers markers(db);
//   TyufdbMarker m(nullptr); m.SetDtsID(dts); m.SetExrID(game); m.SetPrtID(part); m.SetMarkerType(1);
//   markers.SaveGameMarker(&m);             // overwrites the part's begin row
//
//   TyufdbClock clock(db, dts);
//   clock.DeleteClockData(0);
//   TyufdbClockData* seg = clock.NewClockData(); seg->SetPeriod(1); ... clock.SaveClockData(seg);

#include "shared/db/DBComponent.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufdbMarker : public TyufDBComponent {
public:
    // A new marker has a new GUID (its identity) and everything else 0 or empty.
    explicit TyufdbMarker(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void Delete(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    // Raises on a MRK_GUID that is no GUID.
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // Plain stores.
    std::int32_t MarkerType() const { return FMarkerType; }  // 0 free, 1 begin of a part, 2 end
    void SetMarkerType(std::int32_t v) { FMarkerType = v; }
    std::int32_t TimestampMS() const { return FTimestampMS; }
    void SetTimestampMS(std::int32_t v) { FTimestampMS = v; }
    std::int32_t DtsID() const { return FDtsID; }
    void SetDtsID(std::int32_t v) { FDtsID = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    std::int32_t JEPTimeMS() const { return FJEPTimeMS; }
    void SetJEPTimeMS(std::int32_t v) { FJEPTimeMS = v; }
    std::int32_t ExrID() const { return FExrID; }
    void SetExrID(std::int32_t v) { FExrID = v; }
    std::int32_t PrtID() const { return FPrtID; }
    void SetPrtID(std::int32_t v) { FPrtID = v; }

private:
    std::int32_t FMarkerType = 0;
    std::int32_t FTimestampMS = 0;
    std::int32_t FDtsID = 0;
    QString FDescription;
    std::int32_t FJEPTimeMS = 0;
    std::int32_t FExrID = 0;
    std::int32_t FPrtID = 0;
};

class TyufdbMarkers : public TyufGenericDatabaseObject<TyufdbMarker> {
public:
    explicit TyufdbMarkers(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // The dataset's markers in time order.
    void GetMarkers(std::int32_t aDtsID);
    // Updates the row with the marker's GUID, or inserts it.
    void SaveMarker(TyufdbMarker* aMarker);
    // Updates the row of the marker's dataset, game, part and type (GUID included), or inserts it.
    void SaveGameMarker(TyufdbMarker* aMarker);
};

class TyufdbClockData : public TyufDBComponent {
public:
    explicit TyufdbClockData(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // These mark the row modified when the value changes.
    std::int32_t HomeScore() const { return FHomeScore; }
    void SetHomeScore(std::int32_t v);
    bool Running() const { return FRunning; }
    void SetRunning(bool v);
    std::int32_t Period() const { return FPeriod; }
    void SetPeriod(std::int32_t v);
    std::int32_t GuestScore() const { return FGuestScore; }
    void SetGuestScore(std::int32_t v);
    // Stores a negative time as 0, without marking.
    std::int32_t DtsTimeStartMS() const { return FDtsTimeStartMS; }
    void SetDtsTimeStartMS(std::int32_t v) { FDtsTimeStartMS = v < 0 ? 0 : v; }
    // Plain fields.
    std::int32_t DtsTimeEndMS() const { return FDtsTimeEndMS; }
    void SetDtsTimeEndMS(std::int32_t v) { FDtsTimeEndMS = v; }
    std::int32_t DtsID() const { return FDtsID; }
    void SetDtsID(std::int32_t v) { FDtsID = v; }
    std::int32_t GameTimeStartSec() const { return FGameTimeStartSec; }
    void SetGameTimeStartSec(std::int32_t v) { FGameTimeStartSec = v; }
    std::int32_t GameTimeEndSec() const { return FGameTimeEndSec; }
    void SetGameTimeEndSec(std::int32_t v) { FGameTimeEndSec = v; }
    std::int32_t ClkID() const { return FClkID; }
    void SetClkID(std::int32_t v) { FClkID = v; }

private:
    std::int32_t FHomeScore = 0;
    bool FRunning = false;
    std::int32_t FDtsTimeStartMS = 0;
    std::int32_t FDtsTimeEndMS = 0;
    std::int32_t FPeriod = 0;
    std::int32_t FDtsID = 0;
    std::int32_t FGuestScore = 0;
    std::int32_t FGameTimeStartSec = 0;
    std::int32_t FGameTimeEndSec = 0;
    std::int32_t FClkID = 0;
};

class TyufdbClock : public TyufGenericDatabaseObject<TyufdbClockData> {
public:
    TyufdbClock(TyufDatabase* aDatabase, std::int32_t aDtsID)
        : TyufGenericDatabaseObject(aDatabase), FDtsID(aDtsID)
    {
    }

    std::int32_t DtsID() const { return FDtsID; }
    std::int32_t LastClkID() const { return FLastClkID; }
    // Deletes every row of the dataset (a non-zero argument replaces the stored dataset id),
    // restarts the numbering and empties the list.
    void DeleteClockData(std::int32_t aDtsID);
    // A new listed row with the next number and the dataset id.
    TyufdbClockData* NewClockData();
    // Stores the row (updating or inserting it) unless its dataset id or its period is 0.
    void SaveClockData(TyufdbClockData* aRow);

private:
    std::int32_t FLastClkID = 0;
    std::int32_t FDtsID;
};

} // namespace yuf
