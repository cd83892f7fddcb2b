// Applying the server configuration on a real SQLite database: pitches, selector, camera columns
// and panels, video, recording, time and web servers.
#include "server/ServerTestSupport.h"

#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// The pitch rows as sqlite3 reads them from the database file: "id|description|active|type".
QStringList pitchRows(ControllerFixture& f)
{
    // The sqlite3 command line tool opens the file on its own, so the rows come from what is
    // stored on disk and not from what the controller holds in memory.
    QByteArray out;
    const int code = runProgram("sqlite3", {f.dir.qpath() + "/kelvaro.accdb",
                                             "select MPT_ID, MPT_DESCRIPTION, MPT_ACTIVE, MPT_SYSTEM_TYPE "
                                             "from MEASUREMENT_PITCH order by MPT_ID"},
                                &out);
    // A failed run is recorded but does not stop the test, because ASSERT cannot be used in a
    // function that returns a value. The caller then gets whatever was printed, as a rule an empty
    // list.
    EXPECT_EQ(code, 0);
    // sqlite3 prints one row per line with "|" between the columns. Skipping empty parts drops the
    // piece behind the last line break, so an empty table gives an empty list and not one empty
    // row.
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// Counts lines equal to the whole text. QStringList::filter, used for lines with a changing part,
// would also match the text inside longer lines.
int countOf(const QStringList& lines, const QString& text)
{
    return static_cast<int>(lines.count(text));
}

// Two fields start without an id and only the default one is activated. The default is set as
// "south" while the field is "South": activation ignores case, the selector does not, and the test
// pins both.
TEST(ServerConfigApply, PitchesMissingFromTheDatabaseAreAddedAndOnlyActiveOnesStored)
{
    ControllerFixture f;
    f.server->SetEnableRemoteControl(true);
    f.server->SetFieldSelectionRequired(true);
    f.server->SetMeasurementPitchCanChange(false);
    f.server->SetDefaultMeasurementPitch("south");
    TyufFieldSettings* north = f.AddField("North");
    TyufFieldSettings* south = f.AddField("South");
    auto c = f.Make();
    c->Create();

    // North stays inactive and is not stored; South is the default pitch and is activated.
    const QStringList rows = pitchRows(f);
    // Stops here on a wrong count, since the next lines read rows[0].
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    // The id is handed out at run time, so only the tail is fixed: description South, active 1,
    // type 2. The id in front is compared with the field's own id on the next line.
    EXPECT_TRUE(rows[0].endsWith("|South|1|2")) << rows[0].toStdString();
    EXPECT_EQ(QString::number(south->FieldID()), rows[0].section('|', 0, 0));
    // North has received an id although the database holds no row for it, so an id alone does not
    // prove that a pitch is stored.
    EXPECT_NE(north->FieldID(), 0);
    const QStringList log = f.ServerLog(*c);
    EXPECT_EQ(countOf(log, "AfterloadConfig: Number of MeasurementPitches in database = 0"), 1);
    EXPECT_EQ(countOf(log, "AfterLoadConfig: Adding Pitch \"North\" to database"), 1);
    EXPECT_EQ(countOf(log, "AfterLoadConfig: Save Pitch \"South\" to database"), 1);
    // Two ids changed, the configuration is saved once.
    EXPECT_EQ(countOf(log, "AfterLoadConfig: Save ServerConfig"), 1) << log.join('\n').toStdString();
    // The new ids are not known beforehand, so the lines are matched by their common beginning:
    // one for North and one for South, both starting from 0.
    EXPECT_EQ(log.filter("AfterLoadConfig: Pitch ID Changed from 0 to ").size(), 2);

    // The selector lists both; the default pitch is chosen; it is locked while the pitch may not
    // change.
    EXPECT_EQ(c->State().PitchItems, (QStringList{"North", "South"}));
    EXPECT_EQ(c->State().PitchIndex, 0); // "south" is not "South" letter for letter
    EXPECT_FALSE(c->State().PitchSelectorEnabled);

    // A second run finds South by name and changes no id of it.
    c->AfterLoadConfig();
    // The log keeps the lines of the first run. A count that is still 1 after the second run means
    // that South was not saved again.
    EXPECT_EQ(pitchRows(f).size(), 1);
    EXPECT_EQ(countOf(f.ServerLog(*c), "AfterLoadConfig: Save Pitch \"South\" to database"), 1);
}

TEST(ServerConfigApply, AFieldWithoutNameIsTheDefaultPitch)
{
    // Each pass builds its own fixture and so its own database; a row stored by the first pass
    // cannot show up in the second.
    for (bool selectionRequired : {false, true}) {
        ControllerFixture f;
        f.server->SetEnableRemoteControl(true);
        f.server->SetFieldSelectionRequired(selectionRequired);
        TyufFieldSettings* unnamed = f.AddField(QString());
        f.AddField("Arena");
        auto c = f.Make();
        c->Create();
        // Id 0 belongs to the unnamed field in both passes. Unlike the named pitches it is not
        // given a new one, and the stored row "0|Default|1|2" relies on that.
        EXPECT_EQ(unnamed->FieldID(), 0);
        const QStringList rows = pitchRows(f);
        if (selectionRequired) {
            EXPECT_TRUE(rows.isEmpty()) << rows.join('\n').toStdString(); // nothing activated
            EXPECT_EQ(c->State().PitchItems, QStringList{"Arena"});
        } else {
            EXPECT_EQ(rows, QStringList{"0|Default|1|2"});
            EXPECT_EQ(c->State().PitchItems, (QStringList{"Default", "Arena"}));
            // PitchValues runs parallel to PitchItems, so the first value is the id behind the
            // entry "Default".
            EXPECT_EQ(c->State().PitchValues.front(), 0);
        }
    }
}

// Walks the camera count through 2, 3, 3, 1 and 0 on one controller. Each step starts from what
// the step before left, so their order matters.
TEST(ServerConfigApply, CameraCountChangesRebuildPanelsAndOnlyTheSurplusColumns)
{
    ControllerFixture f;
    f.SetCameras(2);
    auto c = f.Make();
    c->Create();
    TransponderTableModel& grid = c->Grid();
    // Read once and used to the end: camera columns are inserted behind this one, so adding or
    // removing them does not move it.
    const int shortcut = grid.ColumnIndex("tvTPShortcut");
    EXPECT_EQ(grid.ColumnIndex("tvTPCam1"), shortcut + 1);
    EXPECT_EQ(grid.ColumnIndex("tvTPCam2"), shortcut + 2);
    EXPECT_EQ(grid.Column(shortcut + 1).Caption, "Cam 1");
    EXPECT_TRUE(grid.Column(shortcut + 1).Boolean);
    EXPECT_FALSE(grid.Column(shortcut + 1).Hideable);
    EXPECT_EQ(c->CameraSwitchboard().TPCamColCount(), 2);
    EXPECT_TRUE(c->State().CameraPageVisible);

    f.SetCameras(3);
    f.calls->clear();
    c->AfterLoadConfig();
    EXPECT_EQ(c->CameraPanels().Count(), 3);
    EXPECT_EQ(f.calls->filter("create Cam"), (QStringList{"create Cam 1", "create Cam 2", "create Cam 3"}));
    // The panels go from last to first, and all of them are replaced when the count changes, even
    // though two of the three cameras were there before.
    EXPECT_EQ(f.calls->filter("free Cam"), (QStringList{"free Cam 2", "free Cam 1"}));
    EXPECT_EQ(grid.ColumnIndex("tvTPCam3"), shortcut + 3);
    // The total shows that the columns of cameras 1 and 2 were not inserted a second time: the
    // fixed ones plus three.
    EXPECT_EQ(grid.columnCount(), tpcFixedCount + 3);

    // The same count again: panels stay, each is initialised again with its track mode kept.
    f.panels[0]->mode = trkTransponder;
    f.calls->clear();
    c->AfterLoadConfig();
    EXPECT_TRUE(f.calls->filter("create Cam").isEmpty());
    // An unchanged count still applies the settings to all three panels. Only the initialisation
    // is repeated, so a track mode the operator chose outlives a reload of the configuration.
    EXPECT_EQ(f.calls->filter("init Cam").size(), 3);
    EXPECT_EQ(f.panels[0]->mode, trkTransponder);

    // From three cameras to one: the columns of cameras 2 and 3 go, the first keeps its place. The
    // false marks the remaining camera as not in use, which hides its column without removing it.
    f.SetCameras(1, false);
    c->AfterLoadConfig();
    EXPECT_EQ(c->CameraPanels().Count(), 1);
    EXPECT_EQ(grid.ColumnIndex("tvTPCam2"), -1);
    EXPECT_EQ(grid.ColumnIndex("tvTPCam3"), -1);
    EXPECT_EQ(grid.ColumnIndex("tvTPCam1"), shortcut + 1); // kept
    EXPECT_EQ(c->CameraSwitchboard().TPCamColCount(), 1);
    // A camera that is not in use shows no column.
    EXPECT_FALSE(grid.Column(shortcut + 1).Visible);

    f.SetCameras(0);
    c->AfterLoadConfig();
    EXPECT_FALSE(c->State().CameraPageVisible);
    EXPECT_FALSE(c->State().VideoServerGroupVisible);
}

// The steps build on each other: each one compares its address and port with those the previous
// step connected to.
TEST(ServerConfigApply, VideoServerConnectionMovesWhenItsAddressOrPortChanges)
{
    ControllerFixture f;
    f.server->SetRaduZidivirEnabled(true);
    f.server->SetFieldSelectionRequired(false);
    f.server->SetRaduZidivirServerIP("127.0.0.1");
    f.server->SetRaduZidivirServerPort(4000);
    auto c = f.Make();
    c->Create();
    // The anchored pattern leaves out other calls of the video fake, so only connecting and
    // disconnecting count here.
    EXPECT_EQ(f.calls->filter(QRegularExpression("^video (connect|disconnect)")), QStringList{"video connect 127.0.0.1:4000"});

    struct Step {
        const char* address;
        int port;
        // Exact calls in order. The first step repeats the current address and expects none; the
        // last changes address and port together and still expects a single disconnect followed by
        // a single connect.
        QStringList calls;
    } steps[] = {
        {"127.0.0.1", 4000, {}},
        {"127.0.0.1", 4100, {"video disconnect", "video connect 127.0.0.1:4100"}},
        {"127.0.0.2", 4100, {"video disconnect", "video connect 127.0.0.2:4100"}},
        {"127.0.0.3", 4200, {"video disconnect", "video connect 127.0.0.3:4200"}},
    };
    for (const Step& s : steps) {
        f.calls->clear();
        f.server->SetRaduZidivirServerIP(s.address);
        f.server->SetRaduZidivirServerPort(s.port);
        c->AfterLoadConfig();
        EXPECT_EQ(f.calls->filter(QRegularExpression("^video (connect|disconnect)")), s.calls) << s.address << ":" << s.port;
    }
    // Pitch selection required: the video server is connected with the pitch, not here.
    f.video->Disconnect();
    // Drops the record of the disconnect just made by hand. With the connection down beforehand,
    // an empty list shows that applying the configuration did not connect, and not merely that it
    // was connected already.
    f.calls->clear();
    f.server->SetFieldSelectionRequired(true);
    c->AfterLoadConfig();
    EXPECT_TRUE(f.calls->filter("video connect").isEmpty());
}

TEST(ServerConfigApply, RecordingServerIsConnectedWhenUsedAndDisconnectedWhenNot)
{
    ControllerFixture f;
    f.server->SetUseVideoRecordingServer(true);
    f.server->SetRecordingServerIPAddress("127.0.0.1");
    f.server->SetRecordingServerPortNumber(4001);
    f.server->SetRecordingServerUNCMount(true);
    f.server->SetRecordingServerUNCPath("//nas/videos");
    f.server->SetRecordingServerUNCUsername("rec");
    auto c = f.Make();
    c->Create();
    // The order counts: the share is mounted first, then the address is set, and only then does
    // the connection open.
    EXPECT_EQ(f.calls->filter("recording server "),
              (QStringList{"recording server mount //nas/videos rec", "recording server 127.0.0.1:4001",
                           "recording server connect"}));
    f.calls->clear();
    f.server->SetRecordingServerUNCMount(false);
    c->AfterLoadConfig();
    EXPECT_TRUE(f.calls->filter("recording server ").isEmpty()); // connected already
    f.server->SetUseVideoRecordingServer(false);
    c->AfterLoadConfig();
    // Switching the use off is what disconnects. Taking away the mount setting before that caused
    // no call at all.
    EXPECT_EQ(f.calls->filter("recording server "), QStringList{"recording server disconnect"});
}

// Port 0 lets the system choose. The probe closes when the function returns, which gives the port
// free for the web server to open. If listening fails the result is 0.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

TEST(ServerConfigApply, WebServerFollowsItsPort)
{
    ControllerFixture f;
    const quint16 first = freePort();
    f.server->SetWebServerInterfacePort(first);
    auto c = f.Make();
    c->Create();
    // The port and hint checks below mean something only for a running server, hence the ASSERT.
    ASSERT_TRUE(c->WebServer()->Running());
    EXPECT_EQ(c->WebServer()->Port(), first);
    EXPECT_EQ(c->WebCallbacks().ServerImage(), 1);
    EXPECT_EQ(c->WebCallbacks().ServerHint(), QStringLiteral("WebServer listening on port %1").arg(first));

    // Asked for while the web server still holds the first port, so the system hands out a
    // different one and the next call is a real move.
    const quint16 second = freePort();
    f.server->SetWebServerInterfacePort(second);
    c->AfterLoadConfig();
    EXPECT_EQ(c->WebServer()->Port(), second);

    // A port another socket holds: the web server stays stopped with the error hint.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    // The holder keeps listening until the end of the test, so opening this port has to fail.
    f.server->SetWebServerInterfacePort(holder.serverPort());
    c->AfterLoadConfig();
    EXPECT_FALSE(c->WebServer()->Running());
    EXPECT_EQ(c->WebCallbacks().ServerImage(), 2);
    EXPECT_EQ(c->WebCallbacks().ServerHint(), QStringLiteral("WebServer: Error - Could not open port %1").arg(holder.serverPort()));

    // A port that can be opened brings the server back after the failure, which also shows that
    // the second port had been released.
    f.server->SetWebServerInterfacePort(second);
    c->AfterLoadConfig();
    ASSERT_TRUE(c->WebServer()->Running());
    // Port 0 means switched off: the hint says so, in contrast to the error hint of a port that
    // could not be opened.
    f.server->SetWebServerInterfacePort(0);
    c->AfterLoadConfig();
    EXPECT_FALSE(c->WebServer()->Running());
    EXPECT_EQ(c->WebCallbacks().ServerHint(), "WebServer not enabled");
}

TEST(ServerConfigApply, WindowFlagsFollowTheSettings)
{
    ControllerFixture f;
    f.server->SetEnableRemoteControl(false);
    f.server->SetCreateYuffile(true);
    f.server->SetAutoSelectFollowing(true);
    f.server->SetMeasurementPitchCanChange(true);
    f.server->SetFieldSelectionRequired(true);
    auto c = f.Make();
    c->Create();
    EXPECT_FALSE(c->State().MeasurementSelectionVisible);
    EXPECT_TRUE(c->State().RecordButtonVisible);
    // Pitch selection is required here as in the first test; what unlocks the selector is that the
    // pitch may change.
    EXPECT_TRUE(c->State().PitchSelectorEnabled);
    EXPECT_TRUE(c->Grid().Column(c->Grid().ColumnIndex("tvTPDNAS")).Visible);
    // Two flags are turned round on the same controller, so a reload must also take back what the
    // first run had shown.
    f.server->SetAutoSelectFollowing(false);
    f.server->SetCreateYuffile(false);
    c->AfterLoadConfig();
    EXPECT_FALSE(c->Grid().Column(c->Grid().ColumnIndex("tvTPDNAS")).Visible);
    EXPECT_FALSE(c->State().RecordButtonVisible);
}

} // namespace
} // namespace yuf::test
