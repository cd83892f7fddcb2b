// The advanced server settings against the simulated tracking server over loopback: the field
// grid and version, renaming, selection, field definition files with the pitch-size questions,
// the tags copied into the main window's antenna list, and field names that would leave the
// field folder.
#include "measurement/zxysettings/ZXYAdvancedSettings.h"

#include "measurement/antennas/AntennaList.h"
#include "measurement/control/MeasurementControl.h"
#include "measurement/zxy/ZXYSystem.h"
#include "model/field/Field.h"
#include "peers/zxy/ZxyServer.h"
#include "shared/config/ServerConfig.h"
#include "support/ScriptedOperator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

using namespace yuf;
using namespace yuf::test;
using yuf::peers::ZxyServer;

namespace {

// The main window as the settings see it: its antenna list and the notifications passed on.
struct MainWindow : IyufMeasurementControlCallBack {
    // Notifications other than MeasurementControlNotifyEvent are dropped here. A test that needs
    // log, status or position calls has to record them in this stub first.
    void MeasurementControlLogMessage(std::int32_t, const QString&) override {}
    void MeasurementControlStatusMessage(std::int32_t, std::int32_t, const QString&) override {}
    void MeasurementControlErrorMessage(std::int32_t, std::int32_t, const QString&) override {}
    void MeasurementControlStateChanged(std::int32_t, TyufStartupSequence) override {}
    void MeasurementControlNotifyEvent(TyufMeasurementSystem*, std::int32_t id, const QString&) override
    {
        notifies.push_back(id);
    }
    void MeasurementControlPositionDataReceived(IyufMeasurementControl*, const RyufPositionRec&) override {}
    TyufAntennaList* GetAntennaList() override { return &list; }
    // Asks whether an id has come at least once, since repeats and order play no part in these
    // tests.
    bool notified(std::int32_t id) const { return std::count(notifies.begin(), notifies.end(), id) > 0; }

    TyufAntennaList list{nullptr};
    std::vector<std::int32_t> notifies;
};

// One simulated server, one window and one scripted operator, joined by the settings under test.
// With withCallback false the window still exists but the settings get a null pointer, so a test
// can check that its list stayed empty.
struct Rig {
    explicit Rig(bool withCallback = true)
    {
        ServerConfig()->SetJEPSavePath(dir.qpath() + "/save");
        QDir().mkpath(fields());
        // The values run id, width, length, longitude, latitude, rotation, percent-encoded name,
        // selected. Field 3 is thus 68 m wide and 105 m long at latitude 52.2, longitude 5.1.
        // Width and longitude come first, which is easy to swap when adding a field.
        server.fields = {{3, 68, 105, 5.1, 52.2, 10, "Main%20Pitch", false},
                         {5, 44.99, 105, 0, 0, -90, "Hall", true},
                         {7, 60, 100, 0, 0, 0, "..%2F..%2Fetc", false}};
        // The server has to listen before the settings are built, because its control port is
        // passed to their constructor.
        EXPECT_TRUE(server.listen());
        settings = std::make_unique<TzxyAdvancedServerSettings>("127.0.0.1", server.control.port(), "coach", "pw",
                                                                withCallback ? &window : nullptr, fields());
    }
    QString fields() const { return dir.qpath() + "/fields"; }
    // Rows and version are announced by separate events, so both are awaited. Waiting for the rows
    // alone could let a test read the version caption too early. It returns false when the wait
    // runs out, hence the ASSERT_TRUE around its calls.
    bool listed() { return waitUntil([&] { return settings->Rows().size() == 3 && settings->VersionText().endsWith("4.2.1"); }); }

    TempDir dir;
    ZxyServer server{"coach", "pw"};
    MainWindow window;
    ScriptedOperator op;
    // Declared last and so destroyed first, while the window it points to and the server it talks
    // to still exist.
    std::unique_ptr<TzxyAdvancedServerSettings> settings;
};

} // namespace

TEST(ZXYAdvancedSettings, ListsTheServersFieldsAndVersionAndPassesNotificationsOn)
{
    Rig r;
    // The temporary QFile closes at the end of the statement and leaves an empty file. Row 1 still
    // shows it below, so the match rests on the file name and not on readable contents. It is made
    // before the fields arrive.
    QFile(r.fields() + "/Hall.ifd").open(QIODevice::WriteOnly);
    // No events have been processed yet, so the caption is still the one without a number.
    EXPECT_EQ(r.settings->VersionText(), "Server version");
    ASSERT_TRUE(r.listed());
    EXPECT_EQ(r.server.data.accepted() + r.server.raw.accepted(), 0) << "only the daemon connection";
    const auto& rows = r.settings->Rows();
    EXPECT_EQ(rows[0].ID, 3);
    // The server sent "Main%20Pitch"; the grid holds the decoded name.
    EXPECT_EQ(rows[0].Description, "Main Pitch");
    EXPECT_DOUBLE_EQ(rows[0].Length, 105);
    EXPECT_DOUBLE_EQ(rows[0].Width, 68);
    EXPECT_DOUBLE_EQ(rows[0].Latitude, 52.2);
    EXPECT_DOUBLE_EQ(rows[0].Longitude, 5.1);
    EXPECT_DOUBLE_EQ(rows[0].Rotation, 10);
    EXPECT_FALSE(rows[0].Selected);
    EXPECT_EQ(rows[0].FieldDefinition, "");
    EXPECT_TRUE(rows[1].Selected);
    EXPECT_EQ(rows[1].FieldDefinition, "Hall.ifd");
    EXPECT_EQ(r.settings->VersionText(), "System version: 4.2.1");
    for (const int e : {zxyEventControlConnected, zxyEventLoggedIn, zxyEventFieldsReceived, zxyEventSystemVersionReceived})
        EXPECT_TRUE(r.window.notified(e)) << e;
}

