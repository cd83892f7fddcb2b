// The SCG feed: lines of runs in progress, finished runs and flights, read from a fake of the
// agility analysis and from the engine's own, captured on a loopback UDP socket; the test line;
// the analysis changed by another thread while the feed runs.
#include "FeedTestSupport.h"

#include "analysis/agility/AgilityCalc.h"
#include "analysis/engine/AnalysisEngine.h"
#include "analysis/engine/Calculation.h"
#include "database/tables/DatabaseTables.h"
#include "analysis/support/Courses.h"

#include "outputs/feeds/LiveOutputs.h"
#include "outputs/feeds/SCGFeed.h"
#include "peers/udp/UdpCapture.h"

#include <QFile>

#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

// The getters answer 0 because the tests use a run just for its address, which serves as its
// identity. The times, distance and crossings a feed should report are kept beside it in a
// RyufAgilityRunInfo, so an expected value has to be set there, not here.
class FakeRun final : public TyufdbAgilityTest {
public:
    std::int32_t TgID() const override { return 0; }
    std::int32_t EntryInMS() const override { return 0; }
    std::int32_t GetExitInMS() const override { return 0; }
    std::int32_t DurationInMS() const override { return 0; }
    double DistanceM() const override { return 0; }
    IyufdbAgilityDef* AgilityDef() const override { return nullptr; }
};

// One detection; every call takes its lock, as the engine's must.
class FakeAgilityCalc final : public IyufAgilityCalcResults {
public:
    // Starts a run in progress and returns its pointer, which the tests use later to add crossings
    // or to check that the run was dropped. The pointer stays valid as more runs are added,
    // because runs_ holds each object on the heap and only the owning pointers move.
    TyufdbAgilityTest* addRunning(std::int32_t entry, std::vector<RyufAgilityCrossingInfo> crossings = {})
    {
        std::lock_guard<std::mutex> g(lock_);
        runs_.push_back(std::make_unique<FakeRun>());
        RyufAgilityRunInfo info;
        info.Test = runs_.back().get();
        info.EntryInMS = entry;
        info.Crossings = std::move(crossings);
        running_.push_back(info);
        return info.Test;
    }
    // Appends the crossing to the stored info of that run. Lists already handed out by RunningRuns
    // are copies and do not change; a run no longer in progress matches nothing and the call has
    // no effect.
    void addCrossing(TyufdbAgilityTest* run, RyufAgilityCrossingInfo c)
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& r : running_)
            if (r.Test == run)
                r.Crossings.push_back(c);
    }
    // Files a run as finished straight away, without passing through running_. The crossings are
    // default ones, since only their number matters to the finished line: 3 here becomes the field
    // "3" there.
    TyufdbAgilityTest* addFinished(std::int32_t entry, std::int32_t exit, double distance, int crossings)
    {
        std::lock_guard<std::mutex> g(lock_);
        runs_.push_back(std::make_unique<FakeRun>());
        RyufAgilityRunInfo info;
        info.Test = runs_.back().get();
        info.EntryInMS = entry;
        info.ExitInMS = exit;
        info.DistanceM = distance;
        info.Crossings.resize(static_cast<std::size_t>(crossings));
        finished_.push_back(info);
        return info.Test;
    }
    void setLast(RyufCalculatedPosition pos, double speed)
    {
        std::lock_guard<std::mutex> g(lock_);
        last_ = pos;
        speed_ = speed;
    }
    std::vector<TyufdbAgilityTest*> invalidated() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return invalidated_;
    }

    std::int32_t GetAgilityID() const override { return 1; }
    std::int32_t FinishedTestCount() const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<std::int32_t>(finished_.size());
    }
    TyufdbAgilityTest* FinishedTest(std::int32_t i) override
    {
        std::lock_guard<std::mutex> g(lock_);
        return finished_.at(static_cast<std::size_t>(i)).Test;
    }
    // Records the call first and then removes the run from running_, so the next RunningRuns no
    // longer lists it. The object itself stays in runs_, which keeps the pointers in invalidated_
    // valid for comparison. A second call for the same run would be recorded again, so the list
    // also shows how often a run was dropped.
    void MarkTestAsInvalid(TyufdbAgilityTest* test) override
    {
        std::lock_guard<std::mutex> g(lock_);
        invalidated_.push_back(test);
        std::erase_if(running_, [test](const RyufAgilityRunInfo& r) { return r.Test == test; });
    }
    std::int32_t RunningTestCount() const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<std::int32_t>(running_.size());
    }
    TyufdbAgilityTest* RunningTest(std::int32_t i) override
    {
        std::lock_guard<std::mutex> g(lock_);
        return running_.at(static_cast<std::size_t>(i)).Test;
    }
    RyufCalculatedPosition LastPos() const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return last_;
    }
    double LastSpeedMS() const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return speed_;
    }
    // Returns a copy made under the lock, so the caller can walk through the runs and their
    // crossings without holding it while another thread appends.
    std::vector<RyufAgilityRunInfo> RunningRuns() const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return running_;
    }
    std::vector<RyufAgilityRunInfo> FinishedRuns() const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return finished_;
    }
    // Counts by run pointer in the stored list. Raising IsSended in a copy from FinishedRuns would
    // be lost, and the count has to last from one cycle to the next for the reports to stop.
    void CountReport(TyufdbAgilityTest* test) override
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& r : finished_)
            if (r.Test == test)
                ++r.IsSended;
    }

