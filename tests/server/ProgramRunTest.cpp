// The real program: started with a test configuration on free ports, asked by a desktop-protocol
// client and by curl, stopped by SIGTERM; a second copy on a fresh folder beside it; a pitch whose
// set-up at a client's request switches the simulated network power switches.
#include "database/pitch/MeasurementPitches.h"
#include "outputs/protocol/Protocol.h"
#include "peers/desktop/DesktopPeer.h"
#include "peers/powerswitch/PowerSwitchPeer.h"
#include "peers/sntp/SntpResponder.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/BallTrackingServer.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace yuf::test {
namespace {

// The cap of every wait for the program: a safety net for a program built with the thread
// checker on a loaded machine, never a measure of its speed.
constexpr int cProgramMs = 120000;

QString readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A file an hour old, as a write that never ended leaves it.
void writeOldFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"site", "data", "cfg", "rt", "empty"})
            QDir().mkpath(root.qpath() + "/" + folder);
        QFile::setPermissions(root.qpath() + "/rt", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QProcessEnvironment environment(const QString& dataFolder) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display: the program chooses the offscreen window itself.
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("YUF_COMMON_APPDATA", dataFolder);
        env.insert("XDG_CONFIG_HOME", root.qpath() + "/cfg");
        env.insert("XDG_RUNTIME_DIR", root.qpath() + "/rt");
        return env;
    }

    static void stop(QProcess& program, int signalNumber)
    {
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(cProgramMs)) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }

    TempDir root;
};

