#pragma once
// The locks of the data core in the order they may be taken (lower first): a thread holding one
// of them takes only locks further down the list. Debug runs and the test programs check it
// (TyufLockRanks), for ranks 0..63 only: every rank below lies in that range.
//
//  live round     one live update round of a session (the updater's, or the play clock's)
//  dataset        a session dataset's collections (shared for reading, exclusive for changes);
//                 the recorder's updater round holds it shared around the runs below
//  live update    a transponder's live update run; held for a whole run of the recorder's updater,
//                 by a rebuild, and by a thread that moves stored samples (a late sample put in
//                 order, late heart-rate and accelerometer samples)
//  lap detector   a transponder's lap and sector detector run (live run, recalculation, clearing)
//  group race     the lap race of one group; the lap hand-over takes it under the lap detector
//  lap list       a transponder's lap and sector lists
//  lap sectors    the sector references of one lap
//  position cache a transponder's position cache and pinned position
//  index growth   the growth of a transponder's 100 ms index and per-second table
//  zone bins      one bin index of a transponder
//  live row       a transponder's live position row
//  statistics     the slot list of the dataset's statistics
//  store chunks   the chunk allocation of one chunked store
//  window figures a transponder's kept window figures (slot maxima, action times; nothing else is
//                 taken under them)
//  clock samples  the readings of a session's game clock (nothing is taken under it; the
//                 analysis reads the clock in its steps, under a transponder's live update)
//  session times  a session's synchronisation pair and GameOn id (nothing is taken under it; the
//                 outside feeds read them on their threads)
//  possession frames
//                 a session's ball-possession frames (nothing is taken under it; the possession
//                 analysis writes them on a worker)
//  rebuild runner a session's running threaded rebuild (innermost: nothing is taken under it;
//                 a cancel comes from any thread)

#include "shared/thread/RankedMutex.h"

namespace yuf::TyufLockRank {

inline constexpr RyufLockRank LiveRound{3, "live round"};
inline constexpr RyufLockRank Dataset{5, "dataset"};
inline constexpr RyufLockRank LiveUpdate{10, "live update"};
inline constexpr RyufLockRank LapDetector{20, "lap detector"};
inline constexpr RyufLockRank GroupRace{30, "group race"};
inline constexpr RyufLockRank LapList{40, "lap list"};
inline constexpr RyufLockRank LapSectors{44, "lap sectors"};
inline constexpr RyufLockRank PositionCache{50, "position cache"};
inline constexpr RyufLockRank IndexGrowth{52, "index growth"};
inline constexpr RyufLockRank ZoneBins{54, "zone bins"};
inline constexpr RyufLockRank LiveRow{56, "live row"};
inline constexpr RyufLockRank Statistics{57, "statistics"};
inline constexpr RyufLockRank StoreChunks{58, "store chunks"};
inline constexpr RyufLockRank WindowFigures{59, "window figures"};
inline constexpr RyufLockRank ClockSamples{60, "clock samples"};
inline constexpr RyufLockRank SessionTimes{61, "session times"};
inline constexpr RyufLockRank PossessionFrames{62, "possession frames"};
inline constexpr RyufLockRank RebuildRunner{63, "rebuild runner"};

// Every rank, in order: a rank outside 0..63 would never be checked, and two locks that may be
// held together need distinct ranks.
inline constexpr RyufLockRank cAll[] = {LiveRound, Dataset, LiveUpdate, LapDetector, GroupRace,
                                        LapList, LapSectors, PositionCache, IndexGrowth, ZoneBins,
                                        LiveRow, Statistics, StoreChunks, WindowFigures, ClockSamples,
                                        SessionTimes, PossessionFrames, RebuildRunner};
static_assert(
    [] {
        int previous = -1;
        for (const RyufLockRank& r : cAll) {
            if (r.Rank <= previous || r.Rank > TyufLockRanks::cMaxRank)
                return false;
            previous = r.Rank;
        }
        return true;
    }(),
    "the ranks ascend inside the checked range");

} // namespace yuf::TyufLockRank
