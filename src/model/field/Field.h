#pragma once
// The definition of one playing field (pitch, rink or oval track): measurement and playing area,
// drawn objects, an optional oval running track with lanes, track sectors and finish lines,
// rectangular field sectors, the mapping to GPS and display attributes.

#include "model/field/FieldDeps.h"
#include "model/field/FieldObjects.h"
#include "model/field/FieldTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace yuf {

// What the field needs of the session dataset that owns it. The dataset implements it; a field
// can also stand alone (no dataset).
class IyufFieldDataset {
public:
    virtual ~IyufFieldDataset() = default;
    // The field changed: mark the dataset changed and tell its subscribers.
    virtual void NotifyFieldChanged() = 0;
    virtual void SetSportType(TyufSports aSport) = 0;
    virtual TyufSports SportType() const = 0;
};

// Raised by the field definition reader for a record it cannot read (an unknown object type,
// a count beyond the bytes left). Short reads raise the stream's own EStreamError.
class EFieldDefinitionError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TyufField {
public:
    static constexpr std::uint16_t cFieldVersion = 27;
    // Versions that changed the field definition's layout (and its objects'), named after what
    // they added.
    // The track's orientation, finish, length, radius, lanes and sectors.
    static constexpr std::uint16_t cFieldVersionWithTrack = 2;
    static constexpr std::uint16_t cFieldVersionWithTranspose = 3;
    static constexpr std::uint16_t cFieldVersionWithTeamPursuit = 4;
    static constexpr std::uint16_t cFieldVersionWithFieldSectors = 4;
    static constexpr std::uint16_t cFieldVersionWithFieldBox = 5;
    static constexpr std::uint16_t cFieldVersionWithBorder = 6;
    // The size of goals and posts (of posts made so).
    static constexpr std::uint16_t cFieldVersionWithObjectSize = 6;
    // The pattern and width of lines, circles and multi-lines.
    static constexpr std::uint16_t cFieldVersionWithLinePattern = 7;
    static constexpr std::uint16_t cFieldVersionWithSportType = 10;
    static constexpr std::uint16_t cFieldVersionWithBorderHeight = 10;
    static constexpr std::uint16_t cFieldVersionWithFinishLineNames = 11;
    static constexpr std::uint16_t cFieldVersionWithPowerFactor = 12;
    static constexpr std::uint16_t cFieldVersionWithTransposeRotation = 13;
    // This version alone stores the 3-D rotation in 4 bytes.
    static constexpr std::uint16_t cFieldVersionWithShort3DRotation = 14;
    static constexpr std::uint16_t cFieldVersionWith3DRotation = 15;
    static constexpr std::uint16_t cFieldVersionWithTextScale = 16;
    static constexpr std::uint16_t cFieldVersionWithCrossingDirection = 18;
    static constexpr std::uint16_t cFieldVersionWithCameraArea = 21;
    static constexpr std::uint16_t cFieldVersionWithCameraIndex = 22;
    static constexpr std::uint16_t cFieldVersionWithLineHeight = 23;
    static constexpr std::uint16_t cFieldVersionWithCustomMaterial = 24;
    static constexpr std::uint16_t cFieldVersionWithGPSPoints = 25;
    static constexpr std::uint16_t cFieldVersionWithPenaltyAreaSide = 26;
    static constexpr std::uint16_t cFieldVersionWithSurface = 27;

    explicit TyufField(IyufFieldDataset* aDataSet = nullptr);
    // A field without a dataset, loaded from a field file (file errors are raised).
    explicit TyufField(const QString& aFilename);
    ~TyufField();
    TyufField(const TyufField&) = delete;
    TyufField& operator=(const TyufField&) = delete;

