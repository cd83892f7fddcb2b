// The Transponder.ini text and the sectioned transponder text of a preparation, and the swap of
// two athletes' vests, on every backend.
#include "PrepareFixture.h"

#include <QRegularExpression>

using namespace yuf;
using namespace yuf::test;

namespace {

using TransponderTextsTest = PrepareTest;

// A semicolon and 79 characters make a line of 80. Both rulers must stand above kHeader, because
// constants in one file are initialised in the order they are written.
const QString kStars = ";" + QString(79, '*');
const QString kDashes = ";" + QString(79, '-');

// The header as the measurement system's file format has it; line 10 carries the time.
const QStringList kHeader = {
    kStars,
    "; Transponder ini file",
    ";",
    "; Insert here the transponders to be tracked in the system.",
    "; The initial enabled status can be changed later when the",
    "; system is running.",
    ";",
    "; Note: Use the semicolon ';' to add comments to this file if necessary.",
    kStars,
    "",
    "<time>",
    "",
    kDashes,
    "; Field descriptions:",
    ";",
    "; ID1 to ID4    ID of the transponders antennas to be tracked",
    ";               Valid ID range is 20 to 16383",
    "; enabled       Initial status of the transponder",
    ";                 1 ... enabled",
    ";                 0 ... disabled",
    "; trackmode     Tracking mode for this specific transponder",
    ";                 0 ... default (as set in parameter.ini)",
    ";                 1 ... 2D satic",
    ";                 2 ... 2D dynamic",
    ";                31 ... 3D static",
    "; sensors       Check telemetry channel for sensor data and use",
    ";               in calculation when possible.",
    ";                 1 ... enabled",
    ";                 0 ... disabled",
    "; parentTP      Parent transponder ID for calculation of heading.",
    ";",
    kDashes,
    ";  ID1   ID2   ID3   ID4 enabled trackmode sensors parentTP",
    kDashes,
};

} // namespace

TEST_P(TransponderTextsTest, TransponderIniAndSectionedTextOfAPreparation)
{
    const int prc = AddPreparation("P");
    // The vests cover three cases. Two separate antennas give two lines in the ini text, two
    // combined antennas share one line, and the ball appears in the sectioned text only.
    const int single = AddVest("V1", 2101, 2102);
    const int combined = AddVest("V2", 2201, 2202, true);
    const int ball = AddVest("Ball", 16383, 0, false, 2);
    AddPrepared(prc, single, 1, "Ann");
    AddPrepared(prc, combined, 2, "Bo");
    AddPrepared(prc, ball, 3);
    AddPrepared(prc, 99, 4);  // not in the inventory
    // One row differs in its enabled state and shortcut, so a value taken from the wrong
    // transponder would show up in both texts.
    Scratch().Exec(QStringLiteral("update PREPARE_TRANSPONDER set PRC_ENABLED = 0, PRC_SHORTCUT_CHAR = 'b' "
                                  "where ATP_ID = %1").arg(combined));
    TyufdbPrepareRecordings preps(Db());
    TyufPrepareRecording p(Db());
    p.SetPrcID(prc);
    // This loads the preparation's own rows without the inventory. The antenna ids and vest names
    // in the texts therefore have to be looked up by the Create calls.
    preps.GetTransponders(&p);

    QStringList ini;
    preps.CreateRadeveTPIni(&p, &ini, false);
    // Three lines follow the header: 2101 and 2102 on their own, then 2201 with 2202. Inventory id
    // 99 yields no line.
    ASSERT_EQ(ini.size(), kHeader.size() + 3);
    static const QRegularExpression timeLine(
        QStringLiteral("^; \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Auto generated Transponder\\.ini by yufServer$"));
    // The time changes with every run, so the line is checked by its pattern and then replaced by
    // the placeholder of kHeader, after which the whole header can be compared at once.
    EXPECT_TRUE(timeLine.match(ini[10]).hasMatch()) << ini[10].toStdString();
    ini[10] = "<time>";
    EXPECT_EQ(ini.mid(0, kHeader.size()), kHeader);
    EXPECT_EQ(ini.mid(kHeader.size()),
              (QStringList{"  2101     0     0     0       1         0       0        0",
                           "  2102     0     0     0       1         0       0        0",
                           "  2201  2202     0     0       0         0       0        0"}));

    // With true as the last argument the transponders are written as disabled, whatever their rows
    // say. Four id columns of 6 characters and one of 8 end at character 32, so the enabled digit
    // stands at index 31.
    preps.CreateRadeveTPIni(&p, &ini, true);
    for (const QString& line : ini.mid(kHeader.size()))
        EXPECT_EQ(line.mid(31, 1), "0") << line.toStdString();

    QStringList sections;
    preps.CreateKelvaroTPIni(&p, &sections);
    // Each section has the same 15 lines in a fixed order, and unused antennas are written as 0.
    // The ball has no athlete, so its name stays empty but its line remains.
    const QStringList expected = {
        "[1]", "Active=1", "Description=V1", "Name=Ann", "VisibleTo=all clients", "ForceHosand=0", "Role=0",
        "Combined=0", "Shortcut=", "NMEAPort=0", "Antennas=", "Antenna1=2101", "Antenna2=2102", "Antenna3=0",
        "Antenna4=0",
        "[2]", "Active=0", "Description=V2", "Name=Bo", "VisibleTo=all clients", "ForceHosand=0", "Role=0",
        "Combined=1", "Shortcut=b", "NMEAPort=0", "Antennas=", "Antenna1=2201", "Antenna2=2202", "Antenna3=0",
        "Antenna4=0",
        "[3]", "Active=1", "Description=Ball", "Name=", "VisibleTo=all clients", "ForceHosand=0", "Role=2",
        "Combined=0", "Shortcut=", "NMEAPort=0", "Antennas=", "Antenna1=16383", "Antenna2=0", "Antenna3=0",
        "Antenna4=0"};
    EXPECT_EQ(sections, expected);

    // A preparation without transponders produces no text at all, not even the header, and the
    // lines left from the call before are cleared.
    TyufPrepareRecording empty(Db());
    preps.CreateRadeveTPIni(&empty, &ini, false);
    EXPECT_TRUE(ini.isEmpty());
    // A null preparation is accepted and clears the target list too. The sections list is still
    // full at this point, so the check shows a real clearing.
    preps.CreateRadeveTPIni(nullptr, &ini, false);
    preps.CreateKelvaroTPIni(nullptr, &sections);
    EXPECT_TRUE(ini.isEmpty() && sections.isEmpty());
}

