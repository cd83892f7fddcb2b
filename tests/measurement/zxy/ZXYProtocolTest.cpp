// The tracking server's formats: daemon frames, the answers to the driver's requests, and the
// data and RAW lines.
#include "measurement/antennas/AntennaList.h"
#include "measurement/support/TimeZoneGuard.h"
#include "measurement/zxy/ZXYProtocol.h"
#include "shared/util/Utils.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;

namespace {

constexpr std::int64_t cOffset = 1714521600; // 2024-05-01 00:00 as seconds since 1970

// The result is the whole frame's length with its 16 header bytes, 0 while bytes are still
// missing, or -1 when the header's length is impossible.
std::int32_t frameLength(const ByteBuffer& b, std::int32_t maxText = cZXYMaxDaemonText)
{
    return ZXYDaemonFrameLength(b.data(), static_cast<std::int32_t>(b.size()), maxText);
}

// A received header: text length at byte 0 and sending process at byte 12, both little-endian,
// with the eight bytes between left zero. No text is appended, so a caller can announce a length
// that never arrives.
ByteBuffer header(std::int32_t n, std::int32_t from)
{
    ByteBuffer b(16, 0);
    qToLittleEndian<std::int32_t>(n, b.data());
    qToLittleEndian<std::int32_t>(from, b.data() + 12);
    return b;
}

// A RAW line for the MAC address with the given hex package (from its 25th character of word 20).
QString rawLine(const QString& mac, const QString& package, const QString& satellites = "9",
                const QString& validity = "0")
{
    // Splitting at single spaces gives 20 words. Counted from 0, the MAC address is word 3, the
    // time word 7, the satellites word 9, the validity word 17 and the package word 19, behind 24
    // filler characters.
    QStringList w{"R", "1", "1", mac, "x", "x", "x", "1714559730.5", "x", satellites, "x", "x", "x", "4",
                  "x", "x", "x", validity, "x", QString(24, '0') + package};
    return w.join(' ') + "\r\n";
}

} // namespace

TEST(ZXYDaemonFrame, LayoutAndFraming)
{
    // The text has 15 characters. In UTF-8 the é would take two bytes and the length would be 16,
    // so the size also checks the encoding.
    const ByteBuffer f = BuildZXYDaemonFrame(2, QStringLiteral("session start é"));
    ASSERT_EQ(f.size(), 16u + 15u);
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(f.data()), 15);
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(f.data() + 4), 0);
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(f.data() + 8), 2) << "addressed process";
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(f.data() + 12), 0);
    EXPECT_EQ(f.back(), 0xE9) << "single-byte code page";

    // One buffer holds a frame of 16 + 5 = 21 bytes and an empty one of 16. Three bytes are less
    // than a header and 20 lack the last text byte, so both give 0; the full buffer gives 21, the
    // first frame alone.
    ByteBuffer two = header(5, 3);
    for (char c : std::string("all o"))
        two.push_back(static_cast<std::uint8_t>(c));
    const ByteBuffer empty = header(0, 1);
    two.insert(two.end(), empty.begin(), empty.end());
    EXPECT_EQ(frameLength(ByteBuffer(two.begin(), two.begin() + 3)), 0);
    EXPECT_EQ(frameLength(ByteBuffer(two.begin(), two.begin() + 20)), 0);
    EXPECT_EQ(frameLength(two), 21);
    const RyufZXYDaemonMessage m = DecodeZXYDaemonFrame(two.data(), 21);
    EXPECT_EQ(m.ProcessID, 3);
    EXPECT_EQ(m.Text, "all o");
    // An empty text still makes a frame of 16 bytes, so a result of 0 can only mean that more
    // bytes are needed.
    EXPECT_EQ(frameLength(empty), 16);
    EXPECT_TRUE(DecodeZXYDaemonFrame(empty.data(), 16).Text.isEmpty());

    // Only headers are passed here: an impossible length is refused before any text has arrived.
    // The limit itself is allowed, and one more is not.
    EXPECT_EQ(frameLength(header(-1, 0)), -1);
    EXPECT_EQ(frameLength(header(cZXYMaxDaemonText + 1, 0)), -1);
    EXPECT_EQ(frameLength(header(100, 0), 99), -1);
    EXPECT_EQ(frameLength(header(cZXYMaxDaemonText, 0)), 0) << "the largest text is still waited for";
}

