// Live figures snapshots and the dataset's snapshot list: the missing position, deep copies,
// refreshing replaces, giving up on a list held by another thread, and copying while another
// thread refreshes.
#include "database/dataset/Positions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace yuf;

namespace {

// A dataset of aCount transponders whose snapshots carry the window's end as their time.
TyufTransponderPositions::PositionSource datasetOf(int aCount)
{
    return [aCount](std::int32_t, std::int32_t end, std::vector<std::unique_ptr<IyufdbPosition>>& list) {
        for (int tp = 1; tp <= aCount; ++tp) {
            auto p = std::make_unique<TyufdbPosition>(77, tp);
            p->Fields().FTimestampMS = end;
            p->Fields().Fx_pos = tp;
            p->Fields().FAccelArray = {tp, end};
            p->Fields().FAthleteName = QStringLiteral("athlete %1").arg(tp);
            p->AddLog(QStringLiteral("refreshed at %1").arg(end));
            list.push_back(std::move(p));
        }
    };
}

} // namespace

TEST(Positions, TheMissingPositionAndAnInvalidatedSnapshotAreNotOnTheField)
{
    TyufdbPosition p(5, 3);
    EXPECT_EQ(p.DtsID(), 5);
    EXPECT_EQ(p.TpID(), 3);
    EXPECT_TRUE(p.OnField());
    for (const auto& [x, y, on] : std::vector<std::tuple<double, double, bool>>{
             {99999.999, 0, false}, {0, 99999.999, false}, {99999.999, 99999.999, false},
             {99999.9994, 1, false}, {99999.998, 1, true}, {-52.5, 34, true}}) {
        p.Fields().Fx_pos = x;
        p.Fields().Fy_pos = y;
        EXPECT_EQ(p.OnField(), on) << x << " " << y;
    }
    p.SetInvalidated(true);
    EXPECT_FALSE(p.OnField());
    p.AddLog("a");
    p.AddLog("b");
    EXPECT_EQ(p.Log(), "a\nb");
}

TEST(Positions, CopiesAreDeepAndARefreshReplacesTheSnapshots)
{
    TyufTransponderPositions positions(datasetOf(3));
    TyufdbPositionList target;
    target.push_back(std::make_unique<TyufdbPosition>(1, 1));
    ASSERT_TRUE(positions.Copy(target));
    EXPECT_TRUE(target.empty()) << "nothing refreshed yet";

    ASSERT_TRUE(positions.Refresh(0, 1000));
    ASSERT_TRUE(positions.Refresh(0, 2000));
    ASSERT_TRUE(positions.Copy(target));
    ASSERT_EQ(target.size(), 3u) << "refreshing replaces, it does not append";
    EXPECT_EQ(target[2]->TpID(), 3);
    EXPECT_EQ(target[2]->Fields().FTimestampMS, 2000);
    EXPECT_EQ(target[2]->Fields().FAccelArray, (std::vector<std::int32_t>{3, 2000}));
    EXPECT_EQ(target[2]->Log(), "refreshed at 2000");

    // the copies belong to the caller: changing and freeing them leaves the list intact
    target[0]->Fields().FAthleteName = "changed";
    target[0]->Fields().FAccelArray.clear();
    target.clear();
    TyufdbPositionList again;
    ASSERT_TRUE(positions.Copy(again));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0]->Fields().FAthleteName, "athlete 1");
    EXPECT_EQ(again[0]->Fields().FAccelArray, (std::vector<std::int32_t>{1, 2000}));
}

TEST(Positions, BothGiveUpOnAListThatAnotherThreadHolds)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    TyufTransponderPositions positions([&](std::int32_t b, std::int32_t e, auto& list) {
        if (calls++ == 1) {  // the second refresh holds the list until released
            entered.set_value();
            released.wait();
        }
        datasetOf(2)(b, e, list);
    });
    ASSERT_TRUE(positions.Refresh(0, 500));
    std::thread holder([&] { positions.Refresh(0, 900); });
    entered.get_future().wait();

    TyufdbPositionList target;
    target.push_back(std::make_unique<TyufdbPosition>(1, 42));
    EXPECT_FALSE(positions.Copy(target));
    ASSERT_EQ(target.size(), 1u) << "the target is left as it was";
    EXPECT_EQ(target[0]->TpID(), 42);
    EXPECT_FALSE(positions.Refresh(0, 700));
    EXPECT_EQ(calls.load(), 2) << "the refresh that gave up computed nothing";

    release.set_value();
    holder.join();
    ASSERT_TRUE(positions.Copy(target));
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0]->Fields().FTimestampMS, 900);
}

TEST(Positions, CopyingWhileAnotherThreadRefreshes)
{
    TyufTransponderPositions positions(datasetOf(20));
    ASSERT_TRUE(positions.Refresh(0, 0));
    std::atomic<bool> stop{false};
    std::atomic<int> refreshes{0};
    std::thread refresher([&] {
        for (int end = 1; !stop.load(); ++end)
            if (positions.Refresh(0, end))
                ++refreshes;
    });
    int copies = 0;
    // copy until the other thread has refreshed a good number of times in between
    while (refreshes.load() < 200 && copies < 1000000) {
        TyufdbPositionList target;
        ASSERT_TRUE(positions.Copy(target));
        ASSERT_EQ(target.size(), 20u);
        // one copy comes from one refresh: every snapshot carries the same time
        for (const auto& p : target)
            ASSERT_EQ(p->Fields().FTimestampMS, target[0]->Fields().FTimestampMS);
        ++copies;
    }
    stop = true;
    refresher.join();
    EXPECT_GE(refreshes.load(), 200);
}
