// The server settings editor: OK without edits changes nothing stored, what Cancel leaves, the
// rules of the general and pitch pages and the device tables.
#include "server/config/ServerConfigEditor.h"

#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/legacy/ServerConfigIni.h"
#include "shared/config/ConfigServices.h"
#include "support/ScriptedOperator.h"
#include "video/panel/DomeSettingsModel.h"

#include "server/config/ConfigOnSQLite.h"
#include "shared/config/ConfigDbSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <numbers>

using namespace yuf;
using namespace yuf::test;

namespace {

// Looks up a general-page control by its key. An unknown key gives a negative index and a failed
// check that names the key. The check can't be a fatal one, because those return without a value
// and this function returns an int.
int field(const char* key)
{
    const int i = TyufServerConfigEditor::FieldIndex(key);
    EXPECT_GE(i, 0) << key;
    return i;
}

int pitchField(const char* key)
{
    const int i = TyufServerConfigEditor::PitchFieldIndex(key);
    EXPECT_GE(i, 0) << key;
    return i;
}

// Captions in the order the tabs are shown, so one comparison checks sorting, naming and which
// pitches are left out.
QStringList tabCaptions(const TyufServerConfigEditor& e)
{
    QStringList l;
    for (const auto& t : e.Tabs())
        l << t.Caption;
    return l;
}

// A configuration that is never saved (the rules alone).
struct EditorRules : ::testing::Test {
    EditorRules() : config(dir.qpath() + "/yufServer.ini")
    {
        TyufCamerasSettings& cameras = useSQLite(config, dir);
        cameras.Add();
        cameras.Add();
    }
    // Adds a pitch straight to the configuration. The tests call it before they create an editor,
    // which starts from the pitches it finds there; the configuration keeps ownership of the
    // returned pointer.
    TyufFieldSettings* addPitch(const QString& name, int id)
    {
        TyufFieldSettings* p = config.AddFieldSetting();
        p->SetFieldName(name);
        p->SetFieldID(id);
        return p;
    }
    TempDir dir;
    ScriptedOperator op;
    TyufServerConfig config;
};

} // namespace

TEST_F(EditorRules, NewPitchesGetTheNextIdAndExistingNamesAreSelected)
{
    config.SetMeasurementPitchCanChange(false);
    {
        TyufServerConfigEditor e(config);
        // With MeasurementPitchCanChange off there are no tabs, yet a pitch can still be added,
        // and the first one gets id 1.
        EXPECT_TRUE(e.Tabs().empty());
        e.AddPitch("Main");
        ASSERT_EQ(e.WorkingPitches().size(), 1u);
        EXPECT_EQ(e.WorkingPitches()[0]->FieldID(), 1);
        EXPECT_EQ(e.DefaultPitchID(), 1); // "Can select other pitch" unchecked
        EXPECT_EQ(e.ConfigureFieldID(), 1);
    }
    // The editor above was dropped without Save, so the configuration is still empty here and id 1
    // is free again.
    addPitch("B", 1);
    addPitch("a", 2);
    addPitch("C", 7);
    config.SetMeasurementPitchCanChange(true);
    TyufServerConfigEditor e(config);
    // Sorted without regard to case: a plain comparison would put "a" after "C".
    EXPECT_EQ(tabCaptions(e), QStringList({"a", "B", "C"}));
    // The name is trimmed and compared without regard to case, so "  b " finds "B", selects its
    // tab and adds nothing.
    e.AddPitch("  b ");
    EXPECT_EQ(e.WorkingPitches().size(), 3u);
    EXPECT_EQ(e.Tabs()[e.SelectedTab()].Caption, "B");
    EXPECT_EQ(e.ConfigureFieldID(), 1);
    e.AddPitch("D");
    // The next id is the highest one plus one: 7 gives 8. The gap from 3 to 6 is not filled, and
    // the number of pitches plays no part.
    EXPECT_EQ(e.WorkingPitches().back()->FieldID(), 8);
    EXPECT_EQ(e.ConfigureFieldID(), 8);
    EXPECT_EQ(tabCaptions(e), QStringList({"a", "B", "C", "D"}));
    e.AddPitch("");
    EXPECT_EQ(e.WorkingPitches().size(), 4u);
}