private:
    // Mutable because the const getters lock too. It is not recursive, so a method here must not
    // call another locking method while it holds the lock.
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<FakeRun>> runs_;
    std::vector<RyufAgilityRunInfo> running_, finished_;
    std::vector<TyufdbAgilityTest*> invalidated_;
    RyufCalculatedPosition last_;
    double speed_ = 0;
};

// Answers with the same single calculation for any index, in line with a Count of 1. The member is
// public so that the tests can fill it directly.
class FakeAgilityInfo final : public IyufAgilityInfoResults {
public:
    std::int32_t Count() const override { return 1; }
    IyufAgilityCalcResults* GetItem(std::int32_t) override { return &calc; }
    FakeAgilityCalc calc;
};

class FakeEquestrian final : public IyufEquestrianResults {
public:
    // Appends one stride or jump. The defaults suit a gallop; a flight also passes the number of
    // the crossing it belongs to, counted from 1, with 0 meaning that it names none.
    void add(std::int32_t end, TyufImpactType type, std::int32_t crossing = 0, std::int32_t toJump = 0)
    {
        std::lock_guard<std::mutex> g(lock_);
        RyufEquestrianItem i;
        i.EndTimeInMS = end;
        i.DataType = type;
        i.CrossingNr = crossing;
        i.DistanceToJumpMM = toJump;
        items_.push_back(i);
    }
    std::int32_t Count() const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<std::int32_t>(items_.size());
    }
    RyufEquestrianItem GetItem(std::int32_t i) const override
    {
        std::lock_guard<std::mutex> g(lock_);
        return items_.at(static_cast<std::size_t>(i));
    }
    // Marks by index, which keeps pointing at the same item because items are only appended, never
    // removed or reordered. An index out of range throws from at().
    void SetSended(std::int32_t i) override
    {
        std::lock_guard<std::mutex> g(lock_);
        items_.at(static_cast<std::size_t>(i)).IsSended = 1;
    }

private:
    mutable std::mutex lock_;
    std::vector<RyufEquestrianItem> items_;
};

// The analysis of every transponder of a dataset.
struct FakeAnalysis {
    // Entries are made in place on first use, as the mutexes inside can be neither copied nor
    // moved. A map keeps its nodes where they are, so the pointers given out by sources() survive
    // the adding of further transponders.
    std::map<std::int32_t, std::pair<FakeAgilityInfo, FakeEquestrian>> byTP;
    // Creates the entry if the transponder has none. That changes the map, which no lock guards,
    // so with a feed thread running an entry must exist before the start.
    FakeAgilityCalc& calc(std::int32_t tp) { return byTP[tp].first.calc; }
    FakeEquestrian& horse(std::int32_t tp) { return byTP[tp].second; }
    // Gives the feed its view of the fakes. The function captures this object, which must
    // therefore outlive the feed.
    TyufSCGConnectionThread::TyufSourcesOf sources()
    {
        return [this](TyufTransponderData& t) -> TyufSCGConnectionThread::RyufAgilitySources {
            // Looks up with find rather than [], so that a transponder without analysis yields
            // empty sources and the feed's reading never adds entries.
            auto it = byTP.find(t.TPid());
            if (it == byTP.end())
                return {};
            return {&it->second.first, &it->second.second};
        };
    }
};

