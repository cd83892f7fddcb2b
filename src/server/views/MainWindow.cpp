/*
 * Builds the server's main window once, in the constructor, and from then on copies the
 * controller's state into it. Clicks and selections go to FController; its stateChanged signal
 * leads to refresh(), which shows the whole window state, and its refreshed signal to
 * showRefresh(), which shows the running values. FFilling is set while code fills the selectors,
 * so that their change signals are not taken for the operator's choice. Log windows are made on
 * demand by showLog(), one per model, and closeEvent() frees them before the controller closes.
 */
#include "server/views/MainWindow.h"
#include "server/views/StateImageSlider.h"

#include "server/controller/ServerController.h"
#include "server/views/GridViews.h"
#include "server/views/ServerConfigDialog.h"
#include "server/views/StatusPages.h"
#include "measurement/base/MeasurementSystem.h"
#include "shared/ui/Translate.h"
#include "shared/views/GuiUtils.h"
#include "shared/views/ShowTextDialog.h"
#include "video/panel/CameraController.h"
#include "video/views/CameraPanelWidget.h"
#include "video/views/DomeOrientationWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QPainter>
#include <QTime>
#include <QVBoxLayout>

#include <functional>

namespace yuf {

namespace {

// Shows the items (refilled only when their texts changed) with the chosen one.
void showChoices(QComboBox* box, const QStringList& items, const std::vector<std::int32_t>& values, int index)
{
    // An unchanged list is left alone because clear() would drop the current item and rebuild the
    // list at each refresh.
    bool same = box->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = box->itemText(i) == items[i];
    if (!same) {
        box->clear();
        // Each text carries its number as item data, so `values` must have at least as many
        // entries as `items`.
        for (int i = 0; i < items.size(); ++i)
            box->addItem(items[i], values[static_cast<std::size_t>(i)]);
    }
    // Set after the refill, since adding the first item to an empty box makes that item current.
    // An index of -1 shows no choice.
    box->setCurrentIndex(index);
}

// A label that reports a double click.
class DoubleClickLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty; a double click then does nothing.
    std::function<void()> OnDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (OnDoubleClick)
            OnDoubleClick();
    }
};

// The camera tab's image: a dot in the colour of the camera's connection state.
QIcon cameraStateIcon(std::int32_t anImage)
{
    // The colours by number: 0 light grey, 1 green, 2 red, 3 yellow, 4 grey, 5 light red, 6
    // orange. The status images and panels below use the same numbers, so a change of order here
    // recolours them too.
    static const QColor colours[7] = {QColor(0xc0, 0xc0, 0xc0), QColor(0x00, 0xc0, 0x00), QColor(0xff, 0x00, 0x00),
                                      QColor(0xff, 0xd0, 0x00), QColor(0x80, 0x80, 0x80), QColor(0xff, 0x40, 0x40),
                                      QColor(0xff, 0x80, 0x00)};
    QPixmap dot(12, 12);
    // A new pixmap has undefined content, so the corners around the dot must be cleared first.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    // Numbers outside the table take the nearest end: -1 gives light grey and 9 gives orange.
    painter.setBrush(colours[std::clamp(anImage, 0, 6)]);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(dot);
}

// The items of a hub menu, separators before the settings folder and before the reboot.
std::array<QAction*, hmiCount> addHubItems(QMenu* aMenu, const std::function<void(TyufHubMenuItem)>& aClick)
{
    // The order must be that of TyufHubMenuItem, because the position of a caption becomes the
    // item reported on a click.
    const char* const captions[hmiCount] = {"Reconnect", "Show connection log", "Open Putty", "Open ini-file location",
                                            "Open JEP share", "Reboot", "Server settings"};
    std::array<QAction*, hmiCount> items{};
    for (int i = 0; i < hmiCount; ++i) {
        if (i == hmiOpenIniLocation || i == hmiReboot)
            aMenu->addSeparator();
        const auto item = static_cast<TyufHubMenuItem>(i);
        // The callback is copied into each action, since the reference ends with this call while
        // the menu lives on. The returned array is indexed by item, which is how showHubItems()
        // finds the actions.
        items[static_cast<std::size_t>(i)] = aMenu->addAction(tx(captions[i]), aMenu, [aClick, item] { aClick(item); });
    }
    return items;
}

