#pragma once
// Drawn objects of a field: lines, circles and arcs, multi-lines, planes, texts, goals, pylons,
// baskets, nets, poles, rectangles and camera markers. All share one abstract base so the field
// can stream, move and turn them without knowing their kind.
//
// An object created with a field as owner is appended to that field's list and owned by it from
// then on (the field frees it on DeleteObject, clearObjects and in its destructor).

#include "model/field/FieldDeps.h"
#include "model/field/FieldTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufField;

// Type code of an object (one byte in the field definition stream).
enum TyufFieldObjectType : std::uint8_t {
    fotLine = 0,
    fotCircle = 1,
    fotMultiLine = 2,
    fotPlane = 3,
    fotText = 4,
    fotFreeForm = 5,
    fotSoccerGoal = 6,
    fotPylon = 7,
    fotBasket = 8,
    fotNet = 9,
    fotPole = 10,
    fotRectangle = 11,
    fotCamera = 12
};
YUF_ENUM_RANGE(TyufFieldObjectType, fotLine, fotCamera);

// Stored as an int32; values outside the declared ones are kept as they are.
enum TyufLinePattern : std::int32_t { lnpSolid = 0, lnpDotted = 1, lnpDashes = 2, lnpDotDash = 3 };

class TyufFieldObject {
public:
    virtual ~TyufFieldObject();
    TyufFieldObject(const TyufFieldObject&) = delete;
    TyufFieldObject& operator=(const TyufFieldObject&) = delete;

    // aVersion: the low byte of the field definition's version. The base reads name, colour and
    // visibility; each kind reads the base part first, then its own fields.
    virtual void readFromStream(BinaryReader& aStream, std::uint8_t aVersion);
    virtual void writeToStream(BinaryWriter& aStream) const;
    // Quarter turn counter-clockwise about the field origin.
    virtual void Rotate90Deg() = 0;
    // Turn about the field origin by aDegrees counter-clockwise.
    virtual void Rotate(double aDegrees) = 0;
    virtual void Transpose(std::int32_t aXOffsetInMM, std::int32_t aYOffsetInMM) = 0;

    TyufField* Field() const { return FField; }
    TyufFieldObjectType ObjectType() const { return FObjectType; }
    const QString& Name() const { return FName; }
    void SetName(const QString& aName) { FName = aName; }
    TColor Color() const { return FColor; }
    void SetColor(TColor aColor) { FColor = aColor; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool aVisible) { FVisible = aVisible; }
    // Not streamed; looked for by TyufField::FieldObjectNameStartWith.
    bool AutoCreated() const { return FAutoCreated; }
    void SetAutoCreated(bool aValue) { FAutoCreated = aValue; }

protected:
    TyufFieldObject(TyufField* AOwner, TyufFieldObjectType aType);
    // Calls SetModified(true) of the owning field, when there is one.
    void markFieldModified();
    // Calls the owning field's dataset NotifyFieldChanged, when there are both.
    void notifyFieldDataset();

private:
    friend class TyufField;
    TyufField* FField = nullptr;
    TyufFieldObjectType FObjectType;
    QString FName;
    TColor FColor = clWhite;
    bool FVisible = true;
    bool FAutoCreated = false;
};

// The virtual constructor: a new object of the kind, appended to AOwner when given. Returns
// nullptr for a code that names no kind.
TyufFieldObject* createFieldObject(int aObjectType, TyufField* AOwner);

class TyufFieldLineObject : public TyufFieldObject {
public:
    explicit TyufFieldLineObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override;
    void Rotate(double aDegrees) override;
    void Transpose(std::int32_t aXOffsetInMM, std::int32_t aYOffsetInMM) override;

    const RyufFieldPosition& StartPoint() const { return FStartPoint; }
    const RyufFieldPosition& EndPoint() const { return FEndPoint; }
    // Store the point and clear CoefficientCalculated.
    void setStartPoint(std::int32_t aXinMM, std::int32_t aYinMM);
    void setEndPoint(std::int32_t aXinMM, std::int32_t aYinMM);
    // The points in metres, Z = HeightInMM / 1000; no other field set.
    RyufCalculatedPosition StartPos() const;
    RyufCalculatedPosition EndPos() const;

