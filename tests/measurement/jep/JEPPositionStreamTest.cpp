/*
 * Checks how hub datagrams become position reports: cutting the bytes into records, turning fields
 * and telemetry words into report values, following the hub clock and collecting base-station
 * levels. Records are built by the simulated hub's encoder and fed to a stream rig, whose
 * collector keeps the reports while the stream keeps its counters and the bytes still waiting. Hub
 * stamps count tenths of a millisecond, so a stamp of 12345 is hub time 1234 ms. The server
 * configuration and the logger are shared by the tests, so a test that changes the 3D switch or
 * the log handler puts it back.
 */
#include "measurement/jep/JEPStreamSupport.h"
#include "shared/config/ServerConfig.h"
#include "shared/log/Logger.h"
#include "shared/system/FileUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace yuf;
using namespace yuf::test;
using peers::Bytes;
using peers::HubRecord;

namespace {

// The antenna number is also added to x, so antenna 5 stands at 1005 and a mixed-up record would
// show in its position.
HubRecord record(std::uint16_t antenna, std::uint32_t stamp = 100000)
{
    HubRecord r;
    r.stamp = stamp;
    r.antenna = antenna;
    r.x = 1000 + antenna;
    r.y = -2000;
    r.z = 1700;
    r.vx = 300;
    r.vy = -400;
    r.quality = 0x1C0; // 7 base stations
    return r;
}

// `count` records of `size` bytes, antennas 1, 2, ... and hub times 10 ms apart.
Bytes recordStream(int count, int size)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        peers::appendRecord(out, record(static_cast<std::uint16_t>(i + 1), 100000 + 100 * i), size);
    return out;
}

// One way of slicing a record stream, with the counters expected afterwards. dataSize is what the
// stream is set to and recordSize what the hub sends; they differ on purpose in some cases.
// lengthDifferent goes up for a datagram that is not made of whole records of the set size,
// notWhole only for one that leaves a remainder. With size 56, a datagram of 100 leaves 44 bytes
// and counts in both; the 12 that follow complete the record and count only in lengthDifferent.
struct CutCase {
    const char* name;
    std::int32_t dataSize;
    int recordSize;
    int records;
    std::vector<int> cuts; // datagram lengths, in order
    int reports;
    int lengthDifferent;
    int notWhole;
    int pendingAfter;
};

} // namespace

TEST(JEPPositionStream, DatagramsAreCutIntoRecords)
{
    // A datagram of exactly one record of another size is read as that record: 304 bytes at size
    // 56 give one report, not five and a rest, and 56 bytes at size 304 do not wait for more. In
    // the waiting case 188 = 3 * 56 + 20, so 20 bytes stay pending.
    const std::vector<CutCase> cases = {
        {"three whole records", 56, 56, 3, {168}, 3, 0, 0, 0},
        {"one long record at size 56", 56, 304, 1, {304}, 1, 1, 0, 0},
        {"a record completed by the next datagram", 56, 56, 2, {100, 12}, 2, 2, 1, 0},
        {"no data format", 0, 56, 3, {168}, 0, 0, 0, 0},
        {"short records in pieces", 24, 24, 3, {60, 12}, 3, 2, 1, 0},
        {"a remainder that waits", 56, 56, 4, {188}, 3, 1, 1, 20},
        {"long records", 304, 304, 2, {608}, 2, 0, 0, 0},
        {"debug records", 368, 368, 2, {368, 368}, 2, 0, 0, 0},
        {"a middle record at the long size", 304, 56, 1, {56}, 1, 1, 0, 0},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamRig rig(nullptr, c.dataSize);
        const Bytes all = recordStream(c.records, c.recordSize);
        std::size_t at = 0;
        for (int len : c.cuts) {
            rig.feed(Bytes(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + len)));
            at += static_cast<std::size_t>(len);
        }
        std::vector<int> expected(static_cast<std::size_t>(c.reports));
        // Antennas were numbered from 1, so the list 1, 2, ... shows that no record was lost,
        // doubled or moved.
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(antennas(rig.collector.reports), expected);
        EXPECT_EQ(rig.stream.PacketLengthDifferent(), c.lengthDifferent);
        EXPECT_EQ(rig.stream.NotWholePackedReaded(), c.notWhole);
        EXPECT_EQ(rig.stream.PendingBytes(), c.pendingAfter);
        // Odd lengths are not errors: they have their own counters, and this one stays at 0.
        EXPECT_EQ(rig.stream.ReceivingError(), 0);
        // Each datagram's reports are received together.
        EXPECT_EQ(rig.collector.begins, static_cast<int>(c.cuts.size()));
        // Back at 0, so every group of reports that was begun was also ended, even for the
        // datagram without a data format.
        EXPECT_EQ(rig.collector.open, 0);
        EXPECT_EQ(rig.collector.alone, 0);
    }
}

