// The hub driver against the simulated hub over loopback, on a fake clock.
#include "measurement/jep/JEPHubRig.h"
#include "shared/system/FileUtils.h"
#include "shared/util/StrUtils.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <tuple>

using namespace yuf;
using namespace yuf::test;
namespace hm = yuf::peers::hubmsg;
using peers::HubFrame;

namespace {

std::vector<TyufStartupSequence> tail(const std::vector<TyufStartupSequence>& states, std::size_t n)
{
    return states.size() < n ? states : std::vector<TyufStartupSequence>(states.end() - static_cast<long>(n), states.end());
}

peers::Bytes positions(std::initializer_list<std::tuple<std::uint16_t, std::int32_t, std::int32_t>> tags, std::uint32_t stamp)
{
    peers::Bytes out;
    for (auto [id, x, y] : tags) {
        peers::HubRecord r;
        r.stamp = stamp;
        r.antenna = id;
        r.x = x;
        r.y = y;
        peers::appendRecord(out, r, 56);
    }
    return out;
}

} // namespace

TEST(JEPSystem, FromStartUpToRunningAndBack)
{
    HubRig rig;
    ASSERT_TRUE(rig.bringUp());

    // Two short start-up connections: the control PC, then the data receiver.
    ASSERT_EQ(rig.hub.startupPackets.size(), 2u);
    EXPECT_EQ(hex({rig.hub.startupPackets[0].begin(), rig.hub.startupPackets[0].end()}), "7f 00 00 01 00");
    EXPECT_EQ(hex({rig.hub.startupPackets[1].begin(), rig.hub.startupPackets[1].end()}), "7f 00 00 01 01");
    EXPECT_EQ(rig.hub.startupConnections, 2);

    // Parameter, system and transponder file, byte for byte, then initialise and start.
    EXPECT_EQ(rig.hub.frameIds(), (std::vector<std::uint32_t>{hm::Connect, hm::SendFile, hm::SendFile, hm::SendFile,
                                                               hm::Initialize, hm::Start}));
    ASSERT_EQ(rig.hub.files.size(), 3u);
    EXPECT_EQ(rig.hub.files[0].id, 1u);
    EXPECT_EQ(rig.hub.files[0].bytes, rig.file("parameter.ini"));
    EXPECT_EQ(rig.hub.files[1].id, 2u);
    EXPECT_EQ(rig.hub.files[1].bytes, rig.file("system.ini"));
    EXPECT_EQ(rig.hub.files[2].id, 3u);
    EXPECT_EQ(rig.hub.files[2].bytes, rig.file("transponder.ini"));
    ASSERT_TRUE(rig.run([&] { return rig.spy.states.size() >= 9; }));
    EXPECT_EQ(tail(rig.spy.states, 9),
              (std::vector<TyufStartupSequence>{startSendControlPCIP, startSendUPDReceiverIP, startSendConnect,
                                                startSendParameterIni, startSendSystemINI, startSendTransponderIni,
                                                startSendInitialize, startSendStart, startRunning}));
    EXPECT_TRUE(rig.spy.logged("127.0.0.1:0 | IP control PC"));
    EXPECT_TRUE(rig.spy.logged("127.0.0.1:1 | IP data receiver"));
    EXPECT_TRUE(rig.spy.logged("Pitch- 100002:0:0 | MSG_TCP_CONNECT | Establish connection"));
    EXPECT_TRUE(rig.spy.logged("Pitch- 200006:0:0 | RSP_TCP_START | JEP server has been started"));
    ASSERT_TRUE(rig.run([&] { return rig.count(hm::DatalogDisable) == 1; })); // no data logging was asked for
    EXPECT_EQ(rig.driver->JEPStatusIconID(), 1);

    // Positions from the hub arrive; the raw position file records them.
    peers::HubUdpSender udp(static_cast<quint16>(rig.field.UDPListenPort()));
    ASSERT_TRUE(udp.send(positions({{20, 1000, 2000}, {21, -500, 300}}, 500000)));
    ASSERT_TRUE(rig.run([&] { return rig.spy.positions.size() == 2; }));
    EXPECT_EQ(rig.spy.positions[1].AntennaID, 21);
    EXPECT_TRUE(rig.driver->PositionStream().DataLogger().Logging());
    const QString rawFile = rig.driver->PositionStream().DataLogger().FileName();

    // The first initialisation after a start sent no transponder states; a later one sends them.
    EXPECT_EQ(rig.count(hm::TpActivate), 0);
    rig.hub.send({200004, 0, 0});
    ASSERT_TRUE(rig.run([&] { return rig.count(hm::DatalogDisable) == 2; }, 200));
    EXPECT_EQ(rig.count(hm::Start), 2);
    EXPECT_EQ(rig.count(hm::TpActivate), 2); // antennas 20 and 21 of the live list
    EXPECT_EQ(rig.state(), startRunning);

    // A start while the hub is connected leaves the connection and the state alone.
    rig.driver->Startup(false);
    rig.advance(1500);
    EXPECT_EQ(rig.state(), startRunning);
    EXPECT_EQ(rig.hub.startupConnections, 2);
    EXPECT_TRUE(rig.hub.controlConnected());

    // Stop: stop, disconnect, and the connection closes; the raw file is complete.
    const std::size_t before = rig.hub.frames.size();
    rig.driver->Stop();
    ASSERT_TRUE(rig.run([&] { return !rig.hub.controlConnected(); }, 1000));
    EXPECT_EQ(rig.state(), startNone);
    const std::vector<std::uint32_t> ids = rig.hub.frameIds();
    EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + static_cast<long>(before), ids.end()),
              (std::vector<std::uint32_t>{hm::Stop, hm::Disconnect}));
    EXPECT_EQ(FileSize(rawFile), 13 + 2 * 56);
    EXPECT_FALSE(rig.driver->PositionStream().Listening());
}

