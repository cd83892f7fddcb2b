#include "model/dataset/DatasetLock.h"

#include "model/core/LockRanks.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace yuf {

namespace {

// The dataset locks the calling thread holds shared, with their depth.
struct SharedHold {
    const TyufDatasetLock* lock;
    std::int32_t depth; // -1: a hold inside the thread's exclusive hold
    bool counted;       // counted by the lock-rank check
};
thread_local std::vector<SharedHold> tSharedHolds;

SharedHold* sharedHoldOf(const TyufDatasetLock* l)
{
    for (auto& h : tSharedHolds)
        if (h.lock == l)
            return &h;
    return nullptr;
}

} // namespace

bool TyufDatasetLock::held() const
{
    return heldExclusively() || sharedHoldOf(this) != nullptr;
}

void TyufDatasetLock::lock()
{
    if (heldExclusively()) {
        ++exclusiveDepth_;
        return;
    }
    if (sharedHoldOf(this))
        throw std::logic_error("A thread that reads a dataset under its lock cannot change it");
    const bool counted = TyufLockRanks::Enter(TyufLockRank::Dataset.Rank, TyufLockRank::Dataset.Name);
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    exclusiveDepth_ = 1;
    exclusiveCounted_ = counted;
}

void TyufDatasetLock::unlock()
{
    if (--exclusiveDepth_ > 0)
        return;
    const bool counted = exclusiveCounted_;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
    if (counted)
        TyufLockRanks::Leave(TyufLockRank::Dataset.Rank);
}

void TyufDatasetLock::lock_shared()
{
    if (heldExclusively()) {
        // Counted as a shared hold without touching the mutex (the thread owns it already).
        tSharedHolds.push_back({this, -1, false});
        return;
    }
    if (auto* h = sharedHoldOf(this); h && h->depth > 0) {
        ++h->depth;
        return;
    }
    const bool counted = TyufLockRanks::Enter(TyufLockRank::Dataset.Rank, TyufLockRank::Dataset.Name);
    mutex_.lock_shared();
    tSharedHolds.push_back({this, 1, counted});
}

void TyufDatasetLock::unlock_shared()
{
    // The innermost hold of this lock: a nested hold under the exclusive lock (depth -1) or the
    // thread's counted shared hold.
    auto it = std::find_if(tSharedHolds.rbegin(), tSharedHolds.rend(), [this](const SharedHold& h) { return h.lock == this; });
    if (it == tSharedHolds.rend())
        return;
    if (it->depth == -1) {
        tSharedHolds.erase(std::next(it).base());
        return;
    }
    if (--it->depth > 0)
        return;
    const bool counted = it->counted;
    tSharedHolds.erase(std::next(it).base());
    mutex_.unlock_shared();
    if (counted)
        TyufLockRanks::Leave(TyufLockRank::Dataset.Rank);
}

} // namespace yuf
