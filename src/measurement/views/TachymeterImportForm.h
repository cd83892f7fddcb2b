#pragma once
// The tachymeter import window: a thin modal dialog over TyufTachymeterImport. Every action first
// hands the edited controls to the import and then redraws from it.
//
//   const int stations = TyufTachymeterImportForm::Execute(dialog, field.RadeveSettingsDirectory(),
//                                                          field.SystemType() == mstW_LAN, dialog);

#include "measurement/tachymeter/TachymeterImport.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace yuf {

class TRegistryHelper;

class TyufTachymeterImportForm : public QDialog {
    Q_OBJECT
public:
    enum Column { colID, colX, colY, colZ, colX1, colY1, colZ1, colHUB, colCableLength, colMaster, colCount };

    // Shows the window modally; the number of base stations of the file written when it was closed
    // with OK, else 0. callback: the owner (may be null).
    static std::int32_t Execute(QWidget* owner, const QString& settingsFolder, bool wireless,
                                IyufTachymeterImportCallback* callback = nullptr);

    // registry and fieldFolder as for TyufTachymeterImport.
    TyufTachymeterImportForm(const QString& settingsFolder, bool wireless, IyufTachymeterImportCallback* callback,
                             QWidget* parent = nullptr, TRegistryHelper* registry = nullptr,
                             const QString& fieldFolder = {});

    TyufTachymeterImport& Import() { return FImport; }
    QTableWidget* Grid() const { return FGrid; }
    // The field coordinates of orientation point n (1, 2): X, Y, Z.
    QDoubleSpinBox* PointField(int n, int axis) const { return FPointField[n == 1 ? 0 : 1][axis]; }
    QGroupBox* PointGroup(int n) const { return FPointGroup[n == 1 ? 0 : 1]; }

    // The buttons.
    void LoadFile();
    void BrowseFile();
    void TransformPoints();
    void CreateIniFile();
    void CamerasToConfiguration();
    void RowDoubleClicked(int row);
    // "Close": OK once a settings file was written, else Cancel.
    void CloseWindow();

private:
    void pullControls();
    void refresh();
    void fillGrid();

    TyufTachymeterImport FImport;
    QLineEdit* FTachyFile = nullptr;
    QPushButton* FBrowse = nullptr;
    QPushButton* FLoad = nullptr;
    QTableWidget* FGrid = nullptr;
    QGroupBox* FPointGroup[2] = {};
    QLineEdit* FPointID[2] = {};
    QLineEdit* FPointTachy[2][3] = {};
    QDoubleSpinBox* FPointField[2][3] = {};
    QDoubleSpinBox* FRotation = nullptr;
    QDoubleSpinBox* FTranspose[3] = {};
    QCheckBox* FManual = nullptr;
    QCheckBox* FIgnoreZ = nullptr;
    QComboBox* FField = nullptr;
    QGroupBox* FAdditional = nullptr;
    QSpinBox* FHub = nullptr;
    QSpinBox* FRefID = nullptr;
    QSpinBox* FSyncID = nullptr;
    QPushButton* FCreate = nullptr;
    QPushButton* FCameras = nullptr;
    QPushButton* FClose = nullptr;
    bool FFilling = false;
};

} // namespace yuf