TEST(JEPSystem, WirelessHubAndThePreparedTransponderList)
{
    HubRig rig(true);
    rig.driver->SetTransponderIni({"; prepared", "1 17 1", "2 18 0"});
    // The system file's receipt without its id still leads to the transponder file.
    rig.hub.scripted[hm::SendFile].push_back({HubFrame{hm::RspSendFile, 1, 0}});
    rig.hub.scripted[hm::SendFile].push_back({HubFrame{hm::RspSendFile, 0, 0}});
    ASSERT_TRUE(rig.bringUp());
    ASSERT_EQ(rig.hub.files.size(), 3u);
    EXPECT_EQ(rig.hub.files[1].id, 4u);
    EXPECT_EQ(rig.hub.files[1].bytes, rig.file("system_wlan.ini"));
    EXPECT_EQ(rig.hub.files[2].id, 3u);
    EXPECT_EQ(rig.hub.files[2].bytes, "; prepared\r\n1 17 1\r\n2 18 0\r\n");
    QFile copy(rig.dir.qpath() + "/data/Prepared_Transponder.ini");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), rig.hub.files[2].bytes);
    EXPECT_FALSE(QFile::exists(ProgramFolder() + "Prepared_Transponder.ini"));
}

TEST(JEPSystem, FileErrorsAreResentThreeTimesAtMost)
{
    HubRig rig;
    for (int i = 0; i < 4; ++i)
        rig.hub.scripted[hm::SendFile].push_back({HubFrame{hm::ErrSendFile, 0, 0}});
    rig.driver->Initialize();
    ASSERT_TRUE(rig.run([&] { return rig.hub.files.size() == 4 && rig.state() == startSendParameterIni; }));
    rig.advance(2000); // nothing more is sent
    EXPECT_EQ(rig.hub.files.size(), 4u);
    for (const peers::HubFile& f : rig.hub.files)
        EXPECT_EQ(f.id, 1u);
    EXPECT_EQ(rig.driver->JEPStatus(), 300015);
    EXPECT_EQ(rig.driver->JEPStatusIconID(), 4);
    EXPECT_FALSE(rig.spy.errors.filter("300015 Pitch- Error sending file").isEmpty());

    // The watchdog tells the operator that the hub did not take the file.
    ASSERT_TRUE(rig.run([&] { return !rig.spy.errors.filter("300014 Pitch- Error receiving file").isEmpty(); }, 10000));
    EXPECT_FALSE(rig.spy.statuses.filter("300014 Pitch- Error receiving file").isEmpty());

    // Open errors are capped the same way: the system file goes 1 + 3 times.
    HubRig open;
    open.hub.scripted[hm::SendFile].push_back({HubFrame{hm::RspSendFile, 1, 0}});
    for (int i = 0; i < 4; ++i)
        open.hub.scripted[hm::SendFile].push_back({HubFrame{hm::ErrOpenCSystem, 0, 0}});
    open.driver->Initialize();
    ASSERT_TRUE(open.run([&] { return open.hub.files.size() == 5; }));
    open.advance(2000);
    EXPECT_EQ(open.hub.files.size(), 5u);
    EXPECT_EQ(open.hub.files[4].id, 2u);
    EXPECT_EQ(open.state(), startSendSystemINI);
}

