/*
 * Keeps one record per base station and serves it to a grid view as text, check states, alignment
 * and style numbers. Data comes in through SetRowCount and then SetRow, which drops writes to rows
 * that do not exist, so the count has to be set first. The view is told of row changes and of
 * changed cells, and then reads back through data, which asks CellStyle for the look. The column
 * numbers of the Column enum tie these methods together, so a new column has to be added in each
 * of them.
 */
#include "server/controller/BaseStationTableModel.h"

#include "shared/ui/Translate.h"

namespace yuf {

BaseStationTableModel::BaseStationTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Qt wants the begin call before the vector changes, with both row numbers inclusive. Going from 3
// to 5 rows announces rows 3 to 4 as inserted; going back announces the same two as removed. An
// equal count signals nothing.
void BaseStationTableModel::SetRowCount(int aCount)
{
    const int have = rowCount();
    if (aCount > have) {
        beginInsertRows({}, have, aCount - 1);
        FRows.resize(static_cast<std::size_t>(aCount));
        endInsertRows();
    } else if (aCount < have) {
        beginRemoveRows({}, aCount, have - 1);
        FRows.resize(static_cast<std::size_t>(aCount));
        endRemoveRows();
    }
}

void BaseStationTableModel::SetRow(int aRow, const RyufBaseStationRow& v)
{
    if (aRow < 0 || aRow >= rowCount())
        return;
    RyufBaseStationRow& r = FRows[static_cast<std::size_t>(aRow)];
    if (r == v)
        return;
    // The comparison has to come before the row is overwritten below, and its entries must stay in
    // the order of the Column enum, because the loop uses the column number as index.
    const bool changed[colCount] = {r.Name != v.Name, r.Failed != v.Failed, r.DBValue != v.DBValue,
                                    r.NormValue != v.NormValue, r.X != v.X, r.Y != v.Y, r.Z != v.Z,
                                    r.IPAddress != v.IPAddress};
    // The looks of the four coloured cells follow the failed flag and both levels.
    const bool looks = changed[colFailed] || changed[colDB] || changed[colNorm];
    r = v;
    // A new DBValue alone reports columns 0 to 3, since their colours may change with it; a new X
    // reports just column 4.
    for (int column = 0; column < colCount; ++column) {
        if (changed[column] || (looks && column <= colNorm)) {
            const QModelIndex at = index(aRow, column);
            emit dataChanged(at, at);
        }
    }
}

TyufGridStyle BaseStationTableModel::CellStyle(int aRow, int aColumn) const
{
    const TyufGridStyle rowStyle = aRow % 2 == 0 ? gsEven : gsOdd;
    if (aRow < 0 || aRow >= rowCount() || aColumn < 0 || aColumn > colNorm)
        return rowStyle;
    const RyufBaseStationRow& r = FRows[static_cast<std::size_t>(aRow)];
    TyufGridStyle style = rowStyle;
    // The first match wins, so a failed station never shows a level colour. With a norm of 100, a
    // level of 96 is a warning (96 < 97), while 97 is not and falls through to the low-level style
    // because it is under 100.
    if (r.Failed)
        style = gsBaseStationError;
    else if (r.DBValue < r.NormValue - 3)
        style = gsBaseStationWarning;
    else if (r.DBValue < 100)
        style = gsBaseStationLowDB;
    // A norm well below the level asks for new norm values, whatever else the row shows.
    if (aColumn == colNorm && r.NormValue < r.DBValue - 3)
        style = gsBaseStationWarning;
    // In the norm cell the last test overrides even the failed style: level 105 with norm 101
    // gives the warning, as 101 < 102.
    return style;
}

int BaseStationTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int BaseStationTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant BaseStationTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= colCount)
        return {};
    const RyufBaseStationRow& r = FRows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case TyufGridRoles::Value:
        switch (column) {
        case colBS: return r.Name;
        // The failed flag has no display text because the check state below shows it; the other
        // two roles still get the bool.
        case colFailed: return role == Qt::DisplayRole ? QVariant() : QVariant(r.Failed);
        case colDB: return r.DBValue;
        case colNorm: return r.NormValue;
        // Coordinates are rounded to two decimals for display only, so 3.14159 reads "3.14" while
        // the edit and value roles keep the full double.
        case colX: return role == Qt::DisplayRole ? QVariant(QString::number(r.X, 'f', 2)) : QVariant(r.X);
        case colY: return role == Qt::DisplayRole ? QVariant(QString::number(r.Y, 'f', 2)) : QVariant(r.Y);
        case colZ: return role == Qt::DisplayRole ? QVariant(QString::number(r.Z, 'f', 2)) : QVariant(r.Z);
        case colIPAddress: return r.IPAddress;
        default: return {};
        }
    case Qt::CheckStateRole:
        if (column == colFailed)
            return r.Failed ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (column != colIPAddress && column != colFailed)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case TyufGridRoles::Style:
        return static_cast<int>(CellStyle(index.row(), column));
    default:
        return {};
    }
}

QVariant BaseStationTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= colCount)
        return {};
    // The captions must stay in the order of the Column enum.
    static const char* const captions[colCount] = {"BS", "Failed", "dB", "Norm value", "X", "Y", "Z", "IP Address"};
    return tx(captions[section]);
}

} // namespace yuf