// RemovePitch takes a tab index, not an id, so what index 0 means changes in this test when the
// nameless pitch loses its tab.
TEST_F(EditorRules, RemovingAskesAndRefusesTheDefaultPitch)
{
    config.SetFieldSelectionRequired(false);
    addPitch("", 0);
    addPitch("Side", 3);
    addPitch("Main", 4);
    TyufServerConfigEditor e(config);
    ASSERT_EQ(tabCaptions(e), QStringList({"Default", "Main", "Side"}));
    // Without required selection the nameless pitch is the default and sits in tab 0, so it is
    // refused with a message.
    e.RemovePitch(0); // id 0
    EXPECT_EQ(op.messages.back(), "Can't remove the default measurement pitch");
    e.SetSelectionRequired(true);
    ASSERT_EQ(tabCaptions(e), QStringList({"Main", "Side"}));
    // Tab 0 is now "Main" with id 4. Making it the default moves the protection to it.
    e.SetDefaultPitchID(4);
    e.RemovePitch(0);
    EXPECT_EQ(op.messages.back(), "Can't remove the default measurement pitch");
    // The operator first says no and then yes. The first removal of "Side" therefore leaves both
    // tabs, and the second takes it away.
    op.answers = {false, true};
    e.RemovePitch(1);
    EXPECT_EQ(op.messages.back(), "Are you sure you want to remove pitch \"Side\" from all systems?");
    EXPECT_EQ(e.Tabs().size(), 2u);
    e.RemovePitch(1);
    EXPECT_EQ(tabCaptions(e), QStringList({"Main"}));
    // The two left are "Main" and the nameless pitch, which the editor still holds although it has
    // no tab while selection is required.
    EXPECT_EQ(e.WorkingPitches().size(), 2u);
    for (const auto& item : e.DefaultItems())
        EXPECT_NE(item.second, 3);
    EXPECT_EQ(config.FieldSettingsCount(), 3); // nothing happens before OK
}

TEST_F(EditorRules, NamelessPitchShowsAsDefaultOnlyWithoutRequiredSelection)
{
    addPitch("", 5);
    addPitch("Main", 6);
    config.SetFieldSelectionRequired(true);
    config.SetDefaultMeasurementPitch("MAIN");
    TyufServerConfigEditor e(config);
    EXPECT_EQ(tabCaptions(e), QStringList({"Main"}));
    // The configuration stores the default by name. "MAIN" is matched without regard to case and
    // becomes the id of "Main", 6.
    EXPECT_EQ(e.DefaultPitchID(), 6);
    e.SetSelectionRequired(false);
    EXPECT_EQ(tabCaptions(e), QStringList({"Default", "Main"}));
    // Without required selection the default is reported as 0, not as the nameless pitch's own id
    // 5.
    EXPECT_EQ(e.DefaultPitchID(), 0);
}

TEST_F(EditorRules, RenamingRefusesEmptyAndCaseDuplicateNames)
{
    addPitch("Main", 1);
    addPitch("Side", 2);
    config.SetDefaultMeasurementPitch("Side");
    TyufServerConfigEditor e(config);
    e.SelectTab(1); // "Side"
    // Each of the three replies is refused with its own message: empty, blank, and a name that
    // differs from the other pitch's only by case.
    for (const QString bad : {"", "  ", "MAIN"}) {
        op.reply = bad;
        e.RenameSelectedPitch();
    }
    EXPECT_EQ(op.messages.size(), 3);
    EXPECT_EQ(tabCaptions(e), QStringList({"Main", "Side"}));
    // The accepted name sorts before "Main", so the pitch moves from tab 1 to tab 0 and the
    // selection moves with it.
    op.reply = "Arena";
    e.RenameSelectedPitch();
    EXPECT_EQ(op.prompts.back(), "Change pitch name: New pitch name [Side]");
    EXPECT_EQ(tabCaptions(e), QStringList({"Arena", "Main"}));
    EXPECT_EQ(e.Tabs()[e.SelectedTab()].Caption, "Arena");
    e.Save();
    // The default is stored by name, so saving has to write the new name too; otherwise it would
    // still point to "Side", which is gone.
    EXPECT_EQ(config.DefaultMeasurementPitch(), "Arena");
    EXPECT_EQ(config.FieldSettings()[0]->FieldName(), "Arena");
    // The renamed pitch keeps id 2 but now stands at index 0, ahead of id 1. After a save the id
    // identifies a pitch, its position does not.
    EXPECT_EQ(config.FieldSettings()[0]->FieldID(), 2);
}

