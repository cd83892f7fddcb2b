// Camera settings over a real SQLite settings store.

#include "shared/camera/CameraSettings.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/db/Settings.h"
#include "shared/system/NetUtils.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace yuf;

namespace {

// Gives each test its own SQLite store in a temporary folder. Tests write rows through one view
// and read them through another, so what they see has passed through the database. The views
// belong to a server computer named CAMHOST, and a camera at index n has its rows in the section
// "Dome n+1".
class CameraSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any camera password is stored, so the test works with keys in its own folder.
        SetPasswordKeyFolder(dir.qpath() + "/keys");
        db = std::make_unique<TyufDatabase>(nullptr, "Cameras");
        QString error;
        ASSERT_TRUE(db->Initialize(CreateDefaultDatabase(dir.qpath()), false, true, error, nullptr, true)) << error.toStdString();
    }
    // With load false the view starts without the stored rows, which suits writing; with load true
    // it holds what the database has at that moment. Each call makes a separate view, so a change
    // in one reaches another after SaveSettings and a new load.
    std::unique_ptr<TyufdbSettings> view(bool load = true)
    {
        auto v = std::make_unique<TyufdbSettings>(db.get(), stServerPC, 0, "CAMHOST");
        if (load)
            v->LoadSettings();
        return v;
    }
    // Stores raw rows of camera 1 and loads a fresh list from them.
    TyufCameraSetting& loadOne(TyufCamerasSettings& list, const std::vector<std::pair<QString, QString>>& rows)
    {
        // The rows are written as plain text, past the setters, so a test can store values a
        // setter would not take, such as a word where a number belongs.
        auto v = view(false);
        // Load goes by this count, not by the sections present, so the rows of Dome 1 would be
        // ignored without it.
        v->WriteInteger("General", "Camera count", 1);
        for (const auto& [k, val] : rows)
            v->WriteString("Dome 1", k, val);
        v->SaveSettings();
        // The temporary view lives until this statement ends, which is long enough for Load. The
        // camera returned below belongs to the list, so the caller must keep the list alive.
        list.Load(view().get());
        return list.GetCamera(0);
    }

    // Declared before db, so it is destroyed after it and the database is closed before its folder
    // goes.
    test::TempDir dir;
    std::unique_ptr<TyufDatabase> db;
};

// These are the values of a constructed camera, and they differ from what Load gives for missing
// keys: there the type is ctBoschSD, the farthest zoom distance is 100000 and recording is on.
TEST_F(CameraSettingsTest, ConstructedCameraIsABoschIPCameraTrackingBySpeed)
{
    TyufCameraSetting c;
    EXPECT_EQ(c.CameraType(), ctBoschIP);
    EXPECT_EQ(c.Manufacturer(), "Bosch");
    EXPECT_TRUE(c.IsIPCamera());
    EXPECT_EQ(c.TrackingMethod(), trmSpeed);
    EXPECT_EQ(c.MaxZoomAtInMM(), 0);
    EXPECT_FALSE(c.DoRecord());
    EXPECT_FALSE(c.Modified());
}

