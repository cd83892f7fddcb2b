// The antenna map and transponder creation: numbering, refusals, prepared athletes and inventory,
// renumbering on removal, loading a prepared recording, and the id table (transponder sets hold ids
// below a hundred). Only the tables each test reads are overridden.
#include "LiveRecordingTestSupport.h"

#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace yuf;
using namespace yuf::test;

// ---- antenna map and transponder creation -----------------------------------------------------------

TEST(AntennaMap, TransponderOfAnUnknownAntennaGetsTheFirstFreeNumberAVestFromItsDigitsAndTheAthleteProfile)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    // The recorder is subscribed before the first add, so the log holds each notice this test
    // causes and can be counted exactly.
    ds.subscribeToSignals(&rec);
    struct Case {
        std::int32_t antenna, tpid;
        const char* vest;
    };
    // The expected vest is the antenna's tens digit followed by its number without the last two
    // digits. Antenna 1234 gives 3 and 12, so "312"; 205 gives 0 and 2, so "02", with the leading
    // zero kept; 16383 gives 8 and 163, so "8163". The transponder numbers simply count up from 1,
    // whatever the antenna.
    const Case cases[] = {{1234, 1, "312"}, {205, 2, "02"}, {16383, 3, "8163"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.antenna);
        TyufTransponderData* t = ds.AddTransponder(c.antenna, nullptr, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->TPid(), c.tpid);
        EXPECT_EQ(t->VestID(), QString::fromLatin1(c.vest));
        EXPECT_EQ(t->GetAthleteName(), "Unknown athlete");
        EXPECT_EQ(t->Role(), roleAthlete);
        EXPECT_EQ(t->GetAthleteColor(), clRed);
        EXPECT_EQ(t->StoredAthleteMaxHeartbeat(), 200);
        EXPECT_EQ(t->GetAthleteMaxSpeed(), ds.MaxSpeed());
        EXPECT_EQ(t->GetAthleteWeight(), 80.0);
        EXPECT_EQ(t->AthleteHeight(), 1.8);
        EXPECT_EQ(ds.GetTransponderByTP(c.tpid), t);
        // The map is checked in both directions: number to transponder, and antenna to list index.
        // The number starts at 1 and the list index at 0, so the two must not be mixed up.
        EXPECT_EQ(ds.AntennaRec(static_cast<std::uint16_t>(c.antenna)).TPIndex, t->TPIndex());
        // Antenna index 1 marks the first of the up to four antennas one transponder can carry; an
        // unmapped antenna has 0.
        EXPECT_EQ(ds.AntennaIndex(static_cast<std::uint16_t>(c.antenna)), 1);
    }
    // A mapped antenna gives its transponder and makes nothing.
    EXPECT_EQ(ds.AddTransponder(205, nullptr, 0), ds.getTransponder(1));
    EXPECT_EQ(ds.getTransponderCount(), 3);
    EXPECT_EQ(ds.MaxTPid(), 3);
    const auto added = only(log, dtssAdded, itemTransponder);
    ASSERT_EQ(added.size(), 3u);
    // The notice carries the transponder's number, not its place in the list: the second one added
    // has id 2 and list index 1.
    EXPECT_EQ(added[1].id, 2);
    EXPECT_EQ(added[1].item, ds.getTransponder(1));
    // rec is declared after ds and therefore destroyed before it, so it has to be unsubscribed
    // here or the dataset would be left with a pointer to a dead recorder.
    ds.unsubscribeToSignals(&rec);
}

TEST(AntennaMap, NumbersAtOrAboveAHundredAndAHundredAndFirstTransponderAreRefusedWithOneLogLine)
{
    TyufDataset ds;
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    // The first argument is the wanted transponder number and the second the antenna. 100 is the
    // first number that no longer fits, since ids run from 0 to 99.
    const RyufPrepareTransponder big = prepared(100, 700);
    EXPECT_EQ(ds.AddTransponder(700, &big, 0), nullptr);
    EXPECT_EQ(ds.AddTransponder(700, &big, 0), nullptr);
    EXPECT_EQ(lines.size(), 1) << "logged once per antenna";
    EXPECT_EQ(ds.getTransponderCount(), 0);
    // A refusal must leave no trace in the map: -1 is the list index of an antenna without a
    // transponder.
    EXPECT_EQ(ds.AntennaRec(700).TPIndex, -1);

    // Numbers 1..99 are handed out; the hundredth transponder needs number 0.
    for (int i = 1; i < cMaxTransponderID; ++i)
        ASSERT_NE(ds.AddTransponder(1000 + i, nullptr, 0), nullptr) << i;
    // The list holds 99 entries and has room for one more, but an antenna without preparation is
    // numbered from 1 and 1 to 99 are all in use, so this add fails on the number and not on the
    // count.
    EXPECT_EQ(ds.AddTransponder(5000, nullptr, 0), nullptr);
    const RyufPrepareTransponder zero = prepared(0, 5001);
    // Only a prepared record can ask for number 0, and with it the list reaches its full hundred.
    ASSERT_NE(ds.AddTransponder(5001, &zero, 0), nullptr);
    const RyufPrepareTransponder more = prepared(50, 5002);
    EXPECT_EQ(ds.AddTransponder(5002, &more, 0), nullptr);
    EXPECT_EQ(ds.getTransponderCount(), cMaxTransponderID);
    // 16384 is one above the highest antenna the map accepts; 16383 was taken in the test before.
    EXPECT_EQ(ds.AddTransponder(16384, nullptr, 0), nullptr);
    // One line each for antennas 700, 5000, 5002 and 16384; the second try with 700 added none.
    EXPECT_EQ(lines.size(), 4);
}

