// The live road of a position: a driver's report through the measurement control (transposition,
// roaming look-ups) into the live antenna list, and the antenna list's own work per report.
#include "measurement/control/MeasurementControl.h"
#include "measurement/support/FakeSystem.h"
#include "shared/types/MathSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace yuf;

namespace {

RyufPositionRec report(std::uint16_t id, std::int32_t timeOfDay, std::int32_t x, std::int32_t y)
{
    RyufPositionRec p;
    p.AntennaID = id;
    p.TimeStampInMS = timeOfDay;
    p.XinMM = x;
    p.YinMM = y;
    p.ZinMM = 1100;
    p.Valid = true;
    p.Heartbeat = 150;
    p.NumberBS = 8;
    return p;
}

// The main window and live server in one: every position goes on into the antenna list.
struct LiveServer : IyufMeasurementControlCallBack {
    explicit LiveServer(IClock* clock) : clock(clock), list(nullptr, clock) {}
    void MeasurementControlLogMessage(std::int32_t, const QString&) override {}
    void MeasurementControlStatusMessage(std::int32_t, std::int32_t, const QString&) override {}
    void MeasurementControlErrorMessage(std::int32_t, std::int32_t, const QString&) override {}
    void MeasurementControlStateChanged(std::int32_t, TyufStartupSequence) override {}
    void MeasurementControlNotifyEvent(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementControlPositionDataReceived(IyufMeasurementControl* control, const RyufPositionRec& p) override
    {
        list.AddData(control, p, clock->tickCount());
    }
    TyufAntennaList* GetAntennaList() override { return &list; }
    IClock* clock;
    TyufAntennaList list;
};

constexpr std::uint16_t cFirstAntenna = 20;

// Fills every track: 255 reports per antenna, 40 ms apart.
void fillTracks(TyufAntennaList& list, int antennas, FakeClock& clock)
{
    for (int r = 0; r < 255; ++r) {
        for (int a = 0; a < antennas; ++a)
            list.AddData(nullptr, report(static_cast<std::uint16_t>(cFirstAntenna + a), 50000000 + r * 40, 1000 + r, 2000 + a),
                         clock.tickCount());
        clock.advance(40);
    }
}

} // namespace

// AddData of one report with every track full (a direct index look-up, one track slot, one ring slot).
static void BM_AntennaListAddData(benchmark::State& state)
{
    FakeClock clock;
    TyufAntennaList list(nullptr, &clock);
    const int antennas = static_cast<int>(state.range(0));
    fillTracks(list, antennas, clock);
    std::vector<RyufPositionRec> reports;
    for (int a = 0; a < antennas; ++a)
        reports.push_back(report(static_cast<std::uint16_t>(cFirstAntenna + a), 50020000, 5000, -3000));
    std::size_t i = 0;
    for (auto _ : state) {
        list.AddData(nullptr, reports[i], clock.tickCount());
        if (++i == reports.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AntennaListAddData)->Arg(30)->Arg(100);

// Weighted average of a full track (255 reports 40 ms apart, about 50 within the weight table).
static void BM_AntennaWeighted(benchmark::State& state)
{
    preCalculatePositionWeights(75);
    FakeClock clock;
    TyufAntennaList list(nullptr, &clock);
    fillTracks(list, 1, clock);
    TyufAntennaData* a = list.ItemByAntennaID(cFirstAntenna);
    std::int32_t t0 = 50000000 + 100 * 40;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a->Weighted(t0));
        t0 += 7;
        if (t0 > 50000000 + 200 * 40)
            t0 = 50000000 + 100 * 40;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AntennaWeighted);

// The whole road on one core: a driver's report -> control (transposition into pitch coordinates,
// with two systems also the roaming look-ups) -> main window -> antenna list, over 100 antennas.
static void BM_ReportRoad(benchmark::State& state)
{
    FakeClock clock;
    LiveServer server(&clock);
    TyufMeasurementControl control([](TyufMeasurementSystemType) { return std::make_unique<yuf::test::FakeSystem>(); },
                                   &clock);
    control.SetCallback(&server);
    const int systems = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<TyufFieldSettings>> fields;
    for (int s = 0; s < systems; ++s) {
        auto f = std::make_unique<TyufFieldSettings>();
        f->SetFieldID(s + 1);
        f->SetFieldTransposeRotation(0.3);
        f->SetFieldTransposeXinMM(1500);
        f->SetFieldTransposeYinMM(-800);
        f->SetGPSZeroPointLat(52.0);
        f->SetGPSZeroPointLon(5.0 + 0.003 * s);
        f->SetGPSPointNegXLat(52.0);
        f->SetGPSPointNegXLon(4.999 + 0.003 * s);
        f->SetGPSPointPosXLat(52.0);
        f->SetGPSPointPosXLon(5.001 + 0.003 * s);
        f->SetMeasurementBoxXLeft(-55000);
        f->SetMeasurementBoxXRight(55000);
        f->SetMeasurementBoxYBottom(-37000);
        f->SetMeasurementBoxYTop(37000);
        control.MeasurementSystemAdd(f.get());
        fields.push_back(std::move(f));
    }
    control.Startup();
    auto* driver = static_cast<yuf::test::FakeSystem*>(control.GetMeasurementSystem(0));
    std::vector<RyufPositionRec> reports;
    for (int a = 0; a < 100; ++a) {
        const auto id = static_cast<std::uint16_t>(cFirstAntenna + a);
        server.list.AddAntenna(&control, id, 1, 0); // prepared athletes
        reports.push_back(report(id, 50020000, 10000 + 300 * a, -5000 + 50 * a));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        driver->report(reports[i]);
        if (++i == reports.size()) {
            i = 0;
            clock.advance(40);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reports/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportRoad)->Arg(1)->Arg(2);