// Gives the second camera values that differ from the load defaults wherever a missing key could
// otherwise pass unnoticed, saves, and loads into a new list. A new stored setting needs a setter
// call, a check of the loaded value and, if it has a load default, a check at the end.
TEST_F(CameraSettingsTest, SaveAndLoadRoundTripEveryStoredValue)
{
    TyufCamerasSettings list(db.get());
    // A blank camera comes first so that the one under test lands in Dome 2; a save or load that
    // used a fixed section would then fail.
    list.Add();
    TyufCameraSetting& c = list.Add();
    c.SetPort("8080");
    c.SetCameraNumber(7);
    c.SetPosXinMM(-12000);
    c.SetPosYinMM(34000);
    c.SetPosZinMM(8000);
    c.SetPanOffset(-3.25);
    c.SetTiltOffset(0.125);
    c.SetMinPanSpeed(2);
    c.SetMinTiltSpeed(3);
    c.SetMinPosOffset(0.025);
    c.SetMinZoomAtInMM(5000);
    c.SetMaxZoomAtInMM(90000);
    c.SetPositionInterval(80);
    c.SetPositionOffset(300);
    c.SetMaxZoomLength(1000);
    c.SetMinZoomLength(40);
    c.SetMaxZoomSpeed(5);
    c.SetZoomTPSpeedFactor(1.5);
    c.SetZoomCamSpeedFactor(0.75);
    c.SetVertAngleX(-15);
    c.SetVertAngleY(22);
    c.SetPanTPSpeedFactor(4.5);
    c.SetPanCamSpeedFactor(1.1);
    c.SetPositionFactor(0.3);
    c.SetIPAddress("10.0.0.9");
    c.SetIsIPCamera(false);
    c.SetPTZCamera(false);
    c.SetInversePicture(true);
    c.SetFollowOnlyOneTP(true);
    c.SetMaxPan(900);
    c.SetMinPan(-900);
    c.SetTiltTPSpeedFactor(2.5);
    c.SetTiltCamSpeedFactor(0.5);
    c.SetPredictTimeInMS(250);
    c.SetDailyHomingAtFirstStart(true);
    c.SetCalibrateTime(true);
    c.AddPreset("Goal left", 1.25, -0.5, 4000);
    c.AddPreset("Centre, wide", -0.125, 0.25, 32);
    c.SetAutoFollowMode(true);
    c.SetStartLine("Start 100m");
    c.SetStartLineDirection(lcdNone);
    c.SetStartLineHeightInMM(1200);
    c.SetFinishLine("Finish");
    c.SetFinishLineDirection(lcdNegativeY);
    c.SetFinishLineHeightInMM(1500);
    c.SetCamAreaName("North");
    c.SetManufacturer("Hikvision");
    c.SetRecordingType("GameOn");
    c.SetMuxer("mkv");
    c.SetRTSPUsername("viewer");
    // The semicolon and the quotes check that the text survives both the protection and the store.
    c.SetRTSPPassword("s3cret;\"x\"");
    c.SetStreamIndex(2);
    c.SetLineIndex(3);
    c.SetEnableAudio(true);
    c.SetIDSIndex(4);
    c.SetIDSFPS(25);
    c.SetIDSExposureTime(12);
    c.SetIDSUndistortEnabled(true);
    c.SetVLCEnableTranscoding(true);
    c.SetVLCTranscodeVideoCodec("H265");
    c.SetVLCTranscodeAudioCodec("aac");
    c.SetVLCTranscodeBitrate(5000);
    c.SetVLCTranscodeResolution("1920x1080");
    c.SetVLCTranscodeFPS(50);
    c.SetFFMpegFragKeyFrame(true);
    c.SetFFMpegMinFragDurSec(4);
    c.SetVideoBufferInCam(500);
    c.SetFFMpegTransport("udp");
    c.SetFFMpegTimeoutMS(7000);
    c.SetGameOnID("cam-7");
    c.SetBoschPTZEnabled(true);
    c.SetRecordingServerID(12);
    // False on purpose: a missing key loads as true, so true would prove nothing.
    c.SetDoRecord(false);
    c.SetDoShow(false);
    {
        // Save fills the view, and SaveSettings then writes the view to the database. Without the
        // second call the view loaded below would not have these rows.
        auto v = view(false);
        list.Save(*v);
        v->SaveSettings();
    }

    auto v = view();
    EXPECT_EQ(v->ReadInteger("General", "Camera count", 0), 2);
    // Stored as whole thousandths: 0.025 becomes 25 and is divided again on load.
    EXPECT_EQ(v->ReadInteger("Dome 2", "Min Position offset", 0), 25);
    // The fallback of -9 makes a missing key stand out from a stored type.
    EXPECT_EQ(v->ReadInteger("Dome 2", "CameraType", -9), int(ctHikvision));
    // The stored text must differ from the password, while the loaded camera below returns it in
    // clear.
    EXPECT_NE(v->ReadString("Dome 2", "RTSPPassword", ""), "s3cret;\"x\"");
    // Each preset has a section of its own, numbered from 1 like the cameras, so the preset at
    // index 1 is Preset 2. The comma shows that descriptions are not split.
    EXPECT_EQ(v->ReadString("Dome 2 Preset 2", "Description", ""), "Centre, wide");

    TyufCamerasSettings loaded(db.get());
    loaded.Load(v.get());
    ASSERT_EQ(loaded.Count(), 2);
    const TyufCameraSetting& l = loaded.GetCamera(1);
    EXPECT_EQ(l.CameraIndex(), 1);
    EXPECT_EQ(l.Port(), "8080");
    EXPECT_EQ(l.CameraNumber(), 7);
    EXPECT_EQ(l.PosXinMM(), -12000);
    EXPECT_EQ(l.PosYinMM(), 34000);
    EXPECT_EQ(l.PosZinMM(), 8000);
    EXPECT_DOUBLE_EQ(l.PanOffset(), -3.2); // held rounded, halves to even
    EXPECT_DOUBLE_EQ(l.TiltOffset(), 0.125);
    EXPECT_EQ(l.MinPanSpeed(), 2);
    EXPECT_EQ(l.MinTiltSpeed(), 3);
    EXPECT_DOUBLE_EQ(l.MinPosOffset(), 0.025);
    EXPECT_EQ(l.MinZoomAtInMM(), 5000);
    EXPECT_EQ(l.MaxZoomAtInMM(), 90000);
    EXPECT_EQ(l.PositionInterval(), 80);
    EXPECT_EQ(l.PositionOffset(), 300);
    EXPECT_EQ(l.MaxZoomLength(), 1000);
    EXPECT_EQ(l.MinZoomLength(), 40);
    EXPECT_EQ(l.MaxZoomSpeed(), 5);
    EXPECT_DOUBLE_EQ(l.ZoomTPSpeedFactor(), 1.5);
    EXPECT_DOUBLE_EQ(l.ZoomCamSpeedFactor(), 0.75);
    EXPECT_EQ(l.VertAngleX(), -15);
    EXPECT_EQ(l.VertAngleY(), 22);
    EXPECT_DOUBLE_EQ(l.PanTPSpeedFactor(), 4.5);
    EXPECT_DOUBLE_EQ(l.PanCamSpeedFactor(), 1.1);
    EXPECT_DOUBLE_EQ(l.PositionFactor(), 0.3);
    EXPECT_EQ(l.IPAddress(), "10.0.0.9");
    EXPECT_FALSE(l.IsIPCamera());
    EXPECT_FALSE(l.PTZCamera());
    EXPECT_TRUE(l.InversePicture());
    EXPECT_TRUE(l.FollowOnlyOneTP());
    EXPECT_EQ(l.MaxPan(), 900);
    EXPECT_EQ(l.MinPan(), -900);
    EXPECT_DOUBLE_EQ(l.TiltTPSpeedFactor(), 2.5);
    EXPECT_DOUBLE_EQ(l.TiltCamSpeedFactor(), 0.5);
    EXPECT_EQ(l.PredictTimeInMS(), 250);
    EXPECT_TRUE(l.DailyHomingAtFirstStart());
    EXPECT_TRUE(l.CalibrateTime());
    ASSERT_EQ(l.PresetCount(), 2);
    EXPECT_EQ(l.GetPreset(0).Description(), "Goal left");
    EXPECT_DOUBLE_EQ(l.GetPreset(0).Pan(), 1.25);
    EXPECT_DOUBLE_EQ(l.GetPreset(0).Tilt(), -0.5);
    EXPECT_DOUBLE_EQ(l.GetPreset(0).Zoom(), 4000);
    EXPECT_EQ(l.GetPreset(1).Description(), "Centre, wide");
    EXPECT_DOUBLE_EQ(l.GetPreset(1).Pan(), -0.125);
    EXPECT_TRUE(l.AutoFollowMode());
    EXPECT_EQ(l.StartLine(), "Start 100m");
    EXPECT_EQ(l.StartLineDirection(), lcdNone);
    EXPECT_EQ(l.StartLineHeightInMM(), 1200);
    EXPECT_EQ(l.FinishLine(), "Finish");
    EXPECT_EQ(l.FinishLineDirection(), lcdNegativeY);
    EXPECT_EQ(l.FinishLineHeightInMM(), 1500);
    EXPECT_EQ(l.CamAreaName(), "North");
    EXPECT_EQ(l.Manufacturer(), "Hikvision");
    EXPECT_EQ(l.CameraType(), ctHikvision);
    EXPECT_EQ(l.RecordingType(), "GameOn");
    EXPECT_EQ(l.Muxer(), "mkv");
    EXPECT_EQ(l.RTSPUsername(), "viewer");
    EXPECT_EQ(l.RTSPPassword(), "s3cret;\"x\"");
    EXPECT_EQ(l.StreamIndex(), 2);
    EXPECT_EQ(l.LineIndex(), 3);
    EXPECT_TRUE(l.EnableAudio());
    EXPECT_EQ(l.IDSIndex(), 4);
    EXPECT_EQ(l.IDSFPS(), 25);
    EXPECT_EQ(l.IDSExposureTime(), 12);
    EXPECT_TRUE(l.IDSUndistortEnabled());
    EXPECT_TRUE(l.VLCEnableTranscoding());
    EXPECT_EQ(l.VLCTranscodeVideoCodec(), "H265");
    EXPECT_EQ(l.VLCTranscodeAudioCodec(), "aac");
    EXPECT_EQ(l.VLCTranscodeBitrate(), 5000);
    EXPECT_EQ(l.VLCTranscodeResolution(), "1920x1080");
    EXPECT_EQ(l.VLCTranscodeFPS(), 50);
    // Written for other programs, never read back.
    EXPECT_EQ(v->ReadInteger("Dome 2", "FFMpeg Min frag duration", 0), 4);
    EXPECT_FALSE(l.FFMpegFragKeyFrame());
    EXPECT_EQ(l.FFMpegMinFragDurSec(), 0);
    EXPECT_EQ(l.VideoBufferInCam(), 500);
    EXPECT_EQ(l.FFMpegTransport(), "udp");
    EXPECT_EQ(l.FFMpegTimeoutMS(), 7000);
    EXPECT_EQ(l.GameOnID(), "cam-7");
    EXPECT_TRUE(l.BoschPTZEnabled());
    EXPECT_EQ(l.RecordingServerID(), 12);
    EXPECT_FALSE(l.DoRecord());
    EXPECT_FALSE(l.DoShow());

    // Missing keys read as the load defaults.
    const TyufCameraSetting& d = loaded.GetCamera(0);
    // A stored 0 is kept; the load default of 1, seen below, applies when the key is missing.
    EXPECT_EQ(d.CameraNumber(), 0); // saved from a fresh camera
    // This view holds the count and nothing else. It is not saved, because Load reads from the
    // view it is given.
    auto empty = std::make_unique<TyufdbSettings>(db.get(), stServerPC, 0, "OTHER");
    empty->WriteInteger("General", "Camera count", 1);
    // Built without a database, which is enough as long as Load gets a view.
    TyufCamerasSettings defaults;
    defaults.Load(empty.get());
    const TyufCameraSetting& e = defaults.GetCamera(0);
    EXPECT_EQ(e.CameraNumber(), 1);
    EXPECT_EQ(e.MaxZoomAtInMM(), 100000);
    EXPECT_EQ(e.MinZoomLength(), 34);
    EXPECT_EQ(e.MaxZoomLength(), 1224);
    EXPECT_DOUBLE_EQ(e.PanTPSpeedFactor(), 4);
    EXPECT_DOUBLE_EQ(e.MinPosOffset(), 0.01);
    EXPECT_EQ(e.PositionInterval(), 100);
    EXPECT_EQ(e.PositionOffset(), 500);
    EXPECT_EQ(e.RecordingServerID(), -1);
    EXPECT_EQ(e.VLCTranscodeResolution(), "1280x720");
    EXPECT_EQ(e.FFMpegTransport(), "tcp");
    EXPECT_EQ(e.VideoBufferInCam(), 330);
    EXPECT_TRUE(e.DoRecord());
    EXPECT_TRUE(e.PTZCamera());
    EXPECT_FALSE(e.IsIPCamera());
    // The missing IP flag reads as false, and with it the type comes out as ctBoschSD, not the
    // ctBoschIP of a constructed camera.
    EXPECT_EQ(e.CameraType(), ctBoschSD);
    EXPECT_EQ(e.RTSPPassword(), "");
}

