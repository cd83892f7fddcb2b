/*
 * Holds a field's objects, boxes, penalty areas and GPS reference, and answers lookups and
 * position tests on them. The FObjects list owns the objects; the finish-line pointers only refer
 * to objects and are reset before those are destroyed. The Add methods create, name and set up an
 * object and, except for AddMultiLine, then notify the dataset if there is one. Property setters
 * store a changed value and go through SetModified, which also refreshes the penalty areas. The
 * two GPS conversions rely on the factors, zero point and rotation that SetGPSFieldLocation
 * stores.
 */
#include "model/field/Field.h"

#include "shared/geometry/Geometry.h"
#include "shared/stream/StreamStrings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yuf {

using fieldmath::halfSum;
using fieldmath::roundToInt32;

namespace {

// Half the circumference of a spherical earth, the distance covered by 180 degrees of latitude.
constexpr double cHalfCircumference = 20015086.79602057; // metres
constexpr double cLatDegPerMetre = 8.993216059187306e-6;  // 180 / cHalfCircumference

// Folds a to z only; other characters, such as accented letters, are left as they are and so
// compare exactly. The result does not depend on the locale.
char16_t upperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// True when name begins with prefix, ignoring ASCII case: "Pole12" matches "pole". An empty prefix
// matches every name.
bool samePrefix(const QString& name, const QString& prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (upperAscii(name[i].unicode()) != upperAscii(prefix[i].unicode()))
            return false;
    return true;
}

} // namespace

// With equal lengths a prefix match covers the whole string, so this is equality without regard to
// ASCII case.
bool TyufField::sameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && samePrefix(a, b);
}

TyufField::TyufField(IyufFieldDataset* aDataSet) : FDataSet(aDataSet) {}

// Starts without a dataset, so notifyDataset has nobody to call. The delegated constructor has
// finished before the load begins, so if LoadFromFile throws, the destructor still runs.
TyufField::TyufField(const QString& aFilename) : TyufField(static_cast<IyufFieldDataset*>(nullptr))
{
    LoadFromFile(aFilename);
}

TyufField::~TyufField()
{
    // The finish-line pointers do not own their objects, so they are reset before the list
    // destroys its entries. Clearing the list here also means the objects go while the field's
    // other members still exist.
    FTrackFinishLine1 = nullptr;
    FTrackFinishLine2 = nullptr;
    FObjects.clear();
}

void TyufField::notifyDataset()
{
    if (FDataSet)
        FDataSet->NotifyFieldChanged();
}

// ---- objects -------------------------------------------------------------------------------------

void TyufField::addFieldObject(TyufFieldObject* anObject)
{
    // The list entry takes ownership of the raw pointer, so an object must be added only once and
    // not be deleted by the caller. Null is ignored.
    if (!anObject)
        return;
    anObject->FField = this;
    FObjects.emplace_back(anObject);
}

// Must be called before an object is removed, otherwise a finish-line pointer would dangle.
void TyufField::forgetFinishLine(const TyufFieldObject* aObject)
{
    if (FTrackFinishLine1 == aObject)
        FTrackFinishLine1 = nullptr;
    if (FTrackFinishLine2 == aObject)
        FTrackFinishLine2 = nullptr;
}

// Compares by address, and an object that is not in the list is left alone. After a successful
// call, pointers to the object held elsewhere are no longer valid.
void TyufField::DeleteObject(TyufFieldObject* aObject)
{
    auto it = std::find_if(FObjects.begin(), FObjects.end(), [aObject](const auto& p) { return p.get() == aObject; });
    if (it == FObjects.end())
        return;
    forgetFinishLine(aObject);
    FObjects.erase(it);
}

void TyufField::clearObjects()
{
    FTrackFinishLine1 = nullptr;
    FTrackFinishLine2 = nullptr;
    FObjects.clear();
}

// A negative index, such as the -1 of a failed name search, gives null, while an index past the
// end throws.
TyufFieldObject* TyufField::getFieldObject(int anIndex) const
{
    if (anIndex < 0)
        return nullptr;
    if (anIndex >= getFieldObjectCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(anIndex) + ")");
    return FObjects[static_cast<std::size_t>(anIndex)].get();
}

