// Agility runs inside a session dataset: notices reach the subscribers on the main thread in the
// order raised and carry copies that outlive the runs; a course for one athlete at a time stops
// the others' runs; and the feeds' calls from another thread while the updater steps courses
// (built with -DYUF_SANITIZE=thread this shows no unsafe sharing, with address the copies); run
// keys drawn on the stepping thread's own connection (SQLite file).

#include "analysis/agility/AgilityCalc.h"
#include "analysis/engine/AnalysisEngine.h"
#include "analysis/engine/Calculation.h"
#include "database/tables/DatabaseTables.h"
#include "model/dataset/Dataset.h"

#include "analysis/engine/DatasetSource.h"
#include "analysis/support/Courses.h"
#include "analysis/support/EngineDataset.h"
#include "analysis/support/FigureSteps.h"
#include "database/support/ScratchDatabase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace yuf {
namespace {

// Drives agility courses inside a real dataset and checks which run notices a subscriber receives
// and when. The fixture registers the session services, builds a dataset with one course and adds
// athletes whose calculations take scripted steps, partly from a second thread. Notices wait in
// the event queue until the test delivers them on the main thread, so what was seen is read only
// after that. A separate test draws run keys from two threads. This step length in ms is given to
// both the calculation and its steps, which must agree.
constexpr std::int32_t cFrame = 100;

// Moves 1 m per step: -0.875 at 1000 ms, 0.125 at 1100, 10.125 at 2100 and 20.125 at 3100, so each
// line is passed 0.125 m before a step's end.
double courseX(std::int32_t t) { return -0.875 + (t - 1000) / 100.0; }

// Holds plain values read during the callback, because the item passed in need not exist
// afterwards.
struct Notice {
    char kind;
    std::int32_t id;
    double distance;
};

class Subscriber final : public IyufDatasetSignals {
public:
    std::vector<Notice> seen;
    void datasetItemAdded(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) override { note('a', item, type, id); }
    void datasetItemChanged(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) override { note('c', item, type, id); }
    void datasetItemDeleting(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) override { note('d', item, type, id); }
    void datasetItemDeleted(TyufDatasetItemType, std::int32_t) override {}
    void datasetItemsCleared(TyufDatasetItemType) override {}
    void datasetItemSelected(TNotifyObject*, TyufDatasetItemType, std::int32_t) override {}

private:
    void note(char kind, TNotifyObject* item, TyufDatasetItemType type, std::int32_t id)
    {
        // The type is checked before the cast, which is valid only for agility runs.
        if (type == itemAgilityTest)
            seen.push_back({kind, id, static_cast<TyufdbAgilityTest*>(item)->DistanceM()});
    }
};

struct InTheDataset : ::testing::Test {
    TyufDatabaseTables tables;
    std::unique_ptr<TyufDataset> ds;
    TyufdbAgilityDef* course = nullptr;
    std::vector<TyufCalculation*> calcs;
    Subscriber subscriber;

