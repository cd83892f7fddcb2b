#pragma once
// Mapping of field positions onto the oval running track of a field: which part of the oval a
// position lies on, how far along the track it is from the finish line, how far it lies sideways
// from the measure line, and the length of the track path between two positions.
//
// Vertical tracks (straights along Y, bend centre C1 above C2) run counter-clockwise: up the
// front straight (X > C1.X), round the first bend (around C1), down the back straight, round the
// second bend (around C2). Horizontal tracks (straights along X, C1 left of C2) are the same oval
// turned a quarter clockwise: along the front straight (Y below the centres) towards +X, round
// the first bend (X > C2.X, around C2), back along the back straight, round the second bend
// (X < C1.X, around C1).
//
// Callers check HasTrack first; the functions do not.

#include "model/field/Field.h"

namespace yuf {

enum TyufTrackPosition : std::uint8_t {
    trpFrontStraight = 0,
    trpFirstCorner = 1,
    trpBackStraight = 2,
    trpSecondCorner = 3
};

TyufTrackPosition getTrackPosition(const TyufField& aField, double aXinM, double aYinM);
// Distance along the track from the finish line in metres.
double mapPositionToTrackInM(const TyufField& aField, double aXinM, double aYinM);
// Sideways distance from the measure line in metres, positive outwards.
double mapSidewaysPositionInM(const TyufField& aField, double aXinM, double aYinM);
// Length of the track path between two positions in metres (0 for coinciding positions).
double CalcTrackDistanceInM(const TyufField& aField, const RyufCalculatedPosition& aPos1,
                            const RyufCalculatedPosition& aPos2);

} // namespace yuf