TEST(JEPSystem, AnswersSplitIntoSingleBytes)
{
    HubRig rig;
    rig.hub.byteByByte = true;
    ASSERT_TRUE(rig.bringUp());
    EXPECT_EQ(rig.hub.files.size(), 3u);
}

TEST(JEPSystem, TheWatchdogRestartsAStalledStartUp)
{
    // A hub that connects and never answers: after 10 s the driver stops and starts again.
    HubRig silent;
    silent.hub.silent = true;
    silent.driver->Initialize();
    ASSERT_TRUE(silent.run([&] { return silent.state() == startSendConnect; }));
    ASSERT_TRUE(silent.run([&] { return silent.hub.controlConnections == 2; }, 13000));
    EXPECT_EQ(silent.count(hm::Stop), 1);
    EXPECT_EQ(silent.count(hm::Disconnect), 1);
    EXPECT_EQ(silent.hub.startupConnections, 4);

    // A hub that takes the packets but never connects: restarted 1 s after the second packet.
    HubRig absent;
    absent.hub.neverConnect = true;
    absent.driver->Initialize();
    ASSERT_TRUE(absent.run([&] { return absent.hub.startupConnections == 2; }));
    ASSERT_TRUE(absent.run([&] { return absent.hub.startupConnections == 4; }, 2500));

    // A start-up port that refuses: each end of a connection moves the state on once, then the
    // watchdog (no hub connection) starts again after 10 s.
    HubRig refused;
    refused.driver->SetStartupTCPPort(QString::number(freeTcpPort()));
    refused.driver->Initialize();
    ASSERT_TRUE(refused.run([&] { return refused.state() == startSendUPDReceiverIP; }));
    refused.advance(3000);
    EXPECT_EQ(refused.state(), startSendUPDReceiverIP);
    ASSERT_TRUE(refused.run([&] { return refused.state() == startNone; }, 8000));
    ASSERT_TRUE(refused.run([&] { return refused.state() == startSendUPDReceiverIP; }, 2000));
}

TEST(JEPSystem, AConnectionDroppedInAFileStartsAgain)
{
    HubRig rig;
    rig.hub.dropInFile = 2;
    ASSERT_TRUE(rig.bringUp());
    EXPECT_EQ(rig.hub.controlConnections, 2);
    ASSERT_GE(rig.hub.files.size(), 4u);
    EXPECT_EQ(rig.hub.files.back().id, 3u);
    EXPECT_EQ(rig.hub.files[rig.hub.files.size() - 2].bytes, rig.file("system.ini"));
}