    TyufLinePattern LinePattern() const { return FLinePattern; }
    void SetLinePattern(TyufLinePattern v) { FLinePattern = v; }
    std::int32_t LineWidth() const { return FLineWidth; }
    void SetLineWidth(std::int32_t v) { FLineWidth = v; }
    std::int32_t HeightInMM() const { return FHeightInMM; }
    void SetHeightInMM(std::int32_t v) { FHeightInMM = v; }
    TyufLineCrossingDirection DefaultCrossingDirection() const { return FDefaultCrossingDirection; }
    void SetDefaultCrossingDirection(TyufLineCrossingDirection v) { FDefaultCrossingDirection = v; }

    // Angle, slope, intercept (m), perpendicular slope and length (m) of the line.
    void CalculateCoefficients();
    // The line's direction turned a quarter counter-clockwise, from the rounded angle in
    // degrees (computes the coefficients first when they are not valid).
    TyufLineCrossingDirection CalcDefaultCrossingDirection();
    double Angle() const { return FAngle; }
    // FAngle for the default direction; the opposite angle (in 0..2pi) for any other.
    double Angle(TyufLineCrossingDirection aCrossingDirection) const;
    double A() const { return FA; }
    double B() const { return FB; }
    double C() const { return FC; }
    bool CoefficientCalculated() const { return FCoefficientCalculated; }
    double LengthInM() const { return FLineLength; }

private:
    RyufFieldPosition FStartPoint;
    RyufFieldPosition FEndPoint;
    TyufLinePattern FLinePattern = lnpSolid;
    std::int32_t FLineWidth = 2;
    double FB = 0, FC = 0, FA = 0, FAngle = 0;
    bool FCoefficientCalculated = false;
    double FLineLength = 0;
    TyufLineCrossingDirection FDefaultCrossingDirection = lcdNone;
    std::int32_t FHeightInMM = 0;
};

// A circle or an arc (start 0 and end 360 draw a full circle).
class TyufFieldCircleObject : public TyufFieldObject {
public:
    explicit TyufFieldCircleObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override;
    void Rotate(double aDegrees) override;
    void Transpose(std::int32_t aXOffsetInMM, std::int32_t aYOffsetInMM) override;

    const RyufFieldPosition& CenterPoint() const { return FCenterPoint; }
    void setCenterPoint(std::int32_t aXinMM, std::int32_t aYinMM) { FCenterPoint = {aXinMM, aYinMM}; }
    std::int32_t RadiusInMM() const { return FRadiusInMM; }
    void SetRadiusInMM(std::int32_t v) { FRadiusInMM = v; }
    std::int32_t StartAngle() const { return FStartAngle; }
    void SetStartAngle(std::int32_t v) { FStartAngle = v; }
    std::int32_t EndAngle() const { return FEndAngle; }
    void SetEndAngle(std::int32_t v) { FEndAngle = v; }
    TyufLinePattern LinePattern() const { return FLinePattern; }
    void SetLinePattern(TyufLinePattern v) { FLinePattern = v; }
    std::int32_t LineWidth() const { return FLineWidth; }
    void SetLineWidth(std::int32_t v) { FLineWidth = v; }

private:
    void turnArc(std::int64_t aStart, std::int64_t aEnd);
    RyufFieldPosition FCenterPoint;
    std::int32_t FRadiusInMM = 0;
    std::int32_t FStartAngle = 0;
    std::int32_t FEndAngle = 360;
    TyufLinePattern FLinePattern = lnpSolid;
    std::int32_t FLineWidth = 2;
};

