/*
 * Tracks which lock ranks the calling thread holds and reports a lock whose rank is not above the
 * highest of them. enterChecked compares first and counts afterwards, so the report comes before
 * the caller blocks; Leave undoes the count. A second per-thread record counts wait-sensitive
 * holds, which waitingForChecked reads before the thread waits. Both kinds of report go through
 * one atomic handler.
 */
#include "shared/thread/RankedMutex.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace yuf {

namespace {

struct HeldRanks {
    std::uint64_t held = 0;
    std::array<std::uint16_t, TyufLockRanks::cMaxRank + 1> counts{};
    std::array<const char*, TyufLockRanks::cMaxRank + 1> names{};
};
thread_local HeldRanks tHeld;

// Wait-sensitive holds of the calling thread (see TyufLockRanks::EnterWaitSensitive).
struct WaitSensitiveHolds {
    std::int32_t count = 0;
    const char* name = nullptr;
};
thread_local WaitSensitiveHolds tWaitSensitive;

void reportToStandardError(const char* taking, int takingRank, const char* holding, int holdingRank)
{
    // A plain mutex, since a ranked one would run the rank check again from inside a report.
    static std::mutex lock;
    static std::set<std::pair<int, int>> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (!reported.insert({takingRank, holdingRank}).second)
        return;
    if (takingRank < 0)
        std::fprintf(stderr, "lock order: waiting for %s while holding %s\n", taking, holding);
    else
        std::fprintf(stderr, "lock order: taking %s (rank %d) while holding %s (rank %d)\n", taking, takingRank,
                     holding, holdingRank);
}

std::atomic<TyufLockRanks::ViolationHandler> gHandler{&reportToStandardError};

// A debug build checks from the start; YUF_LOCK_RANKS=1 switches checking on in any build, =0 off.
const bool gFromEnvironment = [] {
    const char* v = std::getenv("YUF_LOCK_RANKS");
#ifdef NDEBUG
    const bool byDefault = false;
#else
    const bool byDefault = true;
#endif
    // Only the first character counts; an unset or empty variable leaves the build's default.
    TyufLockRanks::SetChecking(v && v[0] ? v[0] == '1' : byDefault);
    return true;
}();

} // namespace

void TyufLockRanks::SetViolationHandler(ViolationHandler handler)
{
    gHandler.store(handler ? handler : &reportToStandardError);
}

bool TyufLockRanks::enterChecked(int rank, const char* name)
{
    if (rank < 0 || rank > cMaxRank)
        return false;
    HeldRanks& h = tHeld;
    if (h.held != 0) {
        // The highest set bit is the highest held rank: holding 2 and 4 gives held = 20, 59
        // leading zeros and 63 - 59 = 4, so taking 3 or 4 is reported and 5 is not.
        const int highest = 63 - std::countl_zero(h.held);
        if (highest >= rank)
            gHandler.load()(name, rank, h.names[static_cast<std::size_t>(highest)], highest);
    }
    ++h.counts[static_cast<std::size_t>(rank)];
    h.names[static_cast<std::size_t>(rank)] = name;
    h.held |= std::uint64_t{1} << rank;
    return true;
}

void TyufLockRanks::Leave(int rank)
{
    if (rank < 0 || rank > cMaxRank)
        return;
    HeldRanks& h = tHeld;
    auto& n = h.counts[static_cast<std::size_t>(rank)];
    // Two holds of one rank share a bit, so it is cleared when the last one leaves. The test for
    // zero keeps an unmatched Leave from wrapping the counter.
    if (n > 0 && --n == 0)
        h.held &= ~(std::uint64_t{1} << rank);
}

void TyufLockRanks::EnterWaitSensitive(const char* name)
{
    WaitSensitiveHolds& h = tWaitSensitive;
    ++h.count;
    h.name = name;
}

void TyufLockRanks::LeaveWaitSensitive()
{
    WaitSensitiveHolds& h = tWaitSensitive;
    if (h.count > 0)
        --h.count;
}

void TyufLockRanks::waitingForChecked(const char* what)
{
    const WaitSensitiveHolds& h = tWaitSensitive;
    if (h.count > 0)
        gHandler.load()(what, -1, h.name, -1);
}

std::uint64_t TyufLockRanks::HeldByThisThread()
{
    return tHeld.held;
}

} // namespace yuf
