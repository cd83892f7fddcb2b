// The editor of one camera setting: loading and saving with the unit conversions, values that
// stay as stored unless edited, the forced values, the recording-type table and the PTZ page.
#include "model/field/Field.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/db/Settings.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"
#include "video/panel/DomeSettingsModel.h"

#include <gtest/gtest.h>

using namespace yuf;
using F = yuf::TyufDomeField;

namespace {

// Each test fills the setting of one camera, opens the model on it, edits fields with SetValue and
// then reads either the fields or, after SaveSettings, the setting itself. The fixture adds that
// camera to a configuration in a temporary folder, and the password keys go there too, before any
// password is stored. Line and area names are handed to the model by open(), so a test decides
// which stored names the lists can show.
struct DomeSettings : ::testing::Test {
    DomeSettings() : config(dir.qpath() + "/yufServer.ini")
    {
        SetPasswordKeyFolder(dir.qpath() + "/keys");
        config.SetCameras(std::make_unique<TyufCamerasSettings>());
        static_cast<TyufCamerasSettings*>(config.Cameras())->Add();
    }
    // The downcast holds because the constructor installs a TyufCamerasSettings, and index 0
    // exists because it adds one camera.
    TyufCameraSetting& camera() const { return static_cast<TyufCamerasSettings*>(config.Cameras())->GetCamera(0); }
    void open(TyufDomeSettingsModel& m, const QStringList& lines = {"Start", "Finish"},
              const QStringList& areas = {"Zone"})
    {
        m.Initialize(0, nullptr, &lines, &areas);
    }

    // Must stay above config: members are initialised in the order of declaration, and config's
    // file path is built from dir.
    test::TempDir dir;
    TyufServerConfig config;
};

// Every stored row of camera 1 as sqlite3 reads it, after writing the setting under `computer`.
std::string storedRows(const QString& folder, const TyufCameraSetting& c, const QString& computer)
{
    TyufDatabase db(nullptr, "Cameras");
    QString error;
    EXPECT_TRUE(db.Initialize(CreateDefaultDatabase(folder), false, true, error, nullptr, true)) << error.toStdString();
    // The computer name becomes the group of the rows, so two calls with different names keep
    // their rows apart in one database file. The returned text leaves the group out, which lets
    // the two results be compared directly.
    TyufdbSettings view(&db, stServerPC, 0, computer);
    TyufCamerasSettings::SaveCameraSettings(c, view);
    // The rows have to be written out before sqlite3 reads the file from outside.
    view.SaveSettings();
    QByteArray out;
    EXPECT_EQ(test::runProgram("sqlite3", {folder + "/kelvaro.accdb",
                                           "select SET_SECTION || '/' || SET_IDENT || '=' || ifnull(SET_VALUE, '') "
                                           "from SETTINGS where SET_GROUP = '" + computer + "' order by 1"},
                               &out),
              0);
    return out.toStdString();
}

} // namespace

TEST_F(DomeSettings, OpeningAndSavingWithoutEditsLeavesEveryStoredValueUnchanged)
{
    TyufCameraSetting& c = camera();
    // Values the fields round, clip or do not list.
    c.SetMinZoomAtInMM(1999);
    c.SetMaxZoomAtInMM(100500);
    // 1000 thousandths of a radian are 57.3 degrees and show as 57. Written back, 57 degrees would
    // give 995, so an unedited field must not be converted and stored again.
    c.SetMinPan(1000);
    c.SetMaxPan(-1001);
    c.SetFFMpegTimeoutMS(1500);
    c.SetStartLineHeightInMM(1550);
    c.SetMinZoomLength(3);
    c.SetMaxZoomSpeed(9);
    c.SetPanTPSpeedFactor(4.25);
    c.SetMinPosOffset(0.005);
    c.SetPositionInterval(1000);
    c.SetTiltOffset(400);
    c.SetCameraNumber(0);
    c.SetManufacturer("Sony");
    c.SetStartLine("Gone");
    c.SetFinishLine("Finish");
    c.SetFinishLineDirection(lcdNegativeY);
    c.SetRecordingType("FFMpeg");
    c.SetMuxer("ts");
    c.SetRTSPPassword("s3cret");
    // The values every save forces.
    c.SetBoschPTZEnabled(false);
    // Given the forced values in advance, so that a save which forces them makes no difference
    // between the two snapshots.
    c.SetRecordingServerID(-1);
    c.SetDoRecord(true);
    c.SetDoShow(true);
    const std::string before = storedRows(dir.qpath(), c, "BEFORE");

    TyufDomeSettingsModel m(&config);
    open(m);
    // Whole metres and seconds drop the rest: 1999 mm shows as 1 and 1500 ms as 1.
    EXPECT_EQ(m.Value(F::MinZoomDist).toInt(), 1);
    EXPECT_EQ(m.Value(F::MinPan).toInt(), 57);
    EXPECT_EQ(m.Value(F::FFMpegTimeout).toInt(), 1);
    // "Gone" is not among the lines given to open(), so the field is empty, while the stored name
    // must survive the save.
    EXPECT_EQ(m.Value(F::StartLine).toString(), "");
    EXPECT_EQ(m.Value(F::Muxer).toString(), "mp4"); // as the recording type shows it
    EXPECT_EQ(m.Value(F::Manufacturer).toString(), "Bosch");
    m.SaveSettings();
    // The fields above show other values than the stored ones, so equal rows prove that saving
    // skips what was not edited.
    EXPECT_EQ(storedRows(dir.qpath(), c, "AFTER"), before);
    EXPECT_EQ(c.Manufacturer().toStdString(), "Sony");
}

