// The window's remaining operator functions: state images, log windows behind the images, the
// maker's link, and the two hub menus with the hub's terminal and reboot run
// by simulated putty tools and a simulated terminal program on PATH.
#include "server/ServerTestSupport.h"

#include "measurement/asi/ASIBrowserLogin.h"
#include "server/controller/WindowActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// Walks a table of start-up states through MeasurementStateToImageIndex, then checks on one image
// object that a change is reported only when the index differs from the one already shown.
TEST(WindowStateImages, StartUpStatesPickTheirImageAndAnImageChangesOnlyForAnotherIndex)
{
    // Idle and ending states share image 0, connecting and disconnected states 2, the two ini
    // uploads 3, and the last steps up to running 1. startSendSystemINI belongs with the last
    // group, not with the other ini uploads.
    const std::pair<TyufStartupSequence, std::int32_t> table[] = {
        {startNone, 0}, {startStopping, 0}, {startFinished, 0},
        {startSendControlPCIP, 2}, {startSendUPDReceiverIP, 2}, {startSendConnect, 2}, {startDisconnected, 2},
        {startSendParameterIni, 3}, {startSendTransponderIni, 3},
        {startSendSystemINI, 1}, {startSendInitialize, 1}, {startSendStart, 1}, {startRunning, 1},
    };
    for (const auto& [state, image] : table)
        EXPECT_EQ(MeasurementStateToImageIndex(state), image) << int(state);

    // A new image accepts 2 as a change, the repeated 2 returns false and leaves Tag at 2, and
    // going on to 0 counts as a change again.
    TyufStateImage image;
    EXPECT_TRUE(image.ChangeStateImage(2));
    EXPECT_FALSE(image.ChangeStateImage(2));
    EXPECT_EQ(image.Tag, 2);
    EXPECT_TRUE(image.ChangeStateImage(0));
}

