#pragma once
// The transponder grid of the main window without its widget: the columns (the fixed ones and one
// check-box column per camera after the Shortcut column), one row per visible live transponder,
// the look of every cell and the operator's edits.
//
// The 500 ms refresh writes every transponder of the live antenna list with AntennaToGrid inside
// one BeginUpdate/EndUpdate: a transponder gets its row when it first is visible and keeps it until
// the rows are emptied, and only cells whose value changed are reported to the view (at
// EndUpdate). While the operator holds a mouse button in the grid the existing rows are not
// written, and the cell the operator edits is never written.
//
// The model does not act on the operator's edits: the check boxes "Active", "D.n.a.s.", the camera
// cells and the "Visible to" choice take the new value and report it as a signal, which the
// controller turns into calls of the live server, the antenna list and the camera panels.
//
// Main thread only.

#include "server/controller/GridStyles.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <utility>
#include <vector>

namespace yuf {

class TyufAntennaData;
class TyufAntennaList;

// What a column is filled with and how it is edited.
enum TyufGridColumnKind : std::uint8_t {
    gckText = 0,
    gckInteger,
    gckNumber,   // shown with Decimals places and Suffix
    gckCheck,    // a check box (false / true)
    gckTriCheck, // a check box of 0 unchecked, 1 checked, 2 grayed
    gckProgress, // a bar from 0 to Maximum
    gckChoice,   // a value shown as one of the model's choices
};

// The fixed columns of the transponder grid, in display order; camera columns have tpcCamera.
enum TyufTPColumn : std::uint8_t {
    tpcActive = 0, tpcDNAS, tpcVest, tpcRole, tpcName, tpcShortcut, tpcVisibleTo, tpcFreq, tpcQuality,
    tpcLastBeaconSeen, tpcBasestations, tpcBatteryPerc, tpcField, tpcX, tpcY, tpcZ, tpcLatitude, tpcLongitude,
    tpcUpsideDown, tpcSpeed, tpcBatteryState, tpcForceHosand, tpcAntennaID1, tpcAntennaID2, tpcAntennaID3,
    tpcAntennaID4, tpcCombined, tpcID, tpcEnableCount1, tpcHeartbeat, tpcOnField, tpcAccel, tpcNMEAPort,
    tpcMacAddress, tpcFirmware, tpcAccelX, tpcAccelY, tpcAccelZ, tpcFilling,
    tpcFixedCount,
    tpcCamera = tpcFixedCount,
};

struct TyufGridColumn {
    QString Name;          // "tvTPName"; the registry value of its visibility
    QString Caption;
    QString Hint;
    bool Visible = true;
    bool Hideable = true;  // offered to the operator for showing or hiding
    bool Boolean = false;  // check box
    std::int32_t Tag = -1; // camera index of a camera column
    TyufGridColumnKind Kind = gckText;
    bool Editable = false;
    std::int32_t Decimals = 0;
    QString Suffix;
    std::int32_t Maximum = 0;
    TyufGridStyle HeaderStyle = gsEven; // gsAutoFollowing marks a camera following on its own
    TyufTPColumn Id = tpcCamera;
};

// One transponder of the live antenna list as its grid row shows it.
struct RyufTransponderRow {
    std::uint16_t AntennaID = 0;
    std::int32_t TPid = 0;
    bool Visible = true;
    std::int32_t Enabled = 0; // 0 off, 1 active, 2 paused
    bool CanAutoFollow = true;
    QString VestID;
    std::int32_t TPRole = 0;
    QString AthleteName;
    QString ShortcutChar;
    // Per camera of the antenna list's camera table with a camera index: whether it follows.
    std::vector<std::pair<std::int32_t, bool>> CameraFollow;
    QString FollowedBy; // the ids of the cameras following it, ";"-separated
    std::int32_t Frequency = 0;
    std::int32_t Quality = 0;
    double BeaconSeenSec = 0;
    std::int32_t Basestations = 0;
    std::int32_t BatteryPercentage = 0;
    std::int32_t BatteryState = 0;
    std::int32_t MeasurementSystemIndex = -1;
    double X = 0, Y = 0, Z = 0; // metres
    bool HasLatLong = false;
    double Latitude = 0, Longitude = 0;
    bool UpsideDown = false;
    std::int32_t Heartbeat = 0;
    double Gravity = 0;
    QString MacAddress;
    QString Firmware;
    std::int32_t AccelX = 0, AccelY = 0, AccelZ = 0;
};

// The row of one entry of the live antenna list. A follow slot the entry lacks is reported as a
// silent crash report and ends the camera values of the row.
RyufTransponderRow TransponderRowOf(const TyufAntennaData& anAntenna, const TyufAntennaList& aList);
// "abcd1234" -> "ABCD 1234"; empty for an empty version.
QString FirmwareText(const QString& aTagVersion);

class TransponderTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TransponderTableModel(QObject* parent = nullptr);

