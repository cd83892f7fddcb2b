/*
 * Loads, saves, turns and shifts the shapes drawn on a field, keeping positions in whole
 * millimetres and giving metres on request. createFieldObject makes an object from its type
 * number, ready for its readFromStream; an object built with an owner is in that field's list at
 * once. The stream overrides handle the shared base values first, then their own in a fixed order.
 * Reading skips values the given version lacks, while writing takes no version and puts out the
 * full layout. Some setters mark the field modified, one only notifies the dataset, and others
 * just store.
 */
#include "model/field/FieldObjects.h"

#include "model/field/Field.h"
#include "shared/geometry/Geometry.h"
#include "shared/stream/StreamStrings.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace yuf {

using fieldmath::roundToInt32;

namespace {

// Round(angle + aDegrees) mod 360, the remainder keeping the sign of the dividend.
std::int32_t turnAngle(std::int32_t aAngle, double aDegrees)
{
    // 350 + 20 gives 370 and then 10; -350 - 20 gives -370 and then -10, so a turned angle lies in
    // -359..359.
    const double sum = static_cast<double>(aAngle) + aDegrees;
    // Converting NaN or a value beyond 64 bits to an integer is undefined, so such a turn leaves
    // the angle unchanged. The limit sits just below 2^63, about 9.22e18.
    if (!std::isfinite(sum) || std::fabs(sum) > 9.0e18)
        return aAngle;
    const auto r = static_cast<std::int64_t>(std::nearbyint(sum));
    return static_cast<std::int32_t>(r % 360);
}

// Needs no rounding: 300 becomes 30 and -100 becomes -10. The sum is made in 64 bits because
// adding 90 near the 32-bit limit would overflow.
std::int32_t turnAngle90(std::int32_t aAngle)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(aAngle) + 90) % 360);
}

// Dividing by 1000.0 keeps the fraction: 1250 mm gives 1.25 m. The height is taken in metres
// already, so callers convert it first.
RyufCalculatedPosition metresOf(const RyufFieldPosition& p, double aZinM = 0)
{
    RyufCalculatedPosition c;
    c.XinM = p.XinMM / 1000.0;
    c.YinM = p.YinMM / 1000.0;
    c.ZinM = aZinM;
    return c;
}

} // namespace

// ---- base ----------------------------------------------------------------------------------------

TyufFieldObject::TyufFieldObject(TyufField* AOwner, TyufFieldObjectType aType)
    : FField(AOwner), FObjectType(aType)
{
    // Only the base part exists at this point, so a virtual call made by addFieldObject would not
    // reach the derived class. The field owns the object from here on, which is why it must come
    // from new.
    if (AOwner)
        AOwner->addFieldObject(this);
}

TyufFieldObject::~TyufFieldObject() = default;

// The version is ignored because these three values are read alike for all versions.
void TyufFieldObject::readFromStream(BinaryReader& aStream, std::uint8_t /*aVersion*/)
{
    FName = readStringFromStream(aStream);
    FColor = aStream.i32();
    FVisible = aStream.boolean();
}

void TyufFieldObject::writeToStream(BinaryWriter& aStream) const
{
    writeStringToStream(aStream, FName);
    aStream.i32(FColor);
    aStream.boolean(FVisible);
}

// SetModified also recomputes the penalty areas and notifies the dataset, so each setter ending
// here costs that work. An object without a field skips it.
void TyufFieldObject::markFieldModified()
{
    if (FField)
        FField->SetModified(true);
}

// Goes straight to the dataset, without setting the field's Modified flag. An object without a
// field, or a field without a dataset, makes this a no-op.
void TyufFieldObject::notifyFieldDataset()
{
    if (FField && FField->Dataset())
        FField->Dataset()->NotifyFieldChanged();
}

