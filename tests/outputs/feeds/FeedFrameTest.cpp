// The common frame of the sample-set feeds on a dataset that records: the text of a sample set,
// the steps and batches, the 2000 ms distance to the end of the data, failures while a set is
// built or a batch delivered, and the feed's life with the dataset's notices.
#include "FeedTestSupport.h"

#include "model/seams/NullServices.h"
#include "outputs/feeds/FeedFiles.h"

#include <QFile>
#include <QFileInfo>


using namespace yuf;
using namespace yuf::test;

namespace {

// Exercises the sample-set feed frame through CapturingFeed, which keeps delivered batches in
// memory. The first tests call the text functions directly, with no thread running. The later ones
// start the feed and steer it through the dataset: its duration decides which sets are due, and
// ending the recording or deleting the dataset ends the feed. Sets are built into lines, gathered
// into a batch and passed to DeliverBatch; FlakyTables makes the building fail, failingDeliveries
// the last step. As the feed runs on its own thread, the tests wait for batches, wake-ups or log
// lines before they check.
const QString cCRLF = QStringLiteral("\r\n");

// The dataset's transponder rows; the row of TP 2 fails to give its athlete while `failing` is set.
class FlakyRow final : public IyufdbTransponder {
public:
    // The flag is held by reference, so one switch acts on all rows of the same tables. The tables
    // must therefore outlive the rows.
    explicit FlakyRow(const std::atomic<bool>& failing) : failing_(failing) {}
    TyufdbTransponder* GetTransponderRowObject() override { return nullptr; }
    void SetDtsID(std::int32_t) override {}
    // The id is the one value a row keeps, because FPlrID decides by it whether to throw.
    void SetTpID(std::int32_t v) override { tp_ = v; }
    void SetAthleteName(const QString&) override {}
    void SetVestID(const QString&) override {}
    void SetMaxHB(std::int32_t) override {}
    void SetMaxSpeed(double) override {}
    void SetMaxAccel(double) override {}
    void SetMaxDecel(double) override {}
    void SetColor(std::int32_t) override {}
    void SetExternalID(const QString&) override {}
    void SetSystemID(const QString&) override {}
    void SetPlrID(std::int32_t) override {}
    std::int32_t FPlrID() const override
    {
        // The exception comes up in the middle of building a set, on the feed's thread. A row that
        // has not been given an id still holds 0 and does not throw.
        if (tp_ == 2 && failing_.load())
            throw std::runtime_error("athlete table unreachable");
        return 0;
    }
    bool PlayerAssigned() const override { return false; }
    IyufdbPlayer* GetPlayer() override { return nullptr; }

private:
    const std::atomic<bool>& failing_;
    std::int32_t tp_ = 0;
};

class FlakyTables final : public TyufNullDatasetTables {
public:
    std::unique_ptr<IyufdbTransponder> createDBTransponder(TyufDatabase*) override
    {
        return std::make_unique<FlakyRow>(failing);
    }
    // Atomic, because the test switches it while the feed's thread reads it through the rows.
    std::atomic<bool> failing{false};
};

} // namespace