TEST(JEPSystem, OnlyTheHubMayConnect)
{
    HubRig rig;
    rig.hub.neverConnect = true;
    rig.driver->Initialize();
    ASSERT_TRUE(rig.run([&] { return rig.driver->ControlServerListening(); }));
    QTcpSocket stranger;
    stranger.bind(QHostAddress("127.0.0.2"), 0);
    stranger.connectToHost("127.0.0.1", static_cast<quint16>(rig.field.JEPPort()));
    ASSERT_TRUE(rig.run([&] { return rig.spy.logged("connection from 127.0.0.2 closed, it is not the hub 127.0.0.1"); }, 500));
    ASSERT_TRUE(rig.run([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }, 500));
    EXPECT_EQ(stranger.bytesAvailable(), 0); // no MSG_TCP_CONNECT, no files
    EXPECT_EQ(rig.driver->HubConnectionCount(), 0);
}

TEST(JEPSystem, TransponderCommandsAndTheFieldBox)
{
    preCalculatePositionWeights(100);
    HubRig rig;
    rig.field.SetFieldBoxXLeft(-50000);
    rig.field.SetFieldBoxXRight(50000);
    rig.field.SetFieldBoxYBottom(-30000);
    rig.field.SetFieldBoxYTop(30000);
    ASSERT_TRUE(rig.bringUp());
    EXPECT_TRUE(rig.driver->OnPitchTimer().Enabled());

    // 20 on the field, 21 beyond the box, 22 paused but back inside, 23 switched off.
    peers::HubUdpSender udp(static_cast<quint16>(rig.field.UDPListenPort()));
    ASSERT_TRUE(rig.run([&] { return rig.count(hm::DatalogDisable) == 1; }));
    ASSERT_TRUE(udp.send(positions({{20, 1000, 1000}, {21, 70000, 500}, {22, 2000, -2000}, {23, 75000, 500}}, 1000000)));
    // Waited for in real time: the fake clock stands still while the datagram travels, so the
    // positions are as old on the driver's clock as the steps below make them, however long the
    // kernel takes on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return rig.spy.list.Count() == 4; }));
    rig.spy.list.ItemByAntennaID(22)->SetEnabled(2);
    rig.spy.list.ItemByAntennaID(23)->SetEnabled(0);
    const std::size_t before = rig.hub.frames.size();
    rig.advance(250);
    std::vector<HubFrame> sent(rig.hub.frames.begin() + static_cast<long>(before), rig.hub.frames.end());
    EXPECT_EQ(sent, (std::vector<HubFrame>{{hm::TpActivate, 22, 0}}));
    // Beyond the box for longer than the off-field time: paused (500 ms pause time).
    rig.advance(1000);
    sent.assign(rig.hub.frames.begin() + static_cast<long>(before), rig.hub.frames.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), HubFrame{hm::TpPause, 21, 500}), sent.end());
    for (const HubFrame& f : sent)
        EXPECT_TRUE(f.p0 == 21 || f.p0 == 22) << f.id << " " << f.p0;

    // Without answers the driver stops pausing after 1000 commands; an answer allows it again.
    rig.driver->OnPitchTimer();
    rig.hub.answerPause = false;
    rig.hub.scripted.clear();
    ASSERT_TRUE(rig.run([&] { return rig.count(hm::TpPause) > 0 && rig.driver->JEPStatus() == 0; }, 10));
    const int pausesBefore = rig.count(hm::TpPause);
    rig.field.SetFieldBoxXLeft(0); // keep the field-box check from pausing meanwhile
    rig.field.SetFieldBoxXRight(0);
    rig.field.SetFieldBoxYBottom(0);
    rig.field.SetFieldBoxYTop(0);
    for (int i = 0; i < 1001; ++i)
        rig.driver->PauseTransponder(30);
    ASSERT_TRUE(rig.run([&] { return rig.count(hm::TpPause) - pausesBefore >= 1000; }, 100));
    EXPECT_EQ(rig.count(hm::TpPause) - pausesBefore, 1000);
    rig.hub.send({hm::RspTpPause, 30, 0});
    ASSERT_TRUE(rig.run([&] { return rig.spy.logged("200107:30:0 | RSP_TCP_TP_PAUSE"); }, 100));
    rig.driver->PauseTransponder(30);
    ASSERT_TRUE(rig.run([&] { return rig.count(hm::TpPause) - pausesBefore == 1001; }, 100));

    // Antenna 16 is never sent.
    const std::size_t all = rig.hub.frames.size();
    rig.driver->ActivateTransponder(16);
    rig.driver->DeactivateTransponder(16);
    rig.driver->PauseTransponder(16);
    rig.driver->ActivateTransponder(17);
    ASSERT_TRUE(rig.run([&] { return rig.hub.frames.size() > all; }, 100));
    EXPECT_EQ(rig.hub.frames.back(), (HubFrame{hm::TpActivate, 17, 0}));
    EXPECT_EQ(rig.hub.frames.size(), all + 1);
}