// A farthest distance of 0 or unreadable text becomes 100000 first. If the nearest distance is
// then not below the farthest, both go back to 0 and 100000. So 5000/0 gives 5000/100000 and keeps
// its lower end, while 200000/150000 and 80000/80000 lose both values.
TEST_F(CameraSettingsTest, ZoomRangeIsMendedOnLoad)
{
    struct Case {
        const char *minAt, *maxAt;
        int wantMin, wantMax;
    };
    const Case cases[] = {
        {"0", "0", 0, 100000},        {"5000", "0", 5000, 100000},  {"200000", "150000", 0, 100000},
        {"80000", "80000", 0, 100000}, {"1000", "60000", 1000, 60000}, {"x", "nonsense", 0, 100000},
    };
    for (const Case& k : cases) {
        // A new list for each case: Load leaves the held cameras alone when the count is
        // unchanged, so a shared list would go on showing the first case.
        TyufCamerasSettings list;
        const TyufCameraSetting& c = loadOne(list, {{"Min zoom at", k.minAt}, {"Max zoom at", k.maxAt}});
        EXPECT_EQ(c.MinZoomAtInMM(), k.wantMin) << k.minAt << "/" << k.maxAt;
        EXPECT_EQ(c.MaxZoomAtInMM(), k.wantMax) << k.minAt << "/" << k.maxAt;
    }
}