// With an owner, the result already belongs to that field and must not be deleted by the caller;
// without one, the caller owns it. An unknown number gives nullptr and adds nothing to the field,
// so test the result before use. A new object type needs its own case here.
TyufFieldObject* createFieldObject(int aObjectType, TyufField* AOwner)
{
    switch (aObjectType) {
    case fotLine: return new TyufFieldLineObject(AOwner);
    case fotCircle: return new TyufFieldCircleObject(AOwner);
    case fotMultiLine: return new TyufFieldMultiLineObject(AOwner);
    case fotPlane: return new TyufFieldPlaneObject(AOwner);
    case fotText: return new TyufFieldTextObject(AOwner);
    case fotFreeForm: return new TyufFieldFreeFormObject(AOwner);
    case fotSoccerGoal: return new TyufFieldSoccerGoalObject(AOwner);
    case fotPylon: return new TyufFieldPylonObject(AOwner);
    case fotBasket: return new TyufFieldBasketObject(AOwner);
    case fotNet: return new TyufFieldNetObject(AOwner);
    case fotPole: return new TyufFieldPoleObject(AOwner);
    case fotRectangle: return new TyufFieldRectangleObject(AOwner);
    case fotCamera: return new TyufFieldCameraObject(AOwner);
    default: return nullptr;
    }
}

// ---- line ----------------------------------------------------------------------------------------

TyufFieldLineObject::TyufFieldLineObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotLine) {}

// Below version 7 a line has only its points; 7 adds pattern and width, 18 the direction and 23
// the height. Pattern, width and height keep their present values when the version lacks them.
void TyufFieldLineObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FStartPoint = RyufFieldPosition::read(aStream);
    FEndPoint = RyufFieldPosition::read(aStream);
    FCoefficientCalculated = false;
    if (aVersion >= TyufField::cFieldVersionWithLinePattern) {
        FLinePattern = static_cast<TyufLinePattern>(aStream.i32());
        FLineWidth = aStream.i32();
    }
    FDefaultCrossingDirection = lcdNone;
    if (aVersion >= TyufField::cFieldVersionWithCrossingDirection) {
        // A stored value outside the known directions is taken as "none" and recomputed.
        const std::int32_t d = aStream.i32();
        if (enumInRange<TyufLineCrossingDirection>(d))
            FDefaultCrossingDirection = static_cast<TyufLineCrossingDirection>(d);
    }
    if (aVersion >= TyufField::cFieldVersionWithLineHeight)
        FHeightInMM = aStream.i32();
    // Must follow the reading of the points, since the direction is derived from them. A valid
    // stored direction skips this and leaves the coefficients marked stale.
    if (FDefaultCrossingDirection == lcdNone) {
        CalculateCoefficients();
        FDefaultCrossingDirection = CalcDefaultCrossingDirection();
    }
}

void TyufFieldLineObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FStartPoint.write(aStream);
    FEndPoint.write(aStream);
    aStream.i32(FLinePattern);
    aStream.i32(FLineWidth);
    aStream.i32(static_cast<std::int32_t>(FDefaultCrossingDirection));
    aStream.i32(FHeightInMM);
}

// Only marks slope, angle and length as stale, so setting both ends in turn costs no calculation
// until one is needed.
void TyufFieldLineObject::setStartPoint(std::int32_t aXinMM, std::int32_t aYinMM)
{
    FStartPoint = {aXinMM, aYinMM};
    FCoefficientCalculated = false;
}

void TyufFieldLineObject::setEndPoint(std::int32_t aXinMM, std::int32_t aYinMM)
{
    FEndPoint = {aXinMM, aYinMM};
    FCoefficientCalculated = false;
}

// Both ends get the same height, so the line is level: FHeightInMM 1200 gives ZinM 1.2 at either
// end.
RyufCalculatedPosition TyufFieldLineObject::StartPos() const
{
    return metresOf(FStartPoint, FHeightInMM / 1000.0);
}

RyufCalculatedPosition TyufFieldLineObject::EndPos() const
{
    return metresOf(FEndPoint, FHeightInMM / 1000.0);
}

