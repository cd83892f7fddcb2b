/*
 * Implements dataset events and their qualifier lists: setters that report real changes, label
 * text, and the binary event record in both directions. The single-value setters go through
 * changed(), which tells the dataset, while SetValues and readFromStream store into the fields
 * without calling it. Writing has one layout, whereas reading picks its fields by the session
 * version, so writeToStream, readFromStream and the byte sums in minRecordSize must be changed
 * together.
 */
#include "model/dataset/Event.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"
#include "shared/stream/StreamStrings.h"

#include <cmath>

namespace yuf {

// ---- qualifiers -------------------------------------------------------------------------------------

TyufEventQualifier* TyufEventQualifiers::New()
{
    // The list may grow and move its smart pointers, but the qualifiers stay where they are, so a
    // returned pointer holds until Clear() or the end of the list.
    FItems.push_back(std::make_unique<TyufEventQualifier>());
    return FItems.back().get();
}

TyufEventQualifier* TyufEventQualifiers::Add(std::int32_t anID, const QString& aDescription, const QString& aValue)
{
    // Id 0 skips the lookup, so several qualifiers with id 0 can stand side by side. Adding id 7
    // twice gives one entry, and the texts of the second call are dropped.
    if (anID != 0)
        if (TyufEventQualifier* q = ItemByID(anID))
            return q;
    TyufEventQualifier* q = New();
    q->ID = anID;
    q->Description = aDescription;
    q->Value = aValue;
    return q;
}

std::int32_t TyufEventQualifiers::IndexOf(const QString& aDescription) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Description.compare(aDescription, Qt::CaseInsensitive) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

TyufEventQualifier* TyufEventQualifiers::ItemByID(std::int32_t anID) const
{
    for (const auto& q : FItems)
        if (q->ID == anID)
            return q.get();
    return nullptr;
}

void TyufEventQualifiers::writeToStream(BinaryWriter& w) const
{
    w.i32(Count());
    for (const auto& q : FItems) {
        w.i32(q->ID);
        writeStringToStream(w, q->Description);
        writeStringToStream(w, q->Value);
    }
}

void TyufEventQualifiers::readFromStream(BinaryReader& r)
{
    const std::int32_t n = r.count32(12, "event qualifiers");
    for (std::int32_t i = 0; i < n; ++i) {
        // The qualifier is in the list before its fields are read, so a stream error leaves a
        // partly filled last entry.
        TyufEventQualifier* q = New();
        q->ID = r.i32();
        q->Description = readStringFromStream(r);
        q->Value = readStringFromStream(r);
    }
}

// ---- event ------------------------------------------------------------------------------------------

TyufEvent::TyufEvent(TyufDataset* aDataSet, std::int32_t anID) : TNotifyObject(aDataSet), FDataSet(aDataSet), FID(anID) {}

TyufEvent::~TyufEvent() = default;

void TyufEvent::changed()
{
    // An event without a dataset changes silently.
    if (FDataSet)
        FDataSet->notifyEventChanged(this);
}

void TyufEvent::setTimeStart(std::int32_t v)
{
    if (v == FTimeStart)
        return;
    FTimeStart = v;
    changed();
}

void TyufEvent::setTimeEnd(std::int32_t v)
{
    if (v == FTimeEnd)
        return;
    FTimeEnd = v;
    changed();
}

void TyufEvent::setSymbol(std::int32_t v)
{
    if (v == FSymbol)
        return;
    FSymbol = v;
    changed();
}

void TyufEvent::setAthleteID(std::int32_t v)
{
    if (v == FAthleteID)
        return;
    FAthleteID = v;
    changed();
}

void TyufEvent::setTargetID(std::int32_t v)
{
    if (v == FTargetID)
        return;
    FTargetID = v;
    changed();
}

void TyufEvent::setXinM(double v)
{
    // NaN is unequal even to itself, so a NaN is stored and reported on each call, also over a
    // NaN.
    if (v == FXinM && !std::isnan(v))
        return;
    FXinM = v;
    changed();
}

void TyufEvent::setYinM(double v)
{
    if (v == FYinM && !std::isnan(v))
        return;
    FYinM = v;
    changed();
}

void TyufEvent::SetLabelsText(const QString& aText)
{
    QStringList labels;
    // Splitting at the line feed leaves a carriage return that trimmed() removes, so the output of
    // LabelsText() can be read back. "b\r\n a\r\nb" gives a, b; labels differing only in case are
    // both kept.
    for (const QString& line : aText.split(QLatin1Char('\n'))) {
        const QString label = line.trimmed();
        if (!label.isEmpty() && !labels.contains(label))
            labels << label;
    }
    labels.sort();
    FLabels = labels;
}

QString TyufEvent::LabelsText() const
{
    QString text;
    for (const QString& l : FLabels)
        text += l + QStringLiteral("\r\n");
    return text;
}

// Outcome, qualifiers, exercise, part, team and end position are left as they are.
void TyufEvent::SetValues(TyufEventSource aSource, std::int32_t aStart, std::int32_t anEnd, std::int32_t anAthleteID,
                          std::int32_t aTargetID, double aX, double aY, std::int32_t aSymbol, const QString& aLabel,
                          TyufEventKind aKind)
{
    FSource = aSource;
    // The corrected start is stored first because the end may fall back to it: start -50 with end
    // 0 gives 0 and 0. A positive end before the start is kept as given.
    FTimeStart = aStart < 0 ? 0 : aStart;
    FTimeEnd = anEnd > 0 ? anEnd : FTimeStart.load();
    FAthleteID = anAthleteID;
    FTargetID = aTargetID;
    FXinM = aX;
    FYinM = aY;
    FSymbol = aSymbol;
    SetLabelsText(aLabel);
    FEventType = static_cast<std::int32_t>(aKind);
}

std::int32_t TyufEvent::Duration() const
{
    // Equal times give 0; start 5000 with end 3000 gives -2000 and so 1.
    const std::int32_t d = FTimeEnd - FTimeStart;
    return d < 0 ? 1 : d;
}

void TyufEvent::writeToStream(BinaryWriter& w) const
{
    // The record carries neither its version nor its length, so the reader has to be told the
    // session version.
    w.i32(FID);
    w.i32(FTimeStart);
    w.i32(FTimeEnd);
    w.i32(FSymbol);
    w.i32(FSource);
    w.i32(FAthleteID);
    w.i32(FTargetID);
    w.f64(FXinM);
    w.f64(FYinM);
    w.i32(FEventType);
    w.i32(FOutcome);
    FQualifiers.writeToStream(w);
    writeStringToStream(w, LabelsText());
    w.i32(FExrID);
    w.i32(FPrtID);
    w.i32(FPartTimeMS);
    w.i32(FTeamID);
}

std::size_t TyufEvent::minRecordSize(std::int32_t v)
{
    // In order: id, the two times and symbol (12), source, athlete and target (8), the position
    // (16), type, and 4 for the label text. Outcome with the qualifier count adds 8, the four part
    // fields 16, which makes 76 bytes for the newest layout.
    std::size_t n = (v >= cSessionFileVersionWithItemIDs ? 4 : 0) + 12 + (v >= cSessionFileVersionWithEventSourceWord ? 4 : 1) +
                    8 + 16 + 4 + 4;
    if (v >= cSessionFileVersionWithEventOutcome)
        n += 8;
    if (v >= cSessionFileVersionWithEventParts)
        n += 16;
    return n;
}

void TyufEvent::readFromStream(BinaryReader& r, std::int32_t v)
{
    if (v >= cSessionFileVersionWithItemIDs) {
        FID = r.i32();
    } else if (FDataSet) {
        // The counter moves before it is read, so a last id of 7 gives this event 8. Without a
        // dataset the event keeps the id it was constructed with.
        FDataSet->SetLastEventID(FDataSet->LastEventID() + 1);
        FID = FDataSet->LastEventID();
    }
    FTimeStart = r.i32();
    FTimeEnd = r.i32();
    FSymbol = r.i32();
    const std::int32_t source = v >= cSessionFileVersionWithEventSourceWord ? r.i32() : r.i8();
    // Checked before the cast, so that a number outside the enum does not reach FSource.
    if (!enumInRange<TyufEventSource>(source))
        throw EStreamError("Event record: unknown event source " + std::to_string(source));
    FSource = static_cast<TyufEventSource>(source);
    FAthleteID = r.i32();
    FTargetID = r.i32();
    FXinM = r.f64();
    FYinM = r.f64();
    const std::int32_t type = r.i32();
    if (v >= cSessionFileVersionWithEventTypeNumber) {
        FEventType = type;
    } else {
        // A set of kinds: the event takes the highest one.
        FEventType = evkUnknown;
        // Bit k stands for kind k. Counting down makes the first hit the highest kind; with no bit
        // set in the range the type stays evkUnknown.
        for (std::int32_t k = evkOffside; k > evkUnknown; --k)
            if (static_cast<std::uint32_t>(type) >> k & 1u) {
                FEventType = k;
                break;
            }
    }
    if (v >= cSessionFileVersionWithEventOutcome) {
        FOutcome = r.i32();
        FQualifiers.readFromStream(r);
    }
    SetLabelsText(readStringFromStream(r));
    if (v >= cSessionFileVersionWithEventParts) {
        FExrID = r.i32();
        FPrtID = r.i32();
        FPartTimeMS = r.i32();
        FTeamID = r.i32();
    }
    // Comes last, so a record that breaks off with a stream error does not get this mark.
    SetInitialized(true);
}

} // namespace yuf
