/*
 * Checks the text that CreateSystemIni and CreateSytemWlanIni build, the dated backups of
 * SaveJEPSettingsFile, and how TyufJEPSystem reads base stations back. The first two tests fill a
 * TyufJEPSystemIniData in memory and compare whole lines byte for byte, so a changed column width
 * or line end fails there. The other two use real files in a temporary directory. The last one
 * hands the files to the driver through a TyufFieldSettings, whose system type decides which of
 * the two is read.
 */
#include "measurement/jep/JEPHubRig.h"
#include "measurement/jep/JEPSettingsFiles.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace yuf;

namespace {

// Splits at '\n' alone, so the '\r' stays on each line and the tests can check it: "a\r\nb\r\n"
// gives "a\r" and "b\r". The text must end with a line end, otherwise the last real line would be
// the piece removed.
QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> out = text.split('\n');
    out.removeLast(); // after the last line end
    return out;
}

// Finds the first line that begins with header and counts offset from it, so 2 skips the header
// and the line under it. An offset past the end gives an empty array, which makes the comparison
// fail instead of reading out of range.
QByteArray lineAfter(const QByteArray& text, const QByteArray& header, int offset)
{
    const QList<QByteArray> l = lines(text);
    for (qsizetype i = 0; i < l.size(); ++i)
        if (l[i].startsWith(header))
            return l.value(i + offset);
    return {};
}

} // namespace

TEST(JEPSettingsFiles, SystemIniLines)
{
    TyufJEPSystemIniData data;
    data.HubID = 1;
    data.SyncID = 100;
    data.RefID = 266;
    data.Reference = TyufJEPReference{1000, -2000, 300};
    // Given as ports 10, 2, 3, so the expected 2, 3, 10 shows a sort by number; sorted as text, 10
    // would come first.
    data.BaseStations = {{1, 10, 5, 6, 7, 120, 0}, {1, 2, 1, 2, 3, 120, 0}, {1, 3, 1000, -2000, 2500, 120, 1}};
    const TyufJEPIniText ini = CreateSystemIni(data);
    EXPECT_EQ(ini.NumberBaseStations, 3);
    EXPECT_EQ(ini.PortList, " 2 3 10");
    for (const QByteArray& l : lines(ini.Bytes))
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
    // The degree sign must be the single Latin-1 byte B0, not the two bytes it takes in UTF-8.
    EXPECT_TRUE(ini.Bytes.contains("; antDir        [\xB0] Orientation of the antenna\r\n"));
    EXPECT_EQ(lineAfter(ini.Bytes, ";ID lowPower", 2), "  1       85\r");
    // Ports in ascending order; the station at (1.0004 m, -2 m, 2.5 m) of the layout's example.
    EXPECT_EQ(lineAfter(ini.Bytes, ";hub port", 2), "   1    2        1        2        3   50       2     120    0      0\r");
    EXPECT_EQ(lineAfter(ini.Bytes, ";hub port", 3), "   1    3     1000    -2000     2500   50       2     120    0      1\r");
    EXPECT_EQ(lineAfter(ini.Bytes, ";refId", 2), "   266     1000    -2000      300     100        0        0        0   1  2 3 10\r");
    EXPECT_FALSE(ini.Bytes.contains("[Section:Points]"));

    // Without a reference the cell line is left out, but the header and its rule stay and end the
    // file.
    data.Reference.reset();
    const QByteArray noCell = CreateSystemIni(data).Bytes;
    EXPECT_TRUE(noCell.endsWith(";refId     refX     refY     refZ  syncID    syncX    syncY    syncZ hub  ports\r\n" +
                                (";" + QByteArray(100, '-')) + "\r\n"));
}

TEST(JEPSettingsFiles, SystemWlanIniLines)
{
    TyufJEPSystemIniData data;
    // RefID and SyncID are not set here, so the 266 and 100 expected in the cell line are
    // defaults.
    data.Reference = TyufJEPReference{1, 2, 3};
    data.BaseStations = {{1, 105, 1, 1, 1, 0, 0}, {1, 12, 1, 1, 1, 0, 1}, {1, 7, 100, 200, 300, 0, 1}};
    const TyufJEPIniText ini = CreateSytemWlanIni(data);
    // The port number serves as id and as the last part of the address, so port 7 ends in .7 and
    // port 105 in .105.
    EXPECT_EQ(lineAfter(ini.Bytes, "; id     IP address", 2), "    7   192.168.4.7   10001      100      200      300    50     2     1\r");
    EXPECT_EQ(lineAfter(ini.Bytes, "; id     IP address", 3), "   12   192.168.4.12  10001        1        1        1    50     2     1\r");
    EXPECT_EQ(lineAfter(ini.Bytes, "; id     IP address", 4), "  105   192.168.4.105 10001        1        1        1    50     2     0\r");
    EXPECT_EQ(lineAfter(ini.Bytes, ";refId", 2), "   266        1        2        3     100        0        0        0   7 12 105\r");
    EXPECT_TRUE(ini.Bytes.contains("\r\n[Section:Points]\r\n")); // always, also without points
}