// The page shows rounded values in other units than the stored ones. Writing every shown value
// back would lose precision, so only the controls that were edited may be converted.
TEST_F(EditorRules, PitchControlsConvertOnlyWhatIsEdited)
{
    TyufFieldSettings* p = addPitch("Main", 1);
    p->SetFieldTransposeRotation(std::numbers::pi / 2);
    p->SetFieldBoxXLeft(-52500);
    p->SetGPSZeroPointLat(52.123456);
    TyufFieldSettings* q = addPitch("Side", 2);
    q->SetFieldTransposeRotation(0.123456789);
    config.SetTransponderHeightinMM(1555);
    TyufServerConfigEditor e(config);
    const int rotate = pitchField("edtRotate");
    // Stored in radians, shown in degrees: pi/2 reads 90. The edit to -45 below must come back as
    // -pi/4.
    EXPECT_DOUBLE_EQ(e.PitchShown(rotate).toDouble(), 90.0);
    EXPECT_DOUBLE_EQ(e.Shown(field("edtTransponderHeight")).toDouble(), 1.6);
    e.SetPitchShown(rotate, -45.0);
    e.SelectTab(1);
    EXPECT_DOUBLE_EQ(e.PitchShown(rotate).toDouble(), 7.1);
    // Touching another control of this pitch must not store its rotation again. 0.123456789 rad
    // shows as 7.1 degrees, which would convert back to about 0.12392.
    e.SetPitchShown(pitchField("edtJEPPort"), 1200); // another control of the second pitch
    e.Save();
    EXPECT_DOUBLE_EQ(config.FieldSettings()[0]->FieldTransposeRotation(), -std::numbers::pi / 4);
    EXPECT_EQ(config.FieldSettings()[0]->FieldBoxXLeft(), -52500);
    EXPECT_DOUBLE_EQ(config.FieldSettings()[1]->FieldTransposeRotation(), 0.123456789);
    EXPECT_EQ(config.FieldSettings()[1]->JEPPort(), 1200);
    EXPECT_EQ(config.TransponderHeightinMM(), 1555);
}

// Choosing a system type only changes what is shown. Values behind hidden panels must survive the
// save, so that going back to the former type finds them again.
TEST_F(EditorRules, SystemTypeHidesPanelsAndKeepsTheirValues)
{
    TyufFieldSettings* p = addPitch("Main", 1);
    p->SetSystemType(mstPremium);
    p->SetMeasurementBoxXRight(60000);
    p->SetGPSPointPosXLon(4.5);
    p->EnableBTS(3);
    p->SetPowerControlState("Hub", 1);
    config.AddPowerControl()->SetDeviceName("Hub");
    config.BallTrackingServerAdd()->SetID(3);
    config.SetMeasurementPitchCanChange(true);
    TyufServerConfigEditor e(config);
    EXPECT_EQ(e.SystemPage(), 0);
    EXPECT_TRUE(e.PitchPanelsVisible());
    EXPECT_TRUE(e.PowerStatesVisible());
    e.SetPitchShown(pitchField("cbSystemType"), static_cast<int>(mstZXY));
    EXPECT_EQ(e.SystemPage(), 1);
    EXPECT_FALSE(e.PitchPanelsVisible());
    EXPECT_FALSE(e.PowerStatesVisible());
    e.SetPitchShown(pitchField("cbSystemType"), static_cast<int>(mstNone));
    // Page 1 was set by the ZXY choice just before; "none" has no page of its own and leaves it.
    EXPECT_EQ(e.SystemPage(), 1); // unchanged for "none"
    e.SetPitchShown(pitchField("cbSystemType"), static_cast<int>(mstZXY));
    e.Save();
    const TyufFieldSettings& saved = *config.FieldSettings()[0];
    EXPECT_EQ(saved.SystemType(), mstZXY);
    // These values were set under mstPremium and their panels were hidden when Save ran.
    EXPECT_EQ(saved.MeasurementBoxXRight(), 60000);
    EXPECT_EQ(saved.GPSPointPosXLon(), 4.5);
    EXPECT_EQ(saved.EnabledBTSIdList(), std::vector<std::uint8_t>{3});
    EXPECT_EQ(saved.GetPowerControlState("Hub"), 1);
}

