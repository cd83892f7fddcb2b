// Cost of a "GetState" answer for a full installation (100 transponders, 8 cameras, base stations
// and ball tracking): the command alone in both layouts, a whole raw message through parsing and
// framing, and a raw client polling it over a loopback connection.

#include "outputs/web/FakeWebCallback.h"
#include "outputs/web/WebInterfaceServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>

using namespace yuf;

namespace {

struct Installation {
    test::FakeWebCallback callback;
    std::unique_ptr<TyufWebInterfaceServer> server;

    Installation()
    {
        qputenv("YUF_COMMON_APPDATA", QDir::tempPath().toUtf8() + "/yuf-bench-web");
        TyufStateObject& tree = callback.tree;
        tree.SetPreparationID(17);
        tree.Data().SetDatasetGUID(QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"));
        TyufJEPStateObject* jep = tree.JEPSytems().AddJEPSystem(3, QStringLiteral("Training"));
        jep->Pitch = QStringLiteral("Main pitch");
        jep->Preparation = QStringLiteral("Training");
        for (int hub = 1; hub <= 2; ++hub)
            for (int port = 1; port <= 8; ++port) {
                auto* bs = jep->GetBaseStation(QString::number(hub * 100 + port));
                bs->DBValue = 70 + port;
                bs->NormValue = 80;
            }
        for (int i = 1; i <= 100; ++i) {
            TyufTransponderStateObject* t = tree.TranspondersInfo().AddTransponder(i);
            t->Athletename = QStringLiteral("Athlete number %1").arg(i);
            t->VestID = QStringLiteral("V%1").arg(i);
            t->Frequency = 20;
            t->Quality = 98;
            t->BaseStations = 6;
            t->BatteryValue = 77;
            t->Active = 1;
            t->Followed = QStringLiteral("1;3");
        }
        for (int c = 0; c < 8; ++c) {
            TyufCameraStateObject* cam = tree.Cameras().AddCamera(c, QStringLiteral("Cam %1").arg(c + 1), c % 2 == 0);
            cam->Reason = QStringLiteral("Recording");
            cam->State = stkRecording;
            cam->Recording = true;
            cam->Filename = QStringLiteral("20240506 143000_dome%1.mp4").arg(c + 1);
            cam->Filesize = 123456789;
            cam->RTSPStream = QStringLiteral("rtsp://10.0.0.%1/stream1").arg(c + 10);
            cam->SetFollowing(QStringLiteral("V1;V2;V3"));
            cam->SetPresets(QStringLiteral("Goal left;Centre;Goal right"));
        }
        tree.BallTracking().AddBallTracking(1, QStringLiteral("Ball tracking"));
        tree.Data().Recording = true;
        tree.Data().State = stkRecording;
        tree.RaiseOverallState();
        server = std::make_unique<TyufWebInterfaceServer>(&callback, false);
    }
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

const OrderedJson cDetails = {{"Basestations", 1}, {"Transponders", 1}};

void BM_GetStateCommand(benchmark::State& state)
{
    Installation& inst = installation();
    const auto layout = state.range(0) ? TyufJsonWriter::Layout::Indented : TyufJsonWriter::Layout::Compact;
    std::size_t bytes = 0;
    for (auto _ : state) {
        TyufJsonWriter w(layout, layout == TyufJsonWriter::Layout::Indented);
        inst.server->ProcessCommand(QStringLiteral("GetState"), cDetails, w);
        bytes = w.Text().size();
        benchmark::DoNotOptimize(w.Text().data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    state.SetLabel(state.range(0) ? "indented (raw)" : "compact (HTTP)");
}
BENCHMARK(BM_GetStateCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetStateMessage(benchmark::State& state)
{
    Installation& inst = installation();
    const QByteArray raw = "{\"GetState\":{\"Basestations\":1,\"Transponders\":1}}#";
    const QByteArray body = raw.left(raw.size() - 1);
    const QByteArray http = "POST /api HTTP/1.1\r\nHost: server\r\nContent-Type: application/json\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray& message = state.range(0) ? http : raw;
    std::size_t sent = 0;
    TyufWebAnswerSink sink;
    sink.send = [&](const QByteArray& b) { sent += static_cast<std::size_t>(b.size()); };
    sink.close = [] {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(message.constData());
    for (auto _ : state) {
        const std::int32_t n = TyufWebInterfaceServer::BoundaryCheck(data, static_cast<std::int32_t>(message.size()));
        inst.server->HandleMessage(data, static_cast<std::size_t>(n), sink);
    }
    state.counters["answer_bytes"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
    state.SetLabel(state.range(0) ? "HTTP request" : "raw message");
}
BENCHMARK(BM_GetStateMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A raw client asks, waits for the answer's "#", asks again: one round trip per iteration.
void BM_GetStateLoopbackPoll(benchmark::State& state)
{
    Installation& inst = installation();
    inst.server->Start(0, true);
    if (!inst.server->Running())
        throw std::runtime_error("web interface did not start");
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, inst.server->Port());
    if (!peer.waitForConnected(5000))
        throw std::runtime_error("no connection");
    const QByteArray request = "{\"GetState\":{\"Transponders\":1}}#";
    for (auto _ : state) {
        peer.write(request);
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (!got.endsWith('#')) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            got += peer.readAll();
            if (t.elapsed() > 10000)
                throw std::runtime_error("no answer");
        }
    }
    peer.disconnectFromHost();
    inst.server->Stop();
}
BENCHMARK(BM_GetStateLoopbackPoll)->Unit(benchmark::kMicrosecond);

} // namespace