    // ---- stream and file --------------------------------------------------------------------
    // Writes the field definition record (version 27) and clears Modified.
    void writeToStream(BinaryWriter& aStream);
    // Reads one record of any version 1..27 into this field, replacing its objects and field
    // sectors. Errors: EFieldDefinitionError / EStreamError; what was read before stays.
    void readFromStream(BinaryReader& aStream);
    // Writes the record to a file atomically (temporary file in the same folder, then rename).
    // Raises std::runtime_error when the file cannot be written; the old file is then untouched.
    void SaveToFile(const QString& aFilename);
    // Reads the record from a file. Raises std::runtime_error when it cannot be opened.
    void LoadFromFile(const QString& aFilename);

    // ---- objects ----------------------------------------------------------------------------
    // Appends (and takes ownership of) an object; object constructors with an owner call it.
    void addFieldObject(TyufFieldObject* anObject);
    // Removes the object from the list and frees it; finish-line references to it are cleared.
    void DeleteObject(TyufFieldObject* aObject);
    // Removes and frees all objects; the finish-line references are cleared.
    void clearObjects();
    // nullptr for a negative index; std::out_of_range for an index >= count.
    TyufFieldObject* getFieldObject(int anIndex) const;
    int getFieldObjectCount() const { return static_cast<int>(FObjects.size()); }
    TyufFieldObject* FieldObject(int i) const { return getFieldObject(i); }
    int FieldObjectCount() const { return getFieldObjectCount(); }
    const std::vector<std::unique_ptr<TyufFieldObject>>& FieldObjects() const { return FObjects; }
    // Name lookups ignore the case of the ASCII letters a..z only.
    TyufFieldObject* FieldObjectByName(const QString& aObjectName) const;
    int FieldObjectIndexOf(const QString& aObjectName) const;
    TyufFieldObject* FieldObjectNameStartWith(const QString& aObjectName, bool aAutoCreated) const;
    TyufFieldCameraObject* FieldCameraObjectByCamIndex(std::int32_t aCamIndex) const;
    TyufFieldSoccerGoalObject* GetSoccerGoal(TyufGoalAlign Aligned) const;
    // aBase + the smallest n >= 1 that no object's name matches ("line1", "line2", ...).
    QString NewObjectName(const QString& aBase) const;

    // ---- adding objects ---------------------------------------------------------------------
    TyufFieldLineObject* AddLine(const RyufCalculatedPosition& aFromPos, const RyufCalculatedPosition& aToPos,
                                 const QString& aName);
    TyufFieldLineObject* AddLine(std::int32_t aFromXinMM, std::int32_t aFromYinMM, std::int32_t aToXinMM,
                                 std::int32_t aToYinMM, const QString& aName);
    TyufFieldMultiLineObject* AddMultiLine(const QString& aName);
    TyufFieldPylonObject* AddPylon(std::int32_t aXinMM, std::int32_t aYinMM);
    TyufFieldPoleObject* AddPole(std::int32_t aXinMM, std::int32_t aYinMM, TColor aColor);
    TyufFieldSoccerGoalObject* AddSoccerGoal();
    TyufFieldTextObject* AddText(const QString& aText, std::int32_t aXinMM, std::int32_t aYinMM, TColor aColor);
    TyufFieldRectangleObject* AddRectangle(const RyufFieldPosition& aLeftTop, const RyufFieldPosition& aRightBottom);
    // nullptr for an empty name.
    TyufFieldCameraObject* AddCamera(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aZinMM,
                                     std::int32_t aPanOffset, TColor aColor, const QString& aName);

