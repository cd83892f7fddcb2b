// Game-speed references: numbering of the rows, the current row, removal, stored values and the
// calculated-with text.
#include "database/support/ScratchDatabase.h"

#include "database/athlete/GameSpeed.h"
#include "database/dialect/RowFields.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using GameSpeedTest = DatabaseTest;

// One text to parse: the entries expected from it as dataset, exercise and part ids in DtsID,
// ExrID, PrtID order, the defaults flag, and the text written back, which can differ from the
// input.
struct CalcWithCase {
    const char* text;
    std::vector<std::array<int, 3>> entries;
    bool defaults;
    const char* written;
};

} // namespace

TEST(GameSpeedCalculatedWith, TextReadsAndWritesBack)
{
    // Parts are split at semicolons and kept only when they hold three usable numbers with a
    // dataset other than 0. Quotes and blanks around numbers are dropped, so the last case is
    // written back in plain form. The word Defaults is matched with its exact case.
    const CalcWithCase cases[] = {
        {"12,3,4;13,5,0", {{12, 3, 4}, {13, 5, 0}}, false, "12,3,4;13,5,0"},
        {"0,3,4;x,1,1;7,1", {}, false, ""},  // dataset 0, a part that is no number, two parts
        {"Defaults", {}, true, "Defaults"},
        {"defaults", {}, false, ""},
        {"", {}, false, ""},
        {"5,\"6\",7; 8,9,10", {{5, 6, 7}, {8, 9, 10}}, false, "5,6,7;8,9,10"},
    };
    for (const CalcWithCase& c : cases) {
        TyufMIPCalcWithList list;
        // This entry must vanish when the text is set, even when the text is empty or yields no
        // entries.
        list.Add(1, 1, 1);
        list.SetText(c.text);
        ASSERT_EQ(list.Count(), int(c.entries.size())) << c.text;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.Item(i).DtsID, c.entries[i][0]) << c.text;
            EXPECT_EQ(list.Item(i).ExrID, c.entries[i][1]) << c.text;
            EXPECT_EQ(list.Item(i).PrtID, c.entries[i][2]) << c.text;
        }
        EXPECT_EQ(list.Defaults(), c.defaults) << c.text;
        EXPECT_EQ(list.Text(), c.written) << c.text;
    }
    TyufMIPCalcWithList list;
    // An entry with dataset 0 is left out of the text only. It still takes position 0 in the list,
    // which is why the next entry is found at index 1.
    list.Add(0, 1, 2);
    list.Add(4, 5, 6);
    EXPECT_EQ(list.Text(), "4,5,6") << "entries without a dataset are left out";
    EXPECT_EQ(list.IndexOf(4, 5, 6), 1);
    EXPECT_EQ(list.IndexOf(4, 5, 7), -1);
    list.SetDefaults(false);
    EXPECT_EQ(list.Count(), 0);
}

TEST_P(GameSpeedTest, RowsAreNumberedAfterTheCurrentOne)
{
    TyufdbMIPPlayer mip(Db());
    // This call also fixes the athlete and type that NewMIP gives to its rows, even when nothing
    // is stored yet.
    mip.GetMIPPlayer(3, gstDistance);
    EXPECT_EQ(mip.GetObjectCount(), 0);
    EXPECT_EQ(mip.LastPgsID(), 0);
    auto first = mip.NewMIP();
    EXPECT_EQ(first->PgsID(), 1);
    EXPECT_EQ(first->PlrID(), 3);
    EXPECT_EQ(first->MIPType(), gstDistance);
    EXPECT_EQ(mip.LastPgsID(), 0) << "NewMIP does not advance the number";
    EXPECT_EQ(mip.GetNewPgsID(), 1);

    // The numbers leave a gap on purpose: the next number must follow the highest one, 5, and not
    // the row count, 3.
    for (int pgs : {1, 2, 5}) {
        auto row = mip.NewMIP();
        row->SetPgsID(pgs);
        row->MIPValues().SetValues(0, 7.5 + pgs);
        // Values are indexed from 0 and columns are numbered from 1, so index 9 ends up in
        // PGS_10_MIN, checked below.
        row->MIPValues().SetValues(9, 0.0);
        row->CalculatedWith().Add(100 + pgs, 1, 2);
        mip.Save(row.get());
    }
    // A higher number under another type must not count for gstDistance: the next number there has
    // to be 6, not 10.
    auto other = mip.NewMIP();
    other->SetMIPType(gstHid);
    other->SetPgsID(9);
    mip.Save(other.get());

    mip.GetMIPPlayer(3, gstDistance);
    // Three rows of this type are stored, but only the one with the highest number is loaded. Its
    // first value is 7.5 + 5 = 12.5.
    ASSERT_EQ(mip.GetObjectCount(), 1);
    TyufdbMIPPlayerValue* current = mip.GetObjects(0);
    EXPECT_EQ(current->PgsID(), 5);
    EXPECT_DOUBLE_EQ(current->MIPValues().GetValues(0), 12.5);
    EXPECT_DOUBLE_EQ(current->PgsDate(), TodayDate());
    EXPECT_EQ(current->CalculatedWith().Text(), "105,1,2");
    EXPECT_EQ(mip.NewMIP()->PgsID(), 6);
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    EXPECT_EQ(Scratch().CliScalar("select PGS_10_MIN is null from PLAYER_GAMESPEED where PGS_ID = 5"), pg ? "t" : "1")
        << "a value of 0 is NULL";

    // Open leaves the list alone
    mip.Open(3, gstHid);
    // The last number now comes from the other type, while the single gstDistance row stays
    // listed.
    EXPECT_EQ(mip.LastPgsID(), 9);
    EXPECT_EQ(mip.GetObjectCount(), 1);
    mip.Close();

    // Four rows exist at this point. Deleting by type removes one of them; gstNone then removes
    // the athlete's rows of every type.
    mip.DeleteMIPPlayer(3, gstHid);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER_GAMESPEED"), "3");
    mip.DeleteMIPPlayer(3, gstNone);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER_GAMESPEED"), "0");
}

YUF_DATABASE_BACKENDS(GameSpeedTest);
