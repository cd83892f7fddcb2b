// The database layer on every backend: NULL rules of the row buffer, keys, row and table classes,
// the settings store. Each test runs on a real SQLite file, on PostgreSQL and over ODBC.
#include "DbTestSupport.h"

#include "shared/db/DBComponent.h"
#include "shared/db/Schema.h"
#include "shared/db/Settings.h"
#include "shared/zones/Zones.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <clocale>
#include <cmath>

using namespace yuf;
using namespace yuf::test;

namespace {

// The table has a column for each kind of setter under test. The width of 10 serves the text
// cutting checks, the CHECK on YR_COUNT gives a way to make a post fail, and IF NOT EXISTS lets
// the statement run again before each test.
const char* kTestTableDdl = R"(
CREATE TABLE IF NOT EXISTS YT_ROWS (
    YR_ID      INTEGER NOT NULL,
    YR_NAME    VARCHAR(10),
    YR_COUNT   INTEGER,
    YR_FLAG    SMALLINT,
    YR_AMOUNT  NUMERIC(19,4),
    YR_RATE    DOUBLE PRECISION,
    YR_WHEN    TIMESTAMP,
    YR_BIG     BIGINT,
    CHECK (YR_COUNT IS NULL OR YR_COUNT >= 0),
    PRIMARY KEY (YR_ID)
))";

// Gives each test a database on the backend named by the parameter, with YT_ROWS in place. Rows
// may stay behind from other tests, so tests work on keys from newId() or on unique group names
// and do not assume an empty table.
class Db : public ::testing::TestWithParam<Backend> {
protected:
    // GTEST_SKIP() in SetUp() also keeps the test body from running, so a test can use db without
    // checking it.
    void SetUp() override
    {
        std::string reason;
        db = openDatabase(GetParam(), dir, &reason);
        if (!db)
            GTEST_SKIP() << reason;
        // The registration and the table are made from the same text, so the columns known to the
        // program and those in the database cannot drift apart.
        db::RegisterTables(db::ParseSchemaText(kTestTableDdl));
        auto& c = db->Connection();
        c.StartTransaction();
        // On PostgreSQL, two sessions running CREATE TABLE IF NOT EXISTS at the same moment can
        // still collide. The lock makes them take turns and is released by the Commit() below, so
        // it must be taken inside the transaction. The number matters only in being the same for
        // those who share the lock.
        if (c.Dialect() == SqlDialect::PostgreSQL)
            c.ExecDirect("SELECT pg_advisory_xact_lock(734002)");
        c.ExecDirect(kTestTableDdl);
        c.Commit();
    }
    // A key of YT_ROWS that no other test uses.
    int newId() { return db->GetNextValue("YT_ROWS"); }

    // dir is declared before db, so the database object is destroyed first and the folder after
    // it.
    TempDir dir;
    std::unique_ptr<TyufDatabase> db;
};

std::string paramName(const ::testing::TestParamInfo<Backend>& info) { return backendName(info.param); }

