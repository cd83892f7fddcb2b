// The refresh run by the controller: its guard and error log, the remaining time to desktop clients
// over loopback, the state tree and the grids filled from the live antenna list, and the
// operator's actions on both grids.
#include "measurement/support/FakeSystem.h"
#include "peers/desktop/DesktopPeer.h"
#include "server/ServerTestSupport.h"
#include "shared/thread/CrashReport.h"


#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace yuf::test {
namespace {

RyufPositionRec position(std::uint16_t antenna, std::int32_t x)
{
    RyufPositionRec p;
    p.AntennaID = antenna;
    p.TimeStampInMS = 1000;
    p.XinMM = x;
    p.YinMM = 2000;
    p.NumberBS = 7;
    p.Valid = true;
    return p;
}

TEST(RefreshController, OneRefreshAtATimeAndNoneOnceDestroying)
{
    ControllerFixture f;
    auto c = f.Make();
    c->Create();
    int refreshed = 0;
    QObject::connect(c.get(), &ServerController::refreshed, [&refreshed] { ++refreshed; });
    int asked = 0;
    f.ballTracking->onState = [&] {
        ++asked;
        c->timGUIUpdateTimer(); // a refresh from inside a refresh does nothing
    };
    c->timGUIUpdateTimer();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(c->GUITimerTag(), 0);

    f.ballTracking->onState = nullptr;
    c->Destroy();
    EXPECT_EQ(c->GUITimerTag(), -1);
    c->timGUIUpdateTimer();
    EXPECT_EQ(refreshed, 1);
}

TEST(RefreshController, AnErrorEndsTheRefreshAndIsReportedOncePerMessage)
{
    ControllerFixture f;
    auto c = f.Make();
    c->Create();
    QStringList reports;
    const CrashReportHandler previous = setCrashReportHandler([&reports](const QString& r) { reports << r; });
    QString message = "socket gone";
    f.ballTracking->onState = [&message] { throw std::runtime_error(message.toStdString()); };
    c->timGUIUpdateTimer();
    c->timGUIUpdateTimer();
    message = "other failure";
    c->timGUIUpdateTimer();
    c->timGUIUpdateTimer();
    setCrashReportHandler(previous);
    EXPECT_EQ(reports, (QStringList{"TKelvaroServerMainForm.timGUIUpdateTimer: socket gone",
                                    "TKelvaroServerMainForm.timGUIUpdateTimer: other failure"}));
    EXPECT_EQ(f.ServerLog(*c).filter("timGUIUpdateTimer"), reports);
    // The next refresh runs normally.
    f.ballTracking->onState = nullptr;
    EXPECT_EQ(c->GUITimerTag(), 0);
    c->timGUIUpdateTimer();
    EXPECT_EQ(c->StateObject()->StateDescription(), "Ok");
}

TEST(RefreshController, TheRemainingTimeGoesToEveryClientAtEachRefresh)
{
    ControllerFixture f;
    auto c = f.Make();
    c->Create();
    DesktopPeer a(c->Server()->Port());
    DesktopPeer b(c->Server()->Port());
    ASSERT_TRUE(a.waitFor(msg_ProtocolVersion));
    ASSERT_TRUE(b.waitFor(msg_ProtocolVersion));

    f.recorder->recording = true;
    f.recorder->remainingMS = 90000;
    c->timGUIUpdateTimer();
    f.recorder->remainingMS = 89500;
    c->timGUIUpdateTimer();
    for (DesktopPeer* p : {&a, &b}) {
        ASSERT_TRUE(p->waitFor(msg_MeasurementStateChanged, 2));
        std::vector<std::int32_t> remaining;
        for (const ByteBuffer& d : p->of(msg_MeasurementStateChanged)) {
            TyufMeasurementStatus status{};
            std::int32_t ms = 0;
            TyufProtocol::decodeMeasurementStateChanged(d, status, ms);
            remaining.push_back(ms);
        }
        EXPECT_EQ(remaining, (std::vector<std::int32_t>{90000, 89500}));
    }
    EXPECT_TRUE(c->LastRefresh().RemainingVisible);
    EXPECT_EQ(c->LastRefresh().RemainingShownMS, 89500);
    EXPECT_EQ(c->StateObject()->Data().RemainingInMS, 89500);

    // Without a maximum the recorded time counts up and nothing is sent.
    a.clear();
    f.recorder->remainingMS = -1;
    f.recorder->durationMS = 4000;
    c->timGUIUpdateTimer();
    ASSERT_TRUE(a.sync());
    EXPECT_TRUE(a.of(msg_MeasurementStateChanged).empty());
    EXPECT_EQ(c->LastRefresh().RemainingShownMS, 4000);
    EXPECT_EQ(c->StateObject()->Data().DurationInMS, 4000);
    EXPECT_EQ(c->LastRefresh().RecordingPanel, rpRed);

    f.recorder->recording = false;
    f.recorder->remainingMS = 0;
    c->timGUIUpdateTimer();
    EXPECT_FALSE(c->LastRefresh().RemainingVisible);
    EXPECT_EQ(c->LastRefresh().RecordingPanel, rpGreen); // clients are connected
}

TEST(RefreshController, TheTreeAndTheGridsFollowTheLiveComponents)
{
    ControllerFixture f;
    f.SetCameras(1);
    FakeSystem* system = nullptr;
    f.components.MeasurementControl = [&system] {
        auto control = std::make_unique<TyufMeasurementControl>([&system](TyufMeasurementSystemType type) {
            auto s = std::make_unique<FakeSystem>(type);
            system = s.get();
            return std::unique_ptr<TyufMeasurementSystem>(std::move(s));
        });
        return control;
    };
    TyufFieldSettings* field = f.AddField("North");
    auto c = f.Make();
    c->Create();
    c->MeasurementControl()->MeasurementSystemAdd(field);
    ASSERT_NE(system, nullptr);
    system->state = startRunning;
    for (int i = 0; i < 6; ++i) {
        auto station = std::make_unique<TBaseStation>();
        station->HUBid = 1;
        station->PortID = i;
        station->SetDBValue(static_cast<std::uint8_t>(i < 2 ? 60 : 120));
        station->SetNormValue(118);
        station->NormValueSet = true;
        station->Failed = i == 5;
        system->BaseStationAdd(std::move(station));
    }
    system->SetBaseStationsFailed(1);
    system->missedPackets = 3;
    c->StateObject()->Cameras().AddCamera(0, "Cam 1", true);
    f.panels[0]->stream = "rtsp://admin:secret@10.1.1.1:554/stream1";
    f.panels[0]->fileName = "/video/20240506 143000_dome1.mp4";

    for (std::uint16_t antenna : {5, 9, 16}) // 16 is invisible in the live list
        c->MeasurementControlPositionDataReceived(c->MeasurementControl(), position(antenna, antenna * 1000));
    c->GetAntennaList()->ItemByAntennaID(9)->SetAthleteName("Ada");
    c->timGUIUpdateTimer();

    const TyufStateObject& tree = *c->StateObject();
    EXPECT_EQ(tree.TranspondersInfo().Count(), 3);
    EXPECT_EQ(c->Grid().rowCount(), 2);
    const int row9 = c->Grid().RowByAntennaID(9);
    ASSERT_GE(row9, 0);
    EXPECT_EQ(c->Grid().Cell(row9, "tvTPName").toString(), "Ada");
    EXPECT_EQ(c->Grid().Cell(row9, "tvTPX").toDouble(), 9.0);
    EXPECT_EQ(c->Grid().Cell(row9, "tvTPBasestations").toInt(), 7);
    EXPECT_EQ(tree.Cameras().CamByIndex(0)->RTSPStream, "rtsp://admin:***@10.1.1.1:554/stream1");
    EXPECT_EQ(tree.Cameras().CamByIndex(0)->Filename, "20240506 143000_dome1.mp4");
    EXPECT_EQ(tree.JEPSytems().Item(0)->Reason, "1 Basestation(s) failed");
    EXPECT_EQ(tree.JEPSytems().Item(0)->LostPackages, 3);
    EXPECT_EQ(tree.JEPSytems().Item(0)->BaseStationCount(), 6);
    EXPECT_EQ(tree.JEPSytems().Item(0)->FailedBaseStations, 1);
    EXPECT_EQ(tree.State(), stkWarning);
    EXPECT_EQ(tree.StateDescription(), "JEP: 1 Basestation(s) failed");
    EXPECT_EQ(c->BaseStationGrid().rowCount(), 6);
    EXPECT_EQ(c->BaseStationGrid().Row(1).Name, 101);
    EXPECT_EQ(c->LastRefresh().BaseStationCaption,
              "1 basestation(s) failed. This doesn't have to be a problem, but need to be fixed");
    EXPECT_EQ(f.Lines(c->MeasurementSystemLog()).filter("Number missed packets"), QStringList{"Number missed packets: 3"});
    c->timGUIUpdateTimer(); // the same count is not logged again
    EXPECT_EQ(f.Lines(c->MeasurementSystemLog()).filter("Number missed packets").size(), 1);

    // The operator's actions on the two grids.
    TransponderTableModel& grid = c->Grid();
    grid.setData(grid.index(row9, grid.ColumnOf(tpcActive)), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(c->GetAntennaList()->ItemByAntennaID(9)->Enabled(), 0);
    EXPECT_EQ(system->deactivated, (std::vector<std::uint16_t>{9}));
    grid.setData(grid.index(row9, grid.ColumnOf(tpcDNAS)), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(c->GetAntennaList()->ItemByAntennaID(9)->CanAutoFollow());
    c->btnSelectAllClick();
    EXPECT_EQ(c->GetAntennaList()->ItemByAntennaID(9)->Enabled(), 1);
    c->btnSelectNoneClick();
    EXPECT_EQ(c->GetAntennaList()->ItemByAntennaID(5)->Enabled(), 0);
    c->SetNormValuesClick();
    EXPECT_EQ(system->normOrders, 1);
    EXPECT_TRUE(c->GridCellDoubleClick(row9, grid.ColumnOf(tpcField)));
    EXPECT_FALSE(c->GridCellDoubleClick(row9, grid.ColumnOf(tpcName)));
    // Without a selected pitch the transposition editors and "Advanced" change nothing.
    c->TransposeXChanged(1500);
    EXPECT_EQ(field->FieldTransposeXinMM(), 0);
    c->HubMenus().btnZXYAdvancedClick();
    EXPECT_TRUE(f.ServerLog(*c).filter("ZXY advanced").isEmpty());

    // The state tab: its system's last texts, and the refresh runs at once.
    system->StatusMessage(3, "hub answers");
    QCoreApplication::processEvents();
    int refreshed = 0;
    QObject::connect(c.get(), &ServerController::refreshed, [&refreshed] { ++refreshed; });
    c->StateTabChanged(0);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(c->State().FieldStatusText.endsWith("hub answers"));
}

} // namespace
} // namespace yuf::test