TEST(JEPSystem, StopsOfTheHubAndTheLogCopies)
{
    HubRig rig;
    ServerConfig()->SetJEPStoreDataLog(true);
    ASSERT_TRUE(rig.bringUp());
    // A new driver has its hub's data.log copied at its first start, and again when the hub's
    // data log is switched off.
    ASSERT_TRUE(rig.run([&] { return rig.spy.logged("200204:0:0 | RSP_TCP_DATALOG_DISABLE"); }, 200));
    EXPECT_EQ(rig.maintenance.copies, (QStringList{"data.log", "data.log"}));
    rig.maintenance.copies.clear();

    // The hub stops on its own while running: back to sending parameter.ini, nothing is sent.
    const std::size_t frames = rig.hub.frames.size();
    rig.hub.send({hm::RspStop, 0, 0});
    ASSERT_TRUE(rig.run([&] { return rig.state() == startSendParameterIni; }, 200));
    rig.advance(100);
    EXPECT_EQ(rig.hub.frames.size(), frames);
    EXPECT_EQ(rig.maintenance.copies, (QStringList{"jep.log", "data.log"}));

    // The end of a recording stops the hub; data logging asked for before the run is asked of the hub.
    HubRig run;
    ServerConfig()->SetJEPStoreDataLog(true);
    run.driver->StartDataLogging();
    ASSERT_TRUE(run.bringUp());
    ASSERT_TRUE(run.run([&] { return run.count(hm::DatalogEnable) == 1; }, 200));
    run.driver->StopMeasurement();
    EXPECT_EQ(run.state(), startStopping);
    ASSERT_TRUE(run.run([&] { return run.maintenance.copies.contains("jep.log"); }, 200));
    EXPECT_EQ(run.state(), startStopping);
    EXPECT_FALSE(run.driver->PositionStream().DataLogger().Logging());
    ServerConfig()->SetJEPStoreDataLog(false);
}

TEST(JEPSystem, FailuresOfTheHubPowerCycleIt)
{
    HubRig rig;
    ASSERT_TRUE(rig.bringUp());
    ASSERT_EQ(rig.driver->BaseStationCount(), 2); // ports 3 and 4 of hub 1
    rig.hub.send({hm::ErrBsInit, 3, 1});
    ASSERT_TRUE(rig.run([&] { return rig.driver->BaseStationsFailed() == 1; }, 200));
    EXPECT_FALSE(rig.driver->HUBResetting());
    rig.hub.send({hm::ErrBsInit, 4, 1});
    ASSERT_TRUE(rig.run([&] { return !rig.maintenance.resets.isEmpty(); }, 200));
    EXPECT_EQ(rig.maintenance.resets, QStringList{"Hub outlet"});
    EXPECT_TRUE(rig.driver->HUBResetting());
    EXPECT_EQ(rig.state(), startNone);
    ASSERT_TRUE(rig.run([&] { return !rig.hub.controlConnected(); }, 500));
    // Nothing starts while the hub is being reset; once it is, the measurement must be started again.
    rig.driver->Startup(false);
    rig.advance(2000);
    EXPECT_EQ(rig.hub.startupConnections, 2);
    rig.maintenance.pending();
    EXPECT_FALSE(rig.driver->HUBResetting());
    ASSERT_TRUE(rig.run([&] { return rig.spy.logged("The hub was power-cycled: start the measurement again"); }, 100));

    // The hub's own init error does the same.
    HubRig hubInit;
    ASSERT_TRUE(hubInit.bringUp());
    hubInit.hub.send({hm::ErrHubInit, 0, 0});
    ASSERT_TRUE(hubInit.run([&] { return hubInit.maintenance.resets.size() == 1; }, 200));
    EXPECT_TRUE(hubInit.spy.logged("300305:0:0 | RSP_TCP_ERR_HUB_INIT | Hub init failed"));
}

