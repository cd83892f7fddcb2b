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

void reportToStandardError(const char* taking, int takingRank, const char* holding, int holdingRank)
{
    static std::mutex lock;
    static std::set<std::pair<int, int>> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (!reported.insert({takingRank, holdingRank}).second)
        return;
    std::fprintf(stderr, "lock order: taking %s (rank %d) while holding %s (rank %d)\n", taking, takingRank, holding,
                 holdingRank);
}

std::atomic<TyufLockRanks::ViolationHandler> gHandler{&reportToStandardError};

// The server switches checking on with YUF_LOCK_RANKS=1.
const bool gFromEnvironment = [] {
    const char* v = std::getenv("YUF_LOCK_RANKS");
    if (v && v[0] == '1')
        TyufLockRanks::SetChecking(true);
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
    if (n > 0 && --n == 0)
        h.held &= ~(std::uint64_t{1} << rank);
}

std::uint64_t TyufLockRanks::HeldByThisThread()
{
    return tHeld.held;
}

} // namespace yuf
