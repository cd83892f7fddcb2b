// Tactical figures of a group, computed on demand from the members' positions, and the group's
// dynamic values.

#include "model/field/Field.h"
#include "model/group/Group.h"
#include "model/group/PassOptions.h"
#include "model/seams/DatasetServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/dyna/DynaValue.h"
#include "shared/geometry/Geometry.h"
#include "shared/util/DateTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yuf {

namespace {

// Slope of the outline built in calcUncoveredArea: for each metre in Y the boundary moves 0.577 m
// in X, so it runs at 30 degrees to the Y axis.
constexpr double cTan30 = 0.577350269;
// The measurement area of a field that has not been set up.
constexpr RyufFieldBox cDefaultMeasureBox{{-55000, 37000}, {55000, -37000}};

bool isKeeper(const TyufGroupMember& m) { return m.Role() == plrGoalkeeper; }

// The on-field test of index positions: the index marks a missing position itself, so a player
// standing exactly on the halfway line or the long axis (X or Y 0) still counts; the position
// must lie in the field's measurement box.
bool indexOnField(const TyufField* field, const RyufCalculatedPosition& p)
{
    // Positions are in metres and the box is in millimetres, hence the factor 1000. Without a
    // field the test fails for every position, so the hull, the line and the uncovered area come
    // out empty.
    return field && p.OnField && field->MeasureBox().PositionInBox(p.XinM * 1000, p.YinM * 1000);
}

} // namespace

// Decides whether the member loops below skip a member. With exceptFreeGroup set, the keeper of a
// gtGroup stays in although exclusion was asked for. calcMemberPositions and
// calcConvexHullPositions pass false and take the request literally; IndexMemberPositions and the
// average speeds pass true. Callers of the first two that want the exception must test FGroupType
// themselves, as calcCentroid and calcGroupArea do.
bool TyufGroup::keeperLeftOut(const TyufGroupMember& m, bool excludeKeeper, bool exceptFreeGroup) const
{
    if (!excludeKeeper || !isKeeper(m))
        return false;
    return !(exceptFreeGroup && FGroupType == gtGroup);
}

// ---- member position sets --------------------------------------------------------------------------

std::int32_t TyufGroup::calcMemberPositions(std::int32_t t, TyufCalculatedPositionArray& a, bool aExcludeKeeper)
{
    // The array is refilled from scratch in the order of FMemberList. Members without a
    // transponder or off the field leave no gap, so an index into the result is not an index into
    // the member list.
    a.clear();
    a.reserve(FMemberList.size());
    for (const auto& m : FMemberList) {
        if (keeperLeftOut(*m, aExcludeKeeper, false))
            continue;
        TyufTransponderData* tp = transponderOf(*m);
        if (!tp)
            continue;
        const RyufCalculatedPosition p = tp->calcPosition(t);
        if (p.OnField)
            a.push_back(p);
    }
    return static_cast<std::int32_t>(a.size());
}

std::int32_t TyufGroup::IndexMemberPositions(std::int32_t t, TyufCalculatedPositionArray& a, bool aExcludeKeeper)
{
    a.clear();
    a.reserve(FMemberList.size());
    for (const auto& m : FMemberList) {
        // The third argument keeps a free group's keeper in the set, where calcMemberPositions
        // would drop him for the same request.
        if (keeperLeftOut(*m, aExcludeKeeper, true))
            continue;
        TyufTransponderData* tp = transponderOf(*m);
        if (!tp)
            continue;
        const RyufCalculatedPosition p = tp->IndexPosition(t);
        if (p.OnField)
            a.push_back(p);
    }
    return static_cast<std::int32_t>(a.size());
}

// ---- group position per visualisation type -------------------------------------------------------