TEST(JEPSystem, StartUpNeedsAHubAddress)
{
    for (const char* address : {"", "0.0.0.0"}) {
        HubRig rig;
        rig.field.SetIPRadeveServer(address);
        rig.driver->SetField(&rig.field);
        rig.driver->Initialize();
        rig.advance(3000);
        EXPECT_EQ(rig.state(), startNone) << address;
        EXPECT_EQ(rig.hub.startupConnections, 0) << address;
    }
}

TEST(JEPSystem, AStopEndsTheHubSession)
{
    // What the hub sent in the session a Stop ends (a start answer, a hub init error) is not acted
    // on: whether it waits in the queue behind a file when the Stop comes, or is the hub's reply to
    // the stop. The driver stays stopped, and the next start listens on the control port again and
    // takes the hub through the chain. Without remote control no watchdog would mend it.
    const std::vector<HubFrame> session{{hm::RspStart, 0, 0}, {hm::ErrHubInit, 0, 0}};
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "queued behind a file" : "the reply to the stop");
        HubRig rig;
        ServerConfig()->SetEnableRemoteControl(false);
        rig.driver->SetField(&rig.field);
        ASSERT_TRUE(rig.bringUp());
        if (queued) {
            // One segment: the connect answer sends parameter.ini, and the rest waits behind its bytes.
            rig.hub.send({hm::RspConnect, 0, 0});
            for (const HubFrame& f : session)
                rig.hub.send(f);
            ASSERT_TRUE(rig.run([&] { return rig.count(hm::SendFile) == 4; }, 40));
        } else {
            std::vector<HubFrame> reply{{hm::RspStop, 0, 0}};
            reply.insert(reply.end(), session.begin(), session.end());
            rig.hub.scripted[hm::Stop] = {reply};
        }
        rig.driver->Stop();
        ASSERT_TRUE(rig.run([&] { return !rig.hub.controlConnected(); }, 1000));
        rig.advance(200);
        EXPECT_EQ(rig.state(), startNone);
        EXPECT_FALSE(rig.driver->HUBResetting());
        EXPECT_TRUE(rig.maintenance.resets.isEmpty());

        rig.driver->Startup(false);
        EXPECT_TRUE(rig.run([&] { return rig.hub.controlConnections == 2 && rig.state() == startRunning; }, 5000));
    }
    ServerConfig()->SetEnableRemoteControl(true);
}

