/*
 * Builds the import dialog in code and keeps its widgets in step with one TyufTachymeterImport
 * object, which holds the data and does the work. Loading, transforming and writing run in a fixed
 * order: pullControls copies the edited controls into the import, one import method runs, and
 * refresh redraws the widgets from it. Edits in grid cells go straight to the import through the
 * itemChanged handler. FFilling marks the time in which the code itself fills widgets, so that a
 * redraw isn't taken for user input.
 */
#include "measurement/views/TachymeterImportForm.h"

#include "shared/ui/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace yuf {

namespace {

QTableWidgetItem* item(const QString& text, bool editable)
{
    auto* i = new QTableWidgetItem(text);
    if (!editable)
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

// An absent coordinate gives an empty cell, not 0.000, which would read as a measured value;
// 12.3456 is shown as 12.346.
QString metres(const std::optional<double>& v) { return v ? QString::number(*v, 'f', 3) : QString(); }

QDoubleSpinBox* coordinateBox(const QString& name, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(-1e7, 1e7);
    box->setDecimals(3);
    return box;
}

QSpinBox* idBox(const QString& name, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // With the default maximum of 99, refresh would clamp a larger id and pullControls would hand
    // back the changed one.
    box->setRange(0, std::numeric_limits<int>::max());
    return box;
}

} // namespace

std::int32_t TyufTachymeterImportForm::Execute(QWidget* owner, const QString& settingsFolder, bool wireless,
                                               IyufTachymeterImportCallback* callback)
{
    // The dialog lives on the stack, so the station count is read before it is destroyed. A result
    // of 0 can mean a rejected dialog or a written file without base stations.
    TyufTachymeterImportForm form(settingsFolder, wireless, callback, owner);
    return form.exec() == QDialog::Accepted ? form.Import().NumberBaseStations() : 0;
}

// FImport comes first because the title, the field list and the file name are taken from it.
// Widgets, first contents, connections and the closing refresh follow in that order.
TyufTachymeterImportForm::TyufTachymeterImportForm(const QString& settingsFolder, bool wireless,
                                                   IyufTachymeterImportCallback* callback, QWidget* parent,
                                                   TRegistryHelper* registry, const QString& fieldFolder)
    : QDialog(parent), FImport(settingsFolder, wireless, callback, registry, fieldFolder)
{
    setObjectName(QStringLiteral("TachymeterImportForm"));
    setWindowTitle(FImport.Caption());
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    FTachyFile = new QLineEdit(this);
    FTachyFile->setObjectName(QStringLiteral("edtTachyfile"));
    FBrowse = new QPushButton(QStringLiteral("..."), this);
    FBrowse->setObjectName(QStringLiteral("btnBrowse"));
    FLoad = new QPushButton(tx("Load file"), this);
    FLoad->setObjectName(QStringLiteral("btnOpenFile"));
    fileRow->addWidget(FTachyFile, 1);
    fileRow->addWidget(FBrowse);
    fileRow->addWidget(FLoad);
    layout->addLayout(fileRow);

    FGrid = new QTableWidget(0, colCount, this);
    FGrid->setObjectName(QStringLiteral("tvTachy"));
    FGrid->setHorizontalHeaderLabels({tx("ID"), tx("X"), tx("Y"), tx("Z"), tx("X'"), tx("Y'"), tx("Z'"), tx("HUB"),
                                      tx("Cable Length (m)"), tx("Master")});
    FGrid->verticalHeader()->hide();
    // The cable columns are hidden rather than left out, so the Column numbers hold for both kinds
    // of hub and fillGrid needs no distinction.
    FGrid->setColumnHidden(colHUB, wireless);
    FGrid->setColumnHidden(colCableLength, wireless);
    layout->addWidget(FGrid, 1);

    auto* points = new QHBoxLayout;
    // p counts from 0 while the import numbers the points 1 and 2, hence p + 1. For p = 0 and the
    // Z axis the boxes are edtOr1Z (surveyed, read-only) and edtOr1ZOrg (field, editable).
    for (int p = 0; p < 2; ++p) {
        const QString n = QString::number(p + 1);
        FPointGroup[p] = new QGroupBox(this);
        FPointGroup[p]->setObjectName(QStringLiteral("grpOr") + n);
        auto* grid = new QGridLayout(FPointGroup[p]);
        FPointID[p] = new QLineEdit(FPointGroup[p]);
        FPointID[p]->setObjectName(QStringLiteral("edtOr%1ID").arg(n));
        FPointID[p]->setReadOnly(true);
        grid->addWidget(new QLabel(tx("ID")), 0, 0);
        grid->addWidget(FPointID[p], 0, 1, 1, 3);
        const char* axes[3] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a) {
            FPointTachy[p][a] = new QLineEdit(FPointGroup[p]);
            FPointTachy[p][a]->setObjectName(QStringLiteral("edtOr%1%2").arg(n, QLatin1String(axes[a])));
            FPointTachy[p][a]->setReadOnly(true);
            FPointField[p][a] = coordinateBox(QStringLiteral("edtOr%1%2Org").arg(n, QLatin1String(axes[a])), FPointGroup[p]);
            grid->addWidget(new QLabel(QLatin1String(axes[a])), 1, a + 1);
            grid->addWidget(FPointTachy[p][a], 2, a + 1);
            grid->addWidget(FPointField[p][a], 3, a + 1);
        }
        grid->addWidget(new QLabel(tx("Tachymeter")), 2, 0);
        grid->addWidget(new QLabel(tx("Field")), 3, 0);
        points->addWidget(FPointGroup[p]);
    }
    layout->addLayout(points);

