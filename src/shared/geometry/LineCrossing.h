#pragma once
// Whether a step of a transponder (from one position to the next) crosses a field line in a given
// direction, with the fraction of the step at which it crosses and the crossing point.
//
// The line is given as a plain record (end points in mm and the cached coefficients), so that
// field line objects of the model layer can hand theirs over and keep the coefficients cached.

#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <cstdint>

namespace yuf {

// Coefficients of the line through two points given in mm: y = A x + B with x, y in metres.
struct RyufLineCoefficients {
    double A = 0;         // slope dY/dX; 0 for a vertical (or horizontal) line
    double B = 0;         // intercept in metres
    double C = 0;         // -1 / A, the slope of the perpendicular; 0 when A is 0
    double Angle = 0;     // direction start -> end in radians 0 .. 2pi (0 for coincident points)
    double LengthInM = 0; // length of the line in metres
};
RyufLineCoefficients CalculateLineCoefficients(std::int32_t startXinMM, std::int32_t startYinMM,
                                               std::int32_t endXinMM, std::int32_t endYinMM);

// A field line as the crossing tests see it.
struct RyufCrossingLine {
    std::int32_t StartXinMM = 0;
    std::int32_t StartYinMM = 0;
    std::int32_t EndXinMM = 0;
    std::int32_t EndYinMM = 0;
    double A = 0;
    double B = 0;
    double C = 0;
    bool CoefficientCalculated = false;

    RyufCrossingLine() = default;
    RyufCrossingLine(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey)
        : StartXinMM(sx), StartYinMM(sy), EndXinMM(ex), EndYinMM(ey) {}
    void CalculateCoefficients();
};

// Crossing test over computed positions (metres). No line: false, ratio and crossing point
// untouched. The axis directions test against the line's bounding box; the diagonal ones compute
// the coefficients when needed, and any floating-point error there (a step parallel to the line)
// gives false. ratio is the fraction of the step (0 .. 1) at which the crossing lies, 0 when
// there is none; crossing.OnField tells whether there was a crossing.
bool IsLineCrossed(RyufCrossingLine* line, TyufLineCrossingDirection direction, const RyufCalculatedPosition& start,
                   const RyufCalculatedPosition& end, double& ratio, RyufCalculatedPosition& crossing);
// The same for position reports (mm; valid flag from Valid).
bool IsLineCrossed(RyufCrossingLine* line, TyufLineCrossingDirection direction, const RyufPositionRec& start,
                   const RyufPositionRec& end, double& ratio, RyufCalculatedPosition& crossing);
// Crossing of the box edge: left X for the X directions, top Y for the Y directions (metres).
// A step that ends on the edge crosses it; one that starts on it does not.
bool IsLineCrossedVertHor(double leftX, double rightX, double topY, double bottomY,
                          TyufLineCrossingDirection direction, const RyufCalculatedPosition& start,
                          const RyufCalculatedPosition& end, double& ratio, RyufCalculatedPosition& crossing);
// Crossing of a sloped line in either direction (axis-parallel lines are mapped to the X tests).
// Needs computed coefficients; floating-point errors raise EyufMathError.
bool IsLineCrossedDiagonal(RyufCrossingLine& line, TyufLineCrossingDirection direction,
                           const RyufCalculatedPosition& start, const RyufCalculatedPosition& end, double& ratio,
                           RyufCalculatedPosition& crossing);

} // namespace yuf