TEST_P(TransponderTextsTest, VestSwapExchangesTheAthletesOfTheTwoRows)
{
    const int prc = AddPreparation("P");
    // The apostrophe in the first vest id checks that the look-up by vest handles quotes.
    const int a = AddVest("V'1", 2101), b = AddVest("V2", 2201), c = AddVest("V3", 2301);
    AddPrepared(prc, a, 1, "Ann", 4, 11);
    AddPrepared(prc, b, 2, "Bo", 5, 12);
    AddPrepared(prc, c, 3, "Cy", 5, 13);
    // The same vest is also used in another preparation, whose row must not change when the swap
    // runs in the first.
    AddPrepared(prc + 1, a, 1, "Other");
    const QString rows = "select PRC_ID, ATP_ID, TP_ID, PRC_ATHLETE_NAME, TEAM_ID, PLR_ID from PREPARE_TRANSPONDER "
                         "order by PRC_ID, ATP_ID";
    const QStringList before = Rows(rows);
    TyufdbPrepareRecordings preps(Db());

    // A result of 2 means that one of the vests is not in the given preparation. The third call
    // fails this way because the other preparation has V'1 but not V2.
    EXPECT_EQ(preps.ChangeAthletesVest(prc, "V'1", "V9"), 2);   // not in the preparation
    EXPECT_EQ(preps.ChangeAthletesVest(prc, "v2", "V3"), 2);    // vest ids compare exactly
    EXPECT_EQ(preps.ChangeAthletesVest(prc + 1, "V'1", "V2"), 2);
    EXPECT_EQ(Rows(rows), before);

    // Each row keeps its inventory id, and the transponder number, name, team and player change
    // places. Row a held 1, Ann, 4, 11 and now holds 2, Bo, 5, 12; row b receives Ann's values.
    EXPECT_EQ(preps.ChangeAthletesVest(prc, "V'1", "V2"), 0);
    const auto row = [&](int atp, int tp, const char* name, int team, int plr) {
        return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(prc).arg(atp).arg(tp).arg(QLatin1String(name)).arg(team).arg(plr);
    };
    EXPECT_EQ(Rows(rows), (QStringList{row(a, 2, "Bo", 5, 12), row(b, 1, "Ann", 4, 11), row(c, 3, "Cy", 5, 13),
                                       QStringLiteral("%1|%2|1|Other|0|0").arg(prc + 1).arg(a)}));

    // a write that fails part-way leaves both rows as they were
    Scratch().Exec(QStringLiteral("update PREPARE_TRANSPONDER set PRC_ATHLETE_NAME = 'FAIL' where ATP_ID = %1 "
                                  "and PRC_ID = %2").arg(c).arg(prc));
    // The name FAIL already stands in the row of V3 when writes start to be refused, so the swap
    // runs into the failure when it carries that name over to the row of V2.
    Scratch().FailWritesOf("PREPARE_TRANSPONDER", "PRC_ATHLETE_NAME");
    const QStringList swapped = Rows(rows);
    // A refused write is reported as 1 and not thrown. The rows are compared with the state after
    // the first swap, since that swap stays in force.
    EXPECT_EQ(preps.ChangeAthletesVest(prc, "V2", "V3"), 1);
    EXPECT_EQ(Rows(rows), swapped);
}

YUF_DATABASE_BACKENDS(TransponderTextsTest);
