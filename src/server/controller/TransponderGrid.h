#pragma once
// The transponder grid of the main window without its widget: the columns (the fixed ones and one
// check-box column per camera after the Shortcut column) and one row per live transponder. The
// window shows it in a table view and hides the columns that are not visible.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace yuf {

struct TyufGridColumn {
    QString Name;          // "tvTPName"; the registry value of its visibility
    QString Caption;
    bool Visible = true;
    bool Hideable = true;  // offered to the operator for showing or hiding
    bool Boolean = false;  // check box
    std::int32_t Tag = -1; // camera index of a camera column
};

struct TyufGridRow {
    std::uint16_t AntennaID = 0; // the first antenna id of the transponder
    std::vector<QVariant> Cells; // one per column
};

class TyufTransponderGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TyufTransponderGridModel(QObject* parent = nullptr);

    const std::vector<TyufGridColumn>& Columns() const { return FColumns; }
    // The column's index; -1 when there is none of that name.
    int ColumnIndex(const QString& aName) const;
    TyufGridColumn& Column(int anIndex) { return FColumns.at(static_cast<std::size_t>(anIndex)); }
    void SetColumnVisible(int anIndex, bool aVisible);
    // Inserts a column at that position (cells of every row follow).
    int InsertColumn(int aPosition, const TyufGridColumn& aColumn);
    void RemoveColumn(int anIndex);

    // Choices of the Role column ("Transponder", "Ball", "Object" with their role numbers) and of
    // the "Visible to" column.
    const QStringList& RoleChoices() const { return FRoleChoices; }
    void SetRoleChoices(const QStringList& aChoices) { FRoleChoices = aChoices; }
    const QStringList& VisibleToChoices() const { return FVisibleToChoices; }
    void SetVisibleToChoices(const QStringList& aChoices) { FVisibleToChoices = aChoices; }

    // Rows.
    int AddRow(std::uint16_t anAntennaID);
    int RowByAntennaID(std::uint16_t anAntennaID) const;
    std::uint16_t RowAntennaID(int aRow) const { return FRows.at(static_cast<std::size_t>(aRow)).AntennaID; }
    QVariant Cell(int aRow, const QString& aColumn) const;
    void SetCell(int aRow, const QString& aColumn, const QVariant& aValue);
    void ClearRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void columnVisibilityChanged(int anIndex, bool aVisible);

private:
    std::vector<TyufGridColumn> FColumns;
    std::vector<TyufGridRow> FRows;
    QStringList FRoleChoices;
    QStringList FVisibleToChoices;
};

} // namespace yuf
