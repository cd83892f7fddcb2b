/*
 * Keeps the transponder grid as two vectors, columns and rows, and serves them to a Qt view as a
 * flat table model. Each row holds one cell per column, so inserting or removing a column shifts
 * the cells of the rows too, inside the same begin/end bracket. Values go in and out by column
 * name, which is searched anew at each call because positions move when columns come and go. A row
 * has to be added before its cells can be set; an unknown row or column name is ignored without an
 * error.
 */
#include "server/controller/TransponderGrid.h"

#include "shared/ui/Translate.h"

#include <algorithm>

namespace yuf {

TyufTransponderGridModel::TyufTransponderGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The order of these calls is the display order. Boolean stays false and Tag stays -1 for all
    // of them, so data() treats them as text columns.
    const auto add = [this](const char* name, const QString& caption, bool visible, bool hideable) {
        TyufGridColumn c;
        c.Name = QString::fromLatin1(name);
        c.Caption = caption;
        c.Visible = visible;
        c.Hideable = hideable;
        FColumns.push_back(c);
    };
    add("tvTPVest", tx("Vest"), true, true);
    add("tvTPName", tx("Name"), true, true);
    add("tvTPAntennaID", tx("Antenna ID"), true, true);
    add("tvTPRole", tx("Role"), true, true);
    add("tvTPShortcut", tx("Shortcut"), true, true);
    // Hidden and not offered for showing, so only code can make this column appear.
    add("tvTPDNAS", QStringLiteral("D.n.a.s."), false, false);
    add("tvTPVisibleTo", tx("Visible to"), true, true);
    // Columns that only some measurement systems fill, and the pitch of each transponder when
    // several systems measure (shown by the measurement set-up).
    add("tvTPFirmware", tx("Firmware"), false, false);
    add("tvTPMacAddress", tx("Mac Address"), false, false);
    add("tvTPLastBeacon", tx("Last beacon seen (sec)"), false, false);
    add("tvTPWrongPlacement", tx("Wrong placement"), false, false);
    add("tvTPLatitude", tx("Latitude"), false, false);
    add("tvTPLongitude", tx("Longitude"), false, false);
    add("tvTPField", tx("Field"), false, false);
}

int TyufTransponderGridModel::ColumnIndex(const QString& aName) const
{
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Name == aName)
            return static_cast<int>(i);
    return -1;
}

void TyufTransponderGridModel::SetColumnVisible(int anIndex, bool aVisible)
{
    // Column() uses at(), so an index of -1 from a failed name search throws instead of touching
    // another column.
    TyufGridColumn& c = Column(anIndex);
    if (c.Visible == aVisible)
        return;
    c.Visible = aVisible;
    emit columnVisibilityChanged(anIndex, aVisible);
}

int TyufTransponderGridModel::InsertColumn(int aPosition, const TyufGridColumn& aColumn)
{
    // A position past the end appends: with the 14 fixed columns, 99 becomes 14. The caller must
    // go on with the returned position, not the one it passed.
    aPosition = std::clamp(aPosition, 0, static_cast<int>(FColumns.size()));
    beginInsertColumns({}, aPosition, aPosition);
    FColumns.insert(FColumns.begin() + aPosition, aColumn);
    // The new cells start empty. Skipping this would leave rows shorter than the column list, and
    // data() indexes the cells without checking their size.
    for (TyufGridRow& row : FRows)
        row.Cells.insert(row.Cells.begin() + aPosition, QVariant());
    endInsertColumns();
    return aPosition;
}

void TyufTransponderGridModel::RemoveColumn(int anIndex)
{
    // The index must be an existing column; it is neither clamped nor checked here.
    beginRemoveColumns({}, anIndex, anIndex);
    FColumns.erase(FColumns.begin() + anIndex);
    for (TyufGridRow& row : FRows)
        row.Cells.erase(row.Cells.begin() + anIndex);
    endRemoveColumns();
}

int TyufTransponderGridModel::AddRow(std::uint16_t anAntennaID)
{
    const int index = static_cast<int>(FRows.size());
    beginInsertRows({}, index, index);
    TyufGridRow row;
    row.AntennaID = anAntennaID;
    row.Cells.resize(FColumns.size());
    FRows.push_back(std::move(row));
    endInsertRows();
    // Comes after endInsertRows because SetCell emits dataChanged, which is only valid for a row
    // the view already knows.
    SetCell(index, QStringLiteral("tvTPAntennaID"), anAntennaID);
    return index;
}

int TyufTransponderGridModel::RowByAntennaID(std::uint16_t anAntennaID) const
{
    // AddRow does not look for duplicates; with two rows of the same id this finds the first one.
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].AntennaID == anAntennaID)
            return static_cast<int>(i);
    return -1;
}

QVariant TyufTransponderGridModel::Cell(int aRow, const QString& aColumn) const
{
    const int column = ColumnIndex(aColumn);
    if (aRow < 0 || aRow >= rowCount() || column < 0)
        return {};
    return FRows[static_cast<std::size_t>(aRow)].Cells[static_cast<std::size_t>(column)];
}

void TyufTransponderGridModel::SetCell(int aRow, const QString& aColumn, const QVariant& aValue)
{
    const int column = ColumnIndex(aColumn);
    // ColumnIndex gives -1 for an unknown name, so a misspelt column ends here and the value is
    // dropped.
    if (aRow < 0 || aRow >= rowCount() || column < 0)
        return;
    FRows[static_cast<std::size_t>(aRow)].Cells[static_cast<std::size_t>(column)] = aValue;
    const QModelIndex at = index(aRow, column);
    emit dataChanged(at, at);
}

void TyufTransponderGridModel::ClearRows()
{
    beginResetModel();
    FRows.clear();
    endResetModel();
}

int TyufTransponderGridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TyufTransponderGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TyufTransponderGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const QVariant& value = FRows[static_cast<std::size_t>(index.row())].Cells[static_cast<std::size_t>(index.column())];
    // A check-box column answers only the check state. Returning the value for the display role as
    // well would put text beside the box.
    if (FColumns[static_cast<std::size_t>(index.column())].Boolean) {
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    return role == Qt::DisplayRole || role == Qt::EditRole ? value : QVariant();
}

QVariant TyufTransponderGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return FColumns[static_cast<std::size_t>(section)].Caption;
}

} // namespace yuf