// Describes the line as y = FA * x + FB in metres, with FC the slope of a perpendicular. From (0,
// 1000) to (2000, 2000) mm: FA = 0.5, FB = 1, FC = -2, length about 2.236 m.
void TyufFieldLineObject::CalculateCoefficients()
{
    FAngle = AngleOfLineBetweenPoints(StartPos(), EndPos());
    // Widened before subtracting, so far-apart 32-bit coordinates cannot overflow.
    const double dx = static_cast<double>(FEndPoint.XinMM) - FStartPoint.XinMM;
    const double dy = static_cast<double>(FEndPoint.YinMM) - FStartPoint.YinMM;
    // A vertical line has no finite slope and gets FA 0, like a horizontal one, and FC is then 0
    // for both. FAngle tells them apart.
    FA = dx == 0 ? 0.0 : dy / dx;
    if (!std::isfinite(FA))
        FA = 0;
    FB = (FStartPoint.YinMM - FA * FStartPoint.XinMM) / 1000.0;
    FC = FA == 0 ? 0.0 : -1.0 / FA;
    FLineLength = std::hypot(dx / 1000.0, dy / 1000.0);
    FCoefficientCalculated = true;
}

// The direction leads from the line's right-hand side to its left, seen from start to end with Y
// upwards. A line pointing right (0 degrees) is crossed towards positive Y, one pointing up (90)
// towards negative X. Swapping the ends therefore reverses the result.
TyufLineCrossingDirection TyufFieldLineObject::CalcDefaultCrossingDirection()
{
    if (!FCoefficientCalculated)
        CalculateCoefficients();
    // Whole degrees give the axis cases some tolerance: 0.3 becomes 0 and 359.8 becomes 360, both
    // pointing right. The tests must stay in rising order, as each range relies on smaller angles
    // having returned.
    const std::int32_t d = roundToInt32(FAngle * 180.0 / std::numbers::pi);
    if (d == 0 || d == 360)
        return lcdPositiveY;
    if (d < 90)
        return lcdBottomRightToTopLeft;
    if (d == 90)
        return lcdNegativeX;
    if (d < 180)
        return lcdTopRightToBottomLeft;
    if (d == 180)
        return lcdNegativeY;
    if (d < 270)
        return lcdTopLeftToBottomRight;
    if (d == 270)
        return lcdPositiveX;
    return lcdBottomLeftToTopRight;
}

// A direction other than the default means the line is taken as running the other way, so half a
// turn is added: 3pi/2 becomes 5pi/2 and wraps to pi/2. Exactly pi gives 2pi, which is not wrapped
// to 0. FAngle is used as last calculated.
double TyufFieldLineObject::Angle(TyufLineCrossingDirection aCrossingDirection) const
{
    if (aCrossingDirection == FDefaultCrossingDirection)
        return FAngle;
    double a = FAngle + std::numbers::pi;
    if (a > 2 * std::numbers::pi)
        a -= 2 * std::numbers::pi;
    return a;
}

void TyufFieldLineObject::Rotate90Deg()
{
    FStartPoint.Rotate90Deg();
    FEndPoint.Rotate90Deg();
    FCoefficientCalculated = false;
}

void TyufFieldLineObject::Rotate(double aDegrees)
{
    FStartPoint.Rotate(aDegrees);
    FEndPoint.Rotate(aDegrees);
    FCoefficientCalculated = false;
}

// A shift keeps angle, slope and length but changes FB, so the coefficients go stale here too.
void TyufFieldLineObject::Transpose(std::int32_t dx, std::int32_t dy)
{
    FStartPoint.Transpose(dx, dy);
    FEndPoint.Transpose(dx, dy);
    FCoefficientCalculated = false;
}

// ---- circle --------------------------------------------------------------------------------------

TyufFieldCircleObject::TyufFieldCircleObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotCircle) {}

void TyufFieldCircleObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FCenterPoint = RyufFieldPosition::read(aStream);
    FRadiusInMM = aStream.i32();
    FStartAngle = aStream.i32();
    FEndAngle = aStream.i32();
    if (aVersion >= TyufField::cFieldVersionWithLinePattern) {
        FLinePattern = static_cast<TyufLinePattern>(aStream.i32());
        FLineWidth = aStream.i32();
    }
}

void TyufFieldCircleObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FCenterPoint.write(aStream);
    aStream.i32(FRadiusInMM);
    aStream.i32(FStartAngle);
    aStream.i32(FEndAngle);
    aStream.i32(FLinePattern);
    aStream.i32(FLineWidth);
}

// Both ends move together, which keeps the sweep: 300..400 turned by 90 arrives as 390..490 and is
// stored as 30..130. At most one full turn is taken off, and a negative start stays negative.
void TyufFieldCircleObject::turnArc(std::int64_t aStart, std::int64_t aEnd)
{
    if (aStart >= 360) {
        aStart -= 360;
        aEnd -= 360;
    }
    FStartAngle = static_cast<std::int32_t>(static_cast<std::uint32_t>(aStart));
    FEndAngle = static_cast<std::int32_t>(static_cast<std::uint32_t>(aEnd));
}

void TyufFieldCircleObject::Rotate90Deg()
{
    FCenterPoint.Rotate90Deg();
    // A full circle looks the same after a turn; returning here keeps the pair 0 and 360
    // recognisable instead of storing 90 and 450.
    if (FStartAngle == 0 && FEndAngle == 360)
        return;
    turnArc(static_cast<std::int64_t>(FStartAngle) + 90, static_cast<std::int64_t>(FEndAngle) + 90);
}

void TyufFieldCircleObject::Rotate(double aDegrees)
{
    FCenterPoint.Rotate(aDegrees);
    if (FStartAngle == 0 && FEndAngle == 360)
        return;
    // No modulo here, unlike turnAngle: reducing the ends separately would turn 300..400 by 20
    // into 320..60, with the end before the start. An angle that cannot be converted stays as it
    // is.
    auto turned = [aDegrees](std::int32_t a) -> std::int64_t {
        const double v = a + aDegrees;
        return std::isfinite(v) && std::fabs(v) < 9.0e18 ? static_cast<std::int64_t>(std::nearbyint(v)) : a;
    };
    turnArc(turned(FStartAngle), turned(FEndAngle));
}

void TyufFieldCircleObject::Transpose(std::int32_t dx, std::int32_t dy)
{
    FCenterPoint.Transpose(dx, dy);
}

// ---- point lists ---------------------------------------------------------------------------------

void TyufFieldPointList::SetPoint(int aIndex, std::int32_t aXinMM, std::int32_t aYinMM)
{
    if (aIndex < 0 || aIndex >= getPointCount())
        throw std::out_of_range("List index out of bounds");
    FPoints[static_cast<std::size_t>(aIndex)] = {aXinMM, aYinMM};
}

// The reference points into the list, so it does not outlive a clear or a growing of the list.
const RyufFieldPosition& TyufFieldPointList::getPoint(int aIndex) const
{
    if (aIndex < 0 || aIndex >= getPointCount())
        throw std::out_of_range("List index out of bounds");
    return FPoints[static_cast<std::size_t>(aIndex)];
}

void TyufFieldPointList::writePoints(BinaryWriter& w) const
{
    w.i32(static_cast<std::int32_t>(FPoints.size()));
    for (const auto& p : FPoints)
        p.write(w);
}

void TyufFieldPointList::readPoints(BinaryReader& r)
{
    const std::int32_t n = r.i32();
    if (n < 0)
        throw EStreamError("Error reading field definition: negative point count");
    // At 8 bytes a point, 1000 points need 8000 bytes left in the stream. Testing before the
    // reserve stops a corrupt count from claiming gigabytes, and testing before the clear keeps
    // the present points.
    r.checkCount(static_cast<std::uint64_t>(n), 8, "field object points");
    FPoints.clear();
    FPoints.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        FPoints.push_back(RyufFieldPosition::read(r));
}

void TyufFieldPointList::rotatePoints(double aDegrees)
{
    for (auto& p : FPoints)
        p.Rotate(aDegrees);
}

void TyufFieldPointList::rotatePoints90()
{
    for (auto& p : FPoints)
        p.Rotate90Deg();
}

void TyufFieldPointList::transposePoints(std::int32_t dx, std::int32_t dy)
{
    for (auto& p : FPoints)
        p.Transpose(dx, dy);
}

