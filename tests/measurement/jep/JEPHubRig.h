#pragma once
// A hub driver on a fake clock, its simulated hub on loopback and a main window that keeps what
// the driver reports (positions go into a live antenna list, as the live server does).

#include "measurement/antennas/AntennaList.h"
#include "measurement/jep/JEPSystem.h"
#include "peers/jephub/JepHubSim.h"
#include "shared/config/ServerConfig.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QThread>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <vector>

namespace yuf::test {

struct MainWindowSpy : IyufMeasurementSystemCallback {
    explicit MainWindowSpy(FakeClock& clock) : clock(clock), list(nullptr, &clock) {}
    void MeasurementSystemLogMessage(TyufMeasurementSystem*, const QString& m) override { logs << m; }
    void MeasurementSystemStatusMessage(TyufMeasurementSystem*, std::int32_t id, const QString& m) override
    {
        statuses << QStringLiteral("%1 %2").arg(id).arg(m);
    }
    void MeasurementSystemErrorMessage(TyufMeasurementSystem*, std::int32_t id, const QString& m) override
    {
        errors << QStringLiteral("%1 %2").arg(id).arg(m);
    }
    void MeasurementSystemStateChanged(TyufMeasurementSystem*, TyufStartupSequence s) override { states.push_back(s); }
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem*, const RyufPositionRec& p) override
    {
        RyufPositionRec r = p;
        r.TimeStampInMS = clock.now().time().msecsSinceStartOfDay(); // as the live server stamps it
        positions.push_back(r);
        list.AddData(nullptr, r, clock.tickCount());
    }
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    TyufAntennaList* GetAntennaList() override { return &list; }
    bool logged(const QString& text) const { return !logs.filter(text).isEmpty(); }

    FakeClock& clock;
    TyufAntennaList list;
    QStringList logs, statuses, errors;
    std::vector<TyufStartupSequence> states;
    std::vector<RyufPositionRec> positions;
};

// Power cycles and log copies as they are asked for.
struct FakeMaintenance : IyufJEPHubMaintenance {
    void ResetHUB(const QString& deviceName, const TyufHubLog&, std::function<void()> finished) override
    {
        resets << deviceName;
        pending = std::move(finished);
    }
    void StoreHubFile(const RyufHubFile& file, const TyufHubLog&) override { copies << file.FileName; }
    QStringList resets, copies;
    std::function<void()> pending;
};

// Ports the driver listens on. The driver closes its control port at each start-up and listens
// again a second later, so the port comes from below the range the system hands out to port-0
// listeners and outgoing connections: no test running at the same time takes it meanwhile (a
// hub of another test would otherwise connect to this driver, or this hub to another one).
inline quint16 freeTcpPort() { return freeProgramPort(); }

inline quint16 freeUdpPort()
{
    for (;;) {
        const quint16 port = freeProgramPort();
        QUdpSocket s;
        if (s.bind(QHostAddress::AnyIPv4, port))
            return port;
    }
}

inline void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

struct HubRig {
    explicit HubRig(bool wireless = false)
    {
        // Loopback never goes through a proxy; no system proxy lookup threads.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        settings = dir.qpath() + "/settings/";
        QDir().mkpath(settings);
        // The common data folder (the prepared transponder copy goes there) is the rig's own.
        previousDataFolder = qgetenv("YUF_COMMON_APPDATA");
        hadDataFolder = qEnvironmentVariableIsSet("YUF_COMMON_APPDATA");
        qputenv("YUF_COMMON_APPDATA", (dir.qpath() + "/data").toLocal8Bit());
        writeFile(settings + "parameter.ini", "[Parameters]\r\nrate=25\r\n");
        writeFile(settings + "system.ini", "[Section:BaseStations]\r\n1 3 100 200 300 50 2 10 0 1\r\n1 4 -100 200 300 50 2 10 0 0\r\n");
        writeFile(settings + "system_wlan.ini", "[Section:LANBaseStations]\r\n7 10.1.1.7 10001 1 2 3 50 2 1\r\n");
        writeFile(settings + "transponder.ini", "; transponders\r\n1 17 1\r\n");
        ServerConfig()->SetJEPSavePath(dir.qpath() + "/raw");
        ServerConfig()->SetEnableRemoteControl(true);
        ServerConfig()->SetFieldSelectionRequired(true);
        ServerConfig()->SetJEPStoreDataLog(false);
        field.SetFieldID(0);
        field.SetFieldName("Pitch");
        field.SetSystemType(wireless ? mstW_LAN : mstPremium);
        field.SetRadeveSettingsDirectory(settings);
        field.SetIPRadeveServer("127.0.0.1");
        field.SetIPControlePC("127.0.0.1");
        field.SetIPDataReceiver("127.0.0.1");
        field.SetJEPPort(freeTcpPort());
        field.SetUDPListenPort(freeUdpPort());
        field.SetJEPDataProtocol(dtpMiddleDataFormat);
        field.SetEPCHUB("Hub outlet");
        hub.setControlPort(static_cast<quint16>(field.JEPPort()));
        startupPort = hub.listenStartup();
        driver = std::make_unique<TyufJEPSystem>(&clock, &timeOuts);
        driver->SetCallBack(&spy);
        driver->SetHubMaintenance(&maintenance);
        driver->SetStartupTCPPort(QString::number(startupPort));
        driver->SetField(&field);
    }
    ~HubRig()
    {
        driver.reset();
        if (hadDataFolder)
            qputenv("YUF_COMMON_APPDATA", previousDataFolder);
        else
            qunsetenv("YUF_COMMON_APPDATA");
    }

    // Runs the event loop on the fake clock (runOnFakeTime). True once `done` holds; false when
    // the fake time passed `fakeMs`.
    bool run(const std::function<bool()>& done, int fakeMs = 30000)
    {
        return runOnFakeTime(clock, timeOuts, done, fakeMs);
    }
    void advance(int fakeMs) { run([] { return false; }, fakeMs); }
    TyufStartupSequence state() { return driver->StartUpSequence(); }
    bool bringUp()
    {
        driver->Initialize();
        return run([this] { return state() == startRunning; });
    }
    QByteArray file(const QString& name) const
    {
        QFile f(settings + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int count(std::uint32_t id) const
    {
        int n = 0;
        for (const peers::HubFrame& f : hub.frames)
            n += f.id == id ? 1 : 0;
        return n;
    }

    TempDir dir;
    QString settings;
    QByteArray previousDataFolder;
    bool hadDataFolder = false;
    FakeClock clock{0, QDateTime(QDate(2024, 5, 6), QTime(14, 30))};
    TjepTimeOutManager timeOuts{&clock, false};
    MainWindowSpy spy{clock};
    FakeMaintenance maintenance;
    TyufFieldSettings field;
    peers::JepHubSim hub;
    quint16 startupPort = 0;
    std::unique_ptr<TyufJEPSystem> driver;
};

} // namespace yuf::test
