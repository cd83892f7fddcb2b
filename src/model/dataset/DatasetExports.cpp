// Side formats of a session: the exercise list of the games for an outside live feed, the tables
// of equestrian runs and of one horse's gallops and flights, raw positions and heart rates, and
// the transponder lines of the measurement system's settings file.
#include "model/dataset/Dataset.h"

#include "model/seams/AnalysisEngine.h"
#include "model/seams/SessionServices.h"
#include "shared/stream/FileStreams.h"
#include "shared/util/DateTime.h"
#include "shared/util/JSONUtils.h"

#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

// The returned text already carries its JSON quotes, so the caller writes it as it is and must not
// quote it again. A type without a case of its own gives an empty JSON string, which keeps the
// line valid.
QString exerciseTypeText(TyufGameType t)
{
    switch (t) {
    case gameExercise: return QStringLiteral("\"exercise\"");
    case gameMatch: return QStringLiteral("\"game\"");
    case gameSession: return QStringLiteral("\"session\"");
    default: return QStringLiteral("\"\"");
    }
}

// Under the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// std::round would give 3 for the first and so change exported values.
std::int64_t roundHalfEven(double v)
{
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// Saves the lines as UTF-8, each ended by a line feed, replacing the file only once it is whole.
// Raises EFileStreamError when the file cannot be written.
void saveLines(const QString& aFileName, const QStringList& aLines)
{
    TyufFileReplacement file(aFileName);
    QByteArray bytes;
    for (const QString& line : aLines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    file.write(bytes);
    file.commit();
}

} // namespace

// Builds the JSON by hand, one list entry per text line, and appends to whatever the list already
// holds. Names and remarks go through JSONQuotedText because they are free text; the times are
// written as bare numbers. A null list is ignored.
void TyufDataset::CreateExerciseFile(QStringList* aList)
{
    if (!aList)
        return;
    QStringList& sl = *aList;
    TyufDatasetReadGuard guard(FLock);
    sl << QStringLiteral("{") << QStringLiteral("  \"exercises\":[");
    for (std::size_t g = 0; g < FGames.size(); ++g) {
        TyufGame& game = *FGames[g];
        // The comma stands in front of each later game rather than behind the earlier one, so the
        // last game needs no special case.
        sl << (g == 0 ? QStringLiteral("  {") : QStringLiteral("  ,{"));
        sl << QStringLiteral("    \"name\":") + JSONQuotedText(game.Name()) + QStringLiteral(", ");
        sl << QStringLiteral("    \"type\":") + exerciseTypeText(game.GetGameType()) + QLatin1Char(',');
        sl << QStringLiteral("    \"begin_time\":") + QString::number(game.BeginTimeInMS()) + QLatin1Char(',');
        sl << QStringLiteral("    \"end_time\":") + QString::number(game.EndTimeInMS()) + QLatin1Char(',');
        sl << QStringLiteral("    \"remark\": ") + JSONQuotedText(game.Remark()) + QLatin1Char(',');
        sl << QStringLiteral("    \"parts\":[");
        const std::int32_t parts = game.GetPartCount();
        for (std::int32_t p = 0; p < parts; ++p) {
            TyufGamePart* part = game.GetPartPtr(p);
            if (!part)
                continue;
            sl << (p == 0 ? QStringLiteral("     {") : QStringLiteral("    ,{"));
            sl << QStringLiteral("      \"name\":") + JSONQuotedText(part->PartName()) + QLatin1Char(',');
            sl << QStringLiteral("      \"begin_time\":") + QString::number(part->BeginTimeInMS()) + QLatin1Char(',');
            // This is the last member of the part object, so unlike the lines before it, it must
            // not end in a comma.
            sl << QStringLiteral("      \"end_time\":") + QString::number(part->EndTimeInMS());
            sl << QStringLiteral("      }");
        }
        sl << QStringLiteral("    ]") << QStringLiteral("  }");
    }
    sl << QStringLiteral("  ]") << QStringLiteral("}");
}

// Writes one semicolon-separated row for each finished agility test of the transponders that have
// a calculation. The rows are collected first, under the read lock, because the number of flight
// columns in the header is known only after the last row. The file is written once the lock is
// released.
void TyufDataset::CreateEquestrianExport(const QString& aFileName)
{
    QStringList sl;
    std::int32_t maxFlights = 0;
    IyufAnalysisEngine& engine = AnalysisEngine();
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& tp : FTransponders) {
            IyufCalculation* calc = tp->Calculation();
            if (!calc)
                continue;
            IyufEquestrianInfo* info = calc->FEquestrianInfo();
            QString name = tp->GetAthleteName();
            // The semicolon separates the columns, so one left inside a name would shift every
            // value after it.
            name.remove(QLatin1Char(';'));
            for (std::int32_t a = 0; a < engine.AgilityCalcCount(*calc); ++a) {
                IyufAgilityCalc* agility = engine.AgilityCalc(*calc, a);
                if (!agility)
                    continue;
                for (std::int32_t k = 0; k < agility->FinishedTestCount(); ++k) {
                    TyufdbAgilityTest* test = agility->FinishedTest(k);
                    if (!test)
                        continue;
                    // Without equestrian data the test still takes up a line, but an empty one.
                    if (!info) {
                        sl << QString();
                        continue;
                    }
                    const DateTimeParts entry = DecodeDateTime(FTimes.DatasetTimeToDateTime(test->EntryInMS()));
                    QString row = (test->AgilityDef() ? test->AgilityDef()->Description() : QString()) +
                                  QLatin1Char(';') + QString::asprintf("%02d%02d%02d", entry.hour, entry.minute, entry.second) + QLatin1Char(';') +
                                  tp->VestID() + QLatin1Char(';') + name + QLatin1Char(';') +
                                  QString::number(test->DurationInMS()) + QLatin1Char(';') +
                                  QString::number(roundHalfEven(test->DistanceM()));
                    std::int32_t gallops = 0;
                    std::int32_t flights = 0;
                    for (std::int32_t i = 0; i < info->Count(); ++i) {
                        const TyufEquestrianData d = info->GetData(i);
                        // For a test from 1000 to 5000, an item from 800 to 1200 counts because it
                        // ends after the entry, while one from 800 to 1000 or one starting at 5000
                        // does not. The second half of the bracket also lets in an item that
                        // starts after the entry but whose end time is not later than it, such as
                        // an end of 0.
                        const bool overlaps = (d.EndTimeInMS > test->EntryInMS() || d.StartTimeInMS > test->EntryInMS()) &&
                                              d.StartTimeInMS < test->GetExitInMS();
                        if (!overlaps)
                            continue;
                        if (d.DataType == imtGallop) {
                            ++gallops;
                        } else if (d.DataType == imtFlight) {
                            // Each flight adds a pair of columns: the gallops since the previous
                            // flight, and the distance to the jump. Two gallops, a flight, one
                            // gallop and a flight give the counts 2 and 1. Gallops after the last
                            // flight do not appear in the row.
                            row += QLatin1Char(';') + QString::number(gallops) + QLatin1Char(';') +
                                   QString::number(d.DistanceToJump);
                            gallops = 0;
                            ++flights;
                        }
                    }
                    maxFlights = std::max(maxFlights, flights);
                    sl << row;
                }
            }
        }
    }
    QString header = QStringLiteral("Run;time;TPid;Name;Duration (msec);Distance (m)");
    // Both places marked %1 take the same number, so a longest row with 2 flights gives four extra
    // columns. Rows with fewer flights simply end earlier.
    for (std::int32_t i = 1; i <= maxFlights; ++i)
        header += QStringLiteral(";Gallops %1;Take-Off Distance (mm) %1").arg(i);
    sl.prepend(header);
    saveLines(aFileName, sl);
}

