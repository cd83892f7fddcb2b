// The group lap race: member laps moving the group laps, the read-outs, and a live race over a
// team-pursuit track that the replay after loading reproduces.

#include "model/laps/GroupLapRace.h"

#include "group/GroupFakes.h"
#include "laps/LapsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace yuf {
namespace {

class RaceDataset : public test::FakeGroupDataset {
public:
    std::int32_t LastStartMarkerTimeInMS(std::int32_t t) const override
    {
        for (auto it = startMarkers.rbegin(); it != startMarkers.rend(); ++it)
            if (*it < t)
                return *it;
        return -1;
    }
    // As the session dataset does: a closed lap goes to the races of the transponder's groups.
    void LapClosed(TyufTransponderData& aTransponder, TyufLap& aLap) override
    {
        TyufGroupLapRace::HandOver(aTransponder, aLap);
    }
    std::vector<std::int32_t> startMarkers;
};

// A finished lap of no transponder.
std::unique_ptr<TyufLap> memberLap(std::int32_t entry, std::int32_t exit)
{
    auto lap = std::make_unique<TyufLap>(nullptr);
    lap->SetEntryInMS(entry);
    lap->SetExitInMS(exit);
    return lap;
}

class LapRace : public testing::Test {
protected:
    void SetUp() override
    {
        for (std::int32_t id = 1; id <= members; ++id)
            ds.addTransponder(id);
        group = ds.addGroup(nullptr, gtGroup);
        for (std::int32_t id = 1; id <= members; ++id)
            group->NewMember(id);
    }

