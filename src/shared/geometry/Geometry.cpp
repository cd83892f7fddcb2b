/*
 * Computes angles, distances, areas and offset points in the plane. Directions come from an arc
 * cosine of X difference over distance, mirrored by the sign of the Y difference, so the angle
 * functions rest on DistanceBetweenPos and on arcCosOfRatio to absorb rounding. The hull area is
 * built from triangles, whose height comes from the perpendicular-foot calculation. Integer work
 * is widened to 64 bits, and results that do not fit raise EyufOverflow instead of wrapping. No
 * state is kept between calls, so the functions may be called in any order.
 */
#include "shared/geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yuf {

namespace {

// Arc cosine of a ratio that is mathematically within [-1, 1] but may overshoot by rounding;
// anything further out (or NaN) still raises.
double arcCosOfRatio(double ratio, double tolerance = 1e-12)
{
    if (ratio > 1.0 && ratio < 1.0 + tolerance)
        ratio = 1.0;
    else if (ratio < -1.0 && ratio > -1.0 - tolerance)
        ratio = -1.0;
    return checkedArcCos(ratio);
}

std::int64_t mulChecked(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    // The builtin reports whether the exact product fits in r; signed overflow in a plain
    // multiplication would be undefined behaviour.
    if (__builtin_mul_overflow(a, b, &r))
        throw EyufOverflow();
    return r;
}

std::int64_t addChecked(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        throw EyufOverflow();
    return r;
}

std::int64_t dot(const RyufVectorRec& a, const RyufVectorRec& b)
{
    // The parameters widen each component before multiplying, and each partial sum is checked too,
    // since products that fit can still add up to one that does not.
    return addChecked(addChecked(mulChecked(a.X, b.X), mulChecked(a.Y, b.Y)), mulChecked(a.Z, b.Z));
}

std::int32_t toInt32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        throw EyufOverflow();
    return static_cast<std::int32_t>(v);
}

} // namespace

double RoundedAngle(double angle)
{
    // Whole degrees decide the snap: 1.5 rad is 85.9, rounded to 86, and becomes a quarter turn.
    std::int64_t n = Round(angle * 180.0 / cPi);
    n %= 360;
    // The remainder keeps the sign of its dividend, so -3 degrees must become 357 to reach the
    // window around zero.
    if (n < 0)
        n += 360;
    // Each window runs from 5 degrees below to 4 above its quarter turn, in rounded degrees. A
    // snapped angle loses full turns (450 degrees gives pi/2), while an angle outside the windows
    // is returned as passed in.
    if (n < 5 || n >= 355)
        return 0.0;
    if (n >= 85 && n <= 94)
        return cPiHalf;
    if (n >= 175 && n <= 184)
        return cPi;
    if (n >= 265 && n <= 274)
        return c3PiHalf;
    return angle;
}

double AngleOfLineBetweenPoints(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2)
{
    const double d = DistanceBetweenPos(pos1, pos2);
    if (d == 0.0)
        return 0.0;
    double a = arcCosOfRatio(checkedDiv(pos2.XinM - pos1.XinM, d));
    // The arc cosine covers only 0 to pi and cannot tell up from down. From (0,0) to (0,-1) it
    // gives pi/2, which this turns into 3pi/2.
    if (pos1.YinM > pos2.YinM)
        a = c2Pi - a;
    return a;
}

double AngleOfLineBetweenPoints(const RyufPositionRec& pos1, const RyufPositionRec& pos2)
{
    const double d = DistanceBetweenPos(pos1, pos2);
    // -1 lies outside the range of real directions, so callers can tell coinciding points from a
    // line along +X, which gives 0.
    if (d == 0.0)
        return -1.0;
    const double dx = static_cast<double>(std::int64_t{pos2.XinMM} - pos1.XinMM);
    // The distance is in single precision, so the ratio may overshoot 1 by a float's rounding.
    double a = arcCosOfRatio(checkedDiv(dx, d), 1e-6);
    if (pos2.YinMM < pos1.YinMM)
        a = c2Pi - a;
    return a;
}

