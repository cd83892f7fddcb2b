#pragma once
// What the main window's grids look like: the models name a look per cell (TyufGridStyle), this
// proxy turns it into colours and fonts, and the delegate draws progress bars and the choice
// editor. TyufGridView is a table view that tells the transponder grid when the operator holds a
// mouse button in it or edits a cell, and keeps the grid's focused row.

#include "server/controller/GridStyles.h"

#include <QIdentityProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace yuf {

class TransponderTableModel;

// The colour of a look (invalid for the row's own look when none is set).
QColor GridStyleBackground(TyufGridStyle aStyle);

class TyufGridStyleProxy final : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// Progress bars for columns with a maximum, a combo box for columns with choices.
class TyufGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Maximum: the bar's top for a column (0: no bar). Choices: the editor's items for a column
    // (empty: the default editor).
    using Maximum = std::function<int(int column)>;
    using Choices = std::function<QStringList(int column)>;
    TyufGridDelegate(Maximum aMaximum, Choices aChoices, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    void editingStarted(const QModelIndex& index) const;
    void editingEnded() const;

protected:
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    Maximum FMaximum;
    Choices FChoices;
};

// The transponder grid's table view.
class TyufTransponderGridView final : public QTableView {
    Q_OBJECT
public:
    explicit TyufTransponderGridView(TransponderTableModel& aModel, QWidget* parent = nullptr);
    TyufGridStyleProxy& proxy() const { return *FProxy; }
    // Column widths follow the contents once the event loop turns.
    void scheduleResize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TransponderTableModel& FModel;
    TyufGridStyleProxy* FProxy;
    bool FResizePending = false;
};

} // namespace yuf