TEST(ZXYAdvancedSettings, WithoutAControlPortNothingConnects)
{
    TempDir dir;
    ServerConfig()->SetJEPSavePath(dir.qpath());
    TzxyAdvancedServerSettings settings("127.0.0.1", 0, "coach", "pw", nullptr, dir.qpath());
    // Runs the event loop for a while, so that a connection attempt would have had time to show.
    spin(50);
    EXPECT_FALSE(settings.Driver().DaemonSocket().Connected());
    EXPECT_TRUE(settings.Rows().empty());
    EXPECT_EQ(settings.VersionText(), "Server version");
}

TEST(ZXYAdvancedSettings, RenamingAndSelectingGoToTheServerAndTheGridFollowsItsAnswers)
{
    Rig r;
    ASSERT_TRUE(r.listed());
    r.op.reply = "North Pitch";
    r.settings->RenameField(0);
    EXPECT_EQ(r.op.prompts, QStringList{"Change field name: New name [Main Pitch]"});
    // Read straight after the call, before the event loop can deliver the server's answer. A grid
    // that changed at once would fail here.
    EXPECT_EQ(r.settings->Rows()[0].Description, "Main Pitch") << "changes only with the answer";
    ASSERT_TRUE(waitUntil([&] { return r.settings->Rows()[0].Description == "North Pitch"; }));

    // A rejected rename leaves the grid; a cancelled one sends nothing.
    r.server.script["admin edit field"] = ZxyServer::Reply{1, "admin edit field,,0"};
    r.op.reply = "South Pitch";
    r.settings->RenameField(0);
    // This shows that the command reached the server, not that its refusal came back. The name is
    // therefore checked after a later command has been answered.
    ASSERT_TRUE(waitUntil([&] { return r.server.commandTexts().filter("South%20Pitch").size() == 1; }));
    // A null string is the operator cancelling the prompt.
    r.op.reply = QString();
    r.settings->RenameField(1);
    r.settings->SelectField(0, true); // a later answer: the rejection has been handled by then
    ASSERT_TRUE(waitUntil([&] { return r.settings->Rows()[0].Selected; }));
    EXPECT_EQ(r.settings->Rows()[0].Description, "North Pitch");
    EXPECT_FALSE(r.settings->Rows()[1].Selected);
    // The two are North Pitch and South Pitch; the cancelled prompt for row 1 added none.
    EXPECT_EQ(r.server.commandTexts().filter("admin edit field").size(), 2);

    // Taken when nothing is outstanding, so the calls below can be judged by how far the count
    // moves.
    const int sent = static_cast<int>(r.server.commands().size());
    r.settings->SelectField(1, false); // unchecking sends nothing
    r.settings->SelectField(0, true);  // already selected
    r.settings->SelectField(9, true);  // no such row
    r.settings->TagsToDatabase();      // a marker behind them
    // Commands arrive in the order they were sent. Once the tag request is seen, anything the
    // three calls before it had sent would already be counted, and the total would exceed sent +
    // 1.
    ASSERT_TRUE(waitUntil([&] { return r.server.commandTexts().contains("2:tag data"); }));
    EXPECT_EQ(static_cast<int>(r.server.commands().size()), sent + 1);
}

