#pragma once
// The two pages of the main window that the 500 ms refresh keeps current: "Transponders" (the
// transponder grid, its buttons and the camera selector input) and "System state" (one tab per
// measurement system, its base-station grid, the measurement statistics and the ZXY panel). Both
// only show what the controller computed and hand the operator's actions to it.

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTableView;

namespace yuf {

class ServerController;
class TyufTransponderGridView;

class TransponderPage final : public QWidget {
    Q_OBJECT
public:
    explicit TransponderPage(ServerController& aController, QWidget* parent = nullptr);
    TyufTransponderGridView* grid() const { return FGrid; }
    QLineEdit* cameraSelector() const { return FSelector; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ServerController& FController;
    TyufTransponderGridView* FGrid;
    QLineEdit* FSelector;
};

class SystemStatePage final : public QWidget {
    Q_OBJECT
public:
    explicit SystemStatePage(ServerController& aController, QWidget* parent = nullptr);
    // Shows the controller's state and the last refresh.
    void refresh();
    QTableView* baseStationGrid() const { return FBaseStations; }
    QGroupBox* baseStationBox() const { return FBaseStationBox; }

private:
    void rebuildTabs();

    ServerController& FController;
    QTabBar* FTabs;
    QLabel* FStateImage;
    QLabel* FStatus;
    QLabel* FError;
    QGroupBox* FBaseStationBox;
    QTableView* FBaseStations;
    QGroupBox* FStatistics;
    QLabel* FFrequency;
    QLabel* FStates[6];
    QLabel* FTimestamp;
    QLabel* FMissed;
    QWidget* FZXYPanel;
    QLabel* FChannel;
    QLabel* FVersion;
    QSpinBox* FTransposeX;
    QSpinBox* FTransposeY;
    QPushButton* FAdvanced;
    bool FFilling = false;
};

} // namespace yuf