    auto* transpose = new QGroupBox(tx("Transpose"), this);
    auto* transposeForm = new QFormLayout(transpose);
    FRotation = coordinateBox(QStringLiteral("edtRotation"), transpose);
    transposeForm->addRow(tx("Rotation"), FRotation);
    const char* transposeNames[3] = {"edtTransposeX", "edtTransposeY", "edtTransposeZ"};
    const QString transposeLabels[3] = {tx("Transpose X"), tx("Transpose Y"), tx("Transpose Z")};
    for (int a = 0; a < 3; ++a) {
        FTranspose[a] = coordinateBox(QLatin1String(transposeNames[a]), transpose);
        transposeForm->addRow(transposeLabels[a], FTranspose[a]);
    }
    FManual = new QCheckBox(tx("Use Manual Values to transpose"), transpose);
    FManual->setObjectName(QStringLiteral("chkManual"));
    FIgnoreZ = new QCheckBox(tx("Ignore Z"), transpose);
    FIgnoreZ->setObjectName(QStringLiteral("chkIgnoreZ"));
    transposeForm->addRow(FManual);
    transposeForm->addRow(FIgnoreZ);

    auto* right = new QVBoxLayout;
    FField = new QComboBox(this);
    FField->setObjectName(QStringLiteral("cbbField"));
    right->addWidget(new QLabel(tx("Field definition")));
    right->addWidget(FField);
    FAdditional = new QGroupBox(tx("Additional parameters"), this);
    auto* additional = new QFormLayout(FAdditional);
    FHub = idBox(QStringLiteral("edtHUB"), FAdditional);
    FRefID = idBox(QStringLiteral("edtRefID"), FAdditional);
    FSyncID = idBox(QStringLiteral("edtSyncID"), FAdditional);
    additional->addRow(tx("Hub ID"), FHub);
    additional->addRow(tx("Reference ID"), FRefID);
    additional->addRow(tx("Sync ID"), FSyncID);
    FAdditional->setVisible(!wireless);
    right->addWidget(FAdditional);
    right->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(transpose);
    bottom->addLayout(right);
    layout->addLayout(bottom);

    auto* buttons = new QHBoxLayout;
    auto* transform = new QPushButton(tx("Transpose"), this);
    transform->setObjectName(QStringLiteral("btnTranspose"));
    FCreate = new QPushButton(tx("Create Ini-file"), this);
    FCreate->setObjectName(QStringLiteral("btnCreateIni"));
    FCameras = new QPushButton(tx("Cameras"), this);
    FCameras->setObjectName(QStringLiteral("btnCameras"));
    FClose = new QPushButton(tx("Close"), this);
    FClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(transform);
    buttons->addStretch(1);
    buttons->addWidget(FCreate);
    buttons->addWidget(FCameras);
    buttons->addWidget(FClose);
    layout->addLayout(buttons);
    resize(900, 650);

    // Adding items to an empty combo box selects the first one, so this is done before
    // currentIndexChanged is connected; otherwise opening the window would already call
    // SelectFieldDefinition. A definition missing from the list gives index -1, no selection.
    FField->addItems(FImport.FieldDefinitions());
    FField->setCurrentIndex(static_cast<int>(FImport.FieldDefinitions().indexOf(FImport.FieldDefinition())));
    FTachyFile->setText(FImport.TachyFile());