RyufCalculatedPosition TyufGroup::positionOfType(const TyufCalculatedPositionArray& positions,
                                                 TyufVisualisationType aType, TyufPlayDirection direction)
{
    // A line type fills in just the axis it is defined on, and the other coordinate keeps its
    // default. Types without a case of their own, grpTeam among them, get the mean of both axes.
    RyufCalculatedPosition r;
    if (positions.empty())
        return r;
    r.OnField = true;
    const double n = static_cast<double>(positions.size());
    double sumX = 0, sumY = 0;
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    for (const auto& p : positions) {
        sumX += p.XinM;
        sumY += p.YinM;
        minX = std::min(minX, p.XinM);
        maxX = std::max(maxX, p.XinM);
    }
    switch (aType) {
    case grpHorAvgLine: r.YinM = sumY / n; break;
    case grpVerAvgLine: r.XinM = sumX / n; break;
    case grpLeftLine: r.XinM = minX; break;
    case grpRightLine: r.XinM = maxX; break;
    case grpOffSideLine:
        // The line runs through the second-deepest player: with play from left to right and X
        // values of -50, -38 and -20 it lies at -38. A single player gives no line, and XinM keeps
        // its default. The sort works on a copy because the order of the caller's array must not
        // change.
        if (positions.size() > 1) {
            TyufCalculatedPositionArray sorted = positions;
            sortPositionArrayOnX(sorted, direction == pldRightToLeft ? soDesc : soAsc);
            r.XinM = sorted[1].XinM;
        }
        break;
    default:
        r.XinM = sumX / n;
        r.YinM = sumY / n;
        break;
    }
    return r;
}

RyufCalculatedPosition TyufGroup::calcPosition(std::int32_t t, TyufVisualisationType aType)
{
    TyufCalculatedPositionArray a;
    // The keeper counts for the offside line alone, since he is normally one of the two deepest
    // players; every other type leaves him out.
    calcMemberPositions(t, a, aType != grpOffSideLine);
    // The play direction matters to the offside line alone, and there only with two or more
    // players, so it is not looked up otherwise.
    const TyufPlayDirection dir = aType == grpOffSideLine && a.size() > 1 ? CurrentPlayDirection(t) : pldNone;
    return positionOfType(a, aType, dir);
}

// Counterpart of calcPosition on index positions. Here the caller decides about the keeper for
// every type, the offside line included.
RyufCalculatedPosition TyufGroup::IndexPosition(std::int32_t t, TyufVisualisationType aType, bool anExcludeKeeper)
{
    TyufCalculatedPositionArray a;
    IndexMemberPositions(t, a, anExcludeKeeper);
    const TyufPlayDirection dir = aType == grpOffSideLine && a.size() > 1 ? CurrentPlayDirection(t) : pldNone;
    return positionOfType(a, aType, dir);
}

// ---- centre and spread ---------------------------------------------------------------------------

RyufCalculatedPosition TyufGroup::calcCentroid(std::int32_t t)
{
    TyufCalculatedPositionArray a;
    // calcMemberPositions makes no exception for free groups, so the type is tested here: a
    // gtGroup keeps its keeper, a team does not. IndexCentroid gets the same effect with a plain
    // true.
    calcMemberPositions(t, a, FGroupType != gtGroup);
    return CalcCenterPoint(a);
}

RyufCalculatedPosition TyufGroup::IndexCentroid(std::int32_t t)
{
    TyufCalculatedPositionArray a;
    IndexMemberPositions(t, a, true);
    return CalcCenterPoint(a);
}

double TyufGroup::calcAverageDistanceFromCenterInM(std::int32_t t, RyufCalculatedPosition& aCenterPoint)
{
    TyufCalculatedPositionArray a;
    IndexMemberPositions(t, a, true);
    // The centre is handed out before the check for an empty group, so the caller's variable is
    // overwritten in that case too.
    aCenterPoint = CalcCenterPoint(a);
    if (a.empty())
        return 0;
    double sum = 0;
    for (const auto& p : a)
        sum += DistanceBetweenPos(p, aCenterPoint);
    return sum / static_cast<double>(a.size());
}

double TyufGroup::calcAverageDistanceFromCenterInM(std::int32_t t)
{
    RyufCalculatedPosition centre;
    return calcAverageDistanceFromCenterInM(t, centre);
}

