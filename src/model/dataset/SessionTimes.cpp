// The times of a session dataset: session time 0, the measurement clock, the duration, the outside
// feeds' synchronisation pair, the training times, and the conversions between them.
#include "model/dataset/SessionTimes.h"

#include "model/seams/DatasetNotices.h"
#include "shared/db/Query.h"
#include "shared/types/MathSupport.h"

#include <cmath>
#include <mutex>

namespace yuf {

namespace {

// Date-times count days, so a difference times this gives ms. It is a double to keep divisions by
// it from truncating.
constexpr double cMSPerDay = 86400000.0;
// A stamp this far before the first sample has wrapped (or is a late one that cannot be placed).
constexpr std::int64_t cWrapMarginMS = 10000;
// The 0.1 ms stamp's range.
constexpr std::int64_t cStampRange = std::int64_t{1} << 32;

} // namespace

// Floor rounds down below zero too, so the result stays at or above 0: -1.25 gives 0.75, not
// -0.25.
double TimeOfDayPart(double aDateTime)
{
    return aDateTime - std::floor(aDateTime);
}

TyufSessionTimes::TyufSessionTimes(IyufDatasetNotices* aNotices, double aNow)
    : FNotices(aNotices), FTimestamp(aNow), FRecordingStartedAt(aNow), FSynchronisationNTPTimestamp(aNow)
{
}

void TyufSessionTimes::reportChange()
{
    if (FNotices)
        FNotices->SetChanged(true);
}

// ---- session time 0 ------------------------------------------------------------------------------

void TyufSessionTimes::SetTimestamp(double aDateTime)
{
    // Storing an equal value is not a change and leaves the dataset unmarked. SetTimestampDays
    // skips the report altogether.
    if (aDateTime != FTimestamp) {
        FTimestamp = aDateTime;
        reportChange();
    }
}

QDateTime TyufSessionTimes::Timestamp() const
{
    return DateTimeFromDays(FTimestamp);
}

// Tries the plain difference first, then a midnight wrap, then a wrap of the 32-bit stamp, and
// falls back to the plain difference.
std::int64_t TyufSessionTimes::SessionTimeOfStamp(std::uint32_t aStamp) const
{
    const std::int64_t first = FirstSampleTick();
    const std::int64_t t = aStamp / 10;
    // Taken in 64 bits, so a stamp before the first sample gives a true negative number. Down to
    // -10000 it counts as merely early and is returned as it is.
    const std::int64_t d = t - first;
    if (d >= -cWrapMarginMS)
        return d;
    const std::int64_t dayMS = static_cast<std::int64_t>(cMSPerDay);
    // With the first sample at 86390000 ms and a stamp of 50000 (5000 ms), this gives 5000 +
    // 86400000 - 86390000 = 15000. It applies only when the first sample can itself be a time of
    // day, below 86400000.
    const std::int64_t overMidnight = t + dayMS - first;
    if (first < dayMS && overMidnight >= 0 && overMidnight < dayMS)
        return overMidnight;
    // The range is added before dividing because 2^32 is no multiple of 10. With the first sample
    // at 429490000 ms, stamp 100000 becomes 429506729 ms, which is session time 16729.
    const std::int64_t overWrap = (std::int64_t{aStamp} + cStampRange) / 10 - first;
    if (overWrap >= 0 && overWrap < dayMS)
        return overWrap;
    return d;
}

// ---- synchronisation pair and GameOn id ------------------------------------------------------------

void TyufSessionTimes::SetSynchronisation(std::int32_t aJEPTimestamp, double aNTPTimestamp)
{
    // Both halves change under one lock, so NTPTimestamp, which copies both under one lock, never
    // mixes two pairs. Two separate getter calls can.
    std::lock_guard l(FSyncLock);
    FSynchronisationJEPTimestamp = aJEPTimestamp;
    FSynchronisationNTPTimestamp = aNTPTimestamp;
}

std::int32_t TyufSessionTimes::SynchronisationJEPTimestamp() const
{
    std::lock_guard l(FSyncLock);
    return FSynchronisationJEPTimestamp;
}

double TyufSessionTimes::SynchronisationNTPTimestamp() const
{
    std::lock_guard l(FSyncLock);
    return FSynchronisationNTPTimestamp;
}

QString TyufSessionTimes::GameOnGUID() const
{
    std::lock_guard l(FSyncLock);
    return FGameOnGUID;
}

void TyufSessionTimes::SetGameOnGUID(const QString& v)
{
    std::lock_guard l(FSyncLock);
    FGameOnGUID = v;
}

// ---- conversions -----------------------------------------------------------------------------------

double TyufSessionTimes::NTPTimestamp(std::int32_t aTimeInMS) const
{
    std::int32_t syncJEP = 0;
    double syncNTP = 0;
    {
        std::lock_guard l(FSyncLock);
        syncJEP = FSynchronisationJEPTimestamp;
        syncNTP = FSynchronisationNTPTimestamp;
    }
    // The sum is taken in 32-bit integer arithmetic.
    const std::uint32_t sum =
        FirstSampleTick() + static_cast<std::uint32_t>(aTimeInMS) - static_cast<std::uint32_t>(syncJEP);
    // Reading the sum as signed makes times before the pair negative: first sample 1000, time 0
    // and pair 3000 give -2000, two seconds before the NTP time.
    return syncNTP + static_cast<std::int32_t>(sum) / cMSPerDay;
}

std::int32_t TyufSessionTimes::GetRecordingVideoOffset() const
{
    if (FTimestamp > FRecordingStartedAt)
        return RoundInt32((FTimestamp - FRecordingStartedAt) * cMSPerDay);
    return 0;
}

std::int32_t TyufSessionTimes::SessionTimeOf(double aDateTime) const
{
    return RoundInt32((aDateTime - FTimestamp) * cMSPerDay);
}

QString TyufSessionTimes::RecordingFileName() const
{
    // The start part is 13 characters long, the length of the prefix FindMatchingVideoFiles
    // compares. The end is session time 0 plus the duration, so the duration must be final before
    // the name is taken.
    return DateTimeFromDays(FRecordingStartedAt).toString(QStringLiteral("yyyyMMdd hhmm")) + QLatin1Char('-') +
           DateTimeFromDays(FTimestamp + DurationInMS() / cMSPerDay).toString(QStringLiteral("hhmm")) +
           QStringLiteral(".yuf");
}

// ---- training times --------------------------------------------------------------------------------

void TyufSessionTimes::SetBeginTraining(double v)
{
    // A day has 288 steps of 5 minutes. 09:02 is step 108.4 and becomes 108, which is 09:00.
    const double rounded = static_cast<double>(Round(v * 288)) / 288;
    if (rounded != FBeginTraining) {
        FBeginTraining = rounded;
        reportChange();
    }
    // Kept outside the test, since another time can round to the same step with a different shift:
    // 09:02 gives -120000 ms and 09:01 gives -60000, both at 09:00.
    FBeginTrainingRoundingDif = RoundInt32(rounded * cMSPerDay - v * cMSPerDay);
}

void TyufSessionTimes::SetEndTraining(double v)
{
    // The begin must be set first, as its shift is applied before rounding. After a begin of
    // 09:02, an end of 10:04 moves to 10:02 and rounds to 10:00; unshifted it would become 10:05.
    const double rounded = static_cast<double>(Round((v + FBeginTrainingRoundingDif / cMSPerDay) * 288)) / 288;
    if (rounded != FEndTraining) {
        FEndTraining = rounded;
        reportChange();
    }
}

} // namespace yuf