    std::int32_t members = 4;
    RaceDataset ds;
    TyufGroup* group = nullptr;
};

TEST_F(LapRace, AMemberLapNeedsAStartMarkerBeforeItsExit)
{
    auto lap = memberLap(9000, 12000);
    TyufGroupLapRace::MemberNewLap(*group, *lap);
    EXPECT_EQ(group->getLapCount(), 0);

    ds.startMarkers = {12000}; // not strictly before the exit
    TyufGroupLapRace::MemberNewLap(*group, *lap);
    EXPECT_EQ(group->getLapCount(), 0);

    ds.startMarkers = {10000};
    TyufGroupLapRace::MemberNewLap(*group, *lap);
    ASSERT_EQ(group->getLapCount(), 1);
    EXPECT_EQ(group->getLap(0)->LapNumber(), 1);
    EXPECT_EQ(group->getLap(0)->EntryInMS(), 10000);
    EXPECT_EQ(group->getLap(0)->ExitInMS(), 15000);
    EXPECT_EQ(group->getLap(0)->MembersOut(), 0);
}

TEST_F(LapRace, EnoughMembersOutOpenTheNextGroupLap)
{
    group->SetNumberOfLaps(2);
    group->SetMembersToFinish(3);
    ds.startMarkers = {10000};
    TyufGroupLapRace::MemberNewLap(*group, *memberLap(0, 10500)); // opens group lap 1
    // Crossings at 31,000, 31,400 and 31,200 ms (the laps that began there end later).
    for (std::int32_t crossing : {31000, 31400, 31200})
        TyufGroupLapRace::MemberNewLap(*group, *memberLap(crossing, crossing + 21000));
    ASSERT_EQ(group->getLapCount(), 2);
    EXPECT_EQ(group->getLap(0)->ExitInMS(), 31400);
    EXPECT_EQ(group->getLap(1)->LapNumber(), 2);
    EXPECT_EQ(group->getLap(1)->EntryInMS(), 31400);
    EXPECT_EQ(group->getLap(1)->ExitInMS(), 36400);
    // The fourth member lands in the earlier group lap, whose exit becomes the third crossing,
    // and the next lap starts there.
    TyufGroupLapRace::MemberNewLap(*group, *memberLap(31900, 52000));
    EXPECT_EQ(group->getLap(0)->MembersOut(), 4);
    EXPECT_EQ(group->getLap(0)->ExitInMS(), 31400);
    EXPECT_EQ(group->getLap(1)->EntryInMS(), 31400);

    EXPECT_EQ(TyufGroupLapRace::LastLapNumber(*group, 40000), 1);
    EXPECT_EQ(TyufGroupLapRace::LapsToGo(*group, 40000), 1);
    // Group lap 1 lasted from the start to the third crossing; lap 2 is not done yet.
    EXPECT_EQ(TyufGroupLapRace::LastLapTime(*group, 40000), 21400);
    EXPECT_EQ(TyufGroupLapRace::LastFinishTime(*group, 40000), 21400);
    EXPECT_EQ(TyufGroupLapRace::CurrentRaceTime(*group, 40000), 30000);
    EXPECT_FALSE(TyufGroupLapRace::Isfinished(*group, 40000));
}

TEST_F(LapRace, FourLapsWithThreeToFinishEndWithGroupLapEight)
{
    group->SetNumberOfLaps(4);
    group->SetMembersToFinish(3);
    ds.startMarkers = {1000};
    std::int32_t entry = 1000;
    for (std::int32_t n = 1; n <= 8; ++n) {
        TyufGroupLap* lap = group->AddLap(n);
        lap->SetEntryInMS(entry);
        lap->SetExitInMS(entry + 5000);
        const std::int32_t out = entry + 20000;
        for (std::int32_t k = 0; k < 3; ++k)
            lap->incMemberOut(out + 100 * k);
        entry = out + 200;
    }
    const std::int32_t t = entry; // the third member of lap 8 is out
    EXPECT_TRUE(TyufGroupLapRace::Isfinished(*group, t));
    EXPECT_FALSE(TyufGroupLapRace::Isfinished(*group, t - 1));
    EXPECT_EQ(TyufGroupLapRace::LastLapNumber(*group, t), 4);
    EXPECT_EQ(TyufGroupLapRace::LapsToGo(*group, t - 1), 0);
    EXPECT_EQ(TyufGroupLapRace::LapsToGo(*group, t), -1); // the formula runs past the end
    EXPECT_EQ(TyufGroupLapRace::LastFinishTime(*group, t), t - 1000);
    // Group lap 7 ended 20,200 ms after it began.
    EXPECT_EQ(TyufGroupLapRace::LastLapTime(*group, t), 20200);
    EXPECT_EQ(TyufGroupLapRace::CurrentRaceTime(*group, t), t - 1000);

    // Without group laps every read-out is 0 or false.
    TyufGroup* empty = ds.addGroup(nullptr, gtGroup);
    empty->SetNumberOfLaps(4);
    EXPECT_FALSE(TyufGroupLapRace::Isfinished(*empty, t));
    EXPECT_EQ(TyufGroupLapRace::LapsToGo(*empty, t), 4);
    EXPECT_EQ(TyufGroupLapRace::LastLapNumber(*empty, t), 0);
    EXPECT_EQ(TyufGroupLapRace::CurrentRaceTime(*empty, t), 0);
}

// Three athletes start at a marker just before the finish line of a team-pursuit track and run
// two and a half laps; the race over two laps with two members to finish.
class LiveRace : public testing::Test {
protected:
    void SetUp() override
    {
        test::finishMidStraightTrack(ds.ownField);
        ds.ownField.SetTrackTeamPursuit(true);
        ds.startMarkers = {5000};
        for (std::int32_t id = 1; id <= 3; ++id)
            ds.addTransponder(id)->SetSpeedFrameInterval(500);
        live = raceGroup();
    }

    TyufGroup* raceGroup()
    {
        TyufGroup* g = ds.addGroup(nullptr, gtGroup);
        for (std::int32_t id = 1; id <= 3; ++id)
            g->NewMember(id);
        g->SetNumberOfLaps(2);
        g->SetMembersToFinish(2);
        return g;
    }

    std::int64_t along(std::int32_t id, std::int32_t t) const
    {
        const std::int64_t L = ds.ownField.TrackLengthInMM();
        const std::int64_t speed = id == 1 ? 90 : id == 2 ? 93 : 87; // dm/s
        if (t < 5000)
            return L - 2000;
        return L - 2000 + std::min<std::int64_t>(speed * (t - 5000) / 10, 26 * L / 10);
    }