TEST_F(EditorRules, DeviceTablesFeedThePitchPageWhenItIsShownAgain)
{
    TyufFieldSettings* p = addPitch("Main", 1);
    p->SetPowerControlState("Hub", 0);
    p->EnableBTS(4);
    config.AddPowerControl()->SetDeviceName("Hub");
    config.BallTrackingServerAdd()->SetID(1);
    config.BallTrackingServerAdd()->SetID(4);
    config.SetMeasurementPitchCanChange(true);
    TyufServerConfigEditor e(config);
    ASSERT_EQ(e.PowerStates().size(), 1u);
    // The state the pitch has stored for "Hub". A switch the pitch has no state for shows -1, as
    // "Amp" does further down.
    EXPECT_EQ(e.PowerStates()[0].State, 0);

    const int row = e.AddPowerControl();
    EXPECT_EQ(e.PowerControls()[row], TyufPowerControlRow{}); // outlet 1, empty passwords
    EXPECT_EQ(e.PowerControls()[row].PortNumber, 1);
    TyufPowerControlRow r;
    r.DeviceName = "Amp";
    // Replaces the whole row, so members not set in r go back to their defaults.
    e.SetPowerControl(row, r);
    // The result lists row indexes in shown order: row 1 ("Amp") comes first, then row 0 ("Hub").
    // The rows themselves stay where they are.
    EXPECT_EQ(e.PowerControlOrder(), (std::vector<int>{1, 0})); // shown by name, saved in configuration order
    const int bts = e.AddBallTrackingServer();
    // The highest id plus one: servers 1 and 4 give 5.
    EXPECT_EQ(e.BallTrackingServers()[bts].ID, 5);
    EXPECT_EQ(e.BallTrackingServers()[bts].PortNr, 4101);
    // Stands for the user returning to the pitch page, which then takes up the devices added in
    // the tables meanwhile.
    e.PitchPageShown();
    ASSERT_EQ(e.PowerStates().size(), 2u);
    EXPECT_EQ(e.PowerStates()[0].Name, "Amp");
    EXPECT_EQ(e.PowerStates()[0].State, -1);
    EXPECT_EQ(e.PowerStates()[1].State, 0);
    // The hub list keeps the configuration order after "None", while the power states above are
    // sorted by name.
    EXPECT_EQ(e.HubPowerControlNames(), QStringList({"None", "Hub", "Amp"}));
    ASSERT_EQ(e.BallTrackingChoices().size(), 3u);
    // The choices are the servers 1, 4 and 5, and the pitch has enabled only id 4.
    EXPECT_TRUE(e.BallTrackingChoices()[1].Checked);
    EXPECT_FALSE(e.BallTrackingChoices()[2].Checked);

    e.DeleteBallTrackingServer(0);
    e.Save();
    ASSERT_EQ(config.GetBallTrackingServerCount(), 2);
    EXPECT_EQ(config.GetBallTrackingServer(0)->ID(), 4);
    EXPECT_EQ(config.GetBallTrackingServer(1)->ID(), 5);
    // The pitch must refer to the very server object the configuration holds. With server 1
    // deleted, id 4 has moved to index 0, so a reference kept by position would now be wrong.
    EXPECT_EQ(config.FieldSettings()[0]->GetBallTrackingServer(0), config.GetBallTrackingServer(0));
    ASSERT_EQ(config.ExpertPowerControlCount(), 2);
    EXPECT_EQ(config.GetExpertPowerControl(0)->DeviceName(), "Hub");
    EXPECT_EQ(config.GetExpertPowerControl(1)->PortNumber(), 1);
    EXPECT_EQ(config.GetExpertPowerControl(1)->AdminPassword(), "");
}