TyufFieldMultiLineObject::TyufFieldMultiLineObject(TyufField* AOwner)
    : TyufFieldObject(AOwner, fotMultiLine)
{
}

void TyufFieldMultiLineObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    readPoints(aStream);
    if (aVersion >= TyufField::cFieldVersionWithLinePattern) {
        FLinePattern = static_cast<TyufLinePattern>(aStream.i32());
        FLineWidth = aStream.i32();
    }
}

void TyufFieldMultiLineObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    writePoints(aStream);
    aStream.i32(FLinePattern);
    aStream.i32(FLineWidth);
}

TyufFieldPlaneObject::TyufFieldPlaneObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotPlane) {}

// The material takes one byte, while line patterns take four; reader and writer must agree on this
// or the points after it are misread.
void TyufFieldPlaneObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FMaterial = static_cast<TyufMaterialType>(aStream.u8());
    readPoints(aStream);
}

void TyufFieldPlaneObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    aStream.u8(FMaterial);
    writePoints(aStream);
}

// ---- text ----------------------------------------------------------------------------------------

TyufFieldTextObject::TyufFieldTextObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotText) {}

void TyufFieldTextObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FPosition = RyufFieldPosition::read(aStream);
    FText = readStringFromStream(aStream);
    FAngle = aStream.i32();
    // Older records set 100 outright, so reading into a used object leaves no earlier scale
    // behind.
    FScale = aVersion >= TyufField::cFieldVersionWithTextScale ? aStream.i32() : 100;
}

void TyufFieldTextObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FPosition.write(aStream);
    writeStringToStream(aStream, FText);
    aStream.i32(FAngle);
    aStream.i32(FScale);
}

void TyufFieldTextObject::Rotate90Deg()
{
    FPosition.Rotate90Deg();
    FAngle = turnAngle90(FAngle);
}

void TyufFieldTextObject::Rotate(double aDegrees)
{
    FPosition.Rotate(aDegrees);
    FAngle = turnAngle(FAngle, aDegrees);
}

TyufFieldFreeFormObject::TyufFieldFreeFormObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotFreeForm) {}

// ---- soccer goal ---------------------------------------------------------------------------------

TyufFieldSoccerGoalObject::TyufFieldSoccerGoalObject(TyufField* AOwner)
    : TyufFieldObject(AOwner, fotSoccerGoal)
{
}

// Before version 6 there is neither size nor move flag, and the object keeps its own. Height is
// stored before width, the reverse of SetDimensions and of the net's record.
void TyufFieldSoccerGoalObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FPosition = RyufFieldPosition::read(aStream);
    FAngle = aStream.i32();
    if (aVersion >= TyufField::cFieldVersionWithObjectSize) {
        FHeight = aStream.i32();
        FWidth = aStream.i32();
        FCanMove = aStream.boolean();
    }
}

void TyufFieldSoccerGoalObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FPosition.write(aStream);
    aStream.i32(FAngle);
    aStream.i32(FHeight);
    aStream.i32(FWidth);
    aStream.boolean(FCanMove);
}

void TyufFieldSoccerGoalObject::Rotate90Deg()
{
    FPosition.Rotate90Deg();
    FAngle = turnAngle90(FAngle);
}

void TyufFieldSoccerGoalObject::Rotate(double aDegrees)
{
    FPosition.Rotate(aDegrees);
    FAngle = turnAngle(FAngle, aDegrees);
}

// Position and angle are both stored before the notification, so subscribers see no half-moved
// goal. The angle is not reduced to one turn here.
void TyufFieldSoccerGoalObject::setPosition(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aAngle)
{
    FPosition = {aXinMM, aYinMM};
    FAngle = aAngle;
    markFieldModified();
}

void TyufFieldSoccerGoalObject::SetDimensions(std::int32_t aWidthInMM, std::int32_t aHeightInMM)
{
    FWidth = aWidthInMM;
    FHeight = aHeightInMM;
    markFieldModified();
}