TyufFieldObject* TyufField::FieldObjectByName(const QString& aObjectName) const
{
    const int i = FieldObjectIndexOf(aObjectName);
    return i < 0 ? nullptr : FObjects[static_cast<std::size_t>(i)].get();
}

// Returns the first match in list order, or -1. Names are compared through sameName, so "Goal1"
// and "goal1" count as the same.
int TyufField::FieldObjectIndexOf(const QString& aObjectName) const
{
    for (std::size_t i = 0; i < FObjects.size(); ++i)
        if (sameName(FObjects[i]->Name(), aObjectName))
            return static_cast<int>(i);
    return -1;
}

// Searches auto-created objects only; with aAutoCreated false the result is null without a search.
TyufFieldObject* TyufField::FieldObjectNameStartWith(const QString& aObjectName, bool aAutoCreated) const
{
    if (!aAutoCreated)
        return nullptr;
    for (const auto& o : FObjects)
        if (o->AutoCreated() && samePrefix(o->Name(), aObjectName))
            return o.get();
    return nullptr;
}

TyufFieldCameraObject* TyufField::FieldCameraObjectByCamIndex(std::int32_t aCamIndex) const
{
    for (const auto& o : FObjects)
        if (o->ObjectType() == fotCamera) {
            // The type test above is what makes this static_cast valid.
            auto* cam = static_cast<TyufFieldCameraObject*>(o.get());
            if (cam->CameraIndex() == aCamIndex)
                return cam;
        }
    return nullptr;
}

// Picks the goal with the smallest X for igLeft and the largest X for any other value. On equal X
// the earlier goal in the list stays, a lone goal is returned for either side, and null means
// there is no goal.
TyufFieldSoccerGoalObject* TyufField::GetSoccerGoal(TyufGoalAlign Aligned) const
{
    TyufFieldSoccerGoalObject* best = nullptr;
    for (const auto& o : FObjects) {
        if (o->ObjectType() != fotSoccerGoal)
            continue;
        auto* goal = static_cast<TyufFieldSoccerGoalObject*>(o.get());
        if (!best)
            best = goal;
        else if (Aligned == igLeft ? goal->Position().XinMM < best->Position().XinMM
                                   : goal->Position().XinMM > best->Position().XinMM)
            best = goal;
    }
    return best;
}

// Counts up from 1 to the first free number, so gaps are filled: with line1 and line3 present,
// "line" gives line2. The loop ends because the list is finite.
QString TyufField::NewObjectName(const QString& aBase) const
{
    for (int n = 1;; ++n) {
        const QString candidate = aBase + QString::number(n);
        if (FieldObjectIndexOf(candidate) < 0)
            return candidate;
    }
}

// ---- adding objects ------------------------------------------------------------------------------

TyufFieldLineObject* TyufField::AddLine(const RyufCalculatedPosition& aFromPos, const RyufCalculatedPosition& aToPos,
                                        const QString& aName)
{
    // An empty name or one already in use is replaced by a numbered one, so the caller should read
    // the name from the returned line. The end points come in metres and are stored in millimetres
    // without the straightening done by the integer overload.
    const QString name = (aName.isEmpty() || FieldObjectIndexOf(aName) >= 0) ? NewObjectName("line") : aName;
    auto* line = new TyufFieldLineObject(this);
    line->SetName(name);
    line->setStartPoint(roundToInt32(aFromPos.XinM * 1000), roundToInt32(aFromPos.YinM * 1000));
    line->setEndPoint(roundToInt32(aToPos.XinM * 1000), roundToInt32(aToPos.YinM * 1000));
    line->SetVisible(true);
    notifyDataset();
    return line;
}