// The simulated putty tools and terminal on PATH record every run in calls.jsonl.
struct WindowActionsTest : ::testing::Test {
    // Builds three pitches that differ in system type and hub address, and replaces the ssh tool,
    // the terminal and the browser with recorders, so that a test can compare exactly what would
    // have been run or opened.
    WindowActionsTest()
    {
        const QString peers = QString::fromStdString(sourceDir()) + "/tests/peers/putty/";
        QDir().mkpath(bin());
        QFile::link(peers + "fake_putty.py", bin() + "/plink");
        QFile::link(peers + "fake_terminal.py", bin() + "/x-terminal-emulator");
        oldPath = qgetenv("PATH");
        // The fixture's bin directory goes in front, so its plink and x-terminal-emulator are
        // found before installed ones; the old PATH stays behind it for the other programs.
        qputenv("PATH", bin().toLocal8Bit() + ":" + oldPath);
        qputenv("FAKE_PUTTY_DIR", f.dir.qpath().toLocal8Bit());
        previousLauncher = ASIBrowserLauncher();
        // Opened addresses are collected in the fixture instead of reaching the desktop, and true
        // reports success to the caller. The lambda captures this, so it must be replaced before
        // the fixture dies.
        SetASIBrowserLauncher([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        f.SetCameras(1);
        jep = f.AddField("JEP");
        jep->SetSystemType(mstPremium);
        jep->SetIPRadeveServer("hub.local");
        jep->SetRadeveSettingsDirectory(f.dir.qpath() + "/hubsettings");
        wlan = f.AddField("Wireless");
        wlan->SetSystemType(mstW_LAN);
        // The leading dash makes this address look like a command line option;
        // AHubAddressThatCouldBeAnOptionRunsNothing depends on it.
        wlan->SetIPRadeveServer("-oProxyCommand=x");
        zxy = f.AddField("ZXY");
        // This value reappears after -hostkey in the command lines the reboot and terminal test
        // expects, so both must change together.
        f.server->SetJEPHubHostKey("SHA256:abc");
        c = f.Make();
        c->Create();
    }
    ~WindowActionsTest() override
    {
        // The controller goes first, while the recording launcher and the changed PATH are still
        // in place; only then are the process-wide settings put back for the following tests.
        c.reset();
        SetASIBrowserLauncher(previousLauncher);
        qputenv("PATH", oldPath);
    }
    QString bin() const { return f.dir.qpath() + "/bin"; }
    // Looks the pitch up by its name. An unknown name gives index -1, which the tests also use for
    // "no pitch chosen", so a misspelt name clears the choice instead of failing here.
    void choose(const QString& pitch) { c->SelectPitchIndex(c->State().PitchItems.indexOf(pitch)); }
    // The runs recorded so far: "<tool> <args joined by blanks> | <password file text>".
    QStringList runs(int atLeast = 0)
    {
        QStringList out;
        // The tools run as separate processes, so their lines may arrive after the click returns.
        // Callers that expect runs pass the count to wait for, with up to 30 seconds for them to
        // appear.
        waitUntil([&] {
            // Each poll reads the whole file again, so the list must start empty or earlier runs
            // would be counted twice. A file that does not exist yet counts as no runs.
            out.clear();
            QFile file(f.dir.qpath() + "/calls.jsonl");
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (!line.isEmpty()) {
                        const QJsonObject o = QJsonDocument::fromJson(line).object();
                        QStringList args;
                        for (const auto& a : o["args"].toArray())
                            args << a.toString();
                        // A password seen in the environment adds " in env" to the text. The
                        // expected strings lack that suffix, so comparing them also checks that
                        // the environment was not used.
                        out << o["tool"].toString() + " " + args.join(' ') + " | " + o["password"].toString() +
                                   (o["password_in_env"].toBool() ? " in env" : "");
                    }
            return out.size() >= atLeast;
        }, atLeast > 0 ? 30000 : 300);
        return out;
    }
    // The argument text with the password file's name replaced by "<pw>".
    static QString masked(QString run)
    {
        // The file's name is not fixed by the tests, so it is masked before comparing. The pattern
        // ends at the first blank, which keeps the host and the remote command after it intact.
        return run.replace(QRegularExpression("-pwfile \\S+"), "-pwfile <pw>");
    }

    ControllerFixture f;
    ScriptedQuestions questions;
    TyufFieldSettings* jep = nullptr;
    TyufFieldSettings* wlan = nullptr;
    TyufFieldSettings* zxy = nullptr;
    std::unique_ptr<ServerController> c;
    QByteArray oldPath;
    QStringList opened;
    TyufBrowserLauncher previousLauncher;
};

TEST_F(WindowActionsTest, HubMenusShowTheItemsOfTheSystemType)
{
    using V = std::vector<TyufHubMenuItem>;
    // Turns the visibility flags into a list in enum order, so the expected lists must be written
    // in that order too.
    const auto shown = [](const TyufHubMenu& m) {
        V out;
        for (int i = 0; i < hmiCount; ++i)
            if (m.Visible[i])
                out.push_back(TyufHubMenuItem(i));
        return out;
    };
    c->SelectPitchIndex(-1);
    EXPECT_EQ(shown(c->HubMenus().RadeveMenu()), V{hmiShowConnectionLog}); // nothing chosen
    choose("JEP");
    EXPECT_EQ(shown(c->HubMenus().RadeveMenu()),
              (V{hmiShowConnectionLog, hmiOpenTerminal, hmiOpenIniLocation, hmiOpenJEPShare, hmiReboot}));
    choose("Wireless");
    EXPECT_EQ(shown(c->HubMenus().RadeveMenu()),
              (V{hmiShowConnectionLog, hmiOpenTerminal, hmiOpenIniLocation, hmiOpenJEPShare, hmiReboot}));
    choose("ZXY");
    EXPECT_EQ(shown(c->HubMenus().RadeveMenu()), (V{hmiShowConnectionLog, hmiServerSettings}));
    // The system-state menu keeps its items without a measurement pitch.
    TyufHubMenu status;
    // Switched off beforehand to show that opening the menu without a measurement leaves the flag
    // as it was.
    status.Visible[hmiOpenTerminal] = false;
    c->HubMenus().FieldStatusMenuOpening(status);
    EXPECT_FALSE(status.Visible[hmiOpenTerminal]);
    // A measurement on the ZXY pitch: Reconnect shows, and the system-state menu hides the JEP items.
    c->btnActivateFieldClick();
    // ZXY was chosen last, so it is the pitch now being measured, and a field now exists behind
    // both menus.
    ASSERT_NE(c->Field(), nullptr);
    EXPECT_EQ(shown(c->HubMenus().RadeveMenu()), (V{hmiReconnect, hmiShowConnectionLog, hmiServerSettings}));
    c->HubMenus().FieldStatusMenuOpening(status);
    EXPECT_EQ(shown(status), (V{hmiReconnect, hmiShowConnectionLog, hmiServerSettings}));
}

TEST_F(WindowActionsTest, TheHubIsRebootedAndOpenedInATerminalThroughPlinkWithThePasswordInAFile)
{
    // No pitch chosen.
    c->SelectPitchIndex(-1);
    c->HubMenus().RadeveMenuClick(hmiReboot);
    c->HubMenus().RadeveMenuClick(hmiOpenTerminal);
    // The leading number is the message kind, as the clients panel test builds it from
    // umkInformation; yes/no questions are recorded without one.
    EXPECT_EQ(questions.messages, (QStringList{"0 There is no pitch selected.", "0 There is no pitch selected."}));
    EXPECT_EQ(runs(), QStringList());

    choose("JEP");
    c->btnActivateFieldClick();
    c->MeasurementControlStateChanged(0, startRunning);
    questions.messages.clear();
    questions.answer = false;
    c->HubMenus().RadeveMenuClick(hmiReboot);
    EXPECT_EQ(questions.messages, QStringList{"Measurement is started. Do you really want to reboot?"});
    EXPECT_EQ(runs(), QStringList()); // "No" runs nothing

    questions.answer = true;
    c->HubMenus().RadeveMenuClick(hmiReboot);
    const QString reboot = "plink -ssh -batch -hostkey SHA256:abc -l llcibze -pwfile <pw> hub.local "
                           "killall jep; killall main; sudo reboot | :;dataman:;";
    // runs(1) waits for the first run, and the exact size also catches a reboot sent twice.
    ASSERT_EQ(runs(1).size(), 1);
    EXPECT_EQ(masked(runs(1)[0]), reboot);

    // The system-state menu reboots the hub of its tab without asking.
    questions.messages.clear();
    c->SetSelectedStateTab(0);
    c->HubMenus().FieldStatusMenuClick(hmiReboot);
    ASSERT_EQ(runs(2).size(), 2);
    EXPECT_EQ(masked(runs(2)[1]), reboot);
    EXPECT_EQ(questions.messages, QStringList());

    // The terminal warns and runs plink inside the terminal program.
    c->HubMenus().RadeveMenuClick(hmiOpenTerminal);
    EXPECT_EQ(questions.messages, QStringList{"1 Measurement is started. Be carefull what you do."});
    // Two reboots came before, and opening the terminal adds two more records: the terminal
    // program itself and the plink it starts. That makes four.
    const QStringList all = runs(4);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(masked(all[2]), "x-terminal-emulator -e " + bin() + "/plink -ssh -batch -hostkey SHA256:abc -l llcibze "
                                  "-pwfile <pw> hub.local | ");
    EXPECT_EQ(masked(all[3]), "plink -ssh -batch -hostkey SHA256:abc -l llcibze -pwfile <pw> hub.local | :;dataman:;");
    // The part before the first " | " is the command line. The password may appear only behind it,
    // where the text of the password file is recorded.
    for (const QString& run : all)
        EXPECT_FALSE(run.section(" | ", 0, 0).contains("dataman")) << run.toStdString();
}

TEST_F(WindowActionsTest, AHubAddressThatCouldBeAnOptionRunsNothing)
{
    choose("Wireless");
    c->HubMenus().RadeveMenuClick(hmiReboot);
    c->HubMenus().RadeveMenuClick(hmiOpenTerminal);
    c->HubMenus().RadeveMenuClick(hmiOpenJEPShare);
    EXPECT_EQ(runs(), QStringList());
    EXPECT_EQ(opened, QStringList());
    // The refusals are written to the server log, so the operator can find out why nothing
    // happened.
    EXPECT_TRUE(f.ServerLog(*c).filter("refused").size() >= 2);
}

TEST_F(WindowActionsTest, LinksFoldersAndSharesOpenThroughTheDesktop)
{
    c->actAboutExecute();
    EXPECT_EQ(opened, QStringList()); // none configured
    f.server->SetAboutLink("https://example.test/about");
    c->actAboutExecute();
    choose("JEP");
    c->HubMenus().RadeveMenuClick(hmiOpenIniLocation);
    c->HubMenus().RadeveMenuClick(hmiOpenJEPShare);
    // The settings directory was set without a trailing slash and is opened with one; the share
    // address is the pitch's hub address followed by /jep.
    EXPECT_EQ(opened, (QStringList{"https://example.test/about",
                                   "file://" + f.dir.qpath() + "/hubsettings/", "smb://hub.local/jep"}));
}

TEST_F(WindowActionsTest, ReconnectStopsAndStartsTheSystemsAgainLater)
{
    choose("JEP");
    c->btnActivateFieldClick();
    FakeSystem* driver = f.Driver();
    ASSERT_NE(driver, nullptr);
    // Activating the pitch may already have moved these counters, so the checks below compare
    // against their values at this point.
    const int stops = driver->stops, starts = driver->initializes;
    c->HubMenus().RadeveMenuClick(hmiReconnect);
    EXPECT_EQ(driver->stops, stops + 1);
    // The stop happens within the click, but the new start does not; it comes while waitUntil lets
    // the event loop run.
    EXPECT_EQ(driver->initializes, starts); // the events go on meanwhile
    EXPECT_TRUE(waitUntil([&] { return driver->initializes == starts + 1; }));

    c->SetSelectedStateTab(0);
    c->HubMenus().FieldStatusMenuClick(hmiReconnect);
    EXPECT_EQ(driver->stops, stops + 2);
    EXPECT_TRUE(waitUntil([&] { return driver->initializes == starts + 2; }));
    // No system behind the tab: nothing.
    c->SetSelectedStateTab(3);
    c->HubMenus().FieldStatusMenuClick(hmiReconnect);
    EXPECT_EQ(driver->stops, stops + 2);
}

TEST_F(WindowActionsTest, DoubleClickedImagesNameTheirLogWindows)
{
    EXPECT_EQ(c->LogWindowOfImage(limAntenna), c->JEPServerLog());
    f.server->SetLogCommunication(false);
    // The answer follows the setting at the time of the double click: switching it on below brings
    // the log window back without reloading the configuration.
    EXPECT_EQ(c->LogWindowOfImage(limRadeve), nullptr); // communication not logged
    f.server->SetLogCommunication(true);
    EXPECT_EQ(c->LogWindowOfImage(limRadeve), c->MeasurementSystemLog());
    EXPECT_EQ(c->LogWindowOfImage(limVideoServer), c->VideoServerLog());
    EXPECT_EQ(c->LogWindowOfImage(limDatabaseConnection), c->DatabasesLog());
    EXPECT_EQ(c->LogWindowOfImage(limWebServer), &c->WebCallbacks().Log());
}

TEST_F(WindowActionsTest, TheClientsPanelListsTheConnectedDesktopClientsOnePerLine)
{
    // With no client connected the message still appears, with an empty text after its kind.
    c->ClientsPanelDoubleClick();
    QTcpSocket one, two;
    for (QTcpSocket* client : {&one, &two}) {
        client->connectToHost(QHostAddress::LocalHost, c->Server()->Port());
        ASSERT_TRUE(client->waitForConnected(5000));
    }
    // waitForConnected covers only the client's side of the connection. The server counts a client
    // once its own events have been served, so the count has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return c->Server()->ClientCount() == 2; }));
    c->ClientsPanelDoubleClick();
    const QString info = QString::number(umkInformation) + QLatin1Char(' ');
    // Both clients come from the same address and still get a line each, so equal addresses are
    // not merged.
    EXPECT_EQ(questions.messages, QStringList({info, info + "127.0.0.1\n127.0.0.1"}));
}

} // namespace
} // namespace yuf::test