void showHubItems(const std::array<QAction*, hmiCount>& anItems, const TyufHubMenu& aMenu)
{
    // Items are hidden rather than removed, so the positions in the array stay valid.
    for (int i = 0; i < hmiCount; ++i)
        anItems[static_cast<std::size_t>(i)]->setVisible(aMenu.Visible[i]);
}

} // namespace

// Widgets get a parent here or through their layout, which frees them with the window. The steps
// depend on each other: the pages, menus and panels must exist before the signals are connected,
// and the closing refresh() writes to nearly all of them.
TKelvaroServerMainForm::TKelvaroServerMainForm(ServerController& aController, QWidget* parent)
    : QMainWindow(parent), FController(aController)
{
    setObjectName(QStringLiteral("TKelvaroServerMainForm"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    FMeasurementSelection = new QGroupBox(tx("Measurement selection"), central);
    auto* selection = new QHBoxLayout(FMeasurementSelection);
    selection->addWidget(new QLabel(tx("Pitch"), FMeasurementSelection));
    FPitchSelector = new QComboBox(FMeasurementSelection);
    FPitchSelector->setMinimumWidth(200);
    selection->addWidget(FPitchSelector);
    FTransposeLabel = new QLabel(FMeasurementSelection);
    selection->addWidget(FTransposeLabel);
    selection->addWidget(new QLabel(tx("Prepared recording"), FMeasurementSelection));
    FPreparationSelector = new QComboBox(FMeasurementSelection);
    FPreparationSelector->setMinimumWidth(200);
    selection->addWidget(FPreparationSelector);
    FPrepRefreshButton = new QPushButton(tx("Refresh"), FMeasurementSelection);
    FPrepRefreshButton->setToolTip(tx("Refresh items"));
    selection->addWidget(FPrepRefreshButton);
    selection->addStretch();
    FRemainingTime = new QLabel(FMeasurementSelection);
    FRemainingTime->setObjectName(QStringLiteral("Remainingrecordingtime"));
    FRemainingTime->setToolTip(tx("Remaining recording time"));
    // Hidden until showRefresh() finds a remaining time to show.
    FRemainingTime->hide();
    selection->addWidget(FRemainingTime);
    FActivateButton = new QPushButton(tx("Activate"), FMeasurementSelection);
    FDeactivateButton = new QPushButton(tx("Deactivate"), FMeasurementSelection);
    FRecordButton = new QPushButton(tx("Start Rec"), FMeasurementSelection);
    selection->addWidget(FActivateButton);
    selection->addWidget(FDeactivateButton);
    selection->addWidget(FRecordButton);
    layout->addWidget(FMeasurementSelection);

    auto* status = new QHBoxLayout;
    FMeasurementStatus = new QLabel(central);
    FMeasurementError = new QLabel(central);
    FMeasurementError->setStyleSheet(QStringLiteral("color: #b00020"));
    status->addWidget(FMeasurementStatus);
    status->addWidget(FMeasurementError);
    status->addStretch();
    FRadeveImage = new QLabel(central);
    FRadeveImage->setObjectName(QStringLiteral("imgRadeve"));
    FRadeveImage->setToolTip(tx("Measurement system"));
    FFieldStatusImage = new QLabel(central);
    FFieldStatusImage->setObjectName(QStringLiteral("imgFieldStatus"));
    FFieldStatusImage->setToolTip(tx("System state"));
    // The green dot is set once here; refresh() changes the picture of FRadeveImage but not this
    // one.
    FFieldStatusImage->setPixmap(cameraStateIcon(1).pixmap(16, 16));
    FAntennaImage = new QLabel(central);
    FAntennaImage->setObjectName(QStringLiteral("imgAntenna"));
    FAntennaImage->setToolTip(tx("Server log"));
    FAntennaImage->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(16, 16));
    status->addWidget(FAntennaImage);
    status->addWidget(FRadeveImage);
    status->addWidget(FFieldStatusImage);
    layout->addLayout(status);
    // Creates FBallTrackingGroup, so it has to run before the group is added to the layout.
    buildBallTrackingGroup(central);
    layout->addWidget(FBallTrackingGroup);

    FPages = new QTabWidget(central);
    FPages->setObjectName(QStringLiteral("pcMain"));
    FTransponders = new TransponderPage(FController, FPages);
    FSystemState = new SystemStatePage(FController, FPages);
    FPages->addTab(FTransponders, tx("Transponders"));
    FPages->addTab(FSystemState, tx("System state"));
    // Tells the controller when the operator turns to the system state page; a switch to the
    // transponders is not reported. Connected after the tabs are added, so adding the first one,
    // which makes it current, does not come through here.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (FPages->widget(page) == FSystemState)
            FController.SystemStatePageShown();
    });
    // The stretch factor gives the spare height of the window to the pages.
    layout->addWidget(FPages, 1);

    FVideoServerGroup = new QGroupBox(tx("Cameras"), central);
    auto* cameras = new QVBoxLayout(FVideoServerGroup);
    FCameraTabs = new QTabWidget(FVideoServerGroup);
    FCameraTabs->setMinimumHeight(ScaleToMonitorDPI(FCameraTabs, 240));
    cameras->addWidget(FCameraTabs);
    auto* activate = new QPushButton(tx("Activate"), FVideoServerGroup);
    connect(activate, &QPushButton::clicked, this, [this] { FController.VideoServerControl().VideoServerActivateClick(); });
    cameras->addWidget(activate, 0, Qt::AlignLeft);
    layout->addWidget(FVideoServerGroup);
    setCentralWidget(central);

    QMenu* application = menuBar()->addMenu(tx("Application"));
    // The dialog is handed over as a callback, so the controller decides whether it opens; the
    // callback returns true when the operator accepted it.
    QAction* config = application->addAction(tx("Configuration"), this, [this] {
        FController.ConfigurationClick([this] {
            return TyufServerConfigDialog::Execute(FController.ServerConfiguration(), this) == QDialog::Accepted;
        });
    });
    config->setObjectName(QStringLiteral("actConfig"));
    application->addAction(tx("Close"), this, [this] { close(); })->setObjectName(QStringLiteral("actClose"));
    application->addAction(tx("Improve\u00a0your\u00a0performance"), this, [this] { FController.actAboutExecute(); })
        ->setObjectName(QStringLiteral("actAbout"));
    QMenu* video = menuBar()->addMenu(tx("Video server"));
    video->addAction(tx("Restart"), this, [this] { FController.VideoServerControl().VideoServerRestartClick(); });
    video->addAction(tx("Reconnect"), this, [this] { FController.VideoServerControl().VideoServerReconnectClick(); });
    video->addSeparator();
    video->addAction(tx("Start recording"), this, [this] { FController.VideoServerControl().VideoServerStartRecordingClick(); });
    video->addAction(tx("Stop recording"), this, [this] { FController.VideoServerControl().VideoServerStopRecordingClick(); });
    video->addAction(tx("Force stop recording"), this, [this] { FController.Forcestoprecording1Click(); });
    video->addSeparator();
    video->addAction(tx("Recreate RaduZidivir ini-file"), this, [this] { FController.VideoServerControl().RecreateVideoServerIniClick(); });
    QMenu* logs = menuBar()->addMenu(tx("Logs"));
    // Functions instead of model pointers: the log is looked up when the menu item is clicked, not
    // when the menu is built. One that yields null at that moment is ignored by showLog().
    const std::pair<const char*, std::function<TyufLogWindowModel*()>> windows[] = {
        {"Server log", [this] { return FController.JEPServerLog(); }},
        {"Measurement System log", [this] { return FController.MeasurementSystemLog(); }},
        {"WebServer connection log", [this] { return &FController.WebCallbacks().Log(); }},
        {"Video server log", [this] { return FController.VideoServerLog(); }},
        {"BallTracking Log", [this] { return &FController.BallTracking().Log(); }},
        {"DatabaseLog", [this] { return FController.DatabasesLog(); }},
    };
    // The function is copied into the action because the array is local to the constructor.
    for (const auto& [name, window] : windows)
        logs->addAction(tx(name), this, [this, window] { showLog(window()); });

    FRadeveMenu = new QMenu(this);
    FRadeveMenu->setObjectName(QStringLiteral("pmRadeve"));
    // The connection log is opened here since the log windows belong to this form; the other items
    // go to the controller's hub menus.
    FRadeveItems = addHubItems(FRadeveMenu, [this](TyufHubMenuItem item) {
        if (item == hmiShowConnectionLog)
            showLog(FController.LogWindowOfImage(limRadeve));
        else
            FController.HubMenus().RadeveMenuClick(item);
    });
    // Which items are visible is asked each time the menu is about to open, so it follows the
    // state at that moment.
    connect(FRadeveMenu, &QMenu::aboutToShow, this,
            [this] { showHubItems(FRadeveItems, FController.HubMenus().RadeveMenu()); });
    FFieldStatusMenu = new QMenu(this);
    FFieldStatusMenu->setObjectName(QStringLiteral("pmFieldStatus"));
    FFieldStatusItems = addHubItems(FFieldStatusMenu,
                                    [this](TyufHubMenuItem item) { FController.HubMenus().FieldStatusMenuClick(item); });
    // Hidden at the start and kept so by the handler below, which begins with the present
    // visibility, unless FieldStatusMenuOpening() changes it.
    FFieldStatusItems[hmiServerSettings]->setVisible(false);
    connect(FFieldStatusMenu, &QMenu::aboutToShow, this, [this] {
        // Filled with what the menu shows now, so an item that FieldStatusMenuOpening() does not
        // touch keeps its visibility.
        TyufHubMenu menu;
        for (int i = 0; i < hmiCount; ++i)
            menu.Visible[i] = FFieldStatusItems[static_cast<std::size_t>(i)]->isVisible();
        FController.HubMenus().FieldStatusMenuOpening(menu);
        showHubItems(FFieldStatusItems, menu);
    });
    for (QLabel* image : {FRadeveImage, FFieldStatusImage}) {
        // With this policy a request for a context menu arrives as a signal, which gives its
        // position relative to the image; popup() needs it in screen coordinates.
        image->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(image, &QWidget::customContextMenuRequested, this, [this, image](const QPoint& at) {
            (image == FRadeveImage ? FRadeveMenu : FFieldStatusMenu)->popup(image->mapToGlobal(at));
        });
    }
    TyufMeasurementSystem::SetShowLogHandler([this](TyufLogWindowModel& log) { showLog(&log); });

    FClientsPanel = new QLabel(this);
    // Database: the connection state (0 .. 5); web server: 1 listening, 2 failed, 3 not started.
    const auto dots = [](std::initializer_list<std::int32_t> colours) {
        std::vector<QPixmap> images;
        for (const std::int32_t colour : colours)
            images.push_back(cameraStateIcon(colour).pixmap(16, 16));
        return images;
    };
    // The position in the list is the state and the number there is a colour of cameraStateIcon().
    // For the database, state 3 takes colour 2, red, and state 5 takes colour 1, green; for the
    // web server, state 3 takes colour 4, grey.
    FDatabasePanel = new TyufStateImageSlider(dots({0, 4, 0, 2, 6, 1}), this);
    FDatabasePanel->setObjectName(QStringLiteral("imgDatabaseConnectionState"));
    FWebServerPanel = new TyufStateImageSlider(dots({0, 1, 2, 4}), this);
    FWebServerPanel->setObjectName(QStringLiteral("imgWebServer"));
    FLegalPanel = new QLabel(this);
    FTextPanel1 = new QLabel(this);
    FTextPanel2 = new QLabel(this);
    for (QLabel* panel : std::initializer_list<QLabel*>{FClientsPanel, FDatabasePanel, FWebServerPanel, FLegalPanel, FTextPanel1})
        statusBar()->addWidget(panel);
    // The last text takes the rest of the status bar's width.
    statusBar()->addWidget(FTextPanel2, 1);
    // A plain label has no signal for a double click, so eventFilter() watches for it.
    FClientsPanel->installEventFilter(this);
    // Ties each widget to the log that a double click on it opens. The clients panel is left out
    // because its double click goes to the controller instead, and the ball tracking image opens
    // its log by itself.
    FLogImages = {{FAntennaImage, limAntenna}, {FRadeveImage, limRadeve},
                  {FFieldStatusImage, limFieldStatus}, {FVideoServerGroup, limVideoServer},
                  {FDatabasePanel, limDatabaseConnection}, {FWebServerPanel, limWebServer}};
    for (const auto& entry : FLogImages)
        entry.first->installEventFilter(this);

    // The signal also comes when refresh() fills the box. Passing that on would return the
    // controller's own state to it as a new selection.
    connect(FPitchSelector, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FFilling)
            FController.SelectPitchIndex(index);
    });
    connect(FPreparationSelector, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FFilling)
            FController.SelectPreparationIndex(index);
    });
    connect(FPrepRefreshButton, &QPushButton::clicked, this, [this] { FController.btnPrepRefreshClick(); });
    connect(FActivateButton, &QPushButton::clicked, this, [this] { FController.btnActivateFieldClick(); });
    connect(FDeactivateButton, &QPushButton::clicked, this, [this] { FController.btnDeactivateFieldClick(); });
    connect(FRecordButton, &QPushButton::clicked, this, [this] { FController.btnRecordClick(); });
    connect(&FController, &ServerController::stateChanged, this, &TKelvaroServerMainForm::refresh);
    connect(&FController, &ServerController::refreshed, this, &TKelvaroServerMainForm::showRefresh);
    connect(&FController.Grid(), &TransponderTableModel::columnVisibilityChanged, this,
            &TKelvaroServerMainForm::applyColumnVisibility);
    // New columns start out shown in the view, so the model's visibility must be applied to them
    // again.
    connect(&FController.Grid(), &QAbstractItemModel::columnsInserted, this,
            &TKelvaroServerMainForm::applyColumnVisibility);
    resize(1200, 800);
    // The connections hear later changes only, so the present state is fetched once by hand.
    refresh();
}

