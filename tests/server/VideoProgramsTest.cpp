// The outside video programs: the dome-control program's settings file and start, the capture
// program's start, reload and settings (fake programs, shell scripts that record their arguments),
// the watcher of the recording files, and the video-server menu of the main window.
#include "server/ServerTestSupport.h"

#include "server/controller/VideoPrograms.h"
#include "shared/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// A fake program: every start appends its pid and arguments (one a line) and a line "--" to
// "<program>.runs", then it runs until "<program>.stop" exists.
void writeFakeProgram(const QString& path)
{
    // The folder must exist before the file can be written. The call also succeeds when it is
    // already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The script derives both helper files from its own path, so copies in different folders do
    // not share them. Each argument gets a line of its own, which keeps arguments with spaces
    // whole. ASSERT_TRUE returns from this helper alone, and for that the helper must return void.
    ASSERT_TRUE(writeTestFile(path, "#!/bin/sh\n"
                                    "{ echo $$; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> \"$0.runs\"\n"
                                    "while [ ! -e \"$0.stop\" ]; do sleep 0.05; done\n"));
    // A newly written file is not executable, and without this flag the program could not be
    // started.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The argument lists of the program's starts.
std::vector<QStringList> runsOf(const QString& path)
{
    // A run counts once its closing "--" has been read, so a poll that catches the script halfway
    // does not see a partial argument list. The lines "812", "/s:Main.ini", "--" give one run with
    // the single entry "/s:Main.ini". Empty lines are skipped, so an empty argument would not show
    // up.
    std::vector<QStringList> runs;
    QStringList run;
    for (const QString& line : QString::fromUtf8(readTestFile(path + ".runs")).split('\n', Qt::SkipEmptyParts)) {
        if (line == "--") {
            runs.push_back(run.mid(1)); // without the pid
            run.clear();
        } else {
            run << line;
        }
    }
    return runs;
}

// Ends the fake program (every copy of it) and waits until none runs.
bool stopFake(const QString& path)
{
    // The stop file stays behind. Before the same program is to run again it must be removed, or
    // the new copy ends right after recording its arguments.
    writeTestFile(path + ".stop", {});
    return waitUntil([&] { return !ProgramFileRuns(path); });
}

// Builds a camera whose address depends on its zero-based id and whose audio is on for id 3 alone,
// so a mix-up between cameras shows. The password contains "=" and ";", which have a meaning of
// their own in settings files.
TyufCamSetting camera(std::uint8_t id)
{
    TyufCamSetting c;
    c.CameraID = id;
    c.Manufacturer = "Maker";
    c.RecordingType = "H264";
    c.LineIndex = 2;
    c.EnableAudio = id == 3;
    c.IPAddress = QStringLiteral("10.0.0.%1").arg(id);
    c.Username = "viewer";
    c.Password = "se=cr;et";
    return c;
}

struct VideoPrograms : ::testing::Test {
    VideoPrograms()
    {
        // All paths lie under the temporary folder, so programs and settings of the machine are
        // not touched. Just the video folder is created here; the program files are left to the
        // tests, because some check the refusal without them.
        config.setRaduZidivirDirectory(dir.qpath() + "/dome");
        config.SetRaduZidivirIniDir(dir.qpath() + "/ini");
        config.setVideoDir(dir.qpath() + "/video");
        config.SetRaduZidivirServerPort(4100);
        QDir().mkpath(dir.qpath() + "/video");
    }
    // Ends programs that are still running, also when an assertion left the test early. The body
    // runs before dir is destroyed, so the scripts can still find their stop file.
    ~VideoPrograms() override
    {
        for (const QString& p : {domeProgram(), captureProgram()})
            if (QFileInfo::exists(p))
                stopFake(p);
    }
    QString domeProgram() const { return dir.qpath() + "/dome/RaduZidivir.exe"; }
    QString captureProgram() const { return dir.qpath() + "/video/yufVideo.exe"; }
    QString video(const QString& name) const { return dir.qpath() + "/video/" + name; }

    TempDir dir;
    TyufServerConfig config{dir.qpath() + "/yufServer.ini"};
    QStringList log;
    // Holds on to config and writes through the callback into log, so both are declared above it
    // and outlive it.
    TyufVideoPrograms programs{config, [this](const QString& line) { log << line; }};
};

TEST_F(VideoPrograms, TheSettingsFileNamesEveryCameraInUseAndOnlyItsOwnerReadsIt)
{
    const QString file = dir.qpath() + "/ini/North.ini";
    QString error;
    EXPECT_FALSE(CreateRaduZidivirSettings(file, config, {}, &error));
    EXPECT_FALSE(QFileInfo::exists(file)) << "no camera, no file";

    config.SetVideoRecording(false);
    config.SetRaduZidivirEnabled(true);
    // Ids 2 to 4 become the sections CAMERA3 to CAMERA5, one higher than the id, and the lowest id
    // appears below as CameraIdOffset 2.
    ASSERT_TRUE(CreateRaduZidivirSettings(file, config, {camera(2), camera(3), camera(4)}, &error)) << error.toStdString();
    // Qt reports the rights of the current user in separate flags beside those of the owner. They
    // are masked out so that the comparison covers owner, group and others: the file holds
    // passwords, so the last two must have no rights.
    EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    IniFile ini(file);
    EXPECT_EQ(ini.readInteger("SETTINGS", "ListeningPort", 0), 4100);
    EXPECT_EQ(ini.readInteger("SETTINGS", "NumberOfCameras", 0), 3);
    EXPECT_EQ(ini.readInteger("SETTINGS", "CameraIdOffset", 0), 2);
    EXPECT_EQ(ini.readString("SETTINGS", "RecordingPath"), dir.qpath() + "/video/");
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    EXPECT_EQ(ini.sections(), (QStringList{"SETTINGS", "CAMERA3", "CAMERA4", "CAMERA5"}));
    EXPECT_EQ(ini.readString("CAMERA4", "Name"), "Cam4");
    EXPECT_EQ(ini.readString("CAMERA4", "IP"), "10.0.0.3");
    // The value must come back unchanged although it contains characters that separate keys and
    // comments in such files.
    EXPECT_EQ(ini.readString("CAMERA4", "Password"), "se=cr;et");
    EXPECT_EQ(ini.readInteger("CAMERA4", "EnableAudio", -1), 1);
    EXPECT_EQ(ini.readInteger("CAMERA3", "EnableAudio", -1), 0);
    EXPECT_EQ(ini.readInteger("CAMERA3", "Line", -1), 2);
    EXPECT_EQ(ini.readInteger("CAMERA3", "Record", -1), config.RecordingBy() == recRaduZidivir ? 1 : 0);
    EXPECT_EQ(ini.readInteger("CAMERA5", "ConnectionTimeout", 0), 2000000);
    EXPECT_EQ(ini.readString("CAMERA5", "RTSPProtocol"), "tcp");
}

TEST_F(VideoPrograms, TheDomeControlProgramStartsOnceWithItsSettingsFile)
{
    EXPECT_FALSE(programs.StartVideoServer("Main", {camera(0)})) << "no program file";
    writeFakeProgram(domeProgram());
    // Clears away whatever the refused call may have written, so the settings read below come from
    // the successful start.
    QFile::remove(dir.qpath() + "/ini/Main.ini");

    ASSERT_TRUE(programs.StartVideoServer("Main", {camera(0)}));
    // The script writes its record some time after the start call returns, hence the wait before
    // the arguments are compared.
    ASSERT_TRUE(waitUntil([&] { return runsOf(domeProgram()).size() == 1; }));
    EXPECT_EQ(runsOf(domeProgram())[0], QStringList{"/s:Main.ini"}) << "one argument, no quote characters";
    const QByteArray settings = readTestFile(dir.qpath() + "/ini/Main.ini");
    EXPECT_TRUE(settings.contains("[CAMERA1]"));
    EXPECT_EQ(readTestFile(dir.qpath() + "/ini/settings.ini"), settings);
    EXPECT_EQ(QFile::permissions(dir.qpath() + "/ini/settings.ini") & QFile::ReadOther, 0);
    EXPECT_EQ(programs.RaduzidivirSettingFile(), "Main.ini");

    // Running: the settings are copied again, nothing is started.
    QFile::remove(dir.qpath() + "/ini/settings.ini");
    // False here means that no new process was started, not that the call had no effect:
    // settings.ini, removed just before, is back with the same content.
    EXPECT_FALSE(programs.StartVideoServer("Main", {camera(0)}));
    EXPECT_EQ(readTestFile(dir.qpath() + "/ini/settings.ini"), settings);
    EXPECT_EQ(runsOf(domeProgram()).size(), 1U);

    // A program of that name elsewhere is another program; the restart uses the last file.
    ASSERT_TRUE(stopFake(domeProgram()));
    // Without this the next copy would find the old stop file and end at once.
    QFile::remove(domeProgram() + ".stop");
    // The same file name in another folder: the check for a running program has to compare the
    // whole path, or the start below would be refused.
    const QString other = dir.qpath() + "/other/RaduZidivir.exe";
    writeFakeProgram(other);
    QProcess::startDetached(other, {});
    ASSERT_TRUE(waitUntil([&] { return ProgramFileRuns(other); }));
    // An empty name falls back to the settings file of the previous start, so Main.ini is expected
    // again as the argument.
    ASSERT_TRUE(programs.StartVideoServer(QString(), {camera(0)}));
    ASSERT_TRUE(waitUntil([&] { return runsOf(domeProgram()).size() == 2; }));
    EXPECT_EQ(runsOf(domeProgram())[1], QStringList{"/s:Main.ini"});
    // The fixture's destructor knows the two programs in its own folders but not this copy, so it
    // is stopped here.
    EXPECT_TRUE(stopFake(other));
}

TEST_F(VideoPrograms, TheCaptureProgramStartsWithoutOldMarkersAndReloadsWhenRunning)
{
    EXPECT_FALSE(programs.StartYufVideo(false)) << "no program file";
    writeFakeProgram(captureProgram());
    // Markers left over from before: both must be gone after the start, as checked below.
    writeTestFile(video("video.quit"), {});
    writeTestFile(video("video.on"), {});
    ASSERT_TRUE(programs.StartYufVideo(true));
    EXPECT_FALSE(QFileInfo::exists(video("video.quit")));
    EXPECT_FALSE(QFileInfo::exists(video("video.on")));
    ASSERT_TRUE(waitUntil([&] { return ProgramFileRuns(captureProgram()); }));
    EXPECT_FALSE(QFileInfo::exists(video("video.reload"))) << "a fresh start reads its settings anyway";

    // While the program runs, the call answers false in both cases; the argument decides whether
    // the reload marker is written. The single run at the end shows that neither call started a
    // second copy.
    EXPECT_FALSE(programs.StartYufVideo(false));
    EXPECT_FALSE(QFileInfo::exists(video("video.reload")));
    EXPECT_FALSE(programs.StartYufVideo(true));
    EXPECT_TRUE(QFileInfo::exists(video("video.reload")));
    EXPECT_EQ(runsOf(captureProgram()).size(), 1U);
}

TEST_F(VideoPrograms, CaptureSettingsTellWhetherTheyChanged)
{
    const QString file = video("yufvideo.ini");
    // The result tells whether the device settings changed: the first call writes them and answers
    // true, and the same values again answer false.
    EXPECT_TRUE(programs.ConfigYufVideo(0, 2)) << "a missing file";
    EXPECT_FALSE(programs.ConfigYufVideo(0, 2));
    EXPECT_EQ(IniFile(file).readInteger("Settings", "Quality To Use", 0), 8);

    // The file already has the requested device values but no quality. The quality of 8 is added,
    // yet the answer stays false, since the result follows the device number and count. Raising
    // the count from 3 to 4 then makes it true.
    writeTestFile(file, "[Settings]\nNumber of First Device=1\nNumber Digitizers To Use=3\n");
    EXPECT_FALSE(programs.ConfigYufVideo(1, 3)) << "only the quality is added";
    const IniFile ini(file);
    EXPECT_EQ(ini.readInteger("Settings", "Quality To Use", 0), 8);
    EXPECT_EQ(ini.readInteger("Settings", "Number Digitizers To Use", 0), 3);
    EXPECT_TRUE(programs.ConfigYufVideo(1, 4));
    EXPECT_EQ(IniFile(file).readInteger("Settings", "Number Digitizers To Use", 0), 4);
}

TEST(DomeRecordingFiles, TheRecordingsOfTheStartMinuteWithTheirCameras)
{
    TempDir dir;
    const QDateTime start(QDate(2024, 5, 1), QTime(14, 5, 31));
    // The seconds of the start time are dropped: 14:05:31 gives "1405*", so a file stamped
    // 14:05:12 belongs to the same recording minute.
    EXPECT_EQ(DomeRecordingPattern(start), "20240501 1405*dome?.*");
    // Two of these six may be found. The others fail by being a playlist, by the next minute, by
    // the previous day or by having no dome part.
    for (const char* name : {"20240501 140512_dome2.mp4", "20240501 140512_dome2.asx", "20240501 140512_domeX.mp4",
                             "20240501 140612_dome1.mp4", "20240430 140512_dome1.mp4", "20240501 1405.mp4"})
        writeTestFile(dir.qpath() + "/" + name, "12345");
    // A folder whose name fits the pattern, to check that folders are not reported as recordings.
    QDir().mkpath(dir.qpath() + "/20240501 1405_dome3.dir");
    const auto files = FindDomeRecordingFiles(dir.qpath() + "/", start);
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].FileName, "20240501 140512_dome2.mp4");
    // The number in the name counts from 1 and the index from 0, so dome2 gives 1.
    EXPECT_EQ(files[0].CameraIndex, 1);
    EXPECT_EQ(files[0].Size, 5);
    EXPECT_EQ(files[1].FileName, "20240501 140512_domeX.mp4");
    // "X" fits the one-character wildcard but is no digit, so the file is still listed, with -1 in
    // place of an index.
    EXPECT_EQ(files[1].CameraIndex, -1) << "no camera number";
}

