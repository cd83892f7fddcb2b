// The session's times on their own: training times, the outside feeds' NTP times and the offset of
// the recorded video.
#include "model/dataset/SessionTimes.h"

#include "shared/db/Query.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

using namespace yuf;

namespace {

double now()
{
    return DaysFromDateTime(QDateTime::currentDateTime());
}

double todayAt(int h, int m, int s)
{
    return std::floor(now()) + (h * 3600 + m * 60 + s) / 86400.0;
}

} // namespace

TEST(SessionTimes, TrainingTimesRoundToFiveMinutesAndTheEndFollowsTheBeginsShift)
{
    TyufSessionTimes times(nullptr, now());
    const double day = std::floor(times.TimestampDays());
    times.SetBeginTraining(todayAt(10, 2, 31));
    EXPECT_NEAR((times.BeginTraining() - day) * 86400.0, 10 * 3600 + 5 * 60, 1e-3);
    EXPECT_EQ(times.BeginTrainingRoundingDif(), 149000);
    times.SetEndTraining(todayAt(11, 32, 31));
    EXPECT_NEAR((times.EndTraining() - day) * 86400.0, 11 * 3600 + 35 * 60, 1e-3);

    // Halves go to the even step: 10:02:30 lies halfway between 10:00 and 10:05.
    times.SetBeginTraining(todayAt(10, 2, 30));
    EXPECT_NEAR((times.BeginTraining() - day) * 86400.0, 10 * 3600, 1e-3);
}

TEST(SessionTimes, NtpTimestampTakesTheSumIn32Bits)
{
    TyufSessionTimes times(nullptr, now());
    EXPECT_EQ(times.SynchronisationNTPTimestamp(), times.TimestampDays());
    times.SetSynchronisation(1000, 45000.5);
    times.SetFirstSampleTick(0xFFFFFF00u); // measurement clock close to its wrap
    // 0xFFFFFF00 + 0x200 wraps to 256; minus 1000 gives -744 ms.
    EXPECT_DOUBLE_EQ(times.NTPTimestamp(0x200), 45000.5 + (-744) / 86400000.0);
    times.SetFirstSampleTick(500);
    EXPECT_DOUBLE_EQ(times.NTPTimestamp(1500), 45000.5 + 1000 / 86400000.0);
}

TEST(SessionTimes, RecordingVideoOffsetIsTheLaterFirstSample)
{
    TyufSessionTimes times(nullptr, now());
    times.SetRecordingStartedAt(45000.0);
    times.SetTimestampDays(45000.0 + 2500 / 86400000.0);
    EXPECT_EQ(times.GetRecordingVideoOffset(), 2500);
    times.SetTimestampDays(44999.0);
    EXPECT_EQ(times.GetRecordingVideoOffset(), 0);
}