    InTheDataset()
    {
        // The services are in place before the dataset is made and are withdrawn only after it is
        // gone.
        SetSessionServices({&tables, &TheAnalysisEngine(), nullptr});
        ds = std::make_unique<TyufDataset>();
        // A reference cast, so another implementation would throw here instead of giving a null
        // pointer.
        auto& defs = dynamic_cast<TyufdbAgilityDefinitions&>(ds->AgilityDefinitions());
        course = defs.AddDefinition();
        course->SetAgilityID(8);
        course->CanCrossStartDuringTest = true;
        test::AddStraightCourse(ds->Field(), *course, {"Start", "Mid", "Finish"}, 5000, true);
        ds->subscribeToSignals(&subscriber);
    }
    ~InTheDataset() override
    {
        // The order matters: the dataset must drop its pointer to the subscriber, then go while
        // the services still exist. Left to the member destructors, it would go after they had
        // been withdrawn.
        ds->unsubscribeToSignals(&subscriber);
        ds.reset();
        SetSessionServices({});
    }
    TyufAgilityCalc& athlete(std::int32_t tpid)
    {
        auto owned = std::make_unique<TyufTransponderData>(ds.get(), false);
        owned->SetTPid(tpid);
        owned->SetAntenna1ID(static_cast<std::uint16_t>(tpid + 100));
        // Ownership passes to the dataset here, so the returned pointer is used from now on.
        TyufTransponderData* tp = ds->AppendTransponder(std::move(owned));
        TyufCalculation* c = tp->Calculation()->GetCalculationObject();
        c->SetTimeFrame(cFrame);
        c->AddAgility(course);
        calcs.push_back(c);
        return *c->AgilityInfo()->Item(0);
    }
    static void step(TyufAgilityCalc& a, std::int32_t t, double x, double y = 0.5)
    {
        a.ProcessTimeFrame(test::stepAt(t, 10, x, y, cFrame));
    }
    // Runs the queued notices on the calling thread; tests call it from the main thread, after
    // joining any updater.
    static void deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(InTheDataset, NoticesCarryCopiesToTheMainThreadInOrder)
{
    TyufAgilityCalc& a = athlete(1);
    ds->SetRecording(true);
    std::thread updater([&] {
        // The run starts at 1100, passes the middle line at 2100 and is 12.125 m past the start at
        // 2300.
        for (std::int32_t t = 1000; t <= 2300; t += cFrame)
            step(a, t, courseX(t));
        a.MarkTestAsInvalid(a.RunningTest(0)); // freed before the main thread delivers anything
    });
    updater.join();
    EXPECT_TRUE(subscriber.seen.empty()) << "nothing on the updater thread";
    deliver();
    ASSERT_EQ(subscriber.seen.size(), 3u);
    EXPECT_EQ(subscriber.seen[0].kind, 'a');
    EXPECT_EQ(subscriber.seen[1].kind, 'c');
    EXPECT_EQ(subscriber.seen[2].kind, 'd');
    // The three distances differ although all notices arrive after the run was freed, so each
    // carries the state at the moment it was raised.
    EXPECT_DOUBLE_EQ(subscriber.seen[0].distance, 0.125);
    EXPECT_DOUBLE_EQ(subscriber.seen[1].distance, 10.125);
    EXPECT_DOUBLE_EQ(subscriber.seen[2].distance, 12.125);
}

TEST_F(InTheDataset, TheFirstLineOfACourseForOneAtATimeStopsTheOthers)
{
    course->CanRunMultiple = false;
    TyufAgilityCalc& first = athlete(1);
    TyufAgilityCalc& second = athlete(2);
    ds->SetRecording(true);
    // The second athlete crosses the start and stays 0.125 m behind it, which gives the distance
    // in the deleting notice below.
    step(second, 1000, -0.875, 2);
    step(second, 1100, 0.125, 2);
    // Ends just past the middle line. That line, not the start, is what stops the other athlete,
    // and the deletion is announced before this athlete's own change.
    for (std::int32_t t = 1000; t <= 2100; t += cFrame)
        step(first, t, courseX(t));
    EXPECT_EQ(first.RunningTestCount(), 1);
    EXPECT_EQ(second.RunningTestCount(), 0);
    deliver();
    ASSERT_EQ(subscriber.seen.size(), 4u); // two added, the second's deleting, the first's change
    EXPECT_EQ(subscriber.seen[2].kind, 'd');
    EXPECT_DOUBLE_EQ(subscriber.seen[2].distance, 0.125);
    EXPECT_EQ(subscriber.seen[3].kind, 'c');
}

TEST_F(InTheDataset, TheFeedsCallsWhileTheUpdaterStepsCourses)
{
    TyufAgilityCalc& a = athlete(1);
    TyufAgilityCalc& b = athlete(2);
    ds->SetRecording(true);
    constexpr int cLaps = 40;
    // Atomic because the main thread polls it while the updater runs. The updater may finish
    // before the first poll, so the checks below require no minimum number of calls.
    std::atomic<bool> done{false};
    std::thread updater([&] {
        for (int lap = 0; lap < cLaps; ++lap) {
            // Each lap shifts only the time by 10 s; positions come from the unshifted t, so every
            // lap takes the same path.
            const std::int32_t offset = lap * 10000;
            for (std::int32_t t = 1000; t <= 3100; t += cFrame) {
                step(a, offset + t, courseX(t));
                step(b, offset + t, courseX(t), -1);
            }
            for (std::int32_t t = 3200; t <= 9900; t += cFrame) { // back to the start, around the lines
                step(a, offset + t, -2, 8);
                step(b, offset + t, -2, -8);
            }
        }
        done = true;
    });
    int marked = 0;
    while (!done) {
        for (TyufAgilityCalc* calc : {&a, &b}) {
            for (const RyufAgilityRunInfo& run : calc->FinishedRuns())
                if (run.IsSended < 3)
                    calc->CountReport(run.Test);
            // Works on its own copy of the list. The updater may still finish the run between this
            // snapshot and the call below.
            const std::vector<RyufAgilityRunInfo> running = calc->RunningRuns();
            // One crossing means the run is between the middle and the finish. The counter moves
            // only when such a run is seen, so every third sighting is marked invalid.
            if (!running.empty() && running[0].Crossings.size() == 1 && ++marked % 3 == 0)
                calc->MarkTestAsInvalid(running[0].Test);
            (void)calc->LastPos();
        }
    }
    updater.join();
    for (TyufAgilityCalc* calc : {&a, &b}) {
        EXPECT_EQ(calc->RunningTestCount(), 0);
        // A lap gives one finished run at most; laps whose run was marked invalid are absent.
        EXPECT_LE(calc->FinishedTestCount(), cLaps);
        std::int32_t number = 0;
        for (const RyufAgilityRunInfo& run : calc->FinishedRuns()) {
            // The middle and the finish; the start is not counted as a crossing.
            EXPECT_EQ(run.Crossings.size(), 2u);
            // Numbers run 1, 2, 3 without gaps, so invalidated runs use none up.
            EXPECT_EQ(static_cast<TyufAgilityTest*>(run.Test)->Number, ++number);
        }
    }
    // Empties the queue while the dataset and subscriber still exist.
    deliver();
}

} // namespace
} // namespace yuf

