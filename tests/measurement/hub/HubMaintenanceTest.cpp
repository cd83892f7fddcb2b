// The hub's maintenance jobs: log copies through the putty tools (simulated by a script on PATH
// that records its arguments and copies from a simulated hub's files), and the power cycle of the
// hub's outlet against the simulated power switch, alone and on the driver's road after a hub
// failure.
#include "measurement/hub/HubMaintenance.h"

#include "measurement/jep/JEPHubRig.h"
#include "peers/powerswitch/PowerSwitchPeer.h"
#include "shared/config/ServerConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <mutex>

using namespace yuf;
using namespace yuf::test;
namespace hm = yuf::peers::hubmsg;

namespace {

// Lines a job writes, from any thread.
struct LogSink {
    // The returned function keeps a pointer to this sink, so the sink must live until the last job
    // has ended.
    TyufHubLog fn()
    {
        return [this](const QString& line) {
            std::lock_guard<std::mutex> g(lock);
            lines << line;
        };
    }
    // Returns a copy made under the lock, so a test can walk through the lines while a job is
    // still adding more.
    QStringList all() const
    {
        std::lock_guard<std::mutex> g(lock);
        return lines;
    }
    bool has(const QString& text) const { return !all().filter(text).isEmpty(); }
    // Mutable because the const readers lock it too. It can't be locked twice by one thread, which
    // is why `has` goes through `all` and takes no lock itself.
    mutable std::mutex lock;
    QStringList lines;
};

// The simulated tools on PATH, a simulated hub's files, and the configuration of the copies.
struct PuttyRig {
    PuttyRig()
    {
        // One script is linked under both tool names. Its folder goes to the front of PATH, so it
        // is found before any installed tool of the same name.
        const QString script = QString::fromStdString(sourceDir()) + "/tests/peers/putty/fake_putty.py";
        QDir().mkpath(bin());
        for (const char* tool : {"pscp", "plink"})
            QFile::link(script, bin() + "/" + tool);
        oldPath = qgetenv("PATH");
        qputenv("PATH", bin().toLocal8Bit() + ":" + oldPath);
        qputenv("FAKE_PUTTY_DIR", dir.qpath().toLocal8Bit());
        qputenv("FAKE_HUB_ROOT", (dir.qpath() + "/hub").toLocal8Bit());
        EXPECT_TRUE(writeTestFile(dir.qpath() + "/hub/jep/logs/data.log", "hub data log\n"));
        EXPECT_TRUE(writeTestFile(dir.qpath() + "/hub/jep/logs/jep.log", "hub jep log\n"));
        // The configuration is shared by the whole process, so the destructor has to take back
        // what could affect other tests.
        TyufServerConfig& c = *ServerConfig();
        c.SetJEPStoreDataLog(true);
        c.SetJEPSavePath(dir.qpath() + "/save");
        c.SetJEPHubUserName("jepuser");
        c.SetJEPHubPassword("s3cret hub pw");
        c.SetJEPHubHostKey("SHA256:pinnedkey");
        c.SetPscpProgram("pscp");
        c.SetPlinkProgram("plink");
    }
    ~PuttyRig()
    {
        // Jobs must end first: they still use PATH and the temporary folder, and `log` is
        // destroyed before `maintenance`, so a late line would go to a sink that no longer exists.
        maintenance.WaitForJobs();
        qputenv("PATH", oldPath);
        // Also cleared here, because a failed ASSERT can leave a test before its own cleanup.
        qunsetenv("FAKE_PUTTY_EXIT");
        TyufServerConfig& c = *ServerConfig();
        c.SetJEPStoreDataLog(false);
        c.SetJEPHubPassword("");
        c.SetJEPHubHostKey("");
    }
    QString bin() const { return dir.qpath() + "/bin"; }
    // The script appends one JSON object per call. The split leaves an empty piece after the final
    // line break, which is skipped.
    QJsonArray calls() const
    {
        QJsonArray out;
        for (const QByteArray& line : readTestFile(dir.qpath() + "/calls.jsonl").split('\n'))
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        return out;
    }
    // While the file exists the simulated tools wait before they finish, which keeps a job running
    // for as long as a test needs. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void hold(bool on)
    {
        if (on)
            ASSERT_TRUE(writeTestFile(dir.qpath() + "/hold", ""));
        else
            QFile::remove(dir.qpath() + "/hold");
    }
    static QStringList args(const QJsonValue& call)
    {
        QStringList out;
        for (const QJsonValue& a : call.toObject()["args"].toArray())
            out << a.toString();
        return out;
    }
    RyufHubFile hubFile(const QString& name, bool remove = false) const
    {
        // The field name contains a colon and a slash on purpose, to show what becomes of them in
        // the name of the local file.
        return RyufHubFile{"127.0.0.1", "logs/", "Pitch: A/B", name, remove};
    }