void TyufGroup::calcEnclosingBox(std::int32_t t, RyufCalculatedPosition& aLeftTop, RyufCalculatedPosition& aRightBottom,
                                 bool anExcludeKeeper)
{
    const TyufField* field = Field();
    const RyufFieldBox& box = field ? field->MeasureBox() : cDefaultMeasureBox;
    // The box starts inside out, with the left top on the right bottom corner of the field and the
    // reverse, so that the first player pulls both corners to himself. With the default box the
    // corners start at (55, -37) and (-55, 37), and one player at (10, 5) makes both (10, 5).
    // Without players the box stays inside out, its left edge to the right of its right edge.
    aLeftTop.XinM = box.RightBottom.XinMM / 1000.0;
    aLeftTop.YinM = box.RightBottom.YinMM / 1000.0;
    aRightBottom.XinM = box.LeftTop.XinMM / 1000.0;
    aRightBottom.YinM = box.LeftTop.YinMM / 1000.0;
    TyufCalculatedPositionArray a;
    IndexMemberPositions(t, a, anExcludeKeeper);
    for (const auto& p : a) {
        aLeftTop.XinM = std::min(aLeftTop.XinM, p.XinM);
        aRightBottom.XinM = std::max(aRightBottom.XinM, p.XinM);
        aLeftTop.YinM = std::max(aLeftTop.YinM, p.YinM);
        aRightBottom.YinM = std::min(aRightBottom.YinM, p.YinM);
    }
}

namespace {

// Size in metres of the axis-parallel box around a set of positions.
struct Extent {
    double x = 0, y = 0;
};

Extent extentOf(const TyufCalculatedPositionArray& a)
{
    if (a.empty())
        return {};
    // Starting from the first position instead of from zero keeps the origin out of the box. A
    // single position therefore has an extent of 0 by 0.
    double minX = a[0].XinM, maxX = a[0].XinM, minY = a[0].YinM, maxY = a[0].YinM;
    for (const auto& p : a) {
        minX = std::min(minX, p.XinM);
        maxX = std::max(maxX, p.XinM);
        minY = std::min(minY, p.YinM);
        maxY = std::max(maxY, p.YinM);
    }
    return {maxX - minX, maxY - minY};
}

} // namespace

double TyufGroup::calcGroupLength(std::int32_t t)
{
    TyufCalculatedPositionArray a;
    // Length is the spread along X, the long axis of the field, and width in calcGroupWidth the
    // spread along Y. One player has no spread, so both need at least two.
    if (IndexMemberPositions(t, a, true) < 2)
        return 0;
    return extentOf(a).x;
}

double TyufGroup::calcGroupWidth(std::int32_t t)
{
    TyufCalculatedPositionArray a;
    if (IndexMemberPositions(t, a, true) < 2)
        return 0;
    return extentOf(a).y;
}

double TyufGroup::calcLengthPerWidthRatio(std::int32_t t)
{
    TyufCalculatedPositionArray a;
    if (calcMemberPositions(t, a, true) < 2)
        return 0;
    const Extent e = extentOf(a);
    // Players level in Y would cause a division by zero and give 0 instead; the negated comparison
    // catches NaN as well. A group 30 m long and 20 m wide has a ratio of 1.5.
    if (!(e.y > 0))
        return 0;
    return e.x / e.y;
}

// ---- hull and area ------------------------------------------------------------------------------------

void TyufGroup::calcConvexHullPositions(std::int32_t t, TyufCalculatedPositionArray& a, bool aExcludeKeeper)
{
    a.clear();
    for (const auto& m : FMemberList) {
        if (keeperLeftOut(*m, aExcludeKeeper, false))
            continue;
        TyufTransponderData* tp = transponderOf(*m);
        if (!tp)
            continue;
        const RyufCalculatedPosition p = tp->IndexPosition(t);
        // Stricter than the OnField mark used by the position sets above: the player must also be
        // inside the measurement box, so someone far outside cannot stretch the hull.
        if (indexOnField(Field(), p))
            a.push_back(p);
    }
    // The array is reduced in place. Callers get the corners of the hull, not the positions of all
    // members.
    FindConvexHull(a);
}

double TyufGroup::calcConvexHullAreaInM2(std::int32_t t, bool aExcludeKeeper)
{
    TyufCalculatedPositionArray a;
    calcConvexHullPositions(t, a, aExcludeKeeper);
    // Fewer than three corners enclose no area.
    if (a.size() < 3)
        return 0;
    return ConvexHullAreaInM2(a);
}

double TyufGroup::calcGroupArea(std::int32_t t)
{
    // The hull makes no exception for free groups, so the flag is worked out here: the keeper
    // counts in a gtGroup and is left out elsewhere.
    return calcConvexHullAreaInM2(t, FGroupType != gtGroup);
}

// ---- speed ----------------------------------------------------------------------------------------------