// A minimal row class for the generic table. PrepareSave() and PrepareParams() select the row by
// its key, AfterInsert() supplies the key of a new one, and the last two methods copy between the
// members and the row buffer.
class TTestRow : public TyufDBComponent {
public:
    explicit TTestRow(TyufDatabase* d) : TyufDBComponent(d) {}
    // -1 marks a row without a key. No stored row has it, so the select in PrepareSave() finds
    // nothing and the save becomes an insert.
    int id = -1;
    QString name;
    int count = 0;
    static void PrepareOpen(TyufQuery& q) { q.SetText("select * from YT_ROWS"); }
    static void OrderBy(TyufQuery& q) { q.OrderBy("YR_ID"); }
    void PrepareSave(TyufQuery& q) override { q.SetText("select * from YT_ROWS where YR_ID = :YR_ID"); }
    void PrepareParams(TyufQuery& q) override { q.SetParamAsInteger("YR_ID", id); }
    void AfterInsert(TyufQuery& q) override
    {
        // A key set by the caller is kept, which lets a test force a duplicate. Otherwise one is
        // drawn from the YT_ROWS sequence, the same that newId() uses, so the two cannot hand out
        // the same key.
        if (id > 0)
            q.SetFieldAsIntegerReq("YR_ID", id);
        else
            id = GetPrimaryKey(q, "YR_ID", "YT_ROWS");
    }
    void DataSetToObject(TyufQuery& q) override
    {
        id = q.GetFieldAsInteger("YR_ID");
        name = q.GetFieldAsString("YR_NAME");
        count = q.GetFieldAsInteger("YR_COUNT");
    }
    // The key is left out on purpose: AfterInsert() sets it once for a new row, and an update must
    // not change it.
    void ObjectToDataSet(TyufQuery& q) override
    {
        q.SetFieldAsString("YR_NAME", name);
        q.SetFieldAsInteger("YR_COUNT", count);
    }
};

} // namespace

TEST_P(Db, EmptyValuesAreWrittenAsNullAndUnchangedRowsAreNeverWritten)
{
    const int id = newId();
    TyufQuery q(&db->Connection());
    q.SetText("select * from YT_ROWS");
    q.Where("YR_ID", id, true, true);
    ASSERT_TRUE(q.Open());
    ASSERT_TRUE(q.IsEmpty());
    q.Edit();  // empty result: appends
    EXPECT_EQ(q.State(), TyufDataSetState::dsInsert);
    q.SetFieldAsIntegerReq("YR_ID", id);
    q.SetFieldAsString("YR_NAME", "x");
    q.SetFieldAsInteger("YR_COUNT", 5);
    q.SetFieldAsBoolean("YR_FLAG", false);
    q.SetFieldAsCurrency("YR_AMOUNT", 12.3456);
    q.SetFieldAsFloat("YR_RATE", 2.5);
    q.SetFieldAsDateTime("YR_WHEN", 45000.75);  // 2023-03-15 18:00
    // This is 2^53 + 1, the first whole number that a double cannot hold. If the value passed
    // through a double on its way, it would come back ending in 992.
    q.SetFieldAsInt64("YR_BIG", 9007199254740993LL);
    q.Post();
    // Opening again reads what the database holds, so the checks do not merely see the values left
    // in the buffer.
    ASSERT_TRUE(q.Open());
    EXPECT_DOUBLE_EQ(q.GetFieldAsCurrency("YR_AMOUNT"), 12.3456);
    EXPECT_DOUBLE_EQ(q.GetFieldAsDateTime("YR_WHEN"), 45000.75);
    EXPECT_EQ(q.GetFieldAsInt64("YR_BIG"), 9007199254740993LL);
    EXPECT_EQ(q.FieldSize("YR_NAME"), 10);

    // Empty values: NULL, except the Boolean and the required setters.
    q.SetFieldAsString("YR_NAME", "");
    q.SetFieldAsInteger("YR_COUNT", 0);
    q.SetFieldAsCurrency("YR_AMOUNT", 0);
    // NaN is the empty value for a float, while the dates -1 here and 0 further down both count as
    // no date.
    q.SetFieldAsFloat("YR_RATE", std::nan(""));
    q.SetFieldAsDateTime("YR_WHEN", -1);
    q.SetFieldAsInt64("YR_BIG", 0);
    q.SetFieldAsBoolean("YR_FLAG", true);
    q.Post();
    const QString where = " from YT_ROWS where YR_ID = ?";
    // A column name cannot be a bound parameter, so it is joined into the text; the key is bound.
    // The count is 1 only if the row exists and the column is NULL.
    for (const char* col : {"YR_NAME", "YR_COUNT", "YR_AMOUNT", "YR_RATE", "YR_WHEN", "YR_BIG"})
        EXPECT_EQ(scalar(*db, QString("select count(*)") + where + " and " + col + " is null", {id}).toInt(), 1) << col;
    EXPECT_EQ(scalar(*db, "select YR_FLAG" + where, {id}).toInt(), 1);

    // Setters that change nothing leave the record in browse state and write nothing.
    ASSERT_TRUE(q.Open());
    // The counter is read after Open() and compared after Post(), so a single needless write in
    // between would show.
    const auto writes = db->Connection().WriteStatementCount();
    q.SetFieldAsString("YR_NAME", "");
    q.SetFieldAsInteger("YR_COUNT", 0);
    q.SetFieldAsCurrency("YR_AMOUNT", 0);
    q.SetFieldAsFloat("YR_RATE", std::nan(""));
    q.SetFieldAsDateTime("YR_WHEN", 0);
    q.SetFieldAsBoolean("YR_FLAG", true);
    q.SetFieldAsString("NO_SUCH_COLUMN", "ignored");
    // No setter has left browse state, not even the one for an unknown column, so the Post() that
    // follows has nothing to send.
    EXPECT_EQ(q.State(), TyufDataSetState::dsBrowse);
    q.Post();
    EXPECT_EQ(db->Connection().WriteStatementCount(), writes);

    // Required setters write 0; a text is cut to the column and compared after the cut.
    q.SetFieldAsIntegerReq("YR_COUNT", 0);
    // The required setter has no way to express "empty", so NaN becomes 0 instead of NULL.
    q.SetFieldAsFloatReq("YR_RATE", std::nan(""));
    q.SetFieldAsString("YR_NAME", "abcdefghijKLMNOP");
    q.Post();
    // The value is compared as text because NULL would also turn into 0 as a number; as text it
    // would be empty and differ from "0".
    EXPECT_EQ(scalar(*db, "select YR_COUNT" + where, {id}).toString(), "0");
    EXPECT_EQ(scalar(*db, "select YR_RATE" + where, {id}).toDouble(), 0.0);
    EXPECT_EQ(scalar(*db, "select YR_NAME" + where, {id}).toString(), "abcdefghij");
    ASSERT_TRUE(q.Open());
    const auto writes2 = db->Connection().WriteStatementCount();
    // The 16 characters are cut to "abcdefghij", which is what the row already holds. Comparing
    // before the cut would see a difference and write the row again.
    q.SetFieldAsString("YR_NAME", "abcdefghijKLMNOP");
    q.Post();
    EXPECT_EQ(db->Connection().WriteStatementCount(), writes2);
}

