// A session's description in the database, on an SQLite file (argument 0) and on PostgreSQL (1,
// see BenchDatabase.h):
// - 10,000 events with 3 qualifier values each, stored by the event writers (one transaction per
//   Store, 25 rows per statement);
// - the properties of a 90-minute match (30 transponders, 4 games of 2 halves, 2 teams and 4
//   groups, 300 events): the first save of a new dataset and a save that changes nothing.
#include "BenchDatabase.h"

#include "database/bridge/DatasetProperties.h"
#include "database/events/Events.h"
#include "database/tables/DatabaseTables.h"
#include "model/dataset/Dataset.h"

#include <benchmark/benchmark.h>

using namespace yuf;
using yuf::bench::BenchDatabase;

namespace {

constexpr int kEvents = 10000;
constexpr int kQualifiers = 3;

// Builds a repeatable mix: odd indexes become eveGenerated, even ones eveOpta. The two transponder
// ids are neighbours in 1 to 30 and wrap, so i = 29 gives 30 and 1.
void addEvents(TyufDataset& ds, int aCount)
{
    for (int i = 0; i < aCount; ++i) {
        // The label holds a line break and an apostrophe, so the writers must carry text that
        // would break a naively quoted SQL literal.
        TyufEvent* e = ds.AddEvent(i % 2 ? eveGenerated : eveOpta, i * 100, i * 100 + 80, 1 + i % 30, 1 + (i + 1) % 30,
                                   QStringLiteral("label %1\nO'Neil").arg(i % 17), 10.5, -3.5, evkPass);
        for (int q = 0; q < kQualifiers; ++q)
            e->Qualifiers().Add(q + 1, QString(), QStringLiteral("value %1").arg(i + q));
    }
}

// A finished match of 90 minutes.
std::unique_ptr<TyufDataset> match(TyufDatabase* db, std::int32_t aID)
{
    auto ds = std::make_unique<TyufDataset>(db);
    ds->SetDBDtsID(aID);
    ds->SetDatasetGUID(QUuid::createUuid());
    ds->SetFilename(QStringLiteral("/sessions/match %1.yuf").arg(aID));
    ds->SetDurationInMS(90 * 60000);
    for (int tp = 1; tp <= 30; ++tp) {
        auto t = std::make_unique<TyufTransponderData>(ds.get(), false);
        t->SetTPid(tp);
        t->SetAntenna1ID(std::uint16_t(tp * 100 + 1));
        t->SetAthleteName(QStringLiteral("Athlete %1").arg(tp));
        t->SetShirtNumber(tp);
        ds->AppendTransponder(std::move(t));
    }
    // Four games of 1,350,000 ms fill the 5,400,000 ms set as the duration. Each has a 100 s gap
    // between its halves: game 1 runs from 1,350,000, pauses from 1,950,000 to 2,050,000 and ends
    // at 2,700,000.
    for (int g = 0; g < 4; ++g) {
        TyufGame* game = ds->addGame(g * 1350000, g == 0 ? gameMatch : gameExercise, g == 0 ? 2 : 1,
                                     QStringLiteral("Game %1").arg(g + 1));
        game->SetEndTimeInMS((g + 1) * 1350000);
        game->AddPart("First half", -1, g * 1350000, g * 1350000 + 600000, true);
        game->AddPart("Second half", -1, g * 1350000 + 700000, (g + 1) * 1350000, true);
    }
    // The last of these starts at 299 * 100 = 29,900 ms, so all the events fall in the first half
    // of the first game.
    addEvents(*ds, 300);
    ds->SetEventsModified(true);
    return ds;
}

} // namespace

static void BM_EventsStore(benchmark::State& state)
{
    BenchDatabase db(int(state.range(0)));
    if (!db.get()) {
        state.SkipWithError("backend not available");
        return;
    }
    TyufDataset ds(nullptr);
    ds.SetDBDtsID(4711);
    addEvents(ds, kEvents);
    std::int32_t first = 1;
    for (auto _ : state) {
        state.PauseTiming();
        TyufdbEventsData events(db.get());
        TyufdbEventQualifiers qualifiers(db.get());
        // Clears the rows of the previous round off the clock, so each round stores into a dataset
        // without events. The id must equal the one given to SetDBDtsID above.
        events.RemoveEvents(4711, eveAll);
        state.ResumeTiming();
        for (std::int32_t i = 0; i < kEvents; ++i) {
            TyufEvent* e = ds.GetEvent(i);
            // The id has to be set before the rows are queued, because the qualifier rows refer to
            // their event through it. Moving first on by kEvents gives every round new ids: 1 to
            // 10,000, then 10,001 to 20,000.
            e->SetID(first + i);
            events.AddEvent(*e, false);
            for (std::int32_t q = 0; q < e->Qualifiers().Count(); ++q)
                qualifiers.Add(e->ID(), e->Qualifiers().Item(q)->ID, e->EventType(), e->EventSource(),
                               e->Qualifiers().Item(q)->Value);
        }
        events.Store();
        qualifiers.Store();
        first += kEvents;
    }
    // Items are rows, not events: each event counts once for itself and three times for its
    // qualifiers, 40,000 per round.
    state.SetItemsProcessed(state.iterations() * kEvents * (1 + kQualifiers));
}
// Real time is needed because a PostgreSQL server works in another process, whose CPU time would
// not be counted here.
BENCHMARK(BM_EventsStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_MatchPropertiesSave(benchmark::State& state)
{
    BenchDatabase db(int(state.range(0)));
    if (!db.get()) {
        state.SkipWithError("backend not available");
        return;
    }
    TyufDatabaseTables tables;
    SetSessionServices({&tables, nullptr, nullptr});
    const bool again = state.range(1) != 0;
    std::int32_t id = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        // A new id and GUID per round (1001, 1002 and so on) keep the dataset unknown to the
        // database until its first save.
        auto ds = match(db.get(), ++id);
        // This untimed save puts the dataset in the database first, so that the timed one finds it
        // there unchanged.
        if (again)
            TyufdbDatasetProperties(db.get()).Save(*ds, true);
        state.ResumeTiming();
        TyufdbDatasetProperties(db.get()).Save(*ds, true);
    }
    // The services were given the address of the local tables, so they are reset before it goes
    // out of scope.
    SetSessionServices({});
}
BENCHMARK(BM_MatchPropertiesSave)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"backend", "again"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
