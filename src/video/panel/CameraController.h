#pragma once
// The controller of one camera: the display-free side of its control panel.
//
// It owns the camera's driver (chosen by the camera setting's type) and drives it through
// IyufDomeCamera; the driver reports to it through IyufDomeCameraCallback, and it reports to the
// main window through IyufRaduZidivirCallbacks. It holds the panel's decisions: track modes and
// the caption, the joystick and the zoom rocker, the presets, auto follow (who crosses the start
// line is followed until the finish line, the area or the start line back ends it), the
// diagnostics page, the camera's recording state and the position feed to the desktop clients.
// The panel widget (video/views/CameraPanelWidget.h) only draws this state and hands the
// operator's input over; it redraws on `changed`.
//
// Everything runs on the main thread. Nothing waits there: a position is asked for with a call
// that answers later (the driver gives a cleared record after 1000 ms without answer).
//
//   CameraController cam(0, &mainWindow);    // camera index 0 of the configuration
//   cam.InitializeRaduzidivir(0);            // registers, creates the driver, trkJoystick
//   cam.SetInUse(true);                      // connects
//   cam.FollowAntennasAdd(20);               // follows transponder 20

#include "shared/types/Enums.h"
#include "shared/types/Records.h"
#include "video/camera/DomeCamera.h"
#include "video/orientation/DomeOrientation.h"
#include "video/panel/CameraDrivers.h"
#include "video/recording/CommandLine.h"
#include "video/seams/CameraPanel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace yuf {

class TjepManagedTimer;
class TyufCameraSetting;
class TyufDomeSettingsWindowModel;
class TyufField;
class TyufFieldLineObject;
class TyufFieldRectangleObject;
class TyufFieldSettings;
class TyufLogWindowModel;
class TyufServerConfig;

// What a camera controller uses of the program; each null or empty member means the
// program-wide one (the driver gets the same clock, time-outs, registry and configuration).
struct TyufCameraPanelServices {
    TyufDomeCameraServices driver;
    TyufDomeCameraFactory createDriver; // CreateDomeCamera
};

// One preset button of the panel.
struct TyufPresetButtonState {
    bool Visible = false;
    QString Caption;
};

// The texts of the diagnostics page.
struct TyufCameraDiagnostics {
    bool TPPositionValid = false; // the followed position's label is drawn red when false
    QString TPPosX, TPPosY, TPPosZ;
    QString Zoom, ZoomSpeed, ZoomCalc;
    QString Pan, PanSpeed, PanCalc;
    QString Tilt, TiltSpeed, TiltCalc;
    QString RecordingStarted, RTSPPacketsMissed, RTSPRecordingDelay, ClientID, LastMessage, LastError,
        FFMpegVersion;
    bool FFMpegVersionOld = false; // the version label is drawn red with the hint
    QString FFMpegVersionHint;
};

