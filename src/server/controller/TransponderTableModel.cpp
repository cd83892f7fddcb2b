/*
 * Holds the live transponder table: it copies each antenna into a row record, writes that record
 * cell by cell and derives from the stored values the text, check state and colour that a Qt view
 * asks for. Fixed columns are found through an index by id, camera columns by their camera index,
 * and rows through a map from antenna id, so each change of columns or rows has to keep these in
 * step. Refreshes pass through write(), which drops unchanged values and can collect notifications
 * until the outermost EndUpdate. Edits by the operator come in through setData instead, which
 * stores the value and emits a signal carrying the antenna id.
 */
#include "server/controller/TransponderTableModel.h"

#include "measurement/antennas/AntennaList.h"
#include "measurement/antennas/FollowData.h"
#include "shared/thread/CrashReport.h"
#include "shared/ui/Translate.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

// The members from Hint on have defaults, so an entry of the table below can stop after Visible.
struct FixedColumn {
    TyufTPColumn Id;
    const char* Name;
    const char* Caption;
    TyufGridColumnKind Kind;
    bool Visible;
    const char* Hint = nullptr;
    std::int32_t Decimals = 0;
    const char* Suffix = nullptr;
    // Set for the progress columns only: 12 for the base stations, 100 for the battery.
    std::int32_t Maximum = 0;
    bool Editable = false;
};

// The fixed columns in display order; camera columns go behind the Shortcut column.
const FixedColumn cFixedColumns[] = {
    {tpcActive, "tvTPActive", "Active", gckTriCheck, true, nullptr, 0, nullptr, 0, true},
    {tpcDNAS, "tvTPDNAS", "D.n.a.s.", gckCheck, false, "Do not autoselect", 0, nullptr, 0, true},
    {tpcVest, "tvTPVest", "Vest", gckText, true},
    {tpcRole, "tvTPRole", "Role", gckChoice, true},
    {tpcName, "tvTPName", "Name", gckText, true},
    {tpcShortcut, "tvTPShortcut", "Shortcut", gckText, false},
    {tpcVisibleTo, "tvTPVisibleTo", "Visible to", gckChoice, false, nullptr, 0, nullptr, 0, true},
    {tpcFreq, "tvTPFreq", "Freq", gckInteger, true},
    {tpcQuality, "tvTPQuality", "Quality", gckNumber, true, nullptr, 0, " %"},
    {tpcLastBeaconSeen, "tvTPLastBeaconSeen", "Last beacon seen (sec)", gckNumber, true,
     "Time Tag saw the beacon, when it is more then 120sec it wil stop sending data"},
    {tpcBasestations, "tvTPBasestations", "Basestations", gckProgress, true, nullptr, 0, nullptr, 12},
    {tpcBatteryPerc, "tvTPBatteryPerc", "Battery %", gckProgress, true, nullptr, 0, nullptr, 100},
    {tpcField, "tvTPField", "Field", gckChoice, true},
    {tpcX, "tvTPX", "X", gckNumber, true, nullptr, 1},
    {tpcY, "tvTPY", "Y", gckNumber, true, nullptr, 1},
    {tpcZ, "tvTPZ", "Z", gckNumber, true, nullptr, 1},
    {tpcLatitude, "tvTPLatitude", "Latitude", gckNumber, false, nullptr, 7},
    {tpcLongitude, "tvTPLongitude", "Longitude", gckNumber, false, nullptr, 7},
    {tpcUpsideDown, "tvTPUpsideDown", "Wrong placement", gckCheck, true,
     "If checked the Tags is put wrong in the pocket. Number should not facing the body"},
    {tpcSpeed, "tvTPSpeed", "Speed", gckNumber, true, nullptr, 1},
    {tpcBatteryState, "tvTPBatteryState", "BatteryState", gckText, false},
    {tpcForceHosand, "tvTPForceHosand", "Hosand", gckCheck, false},
    {tpcAntennaID1, "tvTPAntennaID1", "AntennaID", gckInteger, true},
    {tpcAntennaID2, "tvTPAntennaID2", "AntennaID 2", gckInteger, false},
    {tpcAntennaID3, "tvTPAntennaID3", "AntennaID 3", gckInteger, false},
    {tpcAntennaID4, "tvTPAntennaID4", "AntennaID 4", gckInteger, false},
    {tpcCombined, "tvTPCombined", "Combined", gckCheck, false},
    {tpcID, "tvTPID", "ID", gckInteger, false},
    {tpcEnableCount1, "tvTPEnableCount1", "", gckInteger, false},
    {tpcHeartbeat, "tvTPHeartbeat", "Heart rate", gckInteger, true},
    {tpcOnField, "tvTPOnField", "On field", gckCheck, false},
    {tpcAccel, "tvTPAccel", "G", gckNumber, true, nullptr, 2},
    {tpcNMEAPort, "tvTPNMEAPort", "NMEA Port", gckInteger, false},
    {tpcMacAddress, "tvTPMacAddress", "Mac Address", gckText, true},
    {tpcFirmware, "tvTPFirmware", "Firmware", gckText, true},
    {tpcAccelX, "tvTPAccelX", "Accel X", gckInteger, true},
    {tpcAccelY, "tvTPAccelY", "Accel Y", gckInteger, true},
    {tpcAccelZ, "tvTPAccelZ", "Accel Z", gckInteger, true},
    {tpcFilling, "tvTPFilling", "", gckText, true},
};
// Catches an id added without a table entry or the reverse. It compares counts only, so an entry
// listed twice in place of another would still pass.
static_assert(std::size(cFixedColumns) == tpcFixedCount);

