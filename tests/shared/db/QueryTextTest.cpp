// The SQL text builder: conditions and ordering travel as named parameters.
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/Query.h"
#include "shared/util/DateTime.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

using namespace yuf;

// One query object is carried through the test, so each expectation builds on the conditions added
// before it.
TEST(QueryText, ConditionsAppendOnlyWhatFilters)
{
    TyufDatabaseConnection c;
    TyufQuery q(&c);
    q.SetText("select * from DATASETS");
    // With the fourth argument false, a value of 0 means "no filter": text and count stay as they
    // were. The same 0 passed with true on the next call does become a condition.
    q.Where("DTS_ID", 0, true, false);
    EXPECT_EQ(q.GetText(), "select * from DATASETS");
    EXPECT_EQ(q.WhereCount(), 0);
    q.Where("DTS_ID", 0, true, true);
    // The third argument false joins with "or". The last argument turns the comparison into "like"
    // and puts the wildcard behind the value, so "Ab" travels as "Ab%".
    q.Where("DTS_NAME", QString("Ab"), false, false, true);
    // With the default flags a false value filters nothing, so DTS_DONE appears neither in the
    // text nor in the count of 3.
    q.Where("DTS_DONE", false);
    // The true negates the null test. The condition counts, but it brings no parameter, which is
    // why DTS_END is absent from ParamNames below.
    q.WhereIsNull("DTS_END", true);
    q.OrderBy("DTS_NAME");
    q.OrderBy("DTS_ID", false);
    EXPECT_EQ(q.GetText(), "select * from DATASETS\r\n where \r\nDTS_ID = :DTS_ID\r\n or \r\nDTS_NAME like :DTS_NAME"
                           "\r\n and \r\n(not DTS_END is null)\r\norder by\r\nDTS_NAME\r\n, DTS_ID desc");
    EXPECT_EQ(q.WhereCount(), 3);
    EXPECT_EQ(q.GetParamAsInteger("DTS_ID"), 0);
    EXPECT_EQ(q.GetParamAsString("dts_name"), "Ab%");
    // A second Where for a field that already has its parameter only changes the value.
    q.Where("DTS_ID", 7);
    // Neither the "or" nor the "like" in the text is rewritten, and the new value is held as
    // given: "Cd", not "Cd%".
    q.Where("DTS_NAME", QString("Cd"), true, false, true);
    EXPECT_EQ(q.WhereCount(), 3);
    EXPECT_EQ(q.GetParamAsInteger("DTS_ID"), 7);
    EXPECT_EQ(q.GetParamAsString("DTS_NAME"), "Cd");
    EXPECT_EQ(q.ParamNames(), QStringList({"DTS_ID", "DTS_NAME"}));
}

TEST(QueryText, ParametersOnlyWhereTheTextHasThem)
{
    TyufDatabaseConnection c;
    TyufQuery q(&c);
    // Three colons here must not start a parameter: the one inside the quoted text, the double one
    // of the cast and the one in the trailing comment. Only X remains.
    q.SetText("select ':NOPE', a::text from T where X = :X -- :ALSO_NOT");
    EXPECT_EQ(q.ParamNames(), QStringList({"X"}));
    q.SetParamAsInteger("Y", 3);  // no such parameter: nothing happens
    EXPECT_THROW(q.ParamByName("Y"), EyufDatabaseError);
    q.SetParamAsFloat("X", 0);
    EXPECT_TRUE(q.ParamByName("X").isNull()) << "a float 0 travels as NULL";
    // Values travel as parameters, but a field name becomes part of the SQL text itself, so
    // anything other than an identifier has to raise.
    EXPECT_THROW(q.Where("X; drop table T", 1), EyufDatabaseError) << "field names must be identifiers";
    EXPECT_THROW(q.OrderBy("a b"), EyufDatabaseError);
}

#include "shared/db/Schema.h"

