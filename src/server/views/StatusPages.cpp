/*
 * Builds two status pages over a ServerController, one for selecting transponders and one for the
 * state of the measurement systems. User input goes straight to controller methods. The second
 * page is redrawn by refresh, which copies the controller's window state and its last refresh
 * snapshot into the widgets. Setting a widget's value also fires its change signal, so refresh
 * holds FFilling true while it fills the tabs and transpose editors, and their handlers pass on
 * only changes made outside that span.
 */
#include "server/views/StatusPages.h"

#include "measurement/control/MeasurementControl.h"
#include "server/controller/ServerController.h"
#include "server/views/GridViews.h"
#include "shared/ui/Translate.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace yuf {

// ---- Transponders ----------------------------------------------------------------------------------

TransponderPage::TransponderPage(ServerController& aController, QWidget* parent)
    : QWidget(parent), FController(aController)
{
    setObjectName(QStringLiteral("tsTransponders"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, void (ServerController::*)()> actions[] = {
        {"Select all", &ServerController::btnSelectAllClick},
        {"Select none", &ServerController::btnSelectNoneClick},
        {"Deselect off field", &ServerController::btnDeselectOffFieldClick},
    };
    for (const auto& [caption, action] : actions) {
        auto* button = new QPushButton(tx(caption), this);
        // The member pointer is captured by value, so the button still works after the local
        // actions array is gone.
        connect(button, &QPushButton::clicked, this, [this, action] { (FController.*action)(); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(new QLabel(tx("Camera selector input"), this));
    FSelector = new QLineEdit(this);
    FSelector->setObjectName(QStringLiteral("edtShortCut"));
    FSelector->setMaximumWidth(80);
    FSelector->setAutoFillBackground(true);
    // Focus and key events of the selector now pass through eventFilter before the line edit
    // handles them.
    FSelector->installEventFilter(this);
    buttons->addWidget(FSelector);
    layout->addLayout(buttons);

    FGrid = new TyufTransponderGridView(aController.Grid(), this);
    connect(FGrid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { FController.GridCellDoubleClick(index.row(), index.column()); });
    layout->addWidget(FGrid, 1);
}

bool TransponderPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FSelector) {
        switch (event->type()) {
        case QEvent::FocusIn:
            FSelector->setStyleSheet(QStringLiteral("QLineEdit { background-color: #c0dcc0; }")); // money green
            break;
        case QEvent::FocusOut:
            FSelector->setStyleSheet(QString()); // the parent's colour
            break;
        case QEvent::KeyRelease: {
            // On key release the line edit has already taken in the typed character, so the text
            // handed over includes it. The switchboard returns the text that is to stay in the
            // field.
            const QString kept = FController.CameraSwitchboard().CameraSelectorKeyUp(
                FSelector->text(), static_cast<QKeyEvent*>(event)->key());
            // Writing only a differing text matters because setText moves the cursor to the end
            // and drops the selection and undo history.
            if (kept != FSelector->text())
                FSelector->setText(kept);
            break;
        }
        default:
            break;
        }
    }
    // The base class returns false, so the line edit still handles each event itself; returning
    // true here would swallow the typing.
    return QWidget::eventFilter(watched, event);
}

// ---- System state ----------------------------------------------------------------------------------

SystemStatePage::SystemStatePage(ServerController& aController, QWidget* parent)
    : QWidget(parent), FController(aController)
{
    setObjectName(QStringLiteral("tsSystemState"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("tbcMeasurementSystemState"));
    head->addWidget(FTabs);
    FStateImage = new QLabel(this);
    FStateImage->setObjectName(QStringLiteral("imgFieldStatus"));
    FStateImage->setFixedSize(16, 16);
    head->addWidget(FStateImage);
    head->addStretch();
    layout->addLayout(head);
    FStatus = new QLabel(this);
    FError = new QLabel(this);
    FError->setStyleSheet(QStringLiteral("color: #b00020"));
    layout->addWidget(FStatus);
    layout->addWidget(FError);

    auto* body = new QHBoxLayout;
    FBaseStationBox = new QGroupBox(tx("Base station state"), this);
    auto* stations = new QVBoxLayout(FBaseStationBox);
    FBaseStations = new QTableView(FBaseStationBox);
    FBaseStations->setObjectName(QStringLiteral("tvBS"));
    // The table is the proxy's parent and deletes it; the source model stays with the controller,
    // as setSourceModel takes no ownership.
    auto* proxy = new TyufGridStyleProxy(FBaseStations);
    proxy->setSourceModel(&aController.BaseStationGrid());
    FBaseStations->setModel(proxy);
    FBaseStations->verticalHeader()->hide();
    FBaseStations->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    FBaseStations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FBaseStations->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FBaseStations, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(tx("Set Norm Values"), this, [this] { FController.SetNormValuesClick(); });
        // The requested position is in viewport coordinates, hence the mapping through the
        // viewport and not the table, whose origin lies above the header. exec blocks until the
        // menu closes, so the menu can live on the stack.
        menu.exec(FBaseStations->viewport()->mapToGlobal(at));
    });
    stations->addWidget(FBaseStations);
    body->addWidget(FBaseStationBox, 1);

    FStatistics = new QGroupBox(tx("Statistics"), this);
    auto* stats = new QFormLayout(FStatistics);
    FFrequency = new QLabel(FStatistics);
    stats->addRow(tx("Sample frequency"), FFrequency);
    // The order must match StatusTexts in the refresh snapshot, since refresh fills these labels
    // by the same index.
    const char* const states[6] = {"Signal OK",           "No reference",         "No transponder",
                                   "Not enough stations", "All zero coordinates", "Volatile"};
    for (int i = 0; i < 6; ++i) {
        FStates[i] = new QLabel(FStatistics);
        stats->addRow(tx(states[i]), FStates[i]);
    }
    FTimestamp = new QLabel(FStatistics);
    stats->addRow(tx("JEP time stamp"), FTimestamp);
    FMissed = new QLabel(FStatistics);
    stats->addRow(tx("Missed packets"), FMissed);
    body->addWidget(FStatistics);
    layout->addLayout(body, 1);

    FZXYPanel = new QWidget(this);
    auto* zxy = new QHBoxLayout(FZXYPanel);
    zxy->setContentsMargins(0, 0, 0, 0);
    FChannel = new QLabel(FZXYPanel);
    FChannel->setObjectName(QStringLiteral("pnlChannel"));
    FChannel->setMinimumWidth(24);
    FChannel->setAlignment(Qt::AlignCenter);
    FChannel->setAutoFillBackground(true);
    zxy->addWidget(FChannel);
    FVersion = new QLabel(FZXYPanel);
    zxy->addWidget(FVersion);
    zxy->addStretch();
    FTransposeX = new QSpinBox(FZXYPanel);
    FTransposeY = new QSpinBox(FZXYPanel);
    for (QSpinBox* editor : {FTransposeX, FTransposeY}) {
        // The range of one billion either way fits a 32-bit int; setValue clamps anything beyond
        // it.
        editor->setRange(-1000000000, 1000000000);
        editor->setGroupSeparatorShown(true);
        editor->setSuffix(QStringLiteral(" mm"));
    }
    zxy->addWidget(new QLabel(tx("Transpose X"), FZXYPanel));
    zxy->addWidget(FTransposeX);
    zxy->addWidget(new QLabel(tx("Transpose Y"), FZXYPanel));
    zxy->addWidget(FTransposeY);
    FAdvanced = new QPushButton(tx("Advanced"), FZXYPanel);
    zxy->addWidget(FAdvanced);
    layout->addWidget(FZXYPanel);

    connect(FTabs, &QTabBar::currentChanged, this, [this](int tab) {
        // Filling or switching tabs from refresh also emits currentChanged; without this test the
        // page would report its own redraw to the controller as a user's choice.
        if (!FFilling)
            FController.StateTabChanged(tab);
    });
    connect(FTransposeX, &QSpinBox::valueChanged, this, [this](int mm) {
        if (!FFilling)
            FController.TransposeXChanged(mm);
    });
    connect(FTransposeY, &QSpinBox::valueChanged, this, [this](int mm) {
        if (!FFilling)
            FController.TransposeYChanged(mm);
    });
    connect(FAdvanced, &QPushButton::clicked, this, [this] { FController.HubMenus().btnZXYAdvancedClick(); });
    // Comes last because refresh touches nearly every widget created above.
    refresh();
}

void SystemStatePage::rebuildTabs()
{
    const TyufMeasurementControl* control = FController.MeasurementControl();
    // Without a measurement control the page has no tabs.
    const int count = control ? control->Count() : 0;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const TyufMeasurementSystem* system = control->GetMeasurementSystem(i);
        // A system that is null, has no field or has an unnamed field gets a numbered name counted
        // from one, so index 0 becomes "Field 1".
        names << (system && system->Field() && !system->Field()->FieldName().isEmpty() ? system->Field()->FieldName()
                                                                                        : tx("Field %1").arg(i + 1));
    }
    // Unchanged names leave the tab bar alone, so a periodic refresh does not rebuild it or
    // disturb the current tab.
    bool same = FTabs->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i)
        same = FTabs->tabText(i) == names[i];
    if (same)
        return;
    // Removing and adding tabs moves the current index and emits currentChanged, so this must run
    // with FFilling set, as it does in refresh.
    while (FTabs->count() > 0)
        FTabs->removeTab(FTabs->count() - 1);
    for (const QString& name : names)
        FTabs->addTab(name);
}