// The IP flag matters for Bosch, where it chooses between ctBoschIP and ctBoschSD; Hikvision keeps
// its type with the flag off. The name must match with its case, so "bosch" gives ctNone just as
// an unlisted maker does.
TEST_F(CameraSettingsTest, CameraTypeFollowsManufacturerTextExactly)
{
    struct Case {
        const char* manufacturer;
        const char* isIP;
        TyufCameraType want;
    };
    const Case cases[] = {
        {"Bosch", "0", ctBoschSD},  {"Bosch", "1", ctBoschIP},     {"bosch", "1", ctNone},
        {"Hikvision", "0", ctHikvision}, {"Pixellot", "1", ctPixellot}, {"Axis", "1", ctNone},
    };
    for (const Case& k : cases) {
        TyufCamerasSettings list;
        const TyufCameraSetting& c = loadOne(list, {{"Manufacturer", k.manufacturer}, {"Is IP Camera", k.isIP}});
        EXPECT_EQ(c.CameraType(), k.want) << k.manufacturer << " " << k.isIP;
    }
    // The setters derive the type; SetCameraType stores it as given.
    TyufCameraSetting c;
    // A constructed camera is already a Bosch IP camera, so changing this flag alone moves the
    // type to ctBoschSD.
    c.SetIsIPCamera(false);
    EXPECT_EQ(c.CameraType(), ctBoschSD);
    c.SetManufacturer("Pixellot");
    EXPECT_EQ(c.CameraType(), ctPixellot);
    // Storing a type directly does not touch the manufacturer, so the two can disagree, as the
    // next checks show.
    c.SetCameraType(ctHikvision);
    EXPECT_EQ(c.CameraType(), ctHikvision);
    EXPECT_EQ(c.Manufacturer(), "Pixellot");
}