TEST_F(EditorRules, GeneralPageRules)
{
    config.SetServerPort("not a port");
    config.SetRaduZidivirEnabled(true);
    TyufServerConfigEditor e(config);
    // A port text that is not a number is shown as 2378.
    EXPECT_EQ(e.Shown(field("edtServerPort")).toInt(), 2378);
    EXPECT_TRUE(e.FieldDefinitions().isEmpty());
    EXPECT_TRUE(e.FieldLineNames().isEmpty());

    // "None" saves RaduZidivir off although its box is checked afterwards.
    const int by = field("cbRecordingBy");
    // Choosing "none" also clears the RaduZidivir box and hides its settings group.
    e.SetShown(by, static_cast<int>(recNone));
    EXPECT_FALSE(e.Value(field("cbRaduZidivirEnabled")).toBool());
    EXPECT_FALSE(e.GroupVisible("RaduZidivir settings"));
    e.SetShown(field("cbRaduZidivirEnabled"), true);

    // "yufServer" needs the configured ffmpeg program.
    config.SetFFMpegProgram(dir.qpath() + "/no-ffmpeg");
    e.SetShown(by, static_cast<int>(recYufServer));
    EXPECT_EQ(op.messages.back(), "Could not find FFmpeg.exe in the program directory.");
    // The refused choice does not return to the "none" selected before; it becomes recRaduZidivir,
    // with its box checked.
    EXPECT_EQ(e.Value(by).toInt(), static_cast<int>(recRaduZidivir));
    EXPECT_TRUE(e.Value(field("cbRaduZidivirEnabled")).toBool());
    e.SetShown(by, static_cast<int>(recNone));
    e.SetShown(field("cbRaduZidivirEnabled"), true);
    config.SetFFMpegProgram("sh"); // found on PATH
    EXPECT_FALSE(e.PageVisible(TyufConfigPage::RecordingServer));
    e.SetShown(by, static_cast<int>(recRecordingServer));
    EXPECT_TRUE(e.PageVisible(TyufConfigPage::RecordingServer));
    e.SetShown(by, static_cast<int>(recNone));
    // The box is checked again after "none" was chosen. Save goes by the recording choice, so the
    // setting still ends up off.
    e.SetShown(field("cbRaduZidivirEnabled"), true);
    e.Save();
    EXPECT_FALSE(config.RaduZidivirEnabled());
    EXPECT_EQ(config.RecordingBy(), recNone);
}

TEST_F(EditorRules, FieldDefinitionsFillTheNameLists)
{
    const QString fields = dir.qpath() + "/fields";
    QDir().mkpath(fields);
    // Both files are only created, as empty ones. The list must take the .ifd file and leave out
    // the .txt file.
    QFile(fields + "/b.ifd").open(QIODevice::WriteOnly);
    QFile(fields + "/other.txt").open(QIODevice::WriteOnly);
    std::vector<QString> loaded;
    // Stands in for the real field reader: it ignores the file's contents and returns fixed names,
    // with "Start" twice to show that duplicates are dropped.
    struct Field final : IyufCamField {
        explicit Field(std::vector<QString>& l) : loaded(l) {}
        void LoadFromFile(const QString& f, QStringList& lines, QStringList& areas) override
        {
            loaded.push_back(f);
            lines = {"Start", "Finish", "Start"};
            areas = {"Box"};
        }
        std::vector<QString>& loaded;
    };
    TyufServerConfigServices services = ServerConfigServices();
    // The services are shared by the whole program, so a copy is kept before the factory is
    // replaced.
    const TyufServerConfigServices previous = services;
    services.CreateCamField = [&] { return std::make_unique<Field>(loaded); };
    SetServerConfigServices(services);
    {
        TyufServerConfigEditor e(config, fields);
        EXPECT_EQ(e.FieldDefinitions(), QStringList({"b.ifd"}));
        EXPECT_EQ(e.FieldDefinitionIndex(), 0);
        // The three returned names come out sorted and without the second "Start". The camera
        // frames offer the same list for their start line.
        EXPECT_EQ(e.FieldLineNames(), QStringList({"Finish", "Start"}));
        EXPECT_EQ(e.FieldAreaNames(), QStringList({"Box"}));
        ASSERT_EQ(e.CameraFrameCount(), 2);
        EXPECT_EQ(e.CameraFrame(1).Items(TyufDomeField::StartLine), QStringList({"Finish", "Start"}));
    }
    // The factory refers to this test's local list, so it must not stay installed once the test
    // has ended.
    SetServerConfigServices(previous);
}

// ---- on real databases -----------------------------------------------------------------------------

