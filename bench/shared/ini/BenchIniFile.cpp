// Ini files from outside: reading, listing the sections and the keys of a section stay linear in
// the file's size, also for files of many sections or many keys, repeated names included.
#include "shared/ini/IniFile.h"

#include <benchmark/benchmark.h>

using namespace yuf;

namespace {

// `count` sections of three keys; every fourth name repeats an earlier one in other letter case.
QByteArray manySections(int count)
{
    QByteArray text;
    for (int s = 0; s < count; ++s) {
        const int n = s % 4 == 3 ? s / 2 : s;
        text += (s % 4 == 3 ? "[SECTION " : "[Section ") + QByteArray::number(n) + "]\nA=1\nB=two\nC=3.5\n";
    }
    return text;
}

// One section of `count` keys; every fourth name repeats an earlier one in other letter case.
QByteArray manyKeys(int count)
{
    QByteArray text = "[Keys]\n";
    for (int k = 0; k < count; ++k)
        text += (k % 4 == 3 ? "KEY " + QByteArray::number(k / 2) : "Key " + QByteArray::number(k)) + "=value\n";
    return text;
}

} // namespace

static void BM_IniLoad(benchmark::State& state)
{
    const QByteArray text = manySections(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        IniFile ini;
        ini.setText(text);
        benchmark::DoNotOptimize(ini);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_IniLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_IniSections(benchmark::State& state)
{
    IniFile ini;
    ini.setText(manySections(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.sections());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniSections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_IniReadSection(benchmark::State& state)
{
    IniFile ini;
    ini.setText(manyKeys(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.readSection(QStringLiteral("keys")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniReadSection)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every section read once by name, as the reader of older server files does.
static void BM_IniReadEverySection(benchmark::State& state)
{
    IniFile ini;
    ini.setText(manySections(static_cast<int>(state.range(0))));
    const QStringList names = ini.sections();
    for (auto _ : state) {
        qsizetype values = 0;
        for (const QString& s : names)
            values += ini.readSectionValues(s).size();
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_IniReadEverySection)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