class CameraController : public QObject,
                         public IyufCameraPanel,
                         public IyufDomeCameraCallback,
                         public IyufDomeOrientaionCallBacks {
    Q_OBJECT
public:
    static constexpr std::int32_t cJoystickSize = 200;     // pixels of the joystick area
    static constexpr std::int32_t cRockerMax = 7;          // the zoom rocker's range is -7 .. 7
    static constexpr std::int32_t cAutoFollowMS = 100;     // auto-follow check
    static constexpr std::int32_t cSendCamPosMS = 1000;    // position feed while recording
    static constexpr std::int32_t cMinLoggingMS = 500;     // diagnostics page refresh, at least
    static constexpr std::int32_t cLostFollowerMS = 5000;  // a follower without position is dropped after
    static constexpr std::int32_t cRecordingPolls = 6;     // unchanged file-size polls still recording

    // aCameraIndex names the log window ("Log Cam ID " + index + 1) and is the camera index until
    // InitializeRaduzidivir sets it. aCallback: the main window (may be null: nothing is reported).
    CameraController(std::int32_t aCameraIndex, IyufRaduZidivirCallbacks* aCallback,
                     const TyufCameraPanelServices& aServices = {}, QObject* aParent = nullptr);
    // Forgets the main window, stops the timers and frees the driver (which stops the camera).
    ~CameraController() override;
    CameraController(const CameraController&) = delete;
    CameraController& operator=(const CameraController&) = delete;

    // ---- set-up -----------------------------------------------------------------------------
    // Registers the camera in the live antenna list (once per controller), creates the driver
    // when there is none, applies the settings, zoom 100 % and trkJoystick.
    void InitializeRaduzidivir(std::int32_t aCameraIndex);
    // Re-applies the camera setting (shown group, auto-follow lines, the driver's copy) and makes
    // an open settings window reload.
    void DoSettingsChanged();
    // Whether the settings window holds changes that were not stored.
    bool SettingsModified() const;
    // The camera setting in the configuration (looked up on every use); null when the
    // configuration has no camera at the index.
    TyufCameraSetting* Settings() const;
    TyufServerConfig* Config() const;
    IyufDomeCamera* Driver() const { return FDomeCamera.get(); }
    TyufDomeCamera* DomeCamera() const { return FDomeCamera.get(); }
    IyufRaduZidivirCallbacks* Callback() const { return FCallBack; }
    std::int32_t CameraID() const { return FCameraIndex + 1; }
    std::int32_t CamFollowIndex() const { return FCamFollowIndex; }
    TyufLogWindowModel& Log() const { return *FRaduzidivirLog; }
    bool IsPTZ() const;

    // ---- IyufCameraPanel --------------------------------------------------------------------
    std::int32_t CameraIndex() const override { return FCameraIndex; }
    void Initialize() override { InitializeRaduzidivir(FCameraIndex); }
    // Stops the camera's motion and hands the stop to the network at once (no waiting).
    void Finalize() override;
    TyufTrackingMode TrackMode() const override { return GetTrackMode(); }
    // Hands the mode to the driver, shows "Auto follow" checked exactly for trkAuto (without
    // running the box's own rule), saves the follow positions and runs auto follow for the
    // follow modes, stops the camera for the others, sets the caption and reports the follow
    // list. The mode handed in is the camera's mode afterwards.
    void SetTrackMode(TyufTrackingMode aMode) override;
    bool InUse() const override { return FInUse; }
    void SetInUse(bool aValue) override;
    bool HasUnsavedSettings() const override { return SettingsModified(); }
    TyufArrayOfWord FollowingAntennaIDs() const override;
    std::int32_t ZoomPercent() const override { return GetZoomPercentage(); }
    TyufCamConnection ConnectionState() const override { return FComState; }
    QString RTSPStream() const override { return GetRTSPStream(); }
    QStringList PresetDescriptions() const override { return FPresets; }
    void SetField(TyufFieldSettings* aField) override;
    void SetFieldDefinition(TyufField* aField) override { FFieldDefinition = aField; }
    void AutoFollowSettings(TyufField* aField, const QString& aStartLine, const QString& aFinishLine,
                            TyufLineCrossingDirection aStartDirection,
                            TyufLineCrossingDirection aFinishDirection) override;
    void FollowAntennasAdd(std::int32_t anAntennaID) override;
    void FollowAntennasDelete(std::int32_t anAntennaID) override;
    void FollowAntennasClear() override;
    void SetFollowAntennasIDs(const TyufArrayOfWord& anIDs) override;
    bool IsFollowingAntenna(std::int32_t anAntennaID) const override;
    // Every preset of the camera whose description is exactly the name, in list order.
    void GotoPreset(const QString& aPresetName) override;
    // Only while connected: trkJoystick, then the speeds.
    void PTZSpeed(double aPan, double aTilt, double aZoom) override;
    void SetZoomPercentage(std::int32_t aValue) override;
    void Reboot() override;
    void Connect() override;
    bool Connected() const override { return GetConnected(); }
    bool Recording() const override { return FRecording; }
    void SetRecording(bool aValue) override;
    // The camera's stream recorded by ffmpeg into the video folder (when the server records the
    // video itself: VideoRecording on, UseVideoRecordingServer off). A name that is not a plain
    // file name is refused with a log line. A recording that runs is stopped first.
    void StartRecording(const QString& aFileName) override;
    // Asks ffmpeg to finish its file ("q"; killed after 1000 ms) without waiting; a transport-stream
    // recording is then copied into an MP4 file.
    void StopRecording() override;
    void SetRecordingFilesize(std::int64_t aSize) override;
    void ResetRecordingState() override;
    QString RecordingFilename() const override { return GetRecordingFilename(); }
    void SetRecordingFilename(const QString& aName) override { FRecordingFilename = aName; }
    void SetRecordingInitiatedAt(std::int32_t aMS) override;
    void SetRecordingStartDelayInMS(std::int32_t aMS) override;
    void RecordingJEPTimeAtTimeStamp(std::int32_t aReplyMS, std::int32_t aReceivedMS) override;
    std::int32_t RecordingStartAtJEPTime() const override;
    bool RecordingJEPTimeSet() const override { return FRecordingStartAtJEPTime != 0; }

    // ---- IyufDomeCameraCallback ---------------------------------------------------------------
    std::int32_t GetTimeStampLastPos() override;
    // The position feed: only for a PTZ camera in use; with SendPositionData the camera's
    // position (asked afresh when it is more than 1000 ms older than the newest live position)
    // goes to the main window; the 1000 ms feed runs on while recording, also after a failure.
    void SendCamPosition() override;
    void LogMessage(const QString& aText) override;
    void CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) override;
    void CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) override;
    TyufAntennaList* GetAntennaList() override;
    void ComStateChanged(TyufCamConnection aState) override;

    // ---- driver access ------------------------------------------------------------------------
    // The follow list's ids (untouched without a driver).
    void GetFollowAntennasIDs(TyufArrayOfWord& anIDs) const;
    // Asks the camera; the answer (time stamp 0 when there is none) arrives later. Without a
    // driver the answer is a cleared record at once.
    void GetPosition(TyufPositionAnswer anAnswer);
    // trkNone, then the driver goes to the position.
    void SetPosition(const TyufPTZRad& aPosition);
    QString GetRTSPStream() const;
    bool GetConnected() const;
    TyufTrackingMode GetTrackMode() const;
    std::int32_t GetZoomPercentage() const;
    QString GetRecordingFilename() const;
    TyufCamConnection ComState() const { return FComState; }
    std::int32_t RecordingTimeout() const { return FRecordingTimeout; }
    std::int64_t RecordingFilesize() const override { return FRecordingFilesize; }
    std::int32_t RecordingStartDelayInMS() const { return FRecordingStartDelayInMS; }
    std::int32_t RecordingInitiatedAt() const { return FRecordingInitiatedAt; }
    std::int32_t RecordingFrameCount() const { return FRecordingFrameCount; }
    void SetRecordingStartAtJEPTime(std::int32_t aValue);
    void SetFFMpegVersion(const QString& aVersion);
    const QString& FFMpegVersion() const { return FFFMpegVersion; }
    std::int32_t RTPPacketsMissed() const { return FRTPPacketsMissed; }

    // ---- the recording's ffmpeg ---------------------------------------------------------------
    // One read of ffmpeg's console output (trimmed): progress lines mark the camera recording and
    // the sixth with a time gives the recording's start in measurement time; missed RTP packets
    // are counted; the version banner is read; everything else is logged.
    void CmdOnLineText(const QString& aText);
    // The runner is freed while ffmpeg runs: "q" makes it finish the file.
    void CmdDoCloseProcess(TyufCommandLine& aRunner);
    // ffmpeg has ended: a transport-stream file is copied into an MP4 file.
    void CmdOnProcessFinished(TyufCommandLine& aRunner);
    // The recording's runner (null when none).
    TyufCommandLine* RecordingRunner() const { return FcmdLine.get(); }

    // ---- the camera's calibration (what the orientation window uses of the panel) ------------
    // The answer's pan, tilt and zoom, or false with zeros when the camera gave none.
    void GetPTZPosition(std::function<void(bool anOK, double aPan, double aTilt, double aZoom)> anAnswer) override;
    void SetPTZPosition(double aPan, double aTilt, double aZoom) override;
    // The camera setting was stored: the running driver and the settings window take it again.
    void SettingsSaved() override;
    std::int32_t GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions) override;

    // ---- auto follow --------------------------------------------------------------------------
    bool AutoFollowPossible() const override { return FAutoFollowPossible; }
    void SetAutoFollowPossible(bool aValue);
    TyufFieldLineObject* AutoFollowStartLine() const { return FAutoFollowStartLine; }
    TyufFieldLineObject* AutoFollowEndLine() const { return FAutoFollowEndLine; }
    TyufFieldRectangleObject* AutoFollowArea() const { return FAutoFollowArea; }
    // One check of the followers and the start line (the 100 ms timer's work).
    void AutoFollowCheck();
    bool AutoFollowRunning() const;
    bool SendCamPosRunning() const;
    bool CameraLoggingRunning() const;
    std::int32_t CameraLoggingInterval() const;

    // ---- the panel's controls ---------------------------------------------------------------------
    QString Caption() const;
    // The group with the controls shows for a PTZ camera; otherwise "This is not a PTZ camera".
    bool ControlVisible() const;
    bool ManZoomVisible() const { return FManZoomVisible; }
    bool ManZoomChecked() const { return FManZoomChecked; }
    void SetManZoomChecked(bool aValue);
    // "Auto follow" as shown; the operator's click runs AutoFollowClicked.
    bool AutoFollowChecked() const { return FAutoFollowChecked; }
    void AutoFollowClicked(bool aChecked);
    std::int32_t ZoomLevel() const { return FZoomLevel; }
    void ZoomLevelChanged(std::int32_t aPosition);
    std::int32_t RockerPosition() const { return FRockerPosition; }
    void RockerMouseDown(std::int32_t aPosition);
    void RockerMouseMove(std::int32_t aPosition);
    void RockerPositionChanged(std::int32_t aPosition);
    // Mouse up on the rocker or the zoom-level bar.
    void ZoomMouseUp();

    // Joystick (pixels inside the joystick area).
    void SetJoystickArea(std::int32_t aWidth, std::int32_t aHeight);
    std::int32_t JoystickWidth() const { return FJoystickAreaWidth / 2; }
    std::int32_t JoystickHeight() const { return FJoystickAreaHeight / 2; }
    bool JoystickActive() const { return FJoystickActive; }
    void SetJoystickActive(bool aValue);
    std::int32_t JoystickX() const { return FJoystickActive ? FJoystickX : JoystickWidth(); }
    std::int32_t JoystickY() const { return FJoystickActive ? FJoystickY : JoystickHeight(); }
    void JoystickMove(std::int32_t aX, std::int32_t aY);
    void JoystickZoom(std::int32_t aZ);
    void JoystickStop(bool aForce);
    void JoystickMouseDown(std::int32_t aX, std::int32_t aY);
    void JoystickMouseMove(std::int32_t aX, std::int32_t aY);
    void JoystickMouseUp();
    void JoystickMouseLeave();

    // Presets: four buttons with tags 1 .. 4.
    void VisualizePresets();
    const std::array<TyufPresetButtonState, 4>& PresetButtons() const { return FPresetButtons; }
    void PresetClicked(std::int32_t aTag);
    // Whether "Goto position" is enabled in the button's menu.
    bool PresetGotoEnabled(std::int32_t aTag) const;
    // "Set Position": asks the camera, then the operator for the name (through the
    // user-interaction port), stores the preset and saves the configuration.
    void PresetSetPosition(std::int32_t aTag);

    // Service commands.
    void SendAUX(TyufAUXType aType, std::int32_t aNumber);
    void PropSpeedOn();
    void PropSpeedOff();
    void PropSpeedStatus();
    void FindHomePosition();
    void SetTime();

    // Pages: 0 control, 1 settings with the diagnostics.
    std::int32_t Page() const { return FPage; }
    void ShowNextPage();
    const TyufCameraDiagnostics& Diagnostics() const { return FDiagnostics; }
    void RefreshDiagnostics();

    // The settings window's state, made on first use: the auto-follow names of the panel are
    // written into the camera setting first, then the window is initialised for the camera and
    // the field definition; `settingsWindowRequested` asks the view to show it.
    TyufDomeSettingsWindowModel& OpenSettings();
    TyufDomeSettingsWindowModel* SettingsWindow() const { return FDomeSettings.get(); }