TEST(FeedFrame, SampleSetText)
{
    auto ds = recordingDataset(2, 10000);
    // Quotes and a backslash in the name test the escaping; the null vest id below must come out
    // as an empty string.
    ds->getTransponder(1)->SetAthleteName(QStringLiteral("Jan \"de\" Vries\\B"));
    ds->getTransponder(1)->SetVestID(QString());
    CapturingFeed feed(ds.get(), {0, 1000}, true);
    // The caller supplies the opening bracket, and AddTimeStamp appends to the list. A set of two
    // transponders takes seven lines: three to open it, one per entry and two to close it, hence
    // eight in all.
    QStringList sl{QStringLiteral("[")};
    feed.AddTimeStamp(1000, 967, sl);
    ASSERT_EQ(sl.size(), 8);
    EXPECT_EQ(sl[1], "{ \"timestamp\": 1000,");
    EXPECT_EQ(sl[2], "  \"NTP\": \"2024-05-01T13:45:01.000\",");
    EXPECT_EQ(sl[3], "  \"items\": [");
    // One line per entry, its members on lines of their own inside it.
    const QString firstMembers = QStringLiteral("    {\r\n      \"x\": 1.000, \r\n      \"y\": 0.000, \r\n"
                                                "      \"z\": 0.000, \r\n      \"id\": \"V1\", \r\n"
                                                "      \"name\": \"Athlete 1\", \r\n      \"teamnr\": -2, \r\n"
                                                "      \"playerrole\": 0, \r\n      \"heartbeat\": ");
    // Only the beginning and the end are compared, as the values from the heartbeat on are not
    // fixed by this test.
    EXPECT_TRUE(sl[4].startsWith(firstMembers)) << sl[4].toStdString();
    EXPECT_TRUE(sl[4].endsWith(cCRLF + "    }, "));
    // Transponder 2 starts at (1, -1) m and walks along X at 1 m/s, so after 1000 ms it is at x =
    // 2.000 with y unchanged.
    EXPECT_TRUE(sl[5].contains("\"x\": 2.000, \r\n      \"y\": -1.000, ")) << sl[5].toStdString();
    EXPECT_TRUE(sl[5].contains("\"id\": \"\", \r\n      \"name\": \"Jan \\\"de\\\" Vries\\\\B\", "))
        << sl[5].toStdString();
    // The last entry has no comma after its brace, unlike the one before it; a trailing comma
    // would make the JSON invalid.
    EXPECT_TRUE(sl[5].endsWith(cCRLF + "    }"));
    EXPECT_EQ(sl.mid(6), QStringList({"  ]", "}"}));

    // Every member in its order; the second set of a batch comes after a "," line.
    feed.AddTimeStamp(1033, 1000, sl);
    ASSERT_EQ(sl[8], ",");
    // The eight lines so far, the separating comma and seven lines for the second set make 16.
    ASSERT_EQ(sl.size(), 16);
    // The bracket is closed by the caller too; without it the lines would not parse.
    sl << "]";
    const nlohmann::json batch = nlohmann::json::parse(sl.join(cCRLF).toStdString());
    ASSERT_EQ(batch.size(), 2u);
    const nlohmann::json& item = batch[1]["items"][1];
    std::vector<std::string> keys;
    for (auto it = item.begin(); it != item.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected = {"x", "y", "z", "id", "name", "teamnr", "playerrole", "heartbeat",
                                               "speed", "acceleration", "distance", "hid", "nr_actions", "nr_accel",
                                               "nr_decel", "speed_index", "accel_index", "decel_index",
                                               "heartrate_index", "fatigue_index", "fitness_percentage",
                                               "exertion_percentage"};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted); // nlohmann sorts; the order itself is checked in the text
    const QString order = sl[13];
    qsizetype at = 0;
    for (const std::string& k : expected) {
        // Each search starts where the previous member was found, so a member out of order is not
        // found and gives -1. The closing quote and colon in the pattern keep "speed" from
        // matching "speed_index".
        const qsizetype next = order.indexOf("\"" + QString::fromStdString(k) + "\": ", at);
        EXPECT_GT(next, at - 1) << k;
        at = next;
    }
    EXPECT_EQ(item["name"], "Jan \"de\" Vries\\B");
    EXPECT_DOUBLE_EQ(item["x"].get<double>(), 2.0); // the last known sample (1000 ms)

    // The TP id when items are not named by vest.
    CapturingFeed byTP(ds.get(), {0, 1000}, false);
    QStringList other;
    byTP.AddTimeStamp(0, 0, other);
    // This list was empty, so there is no bracket line and no leading comma, and the first entry
    // is at 3 instead of 4.
    EXPECT_TRUE(other[3].contains("\"id\": 1, ")) << other[3].toStdString();
}

TEST(FeedFrame, SetsWithoutTransponders)
{
    auto ds = recordingDataset(0, 10000);
    CapturingFeed feed(ds.get(), {0, 1000});
    QStringList sl{QStringLiteral("[")};
    feed.AddTimeStamp(0, 0, sl);
    // With no transponders the item list is present but empty, so the set is still complete JSON.
    EXPECT_EQ(sl, QStringList({"[", "{ \"timestamp\": 0,", "  \"NTP\": \"2024-05-01T13:45:00.000\",",
                               "  \"items\": [", "  ]", "}"}));
    feed.AddTimeStamp(33, 0, sl);
    EXPECT_EQ(sl[6], ",");
}

