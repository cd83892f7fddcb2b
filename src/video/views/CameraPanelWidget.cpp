/*
 * Puts a camera's controls on two stacked pages and keeps them in step with one controller.
 * Operator input goes out through signal handlers that call the controller directly; state comes
 * back through its changed signal, which runs Refresh to reread the shown values. The constructor
 * builds both pages before the first Refresh, because Refresh writes to widgets on both of them.
 * Refresh blocks the signals of the sliders and check boxes it sets, so drawing a value does not
 * count as operator input. The joystick area keeps no knob position of its own and asks the
 * controller for it at each paint.
 */
#include "video/views/CameraPanelWidget.h"

#include "shared/log/LogWindowModel.h"
#include "shared/ui/Translate.h"
#include "shared/views/ShowTextDialog.h"
#include "video/panel/CameraController.h"
#include "video/views/DomeSettingsForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace yuf {

// ---- joystick area -----------------------------------------------------------------------------------

TyufJoystickArea::TyufJoystickArea(CameraController& controller, QWidget* parent)
    : QWidget(parent), FController(controller)
{
    setObjectName(QStringLiteral("pbxJoystick"));
    setFixedSize(CameraController::cJoystickSize, CameraController::cJoystickSize);
    setCursor(Qt::CrossCursor);
    // Without tracking, Qt sends move events only while a mouse button is held, so
    // JoystickMouseMove hears of drags and not of plain hovering.
    setMouseTracking(false);
    // The controller works in this widget's pixels: paintEvent uses JoystickX and JoystickY as
    // they come, without scaling. The size must therefore be fixed before it is handed over here.
    FController.SetJoystickArea(width(), height());
}

void TyufJoystickArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const int w = width();
    const int h = height();
    // The last visible pixel is at w - 1 and h - 1: at a width of 200 the right edge is drawn at x
    // = 199, and a line at 200 would be clipped.
    p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1), QPoint(0, 0)}));
    p.drawLine(w / 2, 0, w / 2, h - 1);
    p.drawLine(0, h / 2, w - 1, h / 2);
    const int x = FController.JoystickX();
    const int y = FController.JoystickY();
    // A QRect made from two points includes both corners, so the knob is 11 pixels wide and
    // centred on the position: x = 100 gives 95 to 105.
    p.drawEllipse(QRect(QPoint(x - 5, y - 5), QPoint(x + 5, y + 5)));
}

// Forwards the press in widget coordinates, whichever button it was. A double click also lands
// here, because QWidget's default double click handler calls mousePressEvent; the event stays
// accepted, so it does not reach the group and switch the page.
void TyufJoystickArea::mousePressEvent(QMouseEvent* event)
{
    FController.JoystickMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    update();
}

void TyufJoystickArea::mouseMoveEvent(QMouseEvent* event)
{
    FController.JoystickMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    update();
}

void TyufJoystickArea::mouseReleaseEvent(QMouseEvent*)
{
    FController.JoystickMouseUp();
    update();
}

// The controller hears of the pointer leaving by a call of its own, separate from the release, and
// decides there what becomes of the knob; the repaint then shows its answer.
void TyufJoystickArea::leaveEvent(QEvent*)
{
    FController.JoystickMouseLeave();
    update();
}

// ---- panel ---------------------------------------------------------------------------------------------

CameraPanelWidget::CameraPanelWidget(CameraController& controller, QWidget* parent)
    : QWidget(parent), FController(controller)
{
    auto* layout = new QVBoxLayout(this);
    FNotPTZ = new QLabel(tx("This is not a PTZ camera"), this);
    FNotPTZ->setObjectName(QStringLiteral("Label5"));
    layout->addWidget(FNotPTZ);
    FGroup = new QGroupBox(this);
    FGroup->setObjectName(QStringLiteral("grpbxCameraControl"));
    // Qt passes a mouse event that a child ignores on to its parent, so double clicks on labels
    // and empty page areas also arrive at the group and are seen by eventFilter.
    FGroup->installEventFilter(this);
    layout->addWidget(FGroup, 1);
    auto* group = new QVBoxLayout(FGroup);
    FPages = new QStackedWidget(FGroup);
    FPages->setObjectName(QStringLiteral("pctrlDomeCamera"));
    // The order of these two calls fixes the page numbers: 0 is the control page, 1 the
    // diagnostics page. Refresh uses the controller's Page() directly as this index.
    FPages->addWidget(buildControlPage());
    FPages->addWidget(buildSettingsPage());
    group->addWidget(FPages);

    connect(&FController, &CameraController::changed, this, &CameraPanelWidget::Refresh);
    // A panel whose controller is freed goes with it (the view rebuilds its camera tabs).
    connect(&FController, &QObject::destroyed, this, [this] { delete this; });
    connect(&FController, &CameraController::settingsWindowRequested, this, &CameraPanelWidget::showSettingsWindow);
    Refresh();
}