TyufFieldLineObject* TyufField::AddLine(std::int32_t aFromXinMM, std::int32_t aFromYinMM, std::int32_t aToXinMM,
                                        std::int32_t aToYinMM, const QString& aName)
{
    const QString name = (aName.isEmpty() || FieldObjectIndexOf(aName) >= 0) ? NewObjectName("line") : aName;
    auto* line = new TyufFieldLineObject(this);
    line->SetName(name);
    line->setStartPoint(aFromXinMM, aFromYinMM);
    line->setEndPoint(aToXinMM, aToYinMM);
    line->CalculateCoefficients();
    // The direction is taken from the line as drawn and decides below which coordinate is
    // averaged. A line crossed along X runs along Y, so its ends get a common X: 1000 and 1040
    // both become 1020. The coefficients are then calculated again, since those from above belong
    // to the old end points.
    const TyufLineCrossingDirection dir = line->CalcDefaultCrossingDirection();
    line->SetDefaultCrossingDirection(dir);
    // Lines drawn nearly along an axis are straightened onto it.
    if (dir == lcdPositiveX || dir == lcdNegativeX) {
        const std::int32_t x = halfSum(aFromXinMM, aToXinMM);
        line->setStartPoint(x, aFromYinMM);
        line->setEndPoint(x, aToYinMM);
        line->CalculateCoefficients();
    } else if (dir == lcdPositiveY || dir == lcdNegativeY) {
        const std::int32_t y = halfSum(aFromYinMM, aToYinMM);
        line->setStartPoint(aFromXinMM, y);
        line->setEndPoint(aToXinMM, y);
        line->CalculateCoefficients();
    }
    line->SetVisible(true);
    notifyDataset();
    return line;
}

// The name argument is ignored in favour of a numbered one. The object is returned without points
// and without notifying the dataset, so the caller adds the points.
TyufFieldMultiLineObject* TyufField::AddMultiLine(const QString& /*aName*/)
{
    auto* ml = new TyufFieldMultiLineObject(this);
    ml->SetName(NewObjectName("multiline"));
    ml->SetVisible(true);
    return ml;
}

TyufFieldPylonObject* TyufField::AddPylon(std::int32_t aXinMM, std::int32_t aYinMM)
{
    auto* p = new TyufFieldPylonObject(this);
    p->SetName(NewObjectName("pylon"));
    // The position (0, 0) stands for "not given" and puts the pylon at the centre of the field
    // box. AddPole takes (0, 0) literally.
    if (aXinMM == 0 && aYinMM == 0)
        p->setPosition(FFieldBox.CentreXInMM(), FFieldBox.CentreYInMM());
    else
        p->setPosition(aXinMM, aYinMM);
    p->SetVisible(true);
    p->SetCanMove(true);
    notifyDataset();
    return p;
}

TyufFieldPoleObject* TyufField::AddPole(std::int32_t aXinMM, std::int32_t aYinMM, TColor aColor)
{
    auto* p = new TyufFieldPoleObject(this);
    p->SetName(NewObjectName("pole"));
    p->setPosition(aXinMM, aYinMM);
    p->SetVisible(true);
    p->SetCanMove(true);
    p->SetColor(aColor);
    notifyDataset();
    return p;
}

TyufFieldSoccerGoalObject* TyufField::AddSoccerGoal()
{
    auto* g = new TyufFieldSoccerGoalObject(this);
    g->SetName(NewObjectName("Goal"));
    g->SetVisible(true);
    g->SetColor(clWhite);
    g->setPosition(FFieldBox.CentreXInMM(), FFieldBox.CentreYInMM(), 0);
    g->SetCanMove(true);
    // Without a dataset the field's own sport sizes the goal.
    switch (FDataSet ? FDataSet->SportType() : FSportType) {
    case sportSoccer: g->SetDimensions(7315, 2438); break;
    case sportHandball: g->SetDimensions(3000, 2000); break;
    case sportHockey: g->SetDimensions(3660, 2140); break;
    case sportIceHockey: g->SetDimensions(1830, 1230); break;
    case sportUniHockey: g->SetDimensions(1400, 1050); break;
    default: break;
    }
    notifyDataset();
    return g;
}

TyufFieldTextObject* TyufField::AddText(const QString& aText, std::int32_t aXinMM, std::int32_t aYinMM, TColor aColor)
{
    auto* t = new TyufFieldTextObject(this);
    t->SetName(NewObjectName("text"));
    t->SetText(aText);
    t->setPosition(aXinMM, aYinMM);
    t->SetColor(aColor);
    t->SetVisible(true);
    notifyDataset();
    return t;
}