    TempDir dir;
    QByteArray oldPath;
    TyufJEPHubMaintenance maintenance;
    LogSink log;
};

} // namespace

TEST(HubMaintenance, CopiesAHubLogWithTheLoginInAnOwnerOnlyFileAndRemovesItWhenAsked)
{
    PuttyRig rig;
    rig.maintenance.StoreHubFile(rig.hubFile("data.log", true), rig.log.fn());
    rig.maintenance.WaitForJobs();

    const QJsonArray calls = rig.calls();
    ASSERT_EQ(calls.size(), 2);
    const QStringList copy = PuttyRig::args(calls[0]);
    EXPECT_EQ(calls[0].toObject()["tool"].toString(), "pscp");
    // Six options and their values, then the password file at index 6, the source at 7 and the
    // target at 8.
    ASSERT_EQ(copy.size(), 9);
    const QString pwfile = copy[6];
    const QString local = copy[8];
    EXPECT_EQ(copy.mid(0, 6), QStringList({"-batch", "-hostkey", "SHA256:pinnedkey", "-l", "jepuser", "-pwfile"}));
    EXPECT_EQ(copy[7], "127.0.0.1://jep/logs/data.log");
    // The mode and the password come from the script's record, made while the tool ran. The file
    // itself is gone by now and can't be inspected.
    EXPECT_EQ(calls[0].toObject()["pwmode"].toString(), "0o600");
    EXPECT_EQ(calls[0].toObject()["password"].toString(), "s3cret hub pw");
    EXPECT_FALSE(QFileInfo::exists(pwfile)); // gone with the job

    // The local copy: save folder, time, the field name without the characters files cannot have.
    const QFileInfo localFile(local);
    EXPECT_EQ(localFile.absolutePath(), rig.dir.qpath() + "/save");
    EXPECT_TRUE(QRegularExpression(R"(^\d{8}_\d{6}_Pitch AB_data\.log$)").match(localFile.fileName()).hasMatch())
        << local.toStdString();
    EXPECT_EQ(readTestFile(local), "hub data log\n");

    EXPECT_EQ(calls[1].toObject()["tool"].toString(), "plink");
    // The removal names the same password file as the copy, so one file serves both steps and may
    // be deleted only after the second.
    EXPECT_EQ(PuttyRig::args(calls[1]),
              QStringList({"-ssh", "-batch", "-hostkey", "SHA256:pinnedkey", "-l", "jepuser", "-pwfile", pwfile,
                           "127.0.0.1", "rm //jep/logs/data.log"}));
    EXPECT_FALSE(QFileInfo::exists(rig.dir.qpath() + "/hub/jep/logs/data.log"));

    const QStringList lines = rig.log.all();
    // One line shows the command and one its result; the removal writes none of its own.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("TdmJEPControl.DoStorePSCPFile: \""));
    EXPECT_TRUE(lines[0].contains("127.0.0.1://jep/logs/data.log"));
    EXPECT_EQ(lines[1], "TdmJEPControl.DoStorePSCPFile: ExitCode:0 moving data.log to " + local);
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains("s3cret")) << l.toStdString();
    EXPECT_TRUE(rig.maintenance.StoringFiles().isEmpty());
}

