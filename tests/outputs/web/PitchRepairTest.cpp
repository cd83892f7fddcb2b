// The pitch-repair event list and heatmap: parsing with its result codes, the JSON they write, the
// id counter, block look-up, and the files with their dated backups.
#include "outputs/web/PitchRepair.h"
#include "shared/thread/CrashReport.h"
#include "shared/util/JSONUtils.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Checks the pitch-repair event list, the heatmap and their file writer by passing JSON in and
// comparing the result code, the error text and the JSON written back. The fixture gathers crash
// reports during a test, so that refused documents can be shown to raise none. The two events
// below are the usual starting list: refused documents are parsed on top of it, and its highest
// id, 9, is where the id counter goes on from. The file tests set modification times themselves,
// because backup names are made from those.
const std::string cTwoEvents =
    R"({"items":[{"eventId":4,"eventTypeId":2,"eventName":"Divot","timestampMs":1500,"partId":1,)"
    R"("positionX":12.3456,"positionY":-3,"actualDamage":2,"repaired":0},)"
    R"({"eventId":9,"eventTypeId":0,"eventName":"Hole \"B\"","timestampMs":0,"partId":0,"positionX":0.0005,)"
    R"("positionY":0.0015,"handled":1}]})";

class PitchRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures this fixture, so it must be taken out again before the fixture is
        // destroyed. The handler returned here is what TearDown puts back.
        previous = setCrashReportHandler([this](const QString& r) { reports << r; });
    }
    void TearDown() override { setCrashReportHandler(previous); }
    CrashReportHandler previous;
    QStringList reports;
};

TEST_F(PitchRepair, EventsReadWriteAndCountTheirIds)
{
    TyufPitchRepairEvents events;
    ASSERT_EQ(events.ParseJSON(cTwoEvents), prpOK);
    EXPECT_TRUE(events.LastError().isEmpty());
    ASSERT_EQ(events.Count(), 2);
    EXPECT_EQ(events.Item(0).PosXmm, 12346); // metres to whole millimetres
    EXPECT_EQ(events.Item(1).PosXmm, 0);     // 0.5 mm: halves to even
    // 1.5 mm goes up to 2 while 0.5 mm above goes down to 0. Rounding halves upwards would give 1
    // and 2, so the pair pins the rule.
    EXPECT_EQ(events.Item(1).PosYmm, 2);
    EXPECT_TRUE(events.Item(0).ActualDamage); // any number other than 0
    EXPECT_FALSE(events.Item(0).Handled);     // missing
    // The output is normalised, not an echo: members missing in the input are written as 0,
    // actualDamage 2 becomes 1, and positions are the stored millimetres turned back into metres,
    // so 12.3456 returns as 12.346.
    EXPECT_EQ(events.ToJSON(),
              R"({"total":2,"items":[{"eventId":4,"eventTypeId":2,"eventName":"Divot","timestampMs":1500,"partId":1,)"
              R"("positionX":12.346,"positionY":-3,"actualDamage":1,"repaired":0,"handled":0},)"
              R"({"eventId":9,"eventTypeId":0,"eventName":"Hole \"B\"","timestampMs":0,"partId":0,"positionX":0,)"
              R"("positionY":0.002,"actualDamage":0,"repaired":0,"handled":1}]})");

    EXPECT_EQ(events.LastID(), 9);
    // Id 0 asks for the next free number, here 9 + 1. An explicit id above the counter, such as 20
    // below, moves the counter up to itself.
    EXPECT_EQ(events.NewItem(0).EventID, 10);
    EXPECT_EQ(events.NewItem(20).EventID, 20);
    EXPECT_EQ(events.LastID(), 20);
    EXPECT_EQ(events.NewItem(7).EventID, 7); // an id below keeps the counter
    EXPECT_EQ(events.LastID(), 20);
    TyufPitchRepairEvent& e = events.NewItem(0);
    EXPECT_EQ(e.EventID, 21);
    // The reference points at the entry in the list, so a change made after NewItem shows in the
    // JSON: 12345 mm is written as 12.345.
    e.PosXmm = 12345;
    EXPECT_NE(events.ToJSON().find(R"("eventId":21,"eventTypeId":0,"eventName":"","timestampMs":0,"partId":0,)"
                                   R"("positionX":12.345,)"),
              std::string::npos);
    EXPECT_EQ(events.EventByID(0), nullptr);
    // The look-up hands out the address of the list's own entry, not of a copy. Id 0 and an
    // unknown id both give null.
    EXPECT_EQ(events.EventByID(9), &events.Item(1));
    EXPECT_EQ(events.EventByID(99), nullptr);

    // An emptied list starts its ids again.
    ASSERT_EQ(events.ParseJSON(R"({"data":{"items":[]}})"), prpOK);
    EXPECT_EQ(events.Count(), 0);
    // The counter stood at 21. A successful parse sets it anew from the parsed items, so the next
    // event gets 1 and not 22.
    EXPECT_EQ(events.LastID(), 0);
    EXPECT_EQ(events.NewItem(0).EventID, 1);
}

