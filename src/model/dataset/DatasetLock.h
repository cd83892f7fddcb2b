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
// Phase-fair: once a writer waits, a thread that asks for the lock shared (and does not hold it
// yet) waits until that writer has had its turn; when a writer lets go, every reader that was
// waiting at that moment gets in before the next writer. Readers that come and go all the time
// therefore cannot keep the main thread's changes out, and a steady stream of changes cannot keep
// the readers out. The price: a thread that holds the lock must never wait for another thread
// that needs it (a pool task, a queued call, a worker's end), because a waiting writer would hold
// that thread back for good. The lock-rank check reports such a wait (TyufLockRanks::WaitingFor).
//
// It is the first of the data core's ranked locks (model/core/LockRanks.h): nobody takes it while
// holding one of the others, and the rank check of the test programs sees every real acquisition
// (a reentrant one is only counted here).

#include <atomic>
#include <condition_variable>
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
    // Takes the lock shared only when that needs no wait (a reentrant hold always succeeds).
    bool try_lock_shared();
    void unlock_shared();

    // Whether the calling thread holds the lock exclusively / in any mode.
    bool heldExclusively() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    bool held() const;

    // Threads waiting for the lock, by mode (for tests and diagnostics).
    std::int32_t WaitingWriters() const;
    std::int32_t WaitingReaders() const;

private:
    // Whether a new reader (one that did not wait through a writer's turn) may enter now.
    bool readerMayEnter() const { return !writerActive_ && waitingWriters_ == 0 && admitted_ == 0; }
    void enterShared(bool counted);

    mutable std::mutex state_;
    std::condition_variable readersCv_;
    std::condition_variable writersCv_;
    // Guarded by state_.
    std::int32_t readers_ = 0;        // threads holding the lock shared
    std::int32_t waitingReaders_ = 0; // threads waiting to take it shared
    std::int32_t waitingWriters_ = 0;
    std::int32_t admitted_ = 0;       // waiting readers let in by the last writer, not yet in
    std::uint64_t writerTurns_ = 0;   // writer turns ended so far
    bool writerActive_ = false;

    std::atomic<std::thread::id> owner_{};
    std::int32_t exclusiveDepth_ = 0; // only touched by the owner
    bool exclusiveCounted_ = false;   // likewise
};

// Holds a dataset lock shared for its lifetime.
using TyufDatasetReadGuard = std::shared_lock<TyufDatasetLock>;
// Holds a dataset lock exclusively for its lifetime.
using TyufDatasetWriteGuard = std::unique_lock<TyufDatasetLock>;

} // namespace yuf