std::int32_t roundToInt(double v)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. The value has to fit in 32 bits, as the cast does not check it.
    return static_cast<std::int32_t>(std::nearbyint(v));
}

bool isCheckKind(TyufGridColumnKind kind)
{
    return kind == gckCheck || kind == gckTriCheck;
}

} // namespace

QString FirmwareText(const QString& aTagVersion)
{
    // Without this an unknown version would show as a single blank. Otherwise the first eight
    // characters appear as two groups, so "a1b2c3d4e5" becomes "A1B2 C3D4" and the rest is cut
    // off.
    if (aTagVersion.isEmpty())
        return {};
    return (aTagVersion.left(4) + QLatin1Char(' ') + aTagVersion.mid(4, 4)).toUpper();
}

RyufTransponderRow TransponderRowOf(const TyufAntennaData& a, const TyufAntennaList& aList)
{
    RyufTransponderRow r;
    r.AntennaID = a.AntennaID();
    r.TPid = a.TPid();
    r.Visible = a.Visible();
    r.Enabled = a.Enabled();
    r.CanAutoFollow = a.CanAutoFollow();
    r.VestID = a.VestID();
    r.TPRole = a.TPRole();
    r.AthleteName = a.AthleteName();
    r.ShortcutChar = a.ShortcutChar();
    // A failure while reading the cameras is reported and costs only the cameras not yet read.
    // Those already collected stay, and the other fields are still filled below.
    try {
        const std::int32_t cameras = aList.CameraCount();
        r.CameraFollow.reserve(static_cast<std::size_t>(cameras));
        for (std::int32_t i = 0; i < cameras; ++i) {
            const RyufCameraData camera = aList.GetCamera(i);
            // Follow data is asked for by list position i, but the pair stores CamIndex, because
            // that is what the Tag of a camera column is compared with. Entries with CamIndex -1
            // are left out.
            if (camera.CamIndex != -1)
                r.CameraFollow.emplace_back(camera.CamIndex, a.GetFollowData(i).Following());
        }
    } catch (const std::exception& e) {
        silentCrashReport(QStringLiteral("TransponderRowOf: antenna %1: %2")
                              .arg(a.AntennaID())
                              .arg(QString::fromUtf8(e.what())));
    }
    r.FollowedBy = a.GetFollowByCams();
    r.Frequency = a.Frequency();
    r.Quality = a.Quality();
    // The floating-point divisor keeps the fraction: 95400 becomes 95.4, which CellStyle compares
    // with its limits of 90 and 120.
    r.BeaconSeenSec = a.TimeSinceBeaconPacket() / 1000.0;
    r.Basestations = a.LastNumBS();
    r.BatteryPercentage = a.GetBatteryPercentage();
    r.BatteryState = a.GetBatteryState();
    r.MeasurementSystemIndex = a.MeasurementSystemIndex();
    const RyufPositionRec last = a.LastKnown();
    // From millimetres to metres: 12340 becomes 12.34, and the column with its one decimal shows
    // 12.3.
    r.X = last.XinMM / 1000.0;
    r.Y = last.YinMM / 1000.0;
    r.Z = last.ZinMM / 1000.0;
    // One coordinate of exactly 0 is enough to count as no position. AntennaToGrid then empties
    // both cells instead of showing zeros.
    r.HasLatLong = last.Latitude != 0 && last.Longitude != 0;
    r.Latitude = last.Latitude;
    r.Longitude = last.Longitude;
    // Only a negative value counts as wrongly placed; 0 does not.
    r.UpsideDown = a.TagWearing() < 0;
    r.Heartbeat = a.LastHeartbeat();
    r.Gravity = a.LastGravity();
    r.MacAddress = a.MacAddress();
    r.Firmware = FirmwareText(a.TagVersion());
    r.AccelX = roundToInt(a.AccelerationX());
    r.AccelY = roundToInt(a.AccelerationY());
    r.AccelZ = roundToInt(a.AccelerationZ());
    return r;
}

