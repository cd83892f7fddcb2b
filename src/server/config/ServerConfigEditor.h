#pragma once
// The server settings dialog without its widgets: working copies of every value the dialog shows,
// the rules between them, and the write-back into the server configuration when the dialog closes
// with OK. The dialog (server/views/ServerConfigDialog.h) builds one control per field of
// Fields() and PitchFields(), shows Shown() values and hands edits to SetShown(); messages,
// questions and folder choices go through the operator port (shared/ui/UserInteraction.h).
//
//   TyufServerConfigEditor editor(*ServerConfig());
//   editor.SetShown(editor.FieldIndex("edtVideoDir"), "/data/video");
//   editor.AddPitch("Main pitch");
//   editor.Save();            // OK: writes the working copies back and saves the configuration
//
// Values are held as the configuration holds them (millimetres, radians): only an edit converts
// from what is shown, so a value nobody touched is saved exactly as it was loaded.
//
// What changes the configuration at once (also when the dialog is cancelled): "Request database
// password at startup", a higher "Number of camera's" (the cameras are added), and the camera
// positions the tachymeter import writes.

#include "measurement/asi/ASIAPI.h"
#include "shared/config/DatabaseDialogs.h"
#include "shared/config/FieldSettings.h"
#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace yuf {

class TyufDomeSettingsModel;
class TyufServerConfig;

enum class TyufConfigPage { General, Cameras, Pitch, PowerControl, RecordingServer, BallTracking, ConnectedSystems };

enum class TyufConfigKind {
    Text,     // QString
    Password, // QString, shown masked
    Folder,   // QString with a folder button
    File,     // QString with a file button
    Check,    // bool
    Integer,  // int
    List,     // int: the stored value of the chosen item
    Metres,   // int millimetres, shown as metres with one decimal
    Degrees,  // double radians, shown as degrees with one decimal
    Real,     // double, shown with `Decimals` decimals
};

struct TyufConfigListItem {
    const char* Text;
    int Value;
};

// What the dialog needs to build and place one control.
struct TyufConfigFieldInfo {
    const char* Key;     // object name of the control
    TyufConfigPage Page;
    const char* Group;   // group box caption
    const char* Caption;
    const char* Unit;    // "" for none
    TyufConfigKind Kind;
    double Min = 0;
    double Max = 0;
    int Decimals = 0;
    bool Shown = true;            // false: loaded and saved, never shown
    const char* DialogTitle = ""; // folder or file dialog
    std::vector<TyufConfigListItem> Items = {};
};

// One network power switch outlet of the "Powercontrol" page.
struct TyufPowerControlRow {
    QString DeviceName;
    QString IPAddress;
    std::int32_t PortNumber = 1;
    QString AdminPassword;
    QString UserPassword;
    bool UseOVhtml = false;
    bool operator==(const TyufPowerControlRow&) const = default;
};

// One ball-tracking server of the "Balltracking servers" page.
struct TyufBallTrackingRow {
    std::int32_t ID = 0;
    QString Description;
    QString IPAddress;
    std::int32_t PortNr = 4101;
    bool RecordBallData = false;
    QString LPPLocation;
    bool operator==(const TyufBallTrackingRow&) const = default;
};

class TyufServerConfigEditor {
public:
    // Loads every value from `config`. fieldFolder: the folder of the field definition files
    // (the configuration services' field folder when empty).
    explicit TyufServerConfigEditor(TyufServerConfig& config, const QString& fieldFolder = {});
    ~TyufServerConfigEditor();
    TyufServerConfigEditor(const TyufServerConfigEditor&) = delete;
    TyufServerConfigEditor& operator=(const TyufServerConfigEditor&) = delete;

    TyufServerConfig& Config() const { return FConfig; }

    // ---- the fields of the configuration --------------------------------------------------------
    static const std::vector<TyufConfigFieldInfo>& Fields();
    // Index of the field with that key; -1 when none.
    static int FieldIndex(const char* key);
    // The held value (as the configuration holds it) and the value the control shows.
    QVariant Value(int field) const { return FValues.at(field); }
    QVariant Shown(int field) const;
    // An edit of the control: the shown value is converted, the field's rule runs. A choice the
    // rule refuses is taken back (the control shows Shown() again).
    void SetShown(int field, const QVariant& shown);
    bool Edited(int field) const { return FEdited.at(field); }
    // Group and page visibility.
    bool GroupVisible(const QString& group) const;
    bool PageVisible(TyufConfigPage page) const;
    // "<None>" and this machine's serial ports (the start signal's port list).
    static QStringList StartSignalPorts();