// Tables and columns are compared by position, so both scripts must also keep the same order, not
// just the same content.
TEST(SchemaFiles, BothDialectsDescribeTheSameTables)
{
    QString e1, e2;
    const auto lite = db::ParseSchemaText(QString::fromUtf8(db::embeddedSchemaText(SqlDialect::SQLite)), &e1);
    const auto pg = db::ParseSchemaText(QString::fromUtf8(db::embeddedSchemaText(SqlDialect::PostgreSQL)), &e2);
    EXPECT_TRUE(e1.isEmpty()) << e1.toStdString();
    EXPECT_TRUE(e2.isEmpty()) << e2.toStdString();
    // The sizes are asserted, not merely expected, because the loops below use one index for both
    // lists.
    ASSERT_EQ(lite.size(), pg.size());
    ASSERT_GE(lite.size(), 2u);
    EXPECT_EQ(lite[0].name, "SETTINGS");
    EXPECT_EQ(lite[1].name, "SEQUENCES");
    for (std::size_t t = 0; t < lite.size(); ++t) {
        EXPECT_EQ(lite[t].name, pg[t].name);
        EXPECT_EQ(lite[t].key, pg[t].key) << lite[t].name.toStdString();
        ASSERT_EQ(lite[t].columns.size(), pg[t].columns.size()) << lite[t].name.toStdString();
        for (std::size_t c = 0; c < lite[t].columns.size(); ++c) {
            const auto& a = lite[t].columns[c];
            const auto& b = pg[t].columns[c];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.kind, b.kind) << a.name.toStdString();
            EXPECT_EQ(a.size, b.size) << a.name.toStdString();
            EXPECT_EQ(a.notNull, b.notNull) << a.name.toStdString();
        }
    }
    // The lookups use lower case although the script's names are in upper case.
    const db::TableDef* settings = db::FindTable("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->column("set_value")->size, 250);
    EXPECT_EQ(settings->key, QStringList({"SET_TYPE", "SET_GROUP", "ANL_ID", "SET_SECTION", "SET_IDENT"}));
}

TEST(SchemaFiles, ScriptsSplitOutsideQuotesCommentsAndFunctionBodies)
{
    // Semicolons in the comment, the quoted default, the $$ body and the text with a doubled quote
    // must not split. The leading comment and the closing semicolons are dropped, and the last
    // statement counts without one.
    const QStringList parts = db::SplitSqlStatements(
        "-- a; comment\nCREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
        "CREATE FUNCTION f() RETURNS INTEGER AS $$ SELECT 1; $$ LANGUAGE sql;\nSELECT 'it''s;'");
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], "CREATE TABLE A (X VARCHAR(5) DEFAULT ';')");
    EXPECT_TRUE(parts[1].contains("$$ SELECT 1; $$"));
    EXPECT_EQ(parts[2], "SELECT 'it''s;'");
}

// The database's date-times and those of files, frames and JSON texts are one conversion: the same
// day count gives the same date and time of day everywhere, before 30 December 1899 too.
TEST(QueryDateTime, AgreesWithTheStoredForm)
{
    // The cases lie on both sides of day zero, 30 December 1899, because the time of day is
    // counted differently before it.
    const QDateTime cases[] = {
        QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1899, 12, 28), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(1753, 1, 1), QTime(12, 30, 15, 250), Qt::UTC),
        QDateTime(QDate(2023, 3, 15), QTime(18, 0), Qt::UTC),
    };
    for (const QDateTime& dt : cases) {
        const double stored = *TryEncodeDateTime({dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                                                  dt.time().minute(), dt.time().second(), dt.time().msec()});
        EXPECT_DOUBLE_EQ(DaysFromDateTime(dt), stored) << dt.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(DateTimeFromDays(stored), dt) << stored;
    }
    // The day part is -1 and 06:00 is a quarter day, which is taken away from zero: -1 - 0.25 =
    // -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(DaysFromDateTime(cases[0]), -1.25);
    EXPECT_FALSE(DateTimeFromDays(std::nan("")).isValid());
}
