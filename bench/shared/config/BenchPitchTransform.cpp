// The pitch transform runs on every position sample before anything else sees it; the ini
// reader runs at start-up and for every per-user value.
#include "shared/config/FieldSettings.h"
#include "shared/ini/IniFile.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace yuf;

// Times two single calls: transposing one position record, with a zero and a non-zero field
// rotation, and reading one value from an ini text. Settings, samples and text are prepared before
// the loops, so the parsing done by setText is not part of the figure.
static void BM_TransposePos(benchmark::State& state)
{
    TyufFieldSettings f;
    f.SetFieldTransposeRotation(state.range(0) ? 0.3141 : 0.0);
    f.SetFieldTransposeXinMM(1250);
    f.SetFieldTransposeYinMM(-830);
    f.SetRoamingTranspose(500, 200, 0.01);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-60000, 60000);
    std::vector<RyufPositionRec> samples(4096);
    for (auto& p : samples) {
        p.XinMM = coord(rng);
        p.YinMM = coord(rng);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask works as a cheap modulo because there are 4096 samples, a power of two: i =
        // 4096 gives index 0 again.
        RyufPositionRec r = f.TransposePos(samples[i++ & 4095]);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransposePos)->Arg(0)->Arg(1);

static void BM_IniReadConnectionString(benchmark::State& state)
{
    QByteArray text;
    for (int s = 0; s < 20; ++s) {
        text += "[Section " + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 20; ++k)
            text += "Key " + QByteArray::number(k) + "=value " + QByteArray::number(k) + "\n";
    }
    text += "[Database]\nConnectionstring=Provider=SQLOLEDB;Password=\"x\";Data Source=db\n";
    IniFile ini;
    ini.setText(text);
    for (auto _ : state) {
        // The wanted section stands after 400 other keys, and both names are asked for in another
        // letter case than the text has.
        QString v = ini.readString("DATABASE", "connectionstring");
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_IniReadConnectionString);