TEST(HubMaintenance, OneCopyPerHubFileAtATimeAndNoneWhenCopiesAreOff)
{
    PuttyRig rig;
    // Set before the first request. Otherwise that copy could be finished before the second
    // request arrives, and nothing would be refused.
    rig.hold(true);
    rig.maintenance.StoreHubFile(rig.hubFile("data.log"), rig.log.fn());
    ASSERT_TRUE(waitUntil([&] { return rig.calls().size() == 1; }));
    // Asked again while it runs (a second stop of the hub): refused; another file copies beside it.
    rig.maintenance.StoreHubFile(rig.hubFile("data.log"), rig.log.fn());
    rig.maintenance.StoreHubFile(rig.hubFile("jep.log"), rig.log.fn());
    ASSERT_TRUE(waitUntil([&] { return rig.calls().size() == 2; }));
    EXPECT_EQ(rig.maintenance.StoringFiles(), QStringList({"data.log", "jep.log"}));
    rig.hold(false);
    rig.maintenance.WaitForJobs();
    // Still two after the hold is lifted: the repeated request was dropped and not put in a queue.
    EXPECT_EQ(rig.calls().size(), 2);
    EXPECT_TRUE(rig.maintenance.StoringFiles().isEmpty());
    // Once it has ended, the file can be copied again.
    rig.maintenance.StoreHubFile(rig.hubFile("data.log"), rig.log.fn());
    rig.maintenance.WaitForJobs();
    EXPECT_EQ(rig.calls().size(), 3);

    ServerConfig()->SetJEPStoreDataLog(false);
    // The setting is read at each request, so switching it off works at once and no tool is
    // started.
    rig.maintenance.StoreHubFile(rig.hubFile("jep.log"), rig.log.fn());
    rig.maintenance.WaitForJobs();
    EXPECT_EQ(rig.calls().size(), 3);
    EXPECT_TRUE(rig.maintenance.StoringFiles().isEmpty());
}

TEST(HubMaintenance, FailedCopiesShowTheirExitCodeAndUnsafeTextsStartNothing)
{
    PuttyRig rig;
    qputenv("FAKE_PUTTY_EXIT", "1");
    rig.maintenance.StoreHubFile(rig.hubFile("data.log", true), rig.log.fn());
    rig.maintenance.WaitForJobs();
    // Removal was requested too, but only the copy ran. The hub's file may go only once a copy of
    // it exists.
    ASSERT_EQ(rig.calls().size(), 1); // no removal after a failed copy
    EXPECT_TRUE(rig.log.has("ExitCode:1 moving data.log to "));
    qunsetenv("FAKE_PUTTY_EXIT");

    // A program that can't be started gives exit code -1 instead of a code from the tool. The
    // script never ran, so the number of recorded calls stays at one.
    ServerConfig()->SetPscpProgram(rig.dir.qpath() + "/no/pscp");
    rig.maintenance.StoreHubFile(rig.hubFile("jep.log"), rig.log.fn());
    rig.maintenance.WaitForJobs();
    EXPECT_TRUE(rig.log.has("ExitCode:-1 moving jep.log to "));
    ServerConfig()->SetPscpProgram("pscp");

    // Each entry spoils one text: the host, the folder twice, the file name and the user. A text
    // with a dash in front would be read as an option, and the others would change the path or the
    // command run on the hub.
    struct Bad {
        RyufHubFile file;
        QString user;
    };
    for (const Bad& b : {Bad{{"-oProxyCommand=touch /tmp/x", "logs/", "P", "data.log"}, "jepuser"},
                         Bad{{"127.0.0.1", "../../etc/", "P", "data.log"}, "jepuser"},
                         Bad{{"127.0.0.1", "logs/;reboot;/", "P", "data.log"}, "jepuser"},
                         Bad{{"127.0.0.1", "logs/", "P", "data.log $(reboot)"}, "jepuser"},
                         Bad{{"127.0.0.1", "logs/", "P", "data.log"}, "-oProxyCommand=x"}}) {
        // The user name comes from the configuration and not from the file record, so it has to be
        // set for each entry.
        ServerConfig()->SetJEPHubUserName(b.user);
        rig.maintenance.StoreHubFile(b.file, rig.log.fn());
        // Checked without waiting: the refusal comes before the file is entered in the list of
        // running copies.
        EXPECT_TRUE(rig.maintenance.StoringFiles().isEmpty());
    }
    ServerConfig()->SetJEPHubUserName("jepuser");
    rig.maintenance.WaitForJobs();
    EXPECT_EQ(rig.calls().size(), 1);
    EXPECT_EQ(rig.log.all().filter("is not copied").size(), 5);
}