TEST_F(PitchRepair, ADocumentThatFailsLeavesTheListAsItWas)
{
    OrderedJson items = OrderedJson::array();
    // One item more than the list takes. Each item is valid by itself, so that the count is the
    // sole reason for the refusal.
    for (int i = 1; i <= TyufPitchRepairEvents::cMaxEvents + 1; ++i)
        items.push_back({{"eventId", i}, {"eventTypeId", 0}, {"eventName", "A"}, {"timestampMs", 0}, {"partId", 0},
                         {"positionX", 1}, {"positionY", 1}});
    const std::string tooMany = OrderedJson{{"items", items}}.dump();
    struct Case {
        std::string text;
        int result;
        const char* error;
    };
    // The order of the checks shows in these cases. A filled "Code" wins over a usable "items", an
    // empty one is passed over, and a "data" member is taken as the container even when it is the
    // number 5 and "items" stands beside it. The 300 nested brackets are balanced, yet the depth
    // alone makes them count as no JSON.
    const Case cases[] = {
        {"not json", prpNoJSON, "No JSON"},
        {std::string(300, '[') + std::string(300, ']'), prpNoJSON, "No JSON"},
        {R"({"Code":"E17","items":[]})", prpCode, "E17"},
        {R"({"Code":404})", prpCode, "404"},
        {R"({"Code":"","data":{"items":{}}})", prpNoArray, "Array object \"items\" not found in JSON"},
        {R"({"data":5,"items":[]})", prpNoArray, "Array object \"items\" not found in JSON"},
        {"[1]", prpNoArray, "Array object \"items\" not found in JSON"},
        {R"({"items":[{"eventId":1,"eventTypeId":0,"eventName":"A","timestampMs":0,"partId":0,"positionX":1,"positionY":1},)"
         R"({"eventId":2,"eventTypeId":0,"timestampMs":0,"partId":0,"positionX":1,"positionY":1}]})",
         prpBadMember, "Member \"eventName\" not found"},
        {R"({"items":[{"eventId":"3","eventTypeId":0,"eventName":"A","timestampMs":0,"partId":0,"positionX":1,"positionY":1}]})",
         prpBadMember, "Member \"eventId\" is not an integer"},
        {R"({"items":[{"eventId":3,"eventTypeId":0,"eventName":"A","timestampMs":0,"partId":0,"positionX":1e300,"positionY":1}]})",
         prpBadMember, "Member \"positionX\" is out of range"},
        {R"({"items":[{"eventId":3,"eventTypeId":0,"eventName":"A","timestampMs":0,"partId":0,"positionX":1,"positionY":1,)"
         R"("repaired":"yes"}]})",
         prpBadMember, "Member \"repaired\" is not a number"},
        {R"({"items":[7]})", prpBadMember, "An item is not an object"},
        {tooMany, prpTooMany, "5001 events, the list takes at most 5000"},
    };
    for (const Case& c : cases) {
        // A fresh list for each case keeps one refusal from hiding what another did to the events
        // or the counter.
        TyufPitchRepairEvents events;
        ASSERT_EQ(events.ParseJSON(cTwoEvents), prpOK);
        const std::string before = events.ToJSON();
        EXPECT_EQ(events.ParseJSON(c.text), c.result) << c.text;
        EXPECT_EQ(events.LastError(), QString::fromUtf8(c.error)) << c.text;
        // This matters most where the first item is good and the second is bad: the good one must
        // not have reached the list before the error was found.
        EXPECT_EQ(events.ToJSON(), before) << c.text;
        EXPECT_EQ(events.LastID(), 9);
    }
    EXPECT_TRUE(reports.isEmpty()) << "a document its sender got wrong is no crash";
}

