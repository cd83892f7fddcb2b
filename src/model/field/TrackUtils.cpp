/*
 * Works out where a position lies on an oval track and turns that into distances along and across
 * it. Positions in metres are floored to whole millimetres and sorted into one of two straights or
 * two bends. The along and sideways mappings then move everything into the frame of a vertical
 * track, so one set of formulas serves both orientations. CalcTrackDistanceInM stays in metres and
 * in the field's own axes, and borrows only the sorting step.
 */
#include "model/field/TrackUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yuf {

namespace {

// Whole millimetres of a position in metres (Floor), kept in 64 bits; non-finite values give 0.
std::int64_t floorMM(double m)
{
    // Floor, not truncation: -0.0005 m becomes -1 mm, so cells next to zero are as wide as the
    // others.
    const double v = std::floor(m * 1000);
    if (!std::isfinite(v) || std::fabs(v) > 4.0e15)
        return 0;
    return static_cast<std::int64_t>(v);
}

struct Pt {
    std::int64_t x = 0, y = 0;
};

// The track values in the frame of a vertical track: a horizontal track is turned a quarter
// counter-clockwise ((x, y) -> (-y, x)), which makes its first bend (around C2) the upper one.
struct VerticalFrame {
    Pt c1, c2, f;
    std::int64_t r = 0, l = 0;
    bool horizontal = false;

    explicit VerticalFrame(const TyufField& field)
    {
        const auto& t = field.TrackDefinition();
        horizontal = field.TrackOrientation() == trackHorizontal;
        r = field.TrackLeftRightRadius();
        l = field.TrackLengthInMM();
        if (horizontal) {
            // The centres swap roles for a horizontal track. C2 at (30000, 0) turns to (0, 30000)
            // and so becomes the upper centre c1.
            c1 = turn({t.TrackCorner2.XinMM, t.TrackCorner2.YinMM});
            c2 = turn({t.TrackCorner1.XinMM, t.TrackCorner1.YinMM});
            f = turn({field.TrackFinishLeft().XinMM, field.TrackFinishLeft().YinMM});
        } else {
            c1 = {t.TrackCorner1.XinMM, t.TrackCorner1.YinMM};
            c2 = {t.TrackCorner2.XinMM, t.TrackCorner2.YinMM};
            f = {field.TrackFinishLeft().XinMM, field.TrackFinishLeft().YinMM};
        }
    }
    Pt map(Pt p) const { return horizontal ? turn(p) : p; }
    static Pt turn(Pt p) { return {-p.y, p.x}; }
};

bool knownOrientation(const TyufField& field)
{
    return field.TrackOrientation() == trackHorizontal || field.TrackOrientation() == trackVertical;
}

// Uses the field's own axes, not the vertical frame. A position exactly level with a bend centre
// belongs to a straight, and one exactly on the line between the straights to the back straight of
// a vertical track or the front straight of a horizontal one. An orientation byte other than these
// two gives the front straight.
TyufTrackPosition trackPositionMM(const TyufField& field, std::int64_t x, std::int64_t y)
{
    const auto& t = field.TrackDefinition();
    const std::int64_t c1x = t.TrackCorner1.XinMM, c1y = t.TrackCorner1.YinMM;
    const std::int64_t c2x = t.TrackCorner2.XinMM, c2y = t.TrackCorner2.YinMM;
    if (field.TrackOrientation() == trackVertical) {
        if (y > c1y)
            return trpFirstCorner;
        if (y < c2y)
            return trpSecondCorner;
        return x > c1x ? trpFrontStraight : trpBackStraight;
    }
    if (field.TrackOrientation() == trackHorizontal) {
        if (x < c1x)
            return trpSecondCorner;
        if (x > c2x)
            return trpFirstCorner;
        return y > c1y ? trpBackStraight : trpFrontStraight;
    }
    return trpFrontStraight;
}

// Angle at the bend centre between +X (of the vertical frame) and the position: 0 when the
// position lies on the centre.
double bendAngle(Pt p, Pt c)
{
    const double dx = static_cast<double>(p.x - c.x);
    const double dy = static_cast<double>(p.y - c.y);
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0)
        return 0;
    // Rounding can push the quotient just past 1, where acos would give NaN; the clamp prevents
    // that. The result runs from 0 to pi.
    return std::acos(std::clamp(dx / len, -1.0, 1.0));
}

std::int64_t floorDiv(double v)
{
    const double f = std::floor(v);
    return std::isfinite(f) && std::fabs(f) < 4.0e15 ? static_cast<std::int64_t>(f) : 0;
}

} // namespace

TyufTrackPosition getTrackPosition(const TyufField& aField, double aXinM, double aYinM)
{
    return trackPositionMM(aField, floorMM(aXinM), floorMM(aYinM));
}