// Point list shared by the multi-line and the plane.
class TyufFieldPointList {
public:
    void addPoint(const RyufFieldPosition& aPoint) { FPoints.push_back(aPoint); }
    void addPoint(std::int32_t aXinMM, std::int32_t aYinMM) { FPoints.push_back({aXinMM, aYinMM}); }
    // Index in 0..count-1, else std::out_of_range.
    void SetPoint(int aIndex, std::int32_t aXinMM, std::int32_t aYinMM);
    void ClearPoints() { FPoints.clear(); }
    const RyufFieldPosition& getPoint(int aIndex) const;
    int getPointCount() const { return static_cast<int>(FPoints.size()); }
    const std::vector<RyufFieldPosition>& Points() const { return FPoints; }

protected:
    void writePoints(BinaryWriter& w) const;
    void readPoints(BinaryReader& r);
    void rotatePoints(double aDegrees);
    void rotatePoints90();
    void transposePoints(std::int32_t dx, std::int32_t dy);
    std::vector<RyufFieldPosition> FPoints;
};

// An open or closed polyline.
class TyufFieldMultiLineObject : public TyufFieldObject, public TyufFieldPointList {
public:
    explicit TyufFieldMultiLineObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override { rotatePoints90(); }
    void Rotate(double aDegrees) override { rotatePoints(aDegrees); }
    void Transpose(std::int32_t dx, std::int32_t dy) override { transposePoints(dx, dy); }

    TyufLinePattern LinePattern() const { return FLinePattern; }
    void SetLinePattern(TyufLinePattern v) { FLinePattern = v; }
    std::int32_t LineWidth() const { return FLineWidth; }
    void SetLineWidth(std::int32_t v) { FLineWidth = v; }

private:
    TyufLinePattern FLinePattern = lnpSolid;
    std::int32_t FLineWidth = 2;
};

// A filled polygon.
class TyufFieldPlaneObject : public TyufFieldObject, public TyufFieldPointList {
public:
    explicit TyufFieldPlaneObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override { rotatePoints90(); }
    void Rotate(double aDegrees) override { rotatePoints(aDegrees); }
    void Transpose(std::int32_t dx, std::int32_t dy) override { transposePoints(dx, dy); }

    TyufMaterialType Material() const { return FMaterial; }
    void SetMaterial(TyufMaterialType v) { FMaterial = v; }

private:
    TyufMaterialType FMaterial = matNone;
};

class TyufFieldTextObject : public TyufFieldObject {
public:
    explicit TyufFieldTextObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override;
    void Rotate(double aDegrees) override;
    void Transpose(std::int32_t dx, std::int32_t dy) override { FPosition.Transpose(dx, dy); }

    const RyufFieldPosition& Position() const { return FPosition; }
    void setPosition(std::int32_t aXinMM, std::int32_t aYinMM) { FPosition = {aXinMM, aYinMM}; }
    const QString& Text() const { return FText; }
    void SetText(const QString& v) { FText = v; }
    std::int32_t Angle() const { return FAngle; }
    void SetAngle(std::int32_t v) { FAngle = v; }
    std::int32_t Scale() const { return FScale; }
    void SetScale(std::int32_t v) { FScale = v; }

private:
    RyufFieldPosition FPosition;
    QString FText;
    std::int32_t FAngle = 0;
    std::int32_t FScale = 100;
};

// No data beyond name, colour and visibility; ignores moves and turns.
class TyufFieldFreeFormObject : public TyufFieldObject {
public:
    explicit TyufFieldFreeFormObject(TyufField* AOwner = nullptr);
    void Rotate90Deg() override {}
    void Rotate(double) override {}
    void Transpose(std::int32_t, std::int32_t) override {}
};

class TyufFieldSoccerGoalObject : public TyufFieldObject {
public:
    explicit TyufFieldSoccerGoalObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override;
    void Rotate(double aDegrees) override;
    void Transpose(std::int32_t dx, std::int32_t dy) override { FPosition.Transpose(dx, dy); }