TEST(ZXYAnswers, StatusFieldListAndVersion)
{
    // The channel is the fourth value after STATUS. When that is not a number it reads 0, and the
    // 9 behind it is not used instead.
    EXPECT_EQ(ZXYBeaconChannel(u"STATUS 1 2 3 7"), 7);
    EXPECT_EQ(ZXYBeaconChannel(u"STATUS 1 2 3 x 9"), 0);
    EXPECT_FALSE(ZXYBeaconChannel(u"STATUS 1 2"));

    // The list starts with three entries, so a size of 2 shows that parsing replaces the content.
    // Of the four fields sent, the one with ID 0 and the one without a name are dropped.
    TyufZXYFieldList fields(3);
    ParseZXYFieldList(u"list fields;1;3 68 105 5.1 52.2 10 Main%20Pitch;0 1 1 1 1 1 Zero;4 1 2 3 4 5;"
                      u"5 40 20 0 0 -90 Hall+B 1;",
                      fields);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].ID, 3);
    EXPECT_EQ(fields[0].Width, 68);
    EXPECT_EQ(fields[0].Length, 105);
    EXPECT_EQ(fields[0].Longitude, 5.1);
    EXPECT_EQ(fields[0].Latitude, 52.2);
    EXPECT_EQ(fields[0].Rotation, 10);
    EXPECT_EQ(fields[0].FieldName, "Main Pitch");
    EXPECT_FALSE(fields[0].Selected);
    EXPECT_EQ(fields[1].ID, 5);
    EXPECT_EQ(fields[1].FieldName, "Hall B");
    EXPECT_TRUE(fields[1].Selected);
    // The two fields from above are still in the list when the first text is parsed, so a failed
    // answer also clears old content. The texts fail for missing fields, a status of 0 and a wrong
    // command name.
    for (const char16_t* failed : {u"list fields;1", u"list fields;0;3 68 105 5.1 52.2 10 A", u"fields;1;3 68 105 5.1 52.2 10 A"}) {
        ParseZXYFieldList(failed, fields);
        EXPECT_TRUE(fields.empty());
    }

    // With status 0 the third part is not taken as a version and the result is "Unknown"; with no
    // third part there is no result.
    EXPECT_EQ(ParseZXYVersion(u"system get version;1;4.2.1"), "4.2.1");
    EXPECT_EQ(ParseZXYVersion(u"system get version;0;x"), "Unknown");
    EXPECT_FALSE(ParseZXYVersion(u"system get version;1"));
}

TEST(ZXYAnswers, RenameSelectAndTheEditCommand)
{
    TyufZXYFieldList fields(2);
    fields[0].ID = 3;
    fields[0].Width = 68;
    fields[0].Length = 105;
    fields[0].Longitude = 5.1;
    fields[0].Latitude = 52.2;
    // As a double this sum is slightly more than 0.3. The command must still say 0.3, so the
    // digits of the rounding error may not be printed.
    fields[0].Rotation = 0.1 + 0.2;
    fields[1].ID = 4;
    // Spaces separate the command's words, so the name is percent-encoded: the space becomes %20
    // and the slash %2F, and the name stays one word.
    EXPECT_EQ(ZXYEditFieldCommand(fields[0], "Main Pitch/2"),
              "admin edit field 3 68 105 5.1 52.2 0.3 Main%20Pitch%2F2");

    // The answer has three parts split by commas: command, field values and status. A status of 0
    // or a missing one changes nothing; with status 1 the ID picks the field and the decoded name
    // is stored.
    EXPECT_FALSE(ApplyZXYRename(u"admin edit field,3 68 105 5.1 52.2 10 X,0", fields));
    EXPECT_FALSE(ApplyZXYRename(u"admin edit field,3 68", fields));
    EXPECT_TRUE(ApplyZXYRename(u"admin edit field,4 1 1 1 1 1 New%20Name,1", fields));
    EXPECT_EQ(fields[1].FieldName, "New Name");
    EXPECT_TRUE(fields[0].FieldName.isEmpty());

    EXPECT_FALSE(ApplyZXYSelection(u"system set field,4,0", fields));
    EXPECT_TRUE(ApplyZXYSelection(u"system set field,4,1", fields));
    EXPECT_FALSE(fields[0].Selected);
    EXPECT_TRUE(fields[1].Selected);
}