TransponderTableModel::TransponderTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Leaves room for eight inserted columns before the vector has to reallocate; more than that
    // still works.
    FColumns.reserve(std::size(cFixedColumns) + 8);
    for (const FixedColumn& f : cFixedColumns) {
        TyufGridColumn c;
        c.Id = f.Id;
        c.Name = QString::fromLatin1(f.Name);
        // An empty caption is not passed to the translation. The suffix below is taken over
        // untranslated.
        c.Caption = *f.Caption ? tx(f.Caption) : QString();
        c.Hint = f.Hint ? tx(f.Hint) : QString();
        c.Kind = f.Kind;
        c.Boolean = isCheckKind(f.Kind);
        c.Visible = f.Visible;
        // The operator is not offered D.n.a.s. for showing or hiding; every other fixed column is.
        c.Hideable = f.Id != tpcDNAS;
        c.Decimals = f.Decimals;
        c.Suffix = f.Suffix ? QString::fromLatin1(f.Suffix) : QString();
        c.Maximum = f.Maximum;
        c.Editable = f.Editable;
        FColumns.push_back(c);
    }
    // Has to run before the first AddRow or AntennaToGrid, which find their columns through this
    // index.
    reindexColumns();
}

// ---- columns ---------------------------------------------------------------------------------

void TransponderTableModel::reindexColumns()
{
    // Clearing to -1 first makes a removed column read as missing instead of keeping its old
    // position. Ids outside the fixed range get no entry; camera columns are searched by
    // CameraColumn.
    std::fill(std::begin(FColumnOf), std::end(FColumnOf), -1);
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Id < tpcFixedCount)
            FColumnOf[FColumns[i].Id] = static_cast<int>(i);
}

int TransponderTableModel::ColumnIndex(const QString& aName) const
{
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Name == aName)
            return static_cast<int>(i);
    return -1;
}

int TransponderTableModel::CameraColumn(std::int32_t aCameraIndex) const
{
    // All camera columns share the id tpcCamera, so only the Tag tells them apart.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Id == tpcCamera && FColumns[i].Tag == aCameraIndex)
            return static_cast<int>(i);
    return -1;
}

