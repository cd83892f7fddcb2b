// The results of an analysis in the database, on an SQLite file (argument 0) and on PostgreSQL
// (1; the server named by YUF_TEST_PGHOST/PORT/USER/DATABASE, in a schema of its own that is
// dropped afterwards; skipped without it):
// - one result with 5,000 accelerations and 5,000 decelerations written by the bulk writers;
// - the removal of a whole dataset of 30 analysed transponders x 10 parts (300 results, each
//   with zone bins, sprints, accelerations and decelerations), with its transponder and event rows.
#include "BenchDatabase.h"

#include "database/dialect/Transaction.h"
#include "database/results/DatasetAnalyzing.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/Database.h"
#include "shared/db/DatabaseConnection.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

using namespace yuf;
using yuf::bench::BenchDatabase;

namespace {

constexpr int kTransponders = 30;
constexpr int kParts = 10;
constexpr int kSprints = 10;
constexpr int kActions = 20;
constexpr int kBins = 9;

// Stores the analysed dataset; the number of rows written.
int storeDataset(TyufDatabase* db, int dts)
{
    int rows = 0;
    TyufTransaction t(db);
    TyufdbDatasetAnalyzing writer(db, dts, 1);
    TyufdbAccelerations accels(db);
    TyufdbDecelerations decels(db);
    for (int tp = 1; tp <= kTransponders; ++tp) {
        for (int prt = 1; prt <= kParts; ++prt) {
            RyufdbAnalyzedRow r;
            r.TPid = tp;
            r.ExrID = 1;
            r.PrtID = prt;
            r.DistanceInMM = 123456;
            r.SprintCount = kSprints;
            const int ta = writer.Add(r);
            for (int b = 0; b < kBins; ++b)
                writer.AddBin(ta, binSpeed, zoneAbsolute, b, 1000, 60000, 3, 1.5, 10);
            writer.InitSprints(ta);
            for (int s = 1; s <= kSprints; ++s) {
                RyufdbSprintRow sprint;
                sprint.TaID = ta;
                sprint.SprintNr = s;
                writer.AddSprint(sprint);
            }
            for (int a = 1; a <= kActions; ++a) {
                accels.AddAcceleration(ta, a, a * 100, a * 100 + 50, 50, 2.5, 5, 1, 3, 0.4, 1, a, true, 50, 50);
                decels.AddDeceleration(ta, a, a * 100, a * 100 + 50, 50, 2.5, 5, 1, 3, 0.4, 1, a, true, 50, 50);
            }
            rows += 1 + kBins + kSprints + 2 * kActions;
        }
        db->Connection().ExecDirect(QStringLiteral("insert into TRANSPONDERS (DTS_ID, TP_ID) values (%1, %2)").arg(dts).arg(tp));
        ++rows;
    }
    accels.Store();
    decels.Store();
    db->Connection().ExecDirect(QStringLiteral("insert into DATASETS (DTS_ID) values (%1)").arg(dts));
    t.Commit();
    return rows + 1;
}

} // namespace

// One result with 5,000 accelerations and 5,000 decelerations.
static void BM_AccelDecelStore(benchmark::State& state)
{
    BenchDatabase db(int(state.range(0)));
    if (!db.get()) {
        state.SkipWithError("backend not available");
        return;
    }
    int ta = 0;
    for (auto _ : state) {
        ++ta;
        TyufdbAccelerations accels(db.get());
        TyufdbDecelerations decels(db.get());
        for (int a = 1; a <= 5000; ++a) {
            accels.AddAcceleration(ta, a, a * 100, a * 100 + 50, 50, 2.5, 5.25, 1.5, 3.125, 0.4321, 2, a * 1.5, true, 50, 40);
            decels.AddDeceleration(ta, a, a * 100, a * 100 + 50, 50, 2.5, 5.25, 1.5, 3.125, 0.4321, 2, a * 1.5, false, 50, 40);
        }
        accels.Store();
        decels.Store();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AccelDecelStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The removal of a whole dataset of 30 analysed transponders x 10 parts.
static void BM_RemoveCompleteDataset(benchmark::State& state)
{
    BenchDatabase db(int(state.range(0)));
    if (!db.get()) {
        state.SkipWithError("backend not available");
        return;
    }
    int dts = 0;
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rows += storeDataset(db.get(), ++dts);
        state.ResumeTiming();
        TyufdbDatasetAnalyzing::RemoveCompleteDataset(db.get(), dts);
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_RemoveCompleteDataset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
