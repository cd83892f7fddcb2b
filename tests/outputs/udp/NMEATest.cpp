// The NMEA output: sentence texts (golden, with checksums), the pitch's GPS geometry, course and
// speed over the track, the sender over loopback UDP, and a real GPS daemon reading what it sends.
#include "UdpTestSupport.h"

#include "model/field/Field.h"
#include "outputs/udp/NMEAThread.h"
#include "shared/types/MathSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>

#include <cmath>

using namespace yuf;
using namespace yuf::test;

namespace {

RyufGPSPosition gps(double lat, double lon)
{
    RyufGPSPosition p;
    p.Latitude = lat;
    p.Longitude = lon;
    return p;
}

// A pitch at 52.5 N, 6.25 E whose X axis points east.
void placePitch(TyufField& field)
{
    field.GPSZeroPoint() = gps(52.5, 6.25);
    field.GPSPoint1() = gps(52.5, 6.25);
    field.GPSPoint2() = gps(52.5, 6.26);
}

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

TEST(NMEA, SentenceTexts)
{
    struct Degrees {
        double value;
        int digits;
        const char* text;
    };
    const Degrees degrees[] = {
        {52.5, 2, "5230.00000000"}, {6.25, 3, "00615.00000000"},  {5.25, 2, "0515.00000000"},
        {11.5, 3, "01130.00000000"}, {-0.1, 3, "00006.00000000"}, {0.0, 2, "0000.00000000"},
        {5.999999999999, 2, "0600.00000000"}, // never "0560..." from rounding
    };
    for (const Degrees& d : degrees)
        EXPECT_EQ(NMEADegreesMinutes(d.value, d.digits), d.text) << d.value;

    const QDateTime plusOne(QDate(2024, 5, 6), QTime(12, 34, 56, 789), QTimeZone(3600));
    EXPECT_EQ(NMEATime(plusOne), "113456.78");
    EXPECT_EQ(NMEATime(QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56, 7), QTimeZone(3600))), "113456.00");

    EXPECT_EQ(NMEASentence(GGABody(plusOne, 52.5, 6.25)),
              "$GPGGA,113456.78,5230.00000000,N,00615.00000000,E,4,10,1.00,22.64,M,43.00,M,0.00,0000*7F\r\n");
    EXPECT_TRUE(GGABody(plusOne, 0.0, -0.1).contains(",0000.00000000,S,00006.00000000,W,"));
    EXPECT_EQ(NMEASentence(VTGBody(45.5, 10.0)), "$GPVTG,045.500,T,045.500,M,19.438,N,36.000,K,D*24\r\n");
    EXPECT_EQ(NMEASentence(VTGBody(0, 0)), "$GPVTG,,T,,M,,N,,K,D*26\r\n");
    EXPECT_EQ(NMEASentence(VTGBody(0, 0), false), "$GPVTG,,T,,M,,N,,K,D*26");
}

TEST(NMEA, PitchGeometryAndPositions)
{
    // Points that differ only in latitude: the X axis points north (90°) or south (-90°).
    EXPECT_DOUBLE_EQ(NMEAGeometry(gps(52, 6), gps(52, 6), gps(52.1, 6)).FieldAngle, cPiHalf);
    EXPECT_DOUBLE_EQ(NMEAGeometry(gps(52, 6), gps(52.1, 6), gps(52, 6)).FieldAngle, -cPiHalf);
    EXPECT_DOUBLE_EQ(NMEAGeometry(gps(52, 6), gps(52, 6.1), gps(52, 6)).FieldAngle, cPi); // west

    const RyufNMEAGeometry east = NMEAGeometry(gps(52.5, 6.25), gps(52.5, 6.25), gps(52.5, 6.26));
    EXPECT_DOUBLE_EQ(east.FieldAngle, 0);
    const RyufGPSPosition p = NMEAPosition(east, report(1, 0, 100000, 50000));
    EXPECT_TRUE(p.Valid);
    EXPECT_NEAR(p.Latitude, 52.5 + 50.0 * 360.0 / cEarthCircumferenceM, 1e-12);
    EXPECT_NEAR(p.Longitude, 6.25 + 100.0 * 360.0 / (std::cos(52.5 * cPi / 180) * cEarthCircumferenceM), 1e-12);
    // A pitch turned to point north: its X becomes north.
    const RyufNMEAGeometry north = NMEAGeometry(gps(52.5, 6.25), gps(52.5, 6.25), gps(52.6, 6.25));
    const RyufGPSPosition q = NMEAPosition(north, report(1, 0, 100000, 0));
    EXPECT_NEAR(q.Latitude, 52.5 + 100.0 * 360.0 / cEarthCircumferenceM, 1e-12);
    EXPECT_NEAR(q.Longitude, 6.25, 1e-12);
}

