#pragma once
// Live figures snapshots: one transponder's position, speed, figures over a time window, zone
// distributions and team code at one moment (TyufdbPosition, filled by the transponder's live
// computation), and a dataset's locked list of them (TyufTransponderPositions), which the web
// interface and the outside feeds copy.
//
//   TyufTransponderPositions positions([&](int b, int e, auto& out) { dataset.GetPositions(b, e, out); });
//   positions.Refresh(begin, end);                    // replaces the snapshots
//   std::vector<std::unique_ptr<TyufdbPosition>> mine;
//   positions.Copy(mine);                             // deep copies, owned by the caller

#include "model/seams/DatabaseRows.h"
#include "model/seams/DatasetTables.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class TyufdbPosition : public IyufdbPosition {
public:
    TyufdbPosition(std::int32_t aDtsID, std::int32_t aTpID);
    // A deep copy (figures, count lists and log).
    TyufdbPosition(const TyufdbPosition& aOther) = default;
    TyufdbPosition& operator=(const TyufdbPosition&) = delete;

    TyufdbPosition* GetPositionRowObject() override { return this; }
    RyufdbPositionFields& Fields() override { return FFields; }
    const RyufdbPositionFields& Fields() const { return FFields; }
    void AddLog(const QString& aText) override { FLog << aText; }
    // The log lines joined with line breaks.
    QString Log() const { return FLog.join('\n'); }

    std::int32_t DtsID() const { return FDtsID; }
    std::int32_t TpID() const { return FFields.FTpID; }
    double x_pos() const { return FFields.Fx_pos; }
    double y_pos() const { return FFields.Fy_pos; }
    double z_pos() const { return FFields.Fz_pos; }
    double TrackPosInM() const { return FTrackPosM; }
    void SetTrackPosInM(double v) { FTrackPosM = v; }
    double LanePosInM() const { return FLanePosM; }
    void SetLanePosInM(double v) { FLanePosM = v; }
    bool Invalidated() const { return FInvalidated; }
    void SetInvalidated(bool v) { FInvalidated = v; }
    // False for the missing position (X or Y 99999.999) and for an invalidated snapshot.
    bool OnField() const;

private:
    RyufdbPositionFields FFields;
    double FTrackPosM = 0;
    std::int32_t FDtsID = 0;
    double FLanePosM = 0;
    bool FInvalidated = false;
    QStringList FLog;
};

using TyufdbPositionList = std::vector<std::unique_ptr<TyufdbPosition>>;

class TyufTransponderPositions : public IyufTransponderPositions {
public:
    // Fills the list with a new snapshot of every transponder of the dataset for the time window.
    using PositionSource = std::function<void(std::int32_t aBeginMS, std::int32_t aEndMS,
                                              std::vector<std::unique_ptr<IyufdbPosition>>& aList)>;
    // How long Refresh and Copy wait for the list.
    static constexpr int cLockTimeoutMS = 500;

    explicit TyufTransponderPositions(PositionSource aSource);

    // Replaces the snapshots with new ones of the window. False (list untouched, logged) when the
    // list stays locked for 500 ms.
    bool Refresh(std::int32_t aBeginMS, std::int32_t aEndMS) override;
    // Empties aTarget and fills it with copies of the snapshots in list order. False (aTarget
    // untouched, logged) when the list stays locked for 500 ms.
    bool Copy(TyufdbPositionList& aTarget);

    std::int32_t BeginTimeMS() const { return 0; }
    std::int32_t EndTimeMS() const { return 0; }

private:
    // Enters the list's monitor within cLockTimeoutMS; false when another thread keeps it.
    bool enter();
    void leave();

    PositionSource FSource;
    std::mutex FMonitor;
    std::condition_variable FFree;
    bool FHeld = false;
    TyufdbPositionList FPositions;
};

} // namespace yuf