TKelvaroServerMainForm::~TKelvaroServerMainForm() = default;

// The area without the window frame, which is also what setGeometry() takes, so saving and
// restoring a placement does not shift the window by the frame.
QRect TKelvaroServerMainForm::Placement() const
{
    return geometry();
}

void TKelvaroServerMainForm::SetPlacement(const QRect& aPlacement)
{
    setGeometry(aPlacement);
}

QRect TKelvaroServerMainForm::DesktopRect() const
{
    // The screen the window is on, or else the primary one. The available area leaves out space
    // the desktop reserves, such as a task bar; without a screen a fixed 1920 x 1080 is assumed.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

void TKelvaroServerMainForm::RestoreAndRaise()
{
    // raise() does not bring back a minimized window. A window that is not minimized skips
    // showNormal(), which would take a maximized one out of that state.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool TKelvaroServerMainForm::ShiftHeld() const
{
    // Asks for the keys' state at this moment rather than the one of the last event received,
    // because a close request need not come with a key or mouse event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// Writes the whole state again at each call, so it must stay harmless when nothing changed:
// showChoices() and rebuildCameraTabs() compare before they rebuild.
void TKelvaroServerMainForm::refresh()
{
    const TyufMainWindowState& s = FController.State();
    setWindowTitle(s.Caption);
    FMeasurementSelection->setVisible(s.MeasurementSelectionVisible);
    FMeasurementSelection->setEnabled(s.MeasurementSelectionEnabled);
    // Covers both selectors, since clearing, refilling and setting the index each may emit
    // currentIndexChanged.
    FFilling = true;
    showChoices(FPitchSelector, s.PitchItems, s.PitchValues, s.PitchIndex);
    showChoices(FPreparationSelector, s.PreparationItems, s.PreparationValues, s.PreparationIndex);
    FFilling = false;
    // The pitch selector needs both its own flag and the common one; the preparation selector
    // depends on the common one alone.
    FPitchSelector->setEnabled(s.PitchSelectorEnabled && s.SelectorsEnabled);
    FPreparationSelector->setEnabled(s.SelectorsEnabled);
    FActivateButton->setVisible(s.ActivateVisible);
    FDeactivateButton->setVisible(s.DeactivateVisible);
    FActivateButton->setEnabled(s.MeasurementButtonsEnabled);
    FDeactivateButton->setEnabled(s.MeasurementButtonsEnabled);
    FRecordButton->setEnabled(s.MeasurementButtonsEnabled);
    FRecordButton->setText(s.RecordButtonText);
    FTransposeLabel->setText(tx("Shift X %1 mm, Y %2 mm").arg(s.TransposeXinMM).arg(s.TransposeYinMM));
    FMeasurementStatus->setText(s.MeasurementStatusText);
    FMeasurementError->setText(s.MeasurementErrorText);
    showBallTracking();
    FRecordButton->setVisible(s.RecordButtonVisible);
    // The cameras are shown when both flags agree; one of them being false hides the whole group.
    FVideoServerGroup->setVisible(s.VideoServerGroupVisible && s.CameraPageVisible);
    FDatabasePanel->SetTag(s.DatabaseImage);
    FDatabasePanel->setToolTip(s.DatabaseHint);
    FWebServerPanel->SetTag(FController.WebCallbacks().ServerImage());
    FWebServerPanel->setToolTip(FController.WebCallbacks().ServerHint());
    FTextPanel2->setVisible(s.StatusPanel2Visible);
    // The picture is drawn again only when ChangeStateImage() returns true for the index. Index 0
    // becomes the grey dot, 1 green, 2 red, and the rest yellow.
    if (const std::int32_t index = MeasurementStateToImageIndex(FController.JEPState()); FRadeveState.ChangeStateImage(index))
        FRadeveImage->setPixmap(cameraStateIcon(index == 0 ? 4 : index == 1 ? 1 : index == 2 ? 2 : 3).pixmap(16, 16));
    // Must come before the icons are set, because the loop runs over the tabs that exist; new tabs
    // would otherwise stay without an icon until the next refresh.
    rebuildCameraTabs();
    for (int i = 0; i < FCameraTabs->count(); ++i)
        FCameraTabs->setTabIcon(i, cameraStateIcon(FController.CameraSwitchboard().CameraTabImage(i)));
    applyColumnVisibility();
    FSystemState->refresh();
}

void TKelvaroServerMainForm::buildBallTrackingGroup(QWidget* aParent)
{
    FBallTrackingGroup = new QGroupBox(tx("Ball Tracking"), aParent);
    FBallTrackingGroup->setObjectName(QStringLiteral("grpBallTracking"));
    auto* row = new QHBoxLayout(FBallTrackingGroup);
    // The label class declared above, as QLabel has no double click signal; the member
    // FBallTrackingImage sees it as a plain label.
    auto* image = new DoubleClickLabel(FBallTrackingGroup);
    image->OnDoubleClick = [this] { showLog(&FController.BallTracking().Log()); };
    FBallTrackingImage = image;
    FBallTrackingImage->setObjectName(QStringLiteral("imgBallTracking"));
    FBallTrackingImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FBallTrackingImage, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        // Made anew for each request on the stack: exec() returns when the menu has closed, so the
        // actions run while it still exists.
        QMenu menu(this);
        menu.addAction(tx("Show Log"), this, [this] { showLog(&FController.BallTracking().Log()); });
        menu.addSeparator();
        menu.addAction(tx("Test processing File"), this, [this] { testProcessingFile(); });
        menu.exec(FBallTrackingImage->mapToGlobal(at));
    });
    row->addWidget(FBallTrackingImage);
    row->addWidget(new QLabel(tx("Server"), FBallTrackingGroup));
    FBTSServer = new QComboBox(FBallTrackingGroup);
    FBTSServer->setObjectName(QStringLiteral("icbBTSServer"));
    row->addWidget(FBTSServer);
    row->addWidget(new QLabel(tx("Preset"), FBallTrackingGroup));
    FBTSPreset = new QComboBox(FBallTrackingGroup);
    FBTSPreset->setObjectName(QStringLiteral("icbPreset"));
    row->addWidget(FBTSPreset);
    FBallTrackingStatus = new QLabel(FBallTrackingGroup);
    FBallTrackingStatus->setObjectName(QStringLiteral("lblBallTrackingStatus"));
    row->addWidget(FBallTrackingStatus, 1);
    FBallTrackingButton = new QPushButton(FBallTrackingGroup);
    FBallTrackingButton->setObjectName(QStringLiteral("btnBallTracking"));
    FBallVideoRecordButton = new QPushButton(FBallTrackingGroup);
    FBallVideoRecordButton->setObjectName(QStringLiteral("btnBallVideoRecord"));
    row->addWidget(FBallTrackingButton);
    row->addWidget(FBallVideoRecordButton);
    // Skipped while showBallTracking() fills the box, like the selectors above; the same holds for
    // the preset. Both pass on the position in the list, not the item's data.
    connect(FBTSServer, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FFilling)
            FController.BallTracking().SelectBallTrackingServer(index);
    });
    connect(FBTSPreset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FFilling)
            FController.BallTracking().SelectBallTrackingPreset(index);
    });
    connect(FBallTrackingButton, &QPushButton::clicked, this, [this] { FController.BallTracking().BallTrackingStartStop(); });
    connect(FBallVideoRecordButton, &QPushButton::clicked, this, [this] { FController.BallTracking().BallTrackingVideoRecStartStop(); });
}

