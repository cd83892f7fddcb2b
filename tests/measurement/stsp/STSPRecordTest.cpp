// The feed's record format: framing, the fixed-position time, the fields and the time line.
#include "measurement/stsp/STSPRecord.h"
#include "measurement/support/TimeZoneGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

using namespace yuf;

namespace {

const QDateTime cNow(QDate(2024, 5, 1), QTime(9, 0, 0, 5));

std::optional<RyufPositionRec> parse(const QString& text, std::uint16_t stations = 6)
{
    return ParseSTSPRecord(text, stations, cNow);
}

QString record(const QString& time, const QString& id = "25", const QString& x = "12.5", const QString& y = "-3.25",
               const QString& tail = "|0|4.2")
{
    return "STK|P|L|" + time + "|" + id + "|" + x + "|" + y + tail + "\x03";
}

} // namespace

TEST(STSPRecord, FramesEndWithTheirEndByteAndWaitForIt)
{
    const std::string bytes = "STK|P|L\x03" "STK";
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(STSPFrameLength(data, static_cast<std::int32_t>(bytes.size())), 8);
    EXPECT_EQ(STSPFrameLength(data + 8, 3), 0) << "no end byte yet: keep collecting";
    EXPECT_EQ(STSPFrameLength(data, 0), 0);
}

TEST(STSPRecord, AReportWithEveryField)
{
    yuf::test::TimeZoneGuard utc("UTC0");
    const auto r = parse(record("2024-05-01T10:15:30.250+00:00"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->AntennaID, 25);
    EXPECT_EQ(r->TimeStampInMS, 36930250);
    EXPECT_EQ(r->XinMM, 12500);
    EXPECT_EQ(r->YinMM, -3250);
    EXPECT_EQ(r->ZinMM, 0);
    EXPECT_EQ(r->SpeedInMMS, 4200);
    EXPECT_EQ(r->DataState, ldsOK);
    EXPECT_TRUE(r->Valid);
    EXPECT_EQ(r->NumberBS, 6);
    // Everything the feed does not carry stays cleared.
    RyufPositionRec expected = *r;
    expected.Heartbeat = 0;
    expected.BatteryState = 0xFFFF;
    expected.DistanceInMM = 0;
    expected.Telemetry = {};
    EXPECT_EQ(*r, expected);
}

TEST(STSPRecord, TimeOfDayIsTheServersLocalTimeOfTheWrittenMoment)
{
    // A written time with an offset is that time minus the offset in UTC, then the server's local
    // time of day; one without a zone is a local time already.
    struct Case {
        const char* text;
        std::int32_t utc;     // on a server in UTC
        std::int32_t plusTwo; // on a server two hours ahead of UTC
    } cases[] = {
        {"2024-05-01T10:15:30.250+00:00", 36930250, 44130250},
        {"2024-05-01T10:15:30.250+02:00", 29730250, 36930250},
        {"2024-05-01T10:15:30.250-02:00", 44130250, 51330250},
        {"2024-05-01T10:15:30.250+00:30", 35130250, 42330250},
        {"2024-05-01T10:15:30.250Z", 36930250, 44130250},
        {"2024-05-01T23:30:00.000-01:00", 1800000, 9000000},   // the next day in UTC
        {"2024-05-01T00:30:00.000+01:00", 84600000, 5400000},  // the day before in UTC
        {"2024-04-30T22:00:00.000+00:00", 79200000, 0},        // local midnight
        {"2024-05-01T10:15:30", 36930000, 36930000},
        {"0000-00-00T10:15:30.250+00:00", 32400005, 32400005}, // no date: the time now
        {"", 32400005, 32400005},
    };
    for (const auto& [zone, column] : {std::pair{"UTC0", &Case::utc}, std::pair{"LOC-2:00", &Case::plusTwo}}) {
        yuf::test::TimeZoneGuard guard(zone);
        for (const Case& c : cases)
            EXPECT_EQ(STSPTimeOfDayMS(QString::fromLatin1(c.text), cNow), c.*column) << zone << " " << c.text;
    }
    {
        // The zone's offset on the written day, not today's.
        yuf::test::TimeZoneGuard guard("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(STSPTimeOfDayMS(u"2024-05-01T10:15:30.250+00:00", cNow), 44130250);
        EXPECT_EQ(STSPTimeOfDayMS(u"2024-01-15T10:15:30.250+00:00", cNow), 40530250);
    }
    for (const char* bad : {"2024-13-01T10:15:30.250+00:00", "2024-05-01T25:15:30.250+00:00",
                            "2024-02-30T10:15:30.250+00:00"})
        EXPECT_THROW(STSPTimeOfDayMS(QString::fromLatin1(bad), cNow), EyufSTSPTimeError) << bad;
}

TEST(STSPRecord, EachRecordTakesTheZoneOffsetOfItsOwnMoment)
{
    // Records in the order a feed sends them across the changes of summer time: on the hour in
    // Central Europe, and at half past in a zone that moves by 30 minutes (its hour holds both
    // offsets). The expected times are those of the C library's localtime for the same TZ values.
    struct Case {
        const char* zone;
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-03-31T00:59:59.999+00:00", 7199999},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-03-31T01:00:00.000+00:00", 10800000},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-03-31T00:30:00.000+00:00", 5400000}, // late, from before
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-10-27T00:59:59.999+00:00", 10799999},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-10-27T03:00:00.000+02:00", 7200000},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-10-27T00:30:00.000+00:00", 9000000},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", "2024-10-05T15:10:00.000+00:00", 6000000},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", "2024-10-05T15:29:59.999+00:00", 7199999},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", "2024-10-05T15:30:00.000+00:00", 9000000},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", "2024-10-05T15:50:00.000+00:00", 10200000},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", "2024-10-05T15:20:00.000+00:00", 6600000},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", "2024-04-06T14:59:59.999+00:00", 7199999},
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", "2024-04-06T15:00:00.000+00:00", 5400000},
        {"UTC0", "2024-04-06T15:00:00.000+00:00", 54000000}, // the same hour in another zone
    };
    for (const Case& c : cases) {
        yuf::test::TimeZoneGuard guard(c.zone);
        EXPECT_EQ(STSPTimeOfDayMS(QString::fromLatin1(c.text), cNow), c.expected) << c.zone << " " << c.text;
    }
}

