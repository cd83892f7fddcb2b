#pragma once
// Figures of a time window that every live snapshot asks for again (the largest speed and heart
// rate of the window's slots, the numbers of actions per category), kept between the calls so
// that a window growing with the session costs only what was added since the last call. The
// answers are the same as those of a scan over the whole window.
//
// Slot maxima: the maxima of whole blocks of computed slots (up to the live time stamp) are kept
// for one generation of the index (TyufLiveIndex::Generation); a rebuild, an edit or a file read
// renews it and the blocks are taken again. Action times: the start times of a figure list's
// records, sorted per category, kept for one stamp of the list (TyufFigureList::Stamp) and
// extended by the records appended since.
//
// Each part has its own lock; callers on several threads may ask at once.
//
//   TyufSlotMaxima maxima;
//   const std::uint16_t hb = maxima.MaxHeartbeat(index, i, j);   // as max of slots i..j

#include "model/core/LockRanks.h"
#include "model/transponder/LiveIndex.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace yuf {

class TyufSlotMaxima {
public:
    static constexpr int cBlockBits = 6; // 64 slots a block

    // Largest Speed() below aMaxSpeed of slots aFrom..aTo; -1 when none is.
    double MaxSpeedBelow(const TyufLiveIndex& anIndex, std::int32_t aFrom, std::int32_t aTo, double aMaxSpeed);
    // Largest FHeartbeat (1/100 bpm) of slots aFrom..aTo; 0 when the range is empty.
    std::uint16_t MaxHeartbeat(const TyufLiveIndex& anIndex, std::int32_t aFrom, std::int32_t aTo);

private:
    struct Block {
        double Speed = -1;          // largest speed below the limit, -1 for none
        std::uint16_t Heartbeat = 0;
    };
    // Blocks of the current generation and speed limit up to the last computed slot (lock held).
    void sync(const TyufLiveIndex& anIndex, double aMaxSpeed);
    template <typename Slot, typename Whole>
    void walk(const TyufLiveIndex& anIndex, std::int32_t aFrom, std::int32_t aTo, Slot slot, Whole whole) const;

    TyufRankedMutex FLock{TyufLockRank::WindowFigures};
    std::uint64_t FGeneration = 0;
    double FMaxSpeed = -1;
    bool FValid = false;
    std::vector<Block> FBlocks;
};

class TyufActionTimes {
public:
    // aGet(k) gives record k of the list as (category, start time ms). Records of the list with category >= aMinCategory whose start lies between aStart and aEnd
    // (inclusive, either order). With aPerCategory, only categories from 0 below its size count,
    // and each is added to its entry. False (nothing counted) when aStamp is 0: the list cannot
    // tell whether it changed, the caller scans it.
    template <typename Get>
    bool Count(std::uint64_t aStamp, std::int32_t aCount, Get aGet, std::int32_t aStart, std::int32_t aEnd,
               std::int32_t aMinCategory, std::vector<std::int32_t>* aPerCategory, std::int32_t& aResult)
    {
        if (aStamp == 0)
            return false;
        std::lock_guard<TyufRankedMutex> lock(FLock);
        if (aStamp != FStamp || aCount < FTaken) {
            FTimes.clear();
            FTaken = 0;
            FStamp = aStamp;
        }
        for (; FTaken < aCount; ++FTaken) {
            const std::pair<std::int32_t, std::int32_t> r = aGet(FTaken);
            std::vector<std::int32_t>& times = FTimes[r.first];
            if (times.empty() || times.back() <= r.second)
                times.push_back(r.second);
            else
                times.insert(std::upper_bound(times.begin(), times.end(), r.second), r.second);
        }
        aResult = countLocked(aStart, aEnd, aMinCategory, aPerCategory);
        return true;
    }

private:
    std::int32_t countLocked(std::int32_t aStart, std::int32_t aEnd, std::int32_t aMinCategory,
                             std::vector<std::int32_t>* aPerCategory) const;

    TyufRankedMutex FLock{TyufLockRank::WindowFigures};
    std::uint64_t FStamp = 0;
    std::int32_t FTaken = 0;
    std::map<std::int32_t, std::vector<std::int32_t>> FTimes; // category -> sorted start times
};

// The kept figures of one transponder.
struct TyufWindowFigures {
    TyufSlotMaxima Slots;
    TyufActionTimes Accelerations;
    TyufActionTimes Decelerations;
    TyufActionTimes Sprints;
};

} // namespace yuf
