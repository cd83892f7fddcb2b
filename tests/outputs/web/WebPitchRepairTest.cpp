// The pitch-repair commands: the files read before the first answer or change, events added and
// changed, whole documents saved with a backup, bad requests that change nothing, and file writes
// on pool threads while commands go on.
#include "WebTestSupport.h"

#include "shared/thread/CrashReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Sends pitch-repair commands to a web interface server and checks each outcome from several
// sides: the answer text, the server's own list, its log and the files it leaves. The server,
// callback and clock come from WebServerFixture, while this class adds helpers that prepare the
// events file or read it back. Commands return before their file write has to be finished, so a
// test must wait for pending writes before it looks at the disk; fileText and pythonView do that
// themselves. A test that lists the folder directly has to call WaitForFileWrites or one of those
// helpers first.
class WebPitchRepair : public ::testing::Test, public WebServerFixture {
protected:
    void SetUp() override
    {
        // Crash reports are swallowed during a test; the handler that was installed is kept so
        // that TearDown can put it back for the tests that follow.
        previous = setCrashReportHandler([](const QString&) {});
    }
    void TearDown() override { setCrashReportHandler(previous); }

    QString eventsFile() const { return server->PitchEventsFilename(); }
    QByteArray fileText(const QString& name)
    {
        server->WaitForFileWrites();
        QFile f(name);
        // A file that cannot be opened gives a marker, so a missing file is not mistaken for an
        // empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Writes the file through a list of its own, behind the server's back, so the events reach the
    // server only if it reads the file. The items get ids 1 to count and names E1, E2 and so on.
    void writeEvents(int count)
    {
        TyufPitchRepairEvents events;
        for (int i = 0; i < count; ++i)
            events.NewItem(0).EventName = QStringLiteral("E%1").arg(i + 1);
        events.WriteFile(eventsFile(), false);
    }
    // The events file as an independent JSON reader sees it: "total ids..." of its items.
    QString pythonView(const QString& file)
    {
        server->WaitForFileWrites();
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            return QStringLiteral("<no python3>");
        QByteArray out;
        // The items print as Python tuples, hence the single quotes in the expected texts. Broken
        // JSON, a missing key or a missing file ends the script with an error and gives the
        // failure marker, which matches no expected view.
        const int rc = runProgram(python,
                                  {"-c",
                                   "import json,sys\n"
                                   "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                   "print(d['total'],*[(e['eventId'],e['eventName'],e['positionX'],e['actualDamage'])"
                                   " for e in d['items']])",
                                   file},
                                  &out);
        return rc == 0 ? QString::fromUtf8(out).trimmed() : QStringLiteral("<python3 failed>");
    }

    CrashReportHandler previous;
};

TEST_F(WebPitchRepair, EventsAreReadBeforeTheFirstAnswerOrChange)
{
    EXPECT_EQ(command("GetPitchEvents"), R"({"GetPitchEvents":{"total":0,"items":[]}})");
    EXPECT_FALSE(QFile::exists(eventsFile()));

    // The first command after a start adds to the events on file.
    writeEvents(5);
    // Id 6 shows that the earlier empty answer, given while no file existed, did not keep the
    // server from reading the five events written since. The name is left out and becomes
    // "Manual", and the string "0" is taken as a number. The answer repeats the positions as sent,
    // but they are stored divided by 1000: 12500 becomes 12.5 and -300 becomes -0.3.
    EXPECT_EQ(command("AddPitchEvent", {{"positionX", 12500}, {"positionY", -300}, {"actualDamage", 1}, {"repaired", "0"},
                                        {"handled", 0}}),
              R"({"AddPitchEvent":{"eventId":6,"saved":1,"eventName":"Manual","positionX":12500,"positionY":-300,)"
              R"("actualDamage":1,"repaired":0,"handled":0}})");
    EXPECT_EQ(pythonView(eventsFile()),
              "6 (1, 'E1', 0, 0) (2, 'E2', 0, 0) (3, 'E3', 0, 0) (4, 'E4', 0, 0) (5, 'E5', 0, 0) (6, 'Manual', 12.5, 1)");
    const std::string listed = command("GetPitchEvents");
    EXPECT_NE(listed.find(R"({"eventId":6,"eventTypeId":0,"eventName":"Manual","timestampMs":0,"partId":0,)"
                          R"("positionX":12.5,"positionY":-0.3,"actualDamage":1,"repaired":0,"handled":0}]}})"),
              std::string::npos)
        << listed;

    // Changing an event: only an id the list has is changed and written.
    EXPECT_EQ(command("SetPitchEvent", {{"eventId", 3}, {"actualDamage", 1}, {"repaired", 1}, {"handled", 1}}),
              R"({"SetPitchEvent":{"eventId":3,"saved":1}})");
    // Repaired is checked in the server's list because pythonView does not print it.
    EXPECT_EQ(server->PitchEvents().EventByID(3)->Repaired, true);
    EXPECT_TRUE(pythonView(eventsFile()).contains("(3, 'E3', 0, 1)"));
    // With the file removed, a write for an unknown id would show by creating it again. The
    // pythonView call above has already waited for the earlier write, so that one cannot bring the
    // file back.
    QFile::remove(eventsFile());
    for (const int id : {0, 99}) {
        EXPECT_EQ(command("SetPitchEvent", {{"eventId", id}, {"actualDamage", 1}, {"repaired", 1}, {"handled", 1}}),
                  R"({"SetPitchEvent":{"eventId":)" + std::to_string(id) + R"(,"saved":0}})");
    }
    EXPECT_EQ(fileText(eventsFile()), "<missing>"); // nothing written
}

TEST_F(WebPitchRepair, ABadRequestAddsNothing)
{
    writeEvents(2);
    EXPECT_EQ(command("AddPitchEvent", {{"eventName", "Hole"}, {"actualDamage", 1}, {"repaired", 0}}),
              R"({"Error":"Command (AddPitchEvent) raised exception - Value 'handled' not found"})");
    EXPECT_EQ(command("SetPitchEvent", {{"eventId", 1}, {"actualDamage", 1}, {"handled", 0}}),
              R"({"Error":"Command (SetPitchEvent) raised exception - Value 'repaired' not found"})");
    EXPECT_EQ(command("GetPitchEvents").substr(0, 28), R"({"GetPitchEvents":{"total":2)");
    // The request did carry actualDamage, so the values must all be read before the first one is
    // applied; otherwise the event would be left half changed.
    EXPECT_FALSE(server->PitchEvents().EventByID(1)->ActualDamage);
    // A null name counts as no name, and missing positions become 0. Id 3 shows that the refused
    // add used up no id.
    EXPECT_EQ(command("AddPitchEvent", {{"eventName", nullptr}, {"actualDamage", 0}, {"repaired", 0}, {"handled", 0}}),
              R"({"AddPitchEvent":{"eventId":3,"saved":1,"eventName":"Manual","positionX":0,"positionY":0,)"
              R"("actualDamage":0,"repaired":0,"handled":0}})");
    EXPECT_EQ(pythonView(eventsFile()), "3 (1, 'E1', 0, 0) (2, 'E2', 0, 0) (3, 'Manual', 0, 0)");
}

TEST_F(WebPitchRepair, AnUnreadableFileIsKeptAsABackupBeforeItIsReplaced)
{
    {
        QFile f(eventsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This is valid JSON, but the item lacks eventTypeId, so the list cannot be read from it
        // and stays empty.
        f.write("{\"items\":[{\"eventId\":1}]}");
    }
    EXPECT_EQ(command("GetPitchEvents"), R"({"GetPitchEvents":{"total":0,"items":[]}})");
    EXPECT_TRUE(callback.log.filter("pitch_repair_events.json not read - 4 - Member \"eventTypeId\" not found").size() >= 1);
    command("AddPitchEvent", {{"eventName", "Hole"}, {"actualDamage", 0}, {"repaired", 0}, {"handled", 0}});
    server->WaitForFileWrites();
    // The space before the star matters: it matches the backup names but not
    // pitch_repair_events.json itself.
    const QStringList files = QDir(QFileInfo(eventsFile()).path()).entryList({"pitch_repair_events *.json"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(fileText(QFileInfo(eventsFile()).path() + "/" + files[0]), "{\"items\":[{\"eventId\":1}]}");
    EXPECT_EQ(pythonView(eventsFile()), "1 (1, 'Hole', 0, 0)");
}

TEST_F(WebPitchRepair, SavedDocumentsReplaceTheContentAndKeepABackup)
{
    const QString doc = R"({"data":{"items":[{"eventId":4,"eventTypeId":1,"eventName":"Divot","timestampMs":5,"partId":2,)"
                        R"("positionX":1.5,"positionY":2,"repaired":1}]}})";
    EXPECT_EQ(command("SavePitchEvents", OrderedJson::parse(doc.toStdString())), R"({"SavePitchEvents":{"State":"OK"}})");
    // Positions in a saved document are taken as they stand, without the division by 1000 that
    // AddPitchEvent makes: 1.5 stays 1.5. The missing actualDamage reads as 0.
    EXPECT_EQ(pythonView(eventsFile()), "1 (4, 'Divot', 1.5, 0)");
    // A document of another form: the reason starts with its code, the file is written again
    // from what the list holds, after a backup of the previous one.
    EXPECT_EQ(command("SavePitchEvents", {{"events", OrderedJson::array()}}),
              R"({"SavePitchEvents":{"State":"Failed","Reason":"3 - Array object \"items\" not found in JSON"}})");
    EXPECT_EQ(command("SavePitchEvents", "text"),
              R"({"SavePitchEvents":{"State":"Failed","Reason":"3 - Array object \"items\" not found in JSON"}})");
    server->WaitForFileWrites();
    EXPECT_EQ(QDir(QFileInfo(eventsFile()).path()).entryList({"pitch_repair_events *.json"}, QDir::Files).size(), 1);
    EXPECT_EQ(pythonView(eventsFile()), "1 (4, 'Divot', 1.5, 0)");
    // The next id follows the highest in the saved document, 4, and not the number of items, which
    // is 1.
    EXPECT_EQ(command("AddPitchEvent", {{"actualDamage", 0}, {"repaired", 0}, {"handled", 0}}).substr(0, 30),
              R"({"AddPitchEvent":{"eventId":5,)");

    EXPECT_EQ(command("GetHeatmap"), R"({"GetHeatmap":{"gridSize":0,"fieldSizeXM":105,"fieldSizeYM":68,"partId":0,"blocks":[]}})");
    const OrderedJson heatmap = OrderedJson::parse(
        R"({"gridSize":1,"fieldSizeXM":100,"fieldSizeYM":60,"partId":3,"blocks":[{"x":1,"y":2,"intensity":0.75}]})");
    EXPECT_EQ(command("SaveHeatmap", heatmap), R"({"SaveHeatmap":{"State":"OK"}})");
    EXPECT_EQ(fileText(server->HeatmapFilename()), QByteArray::fromStdString(heatmap.dump()));
    EXPECT_EQ(command("SaveHeatmap", {{"Code", "E17"}}), R"({"SaveHeatmap":{"State":"Failed","Reason":"2 - E17"}})");

    // A new start reads the heatmap from its file.
    server.reset();
    // The old server is destroyed before this line, since the assignment alone would build the new
    // one while the old one still lived. The heatmap read back is the good one, so the failed save
    // did not touch it.
    server = std::make_unique<TyufWebInterfaceServer>(&callback, false, &clock);
    EXPECT_EQ(command("GetHeatmap"), R"({"GetHeatmap":)" + heatmap.dump() + "}");
}

TEST_F(WebPitchRepair, AFailedWriteIsLogged)
{
    ASSERT_TRUE(QDir(QFileInfo(eventsFile()).path()).removeRecursively()); // the data folder is gone
    command("AddPitchEvent", {{"actualDamage", 0}, {"repaired", 0}, {"handled", 0}});
    server->WaitForFileWrites();
    // The end of the write is not enough to find the log line, so events are processed until it
    // appears.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !callback.log.filter("TyufWebInterfaceServer.WriteFile: ").isEmpty();
    }));
    EXPECT_TRUE(callback.log.filter("TyufWebInterfaceServer.WriteFile: ").first().contains("pitch_repair_events.json not written - "));
}

