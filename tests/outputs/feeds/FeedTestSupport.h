#pragma once
// Helpers of the feed tests: a recording dataset with transponders on known paths, a log that
// notes the thread each line arrived on, and a feed of the common frame that keeps its batches.

#include "model/dataset/DatasetTestSupport.h"
#include "model/support/TransponderTracks.h"
#include "outputs/feeds/SampleSetFeed.h"
#include "shared/config/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace yuf::test {

// 1 May 2024 13:45:00.000 as a date-time.
inline constexpr double cSyncDay = 45413.0 + (13 * 3600 + 45 * 60) / 86400.0;

// A dataset that records, with `transponders` transponders (TP ids 1.., antennas 101..) walking
// along X from (k, -k) m at 1 m/s, samples every 100 ms up to `sampleUntil`, and the given duration.
inline std::unique_ptr<TyufDataset> recordingDataset(int transponders, std::int32_t durationMS,
                                                     std::int32_t sampleUntil = -1)
{
    auto ds = std::make_unique<TyufDataset>();
    ds->SetSynchronisation(0, cSyncDay);
    for (int k = 0; k < transponders; ++k) {
        TyufTransponderData* tp = addTransponder(*ds, k + 1, static_cast<std::uint16_t>(101 + k),
                                                 QStringLiteral("Athlete %1").arg(k + 1));
        tp->SetVestID(QStringLiteral("V%1").arg(k + 1));
        trackTransponder(*tp, 0, sampleUntil < 0 ? durationMS : sampleUntil, [k](std::int32_t t) {
            return std::pair{1000 * k + t, -1000 * k};
        });
    }
    ds->SetDurationInMS(durationMS);
    ds->SetRecordingFlag(true);
    return ds;
}

// The log lines of a feed, with whether every one arrived on the main thread.
class FeedLog {
public:
    TyufLogMessageEvent handler()
    {
        return [this](const QString& line) {
            std::lock_guard<std::mutex> g(lock_);
            lines_.push_back(line);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offMain_ = true;
        };
    }
    std::vector<QString> lines() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }
    int count(const QString& prefix) const
    {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const QString& l) { return l.startsWith(prefix); }));
    }
    bool waitFor(const QString& prefix, int n = 1, int timeoutMs = 10000) const
    {
        return waitUntil([&] { return count(prefix) >= n; }, timeoutMs);
    }
    bool allOnMainThread() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return !offMain_;
    }
    std::string text() const
    {
        std::string out;
        for (const QString& l : lines())
            out += l.toStdString() + "\n";
        return out;
    }

private:
    mutable std::mutex lock_;
    std::vector<QString> lines_;
    bool offMain_ = false;
};

// A feed of the common frame whose destination keeps the batches; a delivery can be made to fail.
class CapturingFeed final : public TyufSampleSetFeed {
public:
    CapturingFeed(TyufDataset* ds, TyufFeedCadence cadence, bool idAsVest = false)
        : TyufSampleSetFeed(ds, QStringLiteral("CapturingFeed"), cadence, idAsVest)
    {
    }
    ~CapturingFeed() override { Stop(); }

    struct Batch {
        std::int32_t number;
        QStringList lines;
    };
    std::vector<Batch> batches() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return batches_;
    }
    std::size_t batchCount() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return batches_.size();
    }
    std::atomic<int> failingDeliveries{0};

protected:
    void DeliverBatch(const QStringList& lines, std::int32_t number) override
    {
        if (failingDeliveries.load() > 0) {
            --failingDeliveries;
            throw std::runtime_error("the share went away");
        }
        std::lock_guard<std::mutex> g(lock_);
        batches_.push_back({number, lines});
    }

private:
    mutable std::mutex lock_;
    std::vector<Batch> batches_;
};

inline bool waitForWakeUps(const TyufLiveFeedThread& feed, std::int64_t n)
{
    const std::int64_t target = feed.WakeUps() + n;
    return waitUntil([&] { return feed.WakeUps() >= target; }, 10000);
}

// The "timestamp" of every sample set in a batch text (which must be a JSON array).
inline std::vector<std::int64_t> timestampsOf(const QString& batchText)
{
    std::vector<std::int64_t> out;
    const nlohmann::json j = nlohmann::json::parse(batchText.toStdString());
    for (const auto& set : j)
        out.push_back(set.at("timestamp").get<std::int64_t>());
    return out;
}

} // namespace yuf::test