    // ---- columns ----------------------------------------------------------------------------
    const std::vector<TyufGridColumn>& Columns() const { return FColumns; }
    // The column's index; -1 when there is none of that name.
    int ColumnIndex(const QString& aName) const;
    int ColumnOf(TyufTPColumn anId) const { return FColumnOf[anId]; }
    // The camera's column; -1 when it has none.
    int CameraColumn(std::int32_t aCameraIndex) const;
    TyufGridColumn& Column(int anIndex) { return FColumns.at(static_cast<std::size_t>(anIndex)); }
    void SetColumnVisible(int anIndex, bool aVisible);
    // Inserts a column at that position (cells of every row follow).
    int InsertColumn(int aPosition, const TyufGridColumn& aColumn);
    void RemoveColumn(int anIndex);
    // The look of a column's header (a camera column following on its own).
    void SetHeaderStyle(int anIndex, TyufGridStyle aStyle);

    // Choices of the Role column (by role number), the "Visible to" column and the Field column
    // (by measurement-system index).
    const QStringList& RoleChoices() const { return FRoleChoices; }
    void SetRoleChoices(const QStringList& aChoices) { FRoleChoices = aChoices; }
    const QStringList& VisibleToChoices() const { return FVisibleToChoices; }
    void SetVisibleToChoices(const QStringList& aChoices) { FVisibleToChoices = aChoices; }
    const QStringList& FieldChoices() const { return FFieldChoices; }
    void SetFieldChoices(const QStringList& aChoices) { FFieldChoices = aChoices; }

    // ---- rows -------------------------------------------------------------------------------
    int AddRow(std::uint16_t anAntennaID);
    int RowByAntennaID(std::uint16_t anAntennaID) const;
    std::uint16_t RowAntennaID(int aRow) const { return FRows.at(static_cast<std::size_t>(aRow)).AntennaID; }
    QVariant Cell(int aRow, const QString& aColumn) const;
    QVariant Cell(int aRow, int aColumn) const;
    void SetCell(int aRow, const QString& aColumn, const QVariant& aValue);
    void SetCell(int aRow, int aColumn, const QVariant& aValue);
    void ClearRows();

    // Writes the transponder's row, making it when the transponder is visible and has none yet.
    // Returns false when the row was not written (no row, or the operator holds a mouse button).
    bool AntennaToGrid(const RyufTransponderRow& aRow);
    bool AntennaToGrid(const TyufAntennaData& anAntenna, const TyufAntennaList& aList);
    // Empties the rows and writes every transponder of the list.
    void LoadTransponders(const TyufAntennaList& aList);

    // Changes made between BeginUpdate and EndUpdate are reported at EndUpdate, one cell each.
    void BeginUpdate() { ++FUpdateDepth; }
    void EndUpdate();

    // What the operator does in the grid's widget.
    void SetMouseHeld(bool aHeld) { FMouseHeld = aHeld; }
    bool MouseHeld() const { return FMouseHeld; }
    void SetEditingCell(int aRow, int aColumn);
    // The focused row (-1 none); FocusRow also asks the view to show it.
    int FocusedRow() const { return FFocusedRow; }
    void SetFocusedRow(int aRow) { FFocusedRow = aRow; }
    void FocusRow(int aRow);

    // The look of a cell: the content rules of the grid.
    TyufGridStyle CellStyle(int aRow, int aColumn) const;

    // ---- QAbstractTableModel ----------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void columnVisibilityChanged(int anIndex, bool aVisible);
    // The view should focus the row.
    void focusRequested(int aRow);
    // The operator's edits.
    void activeEdited(std::uint16_t anAntennaID, std::int32_t aValue);
    void doNotAutoSelectEdited(std::uint16_t anAntennaID, bool aValue);
    void cameraFollowEdited(std::int32_t aCameraIndex, std::uint16_t anAntennaID, bool aChecked);
    void visibleToEdited(std::uint16_t anAntennaID, const QString& aText);

private:
    struct Row {
        std::uint16_t AntennaID = 0;
        std::vector<QVariant> Cells; // one per column
    };
    void write(int aRow, int aColumn, const QVariant& aValue);
    void noteChanged(int aRow, int aColumn);
    void reportChanged(int aRow, int aColumn);
    void reindexColumns();
    QVariant displayOf(const TyufGridColumn& aColumn, const QVariant& aValue) const;

    std::vector<TyufGridColumn> FColumns;
    std::vector<Row> FRows;
    QHash<std::uint16_t, int> FRowOf;
    int FColumnOf[tpcFixedCount + 1] = {};
    QStringList FRoleChoices;
    QStringList FVisibleToChoices;
    QStringList FFieldChoices;
    int FUpdateDepth = 0;
    std::vector<std::pair<int, int>> FChanged;
    bool FMouseHeld = false;
    int FEditRow = -1;
    int FEditColumn = -1;
    int FFocusedRow = -1;
};

} // namespace yuf
