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

bool enterRank()
{
    const bool counted = TyufLockRanks::Enter(TyufLockRank::Dataset.Rank, TyufLockRank::Dataset.Name);
    if (counted)
        TyufLockRanks::EnterWaitSensitive(TyufLockRank::Dataset.Name);
    return counted;
}

void leaveRank(bool counted)
{
    if (!counted)
        return;
    TyufLockRanks::LeaveWaitSensitive();
    TyufLockRanks::Leave(TyufLockRank::Dataset.Rank);
}

} // namespace

bool TyufDatasetLock::held() const
{
    return heldExclusively() || sharedHoldOf(this) != nullptr;
}

std::int32_t TyufDatasetLock::WaitingWriters() const
{
    std::lock_guard<std::mutex> guard(state_);
    return waitingWriters_;
}

std::int32_t TyufDatasetLock::WaitingReaders() const
{
    std::lock_guard<std::mutex> guard(state_);
    return waitingReaders_;
}

void TyufDatasetLock::lock()
{
    if (heldExclusively()) {
        ++exclusiveDepth_;
        return;
    }
    if (sharedHoldOf(this))
        throw std::logic_error("A thread that reads a dataset under its lock cannot change it");
    const bool counted = enterRank();
    {
        std::unique_lock<std::mutex> guard(state_);
        ++waitingWriters_;
        writersCv_.wait(guard, [this] { return !writerActive_ && readers_ == 0 && admitted_ == 0; });
        --waitingWriters_;
        writerActive_ = true;
    }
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
    bool wakeReaders = false;
    bool wakeWriter = false;
    {
        std::lock_guard<std::mutex> guard(state_);
        writerActive_ = false;
        ++writerTurns_;
        // Every reader waiting now goes before the next writer.
        admitted_ = waitingReaders_;
        wakeReaders = admitted_ > 0;
        wakeWriter = !wakeReaders && waitingWriters_ > 0;
    }
    if (wakeReaders)
        readersCv_.notify_all();
    else if (wakeWriter)
        writersCv_.notify_one();
    leaveRank(counted);
}

void TyufDatasetLock::enterShared(bool counted)
{
    bool wakeReaders = false;
    {
        std::unique_lock<std::mutex> guard(state_);
        if (!readerMayEnter()) {
            const std::uint64_t turn = writerTurns_;
            ++waitingReaders_;
            // In once a writer's turn has ended since this reader began to wait (it is one of the
            // readers that turn admitted), or when no writer is in or waiting at all.
            readersCv_.wait(guard, [&] { return (writerTurns_ != turn && admitted_ > 0) || readerMayEnter(); });
            --waitingReaders_;
            if (writerTurns_ != turn && admitted_ > 0 && --admitted_ == 0)
                // The last of the admitted: readers that came meanwhile may follow when no writer waits.
                wakeReaders = waitingReaders_ > 0 && readerMayEnter();
        }
        ++readers_;
    }
    if (wakeReaders)
        readersCv_.notify_all();
    tSharedHolds.push_back({this, 1, counted});
}

void TyufDatasetLock::lock_shared()
{
    if (heldExclusively()) {
        // Counted as a shared hold without touching the state (the thread owns the lock already).
        tSharedHolds.push_back({this, -1, false});
        return;
    }
    if (auto* h = sharedHoldOf(this); h && h->depth > 0) {
        ++h->depth;
        return;
    }
    enterShared(enterRank());
}

bool TyufDatasetLock::try_lock_shared()
{
    if (heldExclusively() || sharedHoldOf(this)) {
        lock_shared();
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(state_);
        if (!readerMayEnter())
            return false;
        ++readers_;
    }
    tSharedHolds.push_back({this, 1, enterRank()});
    return true;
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
    bool wakeWriter = false;
    {
        std::lock_guard<std::mutex> guard(state_);
        --readers_;
        wakeWriter = readers_ == 0 && admitted_ == 0 && waitingWriters_ > 0;
    }
    if (wakeWriter)
        writersCv_.notify_one();
    leaveRank(counted);
}

} // namespace yuf
