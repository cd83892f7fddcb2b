#pragma once
// The lap race of a group: its members' finished laps (TyufLap) move the group laps
// (TyufGroupLap). The race starts at a start marker, a group lap is done when MembersToFinish
// members crossed the line, and the race ends after NumberOfLaps laps (two group laps per race
// lap). Times are session milliseconds; "the start before t" is the dataset's last start marker
// strictly before t.
//
// Live recording: once installed (Install), every transponder hands each lap it closes to the
// race of each group it belongs to, on the lap detector's thread (the recorder's updater thread
// while recording). Every operation of this class holds the race lock; code that reads a group's
// laps by other means while a recording runs (the group record, client messages) takes Lock() too.

#include <cstdint>
#include <mutex>

namespace yuf {

class TyufGroup;
class TyufLap;

class TyufGroupLapRace {
public:
    // Routes the laps that transponders close to the races of their groups.
    static void Install();
    // Held by every operation below (recursive: the replay reads the race while it moves it).
    static std::recursive_mutex& Lock();

    // A member's finished lap arrives (nothing without a start marker before its exit).
    static void MemberNewLap(TyufGroup& aGroup, const TyufLap& aLap);

    // Read-outs at time t.
    static std::int32_t LapsToGo(const TyufGroup& aGroup, std::int32_t t);
    static std::int32_t LastLapNumber(const TyufGroup& aGroup, std::int32_t t);
    static std::int32_t LastLapTime(const TyufGroup& aGroup, std::int32_t t);
    static std::int32_t LastFinishTime(const TyufGroup& aGroup, std::int32_t t);
    static std::int32_t CurrentRaceTime(const TyufGroup& aGroup, std::int32_t t);
    static bool Isfinished(const TyufGroup& aGroup, std::int32_t t);

    // Replays the race from the members' laps after a session was loaded: for every start marker
    // the laps current two seconds after the start, then two seconds after the latest exit, and
    // so on until the race is finished, the next start comes or no member lap ends. The laps of
    // one step are handed over in the order of their crossings.
    static void OnAfterLoadDataSet(TyufGroup& aGroup);
};

} // namespace yuf