// A day count below 0 is a day before 30 December 1899 plus a time counted forward from its
// midnight: -1.25 is 29 December 1899 06:00, in the database as in every stored file.
TEST_P(Db, DateTimesBeforeTheDayCountStartKeepTheirTimeOfDay)
{
    const int id = newId();
    TyufQuery ins(&db->Connection());
    ins.SetText("insert into YT_ROWS (YR_ID, YR_WHEN) values (:YR_ID, :YR_WHEN)");
    ins.SetParamAsInteger("YR_ID", id);
    ins.SetParamAsDatetime("YR_WHEN", -1.25);
    ins.ExecSQL();
    const QString held = cliScalar(GetParam(), dir, QString("select YR_WHEN from YT_ROWS where YR_ID = %1").arg(id));
    // Date and time are looked for separately, so it does not matter how a backend separates them
    // or whether it adds fractions of a second.
    EXPECT_TRUE(held.startsWith("1899-12-29") && held.contains("06:00:00")) << held.toStdString();

    TyufQuery q(&db->Connection());
    q.SetText("select * from YT_ROWS");
    q.Where("YR_ID", id, true, true);
    ASSERT_TRUE(q.Open());
    // Reading has to apply the same rule backwards: day -1 with a quarter of a day is -1.25.
    // Simply adding the two would give -0.75.
    EXPECT_DOUBLE_EQ(q.GetFieldAsDateTime("YR_WHEN"), -1.25);
}

