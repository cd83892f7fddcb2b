// The main road end to end: the real program, the simulated hub sending 20 tags at 25 Hz on
// loopback, a desktop client that activates the pitch, records for 20 s with live positions and
// stops; then the session file holds every position the hub sent after the session's start.
#include "peers/road/RoadRig.h"
#include "outputs/protocol/Protocol.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

TEST(MainRoad, ARecordedSessionHoldsEveryPositionTheHubSent)
{
    TempDir folder;
    RoadOptions options;
    options.Program = QStringLiteral(YUF_SERVER_PROGRAM);
    options.Folder = folder.qpath();
    const RoadResult r = RoadRig(options).run();
    ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString() << "\n" << r.ServerLog.toStdString();
    EXPECT_EQ(r.ExitCode, 0);

    // 20 tags, 25 a second for 20 s: the client saw every one live, and the file holds every one
    // after the session's first instant (which fixes the session's time base and is not stored).
    ASSERT_EQ(r.Sent.size(), 20u);
    for (const auto& [antenna, count] : r.Sent)
        EXPECT_EQ(count, 500) << antenna;
    EXPECT_EQ(r.Live, r.Sent);
    for (const auto& [antenna, count] : r.Expected)
        EXPECT_EQ(count, 499) << antenna;
    EXPECT_EQ(r.Stored, r.Expected);
    // The transponders are the prepared ones of the database, with their athletes.
    EXPECT_EQ(r.AthleteNames.size(), 20);
    EXPECT_TRUE(r.AthleteNames.contains("Athlete 1")) << r.AthleteNames.join(", ").toStdString();
    EXPECT_TRUE(r.AthleteNames.contains("Athlete 20")) << r.AthleteNames.join(", ").toStdString();
    EXPECT_TRUE(r.SessionFile.endsWith(".yuf"));

    // A recording of the server keeps no live row in the database: the session is its file.
    EXPECT_EQ(r.DatasetRows, QStringList{});
    EXPECT_TRUE(r.ServerLog.contains("SetSelectedField: Finished"));
}

// 99 tags (a session's transponder ids end at 99) at 50 Hz, each position in a datagram of its own, while the program's main thread is
// stopped for 10 s in the middle of the recording (only that thread: the position stream's receive
// thread goes on): the session file still holds every position the hub sent, and the live client
// gets every one except those the live server logs as skipped.
TEST(MainRoad, AStoppedMainThreadCostsTheSessionFileNoPosition)
{
    TempDir folder;
    RoadOptions options;
    options.Program = QStringLiteral(YUF_SERVER_PROGRAM);
    options.Folder = folder.qpath();
    options.Tags = 99;
    options.RateHz = 50;
    options.TagsPerDatagram = 1;
    options.RecordSeconds = 14;
    options.StallFromSecond = 2;
    options.StallSeconds = 10;
    const RoadResult r = RoadRig(options).run();
    if (!r.StallRefused.isEmpty())
        GTEST_SKIP() << "this system does not let the test stop a thread: " << r.StallRefused.toStdString();
    ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString() << "\n" << r.ServerLog.toStdString();
    EXPECT_TRUE(r.Stalled);
    EXPECT_EQ(r.ExitCode, 0);
    ASSERT_EQ(r.Sent.size(), 99u);
    for (const auto& [antenna, count] : r.Sent)
        EXPECT_EQ(count, 700) << antenna;
    EXPECT_EQ(r.TotalStored(), r.TotalExpected());
    EXPECT_EQ(r.Stored, r.Expected);

    int skipped = 0;
    static const QRegularExpression line(QStringLiteral("(\\d+) live samples skipped"));
    for (auto it = line.globalMatch(r.ServerLog); it.hasNext();)
        skipped += it.next().captured(1).toInt();
    EXPECT_EQ(r.TotalLive() + skipped, r.TotalSent());
    EXPECT_FALSE(r.ServerLog.contains("position queue was full")) << r.ServerLog.toStdString();
}

// The browser's start and stop reach the real program: it sets the pitch up for the prepared
// recording, records, and ends the measurement it started; a listening client hears the statuses.
TEST(MainRoad, TheWebInterfaceStartsAndStopsARecordingOfAPreparation)
{
    TempDir folder;
    RoadOptions options;
    options.Program = QStringLiteral(YUF_SERVER_PROGRAM);
    options.Folder = folder.qpath();
    options.ThroughWeb = true;
    const RoadResult r = RoadRig(options).run();
    ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString() << "\n" << r.ServerLog.toStdString();
    EXPECT_EQ(r.ExitCode, 0);
    ASSERT_EQ(r.WebAnswers.size(), 2);
    EXPECT_TRUE(r.WebAnswers[0].contains("\"State\":\"OK\"")) << r.WebAnswers[0].toStdString();
    EXPECT_TRUE(r.WebAnswers[1].contains("\"State\":\"OK\"")) << r.WebAnswers[1].toStdString();
    ASSERT_FALSE(r.Statuses.empty());
    EXPECT_NE(std::find(r.Statuses.begin(), r.Statuses.end(), imsRecording), r.Statuses.end());
    EXPECT_EQ(r.Statuses.back(), imsIdle);
    // The passwords the rig stored are the ones the program reads.
    EXPECT_EQ(r.StoredPassword, "road-feed-pw1");
}

} // namespace
} // namespace yuf::test