namespace {

// A power switch setting of the configuration for the simulated switch, removed afterwards.
struct SwitchSetting {
    SwitchSetting(const QString& name, const QString& host, int outlet)
    {
        TyufEPCConfig* epc = ServerConfig()->AddPowerControl();
        epc->SetDeviceName(name);
        epc->SetIPAddress(host);
        epc->SetPortNumber(outlet);
        epc->SetUserPassword("switch pw");
        epc->SetUseOVhtml(true);
    }
    ~SwitchSetting()
    {
        // Empties the whole list and not just its own entry. With two settings alive, the first to
        // be destroyed removes both and the second finds nothing left.
        while (ServerConfig()->ExpertPowerControlCount() > 0)
            ServerConfig()->PowerControlDelete(0);
    }
};

} // namespace

TEST(HubMaintenance, PowerCycleSwitchesTheHubsOutletOffAndOnAndTellsTheDriver)
{
    PowerSwitchPeer sw;
    sw.setState(3, 1);
    SwitchSetting setting("Hub outlet", sw.hostname(), 3);
    TyufJEPHubMaintenance maintenance;
    LogSink log;
    bool finished = false;
    maintenance.ResetHUB("Hub outlet", log.fn(), [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(sw.state(3), 1);
    // The outlet was on before and is on afterwards, so its state alone proves nothing. The
    // requests show the order: s=0 switches it off, then s=1 switches it on.
    const QStringList switching = sw.targets().filter("cmd=1");
    EXPECT_EQ(switching, QStringList({"/ov.html?cmd=1&p=3&s=0", "/ov.html?cmd=1&p=3&s=1"}));
    EXPECT_EQ(log.all(), QStringList{"Do power cycle switch \"Hub outlet\""});

    // Names are exact; an unknown one does nothing but say so.
    finished = false;
    maintenance.ResetHUB("hub outlet", log.fn(), [&] { finished = true; });
    maintenance.WaitForJobs();
    EXPECT_TRUE(log.has("there is no power switch \"hub outlet\""));
    EXPECT_EQ(sw.targets().filter("cmd=1").size(), 2);

    // A switch that does not answer: both steps are reported and the cycle still ends.
    SwitchSetting dead("Dead outlet", "127.0.0.1:1", 1);
    maintenance.ResetHUB("Dead outlet", log.fn(), [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Switching on is tried even after switching off has failed, so a single lost answer doesn't
    // leave the hub without power.
    EXPECT_TRUE(log.has("Power switch \"Dead outlet\" is not switched OFF"));
    EXPECT_TRUE(log.has("Power switch \"Dead outlet\" is not switched ON"));
}

// On the driver's road: the hub reports that it failed to start, the driver stops and asks for
// the power cycle; once the outlet is on again the reset is over and the operator starts again.
TEST(HubMaintenance, AFailedHubIsPowerCycledAndTheMeasurementMustBeStartedAgain)
{
    PowerSwitchPeer sw;
    sw.setState(2, 1);
    SwitchSetting setting("Hub outlet", sw.hostname(), 2);
    TyufJEPHubMaintenance maintenance;
    // Declared after the maintenance object and therefore destroyed before it, so the driver never
    // holds a pointer to one that is gone.
    HubRig rig;
    rig.driver->SetHubMaintenance(&maintenance);
    ASSERT_TRUE(rig.bringUp());
    rig.hub.send({hm::ErrHubInit, 0, 0});
    // The reset begins on the driver's own road and is seen by running the rig. Its end depends on
    // the job for the switch, so the next line waits for that instead.
    ASSERT_TRUE(rig.run([&] { return rig.driver->HUBResetting(); }, 500));
    ASSERT_TRUE(waitUntil([&] { return !rig.driver->HUBResetting(); }));
    EXPECT_EQ(sw.targets().filter("cmd=1"), QStringList({"/ov.html?cmd=1&p=2&s=0", "/ov.html?cmd=1&p=2&s=1"}));
    // The driver doesn't start again by itself after the power cycle.
    EXPECT_EQ(rig.state(), startNone);
    // Waited for and not simply checked, as the line may arrive a little after the resetting flag
    // has dropped.
    ASSERT_TRUE(waitUntil([&] { return rig.spy.logged("start the measurement again"); }));
    EXPECT_TRUE(rig.spy.logged("Do power cycle switch \"Hub outlet\""));
    maintenance.WaitForJobs();
}
