#pragma once
// An event: a timed action of a session with a kind, a source, the athletes involved, positions,
// labels and qualifiers. Created and numbered by the dataset, which keeps its events sorted by
// start time.

#include "model/core/NotifyObject.h"
#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDataset;

class TyufEventQualifier {
public:
    std::int32_t ID = 0;
    QString Description;
    QString Value;
};

class TyufEventQualifiers {
public:
    // Appends an empty qualifier.
    TyufEventQualifier* New();
    // The qualifier with that id when the id is not 0 and one exists (unchanged); otherwise a new
    // one appended.
    TyufEventQualifier* Add(std::int32_t anID, const QString& aDescription, const QString& aValue);
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    // std::out_of_range outside the list.
    TyufEventQualifier* Item(std::int32_t index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    // Case-insensitive; -1 when absent.
    std::int32_t IndexOf(const QString& aDescription) const;
    TyufEventQualifier* ItemByID(std::int32_t anID) const;
    void Clear() { FItems.clear(); }

    // The block: int32 count, then per qualifier its id (int32), description and value (stream
    // strings). Reading appends.
    void writeToStream(BinaryWriter& w) const;
    void readFromStream(BinaryReader& r);

private:
    std::vector<std::unique_ptr<TyufEventQualifier>> FItems;
};

class TyufEvent : public TNotifyObject {
public:
    TyufEvent(TyufDataset* aDataSet, std::int32_t anID);
    ~TyufEvent() override;

    TyufDataset* Dataset() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }

    // Setters that store a changed value and report the event changed (a NaN coordinate always
    // counts as changed).
    std::int32_t TimeStart() const { return FTimeStart; }
    void setTimeStart(std::int32_t v);
    std::int32_t TimeEnd() const { return FTimeEnd; }
    void setTimeEnd(std::int32_t v);
    std::int32_t Symbol() const { return FSymbol; }
    void setSymbol(std::int32_t v);
    std::int32_t AthleteID() const { return FAthleteID; }
    void setAthleteID(std::int32_t v);
    std::int32_t TargetID() const { return FTargetID; }
    void setTargetID(std::int32_t v);
    double XinM() const { return FXinM; }
    void setXinM(double v);
    double YinM() const { return FYinM; }
    void setYinM(double v);

    // Plain stores.
    TyufEventSource EventSource() const { return FSource; }
    void SetEventSource(TyufEventSource v) { FSource = v; }
    std::int32_t EventType() const { return FEventType; }
    void SetEventType(std::int32_t v) { FEventType = v; }
    TyufEventKind EventKind() const { return static_cast<TyufEventKind>(FEventType & 0xFF); }
    void SetEventKind(TyufEventKind v) { FEventType = static_cast<std::int32_t>(v); }
    double EndXinM() const { return FEndXinM; }
    void SetEndXinM(double v) { FEndXinM = v; }
    double EndYinM() const { return FEndYinM; }
    void SetEndYinM(double v) { FEndYinM = v; }
    std::int32_t Outcome() const { return FOutcome; }
    void SetOutcome(std::int32_t v) { FOutcome = v; }
    std::int32_t ExerciseID() const { return FExrID; }
    void SetExerciseID(std::int32_t v) { FExrID = v; }
    std::int32_t PartID() const { return FPrtID; }
    void SetPartID(std::int32_t v) { FPrtID = v; }
    std::int32_t PartTimeMS() const { return FPartTimeMS; }
    void SetPartTimeMS(std::int32_t v) { FPartTimeMS = v; }
    std::int32_t TeamID() const { return FTeamID; }
    void SetTeamID(std::int32_t v) { FTeamID = v; }

    // Sorted, without duplicates.
    const QStringList& Labels() const { return FLabels; }
    // One label per line; lines are trimmed, empty ones dropped.
    void SetLabelsText(const QString& aText);
    QString LabelsText() const;
    TyufEventQualifiers& Qualifiers() { return FQualifiers; }

    // Used by the dataset when it adds an event; reports nothing. A negative start becomes 0; the
    // end is the given end when positive, else the start.
    void SetValues(TyufEventSource aSource, std::int32_t aStart, std::int32_t anEnd, std::int32_t anAthleteID,
                   std::int32_t aTargetID, double aX, double aY, std::int32_t aSymbol, const QString& aLabel,
                   TyufEventKind aKind);
    // End minus start, or 1 when that is negative.
    std::int32_t Duration() const;

    // The event record of the newest layout (the end position is not stored).
    void writeToStream(BinaryWriter& w) const;
    // The record of a session version: id from 20 (before: the dataset's next event id), source
    // as one byte before 34, outcome and qualifiers from 135, exercise, part, part time and team
    // from 136; before 134 the stored type is a set of kinds and the event takes the highest one.
    // Marks the event initialised. Stream errors pass to the caller; what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);
    static std::size_t minRecordSize(std::int32_t aVersion);

private:
    void changed();

    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    TyufRelaxed<std::int32_t> FTimeStart{0}; // read by other threads
    TyufRelaxed<std::int32_t> FTimeEnd{0};
    std::int32_t FSymbol = 0;
    TyufEventSource FSource = eveManual;
    std::int32_t FAthleteID = 0;
    std::int32_t FTargetID = 0;
    double FXinM = 0;
    double FYinM = 0;
    std::int32_t FEventType = 0;
    QStringList FLabels;
    std::int32_t FOutcome = 0;
    TyufEventQualifiers FQualifiers;
    std::int32_t FExrID = 0;
    std::int32_t FPrtID = 0;
    std::int32_t FPartTimeMS = 0;
    std::int32_t FTeamID = 0;
    double FEndXinM = 0;
    double FEndYinM = 0;
};

} // namespace yuf