TEST(JEPPositionStream, RecordFieldsBecomeTheReport)
{
    FakeClock clock(0, QDateTime(QDate(2024, 5, 6), QTime(14, 30, 0, 250)));
    StreamRig rig(&clock);
    // Set explicitly, because the height a report carries depends on this switch.
    ServerConfig()->SetJEPTransponder3D(false);
    ServerConfig()->SetTransponderHeightinMM(1300);

    HubRecord r = record(5, 12345); // hub ms 1234
    r.status = 1;
    r.vz = 120;
    r.telemetry = 0x12345678; // no telemetry type the system knows
    rig.feed(peers::encodeRecord(r, 56));
    ASSERT_EQ(rig.collector.reports.size(), 1u);
    const RyufPositionRec& p = rig.collector.reports[0];
    EXPECT_EQ(p.AntennaID, 5);
    // Status 1 makes the report invalid, yet its coordinates, speed and quality are still filled
    // in.
    EXPECT_EQ(p.DataState, ldsNoReference);
    EXPECT_FALSE(p.Valid);
    EXPECT_EQ(p.XinMM, 1005);
    EXPECT_EQ(p.YinMM, -2000);
    EXPECT_EQ(p.ZinMM, 1300); // the configured height while positions are flat
    EXPECT_EQ(p.Quality, 0x1C0);
    EXPECT_EQ(p.NumberBS, 7);
    EXPECT_EQ(p.VXinMMS, 300);
    EXPECT_EQ(p.VYinMMS, -400);
    EXPECT_EQ(p.VZinMMS, 120);
    EXPECT_EQ(p.SpeedInMMS, 514); // sqrt(300^2 + 400^2 + 120^2) = 514.0
    EXPECT_EQ(p.Telemetry.Value(), 0x12345678u);
    EXPECT_EQ(p.BatteryState, 0xFFFF);
    EXPECT_EQ(p.Heartbeat, 0);
    EXPECT_EQ(p.DistanceInMM, 0);
    EXPECT_EQ(p.AccelInMMss, 0);
    // The stamp 12345 is cut to whole milliseconds, not rounded.
    EXPECT_EQ(rig.driver.FirstMeasurementTimestampMS(), 1234);
    // The first record ties the hub time to the local clock, so its report carries exactly the
    // local time.
    EXPECT_EQ(p.TimeStampInMS, QTime(14, 30, 0, 250).msecsSinceStartOfDay());

    // Status 0 at the origin is "all coordinates zero"; a short record has no velocity; Z is
    // passed on in 3D.
    ServerConfig()->SetJEPTransponder3D(true);
    StreamRig shortRig(&clock, 24);
    HubRecord zero = record(9, 22345);
    // Z stays at 1700 and the state is still ldsAllZeroCoords, so x and y alone decide it.
    zero.x = zero.y = 0;
    shortRig.feed(peers::encodeRecord(zero, 24));
    ASSERT_EQ(shortRig.collector.reports.size(), 1u);
    const RyufPositionRec& q = shortRig.collector.reports[0];
    EXPECT_EQ(q.DataState, ldsAllZeroCoords);
    EXPECT_FALSE(q.Valid);
    EXPECT_EQ(q.ZinMM, 1700);
    EXPECT_EQ(q.VXinMMS, 0);
    EXPECT_EQ(q.SpeedInMMS, 0);
    ServerConfig()->SetJEPTransponder3D(false);
}