std::int32_t TyufGroup::lastSampleTimeOfMembers() const
{
    // Members without samples are passed over. If nobody has any the result is 0, which makes
    // calcSpeed and indexCentroidSpeed return 0 for every interval.
    std::int32_t last = 0;
    for (const auto& m : FMemberList)
        if (TyufTransponderData* tp = transponderOf(*m); tp && tp->SampleCount() > 0)
            last = std::max(last, tp->getLastSampleTime());
    return last;
}

// Speed in m/s of the group's mean position, so members running in opposite directions cancel out;
// calcAvgSpeed averages the members' own speeds instead. The window is centred on t and is
// shifted, not shortened, at either end of the data. With an interval of 1000 and a last sample at
// 60000, t = 10000 uses 9500 to 10500, t = 200 uses 0 to 1000 and t = 59800 uses 59000 to 60000.
double TyufGroup::calcSpeed(std::int32_t t, std::int32_t anInterval)
{
    const std::int32_t last = lastSampleTimeOfMembers();
    // An interval no longer than the data guarantees that the shifted window below does not start
    // before 0.
    if (anInterval <= 0 || anInterval > last)
        return 0;
    const std::int32_t h = anInterval / 2;
    std::int32_t t1 = t - h;
    std::int32_t t2 = t + h;
    if (t1 < 0) {
        t1 = 0;
        t2 = anInterval;
    }
    if (t2 > last) {
        t1 = last - anInterval;
        t2 = last;
    }
    return DistanceBetweenPos(calcPosition(t1, grpTeam), calcPosition(t2, grpTeam)) * 1000.0 / anInterval;
}

double TyufGroup::indexCentroidSpeed(std::int32_t t, std::int32_t anInterval, bool anExcludeKeeper)
{
    const std::int32_t last = lastSampleTimeOfMembers();
    if (anInterval <= 0 || anInterval > last)
        return 0;
    // Integer division puts the start on a 100 ms step: t = 12345 with an interval of 1000 gives
    // 11845 and then 11800. The end is a whole number of steps later, here 12800, and at least
    // one.
    std::int32_t t1 = ((t - anInterval / 2) / 100) * 100;
    if (t1 < 0)
        t1 = 0;
    std::int32_t t2 = t1 + std::max(anInterval / 100, 1) * 100;
    if (FDataSet) {
        IyufDatasetServices& s = FDataSet->Services();
        // The end may not pass a limit that stays one speed frame and a further second short of
        // the session's duration, rounded down to 100 ms. A session of 60000 ms with a frame of
        // 1000 ms allows 58000.
        const std::int32_t e = ((s.Session().DurationInMS() - s.Settings().SpeedFrameInterval() - 1000) / 100) * 100;
        t2 = std::min(t2, e);
    }
    // The limit can lie before the start, for instance early in a session. There is no window to
    // measure then.
    if (t2 < t1)
        return 0;
    return DistanceBetweenPos(IndexPosition(t1, grpTeam, anExcludeKeeper), IndexPosition(t2, grpTeam, anExcludeKeeper)) *
           1000.0 / anInterval;
}

double TyufGroup::calcAvgSpeed(std::int32_t t, bool aExcludeKeeper)
{
    double sum = 0;
    int n = 0;
    for (const auto& m : FMemberList) {
        if (keeperLeftOut(*m, aExcludeKeeper, true))
            continue;
        TyufTransponderData* tp = transponderOf(*m);
        if (!tp || !tp->isOnField(t))
            continue;
        // A member whose speed is not valid is missing from both the sum and the count. Speeds of
        // 4 and 6 m/s beside an invalid one average 5, not 3.3.
        bool valid = false;
        const double v = tp->calcSpeed(t, valid, 0);
        if (valid) {
            sum += v;
            ++n;
        }
    }
    return n ? sum / n : 0;
}

double TyufGroup::indexAvgSpeed(std::int32_t t, bool anExcludeKeeper)
{
    double sum = 0;
    int n = 0;
    for (const auto& m : FMemberList) {
        if (keeperLeftOut(*m, anExcludeKeeper, true))
            continue;
        TyufTransponderData* tp = transponderOf(*m);
        if (!tp || !tp->IndexPosition(t).OnField)
            continue;
        // indexSpeed reports no validity, so the OnField mark of the index position is the one
        // condition for being counted.
        sum += tp->indexSpeed(t);
        ++n;
    }
    return n ? sum / n : 0;
}

