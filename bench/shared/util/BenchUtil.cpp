#include "shared/util/JSONUtils.h"
#include "shared/util/StoredPassword.h"
#include "shared/util/Utils.h"

#include <benchmark/benchmark.h>

namespace {
const QByteArray kKey("0123456789abcdefghijklmnopqrstuv");
}

// A settings load deciphers every stored password once.
static void BM_StoredPasswordRoundTrip(benchmark::State& state)
{
    const QString pw = QStringLiteral("a twenty char pass!!");
    for (auto _ : state) {
        const QString stored = yuf::EncriptPassword(pw, kKey);
        benchmark::DoNotOptimize(yuf::DecriptPassword(stored, kKey));
    }
}
BENCHMARK(BM_StoredPasswordRoundTrip);

// One frame of a cloud feed: nine members found by name and read as numbers.
static void BM_JSONFrameMembers(benchmark::State& state)
{
    const yuf::Json frame = yuf::Json::parse(
        R"({"gnss.timestamp":"1700000000123","gnss.latitude":52.1234567,"gnss.longitude":"5.1234567",
            "gnss.altitude":12.5,"gnss.speed":"3.25","gnss.xEast":1.5,"gnss.yNorth":-2.5,"gnss.zUp":0.1,"ecg.hr":151})");
    const char* names[] = {"gnss.latitude", "gnss.longitude", "gnss.altitude", "gnss.speed",
                           "gnss.xEast",    "gnss.yNorth",    "gnss.zUp",      "ecg.hr"};
    for (auto _ : state) {
        double sum = static_cast<double>(yuf::JSONToInt64(yuf::GetJSONValue(frame, "gnss.timestamp"), 0));
        for (const char* n : names)
            sum += yuf::JSONToFloat(yuf::GetJSONValue(frame, n), 0.0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_JSONFrameMembers);

// The weight table is rebuilt whenever a transponder's position algorithm is set.
static void BM_PositionWeights(benchmark::State& state)
{
    yuf::TyufPositionWeightArray w;
    for (auto _ : state) {
        yuf::CalculatePositionWeights(yuf::posWeightedAverage, 75, w);
        benchmark::DoNotOptimize(w.values().data());
    }
}
BENCHMARK(BM_PositionWeights);
