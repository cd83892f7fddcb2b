#pragma once
// Mutexes with a rank, and a per-thread check of the order in which they are taken.
//
// Every ranked lock has a rank (0..63, lower ranks are taken first): a thread may take a lock only
// while every lock it already holds has a lower rank (re-entering a recursive lock it owns is
// always allowed). The ranks of the program's locks are listed in one place per layer (the data
// core: model/core/LockRanks.h), so the documented lock order is the order that is checked.
//
// Checking is off in a release build unless switched on (the test programs switch it on; the
// server with the environment variable YUF_LOCK_RANKS=1); a debug build checks from the start.
// While it is off a lock costs one relaxed load more than a plain mutex. A lock taken out of order
// is reported to the violation handler before the thread waits for it (the default handler writes
// one line per pair of locks to standard error); the lock is then taken as usual.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace yuf {

// A rank and the name that reports show.
struct RyufLockRank {
    int Rank;
    const char* Name;
};

class TyufLockRanks {
public:
    static constexpr int cMaxRank = 63;

    static bool Checking() { return gChecking.load(std::memory_order_relaxed); }
    // Switch on before the locks are used (locks taken while it was off are never counted).
    static void SetChecking(bool on) { gChecking.store(on, std::memory_order_relaxed); }

    using ViolationHandler = void (*)(const char* taking, int takingRank, const char* holding, int holdingRank);
    // nullptr restores the default handler.
    static void SetViolationHandler(ViolationHandler handler);

    // Bookkeeping of the ranked locks: Enter checks and counts a lock about to be taken and
    // returns whether it was counted (checking on); Leave uncounts it.
    static bool Enter(int rank, const char* name)
    {
        if (!Checking())
            return false;
        return enterChecked(rank, name);
    }
    static void Leave(int rank);

    // Locks that make other threads' shared requests wait while a writer waits (the phase-fair
    // dataset lock): a thread holding one must never wait for another thread, which may need the
    // same lock and would then wait for ever behind the writer. The lock counts its holds (checking
    // on); code that waits for another thread (a pool task, a call it queued to the main thread, a
    // worker's end) calls WaitingFor first, which reports such a hold to the violation handler
    // (takingRank -1, taking = what is waited for).
    static void EnterWaitSensitive(const char* name);
    static void LeaveWaitSensitive();
    static void WaitingFor(const char* what)
    {
        if (Checking())
            waitingForChecked(what);
    }
    // Ranks the calling thread holds, as a bit set (bit r = rank r), for tests.
    static std::uint64_t HeldByThisThread();

private:
    static bool enterChecked(int rank, const char* name);
    static void waitingForChecked(const char* what);
    static inline std::atomic<bool> gChecking{false};
};

// A ranked lock over a standard mutex type (lock, try_lock and unlock counted for the rank).
template <typename Mutex>
class TyufRankedMutexOf {
public:
    explicit TyufRankedMutexOf(RyufLockRank rank) : FRank(rank.Rank), FName(rank.Name) {}
    TyufRankedMutexOf(const TyufRankedMutexOf&) = delete;
    TyufRankedMutexOf& operator=(const TyufRankedMutexOf&) = delete;

    void lock()
    {
        const bool counted = TyufLockRanks::Enter(FRank, FName);
        FMutex.lock();
        FCounted = counted;
    }
    bool try_lock()
    {
        if (!FMutex.try_lock())
            return false;
        FCounted = TyufLockRanks::Enter(FRank, FName);
        return true;
    }
    void unlock()
    {
        const bool counted = FCounted;
        FMutex.unlock();
        if (counted)
            TyufLockRanks::Leave(FRank);
    }
    int Rank() const { return FRank; }

protected:
    Mutex FMutex;
    const int FRank;
    const char* const FName;

private:
    bool FCounted = false; // written and read by the owner only
};

using TyufRankedMutex = TyufRankedMutexOf<std::mutex>;

// Exclusive for writers, shared for readers; both count as holding the rank.
class TyufRankedSharedMutex : public TyufRankedMutexOf<std::shared_mutex> {
public:
    using TyufRankedMutexOf::TyufRankedMutexOf;

    // Shared holders keep their bookkeeping per thread: Enter before and Leave after.
    void lock_shared()
    {
        TyufLockRanks::Enter(FRank, FName);
        FMutex.lock_shared();
    }
    void unlock_shared()
    {
        FMutex.unlock_shared();
        if (TyufLockRanks::Checking())
            TyufLockRanks::Leave(FRank);
    }
};

class TyufRankedRecursiveMutex {
public:
    explicit TyufRankedRecursiveMutex(RyufLockRank rank) : FRank(rank.Rank), FName(rank.Name) {}
    TyufRankedRecursiveMutex(const TyufRankedRecursiveMutex&) = delete;
    TyufRankedRecursiveMutex& operator=(const TyufRankedRecursiveMutex&) = delete;

    void lock()
    {
        const std::thread::id me = std::this_thread::get_id();
        if (FOwner.load(std::memory_order_relaxed) == me) {
            ++FDepth;
            return;
        }
        const bool counted = TyufLockRanks::Enter(FRank, FName);
        FMutex.lock();
        FOwner.store(me, std::memory_order_relaxed);
        FDepth = 1;
        FCounted = counted;
    }
    void unlock()
    {
        if (--FDepth > 0)
            return;
        const bool counted = FCounted;
        FOwner.store(std::thread::id(), std::memory_order_relaxed);
        FMutex.unlock();
        if (counted)
            TyufLockRanks::Leave(FRank);
    }
    int Rank() const { return FRank; }

private:
    std::mutex FMutex;
    std::atomic<std::thread::id> FOwner{};
    int FDepth = 0;
    const int FRank;
    const char* const FName;
    bool FCounted = false;
};

} // namespace yuf