TyufFieldRectangleObject* TyufField::AddRectangle(const RyufFieldPosition& aLeftTop, const RyufFieldPosition& aRightBottom)
{
    auto* r = new TyufFieldRectangleObject(this);
    r->SetName(NewObjectName("rect"));
    r->setLeftTopPoint(aLeftTop.XinMM, aLeftTop.YinMM);
    r->setRightBottomPoint(aRightBottom.XinMM, aRightBottom.YinMM);
    r->SetColor(clWhite);
    r->SetVisible(true);
    notifyDataset();
    return r;
}

// Adds a camera or updates the one that already has this name, so repeated calls do not pile up
// duplicates. An object of another type with the same name is deleted, which invalidates pointers
// to it. Returns null for an empty name.
TyufFieldCameraObject* TyufField::AddCamera(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aZinMM,
                                            std::int32_t aPanOffset, TColor aColor, const QString& aName)
{
    if (aName.isEmpty())
        return nullptr;
    TyufFieldCameraObject* cam = nullptr;
    if (TyufFieldObject* existing = FieldObjectByName(aName)) {
        if (existing->ObjectType() == fotCamera)
            cam = static_cast<TyufFieldCameraObject*>(existing);
        else
            DeleteObject(existing);
    }
    if (!cam) {
        cam = new TyufFieldCameraObject(this);
        cam->SetName(aName);
    }
    // A reused camera keeps the spelling of its existing name, as the search ignores ASCII case,
    // while its text takes the new spelling.
    cam->setPosition(aXinMM, aYinMM);
    cam->SetHeight(aZinMM);
    cam->SetPanOffset(aPanOffset);
    cam->SetText(aName);
    cam->SetColor(aColor);
    cam->SetVisible(true);
    notifyDataset();
    return cam;
}

// ---- lanes and sectors ---------------------------------------------------------------------------

RyufLaneDef TyufField::getLane(int anIndex) const
{
    // Unlike getFieldObject, a negative index throws here too. The definition is returned by
    // value, so changing the result does not change the field.
    if (anIndex < 0 || anIndex >= getLaneCount())
        throw std::out_of_range("Lane index out of bounds");
    return FLanes[static_cast<std::size_t>(anIndex)];
}

RyufSectorDef TyufField::getSector(int anIndex) const
{
    if (anIndex < 0 || anIndex >= getSectorCount())
        throw std::out_of_range("Sector index out of bounds");
    return FSectors[static_cast<std::size_t>(anIndex)];
}

RyufFieldSectorDef TyufField::getFieldSector(int anIndex) const
{
    if (anIndex < 0 || anIndex >= getFieldSectorCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(anIndex) + ")");
    return FFieldSectors[static_cast<std::size_t>(anIndex)];
}

// ---- geometry ------------------------------------------------------------------------------------

bool TyufField::InMeasurementBox(const RyufPositionRec& aPos) const
{
    return FMeasureBox.PositionInBox(aPos.XinMM, aPos.YinMM);
}

bool TyufField::isOnField(const RyufFieldPosition& aPos) const
{
    return FMeasureBox.PositionInBox(aPos.XinMM, aPos.YinMM);
}

bool TyufField::isOnField(std::int32_t aXinMM, std::int32_t aYinMM) const
{
    // A coordinate of exactly 0 gives false, so (0, 5000) is rejected even inside the measure box.
    // The RyufFieldPosition overload has no such test.
    if (aXinMM == 0 || aYinMM == 0)
        return false;
    return FMeasureBox.PositionInBox(aXinMM, aYinMM);
}

bool TyufField::isOnField(const RyufCalculatedPosition& aPos) const
{
    if (aPos.XinM == 0 || aPos.YinM == 0)
        return false;
    // The position is in metres and the box in millimetres, hence the factor 1000.
    return FMeasureBox.PositionInBox(aPos.XinM * 1000, aPos.YinM * 1000);
}

bool TyufField::InFieldBox(const RyufCalculatedPosition& aPos) const
{
    return FFieldBox.PositionInBox(aPos.XinM * 1000, aPos.YinM * 1000);
}