void TKelvaroServerMainForm::showBallTracking()
{
    const TyufBallTrackingGroup& g = FController.BallTracking().Group();
    FBallTrackingGroup->setVisible(g.Visible);
    // The flag is put back to what it was rather than to false, so a call made while a caller is
    // still filling would not end that caller's protection.
    const bool filling = FFilling;
    FFilling = true;
    showChoices(FBTSServer, g.ServerItems, g.ServerValues, g.ServerIndex);
    // Presets come without numbers of their own, so they are numbered from 1 as item data: the
    // first preset gets 1 and the third gets 3.
    std::vector<std::int32_t> presetValues;
    for (int i = 0; i < g.PresetItems.size(); ++i)
        presetValues.push_back(i + 1);
    showChoices(FBTSPreset, g.PresetItems, presetValues, g.PresetIndex);
    FFilling = filling;
    FBTSServer->setEnabled(g.SelectorsEnabled);
    FBTSPreset->setEnabled(g.SelectorsEnabled);
    FBallTrackingStatus->setText(g.StatusText);
    // The captions name what the next click will do: "Stop" while the controller says that
    // stopping is offered, "Start" otherwise. The button itself always calls the same start/stop
    // method.
    FBallTrackingButton->setText(g.StopShown ? tx("Stop") : tx("Start"));
    FBallVideoRecordButton->setText(g.VideoStopShown ? tx("Video Stop") : tx("Video Rec"));
    // 0 none, 1 connected, 2 closed, 3 connecting, 4 invalid (orange).
    FBallTrackingImage->setPixmap(cameraStateIcon(g.Image == 4 ? 6 : g.Image).pixmap(12, 12));
}

