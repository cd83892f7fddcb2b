// Measurement pitches and servers on every backend: keys (provisional and stored), listing by
// description, look-ups, and removal of a server with its pitch links.
#include "database/support/ScratchDatabase.h"

#include "database/pitch/MeasurementPitches.h"

#include <stdexcept>

using namespace yuf;
using namespace yuf::test;

namespace {

using PitchTest = DatabaseTest;

// The names in list order, for checking selection and sorting in one comparison.
QStringList descriptions(const TyufDBMeasurementPitches& p)
{
    QStringList out;
    for (int i = 0; i < p.Count(); ++i)
        out << p.MPT(i)->Description();
    return out;
}

} // namespace

TEST_P(PitchTest, SavedPitchTakesTheKeyDrawnAtItsInsertAndPitchZeroKeepsZero)
{
    TyufDBMeasurementPitches pitches(Db());
    TyufMeasurementPitch* p = pitches.AddMeasurementPitch();
    // The id shown before saving is provisional. The insert draws its own key, here 2 instead of
    // 1, so an id read before Save must not be used in links or look-ups.
    const int provisional = p->MPTid();
    EXPECT_EQ(provisional, 1);
    EXPECT_TRUE(p->Active());
    p->SetDescription("Main pitch");
    p->SetSystemType(mstNone);
    pitches.Save(p);
    EXPECT_EQ(p->MPTid(), provisional + 1);
    EXPECT_EQ(Scratch().Cli("select MPT_ID, MPT_SYSTEM_TYPE, MPT_ACTIVE from MEASUREMENT_PITCH"),
              QStringList{"2|-1|1"});

    TyufMeasurementPitch* def = pitches.AddMeasurementPitch();
    // Setting 0 by hand marks the pitch with the fixed key 0: Save keeps it and draws no number.
    def->SetMPTid(0);
    def->SetDescription("Default");
    def->SetSystemType(mstZXY);
    pitches.Save(def);
    // A plain insert would fail here or leave a second row; the check below finds one row with id
    // 0.
    pitches.Save(def);  // found by its id the second time
    EXPECT_EQ(def->MPTid(), 0);
    EXPECT_EQ(Scratch().Cli("select MPT_ID, MPT_DESCRIPTION, MPT_SYSTEM_TYPE from MEASUREMENT_PITCH order by MPT_ID"),
              (QStringList{"0|Default|2", "2|Main pitch|-1"}));
}

// The names mix upper and lower case so that the sort order shows: sorted by character code,
// "Track" would come before "arena B" and "hall".
TEST_P(PitchTest, ListsAndLookUps)
{
    TyufDBMeasurementPitches pitches(Db());
    for (const auto& [name, active] : std::vector<std::pair<QString, bool>>{
             {"hall", true}, {"Arena", false}, {"Track", true}, {"arena B", true}}) {
        TyufMeasurementPitch* p = pitches.AddMeasurementPitch();
        p->SetDescription(name);
        p->SetActive(active);
        p->SetSystemType(mstASI);
        pitches.Save(p);
    }
    // True lists active pitches only, so "Arena" is missing; false brings it back in first place.
    pitches.GetAll(true);
    EXPECT_EQ(descriptions(pitches), (QStringList{"arena B", "hall", "Track"}));
    pitches.GetAll(false);
    EXPECT_EQ(descriptions(pitches), (QStringList{"Arena", "arena B", "hall", "Track"}));
    EXPECT_EQ(pitches.MPT(0)->SystemType(), mstASI);
    EXPECT_FALSE(pitches.MPT(0)->Modified());
    EXPECT_EQ(pitches.PitchByDescription("ARENA"), pitches.MPT(0));
    // The look-up ignores case but not blanks, so a trailing one is enough to miss.
    EXPECT_EQ(pitches.PitchByDescription("TRACK "), nullptr);
    EXPECT_EQ(pitches.PitchByID(pitches.MPT(2)->MPTid()), pitches.MPT(2));
    // Four pitches have the indices 0 to 3; 4 is the first one outside.
    EXPECT_THROW(pitches.MPT(4), std::out_of_range);

    // Kept as a number because the loads below replace the list and its entries.
    const int track = pitches.MPT(3)->MPTid();
    pitches.GetPitchID(track);
    EXPECT_EQ(descriptions(pitches), QStringList{"Track"});
    // Id 0 means no restriction here, so all four pitches come back, the inactive one included.
    // Pitch 0 can't be listed alone this way.
    pitches.GetPitchID(0);
    EXPECT_EQ(pitches.Count(), 4);

    Scratch().Exec(QStringLiteral("insert into MEASUREMENT_SRV_PITCH (MSR_ID, MPT_ID) values (7, %1)").arg(track));
    // The selection goes by the link rows: a link to server 7 is enough, although no server was
    // stored. Server 8 has no link and gives an empty list.
    pitches.GetByServer(7);
    EXPECT_EQ(descriptions(pitches), QStringList{"Track"});
    pitches.GetByServer(8);
    EXPECT_EQ(pitches.Count(), 0);
}

// Pitch 5 is linked to both servers, so the test can tell the removal of one server's links from
// the removal of the pitch or of the other server's link.
TEST_P(PitchTest, ServersAreSavedFoundAndDeletedWithTheirPitchLinks)
{
    TyufDBMeasurementServers servers(Db());
    TyufMeasurementServer* s = servers.AddMeasurementServer();
    EXPECT_EQ(s->PortNumber(), 2378);
    EXPECT_EQ(s->DefaultPitchID(), 0);
    s->SetDescription("North");
    s->SetIPAddress("192.168.1.20");
    servers.Save(s);
    EXPECT_EQ(s->MSRid(), 1);
    TyufMeasurementServer* t = servers.AddMeasurementServer();
    t->SetIPAddress("192.168.1.21");
    t->SetPortNumber(0);  // stored as NULL, read as 0
    servers.Save(t);
    Scratch().Exec("insert into MEASUREMENT_PITCH (MPT_ID, MPT_DESCRIPTION) values (5, 'P5')");
    Scratch().Exec("insert into MEASUREMENT_SRV_PITCH (MSR_ID, MPT_ID) values (1, 5), (2, 5)");

    TyufDBMeasurementServers loaded(Db());
    // Nothing ties user 42 to a server in this test, and still both are listed.
    loaded.GetByUser(42);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.ServerByIP("192.168.1.20")->Description(), "North");
    // This text is the beginning of both stored addresses, so a look-up by prefix would wrongly
    // find one.
    EXPECT_EQ(loaded.ServerByIP("192.168.1.2"), nullptr);
    EXPECT_EQ(loaded.ServerByID(2)->PortNumber(), 0);
    EXPECT_EQ(loaded.MSR(0)->PortNumber(), 2378);

    // Two servers have the indices 0 and 1. The exception must come before anything is removed,
    // which the counts after the next call confirm.
    EXPECT_THROW(loaded.DeleteByIndex(2), std::out_of_range);
    loaded.DeleteByIndex(0);
    EXPECT_EQ(loaded.Count(), 1);
    EXPECT_EQ(Scratch().Cli("select MSR_ID from MEASUREMENT_SERVER"), QStringList{"2"});
    EXPECT_EQ(Scratch().Cli("select MSR_ID, MPT_ID from MEASUREMENT_SRV_PITCH"), QStringList{"2|5"});
    EXPECT_EQ(Scratch().CliScalar("select count(*) from MEASUREMENT_PITCH"), "1");
}

YUF_DATABASE_BACKENDS(PitchTest);
