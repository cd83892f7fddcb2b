#include "model/seams/DatasetStatistics.h"

#include <algorithm>
#include <utility>

namespace yuf {

namespace {

std::atomic<std::uint64_t> gNextStatisticsId{1};

// The slots this thread owns, by statistics instance id (entries of freed instances stay, their
// ids are never handed out again). tSlotsAlive tells whether this thread's list exists: a thread's
// own objects end before objects of static storage duration do, so a statistics object that
// outlives them (a program-wide dataset) must leave the list alone.
thread_local bool tSlotsAlive = false;
struct SlotList {
    SlotList() { tSlotsAlive = true; }
    ~SlotList() { tSlotsAlive = false; }
    std::vector<std::pair<std::uint64_t, void*>> entries;
};
thread_local SlotList tSlots;

} // namespace

thread_local TyufDatasetStatistics::Last TyufDatasetStatistics::tLast;

TyufDatasetStatistics::TyufDatasetStatistics() : FId(gNextStatisticsId.fetch_add(1, std::memory_order_relaxed)) {}

TyufDatasetStatistics::~TyufDatasetStatistics()
{
    if (tLast.Owner == FId)
        tLast = {};
    if (tSlotsAlive)
        std::erase_if(tSlots.entries, [this](const auto& e) { return e.first == FId; });
}

TyufDatasetStatistics::Slot& TyufDatasetStatistics::findSlot()
{
    Slot* s = nullptr;
    const auto it = std::find_if(tSlots.entries.begin(), tSlots.entries.end(),
                                 [this](const auto& e) { return e.first == FId; });
    if (it != tSlots.entries.end()) {
        s = static_cast<Slot*>(it->second);
    } else {
        auto owned = std::make_unique<Slot>();
        s = owned.get();
        {
            std::lock_guard<TyufRankedMutex> lock(FSlotsLock);
            FSlots.push_back(std::move(owned));
        }
        tSlots.entries.emplace_back(FId, s);
    }
    tLast = {FId, s};
    return *s;
}

std::int64_t TyufDatasetStatistics::sum(std::atomic<std::int64_t> Slot::*counter) const
{
    std::lock_guard<TyufRankedMutex> lock(FSlotsLock);
    std::int64_t total = 0;
    for (const auto& s : FSlots)
        total += ((*s).*counter).load(std::memory_order_relaxed);
    return total;
}

double TyufDatasetStatistics::CacheHitRate() const
{
    const std::int64_t requests = CacheRequests();
    return requests > 0 ? static_cast<double>(CacheHits()) / static_cast<double>(requests) : 0.0;
}

void TyufDatasetStatistics::ResetCache()
{
    std::lock_guard<TyufRankedMutex> lock(FSlotsLock);
    for (const auto& s : FSlots) {
        s->Hits.store(0, std::memory_order_relaxed);
        s->Requests.store(0, std::memory_order_relaxed);
    }
}

void TyufDatasetStatistics::ResetGaussian()
{
    std::lock_guard<TyufRankedMutex> lock(FSlotsLock);
    for (const auto& s : FSlots) {
        s->GaussianCalculations.store(0, std::memory_order_relaxed);
        s->GaussianUsedSamples.store(0, std::memory_order_relaxed);
    }
}

} // namespace yuf
