#pragma once
// The window "Camera orientation": a thin view over TyufDomeOrientationModel. The grid shows the
// readings (a choice of target, "Goto" and "Focus" buttons per row), the edits and buttons hand the
// operator's input to the model and show its results; every decision is the model's.
//
//   OpenDomeOrientationWindow(controller, mainWindow);   // "Align Camera"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace yuf {

class CameraController;
class TyufDomeOrientationModel;

class TyufDomeOrientationSettingsFrm : public QWidget {
    Q_OBJECT
public:
    // The window over a model it takes (the model becomes its child).
    explicit TyufDomeOrientationSettingsFrm(TyufDomeOrientationModel* aModel, QWidget* aParent = nullptr);

    TyufDomeOrientationModel& Model() const { return *FModel; }
    QTableWidget* Grid() const { return tvSetting; }
    // Draws the model's state.
    void Refresh();

private:
    void refreshRow(int aRow);

    TyufDomeOrientationModel* FModel;
    QTableWidget* tvSetting = nullptr;
    QLabel* lblHeight = nullptr;
    QLabel* cxLabel9 = nullptr;
    QDoubleSpinBox* edtTransponderHeight = nullptr;
    QCheckBox* cbxUseBaseStations = nullptr;
    QLineEdit* edtPanOffset = nullptr;
    QLineEdit* edtVertX = nullptr;
    QLineEdit* edtVertY = nullptr;
    QPushButton* btnStore = nullptr;
    bool FRefreshing = false;
};

// Opens a new orientation window for the panel's camera (several may be open): on top, centred
// on aMainWindow, freed when closed or when the panel goes.
TyufDomeOrientationSettingsFrm* OpenDomeOrientationWindow(CameraController& aController, QWidget* aMainWindow);

} // namespace yuf