    const RyufFieldPosition& Position() const { return FPosition; }
    std::int32_t Angle() const { return FAngle; }
    // Store position and angle; mark the field modified.
    void setPosition(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aAngle);
    // Store both; mark the field modified.
    void SetDimensions(std::int32_t aWidthInMM, std::int32_t aHeightInMM);
    std::int32_t Width() const { return FWidth; }
    void SetWidth(std::int32_t v) { FWidth = v; }
    std::int32_t Height() const { return FHeight; }
    void SetHeight(std::int32_t v) { FHeight = v; }
    bool CanMove() const { return FCanMove; }
    // Stores the flag and notifies the field's dataset.
    void SetCanMove(bool v);
    // A cleared position with X and Y = the goal's position in metres.
    RyufCalculatedPosition GetWorldPos() const;

private:
    RyufFieldPosition FPosition{1000, 0};
    std::int32_t FAngle = 0;
    std::int32_t FWidth = 7315;
    std::int32_t FHeight = 2438;
    bool FCanMove = false;
};

// Common part of pylons and poles: position (which marks the field) and size.
class TyufFieldPostObject : public TyufFieldObject {
public:
    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override { FPosition.Rotate90Deg(); }
    void Rotate(double aDegrees) override { FPosition.Rotate(aDegrees); }
    void Transpose(std::int32_t dx, std::int32_t dy) override { FPosition.Transpose(dx, dy); }

    const RyufFieldPosition& Position() const { return FPosition; }
    // Stores the position and marks the field modified.
    void setPosition(std::int32_t aXinMM, std::int32_t aYinMM);
    std::int32_t Width() const { return FWidth; }
    void SetWidth(std::int32_t v) { FWidth = v; }
    std::int32_t Height() const { return FHeight; }
    void SetHeight(std::int32_t v) { FHeight = v; }
    bool CanMove() const { return FCanMove; }
    void SetCanMove(bool v) { FCanMove = v; }

protected:
    TyufFieldPostObject(TyufField* AOwner, TyufFieldObjectType aType, TColor aColor, bool aSizeFromV6);

private:
    RyufFieldPosition FPosition{1000, 0};
    std::int32_t FWidth = 500;
    std::int32_t FHeight = 640;
    bool FCanMove = false;
    bool FSizeFromV6;
};

class TyufFieldPylonObject : public TyufFieldPostObject {
public:
    explicit TyufFieldPylonObject(TyufField* AOwner = nullptr);
};

class TyufFieldPoleObject : public TyufFieldPostObject {
public:
    explicit TyufFieldPoleObject(TyufField* AOwner = nullptr);
};

class TyufFieldBasketObject : public TyufFieldObject {
public:
    explicit TyufFieldBasketObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override;
    void Rotate(double aDegrees) override;
    void Transpose(std::int32_t dx, std::int32_t dy) override { FPosition.Transpose(dx, dy); }

    const RyufFieldPosition& Position() const { return FPosition; }
    std::int32_t Angle() const { return FAngle; }
    void setPosition(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aAngle);

private:
    RyufFieldPosition FPosition;
    std::int32_t FAngle = 0;
};

class TyufFieldNetObject : public TyufFieldObject {
public:
    explicit TyufFieldNetObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override;
    void Rotate(double aDegrees) override;
    void Transpose(std::int32_t dx, std::int32_t dy) override { FPosition.Transpose(dx, dy); }

    const RyufFieldPosition& Position() const { return FPosition; }
    std::int32_t Angle() const { return FAngle; }
    void setPosition(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aAngle);
    void SetDimensions(std::int32_t aWidthInMM, std::int32_t aHeightInMM, std::int32_t aNetHeight,
                       std::int32_t aMeshWidth);
    void DefaultTennisNet() { SetDimensions(14020, 914, 914, 100); }
    void DefaultVolleyballNet() { SetDimensions(9144, 2438, 1000, 100); }
    void DefaultBadmintonNet() { SetDimensions(6100, 1550, 760, 100); }
    std::int32_t Width() const { return FWidth; }
    void SetWidth(std::int32_t v) { FWidth = v; }
    std::int32_t Height() const { return FHeight; }
    void SetHeight(std::int32_t v) { FHeight = v; }
    bool CanMove() const { return FCanMove; }
    void SetCanMove(bool v) { FCanMove = v; }
    std::int32_t NetHeight() const { return FNetHeight; }
    void SetNetHeight(std::int32_t v) { FNetHeight = v; }
    std::int32_t MeshWidth() const { return FMeshWidth; }
    void SetMeshWidth(std::int32_t v) { FMeshWidth = v; }

private:
    RyufFieldPosition FPosition;
    std::int32_t FAngle = 0;
    std::int32_t FWidth = 12970;
    std::int32_t FHeight = 914;
    bool FCanMove = true;
    std::int32_t FNetHeight = 914;
    std::int32_t FMeshWidth = 45;
};