namespace {

// Runs the editor against a stored configuration, once for each backend. Tests load a
// configuration, change and save it, and compare what stored() reads before and after.
class EditorStore : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        usePasswordKeyIn(dir);
        InstallServerConfigExtensions();
        cs = connectionStringFor(GetParam(), dir);
        // An empty connection string means that this backend has no server here, so its tests are
        // skipped and not failed.
        if (cs.isEmpty())
            GTEST_SKIP() << "no PostgreSQL server (YUF_TEST_PGHOST not set)";
        // A PostgreSQL database can hold rows of other runs. The unique computer name keeps this
        // test's settings apart, and stored() selects by it.
        computer = uniqueName("PC");
        ini = dir.qpath() + "/yufServer.ini";
        if (GetParam() != Backend::SQLite)
            openDatabase(GetParam(), dir); // the schema
    }

    std::unique_ptr<TyufServerConfig> load()
    {
        auto c = std::make_unique<TyufServerConfig>(ini);
        c->SetComputerName(computer);
        // The ini file decides the path. Until a first save has written it, the database is set up
        // and an empty camera list installed; from then on the settings are loaded as at a normal
        // start.
        if (!QFile::exists(ini)) {
            QString error;
            // Throws because a fatal check can't be used in a function that returns a value.
            if (!c->Database().Initialize(cs, false, true, error, nullptr, true))
                throw std::runtime_error(error.toStdString());
            c->SetDatabaseConnectionString(cs);
            c->SetCameras(std::make_unique<TyufCamerasSettings>(&c->Database()));
        } else {
            EXPECT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
        }
        return c;
    }

    // The ini file's bytes and this computer's rows as the database's own client reads them.
    std::string stored()
    {
        QFile f(ini);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Without coalesce one null would turn the whole joined line into null, and the row's
        // other parts would be lost. The sort gives a fixed order, so two results can be compared
        // as text.
        const std::string sql = "select SET_TYPE || '|' || ANL_ID || '|' || SET_SECTION || '|' || SET_IDENT || '=' || "
                                "coalesce(SET_VALUE, '<null>') from SETTINGS where SET_GROUP in ('" +
                                computer.toStdString() + "') order by 1";
        QByteArray out;
        if (GetParam() == Backend::SQLite) {
            // Reads the file with SQLite's own program, independent of the code under test.
            // Despite its extension the file is an SQLite database.
            EXPECT_EQ(runProgram("sqlite3", {dir.qpath() + "/kelvaro.accdb", QString::fromStdString(sql)}, &out), 0);
        } else {
            const PgSettings pg = postgres();
            // The options skip the user's start-up file and print bare rows without headers or
            // alignment.
            EXPECT_EQ(runProgram("psql", {"-X", "-A", "-t", "-h", QString::fromStdString(pg.host), "-p",
                                          QString::fromStdString(pg.port), "-U", QString::fromStdString(pg.user), "-d",
                                          QString::fromStdString(pg.database), "-c", QString::fromStdString(sql)},
                                 &out),
                      0);
        }
        return f.readAll().toStdString() + "\n----\n" + out.toStdString();
    }

    TempDir dir;
    QString cs, computer, ini;
};

} // namespace

