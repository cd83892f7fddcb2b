#pragma once
// The server's main window: a thin view over ServerController. It shows the controller's state,
// the transponder grid, the camera tabs and the log windows, and forwards the operator's actions.

#include "server/controller/MainView.h"
#include "server/controller/WindowActions.h"

#include <array>

#include <QMainWindow>

#include <map>

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTabWidget;
class QTableView;

namespace yuf {

class ServerController;
class TyufLogWindowModel;
class TyufShowTextDialog;
class TyufStateImageSlider;
class TransponderPage;
class SystemStatePage;

class TKelvaroServerMainForm : public QMainWindow, public IyufMainView {
    Q_OBJECT
public:
    explicit TKelvaroServerMainForm(ServerController& aController, QWidget* parent = nullptr);
    ~TKelvaroServerMainForm() override;

    // IyufMainView
    QRect Placement() const override;
    void SetPlacement(const QRect& aPlacement) override;
    QRect DesktopRect() const override;
    void RestoreAndRaise() override;
    bool ShiftHeld() const override;

    // Shows what the controller decided.
    void refresh();
    // Shows a log window (created on first use).
    void showLog(TyufLogWindowModel* aModel);
    void buildBallTrackingGroup(QWidget* aParent);
    void showBallTracking();
    void testProcessingFile();

    QTableView* grid() const;
    TransponderPage* transponderPage() const { return FTransponders; }
    SystemStatePage* systemStatePage() const { return FSystemState; }
    QTabWidget* pages() const { return FPages; }
    QTabWidget* cameraTabs() const { return FCameraTabs; }
    QComboBox* pitchSelector() const { return FPitchSelector; }
    QComboBox* preparationSelector() const { return FPreparationSelector; }
    // The menus of the measurement-system image and of the system-state image (items shown as
    // the controller says when they open).
    QMenu* radeveMenu() const { return FRadeveMenu; }
    QMenu* fieldStatusMenu() const { return FFieldStatusMenu; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Double clicks on the state images open their log windows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumnVisibility();
    void rebuildCameraTabs();
    // What the 500 ms refresh computed: status bar, remaining time, the system-state page.
    void showRefresh();

    ServerController& FController;
    QGroupBox* FMeasurementSelection = nullptr;
    QComboBox* FPitchSelector = nullptr;
    QComboBox* FPreparationSelector = nullptr;
    QPushButton* FPrepRefreshButton = nullptr;
    QPushButton* FActivateButton = nullptr;
    QPushButton* FDeactivateButton = nullptr;
    QLabel* FTransposeLabel = nullptr;
    QLabel* FMeasurementStatus = nullptr;
    QLabel* FMeasurementError = nullptr;
    QLabel* FBallTrackingStatus = nullptr;
    QTabWidget* FPages = nullptr;
    TransponderPage* FTransponders = nullptr;
    SystemStatePage* FSystemState = nullptr;
    QLabel* FRemainingTime = nullptr;
    QTabWidget* FCameraTabs = nullptr;
    QGroupBox* FVideoServerGroup = nullptr;
    QGroupBox* FBallTrackingGroup = nullptr;
    QLabel* FBallTrackingImage = nullptr;
    QComboBox* FBTSServer = nullptr;
    QComboBox* FBTSPreset = nullptr;
    QPushButton* FBallTrackingButton = nullptr;
    QPushButton* FBallVideoRecordButton = nullptr;
    QPushButton* FRecordButton = nullptr;
    QLabel* FClientsPanel = nullptr;
    TyufStateImageSlider* FDatabasePanel = nullptr;
    TyufStateImageSlider* FWebServerPanel = nullptr;
    QLabel* FLegalPanel = nullptr;
    QLabel* FTextPanel1 = nullptr;
    QLabel* FTextPanel2 = nullptr;
    std::map<TyufLogWindowModel*, TyufShowTextDialog*> FLogWindows;
    QLabel* FAntennaImage = nullptr;     // the live server: a double click shows its log
    QLabel* FRadeveImage = nullptr;      // the measurement system's control connection
    QLabel* FFieldStatusImage = nullptr; // the system of the selected state tab
    TyufStateImage FRadeveState;
    QMenu* FRadeveMenu = nullptr;
    QMenu* FFieldStatusMenu = nullptr;
    std::array<QAction*, hmiCount> FRadeveItems{};
    std::array<QAction*, hmiCount> FFieldStatusItems{};
    std::map<QObject*, TyufLogImage> FLogImages;
    bool FFilling = false;
};

} // namespace yuf
