// Row limits, aliases, names compared and ordered without regard to case, and the transaction
// guard, on every backend.
#include "database/support/ScratchDatabase.h"

#include "database/dialect/SqlDialect.h"
#include "database/dialect/Transaction.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/Query.h"

#include <algorithm>

using namespace yuf;
using namespace yuf::test;

namespace {

// Fills TEAMS with these names before each test and checks that the dialect helpers give the same
// results on every backend. The name tests go through names(), which joins the filter and the
// ordering in one query. The row limit and transaction tests use the ids instead, and an id is the
// position in this list plus one. Adding, removing or moving a name therefore changes the expected
// results of several tests.
const QStringList kNames = {"Team", "team", "TEAM", "TEAM B", "Teamwork", "Tea_m", "Tea%m", "Ärger", "ärger",
                            "O'Neil", "a!b", "Zebra"};

class DialectTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one would carry on and use
        // the database. It has to stop here by itself.
        if (IsSkipped())
            return;
        TyufQuery q(&Db()->Connection());
        q.SetText("insert into TEAMS (TEAM_ID, TEAM_NAME) values (:TEAM_ID, :TEAM_NAME)");
        // "Team" gets id 1 and "Zebra" id 12. The statement text is set once and only its
        // parameters change on each pass.
        for (int i = 0; i < int(kNames.size()); ++i) {
            q.SetParamAsInteger("TEAM_ID", i + 1);
            q.SetParamAsString("TEAM_NAME", kNames[i]);
            q.ExecSQL();
        }
    }
    QStringList names(const QString& value, bool prefix)
    {
        TyufQuery q(&Db()->Connection());
        q.SetText("select * from TEAMS");
        // The filter goes in before the ordering because SQL wants the where clause ahead of order
        // by. A null value adds no restriction, which the order test uses to get all names.
        WhereName(q, "TEAM_NAME", value, prefix);
        OrderByName(q, "TEAM_NAME");
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a list.
        EXPECT_TRUE(q.Open()) << q.LastError().toStdString();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.GetFieldAsString("TEAM_NAME");
        return out;
    }
};

} // namespace

TEST_P(DialectTest, NamesMatchWithoutRegardToCaseTheSameOnEveryBackend)
{
    // Expected lists are also in name order, as names() sorts them. Only A to Z are folded:
    // "ÄRGER" finds "Ärger", since the rest matches apart from case, but not "ärger", whose first
    // letter is a different character.
    const struct {
        const char* value;
        bool prefix;
        QStringList expected;
    } cases[] = {
        {"team", false, {"TEAM", "Team", "team"}},
        {"TEAM", true, {"TEAM", "Team", "team", "TEAM B", "Teamwork"}},
        {"team b", false, {"TEAM B"}},
        {"tea_", true, {"Tea_m"}},   // "_" and "%" in a prefix are plain characters
        {"TEA%", true, {"Tea%m"}},
        {"A!", true, {"a!b"}},
        {"o'neil", false, {"O'Neil"}},  // quotes reach the database as a bound value
        {"ÄRGER", false, {"Ärger"}},    // letters beyond A-Z compare as they are
        {"ärg", true, {"ärger"}},
        {"nobody", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.prefix ? " (prefix)" : ""));
        EXPECT_EQ(names(QString::fromUtf8(c.value), c.prefix), c.expected);
    }
}

TEST_P(DialectTest, NameOrderIsTheSameInTheDatabaseAndInCode)
{
    QStringList expected = kNames;
    // Sorting the same names in code must give the database's order, so that lists sorted on
    // either side can be mixed.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return TyufSqlDialect::CompareNames(a, b) < 0; });
    const QStringList all = names(QString(), false);
    EXPECT_EQ(all, expected);
    // The written-out list keeps both sides from being wrong in the same way. Names compare as if
    // in capitals, so "Tea%m" comes before "TEAM" and "Tea_m" after "Teamwork", because "_"
    // follows the capital letters. Names equal apart from case then go by their plain characters:
    // "TEAM", "Team", "team".
    EXPECT_EQ(all, (QStringList{"a!b", "O'Neil", "Tea%m", "TEAM", "Team", "team", "TEAM B", "Teamwork", "Tea_m",
                                "Zebra", "Ärger", "ärger"}));
}

TEST_P(DialectTest, RowLimitAndAliasFormsRun)
{
    const TyufSqlDialect d = TyufSqlDialect::Of(*Db());
    TyufQuery q(&Db()->Connection());
    // SelectTop takes the statement without its "select", since the place of a row limit depends
    // on the database. Ids below 5 in falling order start with 4, the one row kept.
    q.SetText(d.SelectTop(1, "TEAM_ID, TEAM_NAME from TEAMS where TEAM_ID < :TEAM_ID order by TEAM_ID desc"));
    q.SetParamAsInteger("TEAM_ID", 5);
    ASSERT_TRUE(q.Open()) << q.LastError().toStdString();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.GetFieldAsInteger("TEAM_ID"), 4);

    // inside a sub-select, with a counted column under an alias
    q.SetText("select count(*)" + d.Alias("TESTS") + " from TEAMS where TEAM_ID = (" +
              d.SelectTop(1, "TEAM_ID from TEAMS order by TEAM_ID desc") + ")");
    ASSERT_TRUE(q.Open()) << q.LastError().toStdString();
    // PostgreSQL turns an unquoted alias into lower case, so the exact name is checked as well as
    // the value. The count is 1 because the sub-select yields only the highest id.
    EXPECT_EQ(q.FieldName(0), "TESTS");
    EXPECT_EQ(q.GetFieldAsInteger("TESTS"), 1);
}

TEST_P(DialectTest, TransactionGuardRollsBackUnlessCommittedAndJoinsAnOuterOne)
{
    auto count = [&] { return Scratch().Scalar("select count(*) from TEAMS").toInt(); };
    const int before = count();
    TyufQuery q(&Db()->Connection());
    q.SetText("delete from TEAMS where TEAM_ID = :TEAM_ID");
    q.SetParamAsInteger("TEAM_ID", 1);
    try {
        TyufTransaction t(Db());
        q.ExecSQL();
        // The exception leaves the block without Commit, so the guard's destructor undoes the
        // delete before the handler runs and the count is unchanged.
        throw EyufDatabaseError("stop");
    } catch (const EyufDatabaseError&) {
    }
    EXPECT_EQ(count(), before);
    {
        TyufTransaction t(Db());
        // The parameter still holds 1, so the same delete runs again, this time to stay.
        q.ExecSQL();
        t.Commit();
    }
    EXPECT_EQ(count(), before - 1);

    Db()->StartTransaction();
    {
        // A transaction is already open, so this guard does not own it and leaves its end to the
        // outer code.
        TyufTransaction inner(Db());
        EXPECT_FALSE(inner.Own());
        q.SetParamAsInteger("TEAM_ID", 2);
        q.ExecSQL();
    }  // joined: nothing rolled back here
    EXPECT_TRUE(Db()->Connection().InTransaction());
    // Brings back team 2 but not team 1, whose delete was committed earlier, so the count is still
    // one below the start.
    Db()->Rollback();
    EXPECT_EQ(count(), before - 1);
}

YUF_DATABASE_BACKENDS(DialectTest);
