// The game clock: the packed reading, look-ups by time, the analysis of reading pairs into a
// clock-based match with its periods, clock and goal events and score markers, clock rows, and the
// clock section of the session file.
#include "DatasetTestSupport.h"

#include "model/dataset/SessionFile.h"
#include "model/seams/NullServices.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// The running flag stays false in every reading made here, so where a test finds the clock
// running, that comes from the times and clock values of neighbouring readings.
RyufClockSample reading(std::int32_t ms, std::uint32_t clock, std::uint32_t period, std::uint32_t home = 0,
                        std::uint32_t guest = 0)
{
    RyufClockSample s;
    s.SetValues(ms, clock, period, home, guest, false);
    return s;
}

// Collects in dataset order. The pointers are borrowed from the dataset, so use them before a
// further analysis that may replace clock events.
std::vector<const TyufEvent*> eventsLabelled(TyufDataset& ds, const QString& label)
{
    std::vector<const TyufEvent*> out;
    for (std::int32_t i = 0; i < ds.GetEventCount(); ++i)
        if (ds.GetEvent(i)->Labels().contains(label))
            out.push_back(ds.GetEvent(i));
    return out;
}

// A dataset with an athlete and a ball, an hour long, periods of 1200 s.
struct ClockSession {
    TyufDataset ds;
    // Bound to the clock inside ds, so ds must stay declared above it: members are initialised in
    // declaration order.
    TyufTimeOnIce& clock = ds.TimeOnIce();
    ClockSession()
    {
        ds.SetDurationInMS(3600000);
        addTransponder(ds, 1, 101);
        // The ball gets a transponder too, so that a team built from the transponders can be seen
        // to leave it out.
        addTransponder(ds, 2, 102)->SetRole(roleBall);
        // A period that starts from this full length turns the stop before it into a pause, so the
        // readings below start their periods at 1200.
        clock.SetPeriodDurationInSec(1200);
    }
    // Adds the readings in the order given and analyses nothing; games, events and markers appear
    // once UpdateClock or CalculateClockData runs.
    void add(std::initializer_list<RyufClockSample> samples)
    {
        for (const auto& s : samples)
            clock.AddRecord(s);
    }
};

// Clock rows as the table would store them.
class RecordingClock final : public IyufdbClock {
public:
    explicit RecordingClock(std::vector<RyufdbClockData>& saved) : saved_(saved) {}
    // Ignores the id and empties the whole list, which is enough while a test stores one session.
    void DeleteClockData(std::int32_t) override { saved_.clear(); }
    // Hands out a numbered row without storing it; the row reaches the list through SaveClockData.
    // Numbers start at 1 again for each RecordingClock, while the list lives on in ClockTables.
    std::optional<RyufdbClockData> NewClockData() override
    {
        RyufdbClockData row;
        row.ClkID = ++last_;
        return row;
    }
    void SaveClockData(const RyufdbClockData& row) override { saved_.push_back(row); }

private:
    std::vector<RyufdbClockData>& saved_;
    std::int32_t last_ = 0;
};

// Keeps what the clock writes. The objects it creates hold references to rows and propertySaves,
// so the tables must outlive them.
class ClockTables final : public TyufNullDatasetTables {
public:
    std::vector<RyufdbClockData> rows;
    int propertySaves = 0;

    class Properties final : public IyufDatasetToDatabase {
    public:
        explicit Properties(int& n) : n_(n) {}
        void SavePropertiesToDB(TyufDataset&, bool) override { ++n_; }

    private:
        int& n_;
    };

    std::unique_ptr<IyufdbClock> createClock(TyufDatabase*, std::int32_t) override
    {
        return std::make_unique<RecordingClock>(rows);
    }
    std::unique_ptr<IyufDatasetToDatabase> createDatasetToDatabase(TyufDatabase*) override
    {
        return std::make_unique<Properties>(propertySaves);
    }
};

} // namespace

TEST(GameClock, ReadingPacksItsFieldsAndEachSetterKeepsToItsBits)
{
    RyufClockSample s;
    s.SetValues(1000, 1200, 2, 3, 1, true);
    // By hex digit: 8 is the running bit 31, 04B0 is 1200 in bits 12 to 30, then 3 for home, 1 for
    // guest and 2 for the period in the lowest four bits.
    EXPECT_EQ(s.Value(), 0x804B0312u);
    EXPECT_EQ(s.DatasetTimeInMS(), 1000);
    EXPECT_EQ(s.ClockTimeInS(), 1200u);
    EXPECT_EQ(s.Period(), 2u);
    EXPECT_EQ(s.GoalHome(), 3u);
    EXPECT_EQ(s.GoalGuest(), 1u);
    EXPECT_TRUE(s.Running());
    s.SetPeriod(17); // cut to 4 bits
    // 524288 is 2^19, one more than the 19 clock bits can hold, so 5 is left. Shifted up by 12,
    // the excess would land on bit 31, the running flag.
    s.SetClockTimeInS(524288 + 5);
    EXPECT_EQ(s.Period(), 1u);
    EXPECT_EQ(s.ClockTimeInS(), 5u);
    EXPECT_EQ(s.GoalHome(), 3u);
    EXPECT_TRUE(s.Running());
    s.SetRunning(false);
    EXPECT_EQ(s.Value() >> 31, 0u);
    s.Clear();
    EXPECT_EQ(s.Value(), 0u);
}