TEST(FeedFrame, NumbersInText)
{
    struct Case {
        double v;
        int digits;
        const char* text;
    };
    // Numbers are first cut to eight significant digits and then padded to the asked decimals:
    // 123456.789 becomes 123456.79 and is written as 123456.790. 123456789 needs nine digits
    // before the point and switches to an exponent. A negative value that rounds to zero loses its
    // sign, NaN is written as zero, and 1.005 gives 1.00 because the nearest double lies just
    // below it.
    const Case cases[] = {
        {1.0, 3, "1.000"},          {-2.25, 3, "-2.250"},     {0.0004, 3, "0.000"},   {-0.0004, 3, "0.000"},
        {12345.6789, 3, "12345.679"}, {123456.789, 3, "123456.790"}, {99999999.4, 2, "99999999.00"},
        {123456789.0, 3, "1.2345679E+08"}, {std::nan(""), 2, "0.00"},      {1.005, 2, "1.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TyufSampleSetFeed::FixedText(c.v, c.digits), c.text) << c.v;
    // The added fraction of a day is 7 ms, which must survive the conversion from a floating-point
    // date.
    EXPECT_EQ(TyufSampleSetFeed::NTPText(cSyncDay + 7 / 86400000.0), "2024-05-01T13:45:00.007");
}

TEST(FeedFrame, StepsBatchesAndTheLastTwoSeconds)
{
    auto ds = recordingDataset(1, 4000);
    CapturingFeed feed(ds.get(), {0, 1000});
    feed.Start();
    ASSERT_TRUE(waitUntil([&] { return feed.batchCount() >= 2; }));
    // Two further wake-ups give the feed the chance to send a third batch, which the next check
    // shows it did not.
    ASSERT_TRUE(waitForWakeUps(feed, 2));
    std::vector<CapturingFeed::Batch> b = feed.batches();
    ASSERT_EQ(b.size(), 2u); // data up to 2000 ms: the set at 2000 waits for more data
    std::vector<std::int64_t> first;
    // Three sets share each 100 ms, at offsets 0, 33 and 66. For i = 4 this gives 100 + 33 = 133,
    // for i = 29 it gives 900 + 66 = 966, so the steps do not drift from the 100 ms grid.
    for (int i = 0; i < 30; ++i)
        first.push_back(i / 3 * 100 + (i % 3) * 33);
    EXPECT_EQ(b[0].number, 0);
    EXPECT_EQ(timestampsOf(b[0].lines.join(cCRLF)), first); // 0, 33, 66, 100, ..., 966
    const std::vector<std::int64_t> second = timestampsOf(b[1].lines.join(cCRLF));
    ASSERT_EQ(second.size(), 30u);
    EXPECT_EQ(second.front(), 1000);
    EXPECT_EQ(second.back(), 1966);
    // More data: the next second follows.
    ds->SetDurationInMS(5000);
    // 5000 ms of data release the sets below 3000, which completes the batch from 2000 to 2966.
    ASSERT_TRUE(waitUntil([&] { return feed.batchCount() >= 3; }));
    EXPECT_EQ(timestampsOf(feed.batches()[2].lines.join(cCRLF)).front(), 2000);
}

TEST(FeedFrame, OneSetPerBatchAtTheFixedSteps)
{
    struct Case {
        TyufFeedCadence cadence;
        std::int32_t duration;
        std::vector<std::int64_t> times;
    };
    // A duration of 2012 leaves 12 ms after the two-second distance, enough for the sets at 0, 5
    // and 10.
    const Case cases[] = {
        {{100, 100}, 2350, {0, 100, 200, 300}}, // 350 is within the last two seconds
        {{5, 5}, 2012, {0, 5, 10}},
    };
    for (const Case& c : cases) {
        auto ds = recordingDataset(2, c.duration);
        CapturingFeed feed(ds.get(), c.cadence, true);
        feed.Start();
        ASSERT_TRUE(waitForWakeUps(feed, 2));
        std::vector<std::int64_t> times;
        for (const auto& b : feed.batches()) {
            // A line holding just a comma separates two sets, so none may occur when each batch
            // has a single set.
            EXPECT_EQ(b.lines.count(","), 0);
            const std::vector<std::int64_t> t = timestampsOf(b.lines.join(cCRLF));
            ASSERT_EQ(t.size(), 1u);
            times.push_back(t[0]);
        }
        EXPECT_EQ(times, c.times);
    }
}

TEST(FeedFrame, ARecordingShorterThanTwoSecondsSendsNothing)
{
    // One millisecond short: even the set at 0 needs 2000 ms of data behind it.
    auto ds = recordingDataset(1, 1999);
    CapturingFeed feed(ds.get(), {5, 5});
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ASSERT_TRUE(waitForWakeUps(feed, 3));
    EXPECT_EQ(feed.batchCount(), 0u);
    // Ending the recording does not release the sets held back by the two-second distance; the
    // feed finishes without sending them.
    ds->SetRecording(false);
    ASSERT_TRUE(log.waitFor("CapturingFeed.Execute: Finished")) << log.text();
    EXPECT_EQ(feed.batchCount(), 0u);
    EXPECT_EQ(log.lines().front(), "CapturingFeed.Execute: started");
    EXPECT_TRUE(log.allOnMainThread());
}

TEST(FeedFrame, AFailingSetLeavesNothingBehindAndIsTriedAgain)
{
    FlakyTables tables;
    // The services are in place before the dataset is made, so that its transponders get their
    // rows from the flaky tables.
    ServicesScope services({&tables, nullptr, nullptr});
    tables.failing = true;
    // Transponder 2 of 3 fails, so the entry of transponder 1 comes before the error. 3100 ms
    // allow exactly one full batch, 0 to 966.
    auto ds = recordingDataset(3, 3100);
    CapturingFeed feed(ds.get(), {0, 1000});
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ASSERT_TRUE(waitForWakeUps(feed, 4));
    EXPECT_EQ(feed.batchCount(), 0u);
    // The set is tried again while the tables fail, but the same message is logged a single time.
    EXPECT_EQ(log.count("CapturingFeed.Execute: athlete table unreachable"), 1) << log.text(); // once
    tables.failing = false;
    ASSERT_TRUE(waitUntil([&] { return feed.batchCount() >= 1; }));
    const auto b = feed.batches();
    EXPECT_EQ(timestampsOf(b[0].lines.join(cCRLF)).front(), 0); // the same times again
    const nlohmann::json sets = nlohmann::json::parse(b[0].lines.join(cCRLF).toStdString());
    // Three items in every set show that no part of an abandoned attempt was kept.
    for (const auto& set : sets)
        EXPECT_EQ(set["items"].size(), 3u);
}

TEST(FeedFrame, AFailedDeliveryIsLoggedOnceAndTheNextBatchStartsAfresh)
{
    auto ds = recordingDataset(1, 2000);
    CapturingFeed feed(ds.get(), {100, 100});
    // DeliverBatch counts this down and throws until it reaches 0.
    feed.failingDeliveries = 2;
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ds->SetDurationInMS(2400); // sets 0..300: the first two deliveries fail
    ASSERT_TRUE(waitUntil([&] { return feed.batchCount() >= 2; }));
    const auto b = feed.batches();
    // A failed delivery uses up its number and its sets: numbers 0 and 1, with the times 0 and
    // 100, are gone. This differs from a failure while building, after which the same times are
    // tried again.
    EXPECT_EQ(b[0].number, 2);
    EXPECT_EQ(timestampsOf(b[0].lines.join(cCRLF)), std::vector<std::int64_t>{200});
    EXPECT_EQ(timestampsOf(b[1].lines.join(cCRLF)), std::vector<std::int64_t>{300});
    ASSERT_TRUE(log.waitFor("CapturingFeed.Execute: the share went away"));
    EXPECT_EQ(log.count("CapturingFeed.Execute: the share went away"), 1);
}

TEST(FeedFrame, StopsWithTheRecordingAndLetsGoOfADeletedDataset)
{
    // 58000 ms are due at once in steps of 5 ms, about 11600 sets, so after 20 batches the feed is
    // still busy when the dataset goes.
    auto ds = recordingDataset(2, 60000);
    CapturingFeed feed(ds.get(), {5, 5});
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ASSERT_TRUE(waitUntil([&] { return feed.batchCount() >= 20; }));
    // Deleted while the feed works through a long backlog: when the notice returns the thread has
    // ended and the feed holds no reference to the dataset.
    ds.reset();
    EXPECT_FALSE(feed.Running());
    EXPECT_EQ(feed.DataSet(), nullptr);
    const std::size_t sent = feed.batchCount();
    // Processing the events runs whatever is still queued for the main thread; none of it may add
    // a batch.
    QCoreApplication::processEvents();
    EXPECT_EQ(feed.batchCount(), sent);

    auto other = recordingDataset(1, 3000);
    CapturingFeed second(other.get(), {0, 1000});
    FeedLog secondLog;
    second.SetOnLogMessage(secondLog.handler());
    second.Start();
    ASSERT_TRUE(waitUntil([&] { return second.batchCount() >= 1; }));
    // Here the dataset stays alive, and the end of the recording alone has to stop the thread.
    other->SetRecording(false);
    ASSERT_TRUE(secondLog.waitFor("CapturingFeed.Execute: Finished"));
    EXPECT_FALSE(second.Running());
    EXPECT_TRUE(secondLog.allOnMainThread());
}

TEST(FeedFrame, TheLogFolderIsMadeForItsOwnerAndGroup)
{
    TempDir data;
    // The variable belongs to the whole process, so its value is kept here and put back at the end
    // for the tests that follow.
    const QByteArray previous = qgetenv("YUF_COMMON_APPDATA");
    qputenv("YUF_COMMON_APPDATA", data.qpath().toUtf8());
    // The call both names the folder and creates it, so the variable has to be set before and the
    // file information read after.
    const QString folder = LiveFeedLogFolder();
    EXPECT_EQ(folder, data.qpath() + "/FeedLogs/");
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    // The mask picks out every right of others and the write right of the group; none may be set.
    // Group read and execute are not part of the check.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                                    QFileDevice::WriteGroup),
              QFileDevice::Permissions());
    SaveTextLines(folder + "copy.json", {"[", "]"});
    QFile copy(folder + "copy.json");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The last line ends with a line break as well, so the breaks terminate lines and do not
    // merely separate them.
    EXPECT_EQ(copy.readAll(), "[\r\n]\r\n");
    qputenv("YUF_COMMON_APPDATA", previous);
}
