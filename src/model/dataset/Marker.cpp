/*
 * Implements a time marker of a dataset: editing, text forms and its stream record. The setters
 * skip equal values and otherwise go through changed, which may save a database row and then
 * notifies the dataset. Reading assigns the members directly, so loading a marker neither saves
 * nor notifies. A marker without a dataset still works, but its changes are reported to nobody.
 */
#include "model/dataset/Marker.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"
#include "shared/stream/StreamStrings.h"

#include <QRegularExpression>
#include <QStringList>

namespace yuf {

QString FormatTimeOfDayMS(std::int64_t ms, bool withMilliseconds)
{
    // Milliseconds taken as a time of day.
    std::int64_t t = ms % 86400000;
    // The remainder keeps the sign of a negative time, so a day is added: -1 ms becomes
    // 23:59:59.999.
    if (t < 0)
        t += 86400000;
    const auto h = t / 3600000, m = t / 60000 % 60, s = t / 1000 % 60, z = t % 1000;
    // Hours are not padded: 3723004 ms gives 1:02:03, or 1:02:03.004 with milliseconds.
    QString text = QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    if (withMilliseconds)
        text += QStringLiteral(".%1").arg(z, 3, 10, QLatin1Char('0'));
    return text;
}

TyufMarker::TyufMarker(TyufDataset* aDataSet, std::int32_t anID, const QString& aDescription)
    : TNotifyObject(aDataSet), FGUID(QUuid::createUuid()), FDataSet(aDataSet), FDescription(aDescription.trimmed()),
      FID(anID)
{
}

void TyufMarker::changed(bool saveRow)
{
    if (!FDataSet)
        return;
    // A row is saved only during a recording that stores live positions; the notification below
    // goes out either way.
    if (saveRow && FDataSet->Recording() && FDataSet->StoreLivePositions()) {
        RyufdbMarker row;
        row.DtsID = FDataSet->GetDtsID();
        row.Description = FDescription;
        row.GUID = GUIDToString(FGUID);
        row.JEPTimeMS = GetJEPTimePos();
        row.TimeStampMS = FTimeposInMS;
        FDataSet->SaveMarkerRow(row, false);
    }
    FDataSet->notifyMarkerChanged(this);
}

void TyufMarker::setTimepos(std::int32_t v)
{
    if (v == FTimeposInMS)
        return;
    FTimeposInMS = v;
    changed(true);
}

void TyufMarker::SetDescription(const QString& v)
{
    const QString trimmed = v.trimmed();
    if (trimmed == FDescription)
        return;
    FDescription = trimmed;
    changed(true);
}

void TyufMarker::setSymbol(std::int32_t v)
{
    if (v == FSymbol)
        return;
    FSymbol = v;
    // The row has no symbol or type column, so changing these only notifies.
    changed(false);
}

void TyufMarker::setMarkerType(TyufMarkerType v)
{
    if (v == FMarkerType)
        return;
    FMarkerType = v;
    changed(false);
}

double TyufMarker::GetTimeAsDateTime() const
{
    // Without a dataset the result is a plain fraction of a day, 0.5 for 43200000 ms.
    return FDataSet ? FDataSet->DatasetTimeToDateTime(FTimeposInMS) : FTimeposInMS / 86400000.0;
}

std::uint32_t TyufMarker::GetJEPTimePos() const
{
    const std::uint32_t first = FDataSet ? FDataSet->FirstSampleTick() : 0;
    // The sum is in milliseconds and the result in 0.1 ms stamps: first tick 5000 and position 250
    // give 52500. Unsigned arithmetic lets large values wrap round.
    return (first + static_cast<std::uint32_t>(FTimeposInMS)) * 10u;
}

QString TyufMarker::GetAsText() const
{
    QStringList parts;
    for (const QString& line : FDescription.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (line.isEmpty())
            continue;
        // A slash joins the lines below, so a line containing one is quoted to keep it apart, and
        // inner quotes are doubled. The lines a/b and c become "a/b"/c.
        if (line.contains(QLatin1Char('/')) || line.contains(QLatin1Char('"'))) {
            QString quoted = line;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            parts << line;
        }
    }
    return parts.join(QLatin1Char('/'));
}

QString TyufMarker::ToString(TyufMarkerToStringType aType) const
{
    const bool full = aType == mtsTime || aType == mtsTimeAndDescription;
    QString text = FormatTimeOfDayMS(FTimeposInMS, full);
    if (aType == mtsTimeAndDescription || aType == mtsShortTimeAndDescription)
        text += QLatin1Char(' ') + FDescription.left(80);
    return text;
}

void TyufMarker::writeToStream(BinaryWriter& w) const
{
    w.i32(FID);
    w.i32(FTimeposInMS);
    writeStringToStream(w, FDescription);
    w.i32(FSymbol);
    w.i32(FMarkerType);
}

std::size_t TyufMarker::minRecordSize(std::int32_t v)
{
    // The description counts as 4 bytes, its least size, so the minimum runs from 4 bytes in the
    // oldest layout to 20 with all fields.
    return (v >= cSessionFileVersionWithItemIDs ? 4 : 0) + 4 + (v >= cSessionFileVersionWithMarkerDescription ? 4 : 0) +
           (v >= cSessionFileVersionWithMarkerSymbol ? 4 : 0) + (v >= cSessionFileVersionWithMarkerTypes ? 4 : 0);
}

void TyufMarker::readFromStream(BinaryReader& r, std::int32_t v)
{
    // Records without a stored id get -1.
    FID = v >= cSessionFileVersionWithItemIDs ? r.i32() : -1;
    FTimeposInMS = r.i32();
    if (v >= cSessionFileVersionWithMarkerDescription)
        FDescription = readStringFromStream(r).trimmed();
    if (v >= cSessionFileVersionWithMarkerSymbol)
        FSymbol = r.i32();
    if (v >= cSessionFileVersionWithMarkerTypes) {
        const std::int32_t type = r.i32();
        // Checked before the cast; a throw here leaves the fields already read in place and skips
        // SetInitialized.
        if (!enumInRange<TyufMarkerType>(type))
            throw EStreamError("Marker record: unknown marker type " + std::to_string(type));
        FMarkerType = static_cast<TyufMarkerType>(type);
    } else {
        FMarkerType = mktNormal;
    }
    SetInitialized(true);
}

} // namespace yuf
