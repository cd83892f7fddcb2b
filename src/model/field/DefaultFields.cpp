/*
 * Builds the standard soccer pitch: empties the field, sets its sport and boxes, then creates the
 * markings as named objects from the pitch's half length and half width. Coordinates are
 * millimetres from the pitch centre, with west at negative X and north at positive Y. The closing
 * SetModified call has to follow the boxes, because the field derives its penalty areas from them.
 */
#include "model/field/DefaultFields.h"

#include <initializer_list>

namespace yuf {

namespace {

void multiLine(TyufField& f, const char* name, std::initializer_list<RyufFieldPosition> points)
{
    auto* ml = new TyufFieldMultiLineObject(&f);
    ml->SetName(QString::fromLatin1(name));
    for (const auto& p : points)
        ml->addPoint(p);
}

void circle(TyufField& f, const char* name, std::int32_t cx, std::int32_t cy, std::int32_t radius,
            std::int32_t startAngle, std::int32_t endAngle)
{
    auto* c = new TyufFieldCircleObject(&f);
    c->SetName(QString::fromLatin1(name));
    c->setCenterPoint(cx, cy);
    c->SetRadiusInMM(radius);
    c->SetStartAngle(startAngle);
    c->SetEndAngle(endAngle);
}

} // namespace

void FieldSoccerDefault(TyufField& aField, std::int32_t aLengthInMM, std::int32_t aWidthInMM)
{
    // Pitch dimensions are far below the 32-bit range; the sums are formed in 64 bits anyway.
    const auto h = static_cast<std::int32_t>(static_cast<std::int64_t>(aLengthInMM) / 2);
    // Halving drops an odd millimetre: 68001 gives 34000, the same as 68000.
    const auto w = static_cast<std::int32_t>(static_cast<std::int64_t>(aWidthInMM) / 2);
    auto at = [](std::int64_t v) { return static_cast<std::int32_t>(v); };

    aField.clearObjects();
    aField.SetSportType(sportSoccer);
    aField.MeasureBoxLeftTop() = {at(-std::int64_t{h} - 4000), at(std::int64_t{w} + 4000)};
    aField.MeasureBoxRightBottom() = {at(std::int64_t{h} + 4000), at(-std::int64_t{w} - 4000)};
    aField.FieldBoxLeftTop() = {at(-std::int64_t{h}), w};
    aField.FieldBoxRightBottom() = {h, at(-std::int64_t{w})};

    const std::int32_t mh = at(-std::int64_t{h}), mw = at(-std::int64_t{w});
    multiLine(aField, "BorderBox", {{mh, w}, {h, w}, {h, mw}, {mh, mw}, {mh, w}});
    {
        auto* mid = new TyufFieldLineObject(&aField);
        mid->SetName(QStringLiteral("Midline"));
        mid->setStartPoint(0, w);
        mid->setEndPoint(0, mw);
    }
    circle(aField, "MidCircle", 0, 0, 9145, 0, 360);
    circle(aField, "MidPoint", 0, 0, 145, 0, 360);
    // Three segments, open on the goal line, which BorderBox already draws. On a 105000 long pitch
    // mh is -52500 and the front edge lies at -47010.
    multiLine(aField, "WestGoalArea", {{mh, 9145}, {at(mh + 5490LL), 9145}, {at(mh + 5490LL), -9145}, {mh, -9145}});
    multiLine(aField, "EastGoalArea", {{h, 9145}, {at(h - 5490LL), 9145}, {at(h - 5490LL), -9145}, {h, -9145}});
    multiLine(aField, "EastPenaltyArea",
              {{h, 20115}, {at(h - 16460LL), 20115}, {at(h - 16460LL), -20115}, {h, -20115}});
    multiLine(aField, "WestPenaltyArea",
              {{mh, 20115}, {at(mh + 16460LL), 20115}, {at(mh + 16460LL), -20115}, {mh, -20115}});
    circle(aField, "WestPenaltySpot", at(mh + 10970LL), 0, 90, 0, 360);
    // The arc covers the part outside the penalty area, whose edge is 16460 - 10970 = 5490 from
    // the spot; acos(5490 / 9140) is about 53 degrees. It spans angle 0, so it is split into 0 to
    // 53 and 307 to 360.
    circle(aField, "WestPenaltyCircle1", at(mh + 10970LL), 0, 9140, 0, 53);
    circle(aField, "WestPenaltyCircle2", at(mh + 10970LL), 0, 9140, 307, 360);
    circle(aField, "EastPenaltySpot", at(h - 10970LL), 0, 90, 0, 360);
    // Centred on 180 degrees (180 - 53 to 180 + 53), so a single arc is enough here.
    circle(aField, "EastPenaltyCircle2", at(h - 10970LL), 0, 9140, 127, 233);
    // Angles run counter-clockwise from positive X, so a quarter circle opening into the pitch
    // from the north-west needs 270 to 360.
    circle(aField, "NorthWestCorner", mh, w, 914, 270, 360);
    circle(aField, "NorthEastCorner", h, w, 914, 180, 270);
    circle(aField, "SouthWestCorner", mh, mw, 914, 0, 90);
    circle(aField, "SouthEastCorner", h, mw, 914, 90, 180);
    {
        auto* west = new TyufFieldSoccerGoalObject(&aField);
        west->SetName(QStringLiteral("WestGoal"));
        west->setPosition(mh, 0, 0);
        auto* east = new TyufFieldSoccerGoalObject(&aField);
        east->SetName(QStringLiteral("EastGoal"));
        east->setPosition(h, 0, 180);
    }
    aField.SetModified(true);
}

} // namespace yuf