// Nothing is deleted by hand: the pages, their controls and the settings form are Qt children of
// this widget and go with it.
CameraPanelWidget::~CameraPanelWidget() = default;

// Builds page 0 and fills the members that Refresh writes to later. FPages must exist already, as
// it becomes the parent. The handlers capture this and look up FController at the time of the
// event.
QWidget* CameraPanelWidget::buildControlPage()
{
    auto* page = new QWidget(FPages);
    page->setObjectName(QStringLiteral("tbshtControl"));
    auto* layout = new QHBoxLayout(page);

    FJoystick = new TyufJoystickArea(FController, page);
    layout->addWidget(FJoystick);

    FRocker = new QSlider(Qt::Vertical, page);
    FRocker->setObjectName(QStringLiteral("trbCamZoom"));
    // The range is symmetric, with 0 in the middle. A vertical QSlider normally has its maximum at
    // the top; the inverted appearance puts -cRockerMax there, so the negative half is the zoom-in
    // side.
    FRocker->setRange(-CameraController::cRockerMax, CameraController::cRockerMax);
    FRocker->setTickPosition(QSlider::NoTicks);
    FRocker->setInvertedAppearance(true); // zoom in at the top
    layout->addWidget(FRocker);
    // A drag reports through both sliderMoved and valueChanged, while the keyboard and the wheel
    // come through valueChanged without a press. The controller gets these as separate calls and
    // can tell a held rocker from a stepped one.
    connect(FRocker, &QSlider::sliderPressed, this, [this] { FController.RockerMouseDown(FRocker->value()); });
    connect(FRocker, &QSlider::sliderMoved, this, [this](int v) { FController.RockerMouseMove(v); });
    connect(FRocker, &QSlider::valueChanged, this, [this](int v) { FController.RockerPositionChanged(v); });
    connect(FRocker, &QSlider::sliderReleased, this, [this] { FController.ZoomMouseUp(); });

    auto* right = new QVBoxLayout();
    layout->addLayout(right, 1);
    FAutoFollow = new QCheckBox(tx("Auto follow"), page);
    FAutoFollow->setObjectName(QStringLiteral("cbxAutoFollow"));
    // The clicked signal comes from the operator only; setChecked in Refresh does not emit it.
    // FManZoom below listens to toggled, which setChecked does emit, and so depends on the signal
    // blocker in Refresh.
    connect(FAutoFollow, &QCheckBox::clicked, this, [this](bool checked) { FController.AutoFollowClicked(checked); });
    right->addWidget(FAutoFollow);

    for (int i = 0; i < 4; ++i) {
        // The controller counts presets from 1 in its calls, while FPresetButtons and
        // PresetButtons() count from 0: i = 0 is btnPreset1 with tag 1 and takes its caption from
        // element 0.
        const int tag = i + 1;
        auto* button = new QToolButton(page);
        button->setObjectName(QStringLiteral("btnPreset%1").arg(tag));
        // The button has two parts: its face runs the clicked handler at once, and its arrow opens
        // the menu. Both the face and "Goto position" end in PresetClicked.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("pmPresets"));
        QAction* gotoPosition = menu->addAction(tx("Goto position"));
        gotoPosition->setObjectName(QStringLiteral("pmGotoPosition"));
        QAction* setPosition = menu->addAction(tx("Set Position"));
        setPosition->setObjectName(QStringLiteral("pmSetPosition"));
        button->setMenu(menu);
        // Whether the preset can be approached is asked each time the menu opens, so the entry
        // needs no update in Refresh.
        connect(menu, &QMenu::aboutToShow, this,
                [this, tag, gotoPosition] { gotoPosition->setEnabled(FController.PresetGotoEnabled(tag)); });
        connect(gotoPosition, &QAction::triggered, this, [this, tag] { FController.PresetClicked(tag); });
        connect(setPosition, &QAction::triggered, this, [this, tag] { FController.PresetSetPosition(tag); });
        connect(button, &QToolButton::clicked, this, [this, tag] { FController.PresetClicked(tag); });
        right->addWidget(button);
        FPresetButtons[static_cast<std::size_t>(i)] = button;
    }

    FZoomLevel = new QSlider(Qt::Horizontal, page);
    FZoomLevel->setObjectName(QStringLiteral("trbZoomLevel"));
    FZoomLevel->setRange(1, 100);
    // Set before the handler is connected, so this starting value is not sent to the controller as
    // a zoom command. The first Refresh replaces it with the controller's level.
    FZoomLevel->setValue(50);
    connect(FZoomLevel, &QSlider::valueChanged, this, [this](int v) { FController.ZoomLevelChanged(v); });
    // Ends a zoom in the same way as the rocker does: releasing either slider calls ZoomMouseUp.
    connect(FZoomLevel, &QSlider::sliderReleased, this, [this] { FController.ZoomMouseUp(); });
    right->addWidget(FZoomLevel);
    FManZoom = new QCheckBox(tx("Man. zoom"), page);
    FManZoom->setObjectName(QStringLiteral("cbxManZoom"));
    connect(FManZoom, &QCheckBox::toggled, this, [this](bool v) { FController.SetManZoomChecked(v); });
    right->addWidget(FManZoom);
    right->addStretch(1);
    return page;
}

