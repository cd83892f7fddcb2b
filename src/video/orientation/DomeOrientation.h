#pragma once
// The camera orientation: how a pan-tilt-zoom camera hangs relative to the field.
//
// The operator aims the camera precisely at two (or more) targets on the field (transponders at
// their last known positions, or base stations) and takes a reading of each ("Focus"). From the
// readings "Calculate" finds the pan offset between the camera's own pan and the field's
// direction, and the direction of the camera's vertical axis (X and Y in mm per 1000 mm of
// height; (0, 0) is straight up). "Store" writes both into the camera setting and saves it in the
// server database. The readings are kept from one use to the next in a small ini file per camera
// ("StoredPoints_Cam<index>.ini" in the configuration folder).
//
// TyufDomeOrientationModel is the window without widgets: the grid of readings, the edits and
// the buttons' work. Its errors go to the operator through the user-interaction port. The camera
// panel answers its questions through IyufDomeOrientaionCallBacks; the camera's position comes
// back asynchronously.
//
//   TyufDomeOrientationModel m;
//   m.SetSettings(&setting, configFolder);   // loads the readings file
//   m.SetCallBack(&panel);                   // base stations and the choice list
//   m.SetTransponder(0, 20); m.Focus(0);     // ... and the second row
//   if (m.Calculate() && m.StoreEnabled()) m.Store();

#include "shared/types/Records.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace yuf {

class TyufAntennaList;
class TyufCameraSetting;

// What the orientation window asks of the camera panel.
class IyufDomeOrientaionCallBacks {
public:
    virtual ~IyufDomeOrientaionCallBacks() = default;
    // The camera's pan and tilt (radians) and zoom, or false when the camera gave none; never
    // waits: the answer comes later.
    virtual void GetPTZPosition(std::function<void(bool anOK, double aPan, double aTilt, double aZoom)> anAnswer) = 0;
    virtual void SetPTZPosition(double aPan, double aTilt, double aZoom) = 0;
    virtual TyufAntennaList* GetAntennaList() = 0;
    // The camera setting was saved.
    virtual void SettingsSaved() = 0;
    // The base stations of a measurement system (time stamp field: hub id x 100 + port id).
    virtual std::int32_t GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions) = 0;
};

// A point of the field in mm.
struct RyufPoint3 {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;
};

// Pan and tilt (radians) at which a camera at aCamera sees aPoint, its vertical axis being
// (aVertX, aVertY, 1000): the pan counted from the field's X axis towards Y, the tilt from the
// axis downwards. False (pan and tilt 0) when the point lies within 10 mm horizontally.
bool CalculatePanTilt(const RyufPoint3& aCamera, const RyufPoint3& aPoint, std::int32_t aVertX, std::int32_t aVertY,
                      double& aPan, double& aTilt);

struct RyufVector3 {
    double X = 0, Y = 0, Z = 0;
};
RyufVector3 CalculateCrossProduct(const RyufVector3& a, const RyufVector3& b);

// One reading: the target, where it is and where the camera looked.
struct RyufOrientationRow {
    std::optional<std::int32_t> Transponder; // antenna id or base-station number (1-based)
    bool Focused = false;
    std::optional<std::int32_t> TPX, TPY; // mm
    std::optional<double> TPZ;            // mm, height offset included
    std::optional<double> CamPan, CamTilt; // degrees, without the stored offsets
    std::optional<double> CamZoom;
    std::optional<double> PanOffset; // degrees
};

class TyufDomeOrientationModel : public QObject {
    Q_OBJECT
public:
    // Column names (the keys of the readings file), in column order.
    static const std::vector<QString>& ColumnNames();

    explicit TyufDomeOrientationModel(QObject* anOwner = nullptr);

    // The camera's setting (the model writes into it on Store) and the folder of the readings
    // file; loads the file.
    void SetSettings(TyufCameraSetting* aSettings, const QString& aConfigFolder);
    // The panel; reads the base stations of the first measurement system and fills the choices.
    void SetCallBack(IyufDomeOrientaionCallBacks* aCallBack);
    const QString& FileNamePoints() const { return FFileNamePoints; }

    // ---- the grid ------------------------------------------------------------------------------
    const std::vector<RyufOrientationRow>& Rows() const { return FRows; }
    RyufOrientationRow& Row(int anIndex) { return FRows.at(static_cast<std::size_t>(anIndex)); }
    void SetTransponder(int aRow, std::optional<std::int32_t> aValue);
    // The navigator's insert button: a new empty row at that index.
    void InsertRow(int anIndex);
    // Two empty rows.
    void ClearGrid();
    // The choice list of the first column: value and text.
    const std::vector<std::pair<std::int32_t, QString>>& Choices() const { return FChoices; }
    const QString& TransponderCaption() const { return FTransponderCaption; }
    const QString& HeightCaption() const { return FHeightCaption; }

    // ---- edits ---------------------------------------------------------------------------------
    double Height() const { return FHeight; } // metres
    void SetHeight(double aMetres);
    bool UseBaseStations() const { return FUseBaseStations; }
    void SetUseBaseStations(bool aValue);
    const std::vector<RyufPositionRec>& BaseStations() const { return FBSPos; }
    std::optional<double> PanOffset() const { return FPanOffset; }
    std::optional<std::int32_t> VertX() const { return FVertX; }
    std::optional<std::int32_t> VertY() const { return FVertY; }
    bool StoreEnabled() const { return FStoreEnabled; }
    // The hint that pan offsets differ per target shows in red.
    bool HintRed() const { return FHintRed; }

    // ---- buttons -------------------------------------------------------------------------------
    // Takes the camera's reading of the row's target (the answer comes later; Changed then).
    void Focus(int aRow);
    // Turns the camera to where the row's target should be seen.
    void Goto(int aRow);
    // Finds the pan offset and the vertical axis; false (with an error message) when it cannot.
    bool Calculate();
    // Writes the axis and the offset into the setting and saves the camera; false on failure.
    bool Store();

    // ---- the readings file ---------------------------------------------------------------------
    void LoadGridValues();
    void StoreGridValues() const;

signals:
    // Anything shown changed.
    void Changed();

private:
    void FillTransponderColumn();
    // The row's target with the height offset, or an error message (empty optional).
    std::optional<RyufPoint3> targetPosition(std::int32_t aChoice, bool aGoto);
    RyufPoint3 cameraPosition() const;
    void error(const QString& aText) const;

    IyufDomeOrientaionCallBacks* FCallBack = nullptr;
    TyufCameraSetting* FSettings = nullptr;
    std::vector<RyufPositionRec> FBSPos;
    QString FFileNamePoints;

    std::vector<RyufOrientationRow> FRows;
    std::vector<std::pair<std::int32_t, QString>> FChoices;
    QString FTransponderCaption = QStringLiteral("Transponder");
    QString FHeightCaption = QStringLiteral("Transponder Height");
    double FHeight = 0;
    bool FUseBaseStations = false;
    std::optional<double> FPanOffset;
    std::optional<std::int32_t> FVertX, FVertY;
    bool FStoreEnabled = false;
    bool FHintRed = false;
    // Bumped by every change of the grid's rows: a late camera answer for a row that was
    // cleared or moved meanwhile is dropped.
    std::uint32_t FGridGeneration = 0;
};

} // namespace yuf