    // ---- lanes and sectors ------------------------------------------------------------------
    void addLaneDef(const RyufLaneDef& aLane) { FLanes.push_back(aLane); }
    void addSectorDef(const RyufSectorDef& aSector) { FSectors.push_back(aSector); }
    // Index in 0..count-1, else std::out_of_range.
    RyufLaneDef getLane(int anIndex) const;
    RyufSectorDef getSector(int anIndex) const;
    int getLaneCount() const { return static_cast<int>(FLanes.size()); }
    int getSectorCount() const { return static_cast<int>(FSectors.size()); }
    void clearLanes() { FLanes.clear(); }
    void clearSectors() { FSectors.clear(); }
    RyufLaneDef Lane(int i) const { return getLane(i); }
    RyufSectorDef Sector(int i) const { return getSector(i); }
    int LaneCount() const { return getLaneCount(); }
    int SectorCount() const { return getSectorCount(); }
    RyufFieldSectorDef getFieldSector(int anIndex) const;
    int getFieldSectorCount() const { return static_cast<int>(FFieldSectors.size()); }
    RyufFieldSectorDef FieldSector(int i) const { return getFieldSector(i); }
    int FieldSectorCount() const { return getFieldSectorCount(); }
    const std::vector<RyufFieldSectorDef>& FieldSectors() const { return FFieldSectors; }
    void SetFieldSectors(const std::vector<RyufFieldSectorDef>& v) { FFieldSectors = v; }

    // ---- geometry ---------------------------------------------------------------------------
    bool InMeasurementBox(const RyufPositionRec& aPos) const;
    bool isOnField(const RyufFieldPosition& aPos) const;
    // False when either coordinate is 0.
    bool isOnField(std::int32_t aXinMM, std::int32_t aYinMM) const;
    // False when X or Y is exactly 0.
    bool isOnField(const RyufCalculatedPosition& aPos) const;
    bool InFieldBox(const RyufCalculatedPosition& aPos) const;
    // Zone 1..18: six bands along the length by three across.
    int PositionToZone(double aPosXinM, double aPosYinM, TyufPlayDirection aPlayDirection) const;
    // Moves objects, boxes, field sectors and (with a track) the track by the offsets in mm.
    void Transpose(std::int32_t anXOffset, std::int32_t anYOffset);
    void RecalculatePenaltyArea();

    // ---- GPS --------------------------------------------------------------------------------
    double GPSRotation() const { return FGPSRotation; }
    double GPSLongDegM() const { return FGPSLongDegM; }
    double GPSLatDegM() const { return FGPSLatDegM; }
    RyufGPSPosition calcGPSPosition(const RyufCalculatedPosition& aPos) const;
    // Never raises: failures give Valid false.
    RyufPositionRec GPStoMetric(double aLatitude, double aLongitude) const;
    void SetGPSFieldLocation(const RyufGPSPosition& aOriginGPS);
    RyufGPSPosition& GPSZeroPoint() { return FGPSZeroPoint; }
    RyufGPSPosition& GPSPoint1() { return FGPSPoint1; }
    RyufGPSPosition& GPSPoint2() { return FGPSPoint2; }
    const RyufGPSPosition& GetGPSZeroPoint() const { return FGPSZeroPoint; }
    const RyufGPSPosition& GetGPSPoint1() const { return FGPSPoint1; }
    const RyufGPSPosition& GetGPSPoint2() const { return FGPSPoint2; }

    // ---- properties -------------------------------------------------------------------------
    IyufFieldDataset* Dataset() const { return FDataSet; }
    std::uint16_t Version() const { return FVersion; }