// Measures d from the start of the front straight at c2 and then shifts it to the finish line.
// With a lap of 400000, straights of 100000, c2.y = -50000 and the finish at y = 0, a position at
// y = 20000 on the front straight gives d = 70000 and a result of 20 m.
double mapPositionToTrackInM(const TyufField& aField, double aXinM, double aYinM)
{
    if (!knownOrientation(aField))
        return 0;
    const std::int64_t xmm = floorMM(aXinM), ymm = floorMM(aYinM);
    const TyufTrackPosition where = trackPositionMM(aField, xmm, ymm);
    const VerticalFrame fr(aField);
    const Pt p = fr.map({xmm, ymm});
    const std::int64_t s = fr.c1.y - fr.c2.y;
    // The bend length is what the lap length leaves after the straights, not pi times the radius,
    // so the four parts add up to the stored lap.
    const std::int64_t b = (fr.l - 2 * s) / 2;
    std::int64_t d = 0;
    switch (where) {
    case trpFrontStraight: d = p.y - fr.c2.y; break;
    case trpFirstCorner: d = s + floorDiv(bendAngle(p, fr.c1) * static_cast<double>(b) / std::numbers::pi); break;
    case trpBackStraight: d = s + b + (fr.c1.y - p.y); break;
    case trpSecondCorner:
        // The angle falls from pi to 0 along the second bend, so the part already covered is b
        // minus the arc.
        d = 2 * s + b + (b - floorDiv(bendAngle(p, fr.c2) * static_cast<double>(b) / std::numbers::pi));
        break;
    }
    // The lap is added before the remainder so that a position short of the finish stays positive:
    // in the example above, d = 10000 gives 360000, or 360 m. A lap length of zero or less skips
    // this step.
    if (fr.l > 0)
        d = (d + fr.l - (fr.f.y - fr.c2.y)) % fr.l;
    return static_cast<double>(d) / 1000.0;
}

double mapSidewaysPositionInM(const TyufField& aField, double aXinM, double aYinM)
{
    if (!knownOrientation(aField))
        return 0;
    const std::int64_t xmm = floorMM(aXinM), ymm = floorMM(aYinM);
    const TyufTrackPosition where = trackPositionMM(aField, xmm, ymm);
    const VerticalFrame fr(aField);
    const Pt p = fr.map({xmm, ymm});
    switch (where) {
    case trpFrontStraight:
    // Both straights are measured from the X of c1, so the two centres are taken to lie on one
    // line. Positions inside the measure line come out negative.
    case trpBackStraight: return static_cast<double>(std::llabs(p.x - fr.c1.x) - fr.r) / 1000.0;
    case trpFirstCorner:
    case trpSecondCorner: {
        const Pt c = where == trpFirstCorner ? fr.c1 : fr.c2;
        const double dx = static_cast<double>(p.x - c.x), dy = static_cast<double>(p.y - c.y);
        return static_cast<double>(floorDiv(std::sqrt(dx * dx + dy * dy)) - fr.r) / 1000.0;
    }
    }
    return 0;
}

double CalcTrackDistanceInM(const TyufField& aField, const RyufCalculatedPosition& aPos1,
                            const RyufCalculatedPosition& aPos2)
{
    // The midpoint alone decides which part of the oval is used, and the whole distance is
    // measured as if both positions lay there. On a straight only movement along it counts.
    const double mx = (aPos1.XinM + aPos2.XinM) / 2;
    const double my = (aPos1.YinM + aPos2.YinM) / 2;
    const TyufTrackPosition where = getTrackPosition(aField, mx, my);
    const bool horizontal = aField.TrackOrientation() == trackHorizontal;
    if (where == trpFrontStraight || where == trpBackStraight)
        return horizontal ? std::fabs(aPos2.XinM - aPos1.XinM) : std::fabs(aPos2.YinM - aPos1.YinM);
    // Bend: the arc at the mean radius of the two positions.
    const auto& t = aField.TrackDefinition();
    // The first bend goes round C1 on a vertical track but round C2 on a horizontal one, so the
    // orientation flips the choice.
    const bool aroundCorner1 = (where == trpFirstCorner) != horizontal;
    const RyufFieldPosition& c = aroundCorner1 ? t.TrackCorner1 : t.TrackCorner2;
    const double cx = c.XinMM / 1000.0, cy = c.YinMM / 1000.0;
    const double ux = aPos1.XinM - cx, uy = aPos1.YinM - cy;
    const double wx = aPos2.XinM - cx, wy = aPos2.YinM - cy;
    const double lu = std::sqrt(ux * ux + uy * uy), lw = std::sqrt(wx * wx + wy * wy);
    // A position on the bend centre has no direction, so no angle can be formed and the distance
    // is 0.
    if (lu == 0 || lw == 0 || !std::isfinite(lu * lw))
        return 0;
    // The angle between the two radii times their mean: a right angle at 36 m and 38 m gives pi/2
    // * 37, about 58.1 m.
    const double alpha = std::acos(std::clamp((ux * wx + uy * wy) / (lu * lw), -1.0, 1.0));
    const double result = alpha * (lu + lw) / 2;
    return std::isfinite(result) ? result : 0;
}

} // namespace yuf