// ---- lines and areas --------------------------------------------------------------------------------------

void TyufGroup::calcLinePositions(std::int32_t t, TyufCalculatedPositionArray& a)
{
    a.clear();
    for (const auto& m : FMemberList) {
        TyufTransponderData* tp = transponderOf(*m);
        if (!tp)
            continue;
        // The same rule as the hull and the uncovered area: a valid position inside the
        // measurement area, also on the halfway line or the long axis.
        const RyufCalculatedPosition p = tp->calcPosition(t);
        if (indexOnField(Field(), p))
            a.push_back(p);
    }
    // The players are ordered along the axis on which they are spread wider, so that joining them
    // in sequence gives a line without zigzags. A back line spread 12 m in X and 40 m in Y is
    // sorted on Y. Equal spreads sort on Y too.
    const Extent e = extentOf(a);
    if (e.x > e.y)
        sortPositionArrayOnX(a, soAsc);
    else
        sortPositionArrayOnY(a, soAsc);
}

// Builds the outline of the space behind the group and returns its number of points, or 0 if there
// is none. From the deepest player the outline runs to both long sides of the field; from each
// player that shapes it, the edge opens forward at 30 degrees to the Y axis. The keeper does not
// take part. On a return of 0 before the outline is built, aPositionArray is left untouched.
double TyufGroup::calcUncoveredArea(std::int32_t t, TyufCalculatedPositionArray& aPositionArray)
{
    TyufCalculatedPositionArray xs;
    for (const auto& m : FMemberList) {
        if (isKeeper(*m))
            continue;
        TyufTransponderData* tp = transponderOf(*m);
        if (!tp)
            continue;
        const RyufCalculatedPosition p = tp->IndexPosition(t);
        if (indexOnField(Field(), p))
            xs.push_back(p);
    }
    if (xs.size() < 3)
        return 0;
    TyufCalculatedPositionArray ys = xs;

    // Mirrors X, so that s * dx is positive towards the opponent's goal for both directions. The
    // sort that follows puts the deepest player at xs[0].
    const double s = CurrentPlayDirection(t) == pldLeftToRight ? 1.0 : -1.0;
    sortPositionArrayOnX(xs, s > 0 ? soAsc : soDesc);
    sortPositionArrayOnY(ys, soAsc);
    const RyufCalculatedPosition c0 = xs[0];

    // Finds where the sweeps start in the Y order. ys is a copy of the same positions, so
    // comparing doubles for equality works here.
    std::int32_t j = -1;
    for (std::size_t i = 0; i < ys.size(); ++i)
        if (ys[i].XinM == c0.XinM || ys[i].YinM == c0.YinM) {
            j = static_cast<std::int32_t>(i);
            break;
        }
    if (j < 0)
        return 0;

    // Field() cannot be null at this point: at least three positions passed indexOnField, which
    // fails without a field.
    const RyufFieldBox& fieldBox = Field()->FieldBox();
    const double top = fieldBox.LeftTop.YinMM / 1000.0;
    const double bottom = fieldBox.RightBottom.YinMM / 1000.0;

    TyufCalculatedPositionArray out;
    out.reserve((xs.size() + 2) * 2);
    auto point = [](double x, double y) {
        RyufCalculatedPosition p;
        p.XinM = x;
        p.YinM = y;
        return p;
    };
    out.push_back(c0);
    RyufCalculatedPosition c = c0;

    // Upward: rising Y.
    int written = 0; // notch-and-player pairs of this sweep
    for (std::size_t i = static_cast<std::size_t>(j) + 1; i < ys.size(); ++i) {
        const RyufCalculatedPosition& p = ys[i];
        // A player shapes the outline if he stands behind the slanted edge that rises from c. Seen
        // from c = (0, 0) with s = 1, the edge is at X 5.77 when Y is 10: a player at (2, 10)
        // counts, one at (8, 10) is skipped.
        if ((p.YinM - c.YinM) * cTan30 > s * (p.XinM - c.XinM)) {
            // Y of the notch, where the edge rising from c meets the edge falling from p. For c =
            // (0, 0) and p = (2, 10) this is 6.73, and the notch has X 3.89.
            double e = (p.YinM + c.YinM + s * (p.XinM - c.XinM) / cTan30) / 2;
            // A crossing below c means that c itself stands in front of p's edge and no longer
            // shapes the outline. c and its notch are taken back, and the crossing is computed
            // again from that notch, which lies on the previous player's edge. After (2, 10) a
            // player at (0.5, 11) gives 9.20, below 10; the second attempt gives 5.93, the same as
            // straight from (0, 0). The test on written protects the starting point.
            if (e < c.YinM && written > 0) {
                out.pop_back();
                c = point(out.back().XinM, out.back().YinM);
                out.pop_back();
                --written;
                e = (p.YinM + c.YinM + s * (p.XinM - c.XinM) / cTan30) / 2;
            }
            out.push_back(point(c.XinM + s * (e - c.YinM) * cTan30, e));
            out.push_back(p);
            c = p;
            ++written;
        }
    }
    // The last edge is extended to the side of the field, then the outline returns along that side
    // to the X of the deepest player and back to him. Each sweep thus forms a closed loop that
    // starts and ends at c0.
    if (top > c.YinM)
        out.push_back(point(c.XinM + s * (top - c.YinM) * cTan30, top));
    out.push_back(point(c0.XinM, top));
    out.push_back(c0);
    c = c0;

    // Downward: falling Y.
    written = 0;
    // Mirror image of the upward sweep: the signs of the Y differences are swapped, and a crossing
    // above c is the one that takes a pair back.
    for (std::int32_t i = j - 1; i >= 0; --i) {
        const RyufCalculatedPosition& p = ys[static_cast<std::size_t>(i)];
        if ((c.YinM - p.YinM) * cTan30 > s * (p.XinM - c.XinM)) {
            double e = (p.YinM + c.YinM - s * (p.XinM - c.XinM) / cTan30) / 2;
            if (e > c.YinM && written > 0) {
                out.pop_back();
                c = point(out.back().XinM, out.back().YinM);
                out.pop_back();
                --written;
                e = (p.YinM + c.YinM - s * (p.XinM - c.XinM) / cTan30) / 2;
            }
            out.push_back(point(c.XinM + s * (c.YinM - e) * cTan30, e));
            out.push_back(p);
            c = p;
            ++written;
        }
    }
    if (c.YinM > bottom)
        out.push_back(point(c.XinM + s * (c.YinM - bottom) * cTan30, bottom));
    out.push_back(point(c0.XinM, bottom));
    out.push_back(c0);

    aPositionArray = std::move(out);
    return static_cast<double>(aPositionArray.size());
}