TEST(JEPSettingsFiles, ReplacingKeepsADatedBackup)
{
    test::TempDir dir;
    const QString name = dir.qpath() + "/system.ini";
    EXPECT_EQ(SaveJEPSettingsFile(name, "one\r\n"), "");
    // The backup is named after the modification time of the file it replaces, cut to the minute:
    // 14:30:12 becomes 1430.
    const QDateTime stamp(QDate(2024, 5, 6), QTime(14, 30, 12));
    {
        // setFileTime needs an open file. ReadWrite keeps the content, which WriteOnly would
        // truncate and the final checks still compare.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(SaveJEPSettingsFile(name, "two\r\n"), dir.qpath() + "/system 20240506 1430.ini");
    {
        // The save has just given the file a new time, so it is set back to force a clash of
        // names.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The same minute again: the backup gets a counter instead of being lost.
    EXPECT_EQ(SaveJEPSettingsFile(name, "three\r\n"), dir.qpath() + "/system 20240506 1430 (2).ini");
    QFile now(name), first(dir.qpath() + "/system 20240506 1430.ini"), second(dir.qpath() + "/system 20240506 1430 (2).ini");
    ASSERT_TRUE(now.open(QIODevice::ReadOnly) && first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), "three\r\n");
    EXPECT_EQ(first.readAll(), "one\r\n");
    EXPECT_EQ(second.readAll(), "two\r\n");
}

TEST(JEPSettingsFiles, BaseStationsFromTheSystemFile)
{
    test::TempDir dir;
    // Two stations survive: hub 1 port 3, and the last line, whose quoted "1" is read as a number.
    // The line under [Section:Cells] has enough numbers for a station but must not be taken for
    // one.
    test::writeFile(dir.qpath() + "/system.ini",
              "[Section:Hubs]\r\n  1 85\r\n[Section:BaseStations]\r\n; hub port x y z\r\n"
              "0 3 100 200 300 50 2 10 0 1\r\n"          // hub 0: dropped
              "1 3 100 200 300 50 2 10 0 1\r\n"
              "   ;1 4 1 1 1\r\n"                        // comment
              "2 x 1 1 1\r\n"                            // port not a number: dropped
              "1 5 7 8\r\n"                              // too short
              "\"1\" 6 -5 -6 -7\r\n"
              "[Section:Cells]\r\n1 2 3 4 5 6 7 8 9\r\n");
    // The section name is in lower case on purpose, as it has to match regardless of case. The
    // lines start with the port and have no hub column; the stations still get hub 1.
    test::writeFile(dir.qpath() + "/system_wlan.ini",
              "[section:lanbasestations]\r\n7 10.1.1.7 10001 100 200 300 50 2 1\r\n0 10.1.1.9 10001 1 2 3\r\n");
    TjepTimeOutManager timeOuts(nullptr, false);
    TyufJEPSystem driver(nullptr, &timeOuts);
    TyufFieldSettings field;
    field.SetRadeveSettingsDirectory(dir.qpath());
    field.SetJEPPort(0);
    driver.SetField(&field);
    ASSERT_EQ(driver.BaseStationCount(), 2);
    EXPECT_EQ(driver.BaseStation(0).HUBid, 1);
    EXPECT_EQ(driver.BaseStation(0).PortID, 3);
    EXPECT_EQ(driver.BaseStation(0).XinMM, 100);
    EXPECT_EQ(driver.BaseStation(0).ZinMM, 300);
    EXPECT_EQ(driver.BaseStation(1).PortID, 6);
    EXPECT_EQ(driver.BaseStation(1).YinMM, -6);

    field.SetSystemType(mstW_LAN);
    driver.SetField(&field);
    ASSERT_EQ(driver.BaseStationCount(), 2);
    EXPECT_EQ(driver.BaseStation(0).HUBid, 1);
    EXPECT_EQ(driver.BaseStation(0).PortID, 7);
    EXPECT_EQ(driver.BaseStation(0).IPAddress, "10.1.1.7");
    EXPECT_EQ(driver.BaseStation(0).XinMM, 100);
    EXPECT_EQ(driver.BaseStation(0).ZinMM, 300);
    EXPECT_EQ(driver.BaseStation(1).PortID, 0); // kept, without address or position
    EXPECT_EQ(driver.BaseStation(1).IPAddress, "");

    // Without the file the list stays.
    QFile::remove(dir.qpath() + "/system_wlan.ini");
    driver.LoadSystemIni();
    EXPECT_EQ(driver.BaseStationCount(), 2);

    // Wireless stations match by port alone; one failure of two does not reset the hub.
    field.SetEPCHUB("Hub outlet");
    driver.SetField(&field);
    // Port 7 is in the list, so the unknown hub 9 does not matter. Port 8 is not, so the next call
    // fails although hub 1 is known.
    EXPECT_TRUE(driver.BaseStationEnabled(9, 7, true));
    EXPECT_FALSE(driver.BaseStationEnabled(1, 8, true));
    EXPECT_EQ(driver.BaseStationsFailed(), 1);
    EXPECT_FALSE(driver.HUBResetting());
}