// The lines sent, split into their fields.
std::vector<QStringList> lines(const UdpCapture& c)
{
    std::vector<QStringList> out;
    for (const QByteArray& d : c.datagrams()) {
        // The line end is checked before two characters are cut off below; without it the cut
        // would eat into the last field.
        EXPECT_TRUE(d.endsWith("\r\n")) << d.constData();
        out.push_back(QString::fromLatin1(d.chopped(2)).split('|'));
    }
    return out;
}

// The members are built in the order of their declaration, and the feed, declared last, takes the
// dataset, the receiver's port, the log folder and the fakes. It is also destroyed first, while
// all of these still exist. Moving a member below feed would break both.
struct SCGSetup {
    explicit SCGSetup(int transponders = 2, std::int32_t duration = 20000)
        : ds(recordingDataset(transponders, duration)),
          feed(std::make_unique<TyufSCGConnectionThread>(ds.get(), "127.0.0.1", "127.0.0.1", receiver.port(),
                                                         logs.qpath() + "/", analysis.sources()))
    {
    }
    // One cycle, then the lines it sent.
    std::vector<QStringList> cycle()
    {
        // Counted before sending, so that the wait below looks for new datagrams only.
        const std::size_t before = receiver.datagrams().size();
        feed->SendPlayerData();
        spin(20);
        // Sending is direct but arrival is not, hence the wait. It gives up after 200 ms without
        // failing, because some tests expect a cycle that sends nothing; the caller then gets an
        // empty list.
        waitUntil([&] { return receiver.datagrams().size() > before; }, 200);
        std::vector<QStringList> all = lines(receiver);
        receiver.clear();
        return all;
    }
    TempDir logs;
    UdpCapture receiver;
    FakeAnalysis analysis;
    std::unique_ptr<TyufDataset> ds;
    std::unique_ptr<TyufSCGConnectionThread> feed;
};

} // namespace