// The low byte of a word is a check value for the battery types, and a wrong one leaves the
// battery fields at their defaults. For the accelerometer types the same byte is the Z sample, so
// it is not checked.
TEST(JEPPositionStream, TelemetryWords)
{
    struct Case {
        const char* name;
        std::uint32_t word;
        int heartbeat, batteryPerc, batteryState;
        int accelType; // -1: no sample, else TyufAccelmeterType
    };
    // A beat interval gives 61440 / interval beats per minute: 1024 gives 60, and 3000 gives
    // 20.48, cut to 20. Interval 0 gives 0 instead of a division by zero. Battery levels are
    // tenths of a percent: 500 is 50, and 999 is cut to 99. In 0xFC00 | 999 only the low ten bits
    // count.
    const std::vector<Case> cases = {
        {"beat interval 1024", peers::telemetryWord(60, 1024), 60, 0, 0xFFFF, -1},
        {"beat interval 0", peers::telemetryWord(60, 0), 0, 0, 0xFFFF, -1},
        {"beat interval 3000 (20.48 bpm)", peers::telemetryWord(61, 3000), 20, 0, 0xFFFF, -1},
        {"heart rate 150 in the high byte", peers::telemetryWord(57, 150 << 8 | 0x33), 150, 0, 0xFFFF, -1},
        {"battery 50.0 %", 0x5401F4E3, 0, 50, 0, -1},
        {"battery 50.0 % with a wrong check", 0x5401F4E4, 0, 0, 0xFFFF, -1},
        {"battery level state 2, high bits ignored", peers::telemetryWord(86, 0xFC00 | 999), 0, 99, 2, -1},
        {"battery 4100 mV", peers::telemetryWord(101, 4100), 0, 100, 1, -1},
        {"battery 3000 mV", peers::telemetryWord(100, 3000), 0, 1, 0, -1},
        {"battery mV with a wrong check", peers::telemetryWord(100, 4100, 0), 0, 0, 0xFFFF, -1},
        {"accelerometer high range", peers::telemetryWord(124, 0x10F0, 0x7F), 0, 0, 0xFFFF, amt8G},
        {"accelerometer low range", peers::telemetryWord(125, 0x10F0, 0x7F), 0, 0, 0xFFFF, amt2G},
    };
    EXPECT_EQ(peers::telemetryWord(0x54, 500), 0x5401F4E3u); // the hub's check agrees with the example
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each word, so that no value can carry over from the case before.
        StreamRig rig;
        HubRecord r = record(3, 55550);
        r.telemetry = c.word;
        rig.feed(peers::encodeRecord(r, 56));
        ASSERT_EQ(rig.collector.reports.size(), 1u);
        const RyufPositionRec& p = rig.collector.reports[0];
        EXPECT_EQ(p.Heartbeat, c.heartbeat);
        EXPECT_EQ(p.BatteryPerc, c.batteryPerc);
        EXPECT_EQ(p.BatteryState, c.batteryState);
        // The raw word is passed on even when its check fails and nothing is decoded from it.
        EXPECT_EQ(p.Telemetry.Value(), c.word);
        if (c.accelType < 0) {
            EXPECT_EQ(p.Accel, RyufAccelerometerSample{});
        } else {
            EXPECT_EQ(p.Accel.GetAccelmeterType(), c.accelType);
            // The sample carries the hub time, 55550 / 10, not the local time of the report.
            EXPECT_EQ(p.Accel.TimeStampInMS(), 5555);
            EXPECT_EQ(p.Accel.FXAcceleration, 0x10);
            // The sample bytes are signed: 0xF0 is -16, while 0x10 stays 16.
            EXPECT_EQ(p.Accel.FYAcceleration, -16);
            EXPECT_EQ(p.Accel.FZAcceleration, 0x7F);
        }
    }
}

