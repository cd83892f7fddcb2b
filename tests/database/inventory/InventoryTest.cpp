// The transponder inventory on every backend: stored values and NULL rules, keys, the MAC
// address in upper case, look-ups and removal from the preparations.
#include "database/support/ScratchDatabase.h"

#include "database/inventory/AvailableTransponders.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using InventoryTest = DatabaseTest;

// Adds and saves a vest. The returned pointer refers to an entry of inv, so it must not be used
// after inv is gone or the entry is deleted. Without a2 the vest has no second antenna.
TyufAvailableTransponder* addVest(TyufdbAvailableTransponders& inv, const QString& vest, int a1, int a2 = 0)
{
    TyufAvailableTransponder* atp = inv.AddAvailableTP();
    atp->SetDescription(vest);
    atp->SetAntenna1ID(a1);
    atp->SetAntenna2ID(a2);
    inv.Save(atp);
    return atp;
}

} // namespace

TEST_P(InventoryTest, SavedTransponderReadsBackWithItsKeyAndNullRules)
{
    TyufdbAvailableTransponders inv(Db());
    TyufAvailableTransponder* atp = inv.AddAvailableTP();
    EXPECT_EQ(atp->ATPid(), 0);
    // A new transponder counts as modified until Save has stored it; its id stays 0 until then.
    EXPECT_TRUE(atp->Modified());
    atp->SetDescription("V'12");
    atp->SetSetId(3);
    atp->SetAntenna1ID(2101);
    atp->SetAntenna2ID(2102);
    atp->SetCombined(true);
    atp->SetTPRole(2);
    atp->SetNMEAIP("10.0.0.7");
    atp->SetMACAddress("a4:cf:12:0b:ee:01");
    // Above 2147483647, so the value survives only if the setter, the bound parameter and the
    // column all hold 64 bits.
    atp->SetASIDeviceID(5000000123LL);
    atp->SetASISerialNumber("SN-77");
    atp->SetASIBluetoothName("band 7");
    atp->SetDataSource(21);
    inv.Save(atp);
    EXPECT_EQ(atp->ATPid(), 1);
    EXPECT_FALSE(atp->Modified());
    // The sequence goes by a name without the final S that the table has. Changing either spelling
    // would start a second count and lead to duplicate keys.
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'AVAILABLE_TRANSPONDER'"), "1");
    // 0 of a nullable column is NULL, of a required one 0; the MAC address in upper case
    EXPECT_EQ(Scratch().CliScalar("select ATP_MAC_ADDRESS, ATP_NMEA_PORT is null, ATP_ANTENNA3_ID, DVTS_ID is null, "
                                  "ATP_ASI_DEVICE_ID from AVAILABLE_TRANSPONDERS"),
              Scratch().GetBackend() == Backend::SQLite ? "A4:CF:12:0B:EE:01|1|0|1|5000000123"
                                                        : "A4:CF:12:0B:EE:01|t|0|t|5000000123");

    // A separate object makes sure that the values come from the table and not from memory.
    TyufdbAvailableTransponders again(Db());
    again.GetAll();
    ASSERT_EQ(again.Count(), 1);
    const TyufAvailableTransponder* r = again.Objects(0);
    EXPECT_FALSE(r->Modified());
    EXPECT_EQ(r->Description(), "V'12");
    EXPECT_EQ(r->SetId(), 3);
    EXPECT_EQ(r->Antenna2ID(), 2102);
    EXPECT_TRUE(r->Combined());
    EXPECT_EQ(r->TPRole(), 2);
    // The port was stored as NULL and comes back as 0, so callers see no difference between the
    // two.
    EXPECT_EQ(r->NMEAPort(), 0);
    EXPECT_EQ(r->NMEAIP(), "10.0.0.7");
    EXPECT_EQ(r->ASIDeviceID(), 5000000123LL);
    EXPECT_EQ(r->ASISerialNumber(), "SN-77");
    EXPECT_EQ(r->ASIBluetoothName(), "band 7");
    EXPECT_EQ(r->DataSource(), 21);

    // the next one takes the next key; saving again updates in place
    EXPECT_EQ(addVest(inv, "V13", 2201)->ATPid(), 2);
    atp->SetTPRole(0);
    inv.Save(atp);
    // Two rows after three saves show that the second Save of atp updated its row. The sum of 0
    // shows that the role went from 2 to 0.
    EXPECT_EQ(Scratch().CliScalar("select count(*), sum(ATP_ROLE) from AVAILABLE_TRANSPONDERS"), "2|0");
}