TEST(SCGFeed, TheRunInProgressGoesEvery100msOfIndexedData)
{
    SCGSetup s;
    s.analysis.calc(1).addRunning(12345);
    TyufTransponderData* tp = s.ds->getTransponder(0);
    // Blanks six samples, 140 to 145, since a 10 Hz index is the time in ms divided by 100.
    for (std::int32_t t = 14000; t <= 14500; t += 100) { // no position for a moment
        tp->Sample10Hz(t / 100).XinMM = cNoPositionInMM;
        tp->Sample10Hz(t / 100).YinMM = cNoPositionInMM;
    }
    std::vector<QStringList> sent = s.cycle();
    // 12400 .. 19900 without 14000 .. 14500
    ASSERT_EQ(sent.size(), 76u - 6u);
    const QStringList& first = sent.front();
    ASSERT_EQ(first.size(), 13);
    EXPECT_EQ(first[0], "P");
    EXPECT_EQ(first[1], "101");
    EXPECT_EQ(first[2], "12.400"); // x, metres
    EXPECT_EQ(first[3], "0.000");
    // The expected latitude is computed from the same indexed position and formatted with 8
    // decimals, so the test does not depend on where the field lies.
    const RyufGPSPosition gps = s.ds->Field().calcGPSPosition(tp->IndexPosition(12400));
    EXPECT_EQ(first[4], TyufSampleSetFeed::FixedText(gps.Latitude, 8, 15));
    EXPECT_EQ(first[9], "55");   // since the entry
    EXPECT_EQ(first[10], "0");   // no crossing yet
    EXPECT_EQ(first[11], "0");
    EXPECT_EQ(first[12], "0.000");
    for (const QStringList& l : sent) {
        // Field 9 is the time since the entry, so the gap shows up as the missing values 1655 to
        // 2155.
        const int since = l[9].toInt();
        EXPECT_FALSE(since >= 14000 - 12345 && since <= 14500 - 12345) << since;
    }
    EXPECT_EQ(sent.back()[9], QString::number(19900 - 12345));
    // More indexed data: only the new steps.
    trackTransponder(*tp, 20100, 21000, [](std::int32_t t) { return std::pair{t, 0}; });
    sent = s.cycle();
    ASSERT_EQ(sent.size(), 10u); // 20000 .. 20900
    EXPECT_EQ(sent.front()[9], QString::number(20000 - 12345));
    // Every line is in the data log too.
    s.feed.reset();
    QFile log(s.logs.qpath() + "/SCGData.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("\r\n"), 70 + 10);
}

TEST(SCGFeed, AFinishedRunGoesTenTimesAndDropsTheRunsOfItsHorse)
{
    SCGSetup s(3);
    RyufCalculatedPosition last;
    last.XinM = 25.5;
    last.YinM = -3.25;
    s.analysis.calc(1).setLast(last, 4.5);
    s.analysis.calc(1).addFinished(1000, 5000, 42.5, 3);
    // A run still open for the horse that has finished; the feed must invalidate it instead of
    // streaming it.
    TyufdbAgilityTest* own = s.analysis.calc(1).addRunning(6000);
    s.analysis.calc(3).addRunning(19500); // a later horse
    s.analysis.horse(1).add(500, imtGallop);  // before the entry
    s.analysis.horse(1).add(2000, imtGallop);
    s.analysis.horse(1).add(5000, imtGallop); // at the exit: counted
    s.analysis.horse(1).add(5100, imtGallop);
    int finishedLines = 0;
    // Ten cycles report the finished run and two more show that it stops, which relies on
    // CountReport having raised IsSended each time.
    for (int cycle = 0; cycle < 12; ++cycle) {
        const std::vector<QStringList> sent = s.cycle();
        int here = 0;
        for (const QStringList& l : sent) {
            if (l[1] == "101") {
                ++here;
                // Position and speed are the last ones set above, not those at the exit. The time
                // is 5000 - 1000 = 4000, and the "2" counts the gallops ending at 2000 and 5000;
                // 500 lies before the entry and 5100 after the exit. Fields 4 and 5 are compared
                // with themselves, so the GPS position is not tested here.
                EXPECT_EQ(l, QStringList({"P", "101", "25.500", "-3.250", l[4], l[5], "42.500", "4.500", "2", "4000",
                                          "4000", "3", "42.500"}));
            }
        }
        EXPECT_EQ(here, cycle < 10 ? 1 : 0) << cycle;
        finishedLines += here;
        // The later horse's run is streamed in every cycle (its steps up to the index's end).
        if (cycle == 0) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front()[1], "101"); // finished lines come first
            EXPECT_EQ(sent.back()[1], "103");
        }
    }
    EXPECT_EQ(finishedLines, 10);
    // The exact list shows that the open run was dropped once, not again in each later cycle.
    EXPECT_EQ(s.analysis.calc(1).invalidated(), std::vector<TyufdbAgilityTest*>{own});
    EXPECT_TRUE(s.analysis.calc(1).RunningRuns().empty());
}

TEST(SCGFeed, TheRunWithMostCrossingsIsStreamedTheFirstOnATie)
{
    for (const bool tie : {false, true}) {
        SCGSetup s;
        // Without a tie it is 2 crossings against 3 and transponder 2 wins as "102"; with a tie it
        // is 3 against 3 and transponder 1, the first in order, wins as "101". No line of the
        // other horse may appear in either case.
        s.analysis.calc(1).addRunning(10000, std::vector<RyufAgilityCrossingInfo>(tie ? 3 : 2));
        s.analysis.calc(2).addRunning(11000, std::vector<RyufAgilityCrossingInfo>(3));
        const std::vector<QStringList> sent = s.cycle();
        ASSERT_FALSE(sent.empty());
        for (const QStringList& l : sent)
            EXPECT_EQ(l[1], tie ? "101" : "102") << tie;
    }
}