void TransponderTableModel::SetColumnVisible(int anIndex, bool aVisible)
{
    TyufGridColumn& c = Column(anIndex);
    // The signal goes out only on a real change, so a receiver that sets the same state again does
    // not start a loop.
    if (c.Visible == aVisible)
        return;
    c.Visible = aVisible;
    emit columnVisibilityChanged(anIndex, aVisible);
}

int TransponderTableModel::InsertColumn(int aPosition, const TyufGridColumn& aColumn)
{
    aPosition = std::clamp(aPosition, 0, static_cast<int>(FColumns.size()));
    beginInsertColumns({}, aPosition, aPosition);
    TyufGridColumn column = aColumn;
    // Display, check state and editing go by Kind, not by Boolean. A caller that marked the column
    // Boolean but left it as text would otherwise get no check box.
    if (column.Boolean && column.Kind == gckText)
        column.Kind = gckCheck;
    // setData and flags refuse columns that are not Editable, so without this a camera box could
    // not be clicked.
    if (column.Id == tpcCamera && column.Boolean)
        column.Editable = true;
    FColumns.insert(FColumns.begin() + aPosition, column);
    for (Row& row : FRows)
        row.Cells.insert(row.Cells.begin() + aPosition, QVariant());
    FChanged.clear(); // cell positions moved
    // Must be done before endInsertColumns: the view may ask for styles at once, and CellStyle
    // reads its cells through this index.
    reindexColumns();
    endInsertColumns();
    return aPosition;
}

void TransponderTableModel::RemoveColumn(int anIndex)
{
    // The index must be an existing column. Once a fixed column is gone its index entry is -1, and
    // AntennaToGrid skips its value.
    beginRemoveColumns({}, anIndex, anIndex);
    FColumns.erase(FColumns.begin() + anIndex);
    for (Row& row : FRows)
        row.Cells.erase(row.Cells.begin() + anIndex);
    // Pending notes hold column numbers from before the removal and would now point at the wrong
    // cells.
    FChanged.clear();
    reindexColumns();
    endRemoveColumns();
}

void TransponderTableModel::SetHeaderStyle(int anIndex, TyufGridStyle aStyle)
{
    TyufGridColumn& c = Column(anIndex);
    // An unchanged style causes no repaint of the header.
    if (c.HeaderStyle == aStyle)
        return;
    c.HeaderStyle = aStyle;
    emit headerDataChanged(Qt::Horizontal, anIndex, anIndex);
}

// ---- rows --------------------------------------------------------------------------------------

int TransponderTableModel::AddRow(std::uint16_t anAntennaID)
{
    const int index = static_cast<int>(FRows.size());
    beginInsertRows({}, index, index);
    Row row;
    row.AntennaID = anAntennaID;
    row.Cells.resize(FColumns.size());
    // The antenna id is filled in before the view learns of the row. The AntennaID column must
    // exist here, since its position is used without a check.
    row.Cells[static_cast<std::size_t>(FColumnOf[tpcAntennaID1])] = anAntennaID;
    FRows.push_back(std::move(row));
    // Rows are appended, so the positions already in the map stay right. A second row with the
    // same id would take over the entry, which is why AntennaToGrid looks the id up first.
    FRowOf.insert(anAntennaID, index);
    endInsertRows();
    return index;
}

int TransponderTableModel::RowByAntennaID(std::uint16_t anAntennaID) const
{
    return FRowOf.value(anAntennaID, -1);
}

QVariant TransponderTableModel::Cell(int aRow, int aColumn) const
{
    // Accepts -1 for row or column, so the overload by name can pass on a failed search and gets
    // an empty value.
    if (aRow < 0 || aRow >= rowCount() || aColumn < 0 || aColumn >= columnCount())
        return {};
    return FRows[static_cast<std::size_t>(aRow)].Cells[static_cast<std::size_t>(aColumn)];
}

QVariant TransponderTableModel::Cell(int aRow, const QString& aColumn) const
{
    return Cell(aRow, ColumnIndex(aColumn));
}

