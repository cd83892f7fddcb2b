// Arbitrary bytes as what the hub sends on its control connection. The first byte seeds the cut
// of the rest into pieces of 1 to 40 bytes (as TCP may deliver them); each piece goes through the
// connection's frame loop into the driver, whose dispatcher runs on the event loop, and a fake
// clock moves the protocol's waits and timers on (200 ms after the input). The driver lives for
// the whole run, as it does in the server: every frame id the hub may send, in any order, at any
// state. After each input the driver's state must be one of its states and it must hold at most
// one hub connection; whatever it sends back is read and dropped. A driver that has neither a hub
// connection nor a listening control port must be in its first state, so that a start listens
// again: in any later state a start takes the hub for connected and the port stays closed.
#include "../FuzzChunks.h"
#include "../../FuzzApplication.h"
#include "measurement/jep/JEPSystem.h"
#include "shared/config/ServerConfig.h"
#include "shared/net/JepConnections.h"
#include "shared/thread/TimeOutManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Sink : yuf::IyufMeasurementSystemCallback {
    void MeasurementSystemLogMessage(yuf::TyufMeasurementSystem*, const QString&) override {}
    void MeasurementSystemStatusMessage(yuf::TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemErrorMessage(yuf::TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemStateChanged(yuf::TyufMeasurementSystem*, yuf::TyufStartupSequence) override {}
    void MeasurementSystemPositionDataReceived(yuf::TyufMeasurementSystem*, const yuf::RyufPositionRec&) override {}
    void MeasurementSystemNotifyEvent(yuf::TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    yuf::TyufAntennaList* GetAntennaList() override { return nullptr; }
};

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

struct Harness {
    Harness()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        const QString settings = dir.path() + "/settings/";
        QDir().mkpath(settings);
        QDir().mkpath(dir.path() + "/raw");
        writeFile(settings + "parameter.ini", "[Parameters]\r\nrate=25\r\n");
        writeFile(settings + "system.ini", "[Section:BaseStations]\r\n1 3 1 2 3\r\n1 4 4 5 6\r\n");
        writeFile(settings + "transponder.ini", "1 17 1\r\n");
        yuf::ServerConfig()->SetEnableRemoteControl(false);
        yuf::ServerConfig()->SetJEPSavePath(dir.path() + "/raw");
        field.SetFieldName("Fuzz");
        field.SetRadeveSettingsDirectory(settings);
        field.SetIPRadeveServer("127.0.0.1");
        field.SetIPControlePC("127.0.0.1");
        field.SetIPDataReceiver("127.0.0.1");
        field.SetJEPPort(0);
        field.SetFieldBoxXLeft(-1000);
        driver.SetCallBack(&sink);
        driver.SetField(&field);
    }

    void pump(int fakeMs)
    {
        yuf::fuzz::pump(clock, timeOuts, fakeMs);
        hub.readAll();
    }

    yuf::TjepClientConnection* connection()
    {
        if (driver.HubConnectionCount() == 1 && driver.HubConnection(0))
            return driver.HubConnection(0);
        if (!driver.ControlServerListening())
            driver.SetJEPPort(0);
        hub.abort();
        hub.connectToHost("127.0.0.1", driver.ControlPort());
        // The accept comes through the kernel's loopback, which on a busy machine can take longer
        // than any number of event-loop turns; wait for it in real time.
        QElapsedTimer waited;
        waited.start();
        while (driver.HubConnectionCount() == 0 && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (driver.HubConnectionCount() != 1) {
            std::fprintf(stderr, "the hub's connection was not accepted: %d connections, socket state %d (%s), "
                         "listening %d on port %d\n",
                         static_cast<int>(driver.HubConnectionCount()), static_cast<int>(hub.state()),
                         qPrintable(hub.errorString()), static_cast<int>(driver.ControlServerListening()),
                         static_cast<int>(driver.ControlPort()));
            std::abort();
        }
        pump(60); // MSG_TCP_CONNECT
        return driver.HubConnection(0);
    }

    QTemporaryDir dir;
    yuf::FakeClock clock;
    yuf::TjepTimeOutManager timeOuts{&clock, false};
    yuf::TyufFieldSettings field;
    Sink sink;
    yuf::TyufJEPSystem driver{&clock, &timeOuts};
    QTcpSocket hub;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    yuf::fuzz::application("fuzz_jep_control");
    static Harness h;
    if (size < 1)
        return 0;
    yuf::fuzz::ChunkSizes sizes(data[0]);
    for (std::size_t pos = 1; pos < size;) {
        yuf::TjepClientConnection* c = h.connection();
        const std::size_t chunk = sizes.next(size - pos, 40);
        c->injectRawData(0, data + pos, static_cast<std::int32_t>(chunk));
        pos += chunk;
        QCoreApplication::processEvents();
    }
    h.pump(200);
    if (h.driver.StartUpSequence() > yuf::startFinished || h.driver.HubConnectionCount() > 1)
        std::abort();
    if (h.driver.HubConnectionCount() == 0 && !h.driver.ControlServerListening()
        && h.driver.StartUpSequence() != yuf::startNone) {
        std::fprintf(stderr, "no hub connection, the control port closed, and state %d\n",
                     static_cast<int>(h.driver.StartUpSequence()));
        std::abort();
    }
    for (const QString& f : QDir(h.dir.path() + "/raw").entryList(QDir::Files))
        QFile::remove(h.dir.path() + "/raw/" + f);
    return 0;
}
