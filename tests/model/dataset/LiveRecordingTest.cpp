// The live session of a dataset: live samples into the session, the live update round and the
// recording switch (tables standing in for the database layer; the real tables are exercised in
// tests/database/bridge).
#include "LiveRecordingTestSupport.h"

#include "model/laps/LapsTestSupport.h"

#include "model/seams/NullServices.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/thread/CrashReport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cmath>

using namespace yuf;
using namespace yuf::test;

// ---- live samples --------------------------------------------------------------------------------------

TEST(LiveSamples, FirstSampleFixesTheTimeBaseAndLaterOnesAreStoredAtSessionTime)
{
    TyufDataset ds;
    // Stamps count tenths of a millisecond and the tick keeps whole milliseconds: 123456789 / 10
    // gives 12345678, with the remainder cut off.
    ds.recordJEPSample(sampleAt(300, 123456789));
    EXPECT_TRUE(ds.FirstSampleSet());
    EXPECT_EQ(ds.FirstSampleTick(), 12345678u);
    TyufTransponderData* t = ds.GetTransponderByAtenna(300);
    ASSERT_NE(t, nullptr) << "made on first sight";
    EXPECT_EQ(t->SampleCount(), 0) << "session time 0 is not stored";

    ds.recordJEPSample(sampleAt(300, 123457789));
    ASSERT_EQ(t->SampleCount(), 1);
    // Session time is the stamp in milliseconds minus the first tick: 12345778 - 12345678 = 100.
    EXPECT_EQ(t->getSampleTime(0), 100);
    EXPECT_EQ(ds.DurationInMS(), 100);

    ds.SetModified(false);
    ds.recordJEPSample(sampleAt(300, 5)); // t = 0
    EXPECT_EQ(t->SampleCount(), 1);
    EXPECT_FALSE(ds.Modified());
    // This one keeps the raw stamp in tenths, unlike FirstSampleTick, and it is updated even by a
    // sample that is not stored.
    EXPECT_EQ(ds.LastJEPTick(), 5u);

    // A late sample inside the first ten seconds is not placed before the first.
    ds.recordJEPSample(sampleAt(300, 123456789 - 20000));
    EXPECT_EQ(t->SampleCount(), 1);
    EXPECT_EQ(ds.ExceptionCount(), 0);
}

TEST(LiveSamples, WallClockTimeIsEstimatedAgainOnceNineSecondsIn)
{
    TyufDataset ds;
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    const std::uint32_t first = 10000000; // 1,000,000 ms
    ds.recordJEPSample(sampleAt(1, first));
    ds.SetTimestampDays(1.0); // far from now: a re-estimate is plain to see
    // Exactly 9000 ms after the first sample, which is still too early; the estimate needs more
    // than nine seconds, so the 9001 ms sample below sets it off.
    ds.recordJEPSample(sampleAt(1, first + 90000));
    EXPECT_EQ(ds.TimestampDays(), 1.0) << "not yet 9 s in";
    ds.recordJEPSample(sampleAt(1, first + 90010)); // 9,001 ms
    // The estimate is the wall-clock time of session time 0, so the 9001 ms already elapsed is
    // taken off the current time. The minute of tolerance below allows for a slow run.
    const double expected = DaysFromDateTime(QDateTime::currentDateTime()) - 9001 / 86400000.0;
    EXPECT_NEAR(ds.TimestampDays(), expected, 60 / 86400.0);
    ASSERT_EQ(lines.filter("New TimeStamp").size(), 1);
    EXPECT_TRUE(lines.filter("New TimeStamp")[0].contains("FFirstSampleTick=1000000, lLastSampleTick=1009001"));
    ds.SetTimestampDays(1.0);
    // 20 seconds in, the planted value survives and the log gains no line: the estimate is made
    // once per session, not at regular intervals.
    ds.recordJEPSample(sampleAt(1, first + 200000));
    EXPECT_EQ(ds.TimestampDays(), 1.0);
    EXPECT_EQ(lines.filter("New TimeStamp").size(), 1);
}