TEST(ZXYAdvancedSettings, FieldDefinitionsAskOutsideThePitchBoundsAndBeforeOverwriting)
{
    Rig r;
    ASSERT_TRUE(r.listed());
    // 68 x 105 m: no question; the definition has the pitch's size, corner at the origin, and
    // the server's place and direction.
    ASSERT_TRUE(r.settings->CreateFieldDefinition(0));
    EXPECT_TRUE(r.op.messages.isEmpty()) << r.op.messages.join('\n').toStdString();
    EXPECT_EQ(r.settings->Rows()[0].FieldDefinition, "Main Pitch.ifd");
    TyufField f;
    f.LoadFromFile(r.fields() + "/Main Pitch.ifd");
    EXPECT_EQ(f.FieldBox().LeftTop.XinMM, 0);
    // The x axis runs along the length in millimetres: 105 m becomes 105000. The y extent is
    // compared without its sign, so the test does not fix which way that axis points.
    EXPECT_EQ(f.FieldBox().RightBottom.XinMM, 105000);
    EXPECT_EQ(std::abs(f.FieldBox().RightBottom.YinMM - f.FieldBox().LeftTop.YinMM), 68000);
    EXPECT_DOUBLE_EQ(f.GetGPSZeroPoint().Latitude, 52.2);
    EXPECT_DOUBLE_EQ(f.GetGPSZeroPoint().Longitude, 5.1);
    // The server gives degrees and the field returns radians: 10 degrees is about 0.17453. The
    // tolerance allows for the loss in going through the corners.
    EXPECT_NEAR(f.GPSRotation(), 10 * 3.141592653589793 / 180, 1e-5); // derived again from the stored corners

    // Again: overwrite? No leaves the file.
    r.op.answers = {false};
    EXPECT_FALSE(r.settings->CreateFieldDefinition(0));
    EXPECT_EQ(r.op.messages, QStringList{"Overwrite existing field definition file?"});

    // 44.99 m wide: asked first; No writes nothing, Yes writes it.
    r.op.messages.clear();
    r.op.answers = {false};
    // 44.99 lies just under the lower bound of 45, while the length of 105 m raises no question of
    // its own.
    EXPECT_FALSE(r.settings->CreateFieldDefinition(1));
    EXPECT_EQ(r.op.messages, QStringList{"The width of the pitch is not between FIFA dimensions 45m-90m, continue?"});
    EXPECT_FALSE(QFileInfo::exists(r.fields() + "/Hall.ifd"));
    r.op.answers = {true};
    EXPECT_TRUE(r.settings->CreateFieldDefinition(1));
    EXPECT_TRUE(QFileInfo::exists(r.fields() + "/Hall.ifd"));
    // The row takes the new file name without the fields being fetched again.
    EXPECT_EQ(r.settings->Rows()[1].FieldDefinition, "Hall.ifd");

    // A server field named "../../etc" never leads out of the field folder.
    r.op.messages.clear();
    EXPECT_EQ(r.settings->Rows()[2].Description, "../../etc");
    // At 60 x 100 m this field raises no size question, so the single message expected below has
    // to be the refusal of the name.
    EXPECT_FALSE(r.settings->CreateFieldDefinition(2));
    ASSERT_EQ(r.op.messages.size(), 1);
    EXPECT_TRUE(r.op.messages[0].contains("cannot be the name of a field definition file"));
    EXPECT_EQ(QDir(r.dir.qpath()).entryList(QDir::Files).size(), 0);
}

// An empty result means the name is refused. Characters such as the colon and asterisk are
// dropped, so "A:B*C?" becomes "ABC", but a name with a slash or backslash is refused whole and
// not cleaned. "::" is refused because nothing remains of it.
TEST(ZXYAdvancedSettings, FieldDefinitionFileNamesStayInTheFolder)
{
    const QString folder = "/data/fields/";
    EXPECT_EQ(ZXYFieldDefinitionFile("Main Pitch", folder), "/data/fields/Main Pitch.ifd");
    EXPECT_EQ(ZXYFieldDefinitionFile("A:B*C?", folder), "/data/fields/ABC.ifd");
    for (const char* bad : {"", "..", ".", "../x", "a/b", "a\\b", "x/../..", "::", "\t"})
        EXPECT_EQ(ZXYFieldDefinitionFile(bad, folder), "") << bad;
}

TEST(ZXYAdvancedSettings, TagsGoIntoTheMainWindowsAntennaListOnlyWithAMainWindow)
{
    Rig r;
    // Each entry is an antenna id, a space and a MAC address. The lower-case letters show below
    // that the list holds the address in upper case.
    r.server.tags = {"12 aa:bb:cc:0d", "14 11:22:33:44"};
    ASSERT_TRUE(r.listed());
    r.settings->TagsToDatabase();
    // The list is read after this event, since the tags come with the server's answer and not with
    // the call.
    ASSERT_TRUE(waitUntil([&] { return r.window.notified(zxyEventTagDataReceived); }));
    ASSERT_NE(r.window.list.ItemByAntennaID(12), nullptr);
    EXPECT_EQ(r.window.list.ItemByAntennaID(12)->MacAddress(), "AA:BB:CC:0D");
    EXPECT_EQ(r.window.list.ItemByAntennaID(14)->MacAddress(), "11:22:33:44");

    // Opened from the configuration dialog: the request goes out, nothing is stored.
    Rig dialog(false);
    dialog.server.tags = {"12 aa:bb:cc:0d"};
    ASSERT_TRUE(dialog.listed());
    dialog.settings->TagsToDatabase();
    // The request has arrived at the server, but its answer may still be under way. An empty list
    // would prove nothing yet, which is why another command follows.
    ASSERT_TRUE(waitUntil([&] { return dialog.server.commandTexts().contains("2:tag data"); }));
    dialog.settings->RenameField(99); // nothing; then a marker round trip through the server
    dialog.settings->SelectField(0, true);
    ASSERT_TRUE(waitUntil([&] { return dialog.settings->Rows()[0].Selected; }));
    EXPECT_EQ(dialog.window.list.Count(), 0);
}