void TransponderTableModel::SetCell(int aRow, int aColumn, const QVariant& aValue)
{
    if (aRow < 0 || aRow >= rowCount() || aColumn < 0 || aColumn >= columnCount())
        return;
    // Takes the same path as a refresh, so a cell being edited is left alone and an equal value
    // causes no signal.
    write(aRow, aColumn, aValue);
}

void TransponderTableModel::SetCell(int aRow, const QString& aColumn, const QVariant& aValue)
{
    SetCell(aRow, ColumnIndex(aColumn), aValue);
}

void TransponderTableModel::ClearRows()
{
    beginResetModel();
    FRows.clear();
    FRowOf.clear();
    FChanged.clear();
    // Everything that remembers a row or column number is reset with the rows; a leftover editing
    // position would block writes to whatever row lands there next. The update depth stays, so
    // clearing inside an update bracket is possible.
    FEditRow = FEditColumn = -1;
    FFocusedRow = -1;
    endResetModel();
}

void TransponderTableModel::write(int aRow, int aColumn, const QVariant& aValue)
{
    if (aRow == FEditRow && aColumn == FEditColumn)
        return; // the operator's editor shows this cell
    QVariant& cell = FRows[static_cast<std::size_t>(aRow)].Cells[static_cast<std::size_t>(aColumn)];
    // The second test keeps an empty cell apart from a default value: a first 0 written into an
    // empty cell is stored and reported even if the comparison treats them as equal.
    if (cell == aValue && cell.isValid() == aValue.isValid())
        return;
    cell = aValue;
    noteChanged(aRow, aColumn);
    // Cells whose look follows this value.
    switch (FColumns[static_cast<std::size_t>(aColumn)].Id) {
    // CellStyle looks at Active before nearly everything else, so switching a transponder on or
    // off can recolour any cell of the row.
    case tpcActive:
        noteChanged(aRow, -1);
        break;
    case tpcBatteryState:
        // The Battery % cell takes its colour from the state cell. The test for a missing column
        // matters, because -1 would be read as the whole row.
        if (FColumnOf[tpcBatteryPerc] >= 0)
            noteChanged(aRow, FColumnOf[tpcBatteryPerc]);
        break;
    case tpcOnField:
        // The three position cells are coloured by the On field value, although their own values
        // have not changed.
        for (TyufTPColumn id : {tpcX, tpcY, tpcZ})
            if (FColumnOf[id] >= 0)
                noteChanged(aRow, FColumnOf[id]);
        break;
    default:
        break;
    }
}

void TransponderTableModel::noteChanged(int aRow, int aColumn)
{
    // Inside an update bracket changes are only noted. The same cell may be noted more than once
    // and is then reported as often.
    if (FUpdateDepth > 0) {
        FChanged.emplace_back(aRow, aColumn);
        return;
    }
    reportChanged(aRow, aColumn);
}

void TransponderTableModel::reportChanged(int aRow, int aColumn)
{
    // Column -1: the looks of the whole row.
    if (aColumn < 0) {
        // Names only the Style role, since the values of the other cells are the same and just
        // need repainting.
        emit dataChanged(index(aRow, 0), index(aRow, columnCount() - 1), {TyufGridRoles::Style});
        return;
    }
    const QModelIndex at = index(aRow, aColumn);
    emit dataChanged(at, at);
}

void TransponderTableModel::EndUpdate()
{
    // Nested brackets report once: after two BeginUpdate calls the first EndUpdate lowers the
    // depth to 1 and returns, the second reaches 0 and reports. A call without an open bracket
    // does nothing.
    if (FUpdateDepth == 0 || --FUpdateDepth > 0)
        return;
    std::vector<std::pair<int, int>> changed;
    // The list is taken out before any signal is sent. A slot that changes cells then fills a new
    // list and not the one being walked through.
    changed.swap(FChanged);
    for (const auto& [row, column] : changed)
        reportChanged(row, column);
}