void TKelvaroServerMainForm::testProcessingFile()
{
    // The dialog opens in the directory the controller names. A cancelled dialog returns an empty
    // name, which is handed on like any other.
    const QString file = QFileDialog::getOpenFileName(this, tx("Select file"), FController.BallTracking().BallTrackingPostProcessDirectory(),
                                                      tx("Ball Tracking Postprocessing file (*.lpp)"));
    FController.BallTracking().TestProcessingFile(file);
}

QTableView* TKelvaroServerMainForm::grid() const
{
    // The table belongs to the transponder page, so the page must have been created before this is
    // called.
    return FTransponders->grid();
}

// Shows the values of the controller's last refresh and leaves the selectors, buttons and camera
// tabs to refresh().
void TKelvaroServerMainForm::showRefresh()
{
    const TyufRefreshSnapshot& s = FController.LastRefresh();
    FRemainingTime->setVisible(s.RemainingVisible);
    // QTime covers one day, and a number outside it would give an invalid time with an empty text.
    // Negative values therefore become 0, and the remainder by 86400000 ms wraps at a day: 3725000
    // ms shows 01:02:05, while 90000000 ms, which is 25 hours, shows 01:00:00.
    if (s.RemainingVisible)
        FRemainingTime->setText(QTime::fromMSecsSinceStartOfDay(std::max(0, s.RemainingShownMS) % 86400000)
                                    .toString(QStringLiteral("HH:mm:ss")));
    static const char* const panelColours[3] = {"", "background-color: #00c000;", "background-color: #ff0000; color: white;"};
    FClientsPanel->setText(s.RecordingPanelText);
    // RecordingPanel is used directly as an index, so it must be 0, 1 or 2: no colour, green, or
    // red with white text.
    FClientsPanel->setStyleSheet(QLatin1String(panelColours[s.RecordingPanel]));
    FTextPanel1->setText(s.StatusPanel4);
    // This value is optional; without one the text from before stays.
    if (s.StatusPanel5)
        FTextPanel2->setText(*s.StatusPanel5);
    FSystemState->refresh();
}

