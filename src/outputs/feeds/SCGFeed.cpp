/*
 * Reports agility runs as text lines over UDP while a recording goes on. Execute repeats
 * SendPlayerData, which reads the runs of all transponders under the dataset's read guard, reports
 * finished runs, and then follows one running run in steps of 100 ms. sendCrossingInfo adds a line
 * for each flight of the horse that can be matched to a crossing of that run. Progress is kept in
 * FActiveRun for the positions and in the IsSended values of runs and flights, so a later pass
 * carries on where the last one ended.
 */
#include "outputs/feeds/SCGFeed.h"

#include "analysis/agility/AgilityCalc.h"
#include "analysis/engine/Calculation.h"
#include "analysis/equestrian/EquestrianInfo.h"
#include "outputs/feeds/FeedFiles.h"
#include "outputs/feeds/SampleSetFeed.h"
#include "shared/geometry/Geometry.h"
#include "shared/thread/CrashReport.h"

#include <exception>

namespace yuf {

namespace {

const QString cClass = QStringLiteral("TyufSCGConnectionThread");
const QChar cBar = QLatin1Char('|');

QString f3(double v)
{
    return TyufSampleSetFeed::FixedText(v, 3, 7);
}

// Used for latitude and longitude, which need the finer steps: a thousandth of a degree of
// latitude is already about 111 m.
QString f8(double v)
{
    return TyufSampleSetFeed::FixedText(v, 8, 15);
}

// Gallops of the horse that end between the two times (both included).
std::int32_t gallopsBetween(const IyufEquestrianResults* info, std::int32_t from, std::int32_t to)
{
    if (!info)
        return 0;
    // Only the end of a gallop counts. From 1000 to 5000, one that lasts from 800 to 1200 is
    // included and one from 4800 to 5200 is not.
    std::int32_t n = 0;
    const std::int32_t count = info->Count();
    for (std::int32_t k = 0; k < count; ++k) {
        const RyufEquestrianItem item = info->GetItem(k);
        if (item.DataType == imtGallop && ValueBetween(from, to, item.EndTimeInMS))
            ++n;
    }
    return n;
}

// Both callers pass eleven fields in the same order: x, y, latitude, longitude, distance, speed,
// gallops, time since entry, time to the last crossing, number of crossings, distance over the
// crossings. A receiver can tell them apart by position only.
QString runnerLine(std::uint16_t antenna, const QStringList& fields)
{
    return QStringLiteral("P|") + QString::number(antenna) + cBar + fields.join(cBar);
}

} // namespace

// Has the same form as a runner line: antenna 37, then the eleven fields, with 80 ms since entry
// and no crossing yet.
const char* const TyufSCGConnectionThread::cTestLine =
    "P|37|90.025|119.943|50.79522501|6.09358526|0.367|6.205|0|80|0|0|0.000";

TyufSCGConnectionThread::TyufSCGConnectionThread(TyufDataset* aDataSet, const QString& aDestinationAddress,
                                                 const QString& aLocalAddress, std::int32_t aPort,
                                                 const QString& aLogFolder, TyufSourcesOf aSources)
    : TyufLiveFeedThread(aDataSet, cClass), FSources(aSources ? std::move(aSources) : TyufSourcesOf(&CalculationSources))
{
    // Opened here and not in Execute, so that TestMessage can send without a running thread.
    FUDPSocket.Open(aDestinationAddress, static_cast<std::uint16_t>(aPort), aLocalAddress);
    FDataLogger.SetName(QStringLiteral("SCGThread"));
    try {
        const QString folder = aLogFolder.isEmpty() ? LiveFeedLogFolder() : aLogFolder;
        FDataLogger.SetFilename(folder + QStringLiteral("SCGData.log"));
    } catch (const std::exception&) {
        // no data log: the lines still go out
    }
    FDataLogger.Start();
}

TyufSCGConnectionThread::~TyufSCGConnectionThread()
{
    // Execute uses the socket, the data log and FSources, so it has to end before these members
    // are destroyed.
    Stop();
}

// An empty result makes SendPlayerData skip the transponder. When only the equestrian part is
// null, runs are still reported, with 0 gallops and without flight lines.
TyufSCGConnectionThread::RyufAgilitySources TyufSCGConnectionThread::CalculationSources(TyufTransponderData& aTransponder)
{
    IyufCalculation* calc = aTransponder.Calculation();
    TyufCalculation* engine = calc ? calc->GetCalculationObject() : nullptr;
    if (!engine)
        return {};
    return {engine->AgilityInfo(), dynamic_cast<TyufEquestrianInfo*>(engine->Figure(fkEquestrian))};
}

void TyufSCGConnectionThread::TestMessage()
{
    send(QString::fromLatin1(cTestLine), false);
}

void TyufSCGConnectionThread::send(const QString& aLine, bool aToDataLog)
{
    // A line that cannot go out is not repeated.
    FUDPSocket.Send((aLine + QStringLiteral("\r\n")).toLatin1());
    // The data log gets the line without the CR LF that ends it on the wire.
    if (aToDataLog)
        FDataLogger.Add(aLine);
}

void TyufSCGConnectionThread::Execute()
{
    if (!FDataset)
        return;
    FContinueWriting.store(true);
    // Keeps a failure that repeats on each pass from making a crash report each time: the messages
    // A, A, B, A lead to three reports. The log call below is made for every failure.
    QString lastFailure;
    RunLoop(cUpdateIntervalMS, {}, [&] {
        try {
            SendPlayerData();
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            if (message != lastFailure) {
                lastFailure = message;
                silentCrashReport(cClass + QStringLiteral(".Execute: ") + message);
            }
            LogExecuteFailure(message);
        }
    });
}

void TyufSCGConnectionThread::SendPlayerData()
{
    TyufDataset* ds = FDataset;
    if (!ds)
        return;
    struct Chosen {
        RyufAgilityRunInfo Run;
        TyufTransponderData* Transponder = nullptr;
        IyufEquestrianResults* Equestrian = nullptr;
    } chosen;
    // Held until the method returns, because chosen keeps plain pointers to a transponder and its
    // results that are used after the search.
    TyufDatasetReadGuard guard = ds->ReadGuard();
    const std::int32_t count = ds->getTransponderCount();
    for (std::int32_t i = 0; i < count; ++i) {
        TyufTransponderData* tp = ds->getTransponder(i);
        if (!tp)
            continue;
        const RyufAgilitySources sources = FSources(*tp);
        if (!sources.Agility)
            continue;
        bool finishedSent = false;
        const std::int32_t calcs = sources.Agility->Count();
        for (std::int32_t c = 0; c < calcs; ++c) {
            IyufAgilityCalcResults* calc = sources.Agility->GetItem(c);
            if (!calc)
                continue;
            // The run with the most crossings is followed. The comparison is strict, so the first
            // one found wins a tie: with 2, 3 and 3 crossings it is the second run. The first run
            // is taken even without a crossing.
            for (const RyufAgilityRunInfo& run : calc->RunningRuns())
                if (!chosen.Transponder || run.Crossings.size() > chosen.Run.Crossings.size())
                    chosen = {run, tp, sources.Equestrian};
            for (const RyufAgilityRunInfo& run : calc->FinishedRuns()) {
                // A finished run is sent again on later passes until its count reaches
                // cFinishedReports, which relies on CountReport below to raise that count.
                if (run.IsSended >= cFinishedReports)
                    continue;
                const RyufCalculatedPosition last = calc->LastPos();
                const RyufGPSPosition gps = ds->Field().calcGPSPosition(last);
                // Stands in both time fields of the line: entry at 12000 and exit at 55300 give
                // 43300 twice. Position and speed are the calculation's latest ones, not those at
                // the exit.
                const std::int32_t duration = run.ExitInMS - run.EntryInMS;
                send(runnerLine(tp->Antenna1ID(),
                                {f3(last.XinM), f3(last.YinM), f8(gps.Latitude), f8(gps.Longitude), f3(run.DistanceM),
                                 f3(calc->LastSpeedMS()),
                                 QString::number(gallopsBetween(sources.Equestrian, run.EntryInMS, run.ExitInMS)),
                                 QString::number(duration), QString::number(duration),
                                 QString::number(run.Crossings.size()), f3(run.DistanceM)}));
                calc->CountReport(run.Test);
                finishedSent = true;
            }
        }
        if (finishedSent) {
            // chosen may hold one of the runs marked invalid below, so it is cleared first. A
            // transponder later in the list can still fill it during this pass.
            chosen = Chosen{};
            for (std::int32_t c = 0; c < calcs; ++c) {
                IyufAgilityCalcResults* calc = sources.Agility->GetItem(c);
                if (!calc)
                    continue;
                // The loop works on its own copy of the list, so marking a run cannot disturb the
                // iteration.
                const std::vector<RyufAgilityRunInfo> running = calc->RunningRuns();
                for (auto it = running.rbegin(); it != running.rend(); ++it)
                    calc->MarkTestAsInvalid(it->Test);
            }
        }
    }
    if (!chosen.Transponder)
        return;
    const RyufAgilityRunInfo& run = chosen.Run;
    TyufTransponderData& tp = *chosen.Transponder;
    // A change of run restarts the time grid at the entry rounded down to 100 ms: an entry at
    // 12345 gives 12300, so the first line is for 12400 and shows 55 ms since entry.
    if (FActiveRun.Test != run.Test) {
        FActiveRun.Test = run.Test;
        FActiveRun.LastSendTimestamp = run.EntryInMS / 100 * 100;
    }
    double crossingDistance = 0;
    for (const RyufAgilityCrossingInfo& c : run.Crossings)
        crossingDistance += c.DistanceM;
    // Time from entry to the latest crossing, 0 before the first one. Like crossingDistance it is
    // the same for all lines of this pass.
    const std::int32_t split = run.Crossings.empty() ? 0 : run.Crossings.back().CrossingInMS - run.EntryInMS;
    // Catches up on all steps since the last pass. With 12300 sent and live data up to 12650 it
    // covers 12400, 12500 and 12600; a step equal to the live time waits for a later pass.
    for (std::int32_t t = FActiveRun.LastSendTimestamp / 100 * 100 + 100; t < tp.LiveUpdateTimestamp(); t += 100) {
        const RyufCalculatedPosition pos = tp.IndexPosition(t);
        if (pos.OnField) {
            const RyufGPSPosition gps = ds->Field().calcGPSPosition(pos);
            send(runnerLine(tp.Antenna1ID(),
                            {f3(pos.XinM), f3(pos.YinM), f8(gps.Latitude), f8(gps.Longitude),
                             f3(tp.calcDistance(run.EntryInMS, t)), f3(tp.indexSpeed(t)),
                             QString::number(gallopsBetween(chosen.Equestrian, run.EntryInMS, t)),
                             QString::number(t - run.EntryInMS), QString::number(split),
                             QString::number(run.Crossings.size()), f3(crossingDistance)}));
        }
        // Advanced for positions off the field too, so these are skipped for good and not tried
        // again.
        FActiveRun.LastSendTimestamp = t;
    }
    sendCrossingInfo(run, tp.Antenna1ID(), chosen.Equestrian);
}

void TyufSCGConnectionThread::sendCrossingInfo(const RyufAgilityRunInfo& aRun, std::uint16_t anAntenna,
                                               IyufEquestrianResults* anInfo)
{
    if (!anInfo)
        return;
    // Both counts start anew at the run's entry on each pass and include flights already reported,
    // so a flight keeps its number from pass to pass.
    std::int32_t gallops = 0, flights = 0;
    const std::int32_t count = anInfo->Count();
    for (std::int32_t k = 0; k < count; ++k) {
        const RyufEquestrianItem item = anInfo->GetItem(k);
        if (item.EndTimeInMS <= aRun.EntryInMS)
            continue;
        if (item.DataType == imtGallop) {
            ++gallops;
        } else if (item.DataType == imtFlight) {
            // Counted before the checks that may skip it: when the first flight is already sent
            // and the second has no crossing yet, the third still goes out as number 3.
            ++flights;
            if (item.IsSended >= 1)
                continue;
            // A flight that names none of the run's crossings (yet) cannot be reported; the
            // flights after it still are.
            if (item.CrossingNr < 1 || static_cast<std::size_t>(item.CrossingNr) > aRun.Crossings.size())
                continue;
            // CrossingNr starts at 1. For crossing 2 the distances of entries 0 and 1 are added,
            // 12.5 and 8 giving 20.5, and the time is taken from entry 1.
            double distance = 0;
            for (std::int32_t c = 0; c < item.CrossingNr; ++c)
                distance += aRun.Crossings[static_cast<std::size_t>(c)].DistanceM;
            send(QStringLiteral("O|") + QString::number(anAntenna) + cBar + QString::number(flights) + cBar +
                 QString::number(aRun.Crossings[static_cast<std::size_t>(item.CrossingNr - 1)].CrossingInMS -
                                 aRun.EntryInMS) +
                 cBar + f3(distance) + cBar + QString::number(gallops) + cBar +
                 QString::number(item.DistanceToJumpMM));
            // Marked in the results themselves, by index, so that the IsSended test above skips
            // this flight on the next pass.
            anInfo->SetSended(k);
        }
    }
}

} // namespace yuf
