// The hub driver's base-station norms on a real SQLite server database: loaded when the pitch is
// set, stored with the day status at the stop, through tables the driver opens on its pool tasks.
#include "database/support/ScratchDatabase.h"
#include "measurement/jep/JEPBaseStationTable.h"
#include "measurement/jep/JEPHubRig.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

TEST(JEPBaseStationTable, NormsComeFromAndGoToTheBaseStationRows)
{
    ScratchDatabase scratch(Backend::SQLite);
    ASSERT_TRUE(scratch.Available()) << scratch.SkipReason();
    scratch.Exec("insert into BASESTATIONS (BS_ID, MPT_ID, BS_HUB_ID, BS_PORT_ID, BS_NORM_VALUE, BS_NORM_DATE) "
                 "values (5, 7, 1, 3, 77, '2024-01-02 00:00:00')");
    HubRig rig;
    rig.driver->SetBaseStationTables(BaseStationTablesOn([&scratch] { return scratch.OpenAnother(); }));
    rig.field.SetFieldID(7);
    rig.driver->SetField(&rig.field);
    // the norms are read on a pool task and set by a queued call: wait in real time
    ASSERT_TRUE(waitUntil([&] { return rig.driver->BaseStation(0).NormValueSet; }, 30000));
    EXPECT_EQ(rig.driver->BaseStation(0).NormValue(), 77);
    EXPECT_FALSE(rig.driver->BaseStation(1).NormValueSet) << "a station without a stored norm";

    for (int level : {40, 50, 60})
        rig.driver->BaseStation(0).SetDBValue(static_cast<std::uint8_t>(level));
    rig.driver->BaseStation(1).SetDBValue(20);
    rig.driver->BaseStation(1).Failed = true;
    rig.driver->PositionStream().SetBaseStationDBValuesReceived(true);
    rig.driver->Stop();
    ASSERT_TRUE(waitUntil([&] {
        try {
            return scratch.CliScalar("select count(*) from BS_VALUES") == "2";
        } catch (const std::exception&) {
            return false;  // the file is locked while the driver's task writes
        }
    }, 30000));

    const QString day = QString::number(rig.clock.now().date().toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    EXPECT_EQ(scratch.Cli("select BS_HUB_ID, BS_PORT_ID, BS_NORM_VALUE, date(BS_NORM_DATE) from BASESTATIONS "
                          "order by BS_PORT_ID"),
              (QStringList{"1|3|77|2024-01-02", "1|4||" + rig.clock.now().date().toString(Qt::ISODate)}))
        << "the new station's norm (level 0, stored NULL) is dated today";
    EXPECT_EQ(scratch.Cli("select b.BS_PORT_ID, v.BSV_ID, v.BSV_DBVALUE, v.BSV_FAILED from BS_VALUES v "
                          "join BASESTATIONS b on b.BS_ID = v.BS_ID order by b.BS_PORT_ID"),
              (QStringList{"3|" + day + "|57|0", "4|" + day + "|10|1"}));
}