void TransponderTableModel::SetEditingCell(int aRow, int aColumn)
{
    // While set, write() discards new values for this cell. They are not kept for later; the cell
    // catches up with the next refresh after the position is released with -1.
    FEditRow = aRow;
    FEditColumn = aColumn;
}

void TransponderTableModel::FocusRow(int aRow)
{
    // -1 is allowed and means no row. The signal is sent even if that row already has the focus.
    if (aRow < -1 || aRow >= rowCount())
        return;
    FFocusedRow = aRow;
    emit focusRequested(aRow);
}

bool TransponderTableModel::AntennaToGrid(const TyufAntennaData& anAntenna, const TyufAntennaList& aList)
{
    return AntennaToGrid(TransponderRowOf(anAntenna, aList));
}

void TransponderTableModel::LoadTransponders(const TyufAntennaList& aList)
{
    // After clearing, each id is unknown at first, so antennas that are not visible get no row,
    // and a held mouse button does not stop new rows from being added.
    ClearRows();
    BeginUpdate();
    for (std::int32_t i = 0; i < aList.Count(); ++i)
        AntennaToGrid(*aList.GetItems(i), aList);
    EndUpdate();
}

bool TransponderTableModel::AntennaToGrid(const RyufTransponderRow& r)
{
    int row = RowByAntennaID(r.AntennaID);
    if (row < 0) {
        // Visibility decides only whether a new row is made. A transponder that already has a row
        // is still updated when it is no longer visible, and its row stays.
        if (!r.Visible)
            return false;
        row = AddRow(r.AntennaID);
    } else if (FMouseHeld) {
        return false; // the operator is clicking in the grid
    }
    // Skips columns that were removed. Going through write() means that a record with the same
    // values as last time sends no signal at all. D.n.a.s. below holds the opposite of
    // CanAutoFollow.
    const auto set = [this, row](TyufTPColumn id, const QVariant& value) {
        const int column = FColumnOf[id];
        if (column >= 0)
            write(row, column, value);
    };
    set(tpcAntennaID1, r.AntennaID);
    set(tpcID, r.TPid);
    for (const auto& [cameraIndex, following] : r.CameraFollow) {
        // A camera without a column is passed over. A camera column missing from the record keeps
        // its last value.
        const int column = CameraColumn(cameraIndex);
        if (column >= 0)
            write(row, column, following);
    }
    set(tpcVest, r.VestID);
    set(tpcDNAS, !r.CanAutoFollow);
    set(tpcActive, r.Enabled);
    set(tpcRole, r.TPRole);
    set(tpcName, r.AthleteName);
    set(tpcShortcut, r.ShortcutChar);
    set(tpcFreq, r.Frequency);
    set(tpcQuality, r.Quality);
    set(tpcLastBeaconSeen, r.BeaconSeenSec);
    set(tpcBasestations, r.Basestations);
    set(tpcBatteryPerc, r.BatteryPercentage);
    set(tpcField, r.MeasurementSystemIndex);
    set(tpcX, r.X);
    set(tpcY, r.Y);
    set(tpcZ, r.Z);
    set(tpcLatitude, r.HasLatLong ? QVariant(r.Latitude) : QVariant());
    set(tpcLongitude, r.HasLatLong ? QVariant(r.Longitude) : QVariant());
    set(tpcUpsideDown, r.UpsideDown);
    set(tpcBatteryState, r.BatteryState);
    set(tpcHeartbeat, r.Heartbeat);
    set(tpcAccel, r.Gravity);
    set(tpcMacAddress, r.MacAddress);
    set(tpcFirmware, r.Firmware);
    set(tpcAccelX, r.AccelX);
    set(tpcAccelY, r.AccelY);
    set(tpcAccelZ, r.AccelZ);
    return true;
}

// ---- looks -------------------------------------------------------------------------------------

