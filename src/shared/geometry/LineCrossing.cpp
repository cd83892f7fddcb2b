/*
 * Decides whether a movement from one position to another crosses a line, and where. IsLineCrossed
 * is the entry point: axis directions go to IsLineCrossedVertHor with the line's bounds, and other
 * directions go to IsLineCrossedDiagonal, which intersects two line equations. The diagonal test
 * needs the coefficients stored in the line, so the entry point fills them on first use and
 * changes the caller's object. Inputs in millimetres are converted first, and the tests work in
 * metres.
 */
#include "shared/geometry/LineCrossing.h"

#include "shared/geometry/Geometry.h"

#include <algorithm>
#include <cmath>

namespace yuf {

RyufLineCoefficients CalculateLineCoefficients(std::int32_t startXinMM, std::int32_t startYinMM,
                                               std::int32_t endXinMM, std::int32_t endYinMM)
{
    RyufLineCoefficients k;
    RyufCalculatedPosition s, e;
    s.XinM = startXinMM / 1000.0;
    s.YinM = startYinMM / 1000.0;
    e.XinM = endXinMM / 1000.0;
    e.YinM = endYinMM / 1000.0;
    k.Angle = AngleOfLineBetweenPoints(s, e);
    const double dx = static_cast<double>(std::int64_t{endXinMM} - startXinMM);
    const double dy = static_cast<double>(std::int64_t{endYinMM} - startYinMM);
    // A slope has no unit, so it can be formed from millimetres, while B is divided down to
    // metres. From (0,1000) to (2000,2000): A = 0.5, B = 1, C = -2.
    k.A = dx == 0.0 ? 0.0 : dy / dx;
    if (!std::isfinite(k.A))
        k.A = 0.0;
    k.B = (startYinMM - k.A * startXinMM) / 1000.0;
    // A vertical or horizontal line ends with A and C both 0. No other slope equals its own
    // negative inverse, so IsLineCrossedDiagonal can recognise these lines by A == C.
    k.C = k.A == 0.0 ? 0.0 : -1.0 / k.A;
    k.LengthInM = std::hypot(dx / 1000.0, dy / 1000.0);
    return k;
}

void RyufCrossingLine::CalculateCoefficients()
{
    const RyufLineCoefficients k = CalculateLineCoefficients(StartXinMM, StartYinMM, EndXinMM, EndYinMM);
    A = k.A;
    B = k.B;
    C = k.C;
    // Once this is set, IsLineCrossed does not recompute, so code that moves an end point must
    // call this method again or clear the flag.
    CoefficientCalculated = true;
}

bool IsLineCrossed(RyufCrossingLine* line, TyufLineCrossingDirection direction, const RyufCalculatedPosition& start,
                   const RyufCalculatedPosition& end, double& ratio, RyufCalculatedPosition& crossing)
{
    // With no line, ratio and crossing keep whatever the caller had in them.
    if (!line)
        return false;
    switch (direction) {
    case lcdPositiveX:
    case lcdNegativeX:
    case lcdPositiveY:
    case lcdNegativeY:
        return IsLineCrossedVertHor(std::min(line->StartXinMM, line->EndXinMM) / 1000.0,
                                    std::max(line->StartXinMM, line->EndXinMM) / 1000.0,
                                    std::max(line->StartYinMM, line->EndYinMM) / 1000.0,
                                    std::min(line->StartYinMM, line->EndYinMM) / 1000.0, direction, start, end,
                                    ratio, crossing);
    default:
        try {
            if (!line->CoefficientCalculated)
                line->CalculateCoefficients();
            // A path parallel to the line makes the divisor of the intersection zero; the
            // resulting math error is caught below and reported as no crossing.
            return IsLineCrossedDiagonal(*line, direction, start, end, ratio, crossing);
        } catch (const EyufMathError&) {
            ratio = 0.0;
            crossing.OnField = false;
            return false;
        }
    }
}

bool IsLineCrossed(RyufCrossingLine* line, TyufLineCrossingDirection direction, const RyufPositionRec& start,
                   const RyufPositionRec& end, double& ratio, RyufCalculatedPosition& crossing)
{
    auto toMetres = [](const RyufPositionRec& p) {
        RyufCalculatedPosition c;
        c.XinM = p.XinMM / 1000.0;
        c.YinM = p.YinMM / 1000.0;
        c.ZinM = p.ZinMM / 1000.0;
        // The diagonal test rejects positions that are not on the field, so validity has to be
        // carried over.
        c.OnField = p.Valid;
        return c;
    };
    return IsLineCrossed(line, direction, toMetres(start), toMetres(end), ratio, crossing);
}

bool IsLineCrossedVertHor(double leftX, double rightX, double topY, double bottomY,
                          TyufLineCrossingDirection direction, const RyufCalculatedPosition& start,
                          const RyufCalculatedPosition& end, double& ratio, RyufCalculatedPosition& crossing)
{
    // The output is cleared before start and end are read, so crossing must not be the same object
    // as either of them.
    crossing.Clear();
    ratio = 0.0;
    bool crossed = false;
    const RyufCalculatedPosition& s = start;
    const RyufCalculatedPosition& e = end;
    switch (direction) {
    case lcdPositiveX:
    case lcdNegativeX:
        // The start must be strictly before the line, while the end may lie on it. Consecutive
        // steps that share a point on the line therefore count once, and the divisor below cannot
        // be zero.
        if (direction == lcdPositiveX ? (s.XinM < leftX && leftX <= e.XinM) : (e.XinM <= leftX && leftX < s.XinM)) {
            crossing.XinM = leftX;
            // With the line at 10 and a path from (8,1) to (12,3), ratio is 2 / 4 = 0.5 and Y is
            // 2, which must then lie within the line's extent.
            ratio = (leftX - s.XinM) / (e.XinM - s.XinM);
            crossing.YinM = s.YinM + (e.YinM - s.YinM) * ratio;
            crossed = bottomY <= crossing.YinM && crossing.YinM <= topY;
        }
        break;
    case lcdPositiveY:
    case lcdNegativeY:
        if (direction == lcdPositiveY ? (s.YinM < topY && topY <= e.YinM) : (e.YinM <= topY && topY < s.YinM)) {
            crossing.YinM = topY;
            ratio = (topY - s.YinM) / (e.YinM - s.YinM);
            crossing.XinM = s.XinM + (e.XinM - s.XinM) * ratio;
            crossed = leftX <= crossing.XinM && crossing.XinM <= rightX;
        }
        break;
    default:
        break;
    }
    // A path that passes beyond the line's ends leaves its computed coordinates in crossing, so
    // callers must check OnField or the result.
    crossing.OnField = crossed;
    if (!crossed)
        ratio = 0.0;
    return crossed;
}

bool IsLineCrossedDiagonal(RyufCrossingLine& line, TyufLineCrossingDirection direction,
                           const RyufCalculatedPosition& start, const RyufCalculatedPosition& end, double& ratio,
                           RyufCalculatedPosition& crossing)
{
    ratio = 0.0;
    if (!start.OnField || !end.OnField) {
        crossing.OnField = false;
        return false;
    }
    if (line.A == line.C) {
        // A horizontal or vertical line: the diagonal directions map to the X tests.
        switch (direction) {
        case lcdBottomRightToTopLeft:
        case lcdTopRightToBottomLeft:
            // An axis direction leads to the vertical and horizontal test, so this call back into
            // IsLineCrossed cannot recurse further.
            return IsLineCrossed(&line, lcdNegativeX, start, end, ratio, crossing);
        case lcdBottomLeftToTopRight:
        case lcdTopLeftToBottomRight:
            return IsLineCrossed(&line, lcdPositiveX, start, end, ratio, crossing);
        default:
            crossing.OnField = false;
            return false;
        }
    }

    RyufCalculatedPosition c;
    if (end.XinM != start.XinM) {
        const double m = checkedDiv(end.YinM - start.YinM, end.XinM - start.XinM);
        const double b = start.YinM - m * start.XinM;
        // Equating A*x + B with m*x + b gives X. The line A = 1, B = 0 and a path from (0,2) to
        // (2,0), with m = -1 and b = 2, meet at X = 2 / 2 = 1, Y = 1.
        c.XinM = checkedDiv(b - line.B, line.A - m);
        c.YinM = checkedValue(m * c.XinM + b);
    } else {
        // A vertical path has no slope, so its X is put straight into the line's equation.
        c.XinM = end.XinM;
        c.YinM = checkedValue(line.A * end.XinM + line.B);
    }

    // Seen from both ends of the path, the meeting point lies in opposite directions when it is
    // between them and in the same direction when it is beyond one. In the example above the
    // angles are 135 and 315 degrees, a turn of -180. Rounding to whole degrees hides small
    // floating-point differences.
    const double turn = (AngleOfLineBetweenPoints(end, c) - AngleOfLineBetweenPoints(start, c)) * 180.0 / cPi;
    const bool crossed = Round(turn) != 0
        && ValueBetween(line.StartXinMM / 1000.0, line.EndXinMM / 1000.0, c.XinM)
        && ValueBetween(line.StartYinMM / 1000.0, line.EndYinMM / 1000.0, c.YinM);
    if (crossed) {
        const double ds = DistanceBetweenPos(start, c);
        const double de = DistanceBetweenPos(end, c);
        // The share of the path covered before the crossing: 0 at the start, 0.5 halfway.
        ratio = checkedDiv(ds, ds + de);
        c.OnField = true;
    }
    // Copied even without a crossing; OnField then stays false although the coordinates are filled
    // in.
    crossing = c;
    return crossed;
}

} // namespace yuf