    // The boxes and points are handed out as the stored records, so a caller can set a corner
    // in place.
    RyufFieldBox& MeasureBox() { return FMeasureBox; }
    const RyufFieldBox& MeasureBox() const { return FMeasureBox; }
    RyufFieldPosition& MeasureBoxLeftTop() { return FMeasureBox.LeftTop; }
    RyufFieldPosition& MeasureBoxRightBottom() { return FMeasureBox.RightBottom; }
    RyufFieldBox& FieldBox() { return FFieldBox; }
    const RyufFieldBox& FieldBox() const { return FFieldBox; }
    const RyufFieldBox& getFieldBox() const { return FFieldBox; }
    const RyufFieldBox& getMeasureBox() const { return FMeasureBox; }
    RyufFieldPosition& FieldBoxLeftTop() { return FFieldBox.LeftTop; }
    RyufFieldPosition& FieldBoxRightBottom() { return FFieldBox.RightBottom; }
    RyufTrackDefinition& TrackDefinition() { return FTrackDefinition; }
    const RyufTrackDefinition& TrackDefinition() const { return FTrackDefinition; }
    RyufFieldPosition& TrackFinishLeft() { return FTrackFinishLeft; }
    const RyufFieldPosition& TrackFinishLeft() const { return FTrackFinishLeft; }
    RyufFieldPosition& TrackFinishRight() { return FTrackFinishRight; }
    const RyufFieldPosition& TrackFinishRight() const { return FTrackFinishRight; }
    const RyufFieldPosition& LeftPenaltyArea() const { return FLeftPenaltyArea; }
    const RyufFieldPosition& RightPenaltyArea() const { return FRightPenaltyArea; }
    RyufFieldPosition& OutOfBoundsBoxLeftTop() { return FOutOfBoundsBoxLeftTop; }
    RyufFieldPosition& OutOfBoundsBoxRightBottom() { return FOutOfBoundsBoxRightBottom; }

    // Plain stores.
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    TyufMaterialType Material() const { return FMaterial; }
    void SetMaterial(TyufMaterialType v) { FMaterial = v; }
    double PowerFactor() const { return FPowerFactor; }
    void SetPowerFactor(double v) { FPowerFactor = v; }
    bool HasTrack() const { return FHasTrack; }
    void SetHasTrack(bool v) { FHasTrack = v; }
    TyufTrackOrientation TrackOrientation() const { return FTrackOrientation; }
    void SetTrackOrientation(TyufTrackOrientation v) { FTrackOrientation = v; }
    TColor TrackColor() const { return FTrackColor; }
    void SetTrackColor(TColor v) { FTrackColor = v; }
    TyufMaterialType TrackMaterial() const { return FTrackMaterial; }
    void SetTrackMaterial(TyufMaterialType v) { FTrackMaterial = v; }
    std::int32_t TrackLengthInMM() const { return FTrackLengthInMM; }
    void SetTrackLengthInMM(std::int32_t v) { FTrackLengthInMM = v; }
    std::int32_t TrackLeftRightRadius() const { return FTrackLeftRightRadiusInMM; }
    void SetTrackLeftRightRadius(std::int32_t v) { FTrackLeftRightRadiusInMM = v; }
    std::int32_t TransposeXinMM() const { return FTransposeXinMM; }
    void SetTransposeXinMM(std::int32_t v) { FTransposeXinMM = v; }
    std::int32_t TransposeYinMM() const { return FTransposeYinMM; }
    void SetTransposeYinMM(std::int32_t v) { FTransposeYinMM = v; }
    // Quarter turns 0..3, counter-clockwise, that live recording applies to incoming positions.
    std::uint8_t TransposeRotationdegrees() const { return FTransposeRotationdegrees; }
    void SetTransposeRotationdegrees(std::uint8_t v) { FTransposeRotationdegrees = v; }
    const QString& Surface() const { return FSurface; }
    void SetSurface(const QString& v) { FSurface = v; }
    // Finish lines: none or line objects of this field.
    TyufFieldLineObject* TrackFinishLine1() const { return FTrackFinishLine1; }
    void SetTrackFinishLine1(TyufFieldLineObject* v) { FTrackFinishLine1 = v; }
    TyufFieldLineObject* TrackFinishLine2() const { return FTrackFinishLine2; }
    void SetTrackFinishLine2(TyufFieldLineObject* v) { FTrackFinishLine2 = v; }
    TyufLineCrossingDirection TrackFinishDirection1() const { return FTrackFinishDirection1; }
    void SetTrackFinishDirection1(TyufLineCrossingDirection v) { FTrackFinishDirection1 = v; }
    TyufLineCrossingDirection TrackFinishDirection2() const { return FTrackFinishDirection2; }
    void SetTrackFinishDirection2(TyufLineCrossingDirection v) { FTrackFinishDirection2 = v; }