TEST(SCGFeed, EveryFlightGoesOnceAndOneWithoutItsCrossingIsPassedOver)
{
    SCGSetup s;
    // Each crossing has its time and the distance from the one before. The feed has to add the
    // distances up: 10.5, then 10.5 + 20.25 = 30.75.
    TyufdbAgilityTest* run = s.analysis.calc(1).addRunning(10000, {{12000, 10.5}, {15000, 20.25}});
    FakeEquestrian& horse = s.analysis.horse(1);
    horse.add(9000, imtGallop);        // ended before the entry
    horse.add(11000, imtGallop);
    horse.add(12000, imtFlight, 1, 1800);
    // Never sent for want of a crossing, but still counted as a flight, which is why the next line
    // sent carries the number 3.
    horse.add(13000, imtFlight, 0, 900); // names no crossing
    horse.add(14000, imtGallop);
    horse.add(15000, imtFlight, 2, 2100);
    horse.add(16000, imtFlight, 3, 700); // its crossing comes later
    std::vector<QStringList> crossings;
    for (const QStringList& l : s.cycle())
        if (l[0] == "O")
            crossings.push_back(l);
    ASSERT_EQ(crossings.size(), 2u);
    // After the run come the flight's number since the entry, the time of its crossing since the
    // entry (12000 - 10000), the summed distance, the gallops since the entry and the distance to
    // the jump. The gallop at 9000 is not counted, so there is 1.
    EXPECT_EQ(crossings[0], QStringList({"O", "101", "1", "2000", "10.500", "1", "1800"}));
    // Third flight since the entry, second gallop, 15000 - 10000 = 5000.
    EXPECT_EQ(crossings[1], QStringList({"O", "101", "3", "5000", "30.750", "2", "2100"}));
    // Sent flights are not sent again; the third crossing lets the waiting flight go.
    s.analysis.calc(1).addCrossing(run, {17000, 5.0});
    crossings.clear();
    for (const QStringList& l : s.cycle())
        if (l[0] == "O")
            crossings.push_back(l);
    ASSERT_EQ(crossings.size(), 1u);
    // The time is that of the crossing, 17000 - 10000 = 7000, not of the flight's end at 16000.
    // The distance is 30.75 + 5.0, and there are still 2 gallops because none lies between the
    // last two flights.
    EXPECT_EQ(crossings[0], QStringList({"O", "101", "4", "7000", "35.750", "2", "700"}));
}

TEST(SCGFeed, TheTestLineAndTheEndOfTheRecording)
{
    SCGSetup s;
    FeedLog log;
    s.feed->SetOnLogMessage(log.handler());
    s.feed->Start();
    std::thread other([&] { s.feed->TestMessage(); }); // from the operator's side
    other.join();
    ASSERT_TRUE(s.receiver.waitFor(1));
    // No transponder has an analysis in this test, so no other line can come before this one.
    EXPECT_EQ(s.receiver.datagrams().front(),
              "P|37|90.025|119.943|50.79522501|6.09358526|0.367|6.205|0|80|0|0|0.000\r\n");
    s.ds->SetRecording(false);
    ASSERT_TRUE(log.waitFor("TyufSCGConnectionThread.Execute: Finished"));
    EXPECT_EQ(log.count("TyufSCGConnectionThread.Execute: started"), 1);
    // The log object is declared after the setup and would be destroyed before it; the reset ends
    // the feed while its message handler still exists.
    s.feed.reset();
    QFile data(s.logs.qpath() + "/SCGData.log");
    // Holds both when the log file was never created and when it exists without the test line.
    EXPECT_FALSE(data.open(QIODevice::ReadOnly) && data.readAll().contains("P|37|")); // not in the data log
}

