// Prepared transponders as live antennas and the MAC addresses of the live antennas in the
// transponder inventory, on each database backend.
#include "LiveServerSupport.h"

#include "database/prepare/PrepareRecordings.h"
#include "database/support/ScratchDatabase.h"
#include "shared/db/DatabaseError.h"

using namespace yuf;
using namespace yuf::test;

// Readable failure messages of texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The main window's database service: the test's database as the client database.
class FakeDatabaseManager : public IyufDatabaseManager {
public:
    // Not owned: the fixture points this at the test's own database in SetUp.
    TyufDatabase* client = nullptr;
    // A request for a type other than dbctClient gets null, so the tests provide a client database
    // and nothing else.
    TyufDatabase* Database(TyufDatabaseConnectionType type) override { return type == dbctClient ? client : nullptr; }
    void DatabaseLogMessage(const QString&, int, int, const QString&) override {}
    void DatabaseConnectionStateChanged(const QString&, TyufDBConnectionState) override {}
};

class PreparedTranspondersTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so without this check
        // the set-up would go on to use Db() for a test that is not going to run.
        if (IsSkipped())
            return;
        auto rec = std::make_unique<FakeRecorder>();
        // The raw pointer is taken before ownership moves to the server; the tests use it to look
        // into the recorder, and it is valid until server.reset().
        recorder = rec.get();
        server = std::make_unique<TyufJEPServer>(std::move(rec));
        server->SetCallback(&callbacks);
        manager.client = Db();
        // The server finds its database through this global. It points at a member of the fixture,
        // so TearDown has to clear it before the fixture is destroyed.
        gDatabaseManager = &manager;
        preparations = std::make_unique<TyufdbPrepareRecordings>(Db());
    }
    void TearDown() override
    {
        // This also runs after a skipped set-up, when both pointers are still null and the resets
        // do nothing. The preparations and the server go before the base class tears the database
        // down.
        gDatabaseManager = nullptr;
        preparations.reset();
        server.reset();
        DatabaseTest::TearDown();
    }

    // A stored inventory transponder; its ATP_ID.
    int addVest(const QString& vest, int antenna, const QString& mac, int role = 0)
    {
        TyufdbAvailableTransponders inventory(Db());
        TyufAvailableTransponder* atp = inventory.AddAvailableTP();
        atp->SetDescription(vest);
        atp->SetAntenna1ID(antenna);
        atp->SetMACAddress(mac);
        atp->SetTPRole(role);
        inventory.Save(atp);
        // Read after Save and while the inventory object that handed out atp still exists.
        return atp->ATPid();
    }
    // atp is the inventory row returned by addVest, tp the transponder number within the
    // preparation; the antenna id is not given here because only the inventory row holds it.
    struct Prepared {
        int atp;
        int tp;
        QString athlete;
        bool enabled;
        QString shortcut;
    };
    // A stored preparation with these transponders, opened as the main window opens it.
    TyufPrepareRecording* openPreparation(const std::vector<Prepared>& transponders)
    {
        TyufPrepareRecording* p = preparations->AddPrepareRecording();
        p->SetDescription(QStringLiteral("Morning"));
        preparations->Save(p);
        for (const Prepared& t : transponders) {
            TyufPrepareTransponder* tp = p->AddTranponder(t.tp);
            tp->SetATPid(t.atp);
            tp->SetAthleteName(t.athlete);
            tp->SetEnabled(t.enabled);
            tp->SetShortcutChar(t.shortcut);
        }
        preparations->SaveTransponders(p);
        // The preparation is read back by its id, so the tests work with what was stored and not
        // with the object filled above. The antenna ids come from the inventory and are fetched in
        // a second step.
        TyufPrepareRecording* opened = preparations->OpenPrc(p->PrcID());
        preparations->GetTPAndAntennaIDs(opened);
        return opened;
    }
    QStringList inventoryRows()
    {
        // One string per row with the columns joined by '|', such as "A|2101|0|AA:11|0|0";
        // ordering by ATP_ID keeps the comparison with a fixed list stable.
        return Scratch().Cli("select ATP_DESCRIPTION, ATP_ANTENNA1_ID, ATP_SET_ID, ATP_MAC_ADDRESS, ATP_COMBINED, "
                             "ATP_ROLE from AVAILABLE_TRANSPONDERS order by ATP_ID");
    }

    FakeServerCallbacks callbacks;
    FakeRecorder* recorder = nullptr;
    std::unique_ptr<TyufJEPServer> server;
    FakeDatabaseManager manager;
    std::unique_ptr<TyufdbPrepareRecordings> preparations;
};

} // namespace

