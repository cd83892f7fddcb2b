// Live figures of a transponder: rounding, the snapshot from the 100 ms index, team codes from
// the game at the time, activity, own and per-caller rows, complete snapshots for callers on
// several threads, and the summary hook.

#include "model/seams/GroupServices.h"
#include "model/transponder/TransponderData.h"

#include "FigureFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>

namespace yuf {
namespace {

using test::FigureDataset;
using test::FigurePositionRow;

TEST(LiveRounding, HalvesAwayFromZeroAtTwoDecimals)
{
    // 0.125 has an exact binary form, so it is a true half: rounding to even would give 0.12, and
    // adding 0.5 before a floor would turn -0.125 into -0.12. The expected 0.13 and -0.13 rule out
    // both.
    const std::pair<double, double> cases[] = {
        {4.567, 4.57}, {-1.234, -1.23}, {0.125, 0.13}, {-0.125, -0.13}, {2.0, 2.0}, {0.004, 0.0}, {-0.006, -0.01},
    };
    for (auto [v, want] : cases)
        EXPECT_DOUBLE_EQ(RoundLiveValue(v), want) << v;
    EXPECT_DOUBLE_EQ(RoundLiveValue(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// A game with up to two teams; team pointers are tokens that are never dereferenced.
class FakeGame final : public IyufGameServices {
public:
    TyufGame* GetGameObject() override { return nullptr; }
    std::int32_t GetGameID() override { return 1; }
    TyufGameType GameType() override { return TyufGameType{}; }
    QString GameName() override { return QStringLiteral("Game"); }
    std::int32_t GetBeginTimeInMS() override { return 0; }
    std::int32_t GetEndTimeInMS() override { return 1000000; }
    std::int32_t GetPartCount() override { return 0; }
    RyufGamePartInfo GetPart(std::int32_t) override { return {}; }
    std::int32_t GetTeamCount() override { return static_cast<std::int32_t>(teams.size()); }
    TyufGroup* GetTeam(std::int32_t i) override { return teams.at(static_cast<std::size_t>(i)); }
    TyufGroup* GetTeamByMember(std::int32_t id) override
    {
        auto it = teamOf.find(id);
        return it == teamOf.end() ? nullptr : it->second;
    }
    TyufGroup* GetOpponentTeam(TyufGroup*) override { return nullptr; }

    std::vector<TyufGroup*> teams;
    std::map<std::int32_t, TyufGroup*> teamOf;
};

class FakeGroups final : public IyufDatasetGroupServices {
public:
    explicit FakeGroups(IyufDatasetServices& ds) : ds_(ds) {}
    IyufDatasetServices& Services() override { return ds_; }
    IyufDatasetData* DatasetData() override { return nullptr; }
    TyufTransponderData* GetTransponderByTP(std::int32_t) override { return nullptr; }
    TyufTransponderData* GetTransponderByAtenna(std::uint16_t) override { return nullptr; }
    std::int32_t getTransponderCount() override { return 0; }
    TyufTransponderData* getTransponder(std::int32_t) override { return nullptr; }
    TyufGroup* getGroupByID(std::int32_t) override { return nullptr; }
    std::int32_t getGameCount() override { return game ? 1 : 0; }
    IyufGameServices* getGame(std::int32_t) override { return game; }
    IyufGameServices* GameByTime(std::int32_t) override
    {
        // Checked before the game is returned, so the error comes even when no game is set; the
        // time asked for plays no part.
        if (fail)
            throw std::runtime_error("no games loaded");
        return game;
    }
    std::int32_t GetInternalPlayPosInMS() override { return 0; }
    std::int32_t getMarkerCount() override { return 0; }
    RyufMarkerInfo getMarker(std::int32_t) override { return {}; }
    TyufTransponderData* PlayerWithBall(std::int32_t) override { return nullptr; }
    std::int32_t BallPossTeamExtern(std::int32_t) override { return 0; }
    std::int32_t BallAliveExtern(std::int32_t) override { return -1; }
    TyufTransponderIdSet CalcOffSide(std::int32_t, TyufTransponderData*, IyufGameServices*, TyufGroup*, TyufGroup*,
                                     std::int32_t) override
    {
        return {};
    }
    std::int32_t IncLastVisualisationID() override { return 0; }
    void SetLastVisualisationID(std::int32_t) override {}
    void notifyGroupChanged(TyufGroup*) override {}
    std::unique_ptr<IyufGroupCalculation> createGroupCalculation() override { return nullptr; }
    // False means that no record exists for this pair, and role then keeps the caller's value. A
    // stored role of 0 still returns true, so 0 and a missing record stay apart.
    bool GroupMemberRole(TyufGroup* team, std::int32_t tpID, std::int32_t& role) override
    {
        auto it = roles.find({team, tpID});
        if (it == roles.end())
            return false;
        role = it->second;
        return true;
    }

    IyufGameServices* game = nullptr;
    std::map<std::pair<TyufGroup*, std::int32_t>, std::int32_t> roles;
    bool fail = false;

private:
    IyufDatasetServices& ds_;
};

struct Summary {
    std::int32_t tpID;
    double distance;
    std::int32_t heartRate;
};

class LiveDataset final : public FigureDataset {
public:
    IyufDatasetGroupServices* GroupServices() override { return withGames ? &groups : nullptr; }
    void SendSummary(std::int32_t tpID, double distance, std::int32_t heartRate, std::int32_t, std::int32_t,
                     std::int32_t, double, double, double, std::int32_t, std::int32_t) override
    {
        summaries.push_back({tpID, distance, heartRate});
    }

    bool withGames = true;
    // The dataset is still being built here, which works because the constructor stores the
    // reference without calling through it.
    FakeGroups groups{*this};
    // Has to follow groups, since members are initialised in the order of their declaration and
    // this binds to one of its members.
    std::map<std::pair<TyufGroup*, std::int32_t>, std::int32_t>& roles = groups.roles;
    std::vector<Summary> summaries;
};

class LiveFigures : public testing::Test {
protected:
    void SetUp() override
    {
        ds.withDatabase = true;
        tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(7);
        tp->SetAthleteName(QStringLiteral("Ann"));
        tp->SetVestID(QStringLiteral("12"));
        tp->SetAntenna1ID(301);
        tp->SetShirtNumber(9);
        tp->SetPlayerRole(5);
        tp->SetAthleteMaxHeartbeat(0); // reported as stored, without the getter's default
        tp->SetSpeedFrameInterval(500);
        tp->growSampleIdx10HzTo(100);
        tp->SetLiveUpdateTimestamp(5000);
        // Slot n stands for n x 100 ms and each slot adds 400 mm, so an expected distance follows
        // from two slot numbers: from 1,000 ms to 3,000 ms it is 12,000 - 4,000 mm = 8 m. The
        // index has to be grown first, so that slots 0 to 99 exist.
        for (int n = 0; n < 100; ++n)
            tp->Sample10Hz(n).CumDistanceInMM = n * 400;
        ds.duration = 5000;
        ds.groups.game = &game;
    }

    // The start is fixed at 1,000 ms, which is slot 10, and the time frame at 200 ms; the expected
    // distances and deltas rest on both.
    RyufdbPositionFields snapshot(std::int32_t end, bool teamInfo, QStringList* log = nullptr)
    {
        return tp->CalcLiveSnapshot(1000, end, 200, true, teamInfo, 7, log);
    }

    int tokens[2] = {0, 0};
    TyufGroup* home = reinterpret_cast<TyufGroup*>(&tokens[0]);
    TyufGroup* away = reinterpret_cast<TyufGroup*>(&tokens[1]);
    FakeGame game;
    LiveDataset ds;
    // Declared last, so it is destroyed first, while the dataset it points to still exists.
    std::unique_ptr<TyufTransponderData> tp;
};

TEST_F(LiveFigures, SnapshotFromTheIndex)
{
    // Slot 30 is the one read for an end time of 3,000 ms. It stores integers in thousandths of
    // the row's units, except the heart rate, which is in hundredths.
    RyufSampleIdx10Hz& slot = tp->Sample10Hz(30);
    slot.FSpeedMMS = 4567;
    slot.FAcceleration = -1234;
    slot.FHeartbeat = 14567;
    slot.XinMM = 12345;
    slot.YinMM = -2000;
    slot.ZinMM = 0;
    QStringList log;
    const RyufdbPositionFields row = snapshot(3000, false, &log);
    EXPECT_EQ(row.FTpID, 7);
    EXPECT_EQ(row.FTimestampMS, 3000);
    EXPECT_EQ(row.FAthleteName, QStringLiteral("Ann"));
    EXPECT_EQ(row.FVestID, QStringLiteral("12"));
    EXPECT_EQ(row.FAntennaID, 301);
    EXPECT_EQ(row.FShirtNumber, 9);
    EXPECT_EQ(row.FAthleteMaxHB, 0);
    EXPECT_DOUBLE_EQ(row.FAthleteMaxSpeed, 7.0);
    EXPECT_DOUBLE_EQ(row.FSpeed, 4.57);
    EXPECT_DOUBLE_EQ(row.FAcceleration, -1.23);
    EXPECT_DOUBLE_EQ(row.FHeartbeat, 145.67);
    EXPECT_DOUBLE_EQ(row.Fx_pos, 12.345);
    EXPECT_DOUBLE_EQ(row.Fy_pos, -2.0);
    // The delta uses the speed after rounding: 4.57 x 0.2 = 0.914 m, where the raw 4.567 would
    // give 0.9134 m.
    EXPECT_DOUBLE_EQ(row.FDistDeltaInM, 4.57 * 200 / 1000);
    EXPECT_DOUBLE_EQ(row.FDistanceInM, 8.0); // slots 10..30
    // The arrays have one entry more than the definition has categories: 4, 3 and 2 give 5, 4 and
    // 3.
    EXPECT_EQ(row.FSprintsArray.size(), 5u);  // 4 sprint categories
    EXPECT_EQ(row.FAccelArray.size(), 4u);
    EXPECT_EQ(row.FDecelArray.size(), 3u);
    EXPECT_EQ(row.FTeamID, -2);
    EXPECT_EQ(row.FPlayerRole, 5);
    EXPECT_FALSE(row.FActive); // no position samples
    // Slots without fatigue values (0 %): exertion 100.
    EXPECT_EQ(row.FExertionIndex, 100);
    // A snapshot writes eight entries. The measured times vary from run to run, so only the start
    // of a text is compared.
    ASSERT_EQ(log.size(), 8);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("7 - Ann Create DBPosition took: "))) << log[0].toStdString();
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("calculate pos, speed, accel took: ")));
    EXPECT_TRUE(log[7].startsWith(QStringLiteral("GameInfo took: ")));