TEST_F(DomeSettings, EditedFieldsAreSavedWithTheirConversions)
{
    camera().SetMinZoomAtInMM(1999);
    TyufDomeSettingsModel m(&config);
    open(m);
    struct Case {
        F field;
        QVariant value;
        // Reads the stored value back as a number, so one comparison serves all rows; flags and
        // the line name become 0 or 1.
        std::function<double(const TyufCameraSetting&)> stored;
        double expected;
    };
    // Degrees become thousandths of a radian: 57 × π / 180 × 1000 = 994.8, stored as 995, and -90
    // gives -1571. Zoom length is held in tenths, so 5.6 becomes 56. Out-of-range input is
    // clipped, 9 to 7 and 900 to 500, and 0.125 keeps two decimals as 0.12. PTZByComPort is stored
    // inverted, as IsIPCamera.
    const Case cases[] = {
        {F::MinZoomDist, 7, [](auto& s) { return s.MinZoomAtInMM(); }, 7000},
        {F::MinPan, 57, [](auto& s) { return s.MinPan(); }, 995},
        {F::MaxPan, -90, [](auto& s) { return s.MaxPan(); }, -1571},
        {F::FFMpegTimeout, 2, [](auto& s) { return s.FFMpegTimeoutMS(); }, 2000},
        {F::StartHeight, 1.5, [](auto& s) { return s.StartLineHeightInMM(); }, 1500},
        {F::MinZoomLength, 5.6, [](auto& s) { return s.MinZoomLength(); }, 56},
        {F::MaxZoomSpeed, 9, [](auto& s) { return s.MaxZoomSpeed(); }, 7},
        {F::PositionInterval, 900, [](auto& s) { return s.PositionInterval(); }, 500},
        {F::PosOffset, 0.125, [](auto& s) { return s.MinPosOffset(); }, 0.12},
        {F::PTZByComPort, true, [](auto& s) { return s.IsIPCamera(); }, 0},
        {F::FinishLine, "Finish", [](auto& s) { return s.FinishLine() == "Finish"; }, 1},
    };
    // All edits are made first and saved once, so a field that disturbed another would show in the
    // second loop.
    for (const Case& c : cases)
        m.SetValue(c.field, c.value);
    m.SaveSettings();
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.stored(camera()), c.expected) << TyufDomeSettingsModel::Info(c.field).Control;
    // None of these was edited: the save sets them by itself.
    EXPECT_EQ(camera().RecordingServerID(), -1);
    EXPECT_TRUE(camera().DoRecord());
    EXPECT_TRUE(camera().DoShow());
    EXPECT_FALSE(camera().BoschPTZEnabled());
}