    RaceDataset ds;
    TyufGroup* live = nullptr;
};

TEST_F(LiveRace, TheRaceMovesDuringRecordingAndTheReplayAfterLoadingAgrees)
{
    ds.recording = true;
    std::int32_t groupLapsAt60s = -1;
    // The recorder's updater runs the detector of each transponder every few milliseconds; here
    // every 100 ms.
    for (std::int32_t end = 100; end <= 130000; end += 100) {
        for (std::int32_t id = 1; id <= 3; ++id)
            test::recordTrackPath(*ds.GetTransponderByTP(id), ds, end - 100 + (end > 100 ? 20 : 0), end,
                                  [&, id](std::int32_t t) { return along(id, t); }, false);
        ds.duration = end;
        for (std::int32_t id = 1; id <= 3; ++id)
            ds.GetTransponderByTP(id)->updateLapsAndSecorsFiltered();
        if (end == 60000)
            groupLapsAt60s = live->getLapCount();
    }
    // Half a lap is about 21 s: by one minute the race has moved live.
    EXPECT_GE(groupLapsAt60s, 2);
    ASSERT_EQ(live->getLapCount(), 4);
    EXPECT_TRUE(TyufGroupLapRace::Isfinished(*live, 125000));
    EXPECT_EQ(TyufGroupLapRace::LastLapNumber(*live, 125000), 2);
    // The second fastest athlete (9.0 m/s) finishes the race for the group: two laps from the
    // crossing 2 m after the start.
    const double finish = 5000 + (2000 + 2.0 * ds.ownField.TrackLengthInMM()) / 9.0;
    EXPECT_NEAR(TyufGroupLapRace::LastFinishTime(*live, 125000), finish - 5000, 10);

    ds.recording = false;
    // Detecting the laps again (a recalculation, a rebuild) does not move the race a second time.
    for (std::int32_t id = 1; id <= 3; ++id)
        ds.GetTransponderByTP(id)->RecalculateLapsAndSectors();
    EXPECT_EQ(live->getLapCount(), 4);
    EXPECT_EQ(live->getLap(3)->MembersOut(), 3);

    // After loading, a group without laps replays the same race from the member laps.
    TyufGroup* replayed = raceGroup();
    TyufGroupLapRace::OnAfterLoadDataSet(*replayed);
    ASSERT_EQ(replayed->getLapCount(), live->getLapCount());
    for (std::int32_t i = 0; i < live->getLapCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replayed->getLap(i)->LapNumber(), live->getLap(i)->LapNumber());
        EXPECT_EQ(replayed->getLap(i)->EntryInMS(), live->getLap(i)->EntryInMS());
        EXPECT_EQ(replayed->getLap(i)->ExitInMS(), live->getLap(i)->ExitInMS());
        EXPECT_EQ(replayed->getLap(i)->MembersOut(), live->getLap(i)->MembersOut());
    }
}

// The recorder's shape: samples recorded on this thread, the detector on an updater thread, and
// the race and the lap lists read meanwhile (run under ThreadSanitizer to check the locking).
TEST_F(LiveRace, DetectorOnTheUpdaterThreadWhileTheRaceIsRead)
{
    // The updater keeps pace with the recording as in real time (the race takes member laps in
    // the order of their crossings): one pass per 100 ms of samples.
    ds.recording = true;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> passes{0};
    std::thread updater([&] {
        while (!stop.load()) {
            for (std::int32_t id = 1; id <= 3; ++id)
                ds.GetTransponderByTP(id)->updateLapsAndSecorsFiltered();
            ++passes;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    std::int64_t reads = 0;
    for (std::int32_t end = 100; end <= 130000; end += 100) {
        for (std::int32_t id = 1; id <= 3; ++id)
            test::recordTrackPath(*ds.GetTransponderByTP(id), ds, end - 100 + (end > 100 ? 20 : 0), end,
                                  [&, id](std::int32_t t) { return along(id, t); }, false);
        ds.duration = end;
        reads += TyufGroupLapRace::LapsToGo(*live, end) + TyufGroupLapRace::LastFinishTime(*live, end);
        TyufTransponderData* tp = ds.GetTransponderByTP(1 + end / 100 % 3);
        for (std::int32_t i = 0; i < tp->getLapCount(); ++i)
            reads += tp->getLap(i)->ExitInMS();
        if (const TyufLap* lap = tp->getCurrentLap(end))
            reads += lap->EntryInMS();
        // A whole pass of the updater over these samples before the next 100 ms: one pass
        // detects everything up to the session's duration less its delay.
        const std::int64_t seen = passes.load();
        while (passes.load() < seen + 2)
            std::this_thread::yield();
    }
    stop = true;
    updater.join();
    EXPECT_NE(reads, 0);
    EXPECT_EQ(live->getLapCount(), 4);
    EXPECT_TRUE(TyufGroupLapRace::Isfinished(*live, 125000));
}

} // namespace
} // namespace yuf
