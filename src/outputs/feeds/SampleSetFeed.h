#pragma once
// The common frame of the feeds that post sample sets of a recording (GameOn, Nokia, Qualogy,
// the cloud message queue): the thread wakes every 40 ms and steps through the recorded data in
// fixed steps, staying 2000 ms behind its end, turns each step into a sample set (the time, its
// synchronised date-time and one item of live figures per transponder) and hands each batch of
// sample sets to the feed's destination as a JSON array.
//
// - Every wake-up catches up on every step that has become due (a burst after a stall).
// - A sample set is built whole before it enters the batch: a failure while it is built leaves
//   nothing of it behind, is logged once per distinct message and is tried again at the next
//   wake-up with the same times.
// - A batch whose delivery fails (a file that cannot be written) is logged once and dropped; the
//   next batch starts afresh.
// - The figures come from each transponder's private snapshot, never from its shared live row.

#include "outputs/feeds/FeedThread.h"
#include "outputs/feeds/HttpJson.h"

#include <QStringList>

#include <cstdint>

namespace yuf {

// How a feed steps through the data.
struct TyufFeedCadence {
    // 0: steps of 33, 33, 34 ms in turn (30 sample sets per second); else this step in ms.
    std::int32_t StepMS = 0;
    // A batch is closed whenever the time passes a multiple of this.
    std::int32_t BatchPeriodMS = 1000;
};

class TyufSampleSetFeed : public TyufLiveFeedThread {
public:
    static constexpr std::int32_t cWakeIntervalMS = 40;
    static constexpr std::int32_t cDelayMS = 2000;

    // Items name transponders by their TP id, or (idAsVest) by their vest id as a text.
    TyufSampleSetFeed(TyufDataset* aDataSet, const QString& aClassName, TyufFeedCadence aCadence, bool anIdAsVest);

    // Appends one sample set for dataset time aTimeStamp (ms) to the batch; aLastTimeStamp is the
    // time of the previous set (0 for the first). Raises when the figures cannot be computed; the
    // batch is then unchanged.
    void AddTimeStamp(std::int32_t aTimeStamp, std::int32_t aLastTimeStamp, QStringList& sl);

    // The date-time as 2024-05-01T13:45:07.089 (local time of the synchronised clock).
    static QString NTPText(double aDateTime);
    // Fixed point with the decimals, rounded to at most aPrecision significant digits (exponent
    // form from 10^aPrecision on); a value that is not finite is written as 0.
    static QString FixedText(double aValue, int aDigits, int aPrecision = 8);

protected:
    void Execute() override;
    // At the start of Execute, before the loop.
    virtual void Starting() {}
    // After each wake-up's recording check: false skips the rest of this wake-up.
    virtual bool BeforeSteps(std::int32_t aCurrentTime)
    {
        (void)aCurrentTime;
        return true;
    }
    // Hands one closed batch on (its lines, "[" ... "]"); may raise.
    virtual void DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber) = 0;

    // The batch's lines joined by CR LF.
    static QString BatchText(const QStringList& aLines);

    // What a feed logs about its POSTs: each text is followed by the address (after batch 0), the
    // error text (a failed POST), or "HTTP status <n>" (the first reply with each error status).
    struct RyufPostLogTexts {
        QString FirstPost;
        QString Error;
        QString Status;
    };
    // Sends one batch with aSend (which fills the error text and the call; the call can be cancelled
    // by stopping the feed) and logs the outcome; anAfterFirst runs after batch 0's line.
    void PostBatch(std::int32_t aBatchNumber, const QString& anAddress, const RyufPostLogTexts& aTexts,
                   const std::function<void(QString& error, TyufHttpCall& call)>& aSend,
                   const std::function<void()>& anAfterFirst = {});

private:
    // The steps that are due (the inner loop of one wake-up).
    void runSteps(std::int32_t& current, std::int32_t& previous, std::int32_t& stepCounter,
                  std::int32_t& batchCounter, QStringList& batch);

    const TyufFeedCadence FCadence;
    const bool FIdAsVest;
};

} // namespace yuf