TyufGridStyle TransponderTableModel::CellStyle(int aRow, int aColumn) const
{
    // Worked out before the range check, so a cell outside the table still gets the banding of its
    // row: 0 is even, 1 is odd.
    const TyufGridStyle rowStyle = aRow % 2 == 0 ? gsEven : gsOdd;
    if (aRow < 0 || aRow >= rowCount() || aColumn < 0 || aColumn >= columnCount())
        return rowStyle;
    const std::vector<QVariant>& cells = FRows[static_cast<std::size_t>(aRow)].Cells;
    const auto value = [&](TyufTPColumn id) -> const QVariant& {
        // Static because the lambda returns a reference, which has to outlive the call. A missing
        // column therefore reads as empty, or 0 as a number; without the Active column all rows
        // would count as off.
        static const QVariant none;
        const int column = FColumnOf[id];
        return column >= 0 ? cells[static_cast<std::size_t>(column)] : none;
    };
    const TyufTPColumn id = FColumns[static_cast<std::size_t>(aColumn)].Id;
    // 0 is off and 2 is paused. Only the Active cell itself shows the pause; the other cells of a
    // paused row are coloured as for an active one.
    const std::int32_t active = value(tpcActive).toInt();
    if (id == tpcActive && active == 2)
        return gsPauseMode;
    const bool position = id == tpcX || id == tpcY || id == tpcZ;
    // A transponder that is off shows its position and address read-only and nothing else.
    if (active == 0)
        return position || id == tpcMacAddress ? gsReadonly : rowStyle;
    switch (id) {
    case tpcBasestations:
        // 5 stations give the warning colour, 6 do not. An empty cell reads as 0 and warns too.
        if (value(tpcBasestations).toInt() < 6)
            return gsLowBaseStation;
        break;
    case tpcBatteryState:
    case tpcBatteryPerc:
        // Both battery cells follow the state and not the percentage. A state outside 1 to 3
        // leaves the row colour.
        switch (value(tpcBatteryState).toInt()) {
        case 1: return gsLowBattery;
        case 2: return gsMediumBattery;
        case 3: return gsFullBattery;
        default: break;
        }
        break;
    case tpcX:
    case tpcY:
    case tpcZ: {
        // No part of the window fills "On field": an empty cell counts as on the field.
        const QVariant& onField = value(tpcOnField);
        // Only an explicit false gives the off-field colour; empty and true both look read-only.
        return onField.isValid() && !onField.toBool() ? gsOffField : gsReadonly;
    }
    case tpcUpsideDown:
        if (value(tpcUpsideDown).toBool())
            return gsUpsideDown;
        break;
    case tpcLastBeaconSeen: {
        const double seconds = value(tpcLastBeaconSeen).toDouble();
        // The limits are tested from the highest down and are exclusive: 121 is low, 120 and 95
        // are medium, 90 is full. 0 or an empty cell keeps the row colour.
        if (seconds > 120)
            return gsLowBattery;
        if (seconds > 90)
            return gsMediumBattery;
        if (seconds > 0)
            return gsFullBattery;
        break;
    }
    default:
        break;
    }
    return rowStyle;
}

// ---- QAbstractTableModel -------------------------------------------------------------------------

int TransponderTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TransponderTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TransponderTableModel::displayOf(const TyufGridColumn& c, const QVariant& v) const
{
    // An empty cell stays blank; formatted as a number it would show as 0.
    if (!v.isValid())
        return {};
    switch (c.Kind) {
    case gckNumber:
        // 87.6 with no decimals and the suffix " %" becomes "88 %".
        return QString::number(v.toDouble(), 'f', c.Decimals) + c.Suffix;
    case gckChoice: {
        const QStringList* choices = c.Id == tpcRole    ? &FRoleChoices
                                     : c.Id == tpcField ? &FFieldChoices
                                                        : nullptr;
        // Only Role and Field store a number that stands for an entry in a list. Visible to stores
        // its text and shows it directly.
        if (!choices)
            return v.toString();
        const int i = v.toInt();
        // A number with no entry in the list shows as blank, which is also the case for any number
        // while the list is still empty.
        return i >= 0 && i < choices->size() ? (*choices)[i] : QString();
    }
    case gckCheck:
    case gckTriCheck:
        // The state is given through CheckStateRole; text here would appear beside the box.
        return {};
    default:
        return v;
    }
}