// Builds page 1: the diagnostics labels, the command buttons and the auxiliary row. The labels are
// reached by index afterwards, so their order is a contract with Refresh.
QWidget* CameraPanelWidget::buildSettingsPage()
{
    auto* page = new QWidget(FPages);
    page->setObjectName(QStringLiteral("tbshtSettings"));
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    // The order must match values[] in Refresh entry by entry. Indexes 0 to 11 fill the table of
    // four rows by three columns, and 12 to 18 are the single rows below it. A new entry must go
    // into both lists at the same place, and the list must not outgrow FDiagnostics.
    const char* const names[] = {"lblTPPosX",   "lblTPPosY",     "lblTPPosZ",          "lblPanCalc",
                                 "lblTiltCalc", "lblZoomCalc",   "lblPanSpeed",        "lblTiltSpeed",
                                 "lblZoomSpeed", "lblPan",       "lblTilt",            "lblZoom",
                                 "lblRecordingStarted", "lblRTSPPacketsMissed", "lblRTSPRecordingDelay",
                                 "lblClientIDNr", "lblLastMessage", "lblLastError", "lblFFMpegVersion"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        FDiagnostics[i] = new QLabel(QStringLiteral("0"), page);
        FDiagnostics[i]->setObjectName(QString::fromLatin1(names[i]));
    }
    const char* const tripleRows[] = {"TP Position (XYZ)", "TP Calced Pos (PTZ)", "Cam Speed (PTZ)",
                                      "Cam Position (PTZ)"};
    for (int r = 0; r < 4; ++r) {
        auto* caption = new QLabel(tx(tripleRows[r]), page);
        // Kept because Refresh colours this caption by the validity of the position.
        if (r == 0)
            FTPCaption = caption;
        grid->addWidget(caption, r, 0);
        // Row r and column c map to r * 3 + c: row 2, column 1 is index 7, lblTiltSpeed. It goes
        // into grid column 2, as column 0 holds the caption.
        for (int c = 0; c < 3; ++c)
            grid->addWidget(FDiagnostics[static_cast<std::size_t>(r * 3 + c)], r, c + 1);
    }
    // Caption and label of the single rows; the last error sits under the message.
    const std::pair<const char*, std::size_t> singles[] = {
        {"Recording start at JEP time", 12}, {"RTSP Packets missed", 13}, {"RTSP Recording delay", 14},
        {"ClientID", 15}, {"Message", 16}, {"", 17}, {"FFMpeg Version", 18}};
    // Grid rows 0 to 3 are taken by the table above.
    int row = 4;
    for (const auto& [caption, label] : singles) {
        // The empty caption marks the last error, which gets no caption label but still takes a
        // row of its own.
        if (*caption)
            grid->addWidget(new QLabel(tx(caption), page), row, 0);
        grid->addWidget(FDiagnostics[label], row++, 1, 1, 3);
    }

    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    // Makes one button of the row and returns it for callers that need it later. The reference
    // captures are fine because the helper runs only inside this function; each click handler is
    // moved into its connection and captures just this.
    auto button = [&](const char* name, const char* text, const char* hint, std::function<void()> onClick) {
        auto* b = new QPushButton(tx(text), page);
        b->setObjectName(QString::fromLatin1(name));
        if (*hint)
            b->setToolTip(tx(hint));
        connect(b, &QPushButton::clicked, this, std::move(onClick));
        buttons->addWidget(b);
        return b;
    };
    FAlign = button("btnAlignCamera", "Align Camera", "", [this] {
        // The handler is looked up at the click and not when the button is built, since it is set
        // only after construction.
        if (FAlignHandler)
            FAlignHandler(FController);
    });
    button("btnShowLog", "Show Log", "", [this] {
        // The log dialog is made at the first click and then reused, so later clicks bring the
        // same window to the front.
        if (!FLog)
            FLog = new TyufShowTextDialog(this, &FController.Log());
        FLog->show();
        FLog->raise();
    });
    button("btnPropSpeedOn", "PS On", "Proportional camera speed ON", [this] { FController.PropSpeedOn(); });
    button("btnPropSpeedOff", "PS Off", "Proportional Camera speed OFF", [this] { FController.PropSpeedOff(); });
    button("btnPropSpeedStatus", "PS Stat", "Proportional Camera speed status",
           [this] { FController.PropSpeedStatus(); });
    button("btnReboot", "RB", "Reboot", [this] { FController.Reboot(); });
    button("btnFindHome", "FH", "Find homeposition", [this] { FController.FindHomePosition(); });
    button("btnSetTime", "Time", "Set time", [this] { FController.SetTime(); });
    button("btnSettings", "Settings", "", [this] { FController.OpenSettings(); });

    auto* aux = new QGroupBox(tx("Auxiliary command"), page);
    aux->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* auxRow = new QHBoxLayout(aux);
    auto* on = new QRadioButton(tx("ON"), aux);
    on->setObjectName(QStringLiteral("rdbtnOn"));
    auto* off = new QRadioButton(tx("OFF"), aux);
    off->setObjectName(QStringLiteral("rdbtnOFF"));
    auto* set = new QRadioButton(tx("Set"), aux);
    set->setObjectName(QStringLiteral("rdbtnAUXSet"));
    auto* number = new QSpinBox(aux);
    number->setObjectName(QStringLiteral("edtAUXNumber"));
    number->setRange(0, 65535);
    auto* send = new QPushButton(tx("Send"), aux);
    send->setObjectName(QStringLiteral("btnAUXSend"));
    // The three radio buttons share aux as parent, which makes them exclude each other without a
    // button group.
    for (QWidget* w : std::initializer_list<QWidget*>{on, off, set, number, send})
        auxRow->addWidget(w);
    connect(send, &QPushButton::clicked, this, [this, on, off, set, number] {
        // None of the radio buttons is checked at the start, so a Send before any choice passes
        // auxNone with the number; the controller has to deal with that value.
        const TyufAUXType type = on->isChecked() ? auxON : off->isChecked() ? auxOFF : set->isChecked() ? auxSet : auxNone;
        FController.SendAUX(type, number->value());
    });
    layout->addWidget(aux);
    layout->addStretch(1);
    return page;
}