double AngleOfLineBetweenPointsInPlayDirection(double x1, double y1, double x2, double y2, TyufPlayDirection dir)
{
    RyufCalculatedPosition p1, p2;
    p1.XinM = x1;
    p1.YinM = y1;
    p2.XinM = x2;
    p2.YinM = y2;
    double a = AngleOfLineBetweenPoints(p1, p2);
    // Wrapping comes before the shift to (-pi, pi]: a downward line is 3pi/2, turned to 5pi/2,
    // wrapped to pi/2. Coinciding points count as direction 0 and so give pi here.
    if (dir == pldRightToLeft) {
        a += cPi;
        if (a >= c2Pi)
            a -= c2Pi;
    }
    if (a > cPi)
        a -= c2Pi;
    return a;
}

double AngleDifferenceRad(double a1, double a2)
{
    // One correction is enough while both angles lie in 0 to 2pi: from 350 to 10 degrees the
    // difference is -340, corrected to 20.
    double d = a2 - a1;
    if (d > cPi)
        d -= c2Pi;
    else if (d < -cPi)
        d += c2Pi;
    return d;
}

double AddAnglesRAD(double a1, double a2)
{
    double s = a1 + a2;
    // A sum of exactly 2pi stays 2pi; it is not folded to 0.
    if (s > c2Pi)
        s -= c2Pi;
    else if (s < 0.0)
        s += c2Pi;
    return s;
}

double AngleBetweenVectors(const RyufVectorRec& a, const RyufVectorRec& b)
{
    const double la = std::sqrt(static_cast<double>(dot(a, a)));
    const double lb = std::sqrt(static_cast<double>(dot(b, b)));
    return arcCosOfRatio(checkedDiv(static_cast<double>(dot(a, b)), la * lb));
}

double AngleBetweenPoints(const RyufCalculatedPosition& origin, const RyufCalculatedPosition& pos1,
                          const RyufCalculatedPosition& pos2)
{
    const double x1 = pos1.XinM - origin.XinM, y1 = pos1.YinM - origin.YinM;
    const double x2 = pos2.XinM - origin.XinM, y2 = pos2.YinM - origin.YinM;
    const double len = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
    return arcCosOfRatio(checkedDiv(x1 * x2 + y1 * y2, len)) * 180.0 / cPi;
}

double RCOfLineBetweenPoints(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2)
{
    return checkedDiv(pos2.YinM - pos1.YinM, pos2.XinM - pos1.XinM);
}

double DistanceBetweenPos(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2)
{
    const double d = std::hypot(pos2.XinM - pos1.XinM, pos2.YinM - pos1.YinM);
    // An infinite or NaN result becomes 0, so callers that test for 0 treat unusable coordinates
    // as coinciding points.
    return std::isfinite(d) ? d : 0.0;
}

double DistanceBetweenPos(const RyufPositionRec& pos1, const RyufPositionRec& pos2)
{
    const float dx = static_cast<float>(std::int64_t{pos2.XinMM} - pos1.XinMM);
    const float dy = static_cast<float>(std::int64_t{pos2.YinMM} - pos1.YinMM);
    const float d = std::sqrt(dx * dx + dy * dy);
    return std::isfinite(d) ? static_cast<double>(d) : 0.0;
}

double DistanceBetweenPos3D(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2)
{
    const double dx = pos2.XinM - pos1.XinM, dy = pos2.YinM - pos1.YinM, dz = pos2.ZinM - pos1.ZinM;
    // Unlike the planar distances, a failing result raises here.
    return checkedValue(std::sqrt(dx * dx + dy * dy + dz * dz));
}

double DistanceOfPoint3ToLineThroughPoint1and2(const RyufCalculatedPosition& pos1,
                                               const RyufCalculatedPosition& pos2,
                                               const RyufCalculatedPosition& pos3, bool between, bool closest)
{
    // Lines whose ends differ by at most 0.1 mm in X are handled as vertical, because their slope
    // would be huge or undefined.
    if (std::fabs(pos1.XinM - pos2.XinM) > 0.0001) {
        const double m = RCOfLineBetweenPoints(pos1, pos2);
        RyufCalculatedPosition foot;
        if (m != 0.0) {
            const double c = pos1.YinM - m * pos1.XinM;
            const double n = checkedDiv(-1.0, m);
            // The foot is where y = m*x + c meets the perpendicular of slope n through pos3. For
            // (0,0), (2,2) and pos3 (2,0): m = 1, c = 0, n = -1, so X = (0 + 2 - 0) / 2 = 1 and Y
            // = 1. m and n have opposite signs, so the divisor is not zero.
            foot.XinM = checkedDiv(pos3.YinM - n * pos3.XinM - c, m - n);
            foot.YinM = m * foot.XinM + c;
        } else {
            foot.XinM = pos3.XinM;
            foot.YinM = pos1.YinM;
        }
        if (!between || ValueBetween(pos1.XinM, pos2.XinM, foot.XinM))
            return DistanceBetweenPos(foot, pos3);
    } else if (!between || ValueBetween(pos1.YinM, pos2.YinM, pos3.YinM)) {
        return std::fabs(pos3.XinM - pos1.XinM);
    }
    if (closest)
        return std::min(DistanceBetweenPos(pos1, pos3), DistanceBetweenPos(pos2, pos3));
    // NaN compares false with everything, so callers that pass between without closest must test
    // for it explicitly.
    return std::numeric_limits<double>::quiet_NaN();
}

