/*
 * Steps a feed through recorded time and turns each step into lines of JSON text. Execute holds
 * the current time, the counters and the open batch as locals, and on each wake-up runSteps moves
 * them forward. AddTimeStamp appends one set to the batch, which starts as a lone "[" and fills
 * across wake-ups until the time reaches the next period boundary. runSteps then adds "]" and
 * calls DeliverBatch, which a derived feed implements; BatchText and PostBatch are there to help
 * it join, send and log.
 */
#include "outputs/feeds/SampleSetFeed.h"

#include "shared/types/MathSupport.h"
#include "shared/util/DateTime.h"
#include "shared/util/JSONUtils.h"

#include <cmath>
#include <exception>

namespace yuf {

namespace {

// Also used inside an item's text, so one element of a batch's string list can span many lines of
// output.
const QString cCRLF = QStringLiteral("\r\n");

QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

QString rounded(double v) { return QString::number(RoundClamped<std::int64_t>(v)); }

} // namespace

// BatchPeriodMS is a divisor in runSteps, so a cadence must not carry 0 there; a StepMS of 0 is
// valid and selects the 33/34 ms pattern.
TyufSampleSetFeed::TyufSampleSetFeed(TyufDataset* aDataSet, const QString& aClassName, TyufFeedCadence aCadence,
                                     bool anIdAsVest)
    : TyufLiveFeedThread(aDataSet, aClassName), FCadence(aCadence), FIdAsVest(anIdAsVest)
{
}

QString TyufSampleSetFeed::NTPText(double aDateTime)
{
    const DateTimeParts p = DecodeDateTime(aDateTime);
    return QString::number(p.year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + two(p.month) +
           QLatin1Char('-') + two(p.day) + QLatin1Char('T') + two(p.hour) + QLatin1Char(':') + two(p.minute) +
           QLatin1Char(':') + two(p.second) + QLatin1Char('.') +
           QString::number(p.msec).rightJustified(3, QLatin1Char('0'));
}

QString TyufSampleSetFeed::FixedText(double aValue, int aDigits, int aPrecision)
{
    // JSON has no notation for NaN or infinity, and the logarithm below needs a finite value.
    if (!std::isfinite(aValue))
        aValue = 0;
    const double magnitude = std::fabs(aValue);
    // From here on the whole digits alone exceed the precision. One digit before the point plus
    // aPrecision - 1 after it keeps the count: 123456789 with precision 8 gives 1.2345679E+08.
    if (magnitude >= std::pow(10.0, aPrecision))
        return QString::number(aValue, 'E', aPrecision - 1);
    // Values below 1 count as one whole digit, the leading 0; this also keeps zero away from
    // log10.
    const int wholeDigits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    // Whole digits use up the precision first and decimals get the rest. 1234567.891 with 3 digits
    // and precision 8 has 7 whole digits, so 1 decimal is left and the text is 1234567.9.
    const int decimals = std::max(0, std::min(aDigits, aPrecision - wholeDigits));
    QString text = QString::number(aValue, 'f', decimals);
    // Zeros restore the requested width, so 1234567.9 becomes 1234567.900. With no decimals left
    // the text has no point yet, so one is added first.
    if (decimals < aDigits)
        text += (decimals == 0 ? QStringLiteral(".") : QString()) + QString(aDigits - decimals, QLatin1Char('0'));
    // The 2 stands for the minus sign and the point: if all other characters are zeros, the value
    // was rounded to zero. -0.0004 with 3 decimals gives 6 characters, 4 of them zeros.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) + 2 == text.size())
        text.remove(0, 1); // -0.000
    return text;
}

QString TyufSampleSetFeed::BatchText(const QStringList& aLines)
{
    return aLines.join(cCRLF);
}

void TyufSampleSetFeed::AddTimeStamp(std::int32_t aTimeStamp, std::int32_t aLastTimeStamp, QStringList& sl)
{
    TyufDataset* ds = FDataset;
    if (!ds)
        return;
    QStringList set;
    // Decides whether a set already precedes this one. The opening "[" is one element and a set
    // adds at least five (three head lines, two closing ones), so 6 is the smallest size with a
    // set in it. Changing the number of elements per set means changing this limit.
    if (sl.size() >= 6)
        set << QStringLiteral(",");
    set << QStringLiteral("{ \"timestamp\": ") + QString::number(aTimeStamp) + QLatin1Char(',');
    set << QStringLiteral("  \"NTP\": \"") + NTPText(ds->NTPTimestamp(aTimeStamp)) + QStringLiteral("\",");
    set << QStringLiteral("  \"items\": [");
    {
        // Held over the count and the whole loop, so the indexes and the transponder pointers are
        // used under the same guard that covered the count; it is released before the batch is
        // touched.
        TyufDatasetReadGuard guard = ds->ReadGuard();
        const std::int32_t count = ds->getTransponderCount();
        for (std::int32_t i = 0; i < count; ++i) {
            TyufTransponderData* tp = ds->getTransponder(i);
            if (!tp)
                continue;
            // The third argument is the time since the previous set: 0 for the first one, then 33
            // or 34 ms with the default cadence.
            const RyufdbPositionFields f =
                tp->CalcLiveSnapshot(0, aTimeStamp, aTimeStamp - aLastTimeStamp, false, true, aTimeStamp, nullptr,
                                     true); // the window's maxima are not sent
            const QString id = FIdAsVest ? JSONQuotedText(f.FVestID) : QString::number(f.FTpID);
            const std::pair<const char*, QString> members[] = {
                {"x", FixedText(f.Fx_pos, 3)},
                {"y", FixedText(f.Fy_pos, 3)},
                {"z", FixedText(f.Fz_pos, 3)},
                {"id", id},
                {"name", JSONQuotedText(f.FAthleteName)},
                {"teamnr", QString::number(f.FTeamID)},
                {"playerrole", QString::number(f.FPlayerRole)},
                {"heartbeat", FixedText(f.FHeartbeat, 2)},
                {"speed", FixedText(f.FSpeed, 2)},
                {"acceleration", FixedText(f.FAcceleration, 2)},
                {"distance", rounded(f.FDistanceInM)},
                {"hid", rounded(f.FHIDinM)},
                {"nr_actions", QString::number(f.FSprints)},
                {"nr_accel", QString::number(f.FAccelerations)},
                {"nr_decel", QString::number(f.FDecelerations)},
                {"speed_index", rounded(f.FSpeedIndex)},
                {"accel_index", rounded(f.FAccelIndex)},
                {"decel_index", rounded(f.FDecelIndex)},
                {"heartrate_index", rounded(f.FHRIndex)},
                {"fatigue_index", QString::number(f.FFatigueIndex)},
                {"fitness_percentage", QString::number(f.FFitnessIndex)},
                {"exertion_percentage", QString::number(f.FExertionIndex)},
            };
            QString entry = QStringLiteral("    {");
            const std::size_t n = std::size(members);
            for (std::size_t m = 0; m < n; ++m) {
                entry += cCRLF + QStringLiteral("      \"") + QLatin1String(members[m].first) + QStringLiteral("\": ") +
                         members[m].second;
                if (m + 1 < n)
                    entry += QStringLiteral(", ");
            }
            entry += cCRLF + QStringLiteral("    }");
            if (i + 1 < count)
                entry += QStringLiteral(", ");
            set << entry;
        }
    }
    set << QStringLiteral("  ]") << QStringLiteral("}");
    sl << set;
}

void TyufSampleSetFeed::Execute()
{
    if (!FDataset)
        return;
    // runSteps takes no step while this flag is false, so it is given the recording state before
    // the first wake-up.
    FContinueWriting.store(FDataset->Recording());
    // The step lambda captures these by reference, so the position in the data and a half-filled
    // batch carry over from one wake-up to the next.
    std::int32_t current = 0, previous = 0, stepCounter = 0, batchCounter = 0;
    QStringList batch{QStringLiteral("[")};
    RunLoop(cWakeIntervalMS, [this] { Starting(); }, [&] {
        if (BeforeSteps(current))
            runSteps(current, previous, stepCounter, batchCounter, batch);
    });
}

// The batch 0 line and anAfterFirst follow the first attempt whether or not it succeeded; an error
// text is logged after them. If aSend throws, nothing is logged here and the exception goes to the
// caller.
void TyufSampleSetFeed::PostBatch(std::int32_t aBatchNumber, const QString& anAddress,
                                  const RyufPostLogTexts& aTexts,
                                  const std::function<void(QString&, TyufHttpCall&)>& aSend,
                                  const std::function<void()>& anAfterFirst)
{
    QString error;
    TyufHttpCall call;
    call.Cancel = &TerminatedFlag();
    aSend(error, call);
    if (aBatchNumber == 0) {
        LogMessage(aTexts.FirstPost + anAddress);
        if (anAfterFirst)
            anAfterFirst();
    }
    if (!error.isEmpty())
        LogMessage(aTexts.Error + error);
    LogReplyStatus(aTexts.Status, call.Status);
}

void TyufSampleSetFeed::runSteps(std::int32_t& current, std::int32_t& previous, std::int32_t& stepCounter,
                                 std::int32_t& batchCounter, QStringList& batch)
{
    // The duration is read anew for each step, as are the two stop flags, so a long catch-up can
    // be ended between sets. With 2100 ms recorded and the default cadence, sets are built for 0,
    // 33 and 66; 100 is not below 2100 - 2000 and waits.
    while (current < FDataset->DurationInMS() - cDelayMS && FContinueWriting.load() && !Terminated()) {
        try {
            AddTimeStamp(current, previous, batch);
        } catch (const std::exception& e) {
            LogExecuteFailure(QString::fromUtf8(e.what()));
            break;
        }
        // Reached only after the set was added. The break above leaves both times unchanged, which
        // is what makes the retry use the same ones.
        previous = current;
        if (FCadence.StepMS > 0) {
            current += FCadence.StepMS;
        } else {
            ++stepCounter;
            // Each third step is the longer one, so three steps make exactly 100 ms and thirty
            // make 1000 ms, with no drift.
            current += stepCounter % 3 == 0 ? 34 : 33;
        }
        // current is already the time of the next set, so a set lying exactly on a boundary opens
        // the new batch. With a 1000 ms period, batch 0 holds the times 0 to 966 and is closed
        // when current becomes 1000.
        if (batchCounter < current / FCadence.BatchPeriodMS) {
            batch << QStringLiteral("]");
            try {
                DeliverBatch(batch, batchCounter);
            } catch (const std::exception& e) {
                LogExecuteFailure(QString::fromUtf8(e.what()));
            }
            // Outside the try block, so a failed delivery also moves on to a new number and a new
            // "["; otherwise later sets would be appended behind the "]".
            ++batchCounter;
            batch = QStringList{QStringLiteral("[")};
        }
    }
}

} // namespace yuf