TEST(LiveSamples, AJumpOfMoreThanTwentyMinutesFailsIsCountedAndReportedOnce)
{
    QStringList reports;
    // The handler is shared by the whole process and this lambda writes to a local list, so the
    // former handler is kept here and put back at the end.
    auto old = setCrashReportHandler([&](const QString& r) { reports << r; });
    TyufDataset ds;
    ds.recordJEPSample(sampleAt(1, 1000000));
    ds.recordJEPSample(sampleAt(1, 1000000 + 600000)); // 60,000 ms
    ASSERT_EQ(ds.DurationInMS(), 60000);
    // The jump is measured from the last accepted time: 60000 + 1200000 = 1260000 is the limit,
    // and this sample is 1 ms over. A refused sample does not move that base, so the next one
    // fails as well, and the exact limit is still accepted afterwards.
    ds.recordJEPSample(sampleAt(1, 1000000 + 12600010)); // 1,260,001 ms
    ds.recordJEPSample(sampleAt(1, 1000000 + 12600020));
    EXPECT_EQ(ds.ExceptionCount(), 2);
    EXPECT_EQ(ds.DurationInMS(), 60000);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("Invalid timestamp in packed"));
    ds.recordJEPSample(sampleAt(1, 1000000 + 12600000)); // 1,260,000 ms
    EXPECT_EQ(ds.DurationInMS(), 1260000);
    EXPECT_EQ(ds.GetTransponderByAtenna(1)->getLastSampleTime(), 1260000);
    setCrashReportHandler(old);
}

TEST(LiveSamples, AntennaSixteenIsDroppedOnlyWhileAJepDatasetRecords)
{
    // Recording is on for both sources, so the source alone decides. For the one that keeps
    // antenna 16, two samples give a count of 1 because the first falls on session time 0 and is
    // not stored.
    for (TyufDataSource source : {dscJEP, dscZXY}) {
        TyufDataset ds;
        ds.setDataSource(source);
        ds.SetRecordingFlag(true);
        ds.recordJEPSample(sampleAt(16, 1000));
        ds.recordJEPSample(sampleAt(16, 2000));
        TyufTransponderData* t = ds.GetTransponderByAtenna(16);
        if (source == dscJEP) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->SampleCount(), 1);
        }
        ds.SetRecordingFlag(false);
    }
}

