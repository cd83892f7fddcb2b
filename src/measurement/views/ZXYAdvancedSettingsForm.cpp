/*
 * Shows the server's version and its field list in a separate window and passes the user's actions
 * to a TzxyAdvancedServerSettings object, which the window owns. Data comes back by one path: the
 * object emits Changed, and refresh rebuilds the whole grid from Rows. Buttons and check boxes
 * address a field by its row index, so the table rows must keep the order of Rows. FFilling keeps
 * the rebuild from being taken for a user's selection.
 */
#include "measurement/views/ZXYAdvancedSettingsForm.h"

#include "measurement/zxysettings/ZXYAdvancedSettings.h"
#include "shared/ui/Translate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace yuf {

namespace {

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Fixed notation with the decimals chosen per column. Latitude and longitude get 8, since
// 0.00000001 degree of latitude is about 1 mm on the ground, whereas 2 decimals would be about 1
// km.
QString number(double v, int decimals) { return QString::number(v, 'f', decimals); }

// A cell with its text and a small button at the right.
QWidget* cellWithButton(const QString& text, const QString& buttonText, const QString& buttonName)
{
    // The cell starts without a parent; setCellWidget hands it to the table, and the layout makes
    // the label and button its children. refresh finds the button with an unnamed findChild, which
    // relies on there being just one.
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->addWidget(new QLabel(text), 1);
    auto* button = new QPushButton(buttonText);
    button->setObjectName(buttonName);
    button->setMaximumWidth(28);
    layout->addWidget(button);
    return cell;
}

} // namespace