// All three checks come before the first append, so a call that throws leaves the list untouched.
void TyufDataset::CreateGallopsFile(QStringList& aList, TyufTransponderData* aTransponder, std::int32_t aBeginInMS,
                                    std::int32_t anEndInMS)
{
    if (!aTransponder)
        throw std::runtime_error("No transponder selected");
    IyufCalculation* calc = aTransponder->Calculation();
    if (!calc)
        throw std::runtime_error("You need te rebuild the indexes");
    IyufEquestrianInfo* info = calc->FEquestrianInfo();
    if (!info)
        throw std::runtime_error("No gallop data found at this transponder");
    aList << QStringLiteral(
        "TP;Number;BeginTimeInMS;EndTimeInMS;PeekTimeInMS;DurationInMS;MaxImpact;Type;Count;FlightNr;Gallops;DistanceToJump");
    std::int32_t number = 0;
    std::int32_t flight = 0;
    std::int32_t gallops = 0;
    for (std::int32_t i = 0; i < info->Count(); ++i) {
        const TyufEquestrianData d = info->GetData(i);
        // Only the start time decides, and both bounds are included. An item that starts in the
        // range and ends after it is kept with its full duration; a skipped one counts neither as
        // a number nor as a gallop.
        if (d.StartTimeInMS < aBeginInMS || d.StartTimeInMS > anEndInMS)
            continue;
        ++number;
        // These stay empty for anything but a flight, so every row keeps the twelve columns of the
        // header.
        QString flightNr, gallopsText, distance;
        if (d.DataType == imtFlight) {
            flightNr = QString::number(++flight);
            gallopsText = QString::number(gallops);
            distance = QString::number(d.DistanceToJump);
            // The reset comes before the row is built. After two gallops a flight therefore shows
            // 0 under Count and 2 under Gallops.
            gallops = 0;
        } else if (d.DataType == imtGallop) {
            ++gallops;
        }
        // The duration is subtracted in 64 bits, so extreme times cannot overflow.
        aList << QStringList{aTransponder->VestID(),
                             QString::number(number),
                             QString::number(d.StartTimeInMS),
                             QString::number(d.EndTimeInMS),
                             QString::number(d.PeekTimeInMS),
                             QString::number(std::int64_t{d.EndTimeInMS} - d.StartTimeInMS),
                             QString::number(roundHalfEven(d.MaxImpact * 1000)),
                             QString::fromLatin1(ImpactTypeName(d.DataType)),
                             QString::number(gallops),
                             flightNr,
                             gallopsText,
                             distance}
                     .join(QLatin1Char(';'));
    }
}