TEST(NMEA, CourseAndSpeedOverTheRealTimeOfTheTrack)
{
    const RyufNMEAGeometry east = NMEAGeometry(gps(52, 6), gps(52, 6), gps(52, 6.1));
    double last = 0;
    // 255 reports at 20 Hz span 12.7 s: 12.7 m over them is 1 m/s, heading east.
    RyufNMEAMotion m = NMEAMotion(east, report(1, 1000, 0, 0), report(1, 13700, 12700, 0), last);
    EXPECT_NEAR(m.SpeedMS, 1.0, 1e-9);
    EXPECT_NEAR(m.CourseDeg, 90.0, 1e-9);
    EXPECT_NEAR(last, 90.0, 1e-9);
    // Too slow to have a course: the last one stays.
    m = NMEAMotion(east, report(1, 1000, 0, 0), report(1, 13700, 0, 2000), last);
    EXPECT_NEAR(m.SpeedMS, 2.0 / 12.7, 1e-9);
    EXPECT_NEAR(m.CourseDeg, 90.0, 1e-9);
    // North-west across midnight: 200 ms over the day's end.
    m = NMEAMotion(east, report(1, 86399900, 0, 0), report(1, 100, -1000, 1000), last);
    EXPECT_NEAR(m.SpeedMS, std::sqrt(2.0) / 0.2, 1e-3);
    EXPECT_NEAR(m.CourseDeg, 315.0, 1e-4); // the angle is taken in single precision
    // Without a full track (the oldest slot empty): speed 0, last course.
    RyufPositionRec empty;
    m = NMEAMotion(east, empty, report(1, 100, 5000, 0), last);
    EXPECT_EQ(m.SpeedMS, 0);
    EXPECT_NEAR(m.CourseDeg, 315.0, 1e-4); // the angle is taken in single precision
}

