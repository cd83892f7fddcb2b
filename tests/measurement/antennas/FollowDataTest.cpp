/*
 * Checks that follow lists, antenna entries and the camera table of the antenna list stay in step.
 * Adding a camera gives it a follow index, and the entries hold one slot for each index. A follow
 * list works on one index and marks or frees that slot in the antennas it takes in or lets go. The
 * callback turns starts and stops into short texts, so the tests compare their order as well as
 * their number. Follow items share ownership of their entry, so an item can outlast the entry's
 * place in the antenna list.
 */
#include "measurement/antennas/FollowData.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace yuf;

namespace {

// The live server's side: which camera started or stopped following which antenna.
struct LiveServerSpy : IyufAntennaListCallback {
    QStringList events;
    // The number reported is the second argument of AddCamera, here 3, 5 or -1. It is neither the
    // follow index nor the camera id.
    void AntennaCameraStartedFollowing(std::int32_t cam, TyufAntennaData* a) override
    {
        events << QStringLiteral("start %1 %2").arg(cam).arg(a->AntennaID());
    }
    void AntennaCameraStoppedFollowing(std::int32_t cam, TyufAntennaData* a) override
    {
        events << QStringLiteral("stop %1 %2").arg(cam).arg(a->AntennaID());
    }
};

struct FollowDataTest : ::testing::Test {
    FollowDataTest()
    {
        // Two camera panels (index 3 and 5) and an NMEA output.
        cam3 = list.AddCamera(4, 3);
        // This row has neither camera id nor panel index but still takes a follow index, so cam5
        // becomes 2.
        nmea = list.AddCamera(-1, -1);
        for (std::uint16_t id : {20, 21, 22})
            list.AddAntenna(nullptr, id, 1, 0);
        cam5 = list.AddCamera(6, 5); // added after the entries: each gets one more slot
    }
    // For listed antennas only: the lookup gives null for others, also after the list was cleared.
    TyufAntennaData& entry(std::uint16_t id) { return *list.ItemByAntennaID(id); }
    TyufArrayOfWord followed(const TyufFollowAntennas& f)
    {
        TyufArrayOfWord ids;
        f.GetFollowingAntennaIDs(ids);
        return ids;
    }

    FakeClock clock{5000};
    LiveServerSpy server;
    // The list keeps the addresses of the server and the clock, so both are declared before it and
    // destroyed after it.
    TyufAntennaList list{&server, &clock};
    std::int32_t cam3 = 0, nmea = 0, cam5 = 0;
};

} // namespace

TEST_F(FollowDataTest, CamerasGetFollowIndexesAndEveryEntryASlotEach)
{
    EXPECT_EQ(cam3, 0);
    EXPECT_EQ(nmea, 1);
    EXPECT_EQ(cam5, 2);
    EXPECT_EQ(list.CameraCount(), 3);
    EXPECT_EQ(list.GetCamera(2), (RyufCameraData{6, 5}));
    EXPECT_THROW(list.GetCamera(3), std::out_of_range);
    for (std::uint16_t id : {20, 21, 22}) {
        EXPECT_EQ(entry(id).FollowDataCount(), 3);
        EXPECT_EQ(entry(id).GetFollowData(2).ArrayIndex(), 2);
    }
    // An entry created after the cameras starts with a slot for each of them, so the order of
    // adding cameras and antennas does not matter.
    EXPECT_EQ(list.AddAntenna(nullptr, 23, 1, 0)->FollowDataCount(), 3);
    EXPECT_THROW(entry(20).GetFollowData(3), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.CameraCount(), 3); // the camera table stays
}

TEST_F(FollowDataTest, AddingAnAntennaTwiceKeepsOneItemAndReportsOneStart)
{
    TyufFollowAntennas follow(&list, cam3);
    TyufFollowAntenna* first = follow.Add(20);
    ASSERT_NE(first, nullptr);
    // The second Add returns the existing item and reports no second start.
    EXPECT_EQ(follow.Add(20), first);
    EXPECT_EQ(follow.Count(), 1);
    EXPECT_TRUE(follow.IsFollowingAntenna(20));
    EXPECT_TRUE(entry(20).GetFollowData(cam3).Following());
    EXPECT_EQ(server.events, QStringList({"start 3 20"}));

    EXPECT_EQ(follow.Add(99), nullptr); // not in the antenna list
    EXPECT_EQ(follow.Count(), 1);
    EXPECT_THROW(follow.GetItem(1), std::out_of_range);
}