class TyufFieldRectangleObject : public TyufFieldObject {
public:
    explicit TyufFieldRectangleObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override { FRectangle.Rotate90Deg(); }
    void Rotate(double aDegrees) override { FRectangle.Rotate(aDegrees); }
    void Transpose(std::int32_t dx, std::int32_t dy) override { FRectangle.Transpose(dx, dy); }

    const RyufFieldBox& Rectangle() const { return FRectangle; }
    const RyufFieldPosition& LeftTopPoint() const { return FRectangle.LeftTop; }
    const RyufFieldPosition& RightBottomPoint() const { return FRectangle.RightBottom; }
    void setLeftTopPoint(std::int32_t aXinMM, std::int32_t aYinMM) { FRectangle.LeftTop = {aXinMM, aYinMM}; }
    void setRightBottomPoint(std::int32_t aXinMM, std::int32_t aYinMM) { FRectangle.RightBottom = {aXinMM, aYinMM}; }
    // Edges included.
    bool IsInBox(double aXinMM, double aYinMM) const { return FRectangle.PositionInBox(aXinMM, aYinMM); }

private:
    RyufFieldBox FRectangle;
};

// A camera marker: where a dome camera stands and where it is viewed from.
class TyufFieldCameraObject : public TyufFieldObject {
public:
    explicit TyufFieldCameraObject(TyufField* AOwner = nullptr);

    void readFromStream(BinaryReader& aStream, std::uint8_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;
    void Rotate90Deg() override;
    void Rotate(double aDegrees) override;
    void Transpose(std::int32_t dx, std::int32_t dy) override { FPosition.Transpose(dx, dy); }

    const RyufFieldPosition& Position() const { return FPosition; }
    // The viewer position follows when it equalled the old position; marks the field.
    void setPosition(std::int32_t aXinMM, std::int32_t aYinMM);
    const RyufFieldPosition& ViewerPos() const { return FViewerPos; }
    void setViewerPos(std::int32_t aXinMM, std::int32_t aYinMM);
    std::int32_t Height() const { return FHeight; }
    void SetHeight(std::int32_t v);
    const QString& Text() const { return FText; }
    void SetText(const QString& v);
    std::int32_t TextAngle() const { return FTextAngle; }
    void SetTextAngle(std::int32_t v) { FTextAngle = v; }
    std::int32_t Scale() const { return FScale; }
    void SetScale(std::int32_t v) { FScale = v; }
    std::int32_t PanOffset() const { return FPanOffset; }
    void SetPanOffset(std::int32_t v) { FPanOffset = v; }
    // Name of the rectangle object that is the camera's follow area.
    const QString& Area() const { return FArea; }
    void SetArea(const QString& v) { FArea = v; }
    std::int32_t CameraIndex() const { return FCameraIndex; }
    void SetCameraIndex(std::int32_t v) { FCameraIndex = v; }
    // The viewer position in metres, Z = Height / 1000.
    RyufCalculatedPosition GetViewPos() const;

private:
    RyufFieldPosition FPosition{1000, 0};
    RyufFieldPosition FViewerPos{1000, 0};
    std::int32_t FHeight = 9000;
    QString FText;
    std::int32_t FTextAngle = 0;
    std::int32_t FScale = 100;
    std::int32_t FPanOffset = 0;
    QString FArea;
    std::int32_t FCameraIndex = 0;
};

} // namespace yuf