TEST(NMEA, SendsTheTransponderOnceItHasAValidPosition)
{
    TempDir logs;
    SenderHost host;
    TyufField field;
    placePitch(field);
    UdpCapture receiver;
    // Antenna 7 is not listed yet when the output starts.
    auto owned = std::make_unique<TyufNMEAThread>(&host, &field, 7, QStringLiteral("127.0.0.1"), receiver.port(),
                                                  logs.qpath() + "/");
    TyufNMEAThread& nmea = *owned;
    nmea.Start();
    ASSERT_TRUE(waitUntil([&] { return nmea.Cycles() >= 3; }));
    EXPECT_TRUE(receiver.datagrams().empty());
    host.list.AddData(nullptr, report(7, 1000, 0, 0, 0, false), host.list.clock().tickCount()); // not valid
    const std::int64_t seen = nmea.Cycles();
    ASSERT_TRUE(waitUntil([&] { return nmea.Cycles() >= seen + 3; }));
    EXPECT_TRUE(receiver.datagrams().empty());
    EXPECT_EQ(host.count("TyufNMEAThread.Execute: First Data written"), 0);

    host.list.AddData(nullptr, report(7, 1100, 20000, 10000), host.list.clock().tickCount());
    ASSERT_TRUE(receiver.waitFor(4));
    const QByteArray gga = receiver.datagrams()[0];
    const QByteArray vtg = receiver.datagrams()[1];
    EXPECT_TRUE(gga.startsWith("$GPGGA,")) << gga.constData();
    EXPECT_TRUE(vtg.startsWith("$GPVTG,")) << vtg.constData();
    for (const QByteArray& d : {gga, vtg}) {
        ASSERT_TRUE(d.endsWith("\r\n"));
        const QByteArray body = d.mid(1, d.indexOf('*') - 1);
        std::uint8_t sum = 0;
        for (char c : body)
            sum ^= static_cast<std::uint8_t>(c);
        EXPECT_EQ(d.mid(d.indexOf('*') + 1, 2), QByteArray::number(sum, 16).toUpper().rightJustified(2, '0'));
    }
    const QList<QByteArray> f = gga.split(',');
    EXPECT_EQ(f[3], "N");
    EXPECT_EQ(f[5], "E");
    EXPECT_EQ(f[2], NMEADegreesMinutes(52.5 + 10.0 * 360.0 / cEarthCircumferenceM, 2).toLatin1());
    EXPECT_EQ(host.count("TyufNMEAThread.Execute: First Data written for TP 7"), 1);
    EXPECT_EQ(host.count("TyufNMEAThread.InitCalculations: FieldAngle=0.00"), 1);
    // The output's own log holds the sentences without their line end.
    owned.reset();
    QFile log(logs.qpath() + "/NMEA_7.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("$GPGGA,") && lines[0].endsWith("\r") && !lines[0].contains("\r\n"));
}

TEST(NMEA, EveryOutputKeepsItsOwnLogAndSendsWithoutOne)
{
    TempDir logs;
    SenderHost host;
    UdpCapture receiver;
    host.list.AddData(nullptr, report(21, 1000, 5000, 5000), host.list.clock().tickCount());
    host.list.AddData(nullptr, report(22, 1000, 6000, 5000), host.list.clock().tickCount());
    auto a = std::make_unique<TyufNMEAThread>(&host, nullptr, 21, "127.0.0.1", receiver.port(), logs.qpath() + "/");
    auto b = std::make_unique<TyufNMEAThread>(&host, nullptr, 22, "127.0.0.1", receiver.port(), logs.qpath() + "/");
    // A log folder that cannot be written: the sentences go out all the same.
    auto c = std::make_unique<TyufNMEAThread>(&host, nullptr, 21, "127.0.0.1", receiver.port(),
                                              logs.qpath() + "/missing/folder/");
    a->Start();
    b->Start();
    c->Start();
    ASSERT_TRUE(waitUntil([&] { return a->Sent() >= 4 && b->Sent() >= 4 && c->Sent() >= 4; }));
    EXPECT_EQ(host.count("TyufNMEAThread.InitCalculations: No Field assigned"), 3);
    EXPECT_EQ(host.count("TyufNMEAThread.Create: no NMEA log: "), 1);
    a.reset();
    b.reset();
    c.reset();
    for (const char* name : {"/NMEA_21.log", "/NMEA_22.log"}) {
        QFile f(logs.qpath() + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(f.readAll().startsWith("$GPGGA,")) << name;
    }
}

TEST(NMEA, AGpsDaemonReadsThePosition)
{
    const QString gpsd = QStandardPaths::findExecutable("gpsd", {"/usr/sbin", "/usr/bin"});
    const QString gpspipe = QStandardPaths::findExecutable("gpspipe");
    if (gpsd.isEmpty() || gpspipe.isEmpty())
        GTEST_SKIP() << "gpsd and gpspipe are installed by scripts/setup";
    TempDir logs;
    SenderHost host;
    TyufField field;
    placePitch(field);
    // The daemon reads NMEA from a loopback UDP source and serves JSON on a free port.
    const quint16 source = freePort(), service = freePort();
    QProcess daemon;
    daemon.start(gpsd, {"-N", "-n", "-S", QString::number(service), QStringLiteral("udp://127.0.0.1:%1").arg(source)});
    ASSERT_TRUE(daemon.waitForStarted());
    host.list.AddData(nullptr, report(5, 1000, 12345, -6789), host.list.clock().tickCount());
    TyufNMEAThread nmea(&host, &field, 5, "127.0.0.1", source, logs.qpath() + "/");
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, service);
        return probe.waitForConnected(100);
    }));
    nmea.Start();
    QByteArray out;
    runProgram(gpspipe, {"-w", "-n", "8", "-x", "20", QStringLiteral("127.0.0.1:%1").arg(service)}, &out);
    daemon.terminate();
    daemon.waitForFinished();
    const RyufNMEAGeometry g = nmea.Geometry();
    const RyufGPSPosition sent = NMEAPosition(g, report(5, 1000, 12345, -6789));
    int fixes = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("class").toString() != "TPV" || !o.contains("lat"))
            continue;
        ++fixes;
        EXPECT_NEAR(o.value("lat").toDouble(), sent.Latitude, 1e-8);
        EXPECT_NEAR(o.value("lon").toDouble(), sent.Longitude, 1e-8);
        EXPECT_EQ(o.value("mode").toInt(), 3);
        // gpsd gives a time only with a date, which GGA and VTG do not carry: the time field is
        // checked in the sentence texts above.
    }
    EXPECT_GT(fixes, 0) << out.constData();
}