TEST(ZXYAnswers, TagListFillsTheAntennaList)
{
    FakeClock clock;
    TyufAntennaList list(nullptr, &clock);
    // Antenna 7 is in the list before the answer comes, so that updating a known antenna can be
    // told from adding a new one.
    list.AddAntenna(nullptr, 7, 0, 0);
    EXPECT_FALSE(ApplyZXYTagList(u"tag data;0;12 aa:bb", list, nullptr));
    EXPECT_FALSE(ApplyZXYTagList(u"tags;1;12 aa:bb", list, nullptr));
    EXPECT_EQ(list.Count(), 1);
    // Of these entries 12 and "x" add antennas and 7 only gets its MAC address. The IDs 20000 and
    // -1, the entry without an address and the empty entry add nothing, which leaves 7, 12 and 0:
    // a count of 3.
    EXPECT_TRUE(ApplyZXYTagList(u"tag data;1;12 aa:bb:cc:0d;20000 ee:ee;-1 ff:ff;13;7 01:02;;x 0a", list, nullptr));
    ASSERT_NE(list.ItemByAntennaID(12), nullptr);
    EXPECT_EQ(list.ItemByAntennaID(12)->MacAddress(), "AA:BB:CC:0D");
    EXPECT_EQ(list.ItemByAntennaID(12)->Enabled(), 1);
    EXPECT_EQ(list.ItemByAntennaID(7)->MacAddress(), "01:02");
    EXPECT_EQ(list.ItemByAntennaID(7)->Enabled(), 0) << "an antenna in the list keeps its state";
    EXPECT_EQ(list.ItemByAntennaID(13), nullptr) << "no MAC address";
    EXPECT_EQ(list.ItemByAntennaID(0)->MacAddress(), "0A") << "an id that is not a number reads 0";
    EXPECT_EQ(list.Count(), 3);
}

TEST(ZXYDataLine, Positions)
{
    // Metres become millimetres by a factor of 1000: 12.5 gives 12500 and -3.25 gives -3250. The
    // line has 16 words, enough for speed, distance, heartbeat and acceleration as well.
    const QString full = "R 6 1 1714559730.25 25 12.5 -3.25 1.75 a b c 4.2 1234.5 151 d -2.5\r\n";
    auto r = ParseZXYDataLine(full, cOffset);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->TimeStampInMS, 38130250); // 10:35:30.250
    EXPECT_EQ(r->AntennaID, 25);
    EXPECT_EQ(r->XinMM, 12500);
    EXPECT_EQ(r->YinMM, -3250);
    EXPECT_EQ(r->ZinMM, 1750);
    EXPECT_EQ(r->SpeedInMMS, 4200);
    EXPECT_EQ(r->DistanceInMM, 1234500);
    EXPECT_EQ(r->Heartbeat, 151);
    EXPECT_EQ(r->Telemetry.Type_, 0xFC);
    EXPECT_EQ(r->Telemetry.Data, 151);
    EXPECT_EQ(r->Telemetry.CRC, 0);
    EXPECT_EQ(r->AccelInMMss, -2500);
    EXPECT_EQ(r->DataState, ldsOK);
    EXPECT_TRUE(r->Valid);

    // Eight words, up to the third coordinate, are enough. A position with all coordinates 0 is
    // still returned, marked as not valid, so callers must check Valid and not just whether there
    // is a result.
    auto zero = ParseZXYDataLine(u"R 6 1 1714559730 7 0 0 0", cOffset);
    ASSERT_TRUE(zero);
    EXPECT_FALSE(zero->Valid);
    EXPECT_EQ(zero->DataState, ldsAllZeroCoords);

    auto wrapped = ParseZXYDataLine(u"R 6 1 1714559730 16385 1 0 0", cOffset);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->AntennaID, 1) << "low 14 bits";

    // With 15 words only the acceleration is missing, yet speed, distance and heartbeat stay 0
    // too: the extra values are taken together or not at all.
    auto short15 = ParseZXYDataLine(u"R 6 1 1714559730 5 1 2 3 a b c 4.2 1234.5 151 d", cOffset);
    ASSERT_TRUE(short15);
    EXPECT_EQ(short15->SpeedInMMS, 0);
    EXPECT_EQ(short15->DistanceInMM, 0);
    EXPECT_EQ(short15->Heartbeat, 0);
    EXPECT_EQ(short15->Telemetry, RyufTelemetry{});
    EXPECT_EQ(short15->AccelInMMss, 0);

    auto pastMidnight = ParseZXYDataLine(u"R 6 1 1714608000.001 5 1 2 3", cOffset);
    ASSERT_TRUE(pastMidnight);
    EXPECT_EQ(pastMidnight->TimeStampInMS, 86400001) << "the offset stays that of the start day";

    // 16384 has its low 14 bits all 0, and an antenna ID of 0 is ignored. The others have too few
    // words, a third word other than 1, or a double space that shifts the words by one.
    for (const char16_t* ignored : {u"R 6 1 1714559730 16384 1 2 3", u"R 6 1 1714559730 5 1 2", u"R 6 2 1714559730 5 1 2 3",
                                    u"R  6 1 1714559730 5 1 2 3", u"", u"\r\n"})
        EXPECT_FALSE(ParseZXYDataLine(ignored, cOffset)) << QString::fromUtf16(ignored).toStdString();
    // A line of the right shape with a value that cannot be converted throws instead of being
    // ignored, so the caller has to handle both outcomes.
    EXPECT_THROW(ParseZXYDataLine(u"R 6 1 now 5 1 2 3", cOffset), EyufMathError) << "a time that does not fit";
    EXPECT_THROW(ParseZXYDataLine(u"R 6 1 1714559730 5 1e300 2 3", cOffset), EyufMathError);
}

