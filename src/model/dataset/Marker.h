#pragma once
// A marker: a named time position of a session (a moment marked by the operator, a clock reading,
// an imported mark). Created and numbered by the dataset, which keeps its markers sorted by time.

#include "model/core/NotifyObject.h"
#include "model/transponder/Relaxed.h"
#include "model/dataset/DatasetTypes.h"
#include "shared/stream/BinaryStream.h"

#include <QString>
#include <QUuid>

#include <cstdint>

namespace yuf {

class TyufDataset;

class TyufMarker : public TNotifyObject {
public:
    // A marker of the dataset: new GUID, time 0, the description trimmed, symbol 0, mktNormal.
    TyufMarker(TyufDataset* aDataSet, std::int32_t anID, const QString& aDescription);

    TyufDataset* Dataset() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    const QUuid& GUID() const { return FGUID; }
    void SetGUID(const QUuid& v) { FGUID = v; }
    std::int32_t TimeposInMS() const { return FTimeposInMS; }
    // Store a changed value, save the marker row while recording and report the marker changed.
    void setTimepos(std::int32_t v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    std::int32_t Symbol() const { return FSymbol; }
    // Store a changed value and report the marker changed.
    void setSymbol(std::int32_t v);
    TyufMarkerType MarkerType() const { return FMarkerType; }
    void setMarkerType(TyufMarkerType v);

    // The dataset's Timestamp plus the time position.
    double GetTimeAsDateTime() const;
    // (first-sample tick + time position) * 10: the measurement time in 0.1 ms, 32 bits.
    std::uint32_t GetJEPTimePos() const;
    // The description's non-empty lines joined with "/" (a line holding "/" or a double quote is
    // quoted, inner quotes doubled).
    QString GetAsText() const;
    QString ToString(TyufMarkerToStringType aType = mtsTimeAndDescription) const;

    // The marker record: id, time position, description, symbol, type (int32).
    void writeToStream(BinaryWriter& w) const;
    // The record of a session version: id from 20 (before: -1), description from 3 (trimmed),
    // symbol from 7, type from 32 (before: mktNormal). Marks the marker initialised. Stream errors
    // pass to the caller; what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
    static std::size_t minRecordSize(std::int32_t aVersion);

private:
    friend class TyufDataset;
    friend class TyufSessionFile;
    void changed(bool saveRow);

    QUuid FGUID;
    TyufDataset* FDataSet = nullptr;
    TyufRelaxed<std::int32_t> FTimeposInMS{0}; // read by other threads
    QString FDescription;
    std::int32_t FSymbol = 0;
    TyufMarkerType FMarkerType = mktNormal;
    std::int32_t FID = 0;
};

// Milliseconds as a time of day: "h:nn:ss.zzz" (with milliseconds) or "h:nn:ss".
QString FormatTimeOfDayMS(std::int64_t ms, bool withMilliseconds);

} // namespace yuf