TEST_F(ProgramRun, ServesClientsAndClosesOnSigterm)
{
    SntpResponder sntp(SntpResponder::Mode::Answer, 1000);
    // The version service: only whether the program calls it at its start is of interest here.
    QTcpServer versionService;
    ASSERT_TRUE(versionService.listen(QHostAddress::LocalHost));
    const QString ini = root.qpath() + "/site/yufServer.ini";
    const quint16 clientPort = freeProgramPort();
    quint16 webPort = freeProgramPort();
    while (webPort == clientPort)
        webPort = freeProgramPort();
    {
        TyufServerConfig config(ini);
        config.LoadSettings();
        config.SetServerPort(QString::number(clientPort));
        config.SetWebServerInterfacePort(webPort);
        config.SetNTPTimeServer(sntp.server());
        config.SetVersionCheckURL(QStringLiteral("https://127.0.0.1:%1").arg(versionService.serverPort()));
        config.SetYufFileLocation(root.qpath() + "/data/");
        config.SaveSettings();
    }

    // Temporary files an earlier run left in the middle of writing the ini file and a session.
    const QStringList leftBehind = {root.qpath() + "/site/.yufServer.ini.Xy12Ab", root.qpath() + "/data/.Match.yuf.q9W3eR"};
    for (const QString& name : leftBehind)
        writeOldFile(name, "[Database]\nConnectionstring=Password=secret\n");
    writeOldFile(root.qpath() + "/data/.notes.txt.Xy12Ab", "not ours");

    QProcess program;
    program.setProcessEnvironment(environment(root.qpath() + "/data"));
    program.start(QStringLiteral(YUF_SERVER_PROGRAM), {ini});
    ASSERT_TRUE(program.waitForStarted(cProgramMs));
    const qint64 pid = program.processId();

    // A desktop client gets the protocol version first.
    QTcpSocket client;
    ASSERT_TRUE(waitUntil(
        [&] {
            client.abort();
            client.connectToHost(QHostAddress::LocalHost, clientPort);
            return client.waitForConnected(200);
        },
        cProgramMs))
        << program.readAllStandardError().toStdString();
    const ByteBuffer version = TyufProtocol::encodeProtocolVersion();
    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        received += client.readAll();
        return received.size() >= static_cast<qsizetype>(version.size());
    }, cProgramMs));
    EXPECT_EQ(received.left(static_cast<qsizetype>(version.size())),
              QByteArray(reinterpret_cast<const char*>(version.data()), static_cast<qsizetype>(version.size())));

    // The web interface answers curl.
    const QString curl = QStandardPaths::findExecutable("curl");
    ASSERT_FALSE(curl.isEmpty()) << "curl is installed by scripts/setup";
    QByteArray answer;
    ASSERT_EQ(runProgram(curl, {"-s", "--max-time", QString::number(cProgramMs / 1000), "-H", "Content-Type: application/json", "--data-binary",
                                "{\"Ping\":{}}", QStringLiteral("http://127.0.0.1:%1/").arg(webPort)},
                         &answer),
              0);
    EXPECT_TRUE(answer.contains("\"Ping\"")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("\"State\"")) << answer.toStdString();

    // The time server was asked on a pool thread while the program started; its line (a
    // difference, or no answer within the program's own wait) reaches the log file.
    const QString serverLog = root.qpath() + "/site/yufServer_JEP.log";
    ASSERT_TRUE(waitUntil([&] { return readFile(serverLog).contains("CheckNTPTimeDifference: "); }, cProgramMs));
    EXPECT_TRUE(readFile(serverLog).contains(QStringLiteral("CheckNTPTimeDifference: NTP server: %1 Time: ").arg(sntp.server())))
        << readFile(serverLog).toStdString();
    EXPECT_EQ(sntp.requests(), 1);
    // The version check ran as part of the window's start, and nothing claims it did not.
    EXPECT_TRUE(waitUntil([&] { return versionService.hasPendingConnections(); }, cProgramMs));
    EXPECT_FALSE(readFile(serverLog).contains("CheckNewVersion")) << readFile(serverLog).toStdString();

    // The left-behind files went at the start, and the log says so; others' files stay.
    for (const QString& name : leftBehind)
        EXPECT_FALSE(QFile::exists(name)) << name.toStdString();
    EXPECT_TRUE(QFile::exists(root.qpath() + "/data/.notes.txt.Xy12Ab"));
    EXPECT_TRUE(readFile(serverLog).contains("2 temporary files left behind by interrupted writes removed: "))
        << readFile(serverLog).toStdString();

    client.abort();
    stop(program, SIGTERM);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    const QString log = readFile(serverLog);
    EXPECT_TRUE(log.contains("Signal 15: closing")) << log.toStdString();
    EXPECT_TRUE(log.contains("FormClose: Finished"));
    EXPECT_TRUE(log.contains("FormDestroy: Finished"));
    const QString placement = readFile(root.qpath() + "/cfg/Kelvaro Object Tracking/jep3D.ini");
    EXPECT_TRUE(placement.contains("[TKelvaroServerMainForm]")) << placement.toStdString();
    EXPECT_TRUE(placement.contains("Top=dword:")) << placement.toStdString();
    // The lock file went with the program.
    EXPECT_FALSE(QFile::exists(root.qpath() + "/rt/yufservermutex"));
}

