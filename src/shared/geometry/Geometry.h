#pragma once
// Plane geometry shared by the whole system: rotations, angles and angle arithmetic, distances,
// the foot of a perpendicular, convex-hull areas, centres, and a point beside a line. Pure
// functions over RyufCalculatedPosition (metres), RyufPositionRec (millimetres) or numbers.
// X runs along the field, Y across it (positive towards the top edge); angles are radians,
// counter-clockwise from +X, unless a function says degrees. Round = halves to even.
//
// Floating-point errors raise EyufMathError (shared/types/MathSupport.h) unless a function says
// it returns a fallback.

#include "shared/types/MathSupport.h"
#include "shared/types/Records.h"

#include <cstdint>
#include <vector>

namespace yuf {

// RotateRAD (integer and double forms) is declared in shared/types/MathSupport.h.

// Snaps an angle to a quarter turn when it lies within about 5 degrees of one, else returns it
// unchanged.
double RoundedAngle(double angle);

// Direction of pos1 -> pos2 in 0 .. 2pi; 0 when the points coincide.
double AngleOfLineBetweenPoints(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2);
// The same on millimetres; -1 when the points coincide.
double AngleOfLineBetweenPoints(const RyufPositionRec& pos1, const RyufPositionRec& pos2);
// Direction of point 1 -> point 2 (metres) turned by pi for pldRightToLeft, in (-pi, pi].
double AngleOfLineBetweenPointsInPlayDirection(double x1, double y1, double x2, double y2, TyufPlayDirection dir);
// a2 - a1 brought into [-pi, pi] by one addition or subtraction of 2pi.
double AngleDifferenceRad(double a1, double a2);
// a1 + a2 brought into [0, 2pi] by one addition or subtraction of 2pi.
double AddAnglesRAD(double a1, double a2);
// Angle between two integer vectors (radians); a zero-length vector raises EyufMathError.
double AngleBetweenVectors(const RyufVectorRec& a, const RyufVectorRec& b);
// Angle in degrees at the origin between the directions to pos1 and pos2; a zero-length
// direction raises EyufMathError.
double AngleBetweenPoints(const RyufCalculatedPosition& origin, const RyufCalculatedPosition& pos1,
                          const RyufCalculatedPosition& pos2);
// Slope (Y2 - Y1) / (X2 - X1); a vertical line raises EyufMathError.
double RCOfLineBetweenPoints(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2);

// Planar distance in metres; 0 when the computation fails.
double DistanceBetweenPos(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2);
// Planar distance in millimetres (single precision from the integer differences); 0 when it fails.
double DistanceBetweenPos(const RyufPositionRec& pos1, const RyufPositionRec& pos2);
// Distance in space in metres.
double DistanceBetweenPos3D(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2);
// Distance (metres) of pos3 to the line through pos1 and pos2. With `between` the foot of the
// perpendicular must fall on the segment; when it does not, `closest` gives the smaller distance
// to an end point, otherwise the result is NaN.
double DistanceOfPoint3ToLineThroughPoint1and2(const RyufCalculatedPosition& pos1,
                                               const RyufCalculatedPosition& pos2,
                                               const RyufCalculatedPosition& pos3, bool between, bool closest);
// v lies between r1 and r2 given in either order, both bounds included.
bool ValueBetween(double r1, double r2, double v);

// Area of the triangle pos1, pos2, pos3 (square metres).
double AreaRectangle(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2,
                     const RyufCalculatedPosition& pos3);
// Area of an ordered convex hull (square metres): a fan from the first point; 0 below 3 points.
double ConvexHullAreaInM2(const std::vector<RyufCalculatedPosition>& points);
// Cleared position with the mean X and Y and OnField true; all zero and false for no points.
RyufCalculatedPosition CalcCenterPoint(const std::vector<RyufCalculatedPosition>& points);

// A position whose X and Y lie `distanceInMM` from pos2 on the perpendicular to pos1 -> pos2,
// on the left of the direction when `left`. Only X and Y of the result are defined.
RyufPositionRec PosAtDistanceFromPoint2(const RyufPositionRec& pos1, const RyufPositionRec& pos2,
                                        std::int32_t distanceInMM, bool left);

} // namespace yuf
