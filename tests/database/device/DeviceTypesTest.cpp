// Device-type settings and data sources on every backend: the seeded rows, keys, look-ups and
// removal.
#include "database/support/ScratchDatabase.h"

#include "database/device/DeviceTypes.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using DeviceTypesTest = DatabaseTest;

} // namespace

// Works on the rows a new database is seeded with, then adds, changes and removes settings and
// edits a data source. Look-ups by id and the first active id use the list in memory, which is
// filled by a Get call or by AddObject. Save writes a row to the table and gives a new setting its
// key. Stored values are checked with plain SQL or through a second list object.
TEST_P(DeviceTypesTest, NewSettingsDrawTheirKeyAndAreFoundByID)
{
    TyufdbDeviceTypeSettings settings(Db());
    settings.GetDeviceTypeSettings(false);
    ASSERT_EQ(settings.Count(), 1) << "the seeded default";
    const TyufdbDeviceTypeSetting* seeded = settings.DeviceTypeSettingByID(1);
    ASSERT_NE(seeded, nullptr);
    EXPECT_EQ(seeded->Description(), "Default");
    EXPECT_EQ(seeded->SpeedFrameInterval(), 500);
    EXPECT_EQ(seeded->PositionAlgorithm(), posWeightedAverage);

    TyufdbDeviceTypeSetting* s = settings.AddObject();
    EXPECT_EQ(s->ID(), -1);
    // Look-ups search the list by key, so a new row can be found under -1 until Save gives it a
    // real one.
    EXPECT_EQ(settings.DeviceTypeSettingByID(-1), s) << "a row never saved";
    s->SetDescription("GNSS");
    s->SetActive(true);
    s->SetSpeedFrameInterval(1000);
    s->SetPositionAlgorithm(posLastKnown);
    s->SetUseSensorSpeed(true);
    settings.Save(s);
    EXPECT_EQ(s->ID(), 2) << "the sequence continues after the seeded row";
    // The sequence is kept under DEVICE_TYPES_SETTINGS, spelled differently from the table
    // DEVICE_TYPE_SETTINGS. Use exactly this name to look it up.
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'DEVICE_TYPES_SETTINGS'"), "2");
    s->SetAccelFrameInterval(250);
    // The row has its key by now, so this save must update it. The count stays 1, and max only
    // serves to read the columns beside count in one query.
    settings.Save(s);
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    EXPECT_EQ(Scratch().CliScalar("select count(*), max(DVTS_ACCEL_FRAME_INTERVAL), max(DVTS_USE_SENSOR_SPEED) from "
                                  "DEVICE_TYPE_SETTINGS where DVTS_ID = 2"),
              "1|250|1");
    // posLastKnown is the integer 0 and is therefore stored as NULL. Reading has to turn NULL back
    // into posLastKnown, which the reread list checks below.
    EXPECT_EQ(Scratch().CliScalar("select DVTS_POSITION_ALGORITHM is null from DEVICE_TYPE_SETTINGS where DVTS_ID = 2"),
              pg ? "t" : "1") << "an integer 0 is NULL";

    TyufdbDeviceTypeSettings reread(Db());
    reread.GetDeviceTypeSettings(true);
    ASSERT_EQ(reread.Count(), 2);
    const TyufdbDeviceTypeSetting* r = reread.DeviceTypeSettingByID(2);
    EXPECT_EQ(r->PositionAlgorithm(), posLastKnown);
    EXPECT_TRUE(r->UseSensorSpeed());
    EXPECT_EQ(r->SpeedFrameInterval(), 1000);
    EXPECT_EQ(reread.DeviceTypeSettingByID(3), nullptr);
    IyufdbDeviceTypeSettings& seam = reread;
    EXPECT_EQ(seam.DeviceTypeSettingByID(2)->AccelFrameInterval(), 250);

    reread.DeleteByID(77);  // not listed: nothing
    // Removes the setting from the list and from the table, leaving the seeded one in both.
    reread.DeleteByID(2);
    EXPECT_EQ(reread.Count(), 1);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from DEVICE_TYPE_SETTINGS"), "1");
}

TEST_P(DeviceTypesTest, FirstActiveIdFollowsTheListOrder)
{
    // Starts with an empty table so that no seeded setting can be the first active one. The rows
    // added below are never saved, as only the list matters here.
    Scratch().Exec("delete from DEVICE_TYPE_SETTINGS");
    TyufdbDeviceTypeSettings settings(Db());
    for (const auto& [id, active] : std::vector<std::pair<int, bool>>{{4, false}, {7, true}}) {
        TyufdbDeviceTypeSetting* s = settings.AddObject();
        s->SetID(id);
        s->SetActive(active);
    }
    // Setting 4 comes first but is inactive, so the answer is 7. Once 7 is switched off too, the
    // result is 0, which stands for no active setting.
    EXPECT_EQ(settings.FirstActiveID(), 7);
    settings.Objects(1)->SetActive(false);
    EXPECT_EQ(settings.FirstActiveID(), 0);
}

TEST_P(DeviceTypesTest, DataSourcesNameTheirDefaultSettings)
{
    TyufdbDeviceTypes sources(Db());
    sources.GetDeviceTypes();
    // From -1 to 26 with both ends included makes 28 rows.
    EXPECT_EQ(sources.Count(), 28) << "the seeded sources -1 .. 26";
    const TyufdbDeviceType* other = sources.DeviceTypeByID(dscOther);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->ID(), dscOther);
    EXPECT_EQ(other->SettingID(), 1);
    EXPECT_EQ(sources.DeviceTypeByID(dscFitogether)->ID(), dscFitogether);

    TyufdbDeviceType* zxy = sources.DeviceTypeByID(dscZXY);
    // A data source without settings is held as 0 and stored as NULL, while the other columns of
    // the row are saved normally.
    zxy->SetSettingID(0);
    zxy->SetDescription("ZXY tags");
    sources.Save(zxy);
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    EXPECT_EQ(Scratch().CliScalar(QStringLiteral("select DSC_DESCRIPTION, DVTS_ID is null from DATA_SOURCE where DSC_ID = %1")
                                      .arg(int(dscZXY))),
              pg ? "ZXY tags|t" : "ZXY tags|1");
    // Delete throws even for a source that is listed and stored, so callers must be ready for the
    // exception.
    EXPECT_THROW(sources.Delete(zxy), EyufDatabaseError) << "data sources are not deleted";
}

YUF_DATABASE_BACKENDS(DeviceTypesTest);