TEST(GameClock, RunningFollowsTheSpacingOfTheReadings)
{
    ClockSession c;
    c.add({reading(0, 1200, 1), reading(1000, 1199, 1), reading(2000, 1198, 1), reading(7000, 1198, 1, 1)});
    // Only the time differs from the last reading. Were it stored, the last reading would be at
    // 7500 and the limits after 7000 below would move with it.
    c.clock.AddRecord(reading(7500, 1198, 1, 1)); // same word: dropped
    EXPECT_EQ(c.clock.GetClockSampleCount(), 4);
    // The gap from 2000 to 7000 is too long for a running clock: it runs on for 500 ms, to 2500,
    // and counts as running again just after 6500, 500 ms before the next reading. After the
    // newest reading it counts as running for 1600 ms, up to 8600.
    const std::pair<std::int32_t, bool> cases[] = {
        {-1, false},  {0, true},     {1999, true}, {2499, true}, {2500, false}, {4500, false},
        {6501, true}, {8599, true},  {8600, false},
    };
    for (const auto& [ms, running] : cases)
        EXPECT_EQ(c.clock.IsRunning(ms), running) << ms;
    // The index is that of the last reading at or before the time: -1 before the first, and the
    // newest one for times far past the end.
    EXPECT_EQ(c.clock.GetDataIndex(-1), -1);
    EXPECT_EQ(c.clock.GetDataIndex(1999), 1);
    EXPECT_EQ(c.clock.GetDataIndex(99999), 3);
    EXPECT_EQ(c.clock.ClockTimeInS(1500), 1199u);
    // Before the first reading there is no data, and the answer is an all-zero reading instead of
    // an error.
    EXPECT_EQ(c.clock.ClockData(-5).Value(), 0u);
}

TEST(GameClock, FirstPairsOpenAClockMatchThenTheRunningClockMakesAPeriodAndAnEvent)
{
    ClockSession c;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    c.ds.subscribeToSignals(&rec);
    c.add({reading(0, 1200, 1), reading(5000, 1200, 1, 1), reading(6000, 1199, 1, 1)});
    c.clock.UpdateClock();
    // The first pair opens the game and the goal; the newest reading waits.
    ASSERT_EQ(c.ds.getGameCount(), 1);
    TyufGame* g = c.ds.getGamePtr(0);
    EXPECT_TRUE(g->ClockBasedGame());
    EXPECT_EQ(g->GetGameType(), gameMatch);
    ASSERT_EQ(g->GetTeamCount(), 2);
    EXPECT_EQ(g->GetTeam(0)->MemberCount(), 1) << "everyone but the ball";
    // The one pair analysed so far, 0 and 5000, shows 1200 both times: the goal changed, the clock
    // did not.
    EXPECT_FALSE(c.clock.ClockRunningLast());
    ASSERT_EQ(eventsLabelled(c.ds, "Goal home").size(), 1u);
    EXPECT_EQ(eventsLabelled(c.ds, "Goal home")[0]->TimeStart(), 5000);
    ASSERT_EQ(c.ds.getMarkerCount(), 1);
    EXPECT_EQ(c.ds.getMarkerPtr(0)->Description(), "Home: 1 - 0");
    EXPECT_EQ(c.ds.getMarkerPtr(0)->MarkerType(), mktClockData);
    EXPECT_EQ(c.ds.getMarkerPtr(0)->Symbol(), 26);
    EXPECT_TRUE(eventsLabelled(c.ds, "Clock running").empty());

    // A fourth reading releases the pair 5000 and 6000, where the clock falls from 1200 to 1199.
    // That is the first sign of running, and it opens the period.
    c.clock.AddRecord(reading(7000, 1198, 1, 1));
    c.clock.UpdateClock();
    TyufGamePart* part = g->GetPartByID(1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->PartName(), "Period 1");
    EXPECT_EQ(part->BeginTimeInMS(), 5000);
    EXPECT_EQ(g->BeginTimeInMS(), 5000);
    const auto running = eventsLabelled(c.ds, "Clock running");
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0]->TimeStart(), 5000);
    // Half a second after the reading at 6000. The one at 7000 is now the newest and has yet to be
    // analysed.
    EXPECT_EQ(running[0]->TimeEnd(), 6500);
    EXPECT_EQ(running[0]->EventSource(), eveClock);
    EXPECT_EQ(running[0]->EventKind(), evkClockRunning);
    EXPECT_EQ(c.ds.getGameCount(), 1);
    // The second update went on with the same game: one added notice over both calls.
    EXPECT_EQ(only(log, dtssAdded, itemGame).size(), 1u);
    // The session is declared before the recorder and outlives it, so the recorder has to leave
    // the dataset first.
    c.ds.unsubscribeToSignals(&rec);
}

