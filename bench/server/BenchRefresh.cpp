// One 500 ms refresh of a full installation: 100 live transponders followed by two cameras, four
// cameras in the web state tree and 12 base stations. Measured: the rows read from the live
// antenna list, the refresh computed, written into the web state tree and into both grid models
// (values change every round, as they do live).

#include "measurement/antennas/AntennaList.h"
#include "outputs/web/WebStateTree.h"
#include "server/controller/BaseStationTableModel.h"
#include "server/controller/GuiRefresh.h"
#include "server/controller/TransponderTableModel.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace yuf;

namespace {

constexpr int cTransponders = 100;
constexpr int cBaseStations = 12;
constexpr int cCameras = 2;

struct Installation {
    TyufAntennaList list{nullptr};
    TransponderTableModel grid;
    BaseStationTableModel stations;
    TyufStateObject tree;
    TyufRefreshInputs inputs;
    std::uint32_t round = 0;

    Installation()
    {
        for (int c = 0; c < cCameras; ++c) {
            list.AddCamera(c + 1, c);
            TyufGridColumn column;
            column.Name = QStringLiteral("tvTPCam%1").arg(c + 1);
            column.Caption = QStringLiteral("Cam %1").arg(c + 1);
            column.Boolean = true;
            column.Tag = c;
            grid.InsertColumn(grid.ColumnIndex(QStringLiteral("tvTPShortcut")) + 1 + c, column);
        }
        for (int i = 1; i <= cTransponders; ++i) {
            TyufAntennaData* a = list.AddAntenna(nullptr, static_cast<std::uint16_t>(i), 1, i);
            a->SetAthleteName(QStringLiteral("Athlete number %1").arg(i));
            a->SetTagVersion(QStringLiteral("abcd1234"));
            a->SetMacAddress(QStringLiteral("00:11:22:33:44:%1").arg(i, 2, 16, QLatin1Char('0')));
        }
        for (int c = 0; c < 4; ++c)
            tree.Cameras().AddCamera(c, QStringLiteral("Cam %1").arg(c + 1), true);
        tree.BallTracking().AddBallTracking(1, QStringLiteral("Ball"));
        inputs.StartupState = startRunning;
        inputs.HasFirstSystem = true;
        inputs.HasSelectedSystem = true;
        inputs.SelectedSystemState = startRunning;
        inputs.SelectedIsZXY = true;
        inputs.BeaconChannel = 48;
        inputs.Recording = true;
        inputs.RemainingMS = 3'600'000;
        inputs.HasBallTrackingClient = true;
        inputs.BallTrackingServers = 1;
        inputs.BallTrackingState = wsConnected;
        for (int c = 0; c < 4; ++c) {
            RyufRefreshCamera camera;
            camera.CameraIndex = c;
            camera.State = comRecording;
            camera.RecordingFile = QStringLiteral("/data/video/20240506 143000_dome%1.mp4").arg(c + 1);
            camera.RTSPStream = QStringLiteral("rtsp://operator:secret@10.0.0.%1/stream1").arg(c + 10);
            camera.Recording = true;
            camera.Presets = {QStringLiteral("Goal"), QStringLiteral("Centre")};
            inputs.Cameras.push_back(camera);
        }
        for (int b = 0; b < cBaseStations; ++b) {
            RyufRefreshBaseStation station;
            station.HubID = 1 + b / 8;
            station.PortID = 1 + b % 8;
            station.NormValue = 110;
            station.NormValueSet = true;
            station.IPAddress = QStringLiteral("10.0.1.%1").arg(b + 1);
            inputs.BaseStations.push_back(station);
        }
    }

    // What changes between two refreshes: positions, beacon ages, levels, the recorded time.
    void advance()
    {
        ++round;
        for (int i = 0; i < cTransponders; ++i) {
            TyufAntennaData* a = list.GetItems(i);
            a->SetTimeSinceBeaconPacket(static_cast<std::int32_t>((round * 500 + i * 1000) % 130'000));
            a->SetLastNumBS(static_cast<std::int32_t>((round + i) % 12));
            a->SetBatteryPercentage(static_cast<std::int32_t>(100 - (round / 10 + i) % 100));
        }
        inputs.DurationMS = static_cast<std::int32_t>(round * 500);
        inputs.RemainingMS = 3'600'000 - inputs.DurationMS;
        inputs.LastTimestampMS = static_cast<std::int32_t>(round * 500);
        for (int b = 0; b < cBaseStations; ++b)
            inputs.BaseStations[static_cast<std::size_t>(b)].DBValue = static_cast<std::int32_t>(100 + (round + b) % 15);
    }

    void refresh()
    {
        inputs.Transponders.clear();
        for (std::int32_t i = 0; i < list.Count(); ++i)
            inputs.Transponders.push_back(TransponderRowOf(*list.GetItems(i), list));
        const TyufRefreshSnapshot s = ComputeRefresh(inputs);
        ApplyRefreshToStateTree(s, tree);
        grid.BeginUpdate();
        for (const RyufTransponderRow& row : inputs.Transponders)
            grid.AntennaToGrid(row);
        grid.EndUpdate();
        stations.SetRowCount(static_cast<int>(s.BaseStationRows.size()));
        for (std::size_t i = 0; i < s.BaseStationRows.size(); ++i)
            stations.SetRow(static_cast<int>(i), s.BaseStationRows[i]);
    }
};

void BM_Refresh100Transponders12BaseStations(benchmark::State& state)
{
    Installation installation;
    installation.refresh(); // rows made
    for (auto _ : state) {
        installation.advance();
        installation.refresh();
    }
    benchmark::DoNotOptimize(installation.tree.State());
    state.counters["rows"] = installation.grid.rowCount();
}
BENCHMARK(BM_Refresh100Transponders12BaseStations)->Unit(benchmark::kMicrosecond);

// The computation alone, from gathered inputs to the snapshot.
void BM_ComputeRefreshOnly(benchmark::State& state)
{
    Installation installation;
    installation.advance();
    for (std::int32_t i = 0; i < installation.list.Count(); ++i)
        installation.inputs.Transponders.push_back(
            TransponderRowOf(*installation.list.GetItems(i), installation.list));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeRefresh(installation.inputs));
}
BENCHMARK(BM_ComputeRefreshOnly)->Unit(benchmark::kMicrosecond);

} // namespace