TEST_F(PitchRepair, HeatmapBlocksAndFieldSize)
{
    TyufPitchRepairHeatmap heatmap;
    EXPECT_FALSE(heatmap.DataReceived());
    // Before any document has arrived, the heatmap already has a field size of 105 by 68 metres
    // and can be written.
    EXPECT_EQ(heatmap.ToJSON(), R"({"gridSize":0,"fieldSizeXM":105,"fieldSizeYM":68,"partId":0,"blocks":[]})");
    ASSERT_EQ(heatmap.ParseJSON(R"({"heatmap":{"fieldSizeXM":100,"fieldSizeYM":64,"partId":2,"blocks":[)"
                                R"({"x":1,"y":1,"intensity":0.5},{"x":2,"y":1,"intensity":0.1},{"x":1,"y":1,"intensity":9}]}})"),
              prpOK);
    EXPECT_TRUE(heatmap.DataReceived());
    EXPECT_EQ(heatmap.FieldSizeXmm(), 100000);
    EXPECT_EQ(heatmap.FieldSizeYmm(), 64000);
    // A block covers one metre from its corner, with the lower edge included and the upper one
    // left out. Block 1,1 holds 1000 to 1999 mm both ways, so x 2000 belongs to the next block and
    // y 2000 to none, which gives 0. The third block covers the same square with 9 but comes too
    // late.
    EXPECT_EQ(heatmap.Intensity(1500, 1999), 0.5); // the first block that holds the point
    EXPECT_EQ(heatmap.Intensity(2000, 1000), 0.1);
    EXPECT_EQ(heatmap.Intensity(999, 1500), 0);
    EXPECT_EQ(heatmap.Intensity(1500, 2000), 0);

    // A document that fails keeps the heatmap; the size is written in whole metres.
    EXPECT_EQ(heatmap.ParseJSON(R"({"fieldSizeXM":105.5,"fieldSizeYM":68,"partId":1,"blocks":[]})"), prpBadMember);
    EXPECT_EQ(heatmap.LastError(), QStringLiteral("Member \"fieldSizeXM\" is not an integer"));
    EXPECT_EQ(heatmap.ParseJSON(R"({"fieldSizeXM":105,"fieldSizeYM":68,"partId":1,"blocks":[{"x":1,"y":2}]})"), prpBadMember);
    EXPECT_EQ(heatmap.ParseJSON(R"({"fieldSizeXM":105,"fieldSizeYM":68,"partId":1})"), prpNoArray);
    EXPECT_EQ(heatmap.LastError(), QStringLiteral("Array object \"blocks\" not found in JSON"));
    // Three refused documents later, the blocks of the first one are still there.
    EXPECT_EQ(heatmap.Count(), 3);
    // The fractions are cut off towards zero: 68500 mm gives 68 and -1500 mm gives -1, where
    // rounding down would give -2.
    heatmap.SetFieldSize(68500, -1500);
    EXPECT_EQ(heatmap.ToJSON(), R"({"gridSize":3,"fieldSizeXM":68,"fieldSizeYM":-1,"partId":2,"blocks":[)"
                                R"({"x":1,"y":1,"intensity":0.5},{"x":2,"y":1,"intensity":0.1},{"x":1,"y":1,"intensity":9}]})");

    ASSERT_EQ(heatmap.ParseJSON(R"({"fieldSizeXM":105,"fieldSizeYM":68,"partId":0,"blocks":[{"x":0.0125,"y":-1,"intensity":0.30000000000000004}]})"),
              prpOK);
    EXPECT_EQ(heatmap.ToJSON(), R"({"gridSize":1,"fieldSizeXM":105,"fieldSizeYM":68,"partId":0,"blocks":[)"
                                R"({"x":0.012,"y":-1,"intensity":0.3}]})"); // 12.5 mm to even, 15 digits
}

// The second is fixed at 30 to show that backup names drop it: minute(10, 0) is 10:00:30 and
// yields the stamp 20240506-1000.
QDateTime minute(int hour, int minute) { return QDateTime(QDate(2024, 5, 6), QTime(hour, minute, 30)); }

