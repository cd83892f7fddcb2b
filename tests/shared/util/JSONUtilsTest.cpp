/*
 * Checks JSON member readers and the text forms of date-times and GUIDs. GetJSONValue gives a
 * pointer to a member, or null when there is none, and the readers turn that pointer into a value
 * or return the caller's default when it is null or does not convert. Date-times are doubles that
 * count days from 1899-12-30; dt builds the expected ones, and they are compared exactly.
 */
#include "shared/util/DateTime.h"
#include "shared/util/JSONUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace yuf;

namespace {

// A typed null, since a bare nullptr would not say which of the two document types is meant.
const Json* none = nullptr;

// Dereferences the result unchecked, so pass only dates and times that exist.
double dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return *TryEncodeDateTime({y, mo, d, h, mi, s, ms});
}

// Runs the body with the C locale set to German (decimal comma), restoring it afterwards.
template <class F>
void underGermanLocale(F body)
{
    // Copied at once, because a later setlocale call may overwrite the text behind the returned
    // pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale unchanged, so nothing needs restoring when the body is
    // skipped.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    body();
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace

TEST(JSONReaders, ReadMembersWithDefaults)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a reader going through double
    // would return a value one lower. The member "huge" is 2^64 - 1, too large for a signed 64-bit
    // integer.
    const Json obj = Json::parse(R"({"s":"text","i":42,"neg":-7,"big":9007199254740993,"ibig":"9007199254740993",
        "f":1.25,"fs":"2.5","fq":"1,5","b":true,"n":null,"si":" 12 ","x":"12x","huge":18446744073709551615,
        "i32max":2147483648,"e":"1e3","Name":"upper"})");

    EXPECT_EQ(JSONToString(GetJSONValue(obj, "s"), QStringLiteral("d")), QStringLiteral("text"));
    EXPECT_EQ(JSONToString(GetJSONValue(obj, "i"), QStringLiteral("d")), QStringLiteral("42"));
    EXPECT_EQ(JSONToString(GetJSONValue(obj, "f"), QStringLiteral("d")), QStringLiteral("1.25"));
    EXPECT_EQ(JSONToString(GetJSONValue(obj, "b"), QStringLiteral("d")), QStringLiteral("true"));
    EXPECT_EQ(JSONToString(GetJSONValue(obj, "missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(JSONToString(GetJSONValue(obj, "n"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetJSONValue(obj, "name"), nullptr); // names are case-sensitive
    EXPECT_EQ(GetJSONValue(Json::array({1}), "s"), nullptr);

    struct IntCase {
        const char* name;
        std::int64_t expected;
    } ints[] = {{"i", 42}, {"neg", -7}, {"big", 9007199254740993LL}, {"ibig", 9007199254740993LL},
                {"si", 12}, {"x", -1}, {"f", -1}, {"fs", -1}, {"b", -1}, {"n", -1}, {"huge", -1},
                {"missing", -1}, {"e", -1}};
    // Text counts as an integer when the whole of it is one, blanks around it aside: " 12 " is
    // read, while "12x", "2.5" and "1e3" give the default. Fractions and booleans are not
    // converted.
    for (const auto& c : ints)
        EXPECT_EQ(JSONToInt64(GetJSONValue(obj, c.name), -1), c.expected) << c.name;
    EXPECT_EQ(JSONToInt(GetJSONValue(obj, "i"), -1), 42);
    EXPECT_EQ(JSONToInt(GetJSONValue(obj, "big"), -1), -1);    // beyond 32 bits
    EXPECT_EQ(JSONToInt(GetJSONValue(obj, "i32max"), -1), -1); // 2^31
    EXPECT_EQ(JSONToInt(none, 5), 5);

    struct FloatCase {
        const char* name;
        double expected;
    } floats[] = {{"f", 1.25}, {"fs", 2.5}, {"i", 42}, {"e", 1000}, {"fq", -1}, {"b", -1}, {"s", -1}, {"n", -1},
                  {"missing", -1}};
    // Here "1e3" is accepted as 1000, but a decimal comma, as in "1,5", is not.
    for (const auto& c : floats)
        EXPECT_EQ(JSONToFloat(GetJSONValue(obj, c.name), -1.0), c.expected) << c.name;

    // The same readers over an order-keeping document.
    const OrderedJson ord = OrderedJson::parse(R"({"z":"3.75","a":1})");
    EXPECT_EQ(JSONToFloat(GetJSONValue(ord, "z"), 0.0), 3.75);
    EXPECT_EQ(JSONToInt(GetJSONValue(ord, "a"), 0), 1);
}

TEST(JSONReaders, UseTheDecimalPointUnderAGermanLocale)
{
    // Locale-dependent C conversions would stop at the point in "0.25", accept "0,25" and write
    // 0,5.
    underGermanLocale([] {
        const Json obj = Json::parse(R"({"f":0.5,"fs":"0.25","fc":"0,25"})");
        EXPECT_EQ(JSONToFloat(GetJSONValue(obj, "f"), -1.0), 0.5);
        EXPECT_EQ(JSONToFloat(GetJSONValue(obj, "fs"), -1.0), 0.25);
        EXPECT_EQ(JSONToFloat(GetJSONValue(obj, "fc"), -1.0), -1.0);
        EXPECT_EQ(JSONToString(GetJSONValue(obj, "f"), QString()), QStringLiteral("0.5"));
        EXPECT_EQ(FloatToText(1234.5), QStringLiteral("1234.5"));
    });
}

TEST(JSONDateTime, ReadsFixedPositions)
{
    // One bad part rejects the whole text, while missing time parts count as zero. Before day 0
    // the time still adds to the size of the number: 06:00 on 1899-12-29 is -(1 + 6/24) = -1.25,
    // not -0.75.
    const double def = -1;
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"2021-03-04", dt(2021, 3, 4)},
        {"2021-03-04T05:06:07.089Z", dt(2021, 3, 4, 5, 6, 7, 89)},
        {"2021-03-04T05:06:07.089+02:00", dt(2021, 3, 4, 5, 6, 7, 89)}, // zone ignored
        {"2021-03-04T05:06", dt(2021, 3, 4, 5, 6)},
        {"2021-03-04T", dt(2021, 3, 4)},
        {"2021-13-04", def},
        {"2021-02-29", def},
        {"2021-03-32", def},
        {"2021-03-04T24:00:00", def},
        {"2021-03-0", def},
        {"", def},
        {"xxxx-03-04", def},
        {"1899-12-30", 0},
        {"1899-12-29T06:00:00", -1.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSONToDateTime(QString::fromLatin1(c.text), def), c.expected) << c.text;

    const Json obj = Json::parse(R"({"t":"2020-01-02T03:04:05.006Z","n":5})");
    EXPECT_EQ(JSONToDateTime(GetJSONValue(obj, "t"), def), dt(2020, 1, 2, 3, 4, 5, 6));
    // A JSON number is not taken as a day count.
    EXPECT_EQ(JSONToDateTime(GetJSONValue(obj, "n"), def), def);
    EXPECT_EQ(JSONToDateTime(none, def), def);
}

TEST(JSONDateTime, WritesMillisecondsAndZ)
{
    // Zero means no date when writing, although the reader accepts "1899-12-30" and returns 0.
    EXPECT_EQ(DateTimeToJson(0), QString());
    EXPECT_EQ(DateTimeToJson(dt(2021, 3, 4, 5, 6, 7, 89)), QStringLiteral("2021-03-04T05:06:07.089Z"));
    EXPECT_EQ(DateTimeToJson(dt(2021, 12, 31, 23, 59, 59, 999)), QStringLiteral("2021-12-31T23:59:59.999Z"));
    EXPECT_EQ(DateTimeToJson(-1.25), QStringLiteral("1899-12-29T06:00:00.000Z"));
    // Every millisecond of a day survives writing and reading.
    for (int ms = 0; ms < 86400000; ms += 86399) {
        // The step of 86399 takes 1001 samples across the day. Such fractions are seldom exact in
        // binary, so the writer has to round to the nearest millisecond; cutting off could lose
        // one.
        const double v = dt(2024, 2, 29) + ms / 86400000.0;
        EXPECT_EQ(JSONToDateTime(DateTimeToJson(v), -1), dt(2024, 2, 29, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000));
    }
}

TEST(JSONDateTime, ValuesOutsideTheYearsOneToNineThousandNineHundredNinetyNineAreNoDate)
{
    // The ends of the range still decode (the last millisecond of 9999 included) ...
    EXPECT_EQ(DateTimeToJson(dt(1, 1, 1)), QStringLiteral("0001-01-01T00:00:00.000Z"));
    EXPECT_EQ(DateTimeToJson(dt(9999, 12, 31, 23, 59, 59, 999)), QStringLiteral("9999-12-31T23:59:59.999Z"));
    // ... a stored value beyond them, infinite or not a number gives no date, never garbage.
    for (const double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300, -1e300, dt(1, 1, 1) - 1.0,
                           dt(9999, 12, 31) + 1.0, dt(9999, 12, 31, 23, 59, 59, 999) + 0.9 / 86400000.0}) {
        // The last value lies 0.9 ms after the final millisecond of 9999, so rounding it would
        // reach the year 10000.
        EXPECT_EQ(DateTimeToJson(v), QString()) << v;
        EXPECT_EQ(DecodeDateTime(v), DateTimeParts{}) << v;
    }
}

TEST(JSONGuid, StripsAndAddsBraces)
{
    const QString braced = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    const QString bare = GUIDToJson(braced);
    EXPECT_EQ(bare, QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    // Text without braces passes through unchanged.
    EXPECT_EQ(GUIDToJson(bare), bare);
    EXPECT_EQ(JSONToGUID(bare), braced);
    // Empty text stays empty instead of becoming a pair of braces.
    EXPECT_EQ(JSONToGUID(QString()), QString());
    const Json obj = Json{{"g", bare.toStdString()}};
    EXPECT_EQ(JSONToGUID(GetJSONValue(obj, "g"), QStringLiteral("def")), braced);
    // The default is returned as given, with no braces added.
    EXPECT_EQ(JSONToGUID(GetJSONValue(obj, "h"), QStringLiteral("def")), QStringLiteral("def"));
}
