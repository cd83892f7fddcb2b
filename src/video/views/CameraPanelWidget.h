#pragma once
// The control panel of one camera: a thin view over its CameraController. It draws the
// controller's state (caption, joystick, zoom bars, presets, the diagnostics page) and hands the
// operator's input over; every decision is the controller's. A double click on the group switches
// between the control page and the diagnostics page.
//
//   auto* panel = new CameraPanelWidget(controller, tabs);

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace yuf {

class CameraController;
class TyufDomeSettingsForm;
class TyufShowTextDialog;

// The 200 x 200 joystick area: a cross and the knob.
class TyufJoystickArea : public QWidget {
    Q_OBJECT
public:
    explicit TyufJoystickArea(CameraController& controller, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CameraController& FController;
};

class CameraPanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit CameraPanelWidget(CameraController& controller, QWidget* parent = nullptr);
    ~CameraPanelWidget() override;

    CameraController& Controller() const { return FController; }
    // What "Align Camera" opens (the button is disabled without one).
    void SetAlignCameraHandler(std::function<void(CameraController&)> handler);
    TyufDomeSettingsForm* SettingsForm() const { return FSettingsForm; }
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildControlPage();
    QWidget* buildSettingsPage();
    void showSettingsWindow();

    CameraController& FController;
    QLabel* FNotPTZ = nullptr;
    QGroupBox* FGroup = nullptr;
    QStackedWidget* FPages = nullptr;
    TyufJoystickArea* FJoystick = nullptr;
    QCheckBox* FAutoFollow = nullptr;
    QSlider* FRocker = nullptr;
    QSlider* FZoomLevel = nullptr;
    QCheckBox* FManZoom = nullptr;
    std::array<QToolButton*, 4> FPresetButtons{};
    QWidget* FAlign = nullptr;
    std::array<QLabel*, 20> FDiagnostics{};
    QLabel* FTPCaption = nullptr;
    std::function<void(CameraController&)> FAlignHandler;
    TyufShowTextDialog* FLog = nullptr;
    TyufDomeSettingsForm* FSettingsForm = nullptr;
};

} // namespace yuf