// Returns at once with the window open, unlike a modal dialog. Closing the window deletes it, so
// the returned pointer must not be used after that.
TzxyAdvancedServerSettingsForm* TzxyAdvancedServerSettingsForm::Execute(
    const QString& ipAddress, std::int32_t controlPort, const QString& userName, const QString& password,
    IyufMeasurementControlCallBack* callback, const QString& fieldFolder, QWidget* parent)
{
    auto* form = new TzxyAdvancedServerSettingsForm(ipAddress, controlPort, userName, password, callback, fieldFolder,
                                                    parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

TzxyAdvancedServerSettingsForm::TzxyAdvancedServerSettingsForm(const QString& ipAddress, std::int32_t controlPort,
                                                               const QString& userName, const QString& password,
                                                               IyufMeasurementControlCallBack* callback,
                                                               const QString& fieldFolder, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("zxyAdvancedServerSettingsForm"));
    setWindowTitle(tx("Vortaxa: Advanced server settings"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FServerVersion = new QLabel(this);
    FServerVersion->setObjectName(QStringLiteral("lblServerVersion"));
    FTagsToDatabase = new QPushButton(tx("Tags To Database"), this);
    FTagsToDatabase->setObjectName(QStringLiteral("btnZXYTagsToDatabase"));
    top->addWidget(FServerVersion, 1);
    top->addWidget(FTagsToDatabase);
    layout->addLayout(top);
    FGrid = new QTableWidget(0, colCount, this);
    FGrid->setObjectName(QStringLiteral("tvFields"));
    FGrid->setHorizontalHeaderLabels({tx("ID"), tx("Description"), tx("Length"), tx("Width"), tx("Latitude"),
                                      tx("Longitude"), tx("Rotation"), tx("Selected"), tx("FieldDefinition")});
    FGrid->verticalHeader()->hide();
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(FGrid);
    resize(900, 300);

    // The settings connect at once; the window must exist to show their first answers.
    FSettings = std::make_unique<TzxyAdvancedServerSettings>(ipAddress, controlPort, userName, password, callback,
                                                             fieldFolder);
    // Whatever the settings reported while being constructed came before this connection; the
    // refresh at the end of the constructor picks it up.
    connect(FSettings.get(), &TzxyAdvancedServerSettings::Changed, this, &TzxyAdvancedServerSettingsForm::refresh);
    connect(FTagsToDatabase, &QPushButton::clicked, this, [this] { FSettings->TagsToDatabase(); });
    // Only a tick in the Selected column is a user's choice to pass on. The FFilling check is
    // needed because setItem emits this signal too, and a redraw would otherwise call SelectField
    // for each row.
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (FFilling || item->column() != colSelected)
            return;
        FSettings->SelectField(item->row(), item->checkState() == Qt::Checked);
    });
    refresh();
}

// This body runs before the QWidget base deletes the child widgets, so the grid and label still
// exist while the settings object is destroyed.
TzxyAdvancedServerSettingsForm::~TzxyAdvancedServerSettingsForm()
{
    // The driver goes before the widgets it reports to.
    FSettings.reset();
}

// Gives null when the row has no cell widget, for example beyond the last row. refresh replaces
// the cell widgets, so the pointer should be fetched again after each Changed.
QPushButton* TzxyAdvancedServerSettingsForm::RenameButton(int row) const
{
    QWidget* cell = FGrid->cellWidget(row, colDescription);
    return cell ? cell->findChild<QPushButton*>(QStringLiteral("btnRename")) : nullptr;
}

QPushButton* TzxyAdvancedServerSettingsForm::FieldDefinitionButton(int row) const
{
    QWidget* cell = FGrid->cellWidget(row, colFieldDefinition);
    return cell ? cell->findChild<QPushButton*>(QStringLiteral("btnFieldDefinition")) : nullptr;
}

// Needs FSettings, so it can't be called before the constructor has created it. All rows are
// rebuilt each time, which keeps the row indexes held by the buttons in line with Rows.
void TzxyAdvancedServerSettingsForm::refresh()
{
    FFilling = true;
    FServerVersion->setText(FSettings->VersionText());
    const auto& rows = FSettings->Rows();
    FGrid->clearContents();
    FGrid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const RyufZXYFieldRow& r = rows[static_cast<std::size_t>(i)];
        FGrid->setItem(i, colID, readOnlyItem(QString::number(r.ID)));
        FGrid->setItem(i, colDescription, readOnlyItem(r.Description));
        FGrid->setItem(i, colLength, readOnlyItem(number(r.Length, 2)));
        FGrid->setItem(i, colWidth, readOnlyItem(number(r.Width, 2)));
        FGrid->setItem(i, colLatitude, readOnlyItem(number(r.Latitude, 8)));
        FGrid->setItem(i, colLongitude, readOnlyItem(number(r.Longitude, 8)));
        FGrid->setItem(i, colRotation, readOnlyItem(number(r.Rotation, 2)));
        auto* selected = readOnlyItem(QString());
        // readOnlyItem took away text editing only; the item stays enabled, so adding this flag is
        // enough to let the user tick it.
        selected->setFlags(selected->flags() | Qt::ItemIsUserCheckable);
        selected->setCheckState(r.Selected ? Qt::Checked : Qt::Unchecked);
        FGrid->setItem(i, colSelected, selected);
        FGrid->setItem(i, colFieldDefinition, readOnlyItem(r.FieldDefinition));

        QWidget* description = cellWithButton(r.Description, QStringLiteral("..."), QStringLiteral("btnRename"));
        // i is captured by value, as the handler runs long after the loop. The row is selected
        // first because a click on a cell's button doesn't select it by itself.
        connect(description->findChild<QPushButton*>(), &QPushButton::clicked, this, [this, i] {
            FGrid->selectRow(i);
            FSettings->RenameField(i);
        });
        FGrid->setCellWidget(i, colDescription, description);
        QWidget* definition = cellWithButton(r.FieldDefinition, QStringLiteral("+"), QStringLiteral("btnFieldDefinition"));
        connect(definition->findChild<QPushButton*>(), &QPushButton::clicked, this, [this, i] {
            FGrid->selectRow(i);
            FSettings->CreateFieldDefinition(i);
        });
        FGrid->setCellWidget(i, colFieldDefinition, definition);
    }
    FFilling = false;
}

} // namespace yuf
