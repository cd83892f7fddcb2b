/*
 * Builds a group's laps from the laps its members finish and derives race figures from them.
 * MemberNewLap does the building: it is fed by HandOver when a transponder closes a lap, and by
 * OnAfterLoadDataSet, which replays stored laps. One list holds the laps of successive races, with
 * the numbering starting at 1 again for a new start; the read-outs find their place in it by
 * comparing entry times with t. The race lock has to be recursive, because the replay holds it
 * while calling Isfinished and MemberNewLap, which take it again.
 */
#include "model/laps/GroupLapRace.h"

#include "model/group/Group.h"
#include "model/seams/DatasetServices.h"
#include "model/transponder/Laps.h"
#include "model/transponder/TransponderData.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace yuf {

namespace {

// Length given to a new group lap until its members are out (ms).
constexpr std::int32_t cNewGroupLapInMS = 5000;
// A member lap counts for a group lap that ended no later than this after the member's crossing.
constexpr std::int32_t cCrossingWindowInMS = 2000;
// The replay looks at the laps this long after a start or an exit.
constexpr std::int32_t cReplayStepInMS = 2000;

std::int32_t startBefore(const TyufGroup& g, std::int32_t t)
{
    // Without a dataset the answer is -1, the same negative "no start" that callers test for.
    IyufDatasetGroupServices* ds = g.Dataset();
    return ds ? ds->Services().Session().LastStartMarkerTimeInMS(t) : -1;
}

TyufGroupLap* appendGroupLap(TyufGroup& g, std::int32_t number, std::int32_t entry)
{
    TyufGroupLap* lap = g.AddLap(number);
    lap->SetEntryInMS(entry);
    // The exit is provisional: a lap entered at 10000 first gets 15000.
    lap->SetExitInMS(entry + cNewGroupLapInMS);
    return lap;
}

// Index of the first group lap at or after `from` whose entry satisfies the test; the lap count
// when none does.
template <typename Test>
std::int32_t firstLap(const TyufGroup& g, std::int32_t from, Test test)
{
    const std::int32_t n = g.getLapCount();
    // A negative from is raised to 0. Since a failed search returns the lap count, subtracting 1
    // from the result gives the last lap in that case.
    for (std::int32_t i = std::max(from, 0); i < n; ++i)
        if (test(g.getLap(i)->EntryInMS()))
            return i;
    return n;
}

// The race start index at t: the first group lap whose entry is the start before t.
std::int32_t raceStart(const TyufGroup& g, std::int32_t t)
{
    const std::int32_t m = startBefore(g, t);
    // An exact match works because MemberNewLap creates the first lap of a race with the marker's
    // time as its entry. Without a match the result is the lap count, which LastLapTime and
    // LastFinishTime turn into 0 through e <= s.
    return firstLap(g, 0, [m](std::int32_t entry) { return entry == m; });
}

} // namespace

void TyufGroupLapRace::HandOver(TyufTransponderData& aTransponder, const TyufLap& aLap)
{
    for (std::int32_t i = 0; i < aTransponder.getGroupCount(); ++i)
        if (TyufGroup* g = aTransponder.getGroup(i))
            MemberNewLap(*g, aLap);
}

void TyufGroupLapRace::MemberNewLap(TyufGroup& g, const TyufLap& aLap)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    // The start is sought before the member's exit, not its entry.
    const std::int32_t m = startBefore(g, aLap.ExitInMS());
    if (m < 0)
        return;
    TyufGroupLap* looked = nullptr;
    const std::int32_t n = g.getLapCount();
    if (n == 0) {
        looked = appendGroupLap(g, 1, m);
    } else {
        TyufGroupLap* G = g.getLap(n - 1);
        TyufGroupLap* P = n >= 2 ? g.getLap(n - 2) : nullptr;
        if (G->ExitInMS() < m) {
            // Strict comparison: a member lap entered at 20000 counts for a group lap whose exit
            // is 21999 or earlier, but not 22000. The newest lap is tried first, then the one
            // before it for a straggler.
            looked = appendGroupLap(g, 1, m); // a new start after the last race
        } else if (G->ExitInMS() < aLap.EntryInMS() + cCrossingWindowInMS) {
            G->incMemberOut(aLap.EntryInMS());
            looked = G;
        } else if (P && P->ExitInMS() < aLap.EntryInMS() + cCrossingWindowInMS) {
            P->incMemberOut(aLap.EntryInMS());
            // Must follow incMemberOut: the newest lap begins where the previous one ends, so its
            // entry is taken again from the exit as it stands after this crossing.
            G->SetEntryInMS(P->ExitInMS());
            looked = P;
        } else {
            // The crossing counts for neither lap; looked is only set for the test below.
            looked = P ? P : G;
        }
    }
    // A next lap is opened only behind the newest one; when looked is the lap before it, the
    // successor already exists. The new lap continues at the finished lap's exit: number 3 with
    // exit 65000 is followed by number 4 with entry 65000.
    if (looked == g.getLap(g.getLapCount() - 1) && looked->EnoughMembersFinished(looked->ExitInMS()) &&
        !looked->IsLastLap())
        appendGroupLap(g, looked->LapNumber() + 1, looked->ExitInMS());
}

