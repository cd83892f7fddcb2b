#pragma once
// The tachymeter import without its window: a surveyor's points (base stations "BS<port>", the
// reference transponder "REF...", cameras "CAM<n>" and others, in the instrument's coordinates,
// one "id,x,y,z" line each) are loaded into a grid beside the field coordinates of the hub's
// existing settings file; two surveyed points of known field position (or typed values) give
// the rigid transformation (rotation about the vertical axis, shift, height shift) into field
// coordinates; the hub's settings file (system.ini, or system_wlan.ini for a wireless hub) is
// written from the transformed grid, and the cameras' positions can go into the configuration.
// Questions and messages go through the user-interaction port; the last choices are kept in the
// per-user store, section "TyufTachymeterImportForm".
//
//   TyufTachymeterImport import(field.RadeveSettingsDirectory(), field.SystemType() == mstW_LAN, dialog);
//   import.SetTachyFile(file); import.Load();
//   import.RowDoubleClicked(a); import.RowDoubleClicked(b);   // the two orientation points
//   import.SetPointField(2, {10, 0, 0}); ...; import.Transform(); import.CreateIniFile();

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace yuf {

class TRegistryHelper;

// Told when a camera's position in the server configuration was changed here.
class IyufTachymeterImportCallback {
public:
    virtual ~IyufTachymeterImportCallback() = default;
    virtual void UpdateCameraPosition(std::int32_t cameraIndex) = 0;
};

// One surveyed point (a row of the grid).
struct RyufTachyRow {
    QString ID;
    std::optional<double> X, Y, Z;    // tachymeter, m; none for rows only in the old settings file
    std::optional<double> X1, Y1, Z1; // field, m (from the old settings file, then the transformation)
    std::int32_t HUB = 0;                     // hub of a base station
    std::optional<std::int32_t> CableLength;  // fibre length of a base station, m
    std::int32_t BS = 0;                      // sort key of the grid
    std::int32_t Master = 0;                  // 1: may be master
};

struct RyufTachyPoint {
    double X = 0, Y = 0, Z = 0;
};

// One orientation point: a surveyed point and its known field position.
struct RyufOrientationPoint {
    QString ID;
    std::optional<double> X, Y, Z; // tachymeter, from the grid
    RyufTachyPoint Field;          // field, m
};

// The transformation as its controls show it.
struct RyufTachyTransform {
    double RotationDeg = 0;
    double TransposeX = 0, TransposeY = 0, TransposeZ = 0;
    bool UseManualValues = false;
    bool IgnoreZ = false;
};

class TyufTachymeterImport {
public:
    static inline const QString cRegistrySection = QStringLiteral("TyufTachymeterImportForm");
    static constexpr double cMaxOrientationMismatchM = 1.0;
    static constexpr std::int32_t cReferenceSortKey = 1000;
    static constexpr std::int32_t cCameraSortKey = 2000;
    static constexpr std::int32_t cOtherSortKey = 3000;

    // settingsFolder: the hub's settings folder; callback: the owner (may be null); registry: the
    // per-user store (the program's when null; nothing is kept without one); fieldFolder: the
    // field definitions (the client configuration's when empty).
    TyufTachymeterImport(const QString& settingsFolder, bool wireless, IyufTachymeterImportCallback* callback = nullptr,
                         TRegistryHelper* registry = nullptr, const QString& fieldFolder = {});

    bool Wireless() const { return FWireLess; }
    // "Tachymeter Import: <folder>/system.ini" (or system_wlan.ini).
    QString Caption() const;
    QString SettingsFileName() const;

    // ---- the tachymeter file ----
    const QString& TachyFile() const { return FTachyFile; }
    void SetTachyFile(const QString& fileName) { FTachyFile = fileName; }
    bool CanLoad() const;
    // The file dialog: the chosen file is kept with its folder and loaded. False when cancelled.
    bool Browse();
    // Loads the tachymeter file (when it exists) and the hub's settings file (when it exists).
    // A failure is shown and stops the load; the grid keeps what was done until then.
    bool Load();

    // ---- the grid, in its order (ascending sort key, then as added) ----
    int RowCount() const { return static_cast<int>(FRows.size()); }
    const RyufTachyRow& Row(int gridRow) const;
    void SetRowHub(int gridRow, std::int32_t hub);
    void SetRowCableLength(int gridRow, std::optional<std::int32_t> metres);
    void SetRowMaster(int gridRow, bool master);
    // Hub and cable columns and the additional parameters are for cable hubs only.
    bool CableColumnsVisible() const { return !FWireLess; }
    bool CamerasVisible() const { return FCamerasVisible; }
    bool CamerasEnabled() const { return FTransformed; }
    bool CreateEnabled() const { return FTransformed; }

    // ---- additional parameters ----
    std::int32_t HubID() const { return FHubID; }
    void SetHubID(std::int32_t v) { FHubID = v; }
    std::int32_t RefID() const { return FRefID; }
    void SetRefID(std::int32_t v) { FRefID = v; }
    std::int32_t SyncID() const { return FSyncID; }
    void SetSyncID(std::int32_t v) { FSyncID = v; }

    // ---- orientation points (1 and 2) ----
    const QStringList& FieldDefinitions() const { return FFieldDefinitions; }
    const QString& FieldDefinition() const { return FFieldDef; }
    // Chooses a field definition of the list ("" for none): its stored orientation points.
    void SelectFieldDefinition(const QString& name);
    const RyufOrientationPoint& Point(int n) const { return FPoints[n == 1 ? 0 : 1]; }
    void SetPointField(int n, const RyufTachyPoint& field) { FPoints[n == 1 ? 0 : 1].Field = field; }
    // "Orientation point1", or "Orientation point2(Double click row in grid)" for the point that a
    // double-click fills next (shown bold).
    QString PointCaption(int n) const;
    bool PointBold(int n) const { return FBoldPoint == n; }
    // A double-click on a grid row fills the bold point (point 2 while neither is).
    void RowDoubleClicked(int gridRow);

    // ---- the transformation ----
    const RyufTachyTransform& Transformation() const { return FTransform; }
    void SetTransformation(const RyufTachyTransform& t) { FTransform = t; }
    // Computes (or takes the manual values) and transforms every surveyed row. False when the
    // operator stopped it at the distance question.
    bool Transform();

    // ---- results ----
    // Writes the settings file (dated backup of the old one); false after an error, which is
    // shown and leaves every file as it was.
    bool CreateIniFile();
    // Puts the cameras' transformed positions into the server configuration.
    void Cameras();
    // Base-station lines of the file written last; whether closing returns OK.
    std::int32_t NumberBaseStations() const { return FNumberBaseStations; }
    bool ClosesWithOK() const { return FCreated; }

private:
    void addRow(RyufTachyRow row);
    RyufTachyRow* rowByID(const QString& id); // the last row of that id
    void copyPointsFromGrid();
    void loadTachymeterFile();
    void loadSettingsFile();
    void readStoredPoints(const QString& fieldDef);
    void writeStoredPoints();
    void sortRows();
    RyufTachyRow& gridRow(int gridRow);

    QString FRadeveIniDir;
    bool FWireLess = false;
    IyufTachymeterImportCallback* FCallback = nullptr;
    TRegistryHelper* FRegistry = nullptr;
    QString FFieldFolder;

    QString FTachyFile;
    std::vector<RyufTachyRow> FRows; // in the order they were added
    std::vector<std::size_t> FGrid;  // the grid: indexes into FRows, by sort key, then as added
    QStringList FSectionPoints;
    QStringList FHubs;
    std::int32_t FHubID = 1;
    std::int32_t FRefID = 0;
    std::int32_t FSyncID = 0;
    QStringList FFieldDefinitions;
    QString FFieldDef;
    RyufOrientationPoint FPoints[2];
    int FBoldPoint = 0;
    RyufTachyTransform FTransform;
    bool FCamerasVisible = false;
    bool FTransformed = false;
    bool FCreated = false;
    std::int32_t FNumberBaseStations = 0;
};

} // namespace yuf