// Commands go on while the pool writes the file; each write takes the text of its moment, one
// write at a time, and the last one leaves the list as it is.
TEST_F(WebPitchRepair, TwoHundredEventsAddedWhileTheirWritesRun)
{
    for (int i = 0; i < 200; ++i) {
        const QByteArray name = "E" + QByteArray::number(i + 1);
        const std::string answer = command("AddPitchEvent", {{"eventName", name.toStdString()},
                                                             {"positionX", i * 10},
                                                             {"actualDamage", i % 2},
                                                             {"repaired", 0},
                                                             {"handled", 0}});
        ASSERT_EQ(QString::fromStdString(answer).section(',', 0, 0),
                  QStringLiteral(R"({"AddPitchEvent":{"eventId":%1)").arg(i + 1));
        // At i = 0, 50, 100 and 150 the list is saved back to the server as a whole document. This
        // must change neither ids nor count: the add after i = 50 still has to get id 52.
        if (i % 50 == 0)
            command("SavePitchEvents", OrderedJson::parse(server->PitchEvents().ToJSON()));
    }
    EXPECT_EQ(fileText(eventsFile()), QByteArray::fromStdString(server->PitchEvents().ToJSON()));
    EXPECT_EQ(server->PitchEvents().Count(), 200);
}

} // namespace