namespace {

// The base stations of a server database, as the table service sees them.
struct StationStore {
    struct Row {
        QDate normDate;
        std::int32_t normValue = 0;
        QDateTime stateTime;
        std::int32_t stateDb = -1;
        bool failed = false;
        QString ip;
    };
    using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t>; // pitch, hub, port
    std::mutex lock;
    std::map<Key, Row> rows;
    int saves = 0;
    int readers = 0;
};

class StoreRow final : public IyufBaseStationRow {
public:
    explicit StoreRow(StationStore::Row r) : row(std::move(r)) {}
    QDate NormDate() const override { return row.normDate; }
    std::int32_t NormValue() const override { return row.normValue; }
    void SetNormDate(const QDate& d) override { row.normDate = d; }
    void SetNormValue(std::int32_t v) override { row.normValue = v; }
    void SetState(const QDateTime& now, std::int32_t db, bool failed) override
    {
        row.stateTime = now;
        row.stateDb = db;
        row.failed = failed;
    }
    StationStore::Row row;
};

class StoreTable final : public IyufBaseStationTable {
public:
    explicit StoreTable(StationStore& store) : store(store) {}
    void GetBS(std::int32_t pitch) override
    {
        std::lock_guard guard(store.lock);
        ++store.readers;
        for (const auto& [key, row] : store.rows)
            if (std::get<0>(key) == pitch)
                loaded.emplace(key, std::make_unique<StoreRow>(row));
    }
    IyufBaseStationRow& AddBS(std::int32_t pitch, std::int32_t hub, std::int32_t port, const QString& ip, std::int32_t,
                              std::int32_t, std::int32_t) override
    {
        auto& row = loaded[{pitch, hub, port}];
        if (!row)
            row = std::make_unique<StoreRow>(StationStore::Row{});
        row->row.ip = ip;
        return *row;
    }
    void SaveAll(std::int32_t pitch) override
    {
        std::lock_guard guard(store.lock);
        for (const auto& [key, row] : loaded)
            if (std::get<0>(key) == pitch)
                store.rows[key] = row->row;
        ++store.saves;
    }
    StationStore& store;
    std::map<StationStore::Key, std::unique_ptr<StoreRow>> loaded;
};

} // namespace

TEST(JEPSystem, BaseStationNormsComeFromAndGoToTheServerDatabase)
{
    HubRig rig;
    StationStore store;
    store.rows[{7, 1, 3}] = StationStore::Row{QDate(2024, 1, 2), 77, {}, -1, false, {}};
    rig.driver->SetBaseStationTables([&store] { return std::make_unique<StoreTable>(store); });
    rig.field.SetFieldID(7);
    rig.driver->SetField(&rig.field);
    // The norms are read by a pool thread, which the fake clock does not wait for: real time.
    ASSERT_TRUE(waitUntil([&] { return rig.driver->BaseStation(0).NormValueSet; }));
    EXPECT_EQ(rig.driver->BaseStation(0).NormValue(), 77);
    EXPECT_FALSE(rig.driver->BaseStation(1).NormValueSet);
    EXPECT_EQ(rig.driver->BaseStation(1).NormValue(), 0);

    // Levels arrive; at the stop the day status is stored, and the norm of the station that had none.
    for (int level : {40, 50, 60})
        rig.driver->BaseStation(0).SetDBValue(static_cast<std::uint8_t>(level));
    rig.driver->BaseStation(1).SetDBValue(20);
    rig.driver->BaseStation(1).Failed = true;
    rig.driver->PositionStream().SetBaseStationDBValuesReceived(true);
    rig.driver->Stop();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard guard(store.lock);
        return store.saves == 1;
    }));
    std::lock_guard guard(store.lock);
    const StationStore::Row& kept = store.rows[{7, 1, 3}];
    EXPECT_EQ(kept.normDate, QDate(2024, 1, 2));
    EXPECT_EQ(kept.normValue, 77);
    EXPECT_EQ(kept.stateDb, 57); // (77 + 40 + 50 + 60) / 4, rounded
    EXPECT_EQ(kept.stateTime, rig.clock.now());
    const StationStore::Row& fresh = store.rows[{7, 1, 4}];
    EXPECT_EQ(fresh.normDate, QDate(2024, 5, 6));
    EXPECT_EQ(fresh.normValue, 0);
    EXPECT_EQ(fresh.stateDb, 10); // (0 + 20) / 2
    EXPECT_TRUE(fresh.failed);
    EXPECT_FALSE(rig.driver->PositionStream().BaseStationDBValuesReceived());
}