QVariant TransponderTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TyufGridColumn& c = FColumns[static_cast<std::size_t>(index.column())];
    const QVariant& v = FRows[static_cast<std::size_t>(index.row())].Cells[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return displayOf(c, v);
    case Qt::EditRole:
    // Gives the stored value unformatted, for instance 12.34 where the cell shows 12.3.
    case TyufGridRoles::Value:
        return v;
    case Qt::CheckStateRole:
        // The reverse of the mapping in setData: 1 is checked, 2 is half checked, anything else is
        // unchecked.
        if (c.Kind == gckTriCheck)
            return v.toInt() == 1 ? Qt::Checked : v.toInt() == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
        if (c.Kind == gckCheck)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c.Kind == gckInteger || c.Kind == gckNumber)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case TyufGridRoles::Style:
        return static_cast<int>(CellStyle(index.row(), index.column()));
    default:
        return {};
    }
}

bool TransponderTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    const TyufGridColumn& c = FColumns[static_cast<std::size_t>(index.column())];
    // Cells filled only by measurement are refused here whatever role is asked for.
    if (!c.Editable)
        return false;
    // The signals name the antenna, not the row. It is copied now, so a slot that rebuilds the
    // rows cannot change what the second signal carries.
    const std::uint16_t antenna = RowAntennaID(index.row());
    QVariant& cell = FRows[static_cast<std::size_t>(index.row())].Cells[static_cast<std::size_t>(index.column())];
    if (role == Qt::CheckStateRole && isCheckKind(c.Kind)) {
        const auto state = static_cast<Qt::CheckState>(value.toInt());
        if (c.Kind == gckTriCheck) {
            const std::int32_t enabled = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
            // Stored directly and not through write(), so an edit is shown at once even inside an
            // update bracket. The next refresh writes the antenna's own state again, so the click
            // lasts only if the receiver of the signal applies it there.
            cell = enabled;
            emit dataChanged(index, index);
            emit activeEdited(antenna, enabled);
            return true;
        }
        const bool checked = state != Qt::Unchecked;
        cell = checked;
        emit dataChanged(index, index);
        // Other check columns would be stored without an edit signal, so a new editable one needs
        // its own branch here.
        if (c.Id == tpcDNAS)
            emit doNotAutoSelectEdited(antenna, checked);
        else if (c.Id == tpcCamera)
            emit cameraFollowEdited(c.Tag, antenna, checked);
        return true;
    }
    if (role == Qt::EditRole && c.Id == tpcVisibleTo) {
        // AntennaToGrid does not write this column, so the text chosen here is not replaced by a
        // refresh.
        cell = value.toString();
        emit dataChanged(index, index);
        emit visibleToEdited(antenna, value.toString());
        return true;
    }
    // An editable column asked with a role that does not fit it ends here unchanged, such as text
    // for a check box.
    return false;
}

Qt::ItemFlags TransponderTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TyufGridColumn& c = FColumns[static_cast<std::size_t>(index.column())];
    // Check columns get the checkable flag and not the editable one, so a click toggles the box
    // and no text editor opens over it.
    if (c.Editable)
        f |= isCheckKind(c.Kind) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant TransponderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const TyufGridColumn& c = FColumns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return c.Caption;
    case Qt::ToolTipRole:
        // An empty variant tells the view that there is no tooltip.
        return c.Hint.isEmpty() ? QVariant() : QVariant(c.Hint);
    case TyufGridRoles::Style:
        // The style set by SetHeaderStyle, under the same role that the cells use for theirs.
        return static_cast<int>(c.HeaderStyle);
    default:
        return {};
    }
}

} // namespace yuf