TEST(AntennaMap, APreparedAthletesFourAntennasMapToItsTagsUnlessCombined)
{
    // tables is declared before scope because the scope is given its address, so it has to outlive
    // the scope.
    Tables tables;
    ServicesScope scope({&tables, nullptr, nullptr});
    for (bool combined : {false, true}) {
        SCOPED_TRACE(combined);
        // Each pass needs its own dataset: antenna 301 would still be mapped from the first pass,
        // and a mapped antenna returns its old transponder without reading the preparation.
        TyufDataset ds;
        // The third argument is the shirt number, which comes back from the created transponder
        // below.
        RyufPrepareTransponder p = prepared(7, 301, 42);
        p.Antenna2ID = 302, p.Antenna3ID = 303, p.Antenna4ID = 304;
        p.Combined = combined;
        p.ShortcutChar = "A";
        TyufTransponderData* t = ds.AddTransponder(301, &p, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->TPid(), 7);
        EXPECT_EQ(t->VestID(), "V7");
        EXPECT_EQ(t->ShirtNumber(), 42) << "the athlete's data were copied";
        EXPECT_EQ(t->GetAthleteName(), "Prepared 7") << "the prepared name of a linked athlete wins";
        EXPECT_EQ(t->ShortCutChar(), "A");
        for (std::uint16_t a = 301; a <= 304; ++a) {
            // The antenna that triggered the creation is mapped in both cases. The other three are
            // mapped only if the record is not combined.
            const bool mapped = a == 301 || !combined;
            EXPECT_EQ(ds.AntennaRec(a).TPIndex, mapped ? t->TPIndex() : -1) << a;
            // The antenna index tells which of the four tags was heard, so 303 gives 303 - 300 =
            // 3, and an antenna left out keeps 0.
            EXPECT_EQ(ds.AntennaRec(a).AntennaIndex, mapped ? a - 300 : 0) << a;
        }
        EXPECT_EQ(t->Antenna4ID(), combined ? 0 : 304);
    }
}

TEST(AntennaMap, InventoryRolesGiveTheBallAndObjectProfiles)
{
    Tables tables;
    // Each row holds four antenna ids, with 0 for one that is absent, then the role and the vest
    // text. The second row has two antennas, 520 and 521.
    tables.inventory = {{510, 0, 0, 0, roleBall, "BALL-1"}, {520, 521, 0, 0, rolePlayerTrackingObject, "CONE"}};
    ServicesScope scope({&tables, nullptr, nullptr});
    TyufDataset ds;
    ds.PrepareRecordingTables();
    TyufTransponderData* ball = ds.AddTransponder(510, nullptr, 0);
    TyufTransponderData* cone = ds.AddTransponder(520, nullptr, 0);
    TyufTransponderData* plain = ds.AddTransponder(530, nullptr, 0);
    ASSERT_TRUE(ball && cone && plain);
    EXPECT_EQ(ball->VestID(), "BALL-1");
    EXPECT_EQ(ball->GetAthleteName(), "Ball");
    EXPECT_EQ(ball->GetAthleteColor(), clWhite);
    EXPECT_EQ(ball->Role(), roleBall);
    EXPECT_EQ(cone->GetAthleteName(), "");
    EXPECT_EQ(cone->GetAthleteColor(), clBlue);
    // An object has no heart rate, so its maximum is 0, where an unknown athlete gets 200.
    EXPECT_EQ(cone->StoredAthleteMaxHeartbeat(), 0);
    // Antenna 521 was never added itself. It was mapped as the second antenna of the inventory row
    // when 520 was added.
    EXPECT_EQ(ds.AntennaRec(521).TPIndex, cone->TPIndex());
    EXPECT_EQ(ds.AntennaRec(521).AntennaIndex, 2);
    // With the tables but no prepared recording the number follows the highest one handed out,
    // and a transponder missing from the inventory gets tens digit and number as its vest.
    EXPECT_EQ(plain->TPid(), 3);
    // Antenna 530 has the tens digit 3 and its transponder got number 3, which together make "33".
    EXPECT_EQ(plain->VestID(), "33");
}