    connect(FTachyFile, &QLineEdit::textChanged, this, [this](const QString& text) {
        FImport.SetTachyFile(text);
        FLoad->setEnabled(FImport.CanLoad());
    });
    connect(FBrowse, &QPushButton::clicked, this, &TyufTachymeterImportForm::BrowseFile);
    connect(FLoad, &QPushButton::clicked, this, &TyufTachymeterImportForm::LoadFile);
    connect(transform, &QPushButton::clicked, this, &TyufTachymeterImportForm::TransformPoints);
    connect(FCreate, &QPushButton::clicked, this, &TyufTachymeterImportForm::CreateIniFile);
    connect(FCameras, &QPushButton::clicked, this, &TyufTachymeterImportForm::CamerasToConfiguration);
    connect(FClose, &QPushButton::clicked, this, &TyufTachymeterImportForm::CloseWindow);
    // Read-only blocks typing but not setValue, so refresh can still show the import's
    // transformation in these boxes while manual values are off.
    connect(FManual, &QCheckBox::toggled, this, [this](bool on) {
        FRotation->setReadOnly(!on);
        for (QDoubleSpinBox* box : FTranspose)
            box->setReadOnly(!on);
    });
    // The controls must be pulled before the choice is applied: afterwards the old box values
    // would overwrite the orientation points just read for the new definition. No selection is
    // passed on as an empty name.
    connect(FField, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FFilling)
            return;
        pullControls();
        FImport.SelectFieldDefinition(index >= 0 ? FField->itemText(index) : QString());
        refresh();
    });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { RowDoubleClicked(row); });
    // setItem emits itemChanged too, so without the FFilling check a redraw would feed its own
    // cells back to the import. The table row serves as grid row because fillGrid puts Row(i) into
    // table row i.
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* changed) {
        if (FFilling)
            return;
        const int row = changed->row();
        bool ok = false;
        switch (changed->column()) {
        case colHUB:
            // Text that isn't a number gives 0, the default of HUB in RyufTachyRow.
            FImport.SetRowHub(row, changed->text().toInt());
            break;
        case colCableLength: {
            // An empty or non-numeric cell clears the length instead of storing 0, so unknown and
            // zero stay distinct: "25" stores 25, "abc" stores no value.
            const int metres = changed->text().trimmed().toInt(&ok);
            FImport.SetRowCableLength(row, ok ? std::optional<std::int32_t>(metres) : std::nullopt);
            break;
        }
        case colMaster:
            FImport.SetRowMaster(row, changed->checkState() == Qt::Checked);
            break;
        default:
            break;
        }
    });
    // The check box starts unchecked and setChecked(false) would emit nothing, so the signal is
    // emitted by hand to run the handler once and make the four boxes read-only. The connection
    // has to exist by then.
    FManual->toggled(false);
    refresh();
}

// The id, point and transformation boxes have no change handlers, so what was typed there exists
// only in the widgets until this runs; a refresh without it would replace the typing with the
// import's older values. Grid cells and the field definition are left out because their handlers
// pass them on at once.
void TyufTachymeterImportForm::pullControls()
{
    FImport.SetTachyFile(FTachyFile->text());
    FImport.SetHubID(FHub->value());
    FImport.SetRefID(FRefID->value());
    FImport.SetSyncID(FSyncID->value());
    for (int p = 0; p < 2; ++p)
        FImport.SetPointField(p + 1, {FPointField[p][0]->value(), FPointField[p][1]->value(), FPointField[p][2]->value()});
    RyufTachyTransform t;
    t.RotationDeg = FRotation->value();
    t.TransposeX = FTranspose[0]->value();
    t.TransposeY = FTranspose[1]->value();
    t.TransposeZ = FTranspose[2]->value();
    t.UseManualValues = FManual->isChecked();
    t.IgnoreZ = FIgnoreZ->isChecked();
    FImport.SetTransformation(t);
}

