/*
 * Shows camera orientation readings in a grid and passes the operator's steps to a model that does
 * the calculating. Buttons and edits call the model; its Changed signal runs Refresh, which
 * rewrites the captions, the grid rows and the results. The FRefreshing flag keeps values written
 * during that redraw from returning to the model as input. OpenDomeOrientationWindow prepares the
 * model before it creates the window, because the constructor already draws the model's state.
 */
#include "video/views/DomeOrientationWindow.h"

#include "shared/config/ServerConfig.h"
#include "video/orientation/DomeOrientation.h"
#include "video/panel/CameraController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace yuf {

namespace {

// These numbers are the table's column indexes. They must follow the order of the header labels in
// the constructor and the column count of 10 given there.
enum Column { colTransponder, colGoTo, colFocused, colTPx, colTPY, colTPz, colCamPan, colCamTilt, colCamZoom, colPanOffset };

// Uses the default locale, including its thousands separators: 12345 with 0 decimals reads
// "12,345" under an English locale. A missing value gives an empty cell and not a zero.
QString grouped(const std::optional<double>& v, int decimals)
{
    return v ? QLocale().toString(*v, 'f', decimals) : QString();
}

// Uses the C locale, which has a decimal point and no thousands separators: 1234.5 reads "1234.50"
// on any system. A missing value gives an empty text.
QString plain(const std::optional<double>& v)
{
    return v ? QLocale::c().toString(*v, 'f', 2) : QString();
}

// Lets the whole-number coordinates go through grouped as well. A double holds each 32-bit integer
// exactly, so nothing is lost, and a missing value stays missing.
std::optional<double> asDouble(const std::optional<std::int32_t>& v)
{
    return v ? std::optional<double>(*v) : std::nullopt;
}

} // namespace

