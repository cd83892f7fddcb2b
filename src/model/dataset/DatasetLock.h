#pragma once
// The lock of one session dataset: a reader-writer lock over its collections (transponders,
// groups, games and their parts, events, markers and the other item lists).
//
// Every change of a collection takes it exclusively; every walk or look-up of a collection takes
// it shared. Both modes are reentrant per thread: a thread that holds the lock (in either mode)
// and asks for it shared again, or holds it exclusively and asks exclusively again, just counts.
// A thread that holds it only shared and asks for it exclusively would wait for itself: that is a
// programming error and raises std::logic_error instead of hanging.
//
// It is the first of the data core's ranked locks (model/core/LockRanks.h): nobody takes it while
// holding one of the others, and the rank check of the test programs sees every real acquisition
// (a reentrant one is only counted here).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace yuf {

class TyufDatasetLock {
public:
    TyufDatasetLock() = default;
    TyufDatasetLock(const TyufDatasetLock&) = delete;
    TyufDatasetLock& operator=(const TyufDatasetLock&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

    // Whether the calling thread holds the lock exclusively / in any mode.
    bool heldExclusively() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    bool held() const;

private:
    std::shared_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::int32_t exclusiveDepth_ = 0; // only touched by the owner
    bool exclusiveCounted_ = false;   // likewise
};

// Holds a dataset lock shared for its lifetime.
using TyufDatasetReadGuard = std::shared_lock<TyufDatasetLock>;
// Holds a dataset lock exclusively for its lifetime.
using TyufDatasetWriteGuard = std::unique_lock<TyufDatasetLock>;

} // namespace yuf
