#pragma once
// The lap race of a group: its members' finished laps (TyufLap) move the group laps
// (TyufGroupLap). The race starts at a start marker, a group lap is done when MembersToFinish
// members crossed the line, and the race ends after NumberOfLaps laps (two group laps per race
// lap). Times are session milliseconds; "the start before t" is the dataset's last start marker
// strictly before t.
//
// Live recording: once installed (Install), every transponder hands each lap it closes to the
// race of each group it belongs to, on the lap detector's thread (the recorder's updater thread
// while recording). The group laps are otherwise read and changed on the main thread; readers of
// a race that moves live must not run while the detector adds laps (see the record stream note).

#include <cstdint>

namespace yuf {

class TyufGroup;
class TyufLap;

class TyufGroupLapRace {
public:
    // Routes the laps that transponders close to the races of their groups.
    static void Install();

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