    // ---- database group ---------------------------------------------------------------------------
    TyufDatabaseConnectionModel& Database() { return *FDatabase; }
    // The connection strings of the editable list: the current one first, then the ini file's.
    const QStringList& ConnectionStrings() const { return FConnectionStrings; }
    // "create string" and "Test connection" (messages through the operator port).
    void CreateConnectionString();
    void TestConnection();
    // "Request database password at startup": set in the configuration at once.
    bool RequestPwd() const;
    void SetRequestPwd(bool v);

    // ---- cameras ----------------------------------------------------------------------------------
    // The field definition files and the chosen one (-1 for none).
    const QStringList& FieldDefinitions() const { return FFieldDefinitions; }
    int FieldDefinitionIndex() const { return FFieldDefinitionIndex; }
    void SetFieldDefinitionIndex(int index);
    const QStringList& FieldLineNames() const { return FLineNames; }
    const QStringList& FieldAreaNames() const { return FAreaNames; }
    int NumberOfCameras() const { return FCameraCount; }
    // A higher number adds cameras to the configuration at once; a lower one only shows fewer.
    void SetNumberOfCameras(int n);
    // One settings frame per shown camera.
    int CameraFrameCount() const { return static_cast<int>(FFrames.size()); }
    TyufDomeSettingsModel& CameraFrame(int i) const { return *FFrames.at(i); }
    // The tachymeter import wrote camera `cameraIndex`'s position: its frame reloads it.
    void UpdateCameraPosition(std::int32_t cameraIndex);
    // Told after the camera frames were made again (the dialog rebuilds their widgets).
    void SetOnCameraFramesChanged(std::function<void()> f) { FOnFramesChanged = std::move(f); }

    // ---- "Measurement pitch" page ------------------------------------------------------------------
    struct PitchTab {
        QString Caption;
        TyufFieldSettings* Pitch = nullptr;
    };
    struct PitchChoice {
        QString Text;
        std::int32_t ID = 0;
        bool Checked = false;
    };
    struct PowerState {
        QString Name;
        std::int32_t State = -1; // 1 on, 0 off, -1 N/A
    };
    static const std::vector<TyufConfigFieldInfo>& PitchFields();
    // The choices of "IP Control PC" and "IP Data Receiver": this computer's IPv4 address.
    const QStringList& LocalAddresses() const { return FLocalAddresses; }
    static int PitchFieldIndex(const char* key);
    QVariant PitchShown(int field) const;
    void SetPitchShown(int field, const QVariant& shown);
    // Which system page of the pitch shows (0 JEP, 1 ZXY, 2 STSP, 3 ASI) and whether the border,
    // GPS, ball-tracking and power panels show.
    int SystemPage() const { return FSystemPage; }
    bool PitchPanelsVisible() const;
    bool PowerStatesVisible() const;

    bool SelectionRequired() const { return FSelectionRequired; }
    void SetSelectionRequired(bool v);
    bool CanSelectOtherPitch() const { return FCanChange; }
    void SetCanSelectOtherPitch(bool v);
    // The default-pitch list: (name, FieldID) items and the chosen value (0 for none).
    const std::vector<std::pair<QString, std::int32_t>>& DefaultItems() const { return FDefaultItems; }
    std::int32_t DefaultPitchID() const { return FDefaultID; }
    void SetDefaultPitchID(std::int32_t id);
    bool PitchTabsVisible() const { return FSelectionRequired && FCanChange; }
    const std::vector<PitchTab>& Tabs() const { return FTabs; }
    int SelectedTab() const { return FSelectedTab; }
    void SelectTab(int index);
    // "Add" with the name field's text.
    void AddPitch(const QString& name);
    // The close button of a tab (asks before removing).
    void RemovePitch(int tab);
    // A double click on the tab control: asks for the new name of the selected pitch.
    void RenameSelectedPitch();
    // The same without asking; false (with a message) for a refused name.
    bool RenamePitch(int tab, const QString& name);
    std::int32_t ConfigureFieldID() const { return FConfigureFieldID; }
    void SetConfigureFieldID(std::int32_t id);
    const std::vector<std::unique_ptr<TyufFieldSettings>>& WorkingPitches() const { return FPitches; }
    // The shown pitch's choices: "Camera 1" ... n, ball-tracking servers, power-switch states.
    const std::vector<PitchChoice>& CameraChoices() const { return FCameraChoices; }
    void SetCameraChecked(int i, bool v);
    const std::vector<PitchChoice>& BallTrackingChoices() const { return FBTSChoices; }
    void SetBallTrackingChecked(int i, bool v);
    const std::vector<PowerState>& PowerStates() const { return FPowerStates; }
    void SetPowerState(int i, std::int32_t state);
    // "Powercontrol for HUB": "None" (value "") and the device names.
    QStringList HubPowerControlNames() const;
    // The page came to the front: takes over the edits of the power and ball-tracking tables.
    void PitchPageShown();
    // The "Connected systems" group of the pitch shows only while a session file is made.
    bool PitchConnectedSystemsVisible() const;