// An empty handler is allowed and disables the button again. The call to Refresh is needed because
// the enabled state is set only there.
void CameraPanelWidget::SetAlignCameraHandler(std::function<void(CameraController&)> handler)
{
    FAlignHandler = std::move(handler);
    Refresh();
}

// Returning true ends the handling of the double click at the group. Other events, and events of
// other objects, take the normal path.
bool CameraPanelWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGroup && event->type() == QEvent::MouseButtonDblClick) {
        FController.ShowNextPage();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CameraPanelWidget::showSettingsWindow()
{
    if (!FController.SettingsWindow())
        return;
    // One form per panel is enough: its closeEvent hides it without destroying it, so the pointer
    // stays good for the next request.
    if (!FSettingsForm)
        FSettingsForm = new TyufDomeSettingsForm(*FController.SettingsWindow(), this);
    FSettingsForm->Frame()->Refresh();
    FSettingsForm->show();
    FSettingsForm->raise();
}

// Redraws the panel from the controller's state. It runs after each changed signal, so it must not
// send anything back as input.
void CameraPanelWidget::Refresh()
{
    const bool ptz = FController.ControlVisible();
    FNotPTZ->setVisible(!ptz);
    FGroup->setVisible(ptz);
    FGroup->setTitle(FController.Caption());
    FPages->setCurrentIndex(FController.Page());
    {
        // Without these blockers setValue and setChecked would run the handlers above and feed the
        // controller's own values back to it as commands. They cover just this block and restore
        // the signals at its end.
        const QSignalBlocker a(FAutoFollow), r(FRocker), z(FZoomLevel), m(FManZoom);
        FAutoFollow->setChecked(FController.AutoFollowChecked());
        FRocker->setValue(FController.RockerPosition());
        FZoomLevel->setValue(FController.ZoomLevel());
        FManZoom->setChecked(FController.ManZoomChecked());
    }
    FManZoom->setVisible(FController.ManZoomVisible());
    // The zoom level slider shows only while manual zoom is off. Hiding it does not change its
    // value.
    FZoomLevel->setVisible(!FController.ManZoomChecked());
    for (std::size_t i = 0; i < FPresetButtons.size(); ++i) {
        // The controller must supply a state for each of the four buttons, as the index is not
        // checked here.
        const TyufPresetButtonState& state = FController.PresetButtons()[i];
        FPresetButtons[i]->setVisible(state.Visible);
        FPresetButtons[i]->setText(state.Caption);
    }
    FAlign->setEnabled(static_cast<bool>(FAlignHandler));

    const TyufCameraDiagnostics& d = FController.Diagnostics();
    // Same order as names[] in buildSettingsPage. The pointers refer into the controller's
    // diagnostics and are used only within this call.
    const QString* values[] = {&d.TPPosX,   &d.TPPosY,   &d.TPPosZ,    &d.PanCalc,      &d.TiltCalc,
                               &d.ZoomCalc, &d.PanSpeed, &d.TiltSpeed, &d.ZoomSpeed,    &d.Pan,
                               &d.Tilt,     &d.Zoom,     &d.RecordingStarted, &d.RTSPPacketsMissed,
                               &d.RTSPRecordingDelay, &d.ClientID, &d.LastMessage, &d.LastError,
                               &d.FFMpegVersion};
    // An empty text is shown as "0", the same text the labels start with; this applies to the
    // message and error rows too.
    for (std::size_t i = 0; i < std::size(values); ++i)
        FDiagnostics[i]->setText(values[i]->isEmpty() ? QStringLiteral("0") : *values[i]);
    QPalette palette = FTPCaption->palette();
    // The normal colour comes from the group, because the caption's own palette may still hold the
    // red of an earlier Refresh and would never turn back.
    palette.setColor(QPalette::WindowText,
                     d.TPPositionValid ? FGroup->palette().color(QPalette::WindowText) : QColor(Qt::red));
    FTPCaption->setPalette(palette);
    // The version must stay the last entry of values[], here index 18, since it is found by the
    // length of the list.
    QLabel* version = FDiagnostics[std::size(values) - 1];
    QPalette versionPalette = FGroup->palette();
    if (d.FFMpegVersionOld)
        versionPalette.setColor(QPalette::WindowText, QColor(Qt::red));
    version->setPalette(versionPalette);
    version->setToolTip(d.FFMpegVersionHint);
    FJoystick->update();
}

} // namespace yuf
