/*
 * Carries a cell's look from the model to the screen and the operator's actions back. The source
 * model gives a look as a number under TyufGridRoles::Style; the proxy turns it into brushes and
 * header fonts, and the delegate paints bars from TyufGridRoles::Value and builds editors, asking
 * two callbacks what a column needs. The view sits on the proxy and reports the held mouse button,
 * the edited cell and the focused row to the model. The proxy is an identity proxy, so a row or
 * column number means the same on both sides and is passed on without mapping.
 */
#include "server/views/GridViews.h"

#include "server/controller/TransponderTableModel.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QTimer>

namespace yuf {

// gsAutoFollowing, and a number outside the enum, end at the invalid colour, which the proxy must
// tell apart from a real one.
QColor GridStyleBackground(TyufGridStyle aStyle)
{
    switch (aStyle) {
    case gsEven: return QColor(0xFF, 0xFB, 0xF0);    // cream
    case gsOdd: return QColor(Qt::white);
    case gsReadonly: return QColor(0xFF, 0xFF, 0xE1); // info background
    case gsAntenna: return QColor(0xF0, 0xF0, 0xF0);
    case gsLowBaseStation:
    case gsLowBattery:
    case gsUpsideDown:
    case gsBaseStationError: return QColor(Qt::red);
    case gsMediumBattery:
    case gsBaseStationLowDB: return QColor(Qt::yellow);
    case gsFullBattery: return QColor(0x00, 0xFF, 0x00); // lime
    case gsPauseMode: return QColor(0xF0, 0xF0, 0xF0);   // button face
    case gsOffField: return QColor(0x80, 0x80, 0x80);
    case gsBaseStationWarning: return QColor(0xFF, 0x80, 0x00); // orange
    case gsAutoFollowing: break;
    }
    return {};
}

// A source cell without a style reads as 0 through toInt(), so it gets the look whose enum value
// is 0.
QVariant TyufGridStyleProxy::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::BackgroundRole: {
        const QColor colour = GridStyleBackground(
            static_cast<TyufGridStyle>(QIdentityProxyModel::data(index, TyufGridRoles::Style).toInt()));
        // An empty value leaves the view's own background in place; a brush made from an invalid
        // colour would still be a solid brush and paint over it.
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::ForegroundRole:
        // White text goes with the base station error alone; the other red looks keep black text.
        if (QIdentityProxyModel::data(index, TyufGridRoles::Style).toInt() == gsBaseStationError)
            return QBrush(Qt::white);
        return QBrush(Qt::black);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QVariant TyufGridStyleProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The auto-following look has no colour of its own and shows as an italic, underlined header
    // instead.
    if (role == Qt::FontRole && orientation == Qt::Horizontal
        && QIdentityProxyModel::headerData(section, orientation, TyufGridRoles::Style).toInt() == gsAutoFollowing) {
        QFont font = QApplication::font();
        font.setItalic(true);
        font.setUnderline(true);
        return font;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

// Either callback may be empty: paint() then takes the maximum as 0, and createEditor() takes the
// choices as none.
TyufGridDelegate::TyufGridDelegate(Maximum aMaximum, Choices aChoices, QObject* parent)
    : QStyledItemDelegate(parent), FMaximum(std::move(aMaximum)), FChoices(std::move(aChoices))
{
}

void TyufGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int maximum = FMaximum ? FMaximum(index.column()) : 0;
    const QVariant value = index.data(TyufGridRoles::Value);
    // Also in a bar column, a cell without a value is painted as an ordinary cell, not as a bar at
    // 0.
    if (maximum <= 0 || !value.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QVariant background = index.data(Qt::BackgroundRole);
    // The default painting is skipped for bars, so the look's colour is filled in here; it stays
    // visible as a 2 pixel rim around the inset bar.
    if (background.canConvert<QBrush>())
        painter->fillRect(option.rect, background.value<QBrush>());
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.minimum = 0;
    bar.maximum = maximum;
    // The bar is limited but the text is not: with a maximum of 100, a value of 130 gives a full
    // bar reading "130".
    bar.progress = std::clamp(value.toInt(), 0, maximum);
    bar.text = QString::number(value.toInt());
    bar.textVisible = true;
    bar.state = option.state | QStyle::State_Horizontal;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

QWidget* TyufGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStringList choices = FChoices ? FChoices(index.column()) : QStringList();
    QWidget* editor;
    if (choices.isEmpty()) {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    } else {
        auto* combo = new QComboBox(parent);
        combo->addItems(choices);
        editor = combo;
    }
    // The base class may make no editor; then nothing is announced, because no destroyEditor()
    // would follow to end the editing.
    if (editor)
        emit editingStarted(index);
    return editor;
}

void TyufGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The choice is matched by text; a text that is not in the list leaves the first item
        // chosen.
        combo->setCurrentText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TyufGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The text goes back to the model, not the item's index, to match what setEditorData()
        // reads.
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TyufGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Counterpart of editingStarted, sent whether the edit was committed or cancelled.
    emit editingEnded();
    QStyledItemDelegate::destroyEditor(editor, index);
}

TyufTransponderGridView::TyufTransponderGridView(TransponderTableModel& aModel, QWidget* parent)
    : QTableView(parent), FModel(aModel), FProxy(new TyufGridStyleProxy(this))
{
    setObjectName(QStringLiteral("tvTP"));
    FProxy->setSourceModel(&aModel);
    setModel(FProxy);
    auto* delegate = new TyufGridDelegate(
        [this](int column) {
            // Looked up at each call, so columns that come later get their bars too; the range
            // check covers a column the model does not have.
            const auto& columns = FModel.Columns();
            return column >= 0 && static_cast<std::size_t>(column) < columns.size()
                           && columns[static_cast<std::size_t>(column)].Kind == gckProgress
                       ? columns[static_cast<std::size_t>(column)].Maximum
                       : 0;
        },
        [this](int column) { return column == FModel.ColumnOf(tpcVisibleTo) ? FModel.VisibleToChoices() : QStringList(); },
        this);
    connect(delegate, &TyufGridDelegate::editingStarted, this,
            [this](const QModelIndex& index) { FModel.SetEditingCell(index.row(), index.column()); });
    // Row and column -1 stand for no cell being edited.
    connect(delegate, &TyufGridDelegate::editingEnded, this, [this] { FModel.SetEditingCell(-1, -1); });
    setItemDelegate(delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    setSortingEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    // Widths follow the contents when rows or columns come; the operator does not resize.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(&aModel, &QAbstractItemModel::rowsInserted, this, &TyufTransponderGridView::scheduleResize);
    connect(&aModel, &QAbstractItemModel::columnsInserted, this, &TyufTransponderGridView::scheduleResize);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setStyleSheet(QStringLiteral("QTableView { background-color: #f0f0f0; }"));
    // Keeps the operator's column while moving to the asked row. Without a current cell the column
    // is -1, which max() raises to 0. The move comes back through currentChanged(), which tells
    // the model the new focused row.
    connect(&aModel, &TransponderTableModel::focusRequested, this, [this](int row) {
        if (row >= 0)
            setCurrentIndex(FProxy->index(row, std::max(0, currentIndex().column())));
    });
}

void TyufTransponderGridView::scheduleResize()
{
    // Joins a burst of insertions into one resize: 30 rows inserted one by one before the event
    // loop turns measure the columns once.
    if (FResizePending)
        return;
    FResizePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the resize, so an insertion from here on schedules a new one.
        FResizePending = false;
        resizeColumnsToContents();
    });
}

void TyufTransponderGridView::mousePressEvent(QMouseEvent* event)
{
    // Set before the base class handles the press, because that may change the current row and
    // call the model through currentChanged().
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
        FModel.SetMouseHeld(true);
    QTableView::mousePressEvent(event);
}

void TyufTransponderGridView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // buttons() no longer holds the released button, so letting go of the right one while the left
    // is still down keeps the hold.
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        FModel.SetMouseHeld(false);
}

void TyufTransponderGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // -1 tells the model that no row has the focus.
    FModel.SetFocusedRow(current.isValid() ? current.row() : -1);
}

} // namespace yuf