    // Store and mark modified when the value differs.
    double BorderHeight() const { return FBorderHeight; }
    void SetBorderHeight(double v);
    const QString& CustomMaterial() const { return FCustomMaterial; }
    void SetCustomMaterial(const QString& v);
    bool DrawBorder() const { return FDrawBorder; }
    void SetDrawBorder(bool v);
    double FieldRotation3DViewer() const { return FFieldRotation3DViewer; }
    void SetFieldRotation3DViewer(double v);
    TyufIceHockeyPenaltyArea IcehockeyPenaltyArea() const { return FIcehockeyPenaltyArea; }
    void SetIcehockeyPenaltyArea(TyufIceHockeyPenaltyArea v);
    bool TrackTeamPursuit() const { return FTrackTeamPursuit; }
    void SetTrackTeamPursuit(bool v);
    // Marks modified when it differs; always passes the sport on to the dataset.
    TyufSports SportType() const { return FSportType; }
    void SetSportType(TyufSports v);

    bool Modified() const { return FModified; }
    // Stores the flag, recomputes the penalty areas and notifies the dataset (also for false).
    void SetModified(bool Value);

private:
    void notifyDataset();
    void forgetFinishLine(const TyufFieldObject* aObject);
    static bool sameName(const QString& a, const QString& b);

    std::uint16_t FVersion = cFieldVersion;
    std::vector<std::unique_ptr<TyufFieldObject>> FObjects;
    IyufFieldDataset* FDataSet = nullptr;
    TColor FColor = clGreen;
    TyufMaterialType FMaterial = matGrassLight;
    RyufFieldBox FMeasureBox{{-55000, 37000}, {55000, -37000}};
    RyufFieldBox FFieldBox;
    RyufFieldPosition FLeftPenaltyArea;
    RyufFieldPosition FRightPenaltyArea;
    std::int32_t FTransposeXinMM = 0;
    std::int32_t FTransposeYinMM = 0;
    RyufFieldPosition FOutOfBoundsBoxLeftTop;
    RyufFieldPosition FOutOfBoundsBoxRightBottom;
    bool FHasTrack = false;
    TyufTrackOrientation FTrackOrientation = trackHorizontal;
    RyufTrackDefinition FTrackDefinition;
    TColor FTrackColor = 0;
    TyufMaterialType FTrackMaterial = matNone;
    RyufFieldPosition FTrackFinishLeft;
    RyufFieldPosition FTrackFinishRight;
    std::int32_t FTrackLengthInMM = 0;
    std::int32_t FTrackLeftRightRadiusInMM = 0;
    bool FTrackTeamPursuit = false;
    std::vector<RyufLaneDef> FLanes;
    std::vector<RyufSectorDef> FSectors;
    std::vector<RyufFieldSectorDef> FFieldSectors;
    bool FDrawBorder = false;
    double FBorderHeight = 0;
    TyufSports FSportType = sportGeneric;
    TyufFieldLineObject* FTrackFinishLine2 = nullptr;
    TyufFieldLineObject* FTrackFinishLine1 = nullptr;
    TyufLineCrossingDirection FTrackFinishDirection2 = lcdPositiveX;
    TyufLineCrossingDirection FTrackFinishDirection1 = lcdPositiveX;
    double FPowerFactor = 1.05;
    std::uint8_t FTransposeRotationdegrees = 0;
    double FFieldRotation3DViewer = 4.71238898038469;
    RyufGPSPosition FGPSZeroPoint;
    RyufGPSPosition FGPSPoint1;
    RyufGPSPosition FGPSPoint2;
    double FGPSRotation = 0;
    double FGPSLatDegM = 0;
    double FGPSLongDegM = 0;
    bool FModified = false;
    QString FCustomMaterial;
    TyufIceHockeyPenaltyArea FIcehockeyPenaltyArea = ipaNone;
    QString FSurface;
};

} // namespace yuf