TEST(SCGFeed, TheAnalysisChangesWhileTheFeedRuns)
{
    SCGSetup s;
    TyufdbAgilityTest* run = s.analysis.calc(1).addRunning(1000);
    s.analysis.calc(2); // both horses' analyses exist before the feed reads them
    s.feed->Start();
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        // As the engine does: crossings, flights and finished runs appear while the feed reads.
        for (int k = 0; k < 200 && !stop.load(); ++k) {
            s.analysis.calc(1).addCrossing(run, {1000 + 50 * k, 1.0});
            // With k from 0, every third item is a flight naming crossing k / 3 + 1, and the
            // crossing added just before makes at least k + 1 of them. So a flight never arrives
            // here ahead of its crossing.
            s.analysis.horse(1).add(1000 + 50 * k, k % 3 == 0 ? imtFlight : imtGallop, k / 3 + 1, 100);
            if (k % 50 == 49)
                s.analysis.calc(2).addFinished(2000, 3000 + k, 10, 1);
            // The pause spreads the changes over many wake-ups of the feed instead of finishing
            // them before its first read.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(waitUntil([&] { return s.feed->WakeUps() >= 20; }));
    stop = true;
    engine.join();
    s.feed.reset();
    EXPECT_FALSE(s.receiver.datagrams().empty());
}

TEST(SCGFeed, TheSessionServicesMakeTheFeed)
{
    UdpCapture receiver;
    auto ds = recordingDataset(1, 3000);
    TyufLiveOutputs outputs;
    std::unique_ptr<IyufSCGFeed> feed = outputs.createSCGConnection(*ds, "127.0.0.1", "0.0.0.0", receiver.port());
    ASSERT_NE(feed, nullptr);
    feed->TestMessage();
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_TRUE(receiver.datagrams().front().startsWith("P|37|"));
}

// The feed over the engine's own agility calculation: a run finished by the analysis is reported
// and counted through the engine's thread-safe calls.
TEST(SCGFeed, TheEnginesFinishedRunIsReported)
{
    TyufDatabaseTables tables;
    // The services must be set before the dataset is made, as its transponders get their
    // calculation from them. The inner block then destroys dataset and feed before the services
    // are cleared and the tables go out of scope.
    SetSessionServices({&tables, &TheAnalysisEngine(), nullptr});
    {
        SCGSetup s(1);
        // Replaces the feed that reads the fakes by one built without a sources function, which
        // reads the engine's own analysis.
        s.feed = std::make_unique<TyufSCGConnectionThread>(s.ds.get(), "127.0.0.1", "127.0.0.1", s.receiver.port(),
                                                           s.logs.qpath() + "/");
        auto& defs = dynamic_cast<TyufdbAgilityDefinitions&>(s.ds->AgilityDefinitions());
        TyufdbAgilityDef* course = defs.AddDefinition();
        course->SetAgilityID(3);
        test::AddStraightCourse(s.ds->Field(), *course, {"L0", "L1", "L2"});
        TyufCalculation* calc = s.ds->getTransponder(0)->Calculation()->GetCalculationObject();
        ASSERT_NE(calc, nullptr);
        calc->SetTimeFrame(100);
        calc->AddAgility(course);
        TyufAgilityCalc& agility = *calc->AgilityInfo()->Item(0);
        // Each frame advances 1 m, from -0.875 at 1000 to 20.125 at 3100. The start is passed
        // between the first two frames and the 20 m line between the last two, so both times lie
        // between frames, yet their difference is exactly 20 m at 10 m/s, or 2000 ms.
        for (std::int32_t t = 1000; t <= 3100; t += 100) { // 10 m/s from 0.875 m before the start
            TyufCalculationParam p;
            p.TimeInMS = t;
            p.TimeFrameInMS = 100;
            p.Pos.XinM = -0.875 + (t - 1000) / 100.0;
            p.Pos.OnField = true;
            p.Speed = 10;
            agility.ProcessTimeFrame(p);
        }
        ASSERT_EQ(agility.FinishedTestCount(), 1);
        const std::vector<QStringList> sent = s.cycle();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][1], "101");
        EXPECT_EQ(sent[0][6], "20.000");
        EXPECT_EQ(sent[0][9], "2000");
        EXPECT_EQ(sent[0][11], "2");
        // One cycle sent one line, so the engine's own count must stand at 1.
        EXPECT_EQ(agility.FinishedRuns()[0].IsSended, 1);
    }
    SetSessionServices({});
}
