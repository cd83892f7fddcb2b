// Load and save of 2,000 settings rows, on an SQLite file and on PostgreSQL (the server named by
// YUF_TEST_PGHOST/PORT/USER/DATABASE; those benchmarks are skipped without it).
#include "shared/db/ConnectionString.h"
#include "shared/db/Database.h"
#include "shared/db/Settings.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

using namespace yuf;

namespace {

// Measures inserting, updating and loading settings rows through TyufdbSettings on either backend.
// Each benchmark gets its database from open() and skips itself when that gives nullptr. fill()
// puts the rows into a settings object and SaveSettings() writes them under a group name made by
// newGroup(). The update and load benchmarks first save a group through a short-lived object, then
// work on new objects that name the same group.
constexpr int kRows = 2000;

QString env(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable and one set to nothing look alike to the caller, so open() treats both as
    // no server.
    return v ? QString::fromUtf8(v) : QString();
}

// Opens the backend (0 = SQLite file, 1 = PostgreSQL); nullptr when it is not available.
std::unique_ptr<TyufDatabase> open(int backend, QTemporaryDir& dir)
{
    QString cs;
    if (backend == 0) {
        cs = CreateConectionString(csAccessProvider, dir.path() + "/bench.accdb", "", "", "", false);
    } else {
        if (env("YUF_TEST_PGHOST").isEmpty())
            return nullptr;
        cs = CreateConectionString(csPostgreSQLProvider, env("YUF_TEST_PGHOST") + "," + env("YUF_TEST_PGPORT"),
                                   env("YUF_TEST_PGDATABASE"), env("YUF_TEST_PGUSER"), "", false);
    }
    auto db = std::make_unique<TyufDatabase>(nullptr, "Bench");
    if (!db->Initialize(cs))
        return nullptr;
    if (backend == 1)
        db->CreateSchema();
    return db;
}

void fill(TyufdbSettings& s, const QString& suffix)
{
    // Spreads the rows over 40 sections of 50 keys: i = 123 gives "Section 2", "Key23". The names
    // are the same on every call, so another suffix changes values and adds no rows.
    for (int i = 0; i < kRows; ++i)
        s.WriteString("Section " + QString::number(i / 50), "Key" + QString::number(i % 50), "value " + suffix);
}

// Rows saved on a server outlast the run, so a random group name keeps earlier runs out of the
// figures.
QString newGroup() { return "BENCH_" + QUuid::createUuid().toString(QUuid::Id128).left(16); }

} // namespace

// Saving 2,000 new rows (inserts).
static void BM_SettingsSaveNew(benchmark::State& state)
{
    // Declared before db, so that the database object is destroyed before the directory holding
    // its file is removed.
    QTemporaryDir dir;
    auto db = open(int(state.range(0)), dir);
    if (!db) {
        state.SkipWithError("backend not available");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new group in each iteration makes every row new to the database; a repeated one would
        // turn the inserts into updates.
        TyufdbSettings s(db.get(), stServerPC, 0, newGroup());
        fill(s, "a");
        state.ResumeTiming();
        s.SaveSettings();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SettingsSaveNew)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Saving 2,000 changed rows (updates).
static void BM_SettingsSaveChanged(benchmark::State& state)
{
    QTemporaryDir dir;
    auto db = open(int(state.range(0)), dir);
    if (!db) {
        state.SkipWithError("backend not available");
        return;
    }
    const QString group = newGroup();
    {
        TyufdbSettings s(db.get(), stServerPC, 0, group);
        fill(s, "a");
        s.SaveSettings();
    }
    TyufdbSettings s(db.get(), stServerPC, 0, group);
    s.LoadSettings();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter gives values that differ from the stored ones each time: "value a" is
        // followed by "value 1", then "value 2".
        fill(s, QString::number(++round));
        state.ResumeTiming();
        s.SaveSettings();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SettingsSaveChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Loading 2,000 rows and reading each once.
static void BM_SettingsLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    auto db = open(int(state.range(0)), dir);
    if (!db) {
        state.SkipWithError("backend not available");
        return;
    }
    const QString group = newGroup();
    {
        TyufdbSettings s(db.get(), stServerPC, 0, group);
        fill(s, "a");
        s.SaveSettings();
    }
    for (auto _ : state) {
        TyufdbSettings s(db.get(), stServerPC, 0, group);
        s.LoadSettings();
        int n = 0;
        // The step of 7 reads back 286 rows (0, 7, ... 1995), while the item rate below counts all
        // the rows loaded.
        for (int i = 0; i < kRows; i += 7)
            n += s.ReadString("Section " + QString::number(i / 50), "Key" + QString::number(i % 50), "").size();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SettingsLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