// Divides the field into six bands along its length and three across and numbers them 1 to 18.
// Right-to-left play is mirrored through the origin first. With X limits of -52500 and 52500, left
// is -36 and right is 36: the point (20, 15) falls in length band 4 and width band 0, index 12,
// zone 13. Mirrored it is (-20, -15), bands 1 and 2, index 5, zone 6.
int TyufField::PositionToZone(double aPosXinM, double aPosYinM, TyufPlayDirection aPlayDirection) const
{
    static constexpr int cZoneArray[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // Coordinates are rounded to whole metres before the bands are chosen, so 11.4 becomes 11 and
    // is not above the limit of 11.
    double x = std::nearbyint(aPosXinM);
    double y = std::nearbyint(aPosYinM);
    if (aPlayDirection == pldRightToLeft) {
        x = -x;
        y = -y;
    }
    const double left = FFieldBox.LeftTop.XinMM / 1000.0 + 16.5;
    const double right = FFieldBox.RightBottom.XinMM / 1000.0 - 16.5;
    int lengthBand;
    if (x < left)
        lengthBand = 0;
    else if (x < left / 2)
        lengthBand = 1;
    else if (x < 0)
        lengthBand = 2;
    else if (x < right / 2)
        lengthBand = 3;
    else if (x < right)
        lengthBand = 4;
    else
        lengthBand = 5;
    int widthBand;
    if (y > 11)
        widthBand = 0;
    else if (y > -11)
        widthBand = 1;
    else
        widthBand = 2;
    return cZoneArray[lengthBand * 3 + widthBand];
}

void TyufField::Transpose(std::int32_t anXOffset, std::int32_t anYOffset)
{
    for (auto& o : FObjects)
        o->Transpose(anXOffset, anYOffset);
    FMeasureBox.Transpose(anXOffset, anYOffset);
    FFieldBox.Transpose(anXOffset, anYOffset);
    for (auto& s : FFieldSectors)
        s.Box.Transpose(anXOffset, anYOffset);
    // The track corners and finish points are shifted only when the field has a track.
    if (FHasTrack) {
        FTrackDefinition.TrackCorner1.Transpose(anXOffset, anYOffset);
        FTrackDefinition.TrackCorner2.Transpose(anXOffset, anYOffset);
        FTrackFinishLeft.Transpose(anXOffset, anYOffset);
        FTrackFinishRight.Transpose(anXOffset, anYOffset);
    }
    notifyDataset();
}

// Derives both areas from the field box, so it has to run again when the box changes; SetModified
// does that. Each point is the corner towards midfield: for a box from (-52500, 34000) to (52500,
// -34000) they are (-36040, 20115) and (36040, -20115).
void TyufField::RecalculatePenaltyArea()
{
    const std::int32_t mid = halfSum(FFieldBox.LeftTop.YinMM, FFieldBox.RightBottom.YinMM);
    FLeftPenaltyArea = {fieldmath::addWrap(FFieldBox.LeftTop.XinMM, 16460), fieldmath::addWrap(mid, 20115)};
    FRightPenaltyArea = {fieldmath::addWrap(FFieldBox.RightBottom.XinMM, -16460), fieldmath::addWrap(mid, -20115)};
}

// ---- GPS -----------------------------------------------------------------------------------------

RyufGPSPosition TyufField::calcGPSPosition(const RyufCalculatedPosition& aPos) const
{
    RyufGPSPosition g;
    g.XinMM = roundToInt32(aPos.XinM * 1000);
    g.YinMM = roundToInt32(aPos.YinM * 1000);
    // Validity is judged on the field position before rotation, and through isOnField, so a point
    // with X or Y of exactly 0 is not marked valid.
    g.Valid = isOnField(aPos);
    g.RotateRAD(FGPSRotation);
    g.Longitude = FGPSZeroPoint.Longitude + g.XinMM / 1000.0 * FGPSLongDegM;
    g.Latitude = FGPSZeroPoint.Latitude + g.YinMM / 1000.0 * FGPSLatDegM;
    return g;
}

// Reverses calcGPSPosition: subtracts the zero point, converts degrees to millimetres, then
// rotates back. Without rotation, a point 0.001 degrees north of the zero point gives 0.001 * 1000
// / 8.9932e-6, about 111195 mm in Y.
RyufPositionRec TyufField::GPStoMetric(double aLatitude, double aLongitude) const
{
    RyufPositionRec rec;
    rec.Clear();
    // Latitude and longitude both practically 0 are taken as no position.
    if (std::fabs(aLatitude) < 1e-6 && std::fabs(aLongitude) < 1e-6)
        return rec;
    rec.Latitude = aLatitude;
    rec.Longitude = aLongitude;
    double x = (aLongitude - FGPSZeroPoint.Longitude) * 1000 / FGPSLongDegM;
    double y = (aLatitude - FGPSZeroPoint.Latitude) * 1000 / FGPSLatDegM;
    // A zero degree-per-metre factor or a non-finite input ends up here as infinity or NaN, which
    // must not reach the conversion to integer. The record then keeps its latitude and longitude
    // but gets no metric position.
    if (!std::isfinite(x) || !std::isfinite(y))
        return rec;
    RotateRAD(-FGPSRotation, x, y);
    if (!std::isfinite(x) || !std::isfinite(y))
        return rec;
    // Only results within about 524 m of the zero point on both axes are stored and marked valid.
    if (x >= -524287 && x <= 524288 && y >= -524287 && y <= 524288) {
        rec.XinMM = roundToInt32(x);
        rec.YinMM = roundToInt32(y);
        rec.Valid = true;
    }
    return rec;
}

void TyufField::SetGPSFieldLocation(const RyufGPSPosition& aOriginGPS)
{
    FGPSLatDegM = cLatDegPerMetre;
    // A degree of longitude shrinks with the cosine of the latitude, so more degrees fit into a
    // metre: at 60 degrees the cosine is 0.5 and the factor is twice that for latitude.
    FGPSLongDegM = 180 / (std::cos(aOriginGPS.Latitude * std::numbers::pi / 180) * cHalfCircumference);
    FGPSZeroPoint.Latitude = aOriginGPS.Latitude;
    FGPSZeroPoint.Longitude = aOriginGPS.Longitude;
    FGPSRotation = aOriginGPS.Direction;
    RyufCalculatedPosition p;
    p.XinM = FFieldBox.LeftTop.XinMM / 1000.0;
    p.YinM = FFieldBox.RightBottom.YinMM / 1000.0;
    // calcGPSPosition reads the factors, zero point and rotation, so these must be set first. The
    // two points are the ends of the field box's lower edge; Y is kept from the first to the
    // second.
    FGPSPoint1 = calcGPSPosition(p);
    p.XinM = FFieldBox.RightBottom.XinMM / 1000.0;
    FGPSPoint2 = calcGPSPosition(p);
}

// ---- properties ----------------------------------------------------------------------------------

void TyufField::SetBorderHeight(double v)
{
    // A NaN on either side always counts as a change.
    if (v != FBorderHeight || std::isnan(v) || std::isnan(FBorderHeight)) {
        FBorderHeight = v;
        SetModified(true);
    }
}

void TyufField::SetCustomMaterial(const QString& v)
{
    if (v != FCustomMaterial) {
        FCustomMaterial = v;
        SetModified(true);
    }
}

void TyufField::SetDrawBorder(bool v)
{
    if (v != FDrawBorder) {
        FDrawBorder = v;
        SetModified(true);
    }
}

void TyufField::SetFieldRotation3DViewer(double v)
{
    if (v != FFieldRotation3DViewer || std::isnan(v) || std::isnan(FFieldRotation3DViewer)) {
        FFieldRotation3DViewer = v;
        SetModified(true);
    }
}

void TyufField::SetIcehockeyPenaltyArea(TyufIceHockeyPenaltyArea v)
{
    if (v != FIcehockeyPenaltyArea) {
        FIcehockeyPenaltyArea = v;
        SetModified(true);
    }
}

void TyufField::SetTrackTeamPursuit(bool v)
{
    if (v != FTrackTeamPursuit) {
        FTrackTeamPursuit = v;
        SetModified(true);
    }
}

void TyufField::SetSportType(TyufSports v)
{
    if (v != FSportType) {
        FSportType = v;
        SetModified(true);
    }
    // The dataset is given the sport on every call, even when the field already had it.
    if (FDataSet)
        FDataSet->SetSportType(v);
}

// Recalculates the penalty areas and notifies the dataset for false as well as true. The areas
// come first, so the dataset finds them up to date when it is notified.
void TyufField::SetModified(bool Value)
{
    FModified = Value;
    RecalculatePenaltyArea();
    notifyDataset();
}

} // namespace yuf
