#pragma once
// The modal "Server settings" dialog: thin widgets over TyufServerConfigEditor. Every control is
// made from the editor's field tables; an edit goes to the editor and the dialog redraws from it.
// "OK" saves through the editor; "Cancel" leaves what the editor changed at once.
//
//   if (TyufServerConfigDialog::Execute(config, mainWindow) == QDialog::Accepted)
//       controller.AfterLoadConfig();

#include "measurement/tachymeter/TachymeterImport.h"
#include "server/config/ServerConfigEditor.h"

#include <QDialog>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

namespace yuf {

class TyufServerConfigDialog : public QDialog, public IyufTachymeterImportCallback {
    Q_OBJECT
public:
    // Shows the dialog modally over `owner`; QDialog::Accepted after OK (the configuration saved).
    static int Execute(TyufServerConfig& config, QWidget* owner = nullptr);

    // fieldFolder as for the editor.
    explicit TyufServerConfigDialog(TyufServerConfig& config, QWidget* parent = nullptr, const QString& fieldFolder = {});
    ~TyufServerConfigDialog() override;

    TyufServerConfigEditor& Editor() { return FEditor; }
    QTabWidget* Pages() const { return FPages; }
    // The page widgets in the order of TyufConfigPage.
    QWidget* Page(TyufConfigPage page) const { return FPageWidgets.at(static_cast<int>(page)); }
    // The control of a field of the configuration or of the pitch page (by key).
    QWidget* Control(const char* key) const;
    QTabBar* PitchTabs() const { return FPitchTabs; }
    QTableWidget* PowerTable() const { return FPowerTable; }
    QTableWidget* BallTrackingTable() const { return FBTSTable; }
    // Redraws every control from the editor.
    void Refresh();

    // IyufTachymeterImportCallback: the camera's frame shows its new position.
    void UpdateCameraPosition(std::int32_t cameraIndex) override;

    void accept() override;

private:
    struct FieldControl {
        int Field = -1;
        bool Pitch = false;
        QWidget* Widget = nullptr;
        QWidget* Row = nullptr;
    };
    QWidget* makePage(TyufConfigPage page, const QString& caption);
    QGroupBox* group(TyufConfigPage page, const QString& caption, bool pitch);
    void addFields(bool pitch);
    QWidget* makeControl(const TyufConfigFieldInfo& info, int field, bool pitch);
    void edited(const FieldControl& c, const QVariant& value);
    void showControl(const FieldControl& c);
    void buildDatabaseGroup();
    void buildPitchPage();
    void addPitchButtons();
    void buildTables();
    void rebuildCameraFrames();
    void refreshPitchChoices();
    void refreshTables();
    void tachymeter();
    void advancedSettings();

    TyufServerConfigEditor FEditor;
    QTabWidget* FPages = nullptr;
    std::vector<QWidget*> FPageWidgets;
    std::map<std::pair<int, QString>, QGroupBox*> FGroups; // (page, caption)
    std::map<QString, QVBoxLayout*> FPageLayouts;
    std::vector<FieldControl> FControls;
    bool FRefreshing = false;

    // General page, database group.
    QComboBox* FProvider = nullptr;
    QWidget* FServerPanel = nullptr;
    QWidget* FFilePanel = nullptr;
    QLineEdit* FServer = nullptr;
    QLineEdit* FCatalog = nullptr;
    QLineEdit* FUser = nullptr;
    QLineEdit* FPassword = nullptr;
    QCheckBox* FTrusted = nullptr;
    QLineEdit* FDatabaseFile = nullptr;
    QComboBox* FConnectionString = nullptr;
    QCheckBox* FRequestPwd = nullptr;
    QCheckBox* FSelectionRequired = nullptr;
    QSpinBox* FCameraCount = nullptr;
    // Cameras page.
    QComboBox* FFieldDefinition = nullptr;
    QHBoxLayout* FFramesLayout = nullptr;
    QWidget* FFramesBox = nullptr;
    // Pitch page.
    QGroupBox* FPitchSettings = nullptr;
    QLineEdit* FPitchName = nullptr;
    QComboBox* FDefaultPitch = nullptr;
    QCheckBox* FCanChange = nullptr;
    QTabBar* FPitchTabs = nullptr;
    QLabel* FNoPitch = nullptr;
    QWidget* FPitchBody = nullptr;
    QStackedWidget* FSystemPages = nullptr;
    QComboBox* FHubPower = nullptr;
    QGroupBox* FCameraChoices = nullptr;
    QGroupBox* FBTSChoices = nullptr;
    QGroupBox* FPowerStates = nullptr;
    QTableWidget* FPowerStateTable = nullptr;
    // Device pages.
    QTableWidget* FPowerTable = nullptr;
    std::vector<int> FPowerOrder; // table row -> editor row, sorted by device name when rows come or go
    QTableWidget* FBTSTable = nullptr;
};

} // namespace yuf