TEST(AntennaMap, NextAntennaIdStepsByTenOverMappedAntennas)
{
    TyufDataset ds;
    addTransponder(ds, 1, 5);
    addTransponder(ds, 2, 15);
    // 5 and 15 are both mapped, so the search goes 5, 15, 25 and stops at the first free id.
    EXPECT_EQ(ds.NextAntennaID(5), 25);
    // A start id that is free is returned as it is, without a step.
    EXPECT_EQ(ds.NextAntennaID(6), 6);
    addTransponder(ds, 3, 16383);
    // The next step from 16383 would be 16393, which lies outside the map, so the search ends with
    // -1.
    EXPECT_EQ(ds.NextAntennaID(16383), -1) << "no id above the map";
    // The argument lists antenna ids, but the result holds transponder ids: 15 becomes 2 and 16383
    // becomes 3, while 99 has no transponder to contribute.
    const TyufTransponderIdSet set = ds.ArrayOfAntennaIDsToTransponderSet({15, 99, 16383});
    EXPECT_TRUE(set.contains(2));
    EXPECT_TRUE(set.contains(3));
    EXPECT_FALSE(set.contains(1));
}

TEST(AntennaMap, RemovingTheFirstOfThreeRenumbersListIndexesAndMapsAndKeepsTheIds)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    ds.AddTransponder(101, nullptr, 0);
    TyufTransponderData* b = ds.AddTransponder(102, nullptr, 0);
    TyufTransponderData* c = ds.AddTransponder(103, nullptr, 0);
    // A second antenna lives in two places, on the transponder and in the map, and both are set
    // here. The removal below then has to correct more than one map entry for the same
    // transponder.
    b->SetAntenna2ID(202);
    ds.MapAntenna(202, b->TPIndex(), 2);
    TyufGroup* g = ds.addGroup(nullptr, gtNone);
    // Groups refer to members by transponder number, so 1 and 2 are the transponders of antennas
    // 101 and 102.
    g->NewMember(1);
    g->NewMember(2);

    // The argument is a list index: index 0 is the transponder with number 1.
    ds.removeTransponder(0);
    EXPECT_EQ(ds.getTransponderCount(), 2);
    // Later entries move down by one place, yet the objects stay where they are, so b and c remain
    // valid pointers. Code that has stored a list index must read it again after a removal.
    EXPECT_EQ(b->TPIndex(), 0);
    EXPECT_EQ(c->TPIndex(), 1);
    EXPECT_EQ(ds.AntennaRec(101).TPIndex, -1);
    EXPECT_EQ(ds.AntennaRec(102).TPIndex, 0);
    // Both antennas of b must follow from index 1 to 0. An entry left at 1 would now lead to c.
    EXPECT_EQ(ds.AntennaRec(202).TPIndex, 0);
    EXPECT_EQ(ds.AntennaRec(202).AntennaIndex, 2);
    EXPECT_EQ(ds.AntennaRec(103).TPIndex, 1);
    EXPECT_EQ(ds.GetTransponderByTP(1), nullptr);
    EXPECT_EQ(ds.GetTransponderByTP(2), b);
    EXPECT_EQ(ds.GetTransponderByTP(3), c);
    EXPECT_EQ(g->MemberCount(), 1) << "left its groups";
    EXPECT_EQ(only(log, dtssDeleting, itemTransponder).size(), 1u);
    ASSERT_EQ(only(log, dtssDeleted, itemTransponder).size(), 1u);
    EXPECT_EQ(only(log, dtssDeleted, itemTransponder)[0].id, 1);
    EXPECT_THROW(ds.removeTransponder(5), std::out_of_range);

    ds.SetRecordingFlag(true);
    // Removal is refused with an exception while recording, and the count after it shows that the
    // list was not touched.
    EXPECT_THROW(ds.removeTransponder(0), std::runtime_error);
    EXPECT_EQ(ds.getTransponderCount(), 2);
    ds.SetRecordingFlag(false);
    ds.unsubscribeToSignals(&rec);

    // Rebuilding numbers the list from 1 in its order, closing the gap left by the removal: b goes
    // from 2 to 1 and c from 3 to 2.
    ds.RebuildTransponderIDs();
    EXPECT_EQ(b->TPid(), 1);
    EXPECT_EQ(c->TPid(), 2);
    EXPECT_EQ(ds.GetTransponderByTP(2), c);
    // The group held number 2, which meant b before the rebuild and means c after it. Emptying the
    // group keeps the old number from naming the wrong athlete.
    EXPECT_EQ(g->MemberCount(), 0);
}