std::int32_t TyufGroup::calcDefenseCounter(std::int32_t t, TyufCalculatedPositionArray& a, std::int32_t aMaxNumberValues)
{
    TyufGroup* opponent = FGame ? FGame->GetOpponentTeam(this) : nullptr;
    if (!opponent) {
        a.clear();
        return 0;
    }
    TyufCalculatedPositionArray own, other;
    calcMemberPositions(t, own, true);
    opponent->calcMemberPositions(t, other, true);
    a.clear();
    for (auto p : own) {
        // SpikeLow is borrowed as a team mark, 0 for own players and 1 for opponents, and
        // SpikeHigh later carries the running count. The result must not be read as ordinary
        // positions with spike data.
        p.SpikeLow = 0;
        a.push_back(p);
    }
    for (auto p : other) {
        p.SpikeLow = 1;
        a.push_back(p);
    }
    // Players nearest to the group's own goal come first, whichever way it plays.
    sortPositionArrayOnX(a, CurrentPlayDirection(t) == pldLeftToRight ? soAsc : soDesc);
    // A negative maximum means no limit. The cut counts players of both teams and comes before the
    // counting, so it limits the sum as well.
    if (aMaxNumberValues >= 0 && static_cast<std::int32_t>(a.size()) > aMaxNumberValues)
        a.resize(static_cast<std::size_t>(aMaxNumberValues));

    // The count starts one short, so the first defender merely brings it to 0. For the order own,
    // opponent, opponent, own it runs 0, -1, -2, -1, and the negative values add up to -4. The
    // result is therefore 0 or below.
    std::int32_t c = -1;
    std::int32_t sum = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool ownEntry = a[i].SpikeLow == 0;
        c += ownEntry ? 1 : -1;
        if (i == 0 || ownEntry) {
            // Compacts in place: kept is at most i, so no unread entry is overwritten. Own players
            // stay, and the very first entry stays even if it is an opponent; the other opponents
            // still count in the sum.
            a[kept] = a[i];
            a[kept].SpikeHigh = c;
            ++kept;
        }
        if (c < 0)
            sum += c;
    }
    a.resize(kept);
    return sum;
}