// The offset is rounded when it is set, and the rounded value is compared with the held one.
// Modified is therefore raised by a change of at least a tenth, not by noise below it.
TEST_F(CameraSettingsTest, PanOffsetIsHeldToOneDecimalHalvesToEven)
{
    TyufCameraSetting c;
    c.SetPanOffset(12.34);
    EXPECT_DOUBLE_EQ(c.PanOffset(), 12.3);
    EXPECT_TRUE(c.Modified());

    TyufCameraSetting d;
    d.SetPanOffset(12.3);
    d.SetPanOffset(12.26); // rounds to the held 12.3: nothing changes
    EXPECT_DOUBLE_EQ(d.PanOffset(), 12.3);

    // These quarters are exact in binary, so they are true halves of a tenth: 0.25 is 2.5 tenths
    // and goes to the even 2, 0.75 is 7.5 tenths and goes to 8, and 1.25 gives 1.2.
    const std::pair<double, double> halves[] = {{0.25, 0.2}, {0.75, 0.8}, {-0.25, -0.2}, {2.5e-1 + 1, 1.2}};
    for (auto [in, want] : halves) {
        TyufCameraSetting e;
        e.SetPanOffset(in);
        EXPECT_DOUBLE_EQ(e.PanOffset(), want) << in;
    }
    TyufCameraSetting z;
    z.SetPanOffset(0.04); // rounds to the held 0
    EXPECT_FALSE(z.Modified());
}

// The newer key decides whenever it is present, even with 0. The older key is read when the newer
// one is missing, and with neither the answer is false.
TEST_F(CameraSettingsTest, FollowOnlyOneTransponderFallsBackToTheOlderKey)
{
    // Three lists, because a second load of one camera into the same list would keep the camera
    // already held.
    TyufCamerasSettings a, b, c;
    EXPECT_TRUE(loadOne(a, {{"Pan Kalman Velo", "1"}}).FollowOnlyOneTP());
    EXPECT_FALSE(loadOne(b, {{"Pan Kalman Velo", "1"}, {"Follow only 1 TP", "0"}}).FollowOnlyOneTP());
    EXPECT_FALSE(loadOne(c, {}).FollowOnlyOneTP());
}

