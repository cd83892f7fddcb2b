/*
 * Turns visualisation type numbers into captions and orders or reduces arrays of positions in
 * place. The position sorts go through one helper that maps the sort direction to a strict
 * comparison for the exchange sort, while time arrays use that sort directly. The hull builder
 * overwrites each point's Angle with its own key and depends on the angle quicksort before it
 * scans for corners. No state is kept between calls.
 */
#include "model/group/GroupTypes.h"

#include <QCoreApplication>

#include <cmath>
#include <utility>

namespace yuf {

QString VisualisationToString(int aVisualisationType)
{
    static const char* const cCaptions[16] = {
        "Team", "Connecting line", "Horizontal average line", "Vertical average line", "left line",
        "right line", "Enclosing box", "Average distance from center", "Area", "Soccer Lines",
        "Angle to goal", "Trajectory of player", "Offside line", "Uncovered area", "Defense counter",
        "Slag pot carrier"};
    // Guards the table index: 0 to 15 are accepted, while -1 or 16 raises EGroupError.
    if (aVisualisationType < 0 || aVisualisationType > 15)
        throw EGroupError(QString("Not defined GroupType: %1").arg(aVisualisationType).toStdString());
    return QCoreApplication::translate("TyufGroup", cCaptions[aVisualisationType]);
}

namespace {

// Swaps neighbours that are out of order until none is (the result of the restarting exchange
// sort, reached with fewer comparisons: equal keys keep their order).
template <typename T, typename OutOfOrder>
void exchangeSort(std::vector<T>& a, OutOfOrder outOfOrder)
{
    // The part before i is already sorted, and a[i] sinks left until its neighbour is in order.
    // For 3, 1, 2 ascending: 1, 3, 2 after i = 1, then 1, 2, 3. Empty and single-element arrays
    // skip the loop.
    for (std::size_t i = 1; i < a.size(); ++i)
        for (std::size_t j = i; j > 0 && outOfOrder(a[j - 1], a[j]); --j)
            std::swap(a[j - 1], a[j]);
}

// Both directions compare strictly; with >= or <= equal keys would be swapped and lose their
// order.
template <typename Key>
void sortPositions(TyufCalculatedPositionArray& a, TyufSortOrder order, Key key)
{
    if (order == soAsc)
        exchangeSort(a, [&](const RyufCalculatedPosition& p, const RyufCalculatedPosition& q) { return key(p) > key(q); });
    else
        exchangeSort(a, [&](const RyufCalculatedPosition& p, const RyufCalculatedPosition& q) { return key(p) < key(q); });
}

} // namespace

void sortPositionArrayOnX(TyufCalculatedPositionArray& anArray, TyufSortOrder aSortOrder)
{
    sortPositions(anArray, aSortOrder, [](const RyufCalculatedPosition& p) { return p.XinM; });
}

void sortPositionArrayOnY(TyufCalculatedPositionArray& anArray, TyufSortOrder aSortOrder)
{
    sortPositions(anArray, aSortOrder, [](const RyufCalculatedPosition& p) { return p.YinM; });
}

void sortPositionArrayOnSpikeLow(TyufCalculatedPositionArray& anArray, TyufSortOrder aSortOrder)
{
    sortPositions(anArray, aSortOrder, [](const RyufCalculatedPosition& p) { return p.SpikeLow; });
}

void sortTimeArray(std::vector<std::int32_t>& anArray)
{
    exchangeSort(anArray, [](std::int32_t a, std::int32_t b) { return a > b; });
}

// Needs a non-empty range, since the pivot is read before any bounds are compared. Equal angles
// may change order.
void QuickSortAngle(TyufCalculatedPositionArray& a, std::int32_t aLo, std::int32_t aHi)
{
    while (true) {
        std::int32_t i = aLo;
        std::int32_t j = aHi;
        const double pivot = a[static_cast<std::size_t>((aLo + aHi) / 2)].Angle;
        do {
            while (a[static_cast<std::size_t>(i)].Angle < pivot)
                ++i;
            while (a[static_cast<std::size_t>(j)].Angle > pivot)
                --j;
            // Both indices move even when they meet or the values are equal, which makes the
            // partition end.
            if (i <= j) {
                std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses into the left range only; the right one reuses this call's loop.
        if (aLo < j)
            QuickSortAngle(a, aLo, j);
        if (i < aHi) {
            aLo = i; // the second range in the loop
            continue;
        }
        return;
    }
}

bool FindConvexHull(TyufCalculatedPositionArray& a)
{
    if (a.size() == 3)
        return true;
    if (a.size() < 3)
        return false;

    std::size_t pivotIndex = 0;
    double minY = 999999;
    double maxX = -999999;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].YinM < minY) {
            pivotIndex = i;
            minY = a[i].YinM;
            maxX = a[i].XinM;
        } else if (a[i].YinM == minY && a[i].XinM > maxX) {
            pivotIndex = i;
            maxX = a[i].XinM;
        }
    }
    // The pivot is copied first because the last point then takes its slot, which removes it
    // without shifting the array.
    const RyufCalculatedPosition pivot = a[pivotIndex];
    a[pivotIndex] = a.back();
    a.pop_back();

    for (auto& p : a) {
        const double dx = pivot.XinM - p.XinM;
        const double dy = pivot.YinM - p.YinM;
        // The key runs from -1 (right of the pivot) through 0 (straight above) to 1 (left), so
        // ascending order is counter-clockwise. With the pivot at (0, 0), point (3, 4) gets -3/5 =
        // -0.6. A duplicate of the pivot gets 0 instead of 0/0.
        p.Angle = (dx == 0 && dy == 0) ? 0.0 : dx / std::hypot(dx, dy);
    }
    QuickSortAngle(a, 0, static_cast<std::int32_t>(a.size()) - 1);

    std::size_t i = 1;
    while (i + 1 < a.size()) {
        bool advance = (i == 0);
        if (!advance) {
            const auto& prev = a[i - 1];
            const auto& cur = a[i];
            const auto& next = a[i + 1];
            const double cross = (prev.XinM - cur.XinM) * (next.YinM - cur.YinM) -
                                 (next.XinM - cur.XinM) * (prev.YinM - cur.YinM);
            // Negative means a left turn: (1,0), (1,1), (0,1) gives -1 and keeps the middle point.
            // Zero, a straight line, removes it.
            advance = cross < 0;
        }
        if (advance) {
            ++i;
        } else {
            a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
            // Steps back because the previous point now has a new successor and must be tested
            // again; at index 0 there is no predecessor, so the scan just advances.
            --i;
        }
    }
    a.push_back(pivot);
    return true;
}

} // namespace yuf
