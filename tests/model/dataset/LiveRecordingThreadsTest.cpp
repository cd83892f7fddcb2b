// A live recording under its two threads: the main thread records 60 s of 25 Hz positions with
// heart rate and accelerometer for 100 transponders (made on first sight while the updater runs)
// and the scoreboard's readings, while the updater thread runs the live update every 10 ms, whose
// game clock makes the clock match, its periods and events. Run it in a ThreadSanitizer build as
// well (label threads).
#include "DatasetTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

constexpr int cTransponders = 100;
constexpr std::int32_t cSessionMS = 60000;
constexpr std::int32_t cStepMS = 40; // 25 Hz
constexpr std::uint32_t cFirstStamp = 400000000; // 0.1 ms

RyufJEPSample positionOf(int k, std::int32_t t, int n)
{
    RyufJEPSample s;
    s.AntennaID = static_cast<std::uint16_t>(1001 + k);
    s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(t) * 10;
    s.XinMM = 1000 * k + t / 10;
    s.YinMM = 500 * (k % 7);
    s.Quality = 20;
    s.SpeedMMS = 3000;
    if (n % 25 == 0) {
        s.TelemetryType = 252; // heart rate
        s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + (t / 1000) % 40));
    } else {
        s.TelemetryType = 124; // accelerometer
        s.SetAxes(static_cast<std::int8_t>(n % 50), 10, -10);
    }
    return s;
}

// The scoreboard (it sends a reading when something changes): 1200 s shown at 0 s, a home goal
// at 5 s, the clock runs from 5 s, stands from 20 s to 30 s and runs on.
void addReading(TyufTimeOnIce& clock, std::int32_t second)
{
    std::uint32_t shown = 0;
    if (second == 0 || second == 5)
        shown = 1200;
    else if (second > 5 && second <= 20)
        shown = 1200 - static_cast<std::uint32_t>(second - 5);
    else if (second >= 30)
        shown = 1185 - static_cast<std::uint32_t>(second - 29);
    else
        return;
    RyufClockSample r;
    r.SetValues(second * 1000, shown, 1, second >= 5 ? 1 : 0, 0, false);
    clock.AddRecord(r);
}

} // namespace

TEST(LiveRecordingThreads, MainThreadRecordsWhileTheUpdaterAndTheClockRun)
{
    TyufDataset ds;
    RyufPrepareRecording& prep = ds.PrepareRecording();
    for (int k = 0; k < cTransponders; ++k) {
        RyufPrepareTransponder p;
        p.TPid = k; // numbers 0..99: a hundred transponders fit the transponder sets
        p.Antenna1ID = static_cast<std::uint16_t>(1001 + k);
        p.AthleteName = QStringLiteral("Athlete %1").arg(k);
        prep.Transponders.push_back(p);
    }
    ds.TimeOnIce().SetPeriodDurationInSec(1200);
    ds.SetRecording(true);
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);

    UpdaterThread updater(ds);

    // Each second of session data waits (capped) until the updater has made a round since the
    // previous second, so both threads work on the dataset throughout.
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    bool hung = false;
    std::vector<int> counts(cTransponders, 0);
    for (std::int32_t t = 0; t < cSessionMS; ++t) {
        for (int k = 0; k < cTransponders; ++k)
            if (t >= k && (t - k) % cStepMS == 0)
                ds.recordJEPSample(positionOf(k, t, counts[static_cast<std::size_t>(k)]++));
        if (t % 1000 == 0) {
            addReading(ds.TimeOnIce(), t / 1000);
            QCoreApplication::processEvents();
            hung = hung || !updater.waitForARound(cap);
        }
    }
    updater.stop();
    ds.SetRecording(false);
    QCoreApplication::processEvents();
    ds.unsubscribeToSignals(&rec);

    EXPECT_FALSE(hung) << "the updater made no progress";
    ASSERT_EQ(ds.getTransponderCount(), cTransponders);
    EXPECT_EQ(ds.ExceptionCount(), 0);
    for (int k = 0; k < cTransponders; ++k) {
        TyufTransponderData* tp = ds.GetTransponderByAtenna(static_cast<std::uint16_t>(1001 + k));
        ASSERT_NE(tp, nullptr) << k;
        EXPECT_EQ(tp->TPid(), k);
        // Every sample after the session's first one is stored, in time order.
        const int expected = counts[static_cast<std::size_t>(k)] - (k == 0 ? 1 : 0);
        ASSERT_EQ(tp->SampleCount(), expected) << k;
        for (int i = 1; i < tp->SampleCount(); ++i)
            ASSERT_EQ(tp->getSampleTime(i) - tp->getSampleTime(i - 1), cStepMS) << k << " at " << i;
        EXPECT_GT(tp->HeartbeatCount(), 0) << k;
        EXPECT_GT(tp->AccelerometerCount(), 0) << k;
        EXPECT_GT(tp->LiveUpdateTimestamp(), 0) << k;
    }
    ASSERT_EQ(ds.getGameCount(), 1) << "the clock match";
    TyufGame* match = ds.getGamePtr(0);
    EXPECT_TRUE(match->ClockBasedGame());
    EXPECT_EQ(match->GetTeam(0)->MemberCount(), cTransponders);
    ASSERT_NE(match->GetPartByID(1), nullptr);
    EXPECT_EQ(match->GetPartByID(1)->EndTimeInMS(), 59000) << "ended with the recording at the last reading";
    int clockEvents = 0;
    for (std::int32_t i = 0; i < ds.GetEventCount(); ++i)
        clockEvents += ds.GetEvent(i)->EventSource() == eveClock;
    EXPECT_GE(clockEvents, 3) << "goal, stop and restart";
    EXPECT_EQ(only(log, dtssAdded, itemTransponder).size(), static_cast<std::size_t>(cTransponders));
    EXPECT_FALSE(only(log, dtssAdded, itemGame).empty()) << "queued notices of the clock were delivered";
}
