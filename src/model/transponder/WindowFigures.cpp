/*
 * Answers maximum queries over ranges of 100 ms slots and counts action start times inside a time
 * window. Both maximum methods take the lock, let sync bring the kept blocks up to date, and then
 * let walk combine whole blocks with single slots at the edges. The blocks depend on the index
 * generation and on the speed limit, so a change of either discards them. countLocked expects the
 * caller to hold the lock and the times of a category to be sorted.
 */
#include "model/transponder/WindowFigures.h"

namespace yuf {

namespace {
constexpr std::int32_t cBlockSize = std::int32_t{1} << TyufSlotMaxima::cBlockBits;
}

void TyufSlotMaxima::sync(const TyufLiveIndex& anIndex, double aMaxSpeed)
{
    // The generation is read before the slots: a change after it is seen by the next call.
    const std::uint64_t generation = anIndex.Generation();
    // Without blocks, walk falls back to reading slot by slot, so nothing taken during a rebuild
    // is kept.
    if (anIndex.Rebuilding()) {
        FValid = false;
        FBlocks.clear();
        return;
    }
    if (!FValid || generation != FGeneration || aMaxSpeed != FMaxSpeed) {
        FBlocks.clear();
        FGeneration = generation;
        FMaxSpeed = aMaxSpeed;
        FValid = true;
    }
    // Only full blocks are added: with a time stamp of 12800 ms the last slot is 128, so blocks 0
    // (0..63) and 1 (64..127) exist and slot 128 is read singly.
    const std::int32_t last = std::min(anIndex.LiveUpdateTimestamp() / 100, anIndex.Capacity() - 1);
    for (auto b = static_cast<std::int32_t>(FBlocks.size()); (b + 1) * std::int64_t{cBlockSize} - 1 <= last; ++b) {
        Block block;
        for (std::int32_t k = b * cBlockSize; k < (b + 1) * cBlockSize; ++k) {
            const RyufSampleIdx10Hz& s = anIndex.Get(k);
            const double speed = s.Speed();
            if (speed < aMaxSpeed)
                block.Speed = std::max(block.Speed, speed);
            block.Heartbeat = std::max<std::uint16_t>(block.Heartbeat, s.FHeartbeat);
        }
        FBlocks.push_back(block);
    }
}

template <typename Slot, typename Whole>
void TyufSlotMaxima::walk(const TyufLiveIndex& anIndex, std::int32_t aFrom, std::int32_t aTo, Slot slot,
                          Whole whole) const
{
    // With three blocks kept, the range 60..200 reads slots 60..63 singly, takes blocks 1 and 2
    // whole, then reads 192..200 singly.
    std::int32_t k = std::max(aFrom, 0);
    while (k <= aTo) {
        const auto b = static_cast<std::size_t>(k >> cBlockBits);
        if ((k & (cBlockSize - 1)) == 0 && b < FBlocks.size() && std::int64_t{k} + cBlockSize - 1 <= aTo) {
            whole(FBlocks[b]);
            k += cBlockSize;
        } else {
            slot(anIndex.Get(k));
            ++k;
        }
    }
}

double TyufSlotMaxima::MaxSpeedBelow(const TyufLiveIndex& anIndex, std::int32_t aFrom, std::int32_t aTo,
                                     double aMaxSpeed)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    sync(anIndex, aMaxSpeed);
    double result = -1;
    walk(
        anIndex, aFrom, aTo,
        [&](const RyufSampleIdx10Hz& s) {
            const double speed = s.Speed();
            if (speed < aMaxSpeed)
                result = std::max(result, speed);
        },
        [&](const Block& b) { result = std::max(result, b.Speed); });
    return result;
}

std::uint16_t TyufSlotMaxima::MaxHeartbeat(const TyufLiveIndex& anIndex, std::int32_t aFrom, std::int32_t aTo)
{
    std::lock_guard<TyufRankedMutex> lock(FLock);
    // The speed limit of the kept blocks stays: the heart rates do not depend on it.
    sync(anIndex, FValid ? FMaxSpeed : -1);
    std::uint16_t result = 0;
    walk(
        anIndex, aFrom, aTo, [&](const RyufSampleIdx10Hz& s) { result = std::max<std::uint16_t>(result, s.FHeartbeat); },
        [&](const Block& b) { result = std::max(result, b.Heartbeat); });
    return result;
}

std::int32_t TyufActionTimes::countLocked(std::int32_t aStart, std::int32_t aEnd, std::int32_t aMinCategory,
                                          std::vector<std::int32_t>* aPerCategory) const
{
    const std::int32_t low = std::min(aStart, aEnd);
    const std::int32_t high = std::max(aStart, aEnd);
    std::int32_t result = 0;
    // The map is ordered by category, so the smaller categories are skipped at once.
    for (auto it = FTimes.lower_bound(aMinCategory); it != FTimes.end(); ++it) {
        const std::int32_t category = it->first;
        // A category without an entry in the caller's list is left out of the returned sum too.
        if (aPerCategory && (category < 0 || category >= static_cast<std::int32_t>(aPerCategory->size())))
            continue;
        const std::vector<std::int32_t>& times = it->second;
        // Both ends count: for times 100, 200, 200, 300 and the window 200..200 the offsets are 3
        // and 1, giving 2.
        const auto n = static_cast<std::int32_t>(std::upper_bound(times.begin(), times.end(), high) -
                                                 std::lower_bound(times.begin(), times.end(), low));
        if (aPerCategory)
            (*aPerCategory)[static_cast<std::size_t>(category)] += n;
        result += n;
    }
    return result;
}

} // namespace yuf