TEST_P(EditorStore, OkWithoutEditsLeavesTheStoredConfigurationAsItWas)
{
    {
        auto c = load();
        auto* cameras = static_cast<TyufCamerasSettings*>(c->Cameras());
        for (int i = 0; i < 3; ++i) {
            TyufCameraSetting& cam = cameras->Add();
            cam.SetIPAddress(QStringLiteral("10.0.0.%1").arg(i + 1));
            // What a camera frame always stores.
            cam.SetRecordingServerID(-1);
            cam.SetDoRecord(true);
            cam.SetDoShow(true);
        }
        for (const auto& [name, id] : {std::pair{QString("Arena"), 1}, std::pair{QString("Training"), 2}}) {
            TyufFieldSettings* p = c->AddFieldSetting();
            p->SetFieldName(name);
            p->SetFieldID(id);
            // 0.3 rad is about 17.189 degrees and would come back changed from a rounded display,
            // so this value reveals a save that writes unedited fields.
            p->SetFieldTransposeRotation(0.3 * id);
            p->SetZXYPassword("zxy-secret");
            p->EnableCamera(static_cast<std::uint8_t>(id));
            p->SetPowerControlState("Hub", id - 1);
            p->EnableBTS(2);
        }
        c->SetDefaultMeasurementPitch("Training");
        c->SetMeasurementPitchCanChange(true);
        for (const char* name : {"Hub", "Amp"}) {
            TyufEPCConfig* s = c->AddPowerControl();
            s->SetDeviceName(name);
            s->SetPortNumber(3);
            // The quote and the semicolon have a meaning in SQL and must survive saving and
            // loading unchanged.
            s->SetAdminPassword("admin;'x");
            s->SetUserPassword("user pw");
        }
        c->BallTrackingServerAdd()->SetDescription("Left");
        c->BallTrackingServerAdd()->SetDescription("Right");
        c->SetGameOnDirPassword("game-secret");
        c->SetNokiaPassword("nokia-secret");
        c->SetRecordingServerUNCPassword("unc-secret");
        c->SetTransponderHeightinMM(1555);
        c->SetStoreLiveDataInterval(300);
        c->SaveSettings();
    }
    // Loading fills derived defaults (folders, addresses) that the first save left empty: the
    // configuration as a running server stores it.
    load()->SaveSettings();
    const std::string before = stored();
    // Guards the comparisons below: two empty results would be equal too.
    ASSERT_NE(before.find("Arena"), std::string::npos);

    {
        auto c = load();
        ASSERT_EQ(c->CamCount(), 3);
        TyufServerConfigEditor e(*c);
        // Saving without an edit has to reproduce every stored byte and row, including values the
        // pages show rounded, such as 1555 mm as 1.6 m.
        e.Save();
        EXPECT_EQ(c->TransponderHeightinMM(), 1555);
    }
    EXPECT_EQ(stored(), before);

    // Cancel: only the immediate changes, and nothing written.
    {
        auto c = load();
        TyufServerConfigEditor e(*c);
        // The camera count changes the configuration at once, from 3 to 2 and then to 4, and so
        // does the password request. The added pitch stays in the editor's working copy, so the
        // configuration still has two.
        e.SetNumberOfCameras(2);
        e.SetNumberOfCameras(4);
        e.SetRequestPwd(true);
        e.AddPitch("Other");
        EXPECT_EQ(c->CamCount(), 4);
        EXPECT_TRUE(c->RequestPwd());
        EXPECT_EQ(c->FieldSettingsCount(), 2);
    }
    // No Save was called, so even the immediate changes were made in memory only.
    EXPECT_EQ(stored(), before);
}

TEST_P(EditorStore, ConnectionTestsReportWithoutThePassword)
{
    auto c = load();
    ScriptedOperator op;
    TyufServerConfigEditor e(*c);
    EXPECT_EQ(e.ConnectionStrings().value(0), cs);
    e.TestConnection();
    EXPECT_EQ(op.messages.value(0), "Connected successfull");
    e.Database().SetConnectionString(
        CreateConectionString(csPostgreSQLProvider, "127.0.0.1,1", "nodb", "someone", "Secret-Pw-42", false));
    e.TestConnection();
    ASSERT_EQ(op.messages.size(), 2);
    // The reason for the failure is shown to the user, but the password from the connection string
    // must not appear in it.
    EXPECT_TRUE(op.messages[1].startsWith("Not connected: "));
    EXPECT_FALSE(op.messages[1].contains("Secret-Pw-42"));
    // "create string" composes through the database layer: an SQLite file for the file providers.
    e.Database().SetProvider("Microsoft.ACE.OLEDB.12.0");
    ASSERT_TRUE(e.Database().FilePanelShown());
    e.Database().SetDatabaseFile(dir.qpath() + "/made.accdb");
    // Builds the string from the chosen provider and file and tests it at once, which gives the
    // third message.
    e.CreateConnectionString();
    EXPECT_EQ(op.messages.value(2), "Connected successfull");
    EXPECT_TRUE(e.Database().ConnectionString().contains(dir.qpath() + "/made.accdb"));
    EXPECT_FALSE(op.messages.join("|").contains("Secret-Pw-42"));
}

// The last argument puts the backend's name into the test name, so a failure shows which database
// it came from.
INSTANTIATE_TEST_SUITE_P(Backends, EditorStore, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return backendName(info.param); });