TEST(LiveSamples, WrappedStampsAreUnwrappedAtMidnightAndAfterTheirRange)
{
    struct Case {
        const char* what;
        std::uint32_t first, later;
        std::int32_t stored; // -1: not stored
    };
    // A day is 86400 s of 10000 stamp units each. Stamps at or above this value cannot be a time
    // of day, which separates a midnight wrap from one at 2^32.
    const std::uint32_t dayStamp = 864000000; // midnight in 0.1 ms
    // First case: 10 s before midnight to 5 s after it is 15000 ms. Second: 50 s before the 2^32
    // wrap to 10 s after it is 60000 ms. Third: a step back of 5 s is no wrap at all. Fourth:
    // 900000000 is already past the day stamp, so the drop to 1000 is not read as a new day.
    const Case cases[] = {
        {"time of day past midnight", dayStamp - 100000, 50000, 15000},
        {"hub stamp past 2^32", 0xFFFFFFFFu - 499999, 100000, 60000},
        {"late sample before the first", 5000000, 5000000 - 50000, -1},
        {"more than a day back", 900000000, 1000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own dataset, since the first sample fixes the time base. That sample
        // sits at time 0 and is not stored, so the count below speaks for the later one alone.
        TyufDataset ds;
        ds.recordJEPSample(sampleAt(1, c.first));
        ds.recordJEPSample(sampleAt(1, c.later));
        TyufTransponderData* t = ds.GetTransponderByAtenna(1);
        if (c.stored < 0) {
            EXPECT_EQ(t->SampleCount(), 0);
            EXPECT_EQ(ds.DurationInMS(), 0);
        } else {
            ASSERT_EQ(t->SampleCount(), 1);
            EXPECT_EQ(t->getSampleTime(0), c.stored);
            EXPECT_EQ(ds.DurationInMS(), c.stored);
        }
    }
}

TEST(LiveSamples, TimeShiftMovesEverySampleAndTheDuration)
{
    TyufDataset ds;
    for (std::uint32_t ms : {10000u, 11000u, 12000u})
        ds.recordJEPSample(sampleAt(1, ms * 10));
    TyufTransponderData* t = ds.GetTransponderByAtenna(1);
    ds.ChangeTimeStamp(0);
    EXPECT_EQ(ds.DurationInMS(), 2000);
    // The stored samples stand at 1000 and 2000, the one at 0 having been left out. Moving by -500
    // puts them at 500 and 1500, and the duration shrinks by the same amount.
    ds.ChangeTimeStamp(-500);
    EXPECT_EQ(ds.DurationInMS(), 1500);
    EXPECT_EQ(t->getSampleTime(0), 500);
    EXPECT_EQ(t->getLastSampleTime(), 1500);
}

// ---- live update and the recording switch ------------------------------------------------------------

TEST(LiveUpdate, RoundsExtendTheIndexAndTheLastPartsRestTimeGrowsWhileRecording)
{
    TyufDataset ds;
    ds.SetRecordingFlag(true);
    for (std::uint32_t ms = 0; ms <= 4000; ms += 40)
        ds.recordJEPSample(sampleAt(1, (100000 + ms) * 10));
    ds.updateLiveData();
    TyufTransponderData* t = ds.GetTransponderByAtenna(1);
    EXPECT_GT(t->LiveUpdateTimestamp(), 0) << "the live index followed the samples";

    TyufGame* g = ds.addGame(0, gameExercise, 1, "drill");
    g->AddPart("a", -1, 100, 500, true);
    g->AddPart("b", -1, 600, 1400, true);
    g->AddPart("c", -1, 1500, 2000, true);
    ASSERT_NE(ds.LastPart(), nullptr);
    EXPECT_EQ(ds.LastPart()->PartName(), "c");
    // Index 0 is the whole-game part, so index 2 is b. Its rest runs to the begin of c: 1500 -
    // 1400 = 100 ms. The last part has no successor, so its rest is measured up to the session's
    // duration instead.
    EXPECT_EQ(g->GetPartPtr(2)->RestTimeInMS(), 100);
    ds.updateLiveData();
    EXPECT_EQ(ds.LastPart()->RestTimeInMS(), 4000 - 2000);
    ds.recordJEPSample(sampleAt(1, (100000 + 4500) * 10));
    ds.updateLiveData();
    EXPECT_EQ(ds.LastPart()->RestTimeInMS(), 4500 - 2000);
    ds.SetRecordingFlag(false);
}

// Ten transponders (one of each stagger group) recorded in 20 ms batches, as the live server
// hands them over: the updater's paced rounds take the slots of at most one group per round,
// the round after a batch and the round between batches alike, and end where full rounds end.
TEST(LiveUpdate, PacedRoundsShareABatchOverTheRoundsBetweenBatchesAndEndWhereFullRoundsEnd)
{
    TyufDataset paced, full;
    paced.SetRecordingFlag(true);
    full.SetRecordingFlag(true);
    const auto record = [](TyufDataset& ds, std::uint32_t ms) {
        for (std::uint16_t antenna = 1; antenna <= 10; ++antenna)
            ds.recordJEPSample(sampleAt(antenna, (100000 + ms) * 10));
    };
    const auto computed = [](TyufDataset& ds) {
        std::vector<std::int32_t> v;
        for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i)
            v.push_back(ds.getTransponder(i)->LiveUpdateTimestamp());
        return v;
    };
    // Compares entry by entry, so both snapshots must list the transponders in the same order. It
    // counts how many moved forward in a round, not how far they moved.
    const auto advanced = [](const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after) {
        std::int32_t n = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            n += after[i] != before[i];
        return n;
    };
    std::int32_t mostPaced = 0, mostFull = 0, pacedAdvances = 0;
    for (std::uint32_t ms = 0; ms <= 6000; ms += 20) {
        record(paced, ms);
        record(full, ms);
        for (int round = 0; round < 2; ++round) { // the updater's two rounds of a batch
            // Snapshots are taken around each single round. Taken once per batch, they would hide
            // whether the two groups were done together or one after the other.
            const auto p0 = computed(paced), f0 = computed(full);
            paced.updatePacedLiveData(10);
            full.updateLiveData();
            const std::int32_t p = advanced(p0, computed(paced)), f = advanced(f0, computed(full));
            mostPaced = std::max(mostPaced, p);
            mostFull = std::max(mostFull, f);
            pacedAdvances += p;
        }
    }
    // Slots are 100 ms long and ten groups share them, so a new group falls due every 10 ms. A 20
    // ms batch covers two; the full round takes both, while the paced one leaves the second for
    // the following round.
    EXPECT_EQ(mostFull, 2) << "a batch of 20 ms makes two groups due at once";
    EXPECT_EQ(mostPaced, 1);
    // Six seconds hold about 60 slots for each of ten transponders, roughly 600 advances, so 400
    // leaves room for the start and the tail.
    EXPECT_GT(pacedAdvances, 400) << "every transponder took its slots";
    // The data stop: the paced rounds reach what the full rounds computed, slot for slot.
    paced.updatePacedLiveData(10);
    paced.updatePacedLiveData(10);
    EXPECT_EQ(computed(paced), computed(full));
    for (std::int32_t i = 0; i < full.getTransponderCount(); ++i) {
        TyufTransponderData* a = paced.getTransponder(i);
        TyufTransponderData* b = full.getTransponder(i);
        for (std::int32_t k = 0; k <= b->LiveUpdateTimestamp() / 100; ++k)
            ASSERT_EQ(a->Sample10HzConst(k).CumDistanceInMM.load(), b->Sample10HzConst(k).CumDistanceInMM.load())
                << "transponder " << i << " slot " << k;
    }
    paced.SetRecordingFlag(false);
    full.SetRecordingFlag(false);
}

