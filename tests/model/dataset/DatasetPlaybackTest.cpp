// Selection and playback of a dataset: selection notices, the selection window, the play rate
// table, the play position and its codes, and the play clock.
#include "DatasetTestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Gives each test a fresh dataset with a recorder subscribed for the whole test, then moves the
// selection, play rate, play position and clock and checks both the resulting values and the
// notices raised. Play notices carry a code as their id; codes() collects these and empties the
// log, so an expectation covers just what happened since the previous call. The destructor
// unsubscribes because the members are destroyed in reverse order, the recorder before the
// dataset.
struct Playback : ::testing::Test {
    Playback() { ds.subscribeToSignals(&rec); }
    ~Playback() override { ds.unsubscribeToSignals(&rec); }

    // The play codes raised since the last call.
    std::vector<std::int32_t> codes()
    {
        std::vector<std::int32_t> out;
        for (const auto& n : only(log, dtssChanged, itemPlayPos))
            out.push_back(n.id);
        // Drops notices of the other kinds too, which is why tests also call codes() without using
        // its result, as a reset.
        log.clear();
        return out;
    }

    TyufDataset ds;
    std::vector<Notice> log;
    // Refers to the log, so it has to be declared after it.
    NoticeRecorder rec{log};
};

using Codes = std::vector<std::int32_t>;

} // namespace

TEST_F(Playback, SelectionsNotifyEveryTimeWithTheItemsIdOrNoItemAndZero)
{
    TyufTransponderData* t = addTransponder(ds, 7, 107);
    ds.SetSelectedTransponder(t);
    ds.SetSelectedTransponder(t);
    ds.SetSelectedTransponder(nullptr);
    const auto selected = only(log, dtssSelected, itemTransponder);
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0].id, 7);
    EXPECT_EQ(selected[1].id, 7);
    EXPECT_EQ(selected[2], (Notice{dtssSelected, nullptr, itemTransponder, 0, "s"}));

    log.clear();
    ds.SetSelectedTransponderID(7);
    EXPECT_EQ(ds.SelectedTransponder(), t);
    EXPECT_EQ(ds.SelectedTransponderID(), 7);
    ds.SetSelectedTransponderID(8);   // not mapped
    ds.SetSelectedTransponderID(500); // outside the table
    EXPECT_EQ(ds.SelectedTransponder(), t);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Playback, SessionSelectionNotifiesBeforeItIsStored)
{
    TyufGame* g = ds.addGame(0, gameSession, 0, "s");
    // Starts as the new session, so that null can only come from the handler. A subscriber reading
    // SelectedSession in the notice still sees the previous selection.
    TyufGame* seenSelected = g;
    rec.onNotice = [&](const Notice& n) {
        if (n.type == dtssSelected)
            seenSelected = ds.SelectedSession();
    };
    ds.SetSelectedSession(g);
    EXPECT_EQ(seenSelected, nullptr);
    EXPECT_EQ(ds.SelectedSession(), g);
}

TEST_F(Playback, PlayRateTableAndItsLimits)
{
    // Each step doubles the rate from 0.125 at index 1, so index 4 is normal speed and 8 is 16
    // times. Negative indexes mirror this backwards, 0 stands still, and indexes past 8 or -8 are
    // held there: 9 gives 16, -12 gives -16.
    const struct {
        std::int32_t index;
        double rate;
    } table[] = {{-8, -16}, {-5, -2}, {-4, -1}, {-1, -0.125}, {0, 0}, {1, 0.125}, {3, 0.5}, {4, 1}, {8, 16},
                 {9, 16},   {-12, -16}};
    for (const auto& c : table) {
        ds.SetPlayRateIndex(c.index);
        EXPECT_DOUBLE_EQ(ds.PlayRate(), c.rate) << c.index;
    }
    ds.SetPlayRateIndex(8);
    codes();
    ds.PlayRateInc();
    EXPECT_EQ(ds.PlayRateIndex(), 8);
    // A step that changes nothing at the limit raises no code.
    EXPECT_TRUE(codes().empty());
    ds.SetPlayRateIndex(-8);
    ds.PlayRateDec();
    EXPECT_EQ(ds.PlayRateIndex(), -8);
    ds.SetPlayRateIndex(-7);
    ds.PlayRateDec();
    EXPECT_EQ(ds.PlayRateIndex(), -8);
    ds.playHalfSpeed();
    EXPECT_DOUBLE_EQ(ds.PlayRate(), 0.5);
    codes();
    ds.SetPlayRate(0.50005); // within 0.0001: unchanged
    EXPECT_TRUE(codes().empty());
}