TEST_F(DomeSettings, RecordingTypeDecidesMuxerAndPanels)
{
    struct Case {
        // The type the camera has on opening differs from the one chosen, so that SetValue is a
        // real change and the rules of the type run.
        QString from, type, muxer;
        bool muxerEnabled, audioShown, audioChecked, transcodingShown, transcodingChecked, ffmpeg, ids, gameOn;
    };
    // Shown and checked are separate: just Autodome clears the two boxes, while the other types
    // may hide a box and leave its tick. With FFMpeg, for instance, transcoding is hidden but
    // stays checked.
    const Case cases[] = {
        {"GameOn", "Autodome", "asf", false, false, false, false, false, false, false, true},
        {"GameOn", "VlcVideo", "mp4", true, true, true, true, true, false, false, false},
        {"GameOn", "FFMpeg", "mp4", true, true, true, false, true, true, false, false},
        {"GameOn", "IDSuEye", "ts", false, false, true, false, true, false, true, false},
        {"VlcVideo", "GameOn", "mp4", true, false, true, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        camera().SetRecordingType(c.from);
        // Both boxes start checked, so an unchecked one can only be the work of the chosen type.
        camera().SetEnableAudio(true);
        camera().SetVLCEnableTranscoding(true);
        TyufDomeSettingsModel m(&config);
        open(m);
        m.SetValue(F::RecordingType, c.type);
        const std::string row = c.type.toStdString();
        EXPECT_EQ(m.Value(F::Muxer).toString(), c.muxer) << row;
        EXPECT_EQ(m.Enabled(F::Muxer), c.muxerEnabled) << row;
        EXPECT_EQ(m.Visible(F::EnableAudio), c.audioShown) << row;
        EXPECT_EQ(m.Value(F::EnableAudio).toBool(), c.audioChecked) << row;
        EXPECT_EQ(m.Visible(F::EnableTranscoding), c.transcodingShown) << row;
        EXPECT_EQ(m.Value(F::EnableTranscoding).toBool(), c.transcodingChecked) << row;
        EXPECT_EQ(m.GroupVisible(TyufDomeGroup::FFMpeg), c.ffmpeg) << row;
        EXPECT_EQ(m.GroupVisible(TyufDomeGroup::IDS), c.ids) << row;
        EXPECT_EQ(m.GroupVisible(TyufDomeGroup::GameOn), c.gameOn) << row;
        m.SaveSettings();
        EXPECT_EQ(camera().Muxer(), c.muxer) << row; // set by the rule of an edit: saved
    }
}

TEST_F(DomeSettings, UncheckingPTZHidesTheControlPageAndOnlyReportedFieldsReport)
{
    camera().SetPTZCamera(true);
    TyufDomeSettingsModel m(&config);
    open(m);
    QList<F> reported;
    m.SetOnValueChanged([&](F f) { reported << f; });
    // The control page has to be the active one first, or the fall back to page 0 could not be
    // seen.
    m.SetActivePage(1);
    EXPECT_EQ(m.ActivePage(), 1);
    EXPECT_TRUE(m.Visible(F::PositionInterval));
    m.SetValue(F::PTZCamera, false);
    EXPECT_FALSE(m.ControlPageVisible());
    EXPECT_EQ(m.ActivePage(), 0);
    EXPECT_FALSE(m.Visible(F::PositionInterval));
    // This edit and the one of PTZCamera above go through SetValue like the others but are missing
    // from the reported list.
    m.SetValue(F::CalibrateTime, true);
    m.SetValue(F::IPAddress, "10.0.0.9");
    m.SetValue(F::PTZByComPort, true);
    EXPECT_EQ(reported, (QList<F>{F::IPAddress, F::PTZByComPort}));
    EXPECT_TRUE(m.Visible(F::ComPort));
    EXPECT_EQ(m.Items(F::ComPort).first(), "<None>");
}

TEST_F(DomeSettings, LinesKeepTheirSelectionAndGiveTheDirectionsLine)
{
    TyufField field;
    field.AddLine(0, -5000, 0, 5000, "Start");
    camera().SetStartLine("Start");
    camera().SetCamAreaName("Zone");
    TyufDomeSettingsModel m(&config);
    // The names in the lists come from open(), but the end points of a line come from this field
    // definition.
    m.SetFieldDefinition(&field);
    open(m);
    EXPECT_EQ(m.Value(F::StartLine).toString(), "Start");
    EXPECT_EQ(m.Value(F::CamArea).toString(), "Zone");
    const auto line = m.DirectionLine(F::StartDirection);
    EXPECT_TRUE(line.Known);
    EXPECT_EQ(line.StartY, -5000);
    EXPECT_EQ(line.EndY, 5000);
    // The field definition holds just the line "Start", so there are no end points to give for the
    // finish.
    EXPECT_FALSE(m.DirectionLine(F::FinishDirection).Known);

    const QStringList others{"Finish", "Start", "Other"};
    m.AssignFieldLines(&others); // the chosen start line stays chosen
    EXPECT_EQ(m.Value(F::StartLine).toString(), "Start");
    const QStringList none{"Other"};
    // A list without the chosen line empties the field but does not forget the choice: when
    // "Start" is offered again below, it is selected again without any edit.
    m.AssignFieldLines(&none);
    EXPECT_EQ(m.Value(F::StartLine).toString(), "");
    m.AssignFieldLines(&others);
    EXPECT_EQ(m.Value(F::StartLine).toString(), "Start");
}