// A first start of a user whose home has no data folder yet, as a second copy beside a running
// one: the configuration goes to the user's data folder, made for it, readable by the user only.
// It runs in a network namespace of its own, so its default ports are free and its default time
// server is never looked up.
TEST_F(ProgramRun, FirstStartInAnEmptyFolderBesideARunningCopy)
{
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty() || runProgram(unshare, {"-n", "true"}) != 0)
        GTEST_SKIP() << "no network namespace can be made here";

    const QString ini = root.qpath() + "/site/yufServer.ini";
    {
        TyufServerConfig config(ini);
        config.LoadSettings();
        config.SetServerPort(QString::number(freeProgramPort()));
        config.SetWebServerInterfacePort(0);
        config.SetNTPTimeServer(QString());
        config.SaveSettings();
    }
    QProcess first;
    first.setProcessEnvironment(environment(root.qpath() + "/data"));
    first.start(QStringLiteral(YUF_SERVER_PROGRAM), {ini});
    ASSERT_TRUE(first.waitForStarted(cProgramMs));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(root.qpath() + "/rt/yufservermutex"); }, cProgramMs));

    QProcess second;
    QProcessEnvironment fresh = environment(QString());
    fresh.remove("YUF_COMMON_APPDATA");
    fresh.remove("XDG_DATA_HOME");
    fresh.insert("HOME", root.qpath() + "/empty");
    second.setProcessEnvironment(fresh);
    second.start(unshare, {"-n", QStringLiteral(YUF_SERVER_PROGRAM)});
    ASSERT_TRUE(second.waitForStarted(cProgramMs));
    const QString folder = root.qpath() + "/empty/.local/share/Kelvaro/";
    ASSERT_TRUE(waitUntil([&] { return readFile(folder + "yufServer_JEP.log").contains("Web interface:"); }, cProgramMs))
        << second.readAllStandardError().toStdString();
    const QString log = readFile(folder + "yufServer_JEP.log");
    EXPECT_TRUE(QFile::exists(folder + "yufServer.ini"));
    EXPECT_TRUE(QFile::exists(folder + "kelvaro.accdb"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + "kelvaro.accdb"), 0600u);
    EXPECT_TRUE(log.contains("Another copy of the program holds")) << log.toStdString();
    EXPECT_TRUE(log.contains("Server configuration: " + folder + "yufServer.ini"));
    EXPECT_TRUE(log.contains("Database: Provider=Microsoft.ACE.OLEDB.12.0"));
    EXPECT_TRUE(log.contains("Log files: "));
    EXPECT_TRUE(log.contains("Desktop clients: port 2378"));
    EXPECT_TRUE(log.contains("WebServer listening on port 12345"));
    EXPECT_TRUE(log.contains("No display: the window is drawn offscreen"));

    stop(second, SIGINT);
    stop(first, SIGTERM);
}