// Load compares the count in the view with the number of cameras held. If they are equal it reads
// nothing more, so edits, presets and references to the cameras stay valid.
TEST_F(CameraSettingsTest, LoadWithTheHeldCountKeepsUnsavedChanges)
{
    TyufCamerasSettings list(db.get());
    TyufCameraSetting& first = loadOne(list, {{"X", "100"}});
    first.SetPosXinMM(555);
    first.AddPreset("unsaved", 0, 0, 1);
    // The store still says 100 for X and has no preset. Both the 555 and the new preset survive
    // because the count is 1 on each side.
    list.Load(view().get());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(&list.GetCamera(0), &first);
    EXPECT_EQ(first.PosXinMM(), 555);
    EXPECT_EQ(first.PresetCount(), 1);

    // Another count rebuilds the list from the store.
    auto v = view();
    // Changed in the view but not saved, which is enough, as Load takes the count from the view.
    // From here the cameras are fetched through the list again, because the rebuild does not keep
    // the old reference usable.
    v->WriteInteger("General", "Camera count", 2);
    list.Load(v.get());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetCamera(0).PosXinMM(), 100);
    // Dome 2 has no rows, yet its camera is made and gets its index from its place in the list.
    EXPECT_EQ(list.GetCamera(1).CameraIndex(), 1);
}

TEST_F(CameraSettingsTest, LoadWithoutAViewReadsTheNamedServersSettings)
{
    {
        auto v = view(false);
        v->WriteInteger("General", "Camera count", 1);
        v->WriteString("Dome 1", "IP Address", "192.168.5.5");
        v->SaveSettings();
    }
    // The list needs its own database here: without a view, Load uses it to read the settings of
    // the server named in the second argument.
    TyufCamerasSettings list(db.get());
    list.Load(nullptr, "CAMHOST");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetCamera(0).IPAddress(), "192.168.5.5");
}

// Add gives the new camera the next index, here 2, and Save writes it to Dome 3. The rows can be
// read straight from the view, so SaveSettings is not needed.
TEST_F(CameraSettingsTest, AddedCameraIsSavedInTheNextSection)
{
    TyufCamerasSettings list;
    list.Add();
    list.Add();
    TyufCameraSetting& c = list.Add();
    EXPECT_EQ(c.CameraIndex(), 2);
    c.SetIPAddress("10.1.1.3");
    auto v = view(false);
    list.Save(*v);
    EXPECT_EQ(v->ReadString("Dome 3", "IP Address", ""), "10.1.1.3");
    EXPECT_EQ(v->ReadInteger("General", "Camera count", 0), 3);
}

TEST_F(CameraSettingsTest, SaveCameraCommitsOneCameraOfThisComputer)
{
    TyufCamerasSettings list;
    TyufCameraSetting& c = list.Add();
    c.SetGameOnID("g1");
    // Saves one camera without going through a list's Save. It uses the settings of the computer
    // the test runs on, not CAMHOST, and commits them itself, as the newly loaded view below
    // shows.
    TyufCamerasSettings::SaveCamera(c, *db);
    TyufdbSettings mine(db.get(), stServerPC, 0, GetW32ComputerName());
    mine.LoadSettings();
    EXPECT_EQ(mine.ReadString("Dome 1", "GameOn ID", ""), "g1");
}

TEST_F(CameraSettingsTest, AssignCopiesValuesAndPresetsIndependently)
{
    TyufCameraSetting src;
    src.SetPosXinMM(42);
    src.SetManufacturer("Pixellot");
    src.AddPreset("p", 1, 2, 3);
    // Set on the source to show that Assign leaves it behind. The copy also starts unmodified,
    // although its values have just changed.
    src.SetLogToFile(true);
    TyufCameraSetting copy;
    copy.Assign(src);
    EXPECT_EQ(copy.PosXinMM(), 42);
    EXPECT_EQ(copy.CameraType(), ctPixellot);
    EXPECT_FALSE(copy.Modified());
    EXPECT_FALSE(copy.LogToFile());
    ASSERT_EQ(copy.PresetCount(), 1);
    // Changing the copy's preset must leave the source at 1, so Assign has to copy the presets
    // themselves and not share them.
    copy.GetPreset(0).SetPan(9);
    EXPECT_DOUBLE_EQ(src.GetPreset(0).Pan(), 1);
    EXPECT_EQ(copy.GetPreset(0).PTZ().Zoom, 3);
}

// An index below zero or equal to the count throws for cameras, and an index equal to the count
// throws for presets, so callers get an exception and not a stray reference.
TEST_F(CameraSettingsTest, PositionsOutOfRangeRaise)
{
    TyufCamerasSettings list;
    list.Add().AddPreset("a", 0, 0, 0);
    EXPECT_THROW(list.GetCamera(1), std::out_of_range);
    EXPECT_THROW(list.GetCamera(-1), std::out_of_range);
    EXPECT_THROW(list.GetCamera(0).GetPreset(1), std::out_of_range);
}

} // namespace