TEST_P(InventoryTest, MacAddressIsKeptInUpperCase)
{
    TyufdbAvailableTransponders inv(Db());
    TyufAvailableTransponder* atp = addVest(inv, "V1", 2101);
    atp->SetMACAddress("0a:1b:2c:3d:4e:5f");
    EXPECT_TRUE(atp->Modified());
    EXPECT_EQ(atp->MACAddress(), "0A:1B:2C:3D:4E:5F");
    inv.Save(atp);
    // The setter changes to upper case before it compares. If it compared first, the lower-case
    // spelling of the same address would mark the transponder as modified and cause a needless
    // save.
    for (const char* same : {"0A:1B:2C:3D:4E:5F", "0a:1b:2c:3d:4e:5f"}) {
        atp->SetMACAddress(same);
        EXPECT_FALSE(atp->Modified()) << same;
    }
    // the live server's update stores the text as it is given, as a bound value
    inv.SaveATPMacAddress(atp->ATPid(), "aa:bb'cc");
    EXPECT_EQ(Scratch().CliScalar("select ATP_MAC_ADDRESS from AVAILABLE_TRANSPONDERS"), "aa:bb'cc");
}

// The transponder number is the first antenna id without its last two digits: 2101 and 2150 both
// give 21, and 3301 gives 33. V1 and V3 therefore share a number. The vests "V1" and "v1" differ
// only in case, so a look-up that ignores case would find the wrong one.
TEST_P(InventoryTest, LookUpsByAntennaVestAndTransponderNumber)
{
    TyufdbAvailableTransponders inv(Db());
    addVest(inv, "V1", 2101, 2102);
    addVest(inv, "v1", 3301);
    addVest(inv, "V3", 2150);
    inv.Objects(2)->SetASISerialNumber("S-3");
    inv.Save(inv.Objects(2));
    // Loading anew replaces the entries, so pointers taken before this are no longer of use. The
    // order stays that of the saves.
    inv.GetAll();
    EXPECT_EQ(inv.Objects(0)->AntennaTP(), 21);
    EXPECT_EQ(inv.ATPindexByTP(21, 0), 0);
    // V1 and V3 are the two entries with number 21. With 1 as the second argument the answer is V3
    // at index 2, past "v1" with number 33 at index 1; with 3 no entry is left and the result is
    // -1.
    EXPECT_EQ(inv.ATPindexByTP(21, 1), 2);
    EXPECT_EQ(inv.ATPindexByTP(21, 3), -1);
    EXPECT_EQ(inv.ATPindexByTP(33, 0), 1);
    EXPECT_EQ(inv.GetATPByAntenna1ID(3301)->Description(), "v1");
    EXPECT_EQ(inv.GetATPByAntenna1ID(2102), nullptr);  // the first antenna only
    EXPECT_EQ(inv.GetATPByDescription("v1")->Antenna1ID(), 3301);  // vest ids compare exactly
    EXPECT_EQ(inv.GetATPByDescription("V1")->Antenna1ID(), 2101);
    EXPECT_EQ(inv.GetATPByDescription("V2"), nullptr);
    EXPECT_EQ(inv.GetATPByASISerialNr("S-3")->Description(), "V3");
    EXPECT_EQ(inv.GetATPByASISerialNr("s-3"), nullptr);
    EXPECT_EQ(inv.GetATPByID(3)->Description(), "V3");
}

TEST_P(InventoryTest, DeletingATransponderTakesItOutOfEveryPreparationFirst)
{
    TyufdbAvailableTransponders inv(Db());
    // The ids are kept instead of the pointers, because the entry itself goes away when it is
    // deleted.
    const int a = addVest(inv, "V1", 2101)->ATPid();
    const int b = addVest(inv, "V2", 2201)->ATPid();
    // The first vest is in preparations 1 and 2, the second in preparation 1 as well. Removing by
    // preparation instead of by transponder would take the second one along.
    for (const auto& [prc, atp] : std::vector<std::pair<int, int>>{{1, a}, {2, a}, {1, b}})
        Scratch().Exec(QStringLiteral("insert into PREPARE_TRANSPONDER (PRC_ID, ATP_ID, TP_ID) values (%1, %2, 1)")
                           .arg(prc)
                           .arg(atp));
    inv.DeleteATPByID(99);  // not listed: nothing
    inv.DeleteATPByID(a);
    EXPECT_EQ(inv.Count(), 1);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from AVAILABLE_TRANSPONDERS"), "1");
    EXPECT_EQ(Scratch().Cli("select PRC_ID, ATP_ID from PREPARE_TRANSPONDER"),
              QStringList{QStringLiteral("1|%1").arg(b)});
}

YUF_DATABASE_BACKENDS(InventoryTest);