    // ---- "Powercontrol" and "Balltracking servers" tables -----------------------------------------
    // The switches in configuration order (as saved); the table shows them in PowerControlOrder():
    // row indices sorted by device name without regard to case, equal names in configuration order.
    const std::vector<TyufPowerControlRow>& PowerControls() const { return FPowerRows; }
    std::vector<int> PowerControlOrder() const;
    int AddPowerControl();
    void SetPowerControl(int row, const TyufPowerControlRow& value);
    void DeletePowerControl(int row);
    const std::vector<TyufBallTrackingRow>& BallTrackingServers() const { return FBTSRows; }
    int AddBallTrackingServer();
    void SetBallTrackingServer(int row, const TyufBallTrackingRow& value);
    void DeleteBallTrackingServer(int row);

    // ---- buttons ----------------------------------------------------------------------------------
    // The button of a folder or file field: the choice (through the operator port) goes into it.
    void BrowseField(int field);
    void BrowsePitchField(int field);
    // The database file's button of the database group.
    void BrowseDatabaseFile();
    // The folder button of a ball-tracking row.
    void BrowseLPPLocation(int row);
    // "Login as other user": forgets the device cloud's stored tokens and starts the browser
    // login; `done` is told the outcome. `client` says where the tokens are kept and how the browser
    // opens (the defaults: the per-user store and the desktop browser); the cloud is the configured one.
    void LoginAsOtherUser(std::function<void(bool success)> done = {}, TyufASIAPIOptions client = {});

    // ---- closing ----------------------------------------------------------------------------------
    // OK: writes everything into the configuration and saves it (ini file and database).
    void Save();

private:
    void loadValues();
    void applyRule(int field);
    void loadFieldDefLines();
    void rebuildFrames();
    // Pitch page.
    void tabRule();
    void selectionRule();
    void defaultPitchRule();
    void tabChangeRule();
    void systemRule();
    void loadFieldSettings(std::int32_t id);
    void saveFieldSettings(std::int32_t id);
    TyufFieldSettings* workingPitch(std::int32_t id) const;
    void sortTabs();
    void rebuildPowerStates();
    void rebuildBTSChoices();
    bool savePitches();
    bool savePowerControls();
    bool saveBallTrackingServers();
    int fieldOf(const char* key) const;

    TyufServerConfig& FConfig;
    QString FFieldFolder;
    std::vector<QVariant> FValues;
    std::vector<bool> FEdited;
    bool FLoading = true;

    std::unique_ptr<TyufDatabaseConnectionModel> FDatabase;
    QStringList FConnectionStrings;

    QStringList FFieldDefinitions;
    int FFieldDefinitionIndex = -1;
    int FLoadedFieldDefinitionIndex = -1;
    QStringList FLineNames, FAreaNames;
    int FCameraCount = 0;
    std::vector<std::unique_ptr<TyufDomeSettingsModel>> FFrames;
    std::function<void()> FOnFramesChanged;

    QStringList FLocalAddresses;
    std::vector<std::unique_ptr<TyufFieldSettings>> FPitches;
    TyufFieldSettings FPitch; // the page's controls
    bool FSelectionRequired = false;
    bool FCanChange = false;
    std::int32_t FDefaultID = 0;
    std::vector<std::pair<QString, std::int32_t>> FDefaultItems;
    std::vector<PitchTab> FTabs;
    int FSelectedTab = -1;
    std::int32_t FConfigureFieldID = -1;
    bool FFieldSettingsChanged = false;
    int FSystemPage = 0;
    std::vector<PitchChoice> FCameraChoices;
    std::vector<PitchChoice> FBTSChoices;
    std::vector<PowerState> FPowerStates;

    std::vector<TyufPowerControlRow> FPowerRows;
    std::vector<TyufBallTrackingRow> FBTSRows;
    bool FEPCChanged = false;
    bool FBTSChanged = false;
};

} // namespace yuf