TEST_F(FollowDataTest, FollowingOnlyOneAntennaReplacesThePreviousOne)
{
    TyufFollowAntennas follow(&list, cam5);
    follow.SetFollowOnlyOneAntenna(true);
    follow.Add(20);
    // The previous antenna is let go before the new one starts, so the server sees the stop of 20
    // before the start of 21.
    follow.Add(21);
    EXPECT_EQ(followed(follow), TyufArrayOfWord({21}));
    EXPECT_EQ(server.events, QStringList({"start 5 20", "stop 5 20", "start 5 21"}));
    follow.Add(99); // unknown: the list is emptied all the same
    EXPECT_EQ(follow.Count(), 0);
}

TEST_F(FollowDataTest, SetFollowingAntennaIDsChangesOnlyWhatDiffers)
{
    TyufFollowAntennas follow(&list, cam3);
    follow.SetFollowingAntennaIDs({21, 22});
    server.events.clear();
    // Antenna 21 is in both sets, so it keeps its item and causes no event. Removals come before
    // additions, and new ids go to the end, which gives the order 21, 20.
    follow.SetFollowingAntennaIDs({20, 21});
    EXPECT_EQ(server.events, QStringList({"stop 3 22", "start 3 20"}));
    EXPECT_EQ(followed(follow), TyufArrayOfWord({21, 20}));

    server.events.clear();
    follow.SetFollowingAntennaIDs({});
    EXPECT_EQ(server.events, QStringList({"stop 3 20", "stop 3 21"})); // last to first
    EXPECT_EQ(follow.Count(), 0);

    follow.SetFollowOnlyOneAntenna(true);
    follow.SetFollowingAntennaIDs({20, 99, 22});
    // Each antenna added displaces the one before it, so the last id remains.
    EXPECT_EQ(followed(follow), TyufArrayOfWord({22}));
}

TEST_F(FollowDataTest, DeleteIsSilentDeleteByAntennaReportsTheStop)
{
    TyufFollowAntennas follow(&list, cam3);
    follow.Add(20);
    follow.Add(21);
    server.events.clear();
    // Delete goes by position and frees the slot of antenna 20 without an event. Antenna 21 is
    // then the only item, and after its removal position 0 throws.
    follow.Delete(0);
    EXPECT_TRUE(server.events.isEmpty());
    EXPECT_FALSE(entry(20).GetFollowData(cam3).Following());
    follow.DeleteByAntenna(21);
    EXPECT_EQ(server.events, QStringList({"stop 3 21"}));
    EXPECT_THROW(follow.Delete(0), std::out_of_range);
}

TEST_F(FollowDataTest, FollowByCamsListsTheFollowingCameraIds)
{
    TyufFollowAntennas a(&list, cam3), b(&list, nmea), c(&list, cam5);
    a.Add(20);
    b.Add(20);
    c.Add(20);
    // The text lists camera ids in the order of the follow indexes, not the panel indexes that the
    // events use.
    EXPECT_EQ(entry(20).GetFollowByCams(), "4;6"); // the NMEA row (-1) is left out
    a.Clear();
    c.Clear();
    EXPECT_EQ(entry(20).GetFollowByCams(), "");
    EXPECT_EQ(entry(21).GetFollowByCams(), "");
    // Follow changes of the NMEA row are reported with camera index -1.
    EXPECT_TRUE(server.events.contains("start -1 20"));
}