struct VideoServerMenu : ::testing::Test {
    VideoServerMenu()
    {
        f.SetCameras(2);
        north = f.AddField("North");
        north->SetSystemType(mstPremium);
        north->EnableCamera(0);
        f.server->setVideoDir(f.dir.qpath() + "/video");
        f.server->SetRaduZidivirIniDir(f.dir.qpath() + "/ini");
        QDir().mkpath(f.dir.qpath() + "/video");
    }
    // Kept apart from the constructor so that a test can change the server configuration before
    // the controller is built from it. The order matters: the pitch must be selected before it is
    // activated, and the running state is then reported by hand instead of waiting for a driver.
    void create()
    {
        c = f.Make();
        c->Create();
        client = f.Connect(*c);
        c->SelectPitchIndex(c->State().PitchItems.indexOf("North"));
        c->btnActivateFieldClick();
        c->MeasurementControlStateChanged(0, startRunning);
    }
    // Declared first, so the client and the controller below are destroyed while the fixture's
    // fakes and settings still exist.
    ControllerFixture f;
    TyufFieldSettings* north = nullptr;
    std::unique_ptr<ServerController> c;
    std::unique_ptr<DesktopPeer> client;
};

TEST_F(VideoServerMenu, TheWatcherFeedsThePanelsTheDomeControlProgramRecordsFor)
{
    f.server->SetRaduZidivirEnabled(true);
    f.server->SetVideoRecording(false);
    create();
    // Recorded by the dome-control program for camera 2, with its playlist beside it.
    writeTestFile(f.dir.qpath() + "/video/20240506 143001_dome2.mp4", QByteArray(700, 'v'));
    // The playlist has the same base name as the recording, so the check of the panel's file name
    // also shows that the playlist was not picked.
    writeTestFile(f.dir.qpath() + "/video/20240506 143001_dome2.asx", "playlist");
    c->Server()->StartRecording(0, false);
    ASSERT_TRUE(waitUntil([&] { return c->Server()->Recording(); }));
    // The file is matched in the course of the session, so the test waits for its size. The name
    // begins with the minute of the fixture's clock, and dome2 belongs to the second panel, index
    // 1.
    ASSERT_TRUE(waitUntil([&] { return f.panels[1]->fileSize == 700; }));
    EXPECT_EQ(f.panels[1]->fileName, "20240506 143001_dome2.mp4");
    EXPECT_TRUE(f.panels[0]->fileName.isEmpty());
    c->Server()->StopRecording();
}