TEST(AntennaMap, PreparedRecordingLoadsTeamTypePlayersPitchFieldAndEnabledTransponders)
{
    ConfigFolders folders;
    TyufField field;
    const QString defaultField = QDir(folders.dir.qpath()).filePath("Default.fld");
    field.SaveToFile(defaultField);
    // x.fld exists inside the field folder, so the fallback checked below can't come from a
    // missing file, and cutting "../x.fld" down to its last part would also show.
    field.SaveToFile(QDir(folders.dir.qpath()).filePath("x.fld"));
    ClientConfig().SetDefaultField("Default.fld");

    Tables tables;
    tables.recording.ID = 3;
    tables.recording.PitchID = 9;
    tables.recording.DatasetType = 2;
    tables.recording.TeamID = 0;
    tables.recording.FieldName = "../x.fld";
    // The numbers are out of order on purpose of the check below: the list keeps the order of the
    // records. The fourth argument false disables the record with number 4.
    tables.recording.Transponders = {prepared(7, 701), prepared(4, 704, 0, false), prepared(2, 702)};
    ServicesScope scope({&tables, nullptr, nullptr});

    TyufDataset none;
    EXPECT_THROW(none.SetPrepareRecordingID(3), std::runtime_error) << "no database";

    TempDir dbDir;
    TyufDatabase db(nullptr, "client");
    ASSERT_TRUE(db.Initialize(CreateDefaultDatabase(dbDir.qpath())));
    // The order of declaration matters: the dataset is destroyed before the database it points to,
    // and the database before the folder it lies in.
    TyufDataset ds(&db);
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    // This transponder belongs to no preparation, so the load has something to discard from both
    // the list and the map.
    ds.AddTransponder(999, nullptr, 0);
    ds.SetPrepareRecordingID(3);

    EXPECT_EQ(ds.PrepareRecordingID(), 3);
    EXPECT_EQ(ds.RecordingType(), 2);
    EXPECT_EQ(tables.players->loadedPreparation, 3);
    EXPECT_EQ(ds.DataSource(), dscZXY);
    EXPECT_EQ(QFileInfo(ds.FieldDefinitionFile()).fileName(), "Default.fld") << "a name with folders is refused";
    EXPECT_TRUE(lines.join('\n').contains("../x.fld"));
    ASSERT_EQ(ds.getTransponderCount(), 2) << "the old list is gone, the disabled one left out";
    EXPECT_EQ(ds.getTransponder(0)->TPid(), 7);
    EXPECT_EQ(ds.getTransponder(1)->TPid(), 2);
    EXPECT_EQ(ds.AntennaRec(999).TPIndex, -1);
    EXPECT_EQ(ds.GetTransponderByAtenna(702), ds.getTransponder(1));

    // The loaded id changes nothing; a new antenna goes on after the larger of the prepared
    // recording's highest number and the highest handed out.
    const int loads = tables.preparations->loads;
    ds.SetPrepareRecordingID(3);
    EXPECT_EQ(tables.preparations->loads, loads);
    ds.SetMaxTransponderID(12);
    // The prepared numbers end at 7 and the highest handed out was raised to 12, so the next is 12
    // + 1 = 13, and the one after it 14.
    EXPECT_EQ(ds.AddTransponder(1500, nullptr, 0)->TPid(), 13);
    EXPECT_EQ(ds.AddTransponder(1600, nullptr, 0)->TPid(), 14);

    // A pitch of a kind without data source stops the load at that step.
    tables.pitchType = mstNone;
    // A new id is needed, because asking again for the loaded id 3 returns before anything is
    // read.
    tables.recording.ID = 4;
    EXPECT_THROW(ds.SetPrepareRecordingID(4), std::runtime_error);
}

TEST(AntennaMap, TransponderSetsDropIdsOutsideTheirHundredBits)
{
    TyufDataset ds;
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    TyufTransponderIdSet set;
    // 99 is the last bit of the set; 100 and -1 lie just outside either end and are dropped with
    // one log line each.
    ds.IncludeInTransponderSet(set, 99);
    ds.IncludeInTransponderSet(set, 100);
    ds.IncludeInTransponderSet(set, -1);
    EXPECT_TRUE(set.contains(99));
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(lines.size(), 2);

    // A transponder id beyond the sets is listed but cannot be looked up.
    addTransponder(ds, 150, 150);
    // The test helper puts number 150 into the list, which AddTransponder would refuse. List index
    // and count still work for it; only the lookup by number fails.
    EXPECT_EQ(ds.getTransponderCount(), 1);
    EXPECT_EQ(ds.GetTransponderByTP(150), nullptr);
    EXPECT_EQ(lines.size(), 3);
}