// A desktop client asks for a pitch: its set-up switches every configured outlet as the pitch
// stores it (0 off, 1 on, anything else left alone). A switch that refuses the login and one that
// does not answer are reported to the clients and in the log, and the set-up goes on.
TEST_F(ProgramRun, APitchSetUpSwitchesThePowerSwitchesAsThePitchStoresThem)
{
    PowerSwitchPeer rack(4);
    rack.setState(1, 0); // "Lights": stored on
    rack.setState(2, 1); // "Hub": stored off
    rack.setState(3, 1); // "Fan": stored 2, left alone
    rack.setState(4, 0); // not configured
    PowerSwitchPeer gate(1);
    gate.setBlocked(true);
    const quint16 clientPort = freeProgramPort();
    quint16 nobody = freeProgramPort(); // no switch listens there
    while (nobody == clientPort)
        nobody = freeProgramPort();

    const QString ini = root.qpath() + "/site/yufServer.ini";
    std::int32_t pitchId = 0;
    {
        // The switches' password is stored under the key the program will read it with.
        SetPasswordKeyFolder(root.qpath() + "/cfg/Kelvaro");
        const std::unique_ptr<void, void (*)(void*)> keyFolder(&root, [](void*) { SetPasswordKeyFolder(QString()); });
        TyufServerConfig config(ini);
        config.LoadSettings();
        config.SetServerPort(QString::number(clientPort));
        config.SetWebServerInterfacePort(0);
        config.SetNTPTimeServer(QString());
        config.SetEnableRemoteControl(true);
        config.SetFieldSelectionRequired(true);
        const auto addSwitch = [&](const char* name, const QString& host, int outlet, bool overviewPage = false) {
            TyufEPCConfig* s = config.AddPowerControl();
            s->SetDeviceName(name);
            s->SetIPAddress(host);
            s->SetPortNumber(outlet);
            s->SetUserPassword("switch pw");
            s->SetUseOVhtml(overviewPage);
        };
        addSwitch("Lights", rack.hostname(), 1);
        addSwitch("Hub", rack.hostname(), 2, true);
        addSwitch("Fan", rack.hostname(), 3);
        addSwitch("Gate", gate.hostname(), 1);
        addSwitch("Door", QStringLiteral("127.0.0.1:%1").arg(nobody), 1);

        // The pitch row first, so the pitch keeps its id.
        TyufClientConfig client(ini);
        client.LoadSettings(ini);
        TyufDBMeasurementPitches pitches(&client.Database());
        TyufMeasurementPitch* row = pitches.AddMeasurementPitch();
        row->SetDescription("Power pitch");
        row->SetActive(true);
        row->SetSystemType(mstSTSP);
        pitches.Save(row);
        pitchId = row->MPTid();

        TyufFieldSettings* pitch = config.AddFieldSetting();
        pitch->SetFieldID(pitchId);
        pitch->SetFieldName("Power pitch");
        pitch->SetSystemType(mstSTSP);
        pitch->SetSTSPServerIPAddress("127.0.0.1");
        pitch->SetSTSPDataPort(nobody);
        pitch->SetPowerControlState("Lights", 1);
        pitch->SetPowerControlState("Hub", 0);
        pitch->SetPowerControlState("Fan", 2);
        pitch->SetPowerControlState("Gate", 1);
        pitch->SetPowerControlState("Door", 0);
        config.SaveSettings();
    }

    QProcess program;
    program.setProcessEnvironment(environment(root.qpath() + "/data"));
    program.start(QStringLiteral(YUF_SERVER_PROGRAM), {ini});
    ASSERT_TRUE(program.waitForStarted(cProgramMs));
    std::unique_ptr<DesktopPeer> client;
    ASSERT_TRUE(waitUntil(
        [&] {
            client = std::make_unique<DesktopPeer>(clientPort);
            return client->socket().waitForConnected(200) && client->waitFor(msg_ProtocolVersion);
        },
        cProgramMs))
        << program.readAllStandardError().toStdString();
    client->send(TyufProtocol::encodeAuthenticatedUser(QStringLiteral("coach")));
    client->send(TyufProtocol::encodeActivateMeasurement(pitchId, 0));

    // The errors come once every switch has answered.
    const auto errors = [&] {
        QStringList out;
        for (const ByteBuffer& d : client->of(msg_EventMessage)) {
            TyufEventMessageType type = emtNone;
            QString text;
            TyufProtocol::decodeEventMessageText(d, type, text);
            if (type == emtError)
                out << text;
        }
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return errors().size() >= 2; }, cProgramMs)) << errors().join('\n').toStdString();
    EXPECT_EQ(errors(), (QStringList{"Power switch \"Gate\" is not switched ON",
                                     "Power switch \"Door\" is not switched OFF"}));
    EXPECT_EQ(rack.state(1), 1);
    EXPECT_EQ(rack.state(2), 0);
    EXPECT_EQ(rack.state(3), 1);
    EXPECT_EQ(rack.state(4), 0);
    const QStringList commands = rack.targets().filter("cmd=");
    EXPECT_EQ(commands, (QStringList{"/switch.html?cmd=1&p=1&s=1", "/ov.html?cmd=1&p=2&s=0"}))
        << rack.targets().join(' ').toStdString();
    EXPECT_TRUE(gate.targets().filter("cmd=").isEmpty()) << gate.targets().join(' ').toStdString();

    // The set-up went on past the switches.
    const QString serverLog = root.qpath() + "/site/yufServer_JEP.log";
    ASSERT_TRUE(waitUntil([&] { return readFile(serverLog).contains("SetSelectedField: Finished"); }, cProgramMs))
        << readFile(serverLog).toStdString();
    const QString log = readFile(serverLog);
    EXPECT_TRUE(log.contains("SetSelectedField: Power switch \"Gate\" is not switched ON")) << log.toStdString();
    EXPECT_TRUE(log.contains("SetSelectedField: Power switch \"Door\" is not switched OFF")) << log.toStdString();
    EXPECT_FALSE(log.contains("switch pw"));

    client->socket().abort();
    stop(program, SIGTERM);
}

} // namespace
} // namespace yuf::test