TEST_F(VideoServerMenu, ActivateRecordingAndReconnectGoToTheVideoServer)
{
    f.server->SetRaduZidivirEnabled(true);
    f.server->SetVideoRecording(false);
    create();
    // Drops the lines written while the controller was created, so the filters below see just what
    // the menu causes.
    f.calls->clear();
    c->VideoServerControl().VideoServerActivateClick();
    EXPECT_EQ(f.calls->filter("video enable"), QStringList{"video enable cameras 1111110"}) << "indexes 1 to 6: 126";

    c->VideoServerControl().VideoServerStartRecordingClick();
    c->VideoServerControl().VideoServerStopRecordingClick();
    // The anchored expression leaves out the enable line and the lines of other components, some
    // of which also speak of recording.
    EXPECT_EQ(f.calls->filter(QRegularExpression("^video (start|stop)")),
              (QStringList{"video start recording", "video stop recording"}));

    // Reconnecting while a session records tells the video server again, after the waits.
    c->Server()->StartRecording(0, false);
    ASSERT_TRUE(waitUntil([&] { return c->Server()->Recording(); }));
    f.calls->clear();
    c->VideoServerControl().VideoServerReconnectClick();
    EXPECT_EQ(*f.calls, QStringList{"video disconnect"}) << "the waits do not block";
    // Waits for the last expected line, so the comparison that follows sees the whole sequence and
    // also proves its order.
    ASSERT_TRUE(waitUntil([&] { return f.calls->contains("video start recording"); }));
    EXPECT_EQ(*f.calls, (QStringList{"video disconnect", "video reconnect", "video start recording"}));
    c->Server()->StopRecording();

    c->VideoServerControl().RecreateVideoServerIniClick();
    // The settings file carries the name of the activated field, North, and lies in the folder set
    // by the fixture.
    EXPECT_TRUE(readTestFile(f.dir.qpath() + "/ini/North.ini").contains("[SETTINGS]"));
}

} // namespace
} // namespace yuf::test