TEST(ZXYDataLine, UnixTimesBecomeLocalTimesOfDay)
{
    // The start of the local day in Unix seconds: 2024-05-01 00:00 in UTC, and two hours earlier
    // on a server two hours ahead of UTC.
    struct Case {
        // In these zone strings the sign counts west of UTC, so LOC-2:00 is two hours ahead of it.
        const char* zone;
        std::int64_t offset;
        std::int32_t ms; // of 1714551330.250, 08:15:30.250 UTC
    } cases[] = {{"UTC0", 1714521600, 29730250}, {"LOC-2:00", 1714514400, 36930250}};
    for (const Case& c : cases) {
        yuf::test::TimeZoneGuard guard(c.zone);
        const std::int64_t offset = ZXYUnixTimeOffset(QDate(2024, 5, 1));
        EXPECT_EQ(offset, c.offset) << c.zone;
        auto r = ParseZXYDataLine(u"R 6 1 1714551330.250 12 1 1 1", offset);
        ASSERT_TRUE(r) << c.zone;
        EXPECT_EQ(r->TimeStampInMS, c.ms) << c.zone;
        // Just after local midnight, which lies before UTC midnight here.
        EXPECT_EQ(ZXYTimeOfDayMS(QString::number(c.offset + 1) + ".5", offset), 1500) << c.zone;
    }
    // The offset follows the rule for the given date, not for today: midnight on 1 May is 22:00
    // UTC, and midnight on 15 January is 23:00 UTC.
    yuf::test::TimeZoneGuard dst("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(ZXYUnixTimeOffset(QDate(2024, 5, 1)), 1714514400) << "summer time";
    EXPECT_EQ(ZXYUnixTimeOffset(QDate(2024, 1, 15)), 1705273200) << "winter time";
}

TEST(ZXYRAWLine, TagStateFromThePackage)
{
    FakeClock clock;
    TyufAntennaList list(nullptr, &clock);
    // The reference is used again after another antenna has been added further down, so the list
    // must not move its items when it grows.
    TyufAntennaData& a = *list.AddAntenna(nullptr, 12, 1, 0);
    a.SetMacAddress("AA:BB:CC:0D");

    // 40, tag state 03, info type 01, info with 3600 in bits 11..23, X -2, Y 0x0100, Z 0x7FFF, heart belt 01.
    const QString info = QStringLiteral("%1").arg(3600u << 11 | 0x7FFu, 8, 16, QChar('0'));
    // The info word is 007087ff: 3600 shifted by 11 bits, with the 11 bits below all set to show
    // that they are masked out. Accelerations are signed 16-bit values, so FFFE reads -2.
    const QString package = "4003" "00" "01" + info + "FFFE" "0100" "7FFF" + QString(24, '0') + "01" "99";
    // The line has the MAC address in lower case and the antenna in upper case; the match must
    // ignore case.
    ASSERT_TRUE(ApplyZXYRAWLine(rawLine("aa:bb:cc:0d", package), cOffset, list));
    EXPECT_EQ(a.RAWTimestamp(), 38130500);
    EXPECT_EQ(a.SatellitesUsed(), 9);
    EXPECT_EQ(a.SolutionType(), zxySolutionTypeDGPS);
    EXPECT_EQ(a.PositionValidity(), zxyPositionValid);
    EXPECT_EQ(a.TagState(), zxyTagStateActive);
    EXPECT_EQ(a.GetBatteryState(), 2) << "3600 mV is not above 3600";
    EXPECT_EQ(a.GetBatteryPercentage(), static_cast<std::int32_t>(std::nearbyint(BatteryVoltageToPercentage(3600))));
    EXPECT_EQ(a.AccelerationX(), -2);
    EXPECT_EQ(a.AccelerationY(), 256);
    EXPECT_EQ(a.AccelerationZ(), 32767);
    EXPECT_EQ(a.HeartbeltState(), zxyheartbeltStatusConneted);

    const QString info3601 = QStringLiteral("%1").arg(3601u << 11, 8, 16, QChar('0'));
    // One millivolt more than before moves the battery to the next state, which fixes the limit at
    // strictly above 3600.
    ASSERT_TRUE(ApplyZXYRAWLine(rawLine("AA:BB:CC:0D", "400300" "01" + info3601), cOffset, list));
    EXPECT_EQ(a.GetBatteryState(), 3);
    EXPECT_EQ(a.AccelerationX(), 0) << "characters past the package's end read 0";
    EXPECT_EQ(a.HeartbeltState(), zxyheartbeltStatusDisconnected);

    // Info type 08 carries text: the same eight characters that held the battery bits are now the
    // version, taken as they are and not as hex digits.
    ASSERT_TRUE(ApplyZXYRAWLine(rawLine("AA:BB:CC:0D", "400200" "08" "V1.2.3-b"), cOffset, list));
    EXPECT_EQ(a.TagVersion(), "V1.2.3-b");
    EXPECT_EQ(a.TagState(), zxyTagStateStandBy);
    ASSERT_TRUE(ApplyZXYRAWLine(rawLine("AA:BB:CC:0D", "400300" "0A" "000003E8"), cOffset, list));
    EXPECT_EQ(a.TimeSinceBeaconPacket(), 1000);
    EXPECT_EQ(a.GetBatteryState(), 3) << "other info types leave the battery";

    // A package that does not begin with 40 sets only the line's own values.
    ASSERT_TRUE(ApplyZXYRAWLine(rawLine("AA:BB:CC:0D", "4103000A00000001", "many", "?"), cOffset, list));
    // The line is accepted although "many" and "?" are unreadable: they read as 0 and invalid. The
    // package's beacon time of 1 is not applied, so the 1000 from before stays.
    EXPECT_EQ(a.SatellitesUsed(), 0);
    EXPECT_EQ(a.PositionValidity(), zxyPositionInvalid);
    EXPECT_EQ(a.TimeSinceBeaconPacket(), 1000);

    // Cutting at the last space removes the package and leaves 19 words, one too few. Its beacon
    // time of 2 must not reach the antenna.
    QString nineteen = rawLine("AA:BB:CC:0D", "4003000A00000002");
    nineteen = nineteen.left(nineteen.lastIndexOf(' '));
    EXPECT_FALSE(ApplyZXYRAWLine(nineteen, cOffset, list));
    EXPECT_FALSE(ApplyZXYRAWLine(rawLine("AA:BB:CC:0E", "4003000A00000002"), cOffset, list));
    // This antenna has no MAC address, so a plain comparison with the line's empty word would
    // match it. Its beacon time staying 0 shows that it was not chosen.
    TyufAntennaData& noMac = *list.AddAntenna(nullptr, 13, 1, 0);
    EXPECT_FALSE(ApplyZXYRAWLine(rawLine("", "4003000A00000002"), cOffset, list)) << "an empty MAC word finds nothing";
    EXPECT_EQ(noMac.TimeSinceBeaconPacket(), 0);
    EXPECT_EQ(a.TimeSinceBeaconPacket(), 1000);
}