// Shared frame of the raw exports: the caller supplies the header and a function that appends one
// transponder's lines. Walking the ids upwards orders the file by id, and a chosen id the dataset
// does not have is passed over. The function runs under the read lock, so it should only read the
// dataset.
void TyufDataset::exportRawLines(const QString& aFileName, const QString& aHeader,
                                 const TyufTransponderIdSet& aTransponders,
                                 const std::function<void(TyufTransponderData&, QStringList&)>& anExport)
{
    QStringList sl{aHeader};
    {
        TyufDatasetReadGuard guard(FLock);
        for (std::int32_t id = 0; id < cMaxTransponderID; ++id)
            if (aTransponders.contains(id))
                if (TyufTransponderData* tp = GetTransponderByTP(id))
                    anExport(*tp, sl);
    }
    saveLines(aFileName, sl);
}

// The header is fixed here while the rows come from the transponder, so a change to the columns
// has to be made in both places. The time range is handed on to the transponder as well.
void TyufDataset::exportRawPosition(const QString& aFileName, const TyufTransponderIdSet& aTransponders,
                                    std::int32_t aBeginInMS, std::int32_t anEndInMS)
{
    exportRawLines(aFileName, QStringLiteral("Transponder\tAntenna\tTimestamp\tX\tY\tZ"), aTransponders,
                   [=](TyufTransponderData& tp, QStringList& sl) { tp.exportRawPosition(sl, aBeginInMS, anEndInMS); });
}

void TyufDataset::exportRawTelemtry(const QString& aFileName, const TyufTransponderIdSet& aTransponders,
                                    std::int32_t aBeginInMS, std::int32_t anEndInMS)
{
    exportRawLines(aFileName, QStringLiteral("Transponder\tTimestamp\tValue"), aTransponders,
                   [=](TyufTransponderData& tp, QStringList& sl) { tp.exportRawTelemetry(sl, aBeginInMS, anEndInMS); });
}

// Writes one line per transponder, in the order of the dataset and without a header. The four
// antenna ids are padded on the left to five characters, so 42 takes three leading blanks; the
// remaining columns are the same fixed text on every line.
void TyufDataset::GenerateTransponderIni(const QString& aFileName)
{
    QStringList sl;
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& tp : FTransponders)
            sl << QString::asprintf(" %5d %5d %5d %5d       1         0       0        0", tp->Antenna1ID(),
                                    tp->Antenna2ID(), tp->Antenna3ID(), tp->Antenna4ID());
    }
    saveLines(aFileName, sl);
}

} // namespace yuf