    // A rounded speed of 5.0 m/s over a time frame of 200 ms: 1.0 m.
    slot.FSpeedMMS = 5000;
    EXPECT_DOUBLE_EQ(snapshot(3000, false).FDistDeltaInM, 1.0);
    slot.FFatigueTemporary = 7550; // 75.5 % rests: exertion 100 - 76 (halves to even)
    slot.FFatigueChroncal = 9000;
    const RyufdbPositionFields tired = snapshot(3000, false);
    EXPECT_EQ(tired.FExertionIndex, 24);
    EXPECT_EQ(tired.FFitnessIndex, 90);
    EXPECT_EQ(tired.FFatigueIndex, 68); // 75.5 x 90 / 100 = 67.95
}

TEST_F(LiveFigures, TeamCodes)
{
    // The order of the teams matters: the first entry gives codes 0 and 3, the second 1 and 4, so
    // a goalkeeper's code is the field player's plus 3.
    game.teams = {home, away};
    struct Case {
        TyufTransponderRole role;
        TyufGroup* team;
        std::int32_t memberRole; // -1: no member record
        bool teamInfo;
        std::int32_t teamID;
        std::int32_t playerRole;
    };
    const Case cases[] = {
        {roleBall, nullptr, -1, true, -1, 5},     // the ball keeps its stored role
        {roleBall, nullptr, -1, false, -2, 5},    // no team information asked for
        {roleReferee, nullptr, -1, true, 2, 5},
        {roleAthlete, home, 0, true, 0, 0},       // field player of the first team
        {roleAthlete, home, 2, true, 3, 2},       // goalkeeper of the first team
        {rolePlayerVisitor, away, 4, true, 1, 4}, // field player of another team
        {rolePlayerVisitor, away, 2, true, 4, 2}, // goalkeeper of another team
        {roleAthlete, away, 2, false, -2, 5},
        {roleAthlete, home, -1, true, -2, 5},     // team without a member record
        {roleAthlete, nullptr, -1, true, -2, 5},  // in no team
    };
    for (const Case& c : cases) {
        tp->SetRole(c.role);
        // Both maps are emptied for each case; otherwise a membership or role from the case before
        // could decide this one.
        game.teamOf.clear();
        ds.roles.clear();
        if (c.team) {
            game.teamOf[7] = c.team;
            // With -1 the map gets no entry, so GroupMemberRole() returns false although the
            // player has a team.
            if (c.memberRole >= 0)
                ds.roles[{c.team, 7}] = c.memberRole;
        }
        const RyufdbPositionFields row = snapshot(3000, c.teamInfo);
        EXPECT_EQ(row.FTeamID, c.teamID) << int(c.role) << " member role " << c.memberRole;
        EXPECT_EQ(row.FPlayerRole, c.playerRole) << int(c.role) << " member role " << c.memberRole;
    }

    // A member in a game without teams, or no game at all: unknown.
    tp->SetRole(roleAthlete);
    // With teams present this record would give code 3, a goalkeeper of the first team, so each -2
    // below comes from what was taken away.
    game.teamOf[7] = home;
    ds.roles[{home, 7}] = 2;
    game.teams.clear();
    EXPECT_EQ(snapshot(3000, true).FTeamID, -2);
    ds.groups.game = nullptr;
    EXPECT_EQ(snapshot(3000, true).FTeamID, -2);
    ds.withGames = false;
    EXPECT_EQ(snapshot(3000, true).FTeamID, -2);

    // An error while looking up the game is logged; the values set so far stay.
    ds.withGames = true;
    // The game is still null, but GameByTime() throws before it gets that far. The exception must
    // not leave the snapshot: its text goes to the log and the row is returned.
    ds.groups.fail = true;
    QStringList log;
    const RyufdbPositionFields row = snapshot(3000, true, &log);
    EXPECT_EQ(row.FTeamID, -2);
    EXPECT_TRUE(log.contains(QStringLiteral("Error GameInfo: no games loaded")));
}

TEST_F(LiveFigures, ActiveOnlyWithRecentSamples)
{
    // Samples lie at 0, 40 and so on up to 400 ms. At an end time of 400 ms the newest is current;
    // at 4,000 ms it is 3,600 ms old and no longer counts as activity.
    for (int i = 0; i <= 10; ++i)
        tp->appendSample(i * 40, 1000, 1000, 0, 1, 0, 0, 0, 0);
    EXPECT_TRUE(tp->CalcLiveSnapshot(0, 400, 100, false, false, 1).FActive);
    EXPECT_FALSE(tp->CalcLiveSnapshot(0, 4000, 100, false, false, 1).FActive);
}

TEST_F(LiveFigures, OwnRowAndRowsPerCaller)
{
    // The row belongs to the transponder, which creates it on the first call; the pointer is only
    // borrowed.
    IyufdbPosition* own = tp->CalcLiveData(0, 3000, 100, true, false, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ds.rowsCreated.load(), 1);
    EXPECT_EQ(tp->CalcLiveData(0, 4000, 100, true, false, 2), own); // the same row, refilled
    EXPECT_EQ(ds.rowsCreated.load(), 1);
    EXPECT_EQ(own->Fields().FTimestampMS, 4000);
    auto* fake = static_cast<FigurePositionRow*>(own);
    EXPECT_EQ(fake->tpID, 7);
    // Refilling adds to the log and does not clear it: two calls of eight entries each.
    EXPECT_EQ(fake->log.size(), 16);

    std::unique_ptr<IyufdbPosition> mine = tp->CalcLiveDataNewRow(0, 2000, 100, true, false, 3);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine.get(), own);
    EXPECT_EQ(mine->Fields().FTimestampMS, 2000);
    EXPECT_EQ(own->Fields().FTimestampMS, 4000);
    EXPECT_EQ(ds.rowsCreated.load(), 2);