TEST(GameClock, GoalsStopsAndANewPeriodSetOnTheScoreboard)
{
    ClockSession c;
    // A scoreboard sends a reading when something changes: a standing clock sends none.
    c.add({reading(0, 1200, 1), reading(5000, 1200, 1, 1), reading(6000, 1199, 1, 1), reading(7000, 1198, 1, 2),
           reading(8000, 1197, 1, 2, 1),
           // the clock stands for 11 s and runs on; then stands until the scoreboard is set to period 2
           reading(19000, 1196, 1, 2, 1), reading(20000, 1195, 1, 2, 1), reading(26000, 1200, 2, 2, 1),
           reading(27000, 1199, 2, 2, 1), reading(28000, 1198, 2, 2, 1)});
    // One call works through all the waiting pairs, so the readings need not be fed one at a time.
    c.clock.UpdateClock();
    ASSERT_EQ(c.ds.getMarkerCount(), 3);
    EXPECT_EQ(c.ds.getMarkerPtr(0)->Description(), "Home: 1 - 0");
    EXPECT_EQ(c.ds.getMarkerPtr(1)->Description(), "Home: 2 - 0");
    EXPECT_EQ(c.ds.getMarkerPtr(2)->Description(), "Visitor: 2 - 1");
    EXPECT_EQ(eventsLabelled(c.ds, "Goal guest").size(), 1u);

    const auto stopped = eventsLabelled(c.ds, "Clock stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]->TimeStart(), 8500) << "half a second after the last running reading";
    // Half a second before the reading at 19000, where the next running event begins, so stop and
    // run meet without a gap.
    EXPECT_EQ(stopped[0]->TimeEnd(), 18500);
    // A stop before a period that starts from its full length becomes a pause.
    const auto pause = eventsLabelled(c.ds, "Pause");
    ASSERT_EQ(pause.size(), 1u);
    EXPECT_EQ(pause[0]->EventKind(), evkPause);
    EXPECT_EQ(pause[0]->TimeStart(), 20500);
    // A pause ends exactly at the new period's first reading, with no half second taken off, but
    // it starts like a stop: 20000 + 500.
    EXPECT_EQ(pause[0]->TimeEnd(), 26000);
    const auto running = eventsLabelled(c.ds, "Clock running");
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(running[0]->TimeEnd(), 8500);
    EXPECT_EQ(running[1]->TimeStart(), 18500) << "a restart within a period: 1.5 s before its reading";

    // The upward set closed period 1 at the last reading before it and built period 2.
    TyufGame* g = c.clock.Game();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->GetPartByID(1), nullptr);
    EXPECT_EQ(g->GetPartByID(1)->BeginTimeInMS(), 5000);
    // The period ends at the reading itself, 20000, while the running event beside it lasts to
    // 20500.
    EXPECT_EQ(g->GetPartByID(1)->EndTimeInMS(), 20000);
    ASSERT_EQ(c.clock.GamePart(), g->GetPartByID(2));
    EXPECT_EQ(c.clock.GamePart()->PartName(), "Period 2");
    EXPECT_EQ(c.clock.GamePart()->BeginTimeInMS(), 26000);

    // Ending the recording ends what is being built at the last reading.
    c.ds.SetRecordingFlag(true);
    // The flag puts the dataset into the recording state first, so that this call has a recording
    // to end.
    c.ds.SetRecording(false);
    // The end is the last reading's own time, 28000, without the half second that follows a run
    // stopped by a gap.
    EXPECT_EQ(c.clock.GamePart()->EndTimeInMS(), 28000);
    EXPECT_EQ(g->EndTimeInMS(), 28000);
    EXPECT_EQ(c.clock.Event()->TimeEnd(), 28000);
}