// ReadWrite opens the file without emptying it, which WriteOnly would do. A failed ASSERT leaves
// just this helper, not the calling test.
void touch(const QString& file, const QDateTime& when)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(PitchRepair, SavesWithinOneMinuteKeepOnlyTheFirstBackupOfThatMinute)
{
    TempDir dir;
    const QString file = dir.qpath() + "/pitch_repair_heatmap.json";
    WritePitchRepairFile(file, "old", false);
    // Without a set time the backup would be named after the moment the test runs, and the
    // expected names could not be written down.
    touch(file, minute(10, 0));

    WritePitchRepairFile(file, "first", true); // the old file goes to a backup named after its change
    touch(file, minute(14, 30));
    WritePitchRepairFile(file, "second", true); // the first save goes to the backup of 14:30
    touch(file, minute(14, 30));
    WritePitchRepairFile(file, "third", true); // that name is taken: the file is just replaced
    WritePitchRepairFile(file, "fourth", false);

    EXPECT_EQ(contents(file), "fourth");
    EXPECT_EQ(contents(dir.qpath() + "/pitch_repair_heatmap 20240506-1000.json"), "old");
    EXPECT_EQ(contents(dir.qpath() + "/pitch_repair_heatmap 20240506-1430.json"), "first");
    // The current file and two backups. "second" and "third" are in no file, as each was replaced
    // without a new backup.
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files).size(), 3);

    // The files are read back in the encoding their byte-order mark names.
    const QString text = QStringLiteral(R"({"items":[{"eventId":1,"eventTypeId":0,"eventName":"Zoë","timestampMs":0,)"
                                        R"("partId":0,"positionX":1,"positionY":2}]})");
    // The length is passed so that exactly the two mark bytes are taken. The text follows as it
    // lies in memory, which matches this mark on a little-endian machine.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The name holds a letter outside ASCII, whose bytes differ between the two encodings, so
    // decoding with the wrong one would change it.
    for (const QByteArray& bytes : {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), utf16}) {
        WritePitchRepairFile(file, bytes.toStdString(), false);
        TyufPitchRepairEvents events;
        events.Filename = file;
        ASSERT_EQ(events.ReadFile(), prpOK);
        EXPECT_EQ(events.Item(0).EventName, QStringLiteral("Zoë"));
    }
    TyufPitchRepairEvents missing;
    missing.Filename = dir.qpath() + "/none.json";
    // A file that is not there is reported by an exception and not by one of the result codes.
    EXPECT_THROW(missing.ReadFile(), std::runtime_error);
}

TEST_F(PitchRepair, OnlyTheNewestBackupsAreKept)
{
    TempDir dir;
    const QString folder = dir.qpath();
    const QString file = folder + "/pitch_repair_heatmap.json";
    // A client that saved once a minute for a long time.
    QStringList backups;
    // Twenty more than are kept, one per minute from 00:00 on. The list is in time order, so an
    // index in it also tells the age.
    for (int i = 0; i < cPitchRepairBackupsKept + 20; ++i) {
        const QDateTime when = minute(0, 0).addSecs(60 * i);
        backups << folder + "/pitch_repair_heatmap " + when.toString("yyyyMMdd-HHmm") + ".json";
        WritePitchRepairFile(backups.last(), "older", false);
    }
    const QStringList others = {folder + "/pitch_repair_events 20240101-0000.json", // the other file's
                                folder + "/pitch_repair_heatmap notes.json", folder + "/pitch_repair_heatmap.json.bak"};
    for (const QString& other : others)
        WritePitchRepairFile(other, "not a backup of it", false);
    WritePitchRepairFile(file, "current", false);
    // The backup made from this file gets the stamp 2359, meant to sort behind those made above
    // and so to survive as the newest.
    touch(file, minute(23, 59));

    WritePitchRepairFile(file, "new", true);
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(contents(folder + "/pitch_repair_heatmap 20240506-2359.json"), "current");
    // The pattern wants a 2 after the blank, the start of the year, and so leaves out the notes
    // file and the current file.
    const QStringList left = QDir(folder).entryList({"pitch_repair_heatmap 2*.json"}, QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), cPitchRepairBackupsKept);
    // The save adds one backup to the kept number plus 20, so 21 have to go. Those are the indexes
    // 0 to 20, and index 21 is the oldest left.
    EXPECT_EQ(folder + "/" + left.first(), backups[21]) << "the oldest went";
    for (const QString& other : others)
        EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
}

} // namespace
