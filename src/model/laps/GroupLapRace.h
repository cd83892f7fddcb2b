#pragma once
// The lap race of a group: its members' finished laps (TyufLap) move the group laps
// (TyufGroupLap). The race starts at a start marker, a group lap is done when MembersToFinish
// members crossed the line, and the race ends after NumberOfLaps laps (two group laps per race
// lap). Times are session milliseconds; "the start before t" is the dataset's last start marker
// strictly before t.
//
// Live recording: the transponders report each lap they close to their dataset (LapClosed), on
// the lap detector's thread (the recorder's updater thread while recording); the dataset hands it
// on with HandOver. Every operation of this class holds the race lock of its group
// (TyufGroup::RaceLock); code that reads a group's laps by other means while a recording runs
// (the group record, client messages) takes that lock too.

#include <cstdint>

namespace yuf {

class TyufGroup;
class TyufLap;
class TyufTransponderData;

class TyufGroupLapRace {
public:
    // A lap that a transponder closed goes to the race of every group it belongs to, in the order
    // it joined them.
    static void HandOver(TyufTransponderData& aTransponder, const TyufLap& aLap);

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