signals:
    // Anything the panel shows changed.
    void changed();
    void settingsWindowRequested();

private:
    void createTimers();
    void reportFollowList();
    void reportState(TyufCamConnection aState);
    void sendPosition(const TyufPTZRad& aPosition);
    void rearmSendCamPos();
    void setAutoFollowTimer(bool aRun);
    // The sixth progress line with a time: the recording's start in measurement time (0.1 ms).
    void measureRecordingStart(const QString& aText, std::int64_t aMeasurementTime);
    // ffmpeg's output other than progress: missed RTP packets, the version banner, the log.
    void otherFFMpegOutput(const QString& aText);

    std::unique_ptr<TyufDomeCamera> FDomeCamera;
    TyufCamConnection FComState = comNA;
    std::unique_ptr<TyufLogWindowModel> FRaduzidivirLog;
    IyufRaduZidivirCallbacks* FCallBack;
    std::int32_t FCameraIndex;
    bool FJoystickActive = false;
    std::int32_t FJoystickX = 0;
    std::int32_t FJoystickY = 0;
    std::int32_t FJoystickAreaWidth = cJoystickSize;
    std::int32_t FJoystickAreaHeight = cJoystickSize;
    QString FCaption;
    std::unique_ptr<TyufDomeSettingsWindowModel> FDomeSettings;
    TyufFieldLineObject* FAutoFollowStartLine = nullptr;
    TyufLineCrossingDirection FAutoFollowStartDirection = lcdNone;
    TyufFieldLineObject* FAutoFollowEndLine = nullptr;
    TyufFieldRectangleObject* FAutoFollowArea = nullptr;
    TyufLineCrossingDirection FAutoFollowEndDirection = lcdNone;
    std::int32_t FCamFollowIndex = -1;
    bool FAutoFollowPossible = false;
    std::int64_t FRecordingFilesize = -1;
    bool FRecording = false;
    std::int32_t FRecordingTimeout = -1;
    QString FRecordingFilename;
    std::int32_t FRecordingFrameCount = 0;
    std::int32_t FRecordingStartAtJEPTime = 0;
    bool FInUse = false;
    std::int32_t FRTPPacketsMissed = 0;
    std::int32_t FRecordingInitiatedAt = 0;
    std::int32_t FRecordingStartDelayInMS = 0;
    QStringList FPresets;
    TyufFieldSettings* FField = nullptr;
    TyufField* FFieldDefinition = nullptr;
    QString FFFMpegVersion;

    // What the controls show.
    bool FAutoFollowChecked = false;
    bool FManZoomVisible = false;
    bool FManZoomChecked = false;
    std::int32_t FZoomLevel = 50;
    std::int32_t FRockerPosition = 0;
    std::int32_t FPage = 0;
    std::array<TyufPresetButtonState, 4> FPresetButtons;
    TyufCameraDiagnostics FDiagnostics;
    bool FSettingDriverMode = false;

    TyufCameraPanelServices FServices;
    std::unique_ptr<TjepManagedTimer> tmrCameraLogging;
    std::unique_ptr<TjepManagedTimer> tmrSendCamPos;
    std::unique_ptr<TjepManagedTimer> tmrAutoFollow;
    TyufCommandLinePtr FcmdLine;
};

} // namespace yuf