TEST_F(FollowDataTest, ItemsStartAtTheLastKnownPositionAndSlotsSavePositions)
{
    RyufPositionRec p;
    p.AntennaID = 20;
    p.TimeStampInMS = 1000;
    p.XinMM = 1500;
    p.YinMM = -700;
    // The report has to come before Add, because the item takes its starting position from the
    // entry at that moment.
    list.AddData(nullptr, p, clock.tickCount());
    TyufFollowAntennas follow(&list, cam3);
    TyufFollowAntenna* item = follow.Add(20);
    EXPECT_EQ(item->LastPos(), p);
    EXPECT_EQ(item->LastKnown(), p);
    EXPECT_EQ(item->AntennaID(), 20);
    // Saving into a slot does not need a follower: nobody follows antenna 20 on the cam5 row.
    entry(20).SaveCurrentPosition(cam5);
    EXPECT_EQ(entry(20).GetFollowData(cam5).Position(), p);
    item->IncOutOfGroupCount();
    item->IncOutOfGroupCount();
    EXPECT_EQ(item->OutOfGroupCount(), 2);
    item->Clear();
    EXPECT_EQ(item->OutOfGroupCount(), 0);

    // The item stays in its list but lets go of the entry. From here on it answers with antenna id
    // 0 and an empty position, while Data returns null.
    item->ClearAntennaData();
    EXPECT_EQ(item->Data(), nullptr);
    EXPECT_EQ(item->AntennaID(), 0);
    EXPECT_EQ(item->LastKnown(), RyufPositionRec{});
    EXPECT_EQ(server.events, QStringList({"start 3 20", "stop 3 20"}));
}

TEST_F(FollowDataTest, ClearingAnEntryReportsTheStopOfItsFollowingSlots)
{
    TyufFollowAntennas follow(&list, cam3);
    follow.Add(22);
    server.events.clear();
    // This clears the entry and not the list. The follow list did not ask for the stop, yet the
    // server has to hear of it.
    entry(22).Clear();
    EXPECT_EQ(server.events, QStringList({"stop 3 22"}));
}

TEST_F(FollowDataTest, AfterTheListIsClearedFollowListsFollowTheNewEntries)
{
    TyufFollowAntennas follow(&list, cam3);
    TyufFollowAntenna* old = follow.Add(20);
    // This plain pointer stays usable after the Clear only because the follow item still holds the
    // entry.
    TyufAntennaData* oldEntry = old->Data();
    list.Clear(); // a new pitch: the old entries live on only for whoever holds them
    EXPECT_EQ(oldEntry->AntennaList(), nullptr);
    EXPECT_EQ(old->AntennaID(), 20);
    // The item is still there with id 20, but its entry is no longer the one in the antenna list,
    // so it does not count as following.
    EXPECT_FALSE(follow.IsFollowingAntenna(20));

    list.AddAntenna(nullptr, 20, 1, 0);
    server.events.clear();
    // The id matches the old item, but that item holds the detached entry. It is replaced by one
    // on the new entry, so the count stays 1.
    follow.SetFollowingAntennaIDs({20});
    ASSERT_EQ(follow.Count(), 1);
    EXPECT_EQ(follow.GetItem(0).Data(), list.ItemByAntennaID(20));
    EXPECT_EQ(server.events, QStringList({"start 3 20"})); // the old entry reports nothing
}

TEST_F(FollowDataTest, FollowListsReportTheStopWhenTheyGo)
{
    {
        // The inner block ends the life of the follow list, whose destructor reports the stops
        // from first to last, unlike setting an empty id list.
        TyufFollowAntennas follow(&list, cam5);
        follow.Add(21);
        follow.Add(22);
    }
    EXPECT_EQ(server.events, QStringList({"start 5 21", "start 5 22", "stop 5 21", "stop 5 22"}));
    TyufAntennaList silent(nullptr, &clock); // without a callback nothing is reported
    silent.AddCamera(1, 0);
    silent.AddAntenna(nullptr, 20, 1, 0);
    // The literal 0 is the follow index of the only camera added to this second list. The slot is
    // marked even though there is nobody to tell.
    TyufFollowAntennas follow(&silent, 0);
    follow.Add(20);
    EXPECT_TRUE(silent.ItemByAntennaID(20)->GetFollowData(0).Following());
}