void SystemStatePage::refresh()
{
    const TyufMainWindowState& state = FController.State();
    const TyufRefreshSnapshot& s = FController.LastRefresh();
    FFilling = true;
    rebuildTabs();
    // A selected tab beyond the present count is skipped, and the bar keeps whichever tab is
    // current.
    if (state.SelectedStateTab < FTabs->count())
        FTabs->setCurrentIndex(state.SelectedStateTab);
    // An editor with the focus is left alone, so a refresh cannot overwrite a number while it is
    // being typed.
    if (!FTransposeX->hasFocus())
        FTransposeX->setValue(state.TransposeXinMM);
    if (!FTransposeY->hasFocus())
        FTransposeY->setValue(state.TransposeYinMM);
    FFilling = false;

    static const char* const stateColours[4] = {"#c0c0c0", "#00c000", "#ff8000", "#ffd000"};
    // The clamp keeps the lookup inside the four colours: 7 gives the last one, -1 the first.
    FStateImage->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 8px;")
                                   .arg(QLatin1String(stateColours[std::clamp(s.FieldStatusImage, 0, 3)])));
    FStatus->setText(state.FieldStatusText);
    FError->setText(state.FieldErrorText);
    // An empty caption keeps the title already shown.
    if (FBaseStationBox->title() != s.BaseStationCaption && !s.BaseStationCaption.isEmpty())
        FBaseStationBox->setTitle(s.BaseStationCaption);
    const int rows = FController.BaseStationGrid().rowCount();
    // The last row count is remembered in a dynamic property, which reads as 0 until it is first
    // set. Columns and height are therefore refitted only when the count changes, not when cell
    // contents do.
    if (FBaseStations->property("rows").toInt() != rows) {
        FBaseStations->setProperty("rows", rows);
        FBaseStations->resizeColumnsToContents();
        // Room for all rows without scrolling: 5 rows with sections of 22 pixels need 5 * 23 =
        // 115, plus the header's height and 30 spare.
        FBaseStations->setMinimumHeight(rows * (FBaseStations->verticalHeader()->defaultSectionSize() + 1)
                                        + FBaseStations->horizontalHeader()->height() + 30);
    }

    FFrequency->setText(s.FrequencyText);
    for (int i = 0; i < 6; ++i)
        FStates[i]->setText(s.StatusTexts[static_cast<std::size_t>(i)]);
    FTimestamp->setText(s.TimestampText);
    FMissed->setText(s.MissedPacketsText);

    // With no channel text the label keeps its last channel and colour.
    if (!s.ChannelText.isEmpty()) {
        FChannel->setText(s.ChannelText);
        // The colour is written as six hex digits padded with zeros, so 255 becomes #0000ff;
        // unpadded it would be #ff, which is no valid colour.
        FChannel->setStyleSheet(QStringLiteral("background-color: #%1;").arg(s.ChannelColour, 6, 16, QLatin1Char('0')));
    }
    FVersion->setText(s.VersionText);
}

} // namespace yuf