TEST_F(Playback, PlayPositionIsHeldInTheSessionAndRepeatsRaiseNothing)
{
    ds.SetDurationInMS(60000);
    ds.SetModified(false);
    ds.setPlayPos(-500);
    EXPECT_EQ(ds.PlayposInMS(), 0);
    EXPECT_EQ(codes(), Codes{pbPlayPos});
    ds.setPlayPos(1000);
    ds.setPlayPos(1000);
    EXPECT_EQ(codes(), Codes{pbPlayPos});
    ds.setPlayPos(90000);
    EXPECT_EQ(ds.PlayposInMS(), 60000);
    EXPECT_FALSE(ds.Modified()) << "play notices never mark the dataset modified";

    ds.NextFrame();
    EXPECT_EQ(ds.PlayposInMS(), 60000);
    ds.setPlayPos(0);
    codes();
    ds.NextFrame();
    ds.NextFrame();
    // The position keeps its fraction between steps: 66.73 rounds to 67, while rounding after each
    // frame would give 33 and then 66.
    EXPECT_EQ(ds.PlayposInMS(), 67); // two frames of 33.3667 ms
    ds.PreviousFrame();
    ds.PreviousFrame();
    ds.PreviousFrame();
    EXPECT_EQ(ds.PlayposInMS(), 0);
    // The third step back is held at 0 but still raises its code, unlike a repeated setPlayPos.
    EXPECT_EQ(codes(), (Codes{pbNextFrame, pbNextFrame, pbPreviousFrame, pbPreviousFrame, pbPreviousFrame}));

    ds.skipForward(-100);
    EXPECT_EQ(ds.PlayposInMS(), 0);
    // Held at both ends like setPlayPos, but skipping raises no play code.
    ds.skipForward(70000);
    EXPECT_EQ(ds.PlayposInMS(), 60000);
    EXPECT_TRUE(codes().empty());
}

TEST_F(Playback, PlayAtTheEndStartsAgainUnlessRecording)
{
    ds.SetDurationInMS(10000);
    ds.setPlayPos(10000);
    codes();
    ds.Play();
    EXPECT_EQ(ds.PlayposInMS(), 0);
    EXPECT_TRUE(ds.Playing());
    EXPECT_DOUBLE_EQ(ds.PlayRate(), 1);
    // The jump back to 0 raises no position code of its own; the rate comes before the play code.
    EXPECT_EQ(codes(), (Codes{pbPlayRate, pbPlay}));

    ds.setPlayPos(10000);
    // While recording, the end is where new data arrives, so Play leaves the position there.
    ds.SetRecordingFlag(true);
    ds.Play();
    EXPECT_EQ(ds.PlayposInMS(), 10000);
    ds.SetRecordingFlag(false);

    codes();
    ds.Pause();
    EXPECT_FALSE(ds.Playing());
    EXPECT_EQ(ds.PlayRateIndex(), 0);
    EXPECT_EQ(codes(), (Codes{pbPlayRate, pbPause}));
}

TEST_F(Playback, SelectionWindowAroundThePlayPositionOrFixed)
{
    ds.SetDurationInMS(100000);
    ds.setPlayPos(10000);
    // The window reaches 30000 ms back and 5000 ms ahead by default: 10000 - 30000 is held at 0,
    // and 10000 + 5000 gives 15000 until the shorter duration cuts it to 12000.
    EXPECT_EQ(ds.getSelectionStartInMS(), 0);
    EXPECT_EQ(ds.getSelectionEndInMS(), 15000);
    ds.SetDurationInMS(12000);
    EXPECT_EQ(ds.getSelectionEndInMS(), 12000);

    codes();
    ds.SetSelectionAroundPlayPosMSBefore(30000); // unchanged
    ds.SetSelectionAroundPlayPosMSBefore(5000);
    ds.SetSelectionAroundPlayPosMSAfter(1000);
    EXPECT_EQ(ds.getSelectionStartInMS(), 5000);
    EXPECT_EQ(ds.getSelectionEndInMS(), 11000);
    ds.SetSelectionType(dstFixedInterval);
    ds.SetSelectionFixedIntervalStartInMS(-50);
    ds.SetSelectionFixedIntervalEndInMS(20000);
    EXPECT_EQ(ds.getSelectionStartInMS(), 0);
    EXPECT_EQ(ds.getSelectionEndInMS(), 12000);
    // Five codes for six setter calls, as the first one set the value already in place. The fixed
    // limits are held within the session when read: -50 reads as 0 and 20000 as 12000.
    EXPECT_EQ(codes(), (Codes{pbSelectionBefore, pbSelectionAfter, pbSelectionType, pbFixedStart, pbFixedEnd}));
    ds.SetSelectionType(dstNone);
    EXPECT_EQ(ds.getSelectionStartInMS(), 0);
    EXPECT_EQ(ds.getSelectionEndInMS(), 12000);

    ds.SelectTimeFrame(2000, 4000, 0);
    EXPECT_EQ(ds.SelectionType(), dstFixedInterval);
    EXPECT_EQ(ds.PlayposInMS(), 2000) << "no play position given: the start";
}

TEST_F(Playback, PlayClockAdvancesByTheRateAndWrapsOrPausesAtTheEnd)
{
    ds.SetDurationInMS(1000);
    ds.SetPlayRateIndex(5); // 2x
    ds.Cadencer(5000);      // the first step only takes the tick
    EXPECT_EQ(ds.PlayposInMS(), 0);
    // 200 ms of clock time at double rate moves the position by 400 ms. The next step of 400 ms
    // would reach 1200 and is held at the duration of 1000.
    ds.Cadencer(5200);
    EXPECT_EQ(ds.PlayposInMS(), 400);
    ds.Cadencer(5600);
    EXPECT_EQ(ds.PlayposInMS(), 1000);
    EXPECT_FALSE(ds.Playing());
    EXPECT_EQ(ds.PlayRateIndex(), 0) << "paused at the end";

    ds.SetWrapPlay(true);
    // The pause has set the rate index to 0, so it must be set again before the clock can move.
    // The position still stands at the end.
    ds.SetPlayRateIndex(4);
    ds.Cadencer(6000);
    EXPECT_EQ(ds.PlayposInMS(), 0) << "wrapped";
}