std::int32_t TyufGroupLapRace::LapsToGo(const TyufGroup& g, std::int32_t t)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    // The lap before this index is the latest one entered strictly before t. Index 0 means that no
    // lap has been entered yet, which also covers an empty list.
    const std::int32_t i = firstLap(g, 0, [t](std::int32_t entry) { return entry >= t; });
    if (i == 0)
        return g.NumberOfLaps();
    const TyufGroupLap* lap = g.getLap(i - 1);
    // N counts the group laps done by t, including the current one once enough members are out.
    // With 5 race laps and group lap 4 still running, N = 3 and the result is 5 - 1 - 1 = 3; the
    // race lap being run is not counted.
    const std::int32_t N = lap->LapNumber() - (lap->EnoughMembersFinished(t) ? 0 : 1);
    return g.NumberOfLaps() - N / 2 - 1;
}

std::int32_t TyufGroupLapRace::LastLapNumber(const TyufGroup& g, std::int32_t t)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    const std::int32_t i = firstLap(g, 0, [t](std::int32_t entry) { return entry >= t; });
    if (i == 0)
        return 0;
    // Integer division pairs the group laps: 1 and 2 give race lap 1, 3 and 4 give race lap 2.
    return (g.getLap(i - 1)->LapNumber() - 1) / 2 + 1;
}

std::int32_t TyufGroupLapRace::LastLapTime(const TyufGroup& g, std::int32_t t)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    if (g.getLapCount() == 0)
        return 0;
    const std::int32_t s = raceStart(g, t);
    const std::int32_t e = firstLap(g, s, [t](std::int32_t entry) { return entry >= t; }) - 1;
    // e is the lap running at t, so the last completed one is e - 1. During the first lap of a
    // race there is none and the time is 0.
    if (e <= s)
        return 0;
    const TyufGroupLap* lap = g.getLap(e - 1);
    return lap->ExitInMS() - lap->EntryInMS();
}

std::int32_t TyufGroupLapRace::LastFinishTime(const TyufGroup& g, std::int32_t t)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    if (g.getLapCount() == 0)
        return 0;
    const std::int32_t s = raceStart(g, t);
    // Uses > where the other read-outs use >=, so a lap entered exactly at t already counts.
    const std::int32_t e = firstLap(g, s, [t](std::int32_t entry) { return entry > t; }) - 1;
    if (e <= s)
        return 0;
    const TyufGroupLap* lap = g.getLap(e);
    // The latest crossing is the running lap's entry until enough members are out, then its exit.
    // With a race entry of 10000 and a lap entered at 70000, the result is 60000 until that lap is
    // done.
    const std::int32_t end = lap->EnoughMembersFinished(t) ? lap->ExitInMS() : lap->EntryInMS();
    return end - g.getLap(s)->EntryInMS();
}

std::int32_t TyufGroupLapRace::CurrentRaceTime(const TyufGroup& g, std::int32_t t)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    if (g.getLapCount() == 0)
        return 0;
    return t - startBefore(g, t);
}

bool TyufGroupLapRace::Isfinished(const TyufGroup& g, std::int32_t t)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    if (g.getLapCount() == 0)
        return false;
    const std::int32_t s = raceStart(g, t);
    const std::int32_t e = firstLap(g, s, [t](std::int32_t entry) { return entry >= t; });
    if (e < 1)
        return false;
    const TyufGroupLap* lap = g.getLap(e - 1);
    return lap->IsLastLap() && lap->EnoughMembersFinished(t);
}

void TyufGroupLapRace::OnAfterLoadDataSet(TyufGroup& g)
{
    std::lock_guard<std::recursive_mutex> lock(g.RaceLock());
    IyufDatasetGroupServices* ds = g.Dataset();
    if (!ds)
        return;
    IyufDatasetSession& services = ds->Services().Session();
    // The start markers, earliest first (the dataset hands them out one by one from the latest).
    std::vector<std::int32_t> starts;
    // Feeding each marker back in steps to the one before it. This ends only because the lookup is
    // strictly before its argument.
    for (std::int32_t m = services.LastStartMarkerTimeInMS(INT_MAX); m >= 0; m = services.LastStartMarkerTimeInMS(m))
        starts.push_back(m);
    std::reverse(starts.begin(), starts.end());

    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int32_t limit = i + 1 < starts.size() ? starts[i + 1] : services.DurationInMS();
        std::int32_t S = starts[i];
        for (;;) {
            const std::int32_t t = S + cReplayStepInMS;
            if (Isfinished(g, t) || t >= limit)
                break;
            std::int32_t E = S;
            std::vector<const TyufLap*> laps;
            for (std::int32_t k = 0; k < g.getMemberCount(); ++k) {
                TyufTransponderData* tp = g.GetMember(k)->GetTransponder();
                if (!tp)
                    continue;
                const TyufLap* lap = tp->getCurrentLap(t);
                // Only laps with a positive exit take part. The pointers are borrowed from the
                // transponders and used within this pass alone.
                if (lap && lap->ExitInMS() > 0)
                    laps.push_back(lap);
            }
            // In the order of the crossings, as the live race received them.
            std::stable_sort(laps.begin(), laps.end(),
                             [](const TyufLap* a, const TyufLap* b) { return a->EntryInMS() < b->EntryInMS(); });
            for (const TyufLap* lap : laps) {
                MemberNewLap(g, *lap);
                E = std::max(E, lap->ExitInMS());
            }
            // Without a later exit the next pass would look at the same moment again and never
            // end. Otherwise S strictly grows: a start at 10000 is examined at 12000, and a latest
            // exit of 40000 leads to 42000.
            if (E == S)
                break;
            S = E;
        }
    }
}

} // namespace yuf