// Notifies the dataset without going through SetModified, so no penalty areas are recomputed from
// here.
void TyufFieldSoccerGoalObject::SetCanMove(bool v)
{
    FCanMove = v;
    notifyFieldDataset();
}

RyufCalculatedPosition TyufFieldSoccerGoalObject::GetWorldPos() const
{
    return metresOf(FPosition);
}

// ---- pylon and pole ------------------------------------------------------------------------------

TyufFieldPostObject::TyufFieldPostObject(TyufField* AOwner, TyufFieldObjectType aType, TColor aColor,
                                         bool aSizeFromV6)
    : TyufFieldObject(AOwner, aType), FSizeFromV6(aSizeFromV6)
{
    SetColor(aColor);
}

void TyufFieldPostObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FPosition = RyufFieldPosition::read(aStream);
    // Pylons pass true and have a size only from version 6 on; poles pass false and read it at
    // every version. A wrong choice would shift all later reads by 8 bytes.
    if (!FSizeFromV6 || aVersion >= TyufField::cFieldVersionWithObjectSize) {
        FHeight = aStream.i32();
        FWidth = aStream.i32();
    }
}

void TyufFieldPostObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FPosition.write(aStream);
    aStream.i32(FHeight);
    aStream.i32(FWidth);
}

void TyufFieldPostObject::setPosition(std::int32_t aXinMM, std::int32_t aYinMM)
{
    FPosition = {aXinMM, aYinMM};
    markFieldModified();
}

TyufFieldPylonObject::TyufFieldPylonObject(TyufField* AOwner)
    : TyufFieldPostObject(AOwner, fotPylon, clRed, true)
{
}

TyufFieldPoleObject::TyufFieldPoleObject(TyufField* AOwner)
    : TyufFieldPostObject(AOwner, fotPole, clGreen, false)
{
}

// ---- basket --------------------------------------------------------------------------------------

TyufFieldBasketObject::TyufFieldBasketObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotBasket) {}

// Needs no version test, as the layout is the same for all versions.
void TyufFieldBasketObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FPosition = RyufFieldPosition::read(aStream);
    FAngle = aStream.i32();
}

void TyufFieldBasketObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FPosition.write(aStream);
    aStream.i32(FAngle);
}

void TyufFieldBasketObject::Rotate90Deg()
{
    FPosition.Rotate90Deg();
    FAngle = turnAngle90(FAngle);
}

void TyufFieldBasketObject::Rotate(double aDegrees)
{
    FPosition.Rotate(aDegrees);
    FAngle = turnAngle(FAngle, aDegrees);
}

// A plain store: unlike the goal's setPosition, it neither marks the field modified nor notifies
// the dataset.
void TyufFieldBasketObject::setPosition(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aAngle)
{
    FPosition = {aXinMM, aYinMM};
    FAngle = aAngle;
}

// ---- net -----------------------------------------------------------------------------------------

TyufFieldNetObject::TyufFieldNetObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotNet) {}

// Width comes before height here, opposite to goals and posts, so the size reads cannot be shared
// with them unchanged.
void TyufFieldNetObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FPosition = RyufFieldPosition::read(aStream);
    FAngle = aStream.i32();
    FWidth = aStream.i32();
    FHeight = aStream.i32();
    FNetHeight = aStream.i32();
    FMeshWidth = aStream.i32();
}

void TyufFieldNetObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FPosition.write(aStream);
    aStream.i32(FAngle);
    aStream.i32(FWidth);
    aStream.i32(FHeight);
    aStream.i32(FNetHeight);
    aStream.i32(FMeshWidth);
}

void TyufFieldNetObject::Rotate90Deg()
{
    FPosition.Rotate90Deg();
    FAngle = turnAngle90(FAngle);
}

void TyufFieldNetObject::Rotate(double aDegrees)
{
    FPosition.Rotate(aDegrees);
    FAngle = turnAngle(FAngle, aDegrees);
}

void TyufFieldNetObject::setPosition(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aAngle)
{
    FPosition = {aXinMM, aYinMM};
    FAngle = aAngle;
}