namespace yuf {
namespace {

// A session whose database belongs to the thread that made it.
class OwnedSession final : public test::EngineDataset {
public:
    explicit OwnedSession(TyufDatabase& db) : db_(db) {}
    TyufDatabase* GetDatabase() override { return &db_; }
    bool OnOwnerThread() const override { return std::this_thread::get_id() == owner_; }

private:
    TyufDatabase& db_;
    // Taken when the session is constructed, so the constructing thread is the owner and the
    // updater below is not.
    std::thread::id owner_ = std::this_thread::get_id();
};

TEST(AgilityRunKeys, AreDrawnOverTheCallingThreadsOwnConnection)
{
    test::ScratchDatabase scratch(test::Backend::SQLite);
    ASSERT_TRUE(scratch.Available()) << scratch.SkipReason();
    OwnedSession session(scratch.Db());
    TyufDatasetSource source(session, nullptr);
    EXPECT_EQ(source.NextAgilityRunID(), 1);
    std::int32_t drawn = 0;
    std::thread updater([&] { drawn = source.NextAgilityRunID(); });
    // Joining first makes the plain int readable here without a race.
    updater.join();
    EXPECT_EQ(drawn, 2);
    // The owner goes on with 3 after the updater's 2, so both connections draw from one sequence
    // in the database.
    EXPECT_EQ(source.NextAgilityRunID(), 3);
}

} // namespace
} // namespace yuf