TyufDomeOrientationSettingsFrm::TyufDomeOrientationSettingsFrm(TyufDomeOrientationModel* aModel, QWidget* aParent)
    : QWidget(aParent, Qt::Window | Qt::WindowStaysOnTopHint), FModel(aModel)
{
    // The window now owns the model and deletes it with itself, so the model must come from new
    // and must not be freed by the caller.
    FModel->setParent(this);
    setObjectName(QStringLiteral("TyufDomeOrientationSettingsFrm"));
    setWindowTitle(tr("Camera orientation"));
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"1. Place 2 transponders on the field as far as possible from the camera, in angle near 90\u00b0 from camera.",
          "2. Focus as close as posible on a transponder (Transponder should be in the middle of the screen)",
          "3. Selected the focused transponder and press the \"Focus\" button",
          "4. Repeat step 2 and 3 for the second transponder",
          "5. Press \"Calculate\" for the orientation. (Pan Offset, Vertical angle X, Vertical angle Y)"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), this));

    auto* top = new QHBoxLayout;
    auto* clear = new QPushButton(tr("Clear grid"), this);
    lblHeight = new QLabel(tr("Transponder Height"), this);
    edtTransponderHeight = new QDoubleSpinBox(this);
    edtTransponderHeight->setObjectName(QStringLiteral("edtTransponderHeight"));
    edtTransponderHeight->setDecimals(1);
    edtTransponderHeight->setSingleStep(0.1);
    edtTransponderHeight->setRange(-1000, 1000);
    cbxUseBaseStations = new QCheckBox(tr("Use Basestation positions"), this);
    top->addWidget(clear);
    top->addWidget(lblHeight);
    top->addWidget(edtTransponderHeight);
    top->addWidget(cbxUseBaseStations);
    top->addStretch();
    layout->addLayout(top);

    tvSetting = new QTableWidget(0, 10, this);
    tvSetting->setObjectName(QStringLiteral("tvSetting"));
    tvSetting->setHorizontalHeaderLabels({tr("Transponder"), tr("Goto"), tr("Focus"), tr("TP X"), tr("TP Y"), tr("TP Z"),
                                          tr("Cam Pan"), tr("Cam Tilt"), tr("Cam Zoom"), tr("Pan Offset")});
    // The text cells only display. Input to a row comes from the widgets placed in its first three
    // columns.
    tvSetting->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSetting->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSetting->setSelectionMode(QAbstractItemView::SingleSelection);
    tvSetting->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tvSetting);
    auto* insert = new QToolButton(this);
    insert->setText(QStringLiteral("+"));
    insert->setToolTip(tr("Insert"));
    layout->addWidget(insert, 0, Qt::AlignLeft);

    cxLabel9 = new QLabel(tr("If \"Pan Offset\" differs for each transponder then the camera position is probably wrong"), this);
    cxLabel9->setObjectName(QStringLiteral("cxLabel9"));
    layout->addWidget(cxLabel9);

    auto* result = new QGridLayout;
    auto* calculate = new QPushButton(tr("Calculate"), this);
    edtPanOffset = new QLineEdit(this);
    edtVertX = new QLineEdit(this);
    edtVertY = new QLineEdit(this);
    // The results are written by Refresh alone; read-only edits still let the operator select and
    // copy them.
    for (QLineEdit* e : {edtPanOffset, edtVertX, edtVertY})
        e->setReadOnly(true);
    btnStore = new QPushButton(tr("Store"), this);
    btnStore->setObjectName(QStringLiteral("btnStore"));
    auto* close = new QPushButton(tr("Close"), this);
    result->addWidget(calculate, 0, 0);
    result->addWidget(new QLabel(tr("Pan offset"), this), 0, 1);
    result->addWidget(edtPanOffset, 0, 2);
    result->addWidget(new QLabel(tr("Vert X in mm"), this), 0, 3);
    result->addWidget(edtVertX, 0, 4);
    result->addWidget(new QLabel(tr("Vert Y in mm"), this), 0, 5);
    result->addWidget(edtVertY, 0, 6);
    result->addWidget(btnStore, 0, 7);
    result->addWidget(close, 0, 8);
    layout->addLayout(result);

    connect(clear, &QPushButton::clicked, this, [this] { FModel->ClearGrid(); });
    // Inserts at the current row, or at the end when no row is current: with three rows the model
    // gets 1 if the second row is current and 3 if none is.
    connect(insert, &QToolButton::clicked, this, [this] {
        FModel->InsertRow(tvSetting->currentRow() < 0 ? tvSetting->rowCount() : tvSetting->currentRow());
    });
    // The guard matters for more than repeated signals: the box keeps one decimal, so a height of
    // 12.34 is shown as 12.3, and without the guard just drawing it would write the rounded value
    // into the model.
    connect(edtTransponderHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!FRefreshing)
            FModel->SetHeight(v);
    });
    connect(cbxUseBaseStations, &QCheckBox::toggled, this, [this](bool on) {
        if (!FRefreshing)
            FModel->SetUseBaseStations(on);
    });
    connect(calculate, &QPushButton::clicked, this, [this] { FModel->Calculate(); });
    connect(btnStore, &QPushButton::clicked, this, [this] { FModel->Store(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(FModel, &TyufDomeOrientationModel::Changed, this, &TyufDomeOrientationSettingsFrm::Refresh);
    // The model sends no signal for the state it already has, so the first drawing is done by
    // hand. It must come after all the widgets it fills exist.
    Refresh();
    resize(920, 460);
}

// Pulls the whole state from the model again; callers need not say what changed. FRefreshing stays
// set until the end so that the height and base station handlers ignore the values written here.
void TyufDomeOrientationSettingsFrm::Refresh()
{
    FRefreshing = true;
    const TyufDomeOrientationModel& m = *FModel;
    tvSetting->horizontalHeaderItem(colTransponder)->setText(m.TransponderCaption());
    lblHeight->setText(m.HeightCaption());
    edtTransponderHeight->setValue(m.Height());
    cbxUseBaseStations->setChecked(m.UseBaseStations());
    const int rows = int(m.Rows().size());
    // Rows that stay keep their cell widgets, so an unchanged count does not destroy the button
    // whose click may have led here. Shrinking the table removes the widgets of the dropped rows.
    if (tvSetting->rowCount() != rows)
        tvSetting->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        refreshRow(r);
    // A result the model does not have yet is shown as an empty field, so it can't be mistaken for
    // a computed 0.
    edtPanOffset->setText(m.PanOffset() ? QLocale::c().toString(*m.PanOffset(), 'f', 1) : QString());
    edtVertX->setText(m.VertX() ? QString::number(*m.VertX()) : QString());
    edtVertY->setText(m.VertY() ? QString::number(*m.VertY()) : QString());
    btnStore->setEnabled(m.StoreEnabled());
    cxLabel9->setStyleSheet(m.HintRed() ? QStringLiteral("color: red;") : QString());
    FRefreshing = false;
}

// Draws one row. The first call for a row creates its combo box and two buttons; later calls find
// them and only update what they show. The three are created together, so the combo box stands for
// all of them.
void TyufDomeOrientationSettingsFrm::refreshRow(int aRow)
{
    const RyufOrientationRow& row = FModel->Rows()[std::size_t(aRow)];
    auto* choice = qobject_cast<QComboBox*>(tvSetting->cellWidget(aRow, colTransponder));
    if (!choice) {
        choice = new QComboBox(tvSetting);
        // The activated signal reports only choices made by the operator. The handler finds its
        // row by searching the table for its own combo box, as the two button handlers do with
        // theirs.
        connect(choice, &QComboBox::activated, this, [this, choice](int index) {
            for (int r = 0; r < tvSetting->rowCount(); ++r)
                if (tvSetting->cellWidget(r, colTransponder) == choice) {
                    // The value is copied out of the combo box before the model is told, because a
                    // Changed signal from the model makes this function clear the items.
                    const QVariant v = choice->itemData(index);
                    // The blank first item carries no data, so picking it clears the row's
                    // transponder.
                    FModel->SetTransponder(r, v.isValid() ? std::optional<std::int32_t>(v.toInt()) : std::nullopt);
                }
        });
        tvSetting->setCellWidget(aRow, colTransponder, choice);
        auto* go = new QPushButton(tr("Goto"), tvSetting);
        go->setToolTip(tr("Turn the camera to the suspected position"));
        connect(go, &QPushButton::clicked, this, [this, go] {
            for (int r = 0; r < tvSetting->rowCount(); ++r)
                if (tvSetting->cellWidget(r, colGoTo) == go)
                    FModel->Goto(r);
        });
        tvSetting->setCellWidget(aRow, colGoTo, go);
        auto* focus = new QPushButton(tvSetting);
        focus->setToolTip(tr("When subject is in the middle of the image get PTZ Values"));
        focus->setCheckable(true);
        connect(focus, &QPushButton::clicked, this, [this, focus] {
            for (int r = 0; r < tvSetting->rowCount(); ++r)
                if (tvSetting->cellWidget(r, colFocused) == focus) {
                    tvSetting->selectRow(r);
                    FModel->Focus(r);
                }
            // A checkable button flips its own state on each click. This puts back what the model
            // says, for example when Focus did not mark the row as focused.
            Refresh();
        });
        tvSetting->setCellWidget(aRow, colFocused, focus);
    }
    {
        const QSignalBlocker block(choice);
        choice->clear();
        choice->addItem(QString());
        for (const auto& [value, text] : FModel->Choices())
            choice->addItem(text, value);
        // Index 0 is the blank item, used when the row has no transponder.
        int at = row.Transponder ? choice->findData(*row.Transponder) : 0;
        // A transponder the model no longer offers must stay visible, so it is added under its
        // bare number. With two choices the list has indexes 0 to 2; the extra one becomes index
        // 3, which is count() - 1.
        if (row.Transponder && at < 0) {
            choice->addItem(QString::number(*row.Transponder), *row.Transponder);
            at = choice->count() - 1;
        }
        choice->setCurrentIndex(at);
    }
    auto* focus = qobject_cast<QPushButton*>(tvSetting->cellWidget(aRow, colFocused));
    focus->setChecked(row.Focused);
    focus->setText(row.Focused ? tr("Focused") : tr("Focus"));
    // Writes a text cell, creating its item the first time. The table owns the item after setItem,
    // so later calls reuse it and its alignment.
    const auto set = [&](int column, const QString& text) {
        QTableWidgetItem* item = tvSetting->item(aRow, column);
        if (!item) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tvSetting->setItem(aRow, column, item);
        }
        item->setText(text);
    };
    set(colTPx, grouped(asDouble(row.TPX), 0));
    set(colTPY, grouped(asDouble(row.TPY), 0));
    set(colTPz, grouped(row.TPZ, 0));
    set(colCamPan, grouped(row.CamPan, 2));
    set(colCamTilt, grouped(row.CamTilt, 2));
    set(colCamZoom, plain(row.CamZoom));
    set(colPanOffset, plain(row.PanOffset));
}

TyufDomeOrientationSettingsFrm* OpenDomeOrientationWindow(CameraController& aController, QWidget* aMainWindow)
{
    auto* model = new TyufDomeOrientationModel;
    // The controller may have no configuration; the model then gets an empty folder in place of
    // the one that holds the ini file.
    const TyufServerConfig* config = aController.Config();
    model->SetSettings(aController.Settings(),
                       config ? QFileInfo(config->IniFileName()).absolutePath() : QString());
    // Settings and callback are in place before the window is built, so its first Refresh already
    // draws this camera's data.
    model->SetCallBack(&aController);
    auto* window = new TyufDomeOrientationSettingsFrm(model, aMainWindow);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Closing is enough to free the window because of the attribute set above, and the model goes
    // with it as its child. With the window as the receiver, Qt drops this connection if the
    // window goes first.
    QObject::connect(&aController, &QObject::destroyed, window, &QWidget::close);
    // Moves the window's middle onto the main window's middle: for a centre at (960, 540) and a
    // window of 920 x 460, whose own centre is (459, 229), the corner goes to (501, 311). Without
    // a main window the placement is left to the system.
    if (aMainWindow)
        window->move(aMainWindow->geometry().center() - window->rect().center());
    window->show();
    return window;
}

} // namespace yuf