TEST_P(Db, KeysComeFromSequencesAndRangesReserveConsecutiveKeys)
{
    const QString seq = uniqueName("SEQ");
    EXPECT_EQ(db->GetNextValue(seq), 1);
    EXPECT_EQ(db->GetNextValue(seq), 2);
    // The first key of the range is returned. After 1 and 2, ten keys from 3 on reach up to 12,
    // the value that the next line finds in SEQUENCES.
    EXPECT_EQ(db->GetNextRange(seq, 10), 3);
    EXPECT_EQ(scalar(*db, "select SQ_VALUE from SEQUENCES where SQ_TABLE = ?", {seq}).toInt(), 12);
    // A count of 0 or below reserves one key: 0 returns 13, -5 returns 14, and the next single key
    // is 15.
    EXPECT_EQ(db->GetNextRange(seq, 0), 13);
    EXPECT_EQ(db->GetNextRange(seq, -5), 14);
    EXPECT_EQ(db->GetNextValue(seq), 15);
    // SQLite has no stored procedures, so keys are drawn there in another way; the results above
    // must be the same.
    EXPECT_EQ(db->HasNextValueProcedure(), GetParam() != Backend::SQLite);
}

TEST_P(Db, FirstSaveInsertsWithOneKeyThenUpdates)
{
    TyufGenericDatabaseObject<TTestRow> table(db.get());
    TTestRow* row = table.AddObject();
    row->name = "first";
    row->count = 3;
    row->SetModified(true);
    const int before = scalar(*db, "select SQ_VALUE from SEQUENCES where SQ_TABLE = 'YT_ROWS'").toInt();
    table.Save(row);
    // The key is only expected to be greater than before, not exactly one more, since other tests
    // may draw from the same sequence on a shared server meanwhile. The check below allows for
    // that in the same way.
    EXPECT_GT(row->id, before);
    EXPECT_FALSE(row->Modified());
    const int after = scalar(*db, "select SQ_VALUE from SEQUENCES where SQ_TABLE = 'YT_ROWS'").toInt();
    EXPECT_GE(after, row->id);

    const int id = row->id;
    row->name = "second";
    // SetModified() was not called after the name changed, yet the new name must reach the
    // database: a save goes by the differences in the row buffer, not by the mark alone.
    table.Save(row);
    EXPECT_EQ(row->id, id) << "an existing row keeps its key";
    EXPECT_EQ(scalar(*db, "select YR_NAME from YT_ROWS where YR_ID = ?", {id}).toString(), "second");

    // Saving an unchanged row writes nothing.
    const auto writes = db->Connection().WriteStatementCount();
    table.Save(row);
    EXPECT_EQ(db->Connection().WriteStatementCount(), writes);

    // A failing post keeps the row marked modified, in Save and in Insert.
    row->count = -1;  // violates the table's check
    row->SetModified(true);
    EXPECT_THROW(table.Save(row), EyufDatabaseError);
    EXPECT_TRUE(row->Modified());
    // NewObject() hands the row to the caller and does not add it to the table's list, unlike
    // AddObject() above.
    auto dup = table.NewObject();
    dup->id = id;  // key already taken
    dup->name = "dup";
    dup->SetModified(true);
    // Insert() appends to the query that is open in SQL(). No row has the key -1, so this supplies
    // the columns with an empty result.
    table.SQL().SetText("select * from YT_ROWS where YR_ID = -1");
    ASSERT_TRUE(table.SQL().Open());
    // The preset key is above 0, so AfterInsert() keeps it and the primary key rejects the row.
    EXPECT_THROW(table.Insert(dup.get()), EyufDatabaseError);
    EXPECT_TRUE(dup->Modified());
    table.Close();

    // Retreive into the own list and into a given one.
    table.SQL().SetText("select * from YT_ROWS");
    table.SQL().Where("YR_ID", id);
    table.Retreive();
    // The list already held the row from AddObject(). A count of 1 means that Retreive() replaced
    // the content instead of adding to it, so from here on the row is reached through Objects(0).
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Objects(0)->name, "second");
    EXPECT_FALSE(table.Objects(0)->Modified());
    const QString guid = table.Objects(0)->GUID().toString();
    EXPECT_EQ(table.GetByGUID(guid), table.Objects(0));
    EXPECT_EQ(table.GetByGUID(""), nullptr);
    TyufGenericDatabaseObject<TTestRow>::List other;
    table.SQL().SetText("select * from YT_ROWS where YR_ID = -1");
    table.Retreive(&other);
    EXPECT_TRUE(other.empty());
    // Filling a list given by the caller leaves the table's own list as it was.
    EXPECT_EQ(table.Count(), 1);
    EXPECT_THROW(table.Objects(5), std::out_of_range);
    EXPECT_THROW(table.Delete(table.Objects(0)), EyufDatabaseError) << "Delete not implemented";
}