TEST(GameClock, FullAnalysisMakesTheClockItemsAnewAndWritesRowsOnlyWhenAsked)
{
    ClockTables tables;
    // Declared after the tables, so the null services are back in place before the tables are
    // destroyed.
    ServicesScope scope({&tables, nullptr, nullptr});
    ClockSession c;
    c.add({reading(0, 1200, 1), reading(5000, 1200, 1, 1), reading(6000, 1199, 1, 1), reading(7000, 1198, 1, 1),
           reading(15000, 1197, 1, 1), reading(16000, 1196, 1, 1)});
    // The step-by-step analysis runs first so that the full one finds a game and events to
    // replace. The manual event below must survive that.
    c.clock.UpdateClock();
    c.ds.AddEvent(eveManual, 100, 200, 0, 0, "kept", 0, 0, evkPass);

    c.clock.CalculateClockData(nullptr, false);
    EXPECT_EQ(c.ds.getGameCount(), 1) << "the clock match is made anew, not twice";
    EXPECT_EQ(eventsLabelled(c.ds, "kept").size(), 1u);
    EXPECT_EQ(eventsLabelled(c.ds, "Clock running").size(), 2u);
    EXPECT_TRUE(tables.rows.empty());
    EXPECT_EQ(tables.propertySaves, 0);

    c.clock.CalculateClockData(nullptr, true);
    EXPECT_EQ(tables.propertySaves, 1);
    ASSERT_EQ(tables.rows.size(), 3u); // running, stopped, running (closed at the end)
    EXPECT_TRUE(tables.rows[0].Running);
    EXPECT_EQ(tables.rows[0].DtsTimeStartMS, 5000);
    EXPECT_EQ(tables.rows[0].DtsTimeEndMS, 7500);
    EXPECT_EQ(tables.rows[0].GameTimeStartSec, 1200);
    EXPECT_EQ(tables.rows[0].GameTimeEndSec, 1198);
    EXPECT_FALSE(tables.rows[1].Running);
    EXPECT_EQ(tables.rows[1].DtsTimeStartMS, 7500);
    EXPECT_EQ(tables.rows[1].DtsTimeEndMS, 14500);
    EXPECT_TRUE(tables.rows[2].Running);
    // A stop takes its clock value from the reading that ends it, 1197 at 15000, and not from the
    // 1198 shown when it began.
    EXPECT_EQ(tables.rows[1].GameTimeStartSec, 1197);
    EXPECT_EQ(tables.rows[2].DtsTimeEndMS, 16000);
    EXPECT_EQ(tables.rows[2].GameTimeEndSec, 1196);
    EXPECT_EQ(tables.rows[2].Period, 1);
}

TEST(GameClock, ClockSectionRoundTripAndTheOldWordPerSlotLayout)
{
    ClockSession c;
    c.clock.SetClockSource(eveClockFiles);
    c.add({reading(0, 1200, 1), reading(5000, 1190, 1, 1)});
    BinaryWriter w;
    c.clock.writeToStream(w);
    // A head of 8 bytes, then 8 for each reading, its time and its packed word: 24 bytes here.
    ASSERT_EQ(w.size(), 8u + 2 * 8u);

    TyufTimeOnIce copy(&c.ds);
    BinaryReader r(w.buffer());
    copy.readFromStream(r, cDATASET_FILE_VERSION);
    EXPECT_EQ(copy.ClockSource(), eveClockFiles);
    ASSERT_EQ(copy.GetClockSampleCount(), 2);
    EXPECT_EQ(copy.Sample(1).Value(), c.clock.Sample(1).Value());
    EXPECT_EQ(copy.Sample(1).DatasetTimeInMS(), 5000);

    BinaryWriter old;
    // The old layout has a count and then one word for each 100 ms slot. Empty slots and repeats
    // are skipped, so the five words leave 7 at slot 2, 200 ms, and 9 at slot 4, 400 ms.
    old.i32(5);
    for (std::uint32_t word : {0u, 0u, 7u, 7u, 9u})
        old.u32(word);
    BinaryReader r2(old.buffer());
    copy.readFromStream(r2, 110);
    // The old layout names no source, so the eveClockFiles read before gives way to eveClock, just
    // as the earlier readings are replaced and not added to.
    EXPECT_EQ(copy.ClockSource(), eveClock);
    ASSERT_EQ(copy.GetClockSampleCount(), 2);
    EXPECT_EQ(copy.Sample(0).DatasetTimeInMS(), 200);
    EXPECT_EQ(copy.Sample(0).Value(), 7u);
    EXPECT_EQ(copy.Sample(1).DatasetTimeInMS(), 400);
    EXPECT_EQ(copy.Sample(1).Value(), 9u);

    // The count promises a million readings and none follow; reading must end in the stream's
    // error.
    BinaryWriter lying;
    lying.i32(0);
    lying.i32(1000000);
    BinaryReader r3(lying.buffer());
    EXPECT_THROW(copy.readFromStream(r3, cDATASET_FILE_VERSION), EStreamError);
}