// Stores only, like the net's setPosition; a caller that wants the field marked modified does so
// itself.
void TyufFieldNetObject::SetDimensions(std::int32_t aWidthInMM, std::int32_t aHeightInMM,
                                       std::int32_t aNetHeight, std::int32_t aMeshWidth)
{
    FWidth = aWidthInMM;
    FHeight = aHeightInMM;
    FNetHeight = aNetHeight;
    FMeshWidth = aMeshWidth;
}

// ---- rectangle -----------------------------------------------------------------------------------

TyufFieldRectangleObject::TyufFieldRectangleObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotRectangle) {}

void TyufFieldRectangleObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FRectangle = RyufFieldBox::read(aStream);
}

void TyufFieldRectangleObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FRectangle.write(aStream);
}

// ---- camera --------------------------------------------------------------------------------------

TyufFieldCameraObject::TyufFieldCameraObject(TyufField* AOwner) : TyufFieldObject(AOwner, fotCamera)
{
    SetColor(clRed);
}

// The area came with version 21 and the index with 22, so a version 21 record ends after the area.
// The values before them are read at every version.
void TyufFieldCameraObject::readFromStream(BinaryReader& aStream, std::uint8_t aVersion)
{
    TyufFieldObject::readFromStream(aStream, aVersion);
    FPosition = RyufFieldPosition::read(aStream);
    FViewerPos = RyufFieldPosition::read(aStream);
    FHeight = aStream.i32();
    FText = readStringFromStream(aStream);
    FTextAngle = aStream.i32();
    FScale = aStream.i32();
    FPanOffset = aStream.i32();
    if (aVersion >= TyufField::cFieldVersionWithCameraArea)
        FArea = readStringFromStream(aStream);
    if (aVersion >= TyufField::cFieldVersionWithCameraIndex)
        FCameraIndex = aStream.i32();
}

void TyufFieldCameraObject::writeToStream(BinaryWriter& aStream) const
{
    TyufFieldObject::writeToStream(aStream);
    FPosition.write(aStream);
    FViewerPos.write(aStream);
    aStream.i32(FHeight);
    writeStringToStream(aStream, FText);
    aStream.i32(FTextAngle);
    aStream.i32(FScale);
    aStream.i32(FPanOffset);
    writeStringToStream(aStream, FArea);
    aStream.i32(FCameraIndex);
}

void TyufFieldCameraObject::Rotate90Deg()
{
    FPosition.Rotate90Deg();
    FTextAngle = turnAngle90(FTextAngle);
}

void TyufFieldCameraObject::Rotate(double aDegrees)
{
    FPosition.Rotate(aDegrees);
    FTextAngle = turnAngle(FTextAngle, aDegrees);
}

// The viewer position follows the camera while the two coincide, so the comparison must come
// before FPosition is overwritten. With both at (0, 0), a move to (5000, 0) takes both along; with
// the viewer at (1000, 0), only the camera moves.
void TyufFieldCameraObject::setPosition(std::int32_t aXinMM, std::int32_t aYinMM)
{
    if (FViewerPos == FPosition)
        FViewerPos = {aXinMM, aYinMM};
    FPosition = {aXinMM, aYinMM};
    markFieldModified();
}

// Setting this to the camera's own position ties the two together again for later setPosition
// calls.
void TyufFieldCameraObject::setViewerPos(std::int32_t aXinMM, std::int32_t aYinMM)
{
    FViewerPos = {aXinMM, aYinMM};
    markFieldModified();
}

void TyufFieldCameraObject::SetHeight(std::int32_t v)
{
    FHeight = v;
    markFieldModified();
}

void TyufFieldCameraObject::SetText(const QString& v)
{
    FText = v;
    markFieldModified();
}

// Combines the viewer's place, not the camera's, with the camera height: FHeight 2500 gives ZinM
// 2.5.
RyufCalculatedPosition TyufFieldCameraObject::GetViewPos() const
{
    return metresOf(FViewerPos, FHeight / 1000.0);
}

} // namespace yuf