TEST_P(Db, SettingsStoreFormatsAndRoundTrips)
{
    const QString group = uniqueName("PC");
    {
        TyufdbSettings s(db.get(), stServerPC, 0, group);
        // Floats are stored as text with 15 significant digits and a three-digit exponent: 1.5
        // becomes 1.50000000000000E+000, whatever the backend.
        s.WriteFloat("General", "Rate", 1.5);
        s.WriteFloat("General", "Small", -0.000123);
        s.WriteBool("General", "On", true);
        s.WriteInteger("General", "Count", -42);
        s.WriteString("General", "Text", "hello");
        s.WriteString("General", "Empty", "");
        s.WriteString("General", "Bad", "abc");
        s.SaveSettings();
    }
    // Reads one stored value directly from the table, past the settings object, so the stored form
    // is tested and not just the round trip.
    auto stored = [&](const QString& ident) {
        return scalar(*db, "select SET_VALUE from SETTINGS where SET_TYPE = 1 and ANL_ID = 0 and SET_GROUP = ? "
                           "and SET_IDENT = ?",
                      {group, ident});
    };
    EXPECT_EQ(stored("Rate").toString(), "1.50000000000000E+000");
    EXPECT_EQ(cliScalar(GetParam(), dir,
                        "select SET_VALUE from SETTINGS where SET_GROUP = '" + group + "' and SET_IDENT = 'Rate'"),
              "1.50000000000000E+000");
    EXPECT_EQ(stored("Small").toString(), "-1.23000000000000E-004");
    EXPECT_EQ(stored("On").toString(), "1");
    EXPECT_TRUE(stored("Empty").isNull());

    // A new object has to load the rows from the database; the one that wrote them went out of
    // scope above.
    TyufdbSettings s(db.get(), stServerPC, 0, group);
    s.LoadSettings();
    EXPECT_EQ(s.Count(), 7);
    EXPECT_DOUBLE_EQ(s.ReadFloat("general", "Rate", 0), 1.5);
    EXPECT_DOUBLE_EQ(s.ReadFloat("General", "Small", 0), -0.000123);
    EXPECT_TRUE(s.ReadBool("General", "On", false));
    EXPECT_EQ(s.ReadInteger("General", "Count", 0), -42);
    // Text that is not a number gives the caller's default, just as a missing entry does; there is
    // no exception.
    EXPECT_EQ(s.ReadInteger("General", "Bad", 7), 7);
    EXPECT_EQ(s.ReadInteger("General", "Missing", 8), 8);
    EXPECT_EQ(s.ReadString("General", "Empty", "def"), "def");
    EXPECT_EQ(s.ReadString("General", "text", "def"), "def") << "keys compare exactly";
    EXPECT_EQ(s.Count(), 7) << "reading adds no row";

    // One section rule for reads and writes: a write with another spelling updates the same row.
    s.WriteString("GENERAL", "Text", "world");
    EXPECT_EQ(s.Count(), 7);
    // An unchanged value is not written again.
    s.WriteString("General", "Count", "-42");
    // Two values were set since loading, but "-42" equals the stored text of Count. Only Text
    // differs, so exactly one statement may be written.
    const auto writes = db->Connection().WriteStatementCount();
    s.SaveSettings();
    EXPECT_EQ(db->Connection().WriteStatementCount(), writes + 1);
    EXPECT_EQ(scalar(*db, "select count(*) from SETTINGS where SET_GROUP = ? and SET_IDENT = 'Text'", {group}).toInt(), 1);
    EXPECT_EQ(stored("Text").toString(), "world");

    EXPECT_TRUE(s.SectionExists("general"));
    s.EraseSection("GENERAL");
    // The rows are gone although SaveSettings() was not called: erasing a section acts on the
    // database at once.
    EXPECT_EQ(scalar(*db, "select count(*) from SETTINGS where SET_GROUP = ?", {group}).toInt(), 0);
}