TEST(JEPPositionStream, HubClockBookkeeping)
{
    FakeClock clock(0, QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59, 900)));
    StreamRig rig(&clock);
    for (std::uint32_t ms : {1000u, 1005u, 1030u})
        rig.feed(peers::encodeRecord(record(1, ms * 10), 56));
    // The step of 5 ms is no gap. A gap counts once, however long it is.
    EXPECT_EQ(rig.stream.MissedPackets(), 2); // the first record (from 0) and the 25 ms gap
    EXPECT_EQ(rig.stream.LastTimeStampInMS(), 1030);
    rig.feed(peers::encodeRecord(record(1, 9000), 56)); // the hub clock went back
    EXPECT_EQ(rig.stream.LastTimeStampInMS(), 900);
    // A step back is taken over as the new hub time and is not counted as missed packets.
    EXPECT_EQ(rig.stream.MissedPackets(), 2);

    // Report times follow the hub from the local time of the first record, across midnight.
    const auto& reports = rig.collector.reports;
    ASSERT_EQ(reports.size(), 4u);
    // 23:59:59.900 is 86399900 ms after midnight. Later reports add the hub's progress since the
    // first record: 30 ms give 86399930, and the step back from 1000 to 900 gives 86399800.
    EXPECT_EQ(reports[0].TimeStampInMS, 86399900);
    EXPECT_EQ(reports[2].TimeStampInMS, 86399930);
    EXPECT_EQ(reports[3].TimeStampInMS, 86399800);
    rig.feed(peers::encodeRecord(record(1, 12000), 56));
    // Hub time 1200 is 200 ms after the first record: 86399900 + 200 = 86400100, less one day of
    // 86400000 leaves 100.
    EXPECT_EQ(rig.collector.reports.back().TimeStampInMS, 100); // 0.1 s after midnight

    // The 32-bit hub stamp wraps after about 4.97 days; the hub time runs on.
    StreamRig wrap(&clock);
    wrap.feed(peers::encodeRecord(record(1, 0xFFFFFF00U), 56));
    wrap.feed(peers::encodeRecord(record(1, 0x00000100U), 56));
    // A fall across nearly the whole 32-bit range is taken as a wrap, unlike the small step back
    // above: 2^32 is added before the division by ten.
    EXPECT_EQ(wrap.stream.LastTimeStampInMS(), (0x100000000LL + 0x100) / 10);
    // The stamps lie 0x200 = 512 tenths apart, and in whole milliseconds 429496755 - 429496704 =
    // 51.
    EXPECT_EQ(wrap.collector.reports[1].TimeStampInMS - wrap.collector.reports[0].TimeStampInMS, 51);
    // The first record counts from 0 as before, and the 51 ms across the wrap are a gap as well.
    EXPECT_EQ(wrap.stream.MissedPackets(), 2);
}

TEST(JEPPositionStream, BaseStationLevelsOfLongRecords)
{
    StreamRig rig(nullptr, 304);
    for (auto [hub, port] : {std::pair{1, 3}, std::pair{2, 5}}) {
        auto bs = std::make_unique<TBaseStation>();
        bs->HUBid = hub;
        bs->PortID = port;
        // The driver takes ownership, and the order of adding gives the index used below: 0 is
        // port 3, 1 is port 5.
        rig.driver.BaseStationAdd(std::move(bs));
    }
    HubRecord r = record(7);
    // Without its top bit 0x83 is 3, so the level goes to the station on port 3 although that one
    // was added with hub 1.
    r.stations[0] = {0x83, 40}; // port 3 of the second hub: the hub bit is not compared
    r.stations[1] = {0x05, 60};
    r.stations[2] = {0x09, 99}; // no such station

    r.status = 0; // a record with status 0 gives no levels
    rig.feed(peers::encodeRecord(r, 304));
    EXPECT_EQ(rig.driver.BaseStation(0).FilterCount(), 0);
    EXPECT_FALSE(rig.stream.BaseStationDBValuesReceived());

    r.status = 2;
    rig.feed(peers::encodeRecord(r, 304));
    // After a single level the running average is that level itself.
    EXPECT_EQ(rig.driver.BaseStation(0).DBValue(), 40);
    EXPECT_EQ(rig.driver.BaseStation(1).DBValue(), 60);
    EXPECT_TRUE(rig.stream.BaseStationDBValuesReceived());

    // Past 1000 levels a norm that was not set rises to the running average.
    for (int i = 0; i < 1000; ++i)
        rig.feed(peers::encodeRecord(r, 304));
    EXPECT_EQ(rig.driver.BaseStation(0).NormValue(), 40);
    // One level from above and 1000 from the loop make 1001: the count starts over past 1000 and
    // stands at 1.
    EXPECT_EQ(rig.driver.BaseStation(0).FilterCount(), 1);

    // At the middle size no levels are read from a long datagram.
    StreamRig mid(nullptr, 56);
    mid.driver.BaseStationAdd(std::make_unique<TBaseStation>());
    mid.driver.BaseStation(0).PortID = 3;
    mid.feed(peers::encodeRecord(r, 304));
    // The record still has status 2, so it is the set data size that keeps the levels out, not the
    // status.
    EXPECT_EQ(mid.driver.BaseStation(0).FilterCount(), 0);
}