TEST(LiveUpdate, OnATrackTheRoundsDetectTheLapsAsTheSamplesArrive)
{
    TyufDataset ds;
    finishMidStraightTrack(ds.Field());
    ds.SetRecordingFlag(true);
    // 8 m/s from 10 m after the finish line: the line is crossed near 47 s and 95 s.
    for (std::int32_t t = 0; t <= 100000; t += 20) {
        // Positions are in millimetres and t in milliseconds, so 8 per step of t is 8 m/s, with
        // 10000 for the 10 m head start.
        const RyufFieldPosition p = trackPoint(ds.Field(), 10000 + 8 * std::int64_t{t});
        RyufJEPSample s = sampleAt(7, (1000000 + static_cast<std::uint32_t>(t)) * 10);
        s.XinMM = p.XinMM;
        s.YinMM = p.YinMM;
        ds.recordJEPSample(s);
        if (t % 100 == 0)
            ds.updateLiveData();
    }
    // Two crossings enclose one complete lap. No separate lap calculation is asked for here, so
    // the count comes from the live rounds themselves.
    EXPECT_GE(ds.GetTransponderByAtenna(7)->getLapCount(), 1);
    ds.SetRecordingFlag(false);
}

TEST(LiveUpdate, StoppingARecordingNamesTheFileKeepsRecordedVideosAndRunsOnce)
{
    ConfigFolders folders;
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    // The recorder is declared after the dataset and is destroyed before it, so it has to be
    // unsubscribed at the end of the test or the dataset would keep a dangling listener.
    ds.subscribeToSignals(&rec);
    const double day = std::floor(DaysFromDateTime(QDateTime::currentDateTime()));
    // The floor above gives today's midnight, so this is 14:03. With 5400000 ms, or 90 minutes, of
    // recording, the end is 15:33, and the two times form the file name 1403-1533.
    ds.SetRecordingStartedAt(day + (14 * 60 + 3) / 1440.0);
    ds.SetTimestampDays(day + (14 * 3600 + 3 * 60 + 20) / 86400.0);
    ds.SetDurationInMS(5400000);
    TyufVideoStream* kept = ds.addVideoStream("cam 1", "", 0);
    kept->SetRecordingFile("rec1.mp4");
    ds.addVideoStream("cam 2", "", 0)->SetRecordingFile("missing.mp4");
    // An empty file is enough: the stop keeps a stream whose recording file exists in the folder
    // and removes the one whose file does not.
    QFile f(QDir(folders.dir.qpath()).filePath("rec1.mp4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    ds.SetRecording(true);
    ds.SetRecording(false);
    ds.SetRecording(false);
    EXPECT_TRUE(ds.Filename().endsWith("1403-1533.yuf")) << ds.Filename().toStdString();
    EXPECT_EQ(QFileInfo(ds.Filename()).dir(), QDir(folders.dir.qpath()));
    ASSERT_EQ(ds.getVideoStreamCount(), 1);
    EXPECT_EQ(ds.getVideoStream(0), kept);
    // The recording file becomes the stream's file, and its base name replaces the description cam
    // 1.
    EXPECT_EQ(kept->Filename(), "rec1.mp4");
    EXPECT_EQ(kept->Description(), "rec1");
    std::size_t stops = 0;
    for (const Notice& n : only(log, dtssChanged, itemRecording))
        stops += n.id == 0;
    EXPECT_EQ(stops, 1u);
    ds.unsubscribeToSignals(&rec);
}

TEST(LiveUpdate, ThePlayClockRunsTheLiveUpdateAtMostEveryHundredMillisecondsWhileRecording)
{
    TyufDataset ds;
    ds.Cadencer(1000);
    ds.Cadencer(1500);
    EXPECT_EQ(ds.IndexUpdateCount(), 0) << "not recording";
    ds.SetRecordingFlag(true);
    for (std::int64_t tick = 1500; tick <= 2000; tick += 10)
        ds.Cadencer(tick);
    // 1600 is exactly 100 ms after 1500 and does not count, so each update waits for the next
    // tick, 110 ms on. After 1940 the next would be 2050, past the end of the loop.
    EXPECT_EQ(ds.IndexUpdateCount(), 5) << "more than 100 ms apart: 1500, 1610, 1720, 1830, 1940";
    // The loop makes 51 calls, from 1500 to 2000 in steps of 10; the two calls made before
    // recording are not in the count.
    EXPECT_EQ(ds.Timer().Count(), 51);
    ds.SetRecordingFlag(false);
}