TEST_P(Db, BlobsAreSplitAndAShorterBlobLeavesNoOldTail)
{
    const QString group = uniqueName("PC");
    QString longText;
    for (int i = 0; i < 600; ++i)
        longText += QChar('a' + i % 26);
    longText[249] = ' ';  // a blank at a row's end belongs to the text
    {
        TyufdbSettings s(db.get(), stClientPC, 3, group);
        s.WriteBlob("Layout", "Grid", longText);
        // The key looks much like a piece of the blob but belongs to another setting. It must
        // survive when the blob is shortened.
        s.WriteString("Layout", "GridX_0", "other key");
        s.SaveSettings();
    }
    // "_" stands for any one character in LIKE, so it is escaped. Without that the pattern would
    // also match GridX_0 and count four rows instead of three.
    EXPECT_EQ(scalar(*db, "select count(*) from SETTINGS where SET_GROUP = ? and SET_IDENT like 'Grid\\_%' escape '\\'",
                     {group}).toInt(), 3);
    // The pieces are 250 characters long, so 600 characters make two full rows and a third with
    // the remaining 100.
    EXPECT_EQ(scalar(*db, "select SET_VALUE from SETTINGS where SET_GROUP = ? and SET_IDENT = 'Grid_2'", {group})
                  .toString().size(), 100);
    TyufdbSettings s(db.get(), stClientPC, 3, group);
    s.LoadSettings();
    EXPECT_EQ(s.ReadBlob("Layout", "Grid", ""), longText);
    // The short text fits into one row, so Grid_1 and Grid_2 must be removed. Left in place, they
    // would be joined on when the blob is read. Two entries remain at the end: Grid_0 and GridX_0.
    s.WriteBlob("Layout", "Grid", "short");
    s.SaveSettings();

    TyufdbSettings t(db.get(), stClientPC, 3, group);
    t.LoadSettings();
    EXPECT_EQ(t.ReadBlob("layout", "Grid", "def"), "short");
    EXPECT_EQ(t.ReadString("Layout", "GridX_0", ""), "other key");
    EXPECT_EQ(t.Count(), 2);
}

TEST_P(Db, AnEmptyGroupIsStoredAsEmptyTextAndFoundAgain)
{
    // The group cannot tell this test's rows from others here, so a fresh key serves as the
    // address instead.
    const int anl = newId();  // an address no other test uses
    {
        TyufdbSettings s(db.get(), stAnalyse, anl, "");
        s.WriteString("A", "k", "v");
        s.SaveSettings();
    }
    // In SQL a comparison with '' does not match NULL, so the row is counted only if the group was
    // stored as text.
    EXPECT_EQ(scalar(*db, "select count(*) from SETTINGS where ANL_ID = ? and SET_GROUP = ''", {anl}).toInt(), 1);
    EXPECT_EQ(cliScalar(GetParam(), dir,
                        QString("select count(*) from SETTINGS where ANL_ID = %1 and SET_GROUP = '' and "
                                "SET_VALUE = 'v'").arg(anl)),
              "1");
    TyufdbSettings s(db.get(), stAnalyse, anl, "");
    s.LoadSettings();
    EXPECT_EQ(s.ReadString("A", "k", ""), "v");
}

TEST_P(Db, SettingsUnderAGermanLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale() returns a pointer into storage that a later call may overwrite, so the name is
    // copied before the locale is changed.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // The C library and Qt keep separate locales. Both are switched, because number formatting may
    // follow either.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString group = uniqueName("DE");
    {
        TyufdbSettings s(db.get(), stServerPC, 0, group);
        s.WriteFloat("S", "F", 1234.5);
        s.WriteString("S", "Plain", "1.5");
        s.WriteString("S", "Comma", "1,5");
        s.SaveSettings();
    }
    TyufdbSettings s(db.get(), stServerPC, 0, group);
    s.LoadSettings();
    // The values are read while the German locale is active and kept in locals, so both locales
    // can be restored before the checks.
    const double f = s.ReadFloat("S", "F", 0);
    const double plain = s.ReadFloat("S", "Plain", 0);
    const double comma = s.ReadFloat("S", "Comma", 9);
    const QString text = s.ReadString("S", "F", "");
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text, "1.23450000000000E+003");
    EXPECT_DOUBLE_EQ(f, 1234.5);
    EXPECT_DOUBLE_EQ(plain, 1.5);
    // "1,5" is not a number for the store, even in a locale that writes it so, and the default 9
    // comes back.
    EXPECT_DOUBLE_EQ(comma, 9) << "only \".\" is a decimal separator";
}

TEST_P(Db, ARowReadWithSubSelectsIsWrittenToTheTableOfTheStatement)
{
    const int id = newId();
    scalar(*db, "insert into YT_ROWS (YR_ID, YR_NAME) values (?, 'a')", {id});
    TyufQuery q(&db->Connection());
    // a sub-select names SEQUENCES first and the outer "from" opens a parenthesis
    q.SetText("select r.*, (select count(*) from SEQUENCES s where s.SQ_TABLE = 'YT_ROWS') as N");
    q.AddLine("from ( YT_ROWS r left outer join SEQUENCES s2 on (s2.SQ_TABLE = r.YR_NAME) )");
    q.AddLine("where r.YR_ID = :YR_ID");
    q.SetParamAsInteger("YR_ID", id);
    ASSERT_TRUE(q.Open());
    // newId() has drawn from the YT_ROWS sequence, so SEQUENCES holds one row of that name. The
    // outer join keeps the wanted row even when nothing matches its name.
    EXPECT_EQ(q.GetFieldAsInteger("N"), 1);
    EXPECT_EQ(q.FieldSize("YR_NAME"), 10) << "the columns are those of YT_ROWS";
    q.SetFieldAsString("YR_NAME", "b");
    // The statement mentions SEQUENCES before YT_ROWS. Taking the first table named would send the
    // update to the wrong one.
    q.Post();
    q.Close();
    EXPECT_EQ(scalar(*db, "select YR_NAME from YT_ROWS where YR_ID = ?", {id}).toString(), "b");
}