void TKelvaroServerMainForm::applyColumnVisibility()
{
    // The model's column numbers are used on the view as they are, which holds because the style
    // proxy keeps the columns in place.
    const auto& columns = FController.Grid().Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        grid()->setColumnHidden(static_cast<int>(i), !columns[i].Visible);
}

void TKelvaroServerMainForm::rebuildCameraTabs()
{
    // The number of cameras decides: with the same number the pages are kept, and so are the tab
    // the operator chose and the state of the panels. This runs at each refresh, so rebuilding
    // without the check would throw them away again and again.
    if (FCameraTabs->count() == FController.CameraPanels().Count())
        return;
    while (FCameraTabs->count() > 0) {
        // removeTab() takes the page out without freeing it, so it is deleted here. Going from the
        // last tab down keeps the remaining positions unchanged.
        QWidget* page = FCameraTabs->widget(FCameraTabs->count() - 1);
        FCameraTabs->removeTab(FCameraTabs->count() - 1);
        delete page;
    }
    for (int i = 0; i < FController.CameraPanels().Count(); ++i) {
        QWidget* page;
        // The cast gives null for a camera that is not a CameraController; such a camera still
        // gets a tab, so that tab i stays camera i for the icons set in refresh().
        if (auto* camera = dynamic_cast<CameraController*>(FController.CameraPanels().Camera(i))) {
            auto* panel = new CameraPanelWidget(*camera, FCameraTabs);
            // The panel asks for the alignment window through this handler, and the window opens
            // with the main form as its parent.
            panel->SetAlignCameraHandler(
                [this](CameraController& c) { OpenDomeOrientationWindow(c, this); });
            page = panel;
        } else {
            auto* label = new QLabel(tx("Camera control is not available"), FCameraTabs);
            label->setAlignment(Qt::AlignCenter);
            page = label;
        }
        // The object name counts from 0 and the caption from 1: the first camera is "RaduZidivir0"
        // under the tab "Cam 1".
        page->setObjectName(QStringLiteral("RaduZidivir%1").arg(i));
        FCameraTabs->addTab(page, QStringLiteral("Cam %1").arg(i + 1));
    }
}