TEST_P(PreparedTranspondersTest, EachPreparedTransponderBecomesALiveAntenna)
{
    const int a = addVest(QStringLiteral("A"), 2101, QStringLiteral("aa:01"), 2);
    const int b = addVest(QStringLiteral("B"), 2201, QStringLiteral("bb:01"));
    const int c = addVest(QStringLiteral("C"), 2301, QString());
    TyufAntennaList& list = server->AntennaList();
    // Its state 2 and transponder 40 differ from what the preparation says for B (enabled,
    // transponder 2), so the checks below can tell which values survive.
    TyufAntennaData* listed = list.AddAntenna(nullptr, 2201, 2, 40); // already live: paused, transponder 40
    TyufPrepareRecording* p = openPreparation(
        {{a, 1, "Ann", true, "x"}, {b, 2, "Bo", true, "y"}, {c, 3, "Cy", false, ""}});
    ASSERT_EQ(p->TPCount(), 3);

    server->SetPreparation(nullptr, p);
    EXPECT_EQ(server->Preparation(), p);
    EXPECT_EQ(recorder->preparationId, p->PrcID());
    // Three and not four: B's antenna 2201 is matched to the entry already listed.
    ASSERT_EQ(list.Count(), 3);
    const TyufAntennaData* ann = list.ItemByAntennaID(2101);
    ASSERT_NE(ann, nullptr);
    // Description and role come from the inventory row, name, shortcut and transponder number from
    // the preparation. The address stored as "aa:01" shows up in upper case.
    EXPECT_EQ(std::tuple(ann->Enabled(), ann->TPid(), ann->VestID(), ann->AthleteName(), ann->TPRole(),
                         ann->ShortcutChar(), ann->MacAddress()),
              std::tuple(1, 1, QString("A"), QString("Ann"), 2, QString("x"), QString("AA:01")));
    // An antenna that is already live takes over vest and athlete but keeps its enabled state and
    // transponder id.
    EXPECT_EQ(std::tuple(listed->Enabled(), listed->TPid(), listed->VestID(), listed->AthleteName()),
              std::tuple(2, 40, QString("B"), QString("Bo")));
    // A transponder prepared as disabled is still listed, with state 0.
    EXPECT_EQ(list.ItemByAntennaID(2301)->Enabled(), 0);

    // None: the list and the recorder's preparation stay as they are.
    server->SetPreparation(nullptr, nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(recorder->preparationId, p->PrcID());
}

TEST_P(PreparedTranspondersTest, MacAddressesOfTheLiveAntennasGoToTheInventory)
{
    const int a = addVest(QStringLiteral("A"), 2101, QStringLiteral("AA:00"));
    addVest(QStringLiteral("B"), 2201, QStringLiteral("BB:00"));
    TyufPrepareRecording* p = openPreparation({{a, 1, "Ann", true, ""}});
    server->SetPreparation(nullptr, p);
    TyufAntennaList& list = server->AntennaList();
    list.ItemByAntennaID(2101)->SetMacAddress(QStringLiteral("aa:11")); // changed, prepared
    list.AddAntenna(nullptr, 2201, 1, 0)->SetMacAddress(QStringLiteral("BB:11")); // changed, not prepared
    list.AddAntenna(nullptr, 7, 1, 0)->SetMacAddress(QStringLiteral("77:07"));    // unknown
    list.AddAntenna(nullptr, 8, 1, 0);                                             // reported no address

    // The two are antenna 2101, whose address differs from the stored AA:00, and antenna 7, which
    // the inventory did not know. Antenna 2201 is in the inventory but not in the preparation, and
    // antenna 8 has no address, so neither counts.
    EXPECT_EQ(server->SaveTranspondersMacAddress(), 2);
    // B keeps its old address, while antenna 7 gets a row of its own.
    EXPECT_EQ(inventoryRows(), (QStringList{"A|2101|0|AA:11|0|0", "B|2201|0|BB:00|0|0", "ZXY  7|7|11|77:07|0|0"}));
    // The open preparation carries the new address too, not just the table.
    EXPECT_EQ(p->TransponderByAntenna(2101)->MACAddress(), QStringLiteral("AA:11"));
    EXPECT_EQ(server->SaveTranspondersMacAddress(), 0); // nothing changed since

    // Without a preparation a changed address is not stored.
    server->SetPreparation(nullptr, nullptr);
    // AA:22 differs from the stored AA:11, so the 0 below comes from the missing preparation and
    // not from equal addresses.
    list.ItemByAntennaID(2101)->SetMacAddress(QStringLiteral("AA:22"));
    EXPECT_EQ(server->SaveTranspondersMacAddress(), 0);

    // Database errors reach the caller.
    Scratch().FailWritesOf(QStringLiteral("AVAILABLE_TRANSPONDERS"), QStringLiteral("ATP_MAC_ADDRESS"));
    // A further unknown antenna gives the call something to write, as antenna 7 did above; with
    // nothing to write the failure would not show.
    list.AddAntenna(nullptr, 9, 1, 0)->SetMacAddress(QStringLiteral("FAIL"));
    EXPECT_ANY_THROW(server->SaveTranspondersMacAddress());
    // With no database manager the call must throw rather than return 0, which would look like
    // "nothing changed". TearDown sets the same null again, which does no harm.
    gDatabaseManager = nullptr;
    EXPECT_THROW(server->SaveTranspondersMacAddress(), EyufDatabaseError);
}

YUF_DATABASE_BACKENDS(PreparedTranspondersTest);