TEST(JEPPositionStream, AReportThatRaisesIsCountedAndLoggedOnce)
{
    QStringList logged;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logged << line; });
    test::TempDir dir;
    StreamRig rig;
    rig.stream.DataLogger().SetSaveFolder(dir.qpath());
    ASSERT_TRUE(rig.stream.DataLogger().StartLogging(56, "F"));
    // The collector throws for antenna 2. The stream has to catch it per record, or antenna 3 of
    // the same datagram would be lost.
    rig.collector.throwFor = 2;
    rig.feed(recordStream(3, 56)); // the second raises: the third is still read
    rig.feed(peers::encodeRecord(record(2), 56));
    EXPECT_EQ(antennas(rig.collector.reports), (std::vector<int>{1, 3}));
    // Both refusals are counted, one in each datagram, but only the first is logged.
    EXPECT_EQ(rig.stream.ReceivingError(), 2);
    // Closes the file, so that its size below includes records that were still buffered.
    rig.stream.DataLogger().StopLogging();
    Logger().SetOnLog({});
    EXPECT_EQ(logged.filter("Problem in processJEPRecord: (std::runtime_error - refused)").size(), 1);
    // Only the records that were reported are in the raw file.
    EXPECT_EQ(FileSize(rig.stream.DataLogger().FileName()), 13 + 2 * 56);
}

TEST(JEPPositionStream, MemoryStaysBoundedUnderOddDatagrams)
{
    StreamRig rig;
    std::size_t reports = 0;
    rig.collector.reports.reserve(1024);
    const Bytes all = recordStream(64, 56);
    // None of these is the length of a single record, which would be read whole. Together they
    // make 466 = 8 * 56 + 18 bytes, so the cuts drift through the record boundaries.
    const int lengths[] = {57, 55, 13, 111, 1, 169, 60};
    std::size_t at = 0, fed = 0;
    for (int i = 0; i < 1000000; ++i) {
        const int len = lengths[i % 7];
        // Starting over in mid-record joins unrelated bytes, so field values mean nothing here;
        // only the number of reports is checked.
        if (at + static_cast<std::size_t>(len) > all.size())
            at = 0;
        rig.stream.HandleDatagram(all.data() + at, len, cHub);
        at += static_cast<std::size_t>(len);
        fed += static_cast<std::size_t>(len);
        reports += rig.collector.reports.size();
        // Clearing keeps the reserved space, so the test itself does not grow with a million
        // datagrams.
        rig.collector.reports.clear();
        // A full record never stays behind; what waits is less than one.
        ASSERT_LT(rig.stream.PendingBytes(), 56);
    }
    // Each 56 bytes fed gave one report whatever the cuts, and the division drops the unfinished
    // rest.
    EXPECT_EQ(reports, fed / 56);
    // The buffer still has its first size, so the remainders were used up and not piled up.
    EXPECT_EQ(rig.stream.BufferSize(), TyufJEPPositionStream::cInitialBufferSize);
}

TEST(JEPPositionStream, HubAddressText)
{
    // The first octet is the highest byte: 192 = 0xC0, 168 = 0xA8, 1 and 20 = 0x14.
    EXPECT_EQ(JEPHubAddress("192.168.1.20"), 0xC0A80114u);
    EXPECT_EQ(JEPHubAddress("0.0.0.0"), 0u);
    // This parser is strict where the start-up packet is lenient: an octet above 255, a letter, a
    // leading blank or an empty part refuses the whole text.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "hub.local", " 1.2.3.4", "1..3.4"})
        EXPECT_EQ(JEPHubAddress(bad), cNoHubAddress) << bad;
}