void TKelvaroServerMainForm::showLog(TyufLogWindowModel* aModel)
{
    // A log source may have no model at the moment; the request is then dropped without a window.
    if (!aModel)
        return;
    // A reference into the map: the first request for a model creates an empty entry, which the
    // next lines fill, and later requests find the same window and bring it to the front.
    TyufShowTextDialog*& window = FLogWindows[aModel];
    if (!window)
        window = new TyufShowTextDialog(this, aModel);
    window->show();
    window->raise();
}

bool TKelvaroServerMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Serves the widgets on which the constructor installed this filter. The clients panel is
    // checked first; for other widgets the double click opens the log found in FLogImages, and one
    // that is not in the map is passed over.
    if (event->type() == QEvent::MouseButtonDblClick && watched == FClientsPanel)
        FController.ClientsPanelDoubleClick();
    else if (event->type() == QEvent::MouseButtonDblClick)
        if (const auto it = FLogImages.find(watched); it != FLogImages.end())
            showLog(FController.LogWindowOfImage(it->second));
    // The result of the base class is returned, so a double click handled above is not swallowed
    // here and still reaches the widget.
    return QMainWindow::eventFilter(watched, event);
}

void TKelvaroServerMainForm::closeEvent(QCloseEvent* event)
{
    // The controller may refuse, and is told whether Shift is held. On a refusal nothing has been
    // freed yet, so the window goes on working as before.
    if (!FController.CloseQuery(ShiftHeld())) {
        event->ignore();
        return;
    }
    // The log windows show models that the controller frees later.
    for (auto& [model, window] : FLogWindows)
        delete window;
    // Drops the pointers just deleted; showLog() would otherwise find an entry and use a freed
    // window.
    FLogWindows.clear();
    // Runs after the log windows are gone and before the event is accepted, so the controller
    // closes while this form still exists.
    FController.Close();
    event->accept();
}

} // namespace yuf