// ---- dynamic values -----------------------------------------------------------------------------------

namespace {

// Delphi-style date-time (days since 30 December 1899) of a wall-clock time.
Variant dateTimeValue(const QDateTime& start, std::int32_t ms)
{
    const QDateTime d = start.addMSecs(ms);
    // An invalid start time, or a date that cannot be encoded, yields an empty value.
    if (!d.isValid())
        return {};
    DateTimeParts p;
    p.year = d.date().year();
    p.month = d.date().month();
    p.day = d.date().day();
    p.hour = d.time().hour();
    p.minute = d.time().minute();
    p.second = d.time().second();
    p.msec = d.time().msec();
    const auto v = TryEncodeDateTime(p);
    return v ? Variant(*v) : Variant();
}

} // namespace

Variant TyufGroup::calcDynamicValue(const TyufDynaValueDef* aValueDef, std::int32_t aUnit, std::int32_t aTimestamp,
                                    std::int32_t aRangeStart, std::int32_t aRangeEnd, std::int32_t)
{
    if (!aValueDef)
        return {};
    // Stays null when the data a type needs is missing, so that "no value" can be told from 0.
    Variant v;
    IyufDatasetSession* s = FDataSet ? &FDataSet->Services().Session() : nullptr;
    switch (aValueDef->DynaType()) {
    case dvAbsoluteTimestamp: v = aTimestamp; break;
    case dvRelativeTimestamp: v = aTimestamp - aRangeStart; break;
    case dvDatetime:
        if (s)
            v = dateTimeValue(s->Timestamp(), aTimestamp);
        break;
    case dvJEPTimestamp:
        // The sum wraps at 32 bits and is widened afterwards, so it stays positive. A first tick
        // of 4294967000 plus 500 ms gives 204.
        if (s)
            v = static_cast<long long>(static_cast<std::uint32_t>(static_cast<std::uint32_t>(aTimestamp) + s->FirstSampleTick()));
        break;
    case dvAbsoluteXPosition: v = calcPosition(aTimestamp, grpTeam).XinM; break;
    case dvAbsoluteYPosition: v = calcPosition(aTimestamp, grpTeam).YinM; break;
    case dvLastMarkerName:
        if (FDataSet) {
            QString text;
            std::int32_t best = std::numeric_limits<std::int32_t>::min();
            bool found = false;
            const std::int32_t n = FDataSet->getMarkerCount();
            for (std::int32_t i = 0; i < n; ++i) {
                const RyufMarkerInfo m = FDataSet->getMarker(i);
                // Markers need not be in time order: the latest one strictly before the timestamp
                // wins, and of several at the same time the first listed.
                if (m.TimeposInMS < aTimestamp && (!found || m.TimeposInMS > best)) {
                    best = m.TimeposInMS;
                    text = m.Description;
                    found = true;
                }
            }
            v = text;
        }
        break;
    case dvSpeed:
        if (s) {
            const std::int32_t frame = FDataSet->Services().Settings().SpeedFrameInterval();
            // During a recording the speed comes from index positions, otherwise from calculated
            // ones.
            const double speed = s->Recording() ? indexCentroidSpeed(aTimestamp, frame, FGroupType != gtGroup)
                                                : calcSpeed(aTimestamp, frame);
            // Anything above 100 m/s is treated as a measuring error and leaves the value null.
            // NaN fails the comparison as well.
            if (speed <= 100)
                v = speed;
        }
        break;
    case dvDistanceCumulative: {
        double sum = 0;
        // Goes by the set of member IDs, so each transponder is added once. It covers the range
        // and ignores aTimestamp.
        if (FDataSet)
            for (std::int32_t id = 0; id < TyufTransponderIdSet::cBits; ++id)
                if (FMembers.contains(id))
                    if (TyufTransponderData* tp = FDataSet->GetTransponderByTP(id))
                        sum += tp->calcDistance(aRangeStart, aRangeEnd);
        v = sum;
        break;
    }
    case dvGroupName: v = FName; break;
    case dvGroupArea: v = calcGroupArea(aTimestamp); break;
    case dvGroupPerimeter: v = calcPerimeter(aTimestamp); break;
    case dvGroupCentroidX: v = calcCentroid(aTimestamp).XinM; break;
    case dvGroupCentroidY: v = calcCentroid(aTimestamp).YinM; break;
    case dvGroupAvgDistFromCentroid: v = calcAverageDistanceFromCenterInM(aTimestamp); break;
    case dvGroupLengthPerWidthRatio: v = calcLengthPerWidthRatio(aTimestamp); break;
    case dvGroupLength: v = calcGroupLength(aTimestamp); break;
    case dvGroupWidth: v = calcGroupWidth(aTimestamp); break;
    case dvGamePlayerBallPossession:
        if (FDataSet)
            if (TyufTransponderData* tp = FDataSet->PlayerWithBall(aTimestamp))
                v = tp->TPid();
        break;
    case dvGamePlayersPassoption:
        if (FDataSet) {
            QString text;
            if (TyufTransponderData* tp = FDataSet->PlayerWithBall(aTimestamp)) {
                TyufTransponderIdSet options;
                calcPassOptions(*tp, aTimestamp, options);
                if (!options.empty()) {
                    const std::int32_t n = FDataSet->getTransponderCount();
                    // The IDs are joined in ascending order with colons, for example "3:7:12".
                    for (std::int32_t id = 0; id < n; ++id)
                        if (options.contains(id))
                            text += (text.isEmpty() ? QString() : QString(":")) + QString::number(id);
                }
            }
            v = text;
        }
        break;
    case dvGameTeamInPossession:
        if (FDataSet)
            v = FDataSet->BallPossTeamExtern(aTimestamp) == FID ? 1 : 0;
        break;
    case dvGameBallAlive:
        if (FDataSet)
            v = FDataSet->BallAliveExtern(aTimestamp);
        break;
    default: break;
    }
    // A null value must not reach the unit conversion.
    if (v.isNull())
        return v;
    return aValueDef->convertToUnit(v, aUnit);
}

