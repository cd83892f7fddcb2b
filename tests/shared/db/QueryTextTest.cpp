// The SQL text builder: conditions and ordering travel as named parameters.
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/Query.h"

#include <gtest/gtest.h>

using namespace yuf;

TEST(QueryText, ConditionsAppendOnlyWhatFilters)
{
    TyufDatabaseConnection c;
    TyufQuery q(&c);
    q.SetText("select * from DATASETS");
    q.Where("DTS_ID", 0, true, false);
    EXPECT_EQ(q.GetText(), "select * from DATASETS");
    EXPECT_EQ(q.WhereCount(), 0);
    q.Where("DTS_ID", 0, true, true);
    q.Where("DTS_NAME", QString("Ab"), false, false, true);
    q.Where("DTS_DONE", false);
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
    q.SetText("select ':NOPE', a::text from T where X = :X -- :ALSO_NOT");
    EXPECT_EQ(q.ParamNames(), QStringList({"X"}));
    q.SetParamAsInteger("Y", 3);  // no such parameter: nothing happens
    EXPECT_THROW(q.ParamByName("Y"), EyufDatabaseError);
    q.SetParamAsFloat("X", 0);
    EXPECT_TRUE(q.ParamByName("X").isNull()) << "a float 0 travels as NULL";
    EXPECT_THROW(q.Where("X; drop table T", 1), EyufDatabaseError) << "field names must be identifiers";
    EXPECT_THROW(q.OrderBy("a b"), EyufDatabaseError);
}