TEST(STSPRecord, ARecordAtMidnightIsKept)
{
    for (const auto& [zone, time] : {std::pair{"UTC0", "2024-05-01T00:00:00.000+00:00"},
                                     std::pair{"LOC-2:00", "2024-05-01T00:00:00.000+02:00"}}) {
        yuf::test::TimeZoneGuard guard(zone);
        const auto r = parse(record(QString::fromLatin1(time)));
        ASSERT_TRUE(r) << zone;
        EXPECT_EQ(r->TimeStampInMS, 0) << zone;
        EXPECT_EQ(r->AntennaID, 25) << zone;
    }
}

TEST(STSPRecord, DroppedRecords)
{
    const QString t = "2024-05-01T10:15:30.250+00:00";
    for (const QString& text : {record(t, "0"),
                                QString("STK|P|L|" + t + "|25|1|2|3\x03"),                    // no speed
                                QString("STX|P|L|" + t + "|25|1|2|3|4\x03"), QString("STK|P|X|" + t + "|25|1|2|3|4"),
                                record(t, "abc"), record(t, "25", "1e300"), QString("\x03"), QString()})
        EXPECT_FALSE(parse(text)) << text.toStdString();
}

TEST(STSPRecord, ValuesAtTheirEdges)
{
    const QString t = "2024-05-01T10:15:30.250+00:00";
    auto zero = parse(record(t, "7", "0", "0", "|1.5|0"));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->DataState, ldsAllZeroCoords);
    EXPECT_FALSE(zero->Valid);
    EXPECT_EQ(zero->NumberBS, 0);
    EXPECT_EQ(zero->ZinMM, 1500);

    auto padded = parse("\x02\r\n  " + record(t) + "\r\n");
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->AntennaID, 25);
    EXPECT_EQ(padded->SpeedInMMS, 4200) << "the end byte and line end are trimmed off the last field";

    auto wide = parse(record(t, "65561", "x", "0.0625", "|0.1875|70"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->AntennaID, 25) << "low 16 bits of the id";
    EXPECT_EQ(wide->XinMM, 0) << "not a number reads 0";
    EXPECT_EQ(wide->YinMM, 62) << "halves round to even";
    EXPECT_EQ(wide->ZinMM, 188);
    EXPECT_EQ(wide->SpeedInMMS, 70000 & 0xFFFF) << "the speed keeps its low 16 bits";
    EXPECT_TRUE(wide->Valid);
}

TEST(STSPRecord, TheTimeLineGrowsPastMidnight)
{
    TyufTimeOfDayUnwrapper line;
    constexpr std::int64_t day = TyufTimeOfDayUnwrapper::cDayMS;
    EXPECT_EQ(line.Unwrap(86399900), 86399900);
    EXPECT_EQ(line.Unwrap(100), day + 100);
    EXPECT_EQ(line.Unwrap(86399950), 86399950) << "a late report from before midnight";
    EXPECT_EQ(line.Unwrap(200), day + 200);
    EXPECT_EQ(line.Unwrap(86399990), 86399990);
    EXPECT_EQ(line.Unwrap(40000000), day + 40000000);
    EXPECT_EQ(line.Unwrap(80000000), day + 80000000);
    EXPECT_EQ(line.Unwrap(10), 2 * day + 10);
    line.Reset();
    EXPECT_EQ(line.Unwrap(10), 10);
}