bool ValueBetween(double r1, double r2, double v)
{
    return v >= std::min(r1, r2) && v <= std::max(r1, r2);
}

double AreaRectangle(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2,
                     const RyufCalculatedPosition& pos3)
{
    // Base times height over two; passing false for between keeps the height defined when the foot
    // lies outside the base.
    return DistanceBetweenPos(pos1, pos2) * DistanceOfPoint3ToLineThroughPoint1and2(pos1, pos2, pos3, false, false)
        / 2.0;
}

double ConvexHullAreaInM2(const std::vector<RyufCalculatedPosition>& points)
{
    if (points.size() < 3)
        return 0.0;
    double area = 0.0;
    // A unit square splits into two triangles of 0.5 each. The areas carry no sign, so points out
    // of hull order would add up wrongly instead of cancelling.
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        area += AreaRectangle(points[0], points[i], points[i + 1]);
    return area;
}

RyufCalculatedPosition CalcCenterPoint(const std::vector<RyufCalculatedPosition>& points)
{
    RyufCalculatedPosition c;
    if (points.empty())
        return c;
    double sx = 0.0, sy = 0.0;
    for (const auto& p : points) {
        sx += p.XinM;
        sy += p.YinM;
    }
    // This is the mean of the points, not the centroid of the enclosed area, so clustered points
    // pull it towards them.
    c.XinM = sx / static_cast<double>(points.size());
    c.YinM = sy / static_cast<double>(points.size());
    c.OnField = true;
    return c;
}

RyufPositionRec PosAtDistanceFromPoint2(const RyufPositionRec& pos1, const RyufPositionRec& pos2,
                                        std::int32_t distanceInMM, bool left)
{
    RyufPositionRec r;
    const std::int64_t dx = std::int64_t{pos1.XinMM} - pos2.XinMM;
    const std::int64_t dy = std::int64_t{pos1.YinMM} - pos2.YinMM;
    const std::int64_t s = left ? std::int64_t{distanceInMM} : -std::int64_t{distanceInMM};
    // Axis-parallel lines are offset directly, without a slope; coinciding points also land here
    // and are shifted along X.
    if (dx == 0) {
        r.YinMM = pos2.YinMM;
        r.XinMM = toInt32(pos1.YinMM < pos2.YinMM ? pos2.XinMM + s : pos2.XinMM - s);
    } else if (dy == 0) {
        r.XinMM = pos2.XinMM;
        r.YinMM = toInt32(pos1.XinMM < pos2.XinMM ? pos2.YinMM - s : pos2.YinMM + s);
    } else {
        const double k = static_cast<double>(dx) / static_cast<double>(dy);
        // The squared distance is formed in 64 bits: a 32-bit product overflows beyond 46340 mm.
        const double dist2 = static_cast<double>(std::int64_t{distanceInMM} * distanceInMM);
        // With v = -k*h, the offset (h, v) is at right angles to (dx, dy) and has the requested
        // length. For dx = -3000, dy = -4000 and 1000 mm: k = 0.75, h = 800, v = -600.
        double h = std::sqrt(dist2 / (k * k + 1.0));
        double v = -k * h;
        if (!left) {
            h = -h;
            v = -v;
        }
        const std::int64_t rh = Round(h), rv = Round(v);
        if (pos1.YinMM < pos2.YinMM) {
            r.XinMM = toInt32(pos2.XinMM + rh);
            r.YinMM = toInt32(pos2.YinMM + rv);
        } else {
            r.XinMM = toInt32(pos2.XinMM - rh);
            r.YinMM = toInt32(pos2.YinMM - rv);
        }
    }
    return r;
}

} // namespace yuf
