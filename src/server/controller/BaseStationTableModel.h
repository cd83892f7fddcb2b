#pragma once
// The base-station grid of the main window without its widget: one row per base station of the
// measurement system of the selected state tab, written by the 500 ms refresh. Only cells whose
// value changed are reported to the view. The look of the cells follows the stations' levels:
// failed red, a level more than 3 dB under its norm orange, a level under 100 dB yellow, and a
// norm more than 3 dB under the level orange in the norm cell.
//
// Main thread only.

#include "server/controller/GridStyles.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

// One base station as its row shows it.
struct RyufBaseStationRow {
    std::int32_t Name = 0; // hub id * 100 + port id
    bool Failed = false;
    std::int32_t DBValue = 0;
    std::int32_t NormValue = 0;
    double X = 0, Y = 0, Z = 0; // metres
    QString IPAddress;
    bool operator==(const RyufBaseStationRow&) const = default;
};

class BaseStationTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colBS = 0, colFailed, colDB, colNorm, colX, colY, colZ, colIPAddress, colCount };

    explicit BaseStationTableModel(QObject* parent = nullptr);

    // Rows are added or removed at the end.
    void SetRowCount(int aCount);
    // Writes one row; only changed cells are reported.
    void SetRow(int aRow, const RyufBaseStationRow& aValues);
    const RyufBaseStationRow& Row(int aRow) const { return FRows.at(static_cast<std::size_t>(aRow)); }
    // The popup menu's "Set Norm Values" is offered by the view; the look of a cell here.
    TyufGridStyle CellStyle(int aRow, int aColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<RyufBaseStationRow> FRows;
};

} // namespace yuf