// clearContents deletes the former items, so no item pointer may be kept across a call. FFilling
// must be set by the caller, as refresh does, because filling the cells emits itemChanged.
void TyufTachymeterImportForm::fillGrid()
{
    FGrid->clearContents();
    FGrid->setRowCount(FImport.RowCount());
    for (int i = 0; i < FImport.RowCount(); ++i) {
        const RyufTachyRow& r = FImport.Row(i);
        FGrid->setItem(i, colID, item(r.ID, false));
        FGrid->setItem(i, colX, item(metres(r.X), false));
        FGrid->setItem(i, colY, item(metres(r.Y), false));
        FGrid->setItem(i, colZ, item(metres(r.Z), false));
        FGrid->setItem(i, colX1, item(metres(r.X1), false));
        FGrid->setItem(i, colY1, item(metres(r.Y1), false));
        FGrid->setItem(i, colZ1, item(metres(r.Z1), false));
        FGrid->setItem(i, colHUB, item(QString::number(r.HUB), true));
        auto* cable = item(r.CableLength ? QString::number(*r.CableLength) : QString(), true);
        // Base stations need their cable length: their cells look editable.
        if (r.ID.startsWith(QLatin1String("BS")))
            cable->setBackground(palette().color(QPalette::Base));
        else
            cable->setBackground(palette().color(QPalette::Window));
        FGrid->setItem(i, colCableLength, cable);
        auto* master = item(QString(), false);
        master->setFlags(master->flags() | Qt::ItemIsUserCheckable);
        master->setCheckState(r.Master ? Qt::Checked : Qt::Unchecked);
        FGrid->setItem(i, colMaster, master);
    }
}

// The counterpart of pullControls: it overwrites the controls with the import's values. Calls must
// not nest, since the inner one would clear FFilling while the outer one is still filling.
void TyufTachymeterImportForm::refresh()
{
    FFilling = true;
    fillGrid();
    FLoad->setEnabled(FImport.CanLoad());
    FHub->setValue(FImport.HubID());
    FRefID->setValue(FImport.RefID());
    FSyncID->setValue(FImport.SyncID());
    for (int p = 0; p < 2; ++p) {
        const RyufOrientationPoint& point = FImport.Point(p + 1);
        FPointID[p]->setText(point.ID);
        FPointTachy[p][0]->setText(metres(point.X));
        FPointTachy[p][1]->setText(metres(point.Y));
        FPointTachy[p][2]->setText(metres(point.Z));
        FPointField[p][0]->setValue(point.Field.X);
        FPointField[p][1]->setValue(point.Field.Y);
        FPointField[p][2]->setValue(point.Field.Z);
        FPointGroup[p]->setTitle(FImport.PointCaption(p + 1));
        QFont font = FPointGroup[p]->font();
        font.setBold(FImport.PointBold(p + 1));
        FPointGroup[p]->setFont(font);
    }
    const RyufTachyTransform& t = FImport.Transformation();
    FRotation->setValue(t.RotationDeg);
    FTranspose[0]->setValue(t.TransposeX);
    FTranspose[1]->setValue(t.TransposeY);
    FTranspose[2]->setValue(t.TransposeZ);
    FCreate->setEnabled(FImport.CreateEnabled());
    FCameras->setEnabled(FImport.CamerasEnabled());
    FCameras->setVisible(FImport.CamerasVisible());
    FFilling = false;
}

// The result of Load isn't needed: after a failure the import keeps what was read until then, and
// refresh shows just that.
void TyufTachymeterImportForm::LoadFile()
{
    pullControls();
    FImport.Load();
    refresh();
}

// refresh doesn't write the file box, so a chosen path is put there here. After a cancel the box
// keeps its text, which the import already received from pullControls.
void TyufTachymeterImportForm::BrowseFile()
{
    pullControls();
    if (FImport.Browse()) {
        FFilling = true;
        FTachyFile->setText(FImport.TachyFile());
        FFilling = false;
    }
    refresh();
}

// Transform computes from the typed field positions or manual values, so they have to be pulled
// first. The redraw also follows when the operator stops it.
void TyufTachymeterImportForm::TransformPoints()
{
    pullControls();
    FImport.Transform();
    refresh();
}

// The hub, reference and sync ids reach the import only through pullControls, so it has to run
// before the file is written.
void TyufTachymeterImportForm::CreateIniFile()
{
    pullControls();
    FImport.CreateIniFile();
    refresh();
}

void TyufTachymeterImportForm::CamerasToConfiguration()
{
    pullControls();
    FImport.Cameras();
    refresh();
}

// Pulling first keeps field coordinates already typed for either point, which the redraw would
// otherwise reset.
void TyufTachymeterImportForm::RowDoubleClicked(int row)
{
    pullControls();
    FImport.RowDoubleClicked(row);
    refresh();
}

// The dialog result decides what Execute returns: accept passes on the station count of the
// written file, reject gives 0.
void TyufTachymeterImportForm::CloseWindow()
{
    if (FImport.ClosesWithOK())
        accept();
    else
        reject();
}

} // namespace yuf