    // Without a database there is no row, the snapshot still works.
    LiveDataset bare;
    TyufTransponderData other(&bare, false);
    EXPECT_EQ(other.CalcLiveData(0, 1000, 100, true, false, 1), nullptr);
    EXPECT_EQ(other.CalcLiveDataNewRow(0, 1000, 100, true, false, 1), nullptr);
    EXPECT_EQ(other.CalcLiveSnapshot(0, 1000, 100, true, false, 1).FTimestampMS, 1000);
}

// Callers on several threads: every snapshot they read is complete (its time and its distance
// belong together), the shared row included when read under its lock.
TEST_F(LiveFigures, CompleteSnapshotsForCallersOnSeveralThreads)
{
    std::atomic<int> torn{0};
    auto caller = [&](int id) {
        for (int k = 0; k < 300; ++k) {
            // End times run from 1,000 to 4,900 ms in steps of 100, inside the filled slots. The
            // factor 7 shifts the threads against each other: id 3 with k = 30 gives (21 + 30) %
            // 40 = 11, so 2,100 ms and 11 x 0.4 = 4.4 m.
            const std::int32_t end = 1000 + ((id * 7 + k) % 40) * 100;
            const double distance = (end / 100 - 10) * 0.4;
            if (k % 2 == 0) {
                // The snapshot is the thread's own copy, so its time must be the one asked for and
                // no lock is needed to read it.
                const RyufdbPositionFields s = tp->CalcLiveSnapshot(1000, end, 100, true, false, id);
                if (s.FTimestampMS != end || std::fabs(s.FDistanceInM - distance) > 1e-9)
                    ++torn;
            } else {
                IyufdbPosition* row = tp->CalcLiveData(1000, end, 100, true, false, id);
                // Another thread may refill the shared row between the call above and this lock,
                // so its time need not be end. The distance is therefore checked against the row's
                // own time, and the lock is held until the last field has been read.
                std::lock_guard lock(tp->LiveRowSection());
                const RyufdbPositionFields& f = row->Fields();
                if (std::fabs(f.FDistanceInM - (f.FTimestampMS / 100 - 10) * 0.4) > 1e-9 || f.FSprintsArray.size() != 5)
                    ++torn;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(caller, i);
    // Joined before torn is read and before the locals captured by reference go out of scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(ds.rowsCreated.load(), 1);
}

TEST_F(LiveFigures, SummaryAtMostOncePerSecond)
{
    // No player: nothing.
    ds.duration = 10000;
    EXPECT_EQ(tp->SendSummaryData(), 0);
    tp->DBTransponder()->SetPlrID(42);
    // The fixture left 0 in this slot, so the 1.5 m expected below can only come from here.
    tp->Sample10Hz(0).CumDistanceInMM = 1500;

    tp->SetLiveSendSummaryDataTS(8600); // 8,600 >= 10,000 + 500 - 1,999
    EXPECT_EQ(tp->SendSummaryData(), 0);
    tp->SetLiveSendSummaryDataTS(8000);
    EXPECT_EQ(tp->SendSummaryData(), 1);
    // The limit itself is stored, 10,000 + 500 - 1,999 = 8,501, and reaching it is enough to be
    // refused, which is why the repeated call below returns 0.
    EXPECT_EQ(tp->LiveSendSummaryDataTS(), 8501);
    ASSERT_EQ(ds.summaries.size(), 1u);
    EXPECT_EQ(ds.summaries[0].tpID, 7);
    EXPECT_DOUBLE_EQ(ds.summaries[0].distance, 1.5); // slot of the live row's time (0)
    EXPECT_EQ(ds.summaries[0].heartRate, 0);
    EXPECT_EQ(tp->SendSummaryData(), 0); // already sent for this second

    // The time stamp alone would allow sending, as 0 is below 2,997 + 500 - 1,999 = 1,498; the
    // minimum duration of 2,998 ms is what stops it, missed by 1 ms.
    ds.duration = 2997; // below 2 x 500 + 1998
    tp->SetLiveSendSummaryDataTS(0);
    EXPECT_EQ(tp->SendSummaryData(), 0);
    EXPECT_EQ(ds.summaries.size(), 1u);
}

} // namespace
} // namespace yuf