TEST_P(Db, FieldsAreFoundByTheirBareNameAndMissingOnesAreHarmless)
{
    TyufQuery q(&db->Connection());
    // The part before the dot is dropped, so both "A.X" and "B.X" are reached as X and the later
    // one gives 2.
    q.SetText("select 1 as \"A.X\", 2 as \"B.X\", 3 as Y");
    ASSERT_TRUE(q.Open());
    EXPECT_EQ(q.GetFieldAsInteger("X"), 2) << "the later prefixed field wins";
    // Field names are found regardless of case. A missing one reads as 0, empty text, false or a
    // null variant, and setting it changes nothing.
    EXPECT_EQ(q.GetFieldAsInteger("y"), 3);
    EXPECT_EQ(q.GetFieldAsInteger("missing"), 0);
    EXPECT_EQ(q.GetFieldAsString("missing"), "");
    EXPECT_FALSE(q.GetFieldAsBoolean("missing"));
    EXPECT_TRUE(q.GetFieldAsVariant("missing").isNull());
    q.SetFieldAsInteger("missing", 5);
    EXPECT_EQ(q.State(), TyufDataSetState::dsBrowse);
    // A statement that fails is reported through LastError, not as an exception.
    q.SetText("select * from NO_SUCH_TABLE");
    EXPECT_FALSE(q.Open());
    EXPECT_FALSE(q.LastError().isEmpty());
    // A faulty statement must not be mistaken for a lost connection.
    EXPECT_TRUE(db->Connected());
}

TEST_P(Db, ZonesAreReadFromTheirSections)
{
    const QString group = uniqueName("Z");
    {
        TyufdbSettings s(db.get(), stPersonal, 0, group);
        // The count is kept under the prefix with an "s" in the section Zones, and each zone has a
        // section made of the prefix and its index, starting at 0.
        s.WriteInteger("Zones", "Speeds", 2);
        s.WriteString("Speed0", "Description", "Walk");
        s.WriteString("Speed0", "Color", "#FF0000");
        s.WriteFloat("Speed0", "Begin", 0);
        s.WriteFloat("Speed0", "End", 2.5);
        s.WriteFloat("Speed0", "Weight", 1);
        s.WriteString("Speed1", "Color", "00FF00");
        s.WriteFloat("Speed1", "Begin", 2.5);
        s.WriteBool("Speed1", "Visible", false);
        s.SaveSettings();
    }
    TyufdbSettings s(db.get(), stPersonal, 0, group);
    s.LoadSettings();
    TyufZones zones;
    // A zone is put in beforehand to show that ReadZones() replaces the content; adding to it
    // would give three zones.
    zones.Add();
    s.ReadZones("Speed", zones);
    ASSERT_EQ(zones.Count(), 2);
    EXPECT_EQ(zones.Zone(0)->Description(), "Walk");
    // Red ends up in the lowest byte, so the byte order is the reverse of the text. The second
    // colour shows that the "#" may be left out; being pure green, it reads the same in both
    // orders.
    EXPECT_EQ(zones.Zone(0)->Color(), 0x0000FF);  // "#RRGGBB" is red-green-blue
    EXPECT_DOUBLE_EQ(zones.Zone(0)->Max(), 2.5);
    EXPECT_DOUBLE_EQ(zones.Zone(0)->Weight(), 1);
    // The first zone has no Visible entry, and a zone without one is shown.
    EXPECT_TRUE(zones.Zone(0)->Visible());
    EXPECT_EQ(zones.Zone(1)->Color(), 0x00FF00);
    EXPECT_DOUBLE_EQ(zones.Zone(1)->Min(), 2.5);
    EXPECT_FALSE(zones.Zone(1)->Visible());
}

TEST_P(Db, ConfiguredServersAreTheGroupsWithServerSettings)
{
    const QString group = uniqueName("SRV");
    {
        TyufdbSettings s(db.get(), stServerPC, 0, group);
        s.WriteString("A", "b", "c");
        s.SaveSettings();
    }
    TyufdbSettings s(db.get(), stServerPC, 0, "");
    // This fills the object with one entry per configured server, so the group given to the
    // constructor does not limit the result.
    s.GetConfiguredServers();
    bool found = false;
    // The test searches for its own group instead of expecting a certain count, because other
    // tests leave server settings in the same database.
    for (int i = 0; i < s.Count(); ++i)
        found = found || s.Objects(i)->Group() == group;
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Backends, Db, ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::ODBC),
                         paramName);
