#pragma once
// Helpers of the dataset tests: a subscriber that records every notice it gets, transponders put
// straight into a dataset, and installing the session services for one test.

#include "model/dataset/Dataset.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace yuf::test {

struct Notice {
    TyufDatasetSignalType type = dtssNone;
    TNotifyObject* item = nullptr;
    TyufDatasetItemType kind = itemDataSet;
    std::int32_t id = 0;
    std::string who; // the subscriber's name

    bool operator==(const Notice&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Notice& n)
{
    return os << n.who << ":" << int(n.type) << "/" << int(n.kind) << "/" << n.id;
}

// Records every notice (in order) into a log that several recorders may share.
class NoticeRecorder : public IyufDatasetSignals {
public:
    NoticeRecorder(std::vector<Notice>& log, std::string name = "s") : log_(log), name_(std::move(name)) {}

    void datasetItemAdded(TNotifyObject* item, TyufDatasetItemType kind, std::int32_t id) override
    {
        add(dtssAdded, item, kind, id);
    }
    void datasetItemChanged(TNotifyObject* item, TyufDatasetItemType kind, std::int32_t id) override
    {
        add(dtssChanged, item, kind, id);
    }
    void datasetItemDeleting(TNotifyObject* item, TyufDatasetItemType kind, std::int32_t id) override
    {
        add(dtssDeleting, item, kind, id);
    }
    void datasetItemDeleted(TyufDatasetItemType kind, std::int32_t id) override { add(dtssDeleted, nullptr, kind, id); }
    void datasetItemsCleared(TyufDatasetItemType kind) override { add(dtssCleared, nullptr, kind, 0); }
    void datasetItemSelected(TNotifyObject* item, TyufDatasetItemType kind, std::int32_t id) override
    {
        add(dtssSelected, item, kind, id);
    }

    // Called on every notice before it is recorded.
    std::function<void(const Notice&)> onNotice;

private:
    void add(TyufDatasetSignalType t, TNotifyObject* item, TyufDatasetItemType kind, std::int32_t id)
    {
        Notice n{t, item, kind, id, name_};
        if (onNotice)
            onNotice(n);
        log_.push_back(n);
    }
    std::vector<Notice>& log_;
    std::string name_;
};

// The notices of one kind and type, in order.
inline std::vector<Notice> only(const std::vector<Notice>& log, TyufDatasetSignalType type, TyufDatasetItemType kind)
{
    std::vector<Notice> out;
    for (const auto& n : log)
        if (n.type == type && n.kind == kind)
            out.push_back(n);
    return out;
}

// A transponder of the dataset with the TPid and its first antenna, appended to the list.
inline TyufTransponderData* addTransponder(TyufDataset& ds, std::int32_t tpid, std::uint16_t antenna,
                                           const QString& name = QString())
{
    auto t = std::make_unique<TyufTransponderData>(&ds, false);
    t->SetTPid(tpid);
    t->SetAntenna1ID(antenna);
    if (!name.isEmpty())
        t->SetAthleteName(name);
    t->SetInitialized(true);
    return ds.AppendTransponder(std::move(t));
}

// The recorder's updater for the threads tests: the dataset's live update every 10 ms on a thread
// of its own until stopped (at the latest when the object goes).
class UpdaterThread {
public:
    explicit UpdaterThread(TyufDataset& ds)
        : thread_([this, &ds] {
              auto next = std::chrono::steady_clock::now();
              while (!stop_.load()) {
                  ds.updateLiveData();
                  ++rounds_;
                  next += std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~UpdaterThread() { stop(); }
    UpdaterThread(const UpdaterThread&) = delete;
    UpdaterThread& operator=(const UpdaterThread&) = delete;

    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Waits until the updater finished a round since the call; false once the deadline passed.
    bool waitForARound(std::chrono::steady_clock::time_point deadline) const
    {
        const std::int64_t seen = rounds_.load();
        while (rounds_.load() == seen)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        return true;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> rounds_{0};
    std::thread thread_;
};

// Installs session services for the lifetime of the object, then the null ones again.
class ServicesScope {
public:
    explicit ServicesScope(const TyufSessionServices& s) { SetSessionServices(s); }
    ~ServicesScope() { SetSessionServices({}); }
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;
};

} // namespace yuf::test