// ---- offside ------------------------------------------------------------------------------------------------

TyufTransponderIdSet OffsideSet(std::int32_t t, TyufGroup* aTeamWithBall, TyufGroup* aTeamOpponent, TyufTransponderData* aBall)
{
    // Stays empty whenever offside cannot be decided: a team is missing, the play direction is
    // unknown or fewer than two opponents are on the field.
    TyufTransponderIdSet result;
    if (!aTeamWithBall || !aTeamOpponent)
        return result;
    const TyufPlayDirection dir = aTeamWithBall->CurrentPlayDirection(t);
    if (dir == pldNone)
        return result;
    TyufCalculatedPositionArray opp, own;
    // The keepers are included, since the opposing keeper is normally one of the last two
    // defenders.
    if (aTeamOpponent->calcMemberPositions(t, opp, false) < 2)
        return result;
    aTeamWithBall->calcMemberPositions(t, own, false);
    // Puts the players furthest forward in the attacking direction first, so opp[1] is the
    // second-last opponent. Attacking from left to right against opponents at 50, 38 and 30, the
    // line is at 38.
    const TyufSortOrder order = dir == pldLeftToRight ? soDesc : soAsc;
    sortPositionArrayOnX(opp, order);
    sortPositionArrayOnX(own, order);
    const double line = opp[1].XinM;
    const auto beyond = [dir](double x, double ref) { return dir == pldLeftToRight ? x > ref : x < ref; };
    // Without a ball on the field the opponents' line decides alone.
    bool useBall = false;
    double ballX = 0;
    if (aBall) {
        const RyufCalculatedPosition b = aBall->calcPosition(t);
        if (aBall->isOnField(b)) {
            useBall = true;
            ballX = b.XinM;
        }
    }
    // Both comparisons are strict, so level is onside. With the line at 38 and the ball at 35, a
    // player at 40 is included and one at 38 is not; with the ball at 41 neither is.
    for (const auto& p : own)
        if (beyond(p.XinM, line) && (!useBall || beyond(p.XinM, ballX)))
            result.include(p.TransponderID);
    return result;
}

} // namespace yuf
