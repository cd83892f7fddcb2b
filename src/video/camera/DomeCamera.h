#pragma once
// The driver of one pan-tilt-zoom camera and its follow control.
//
// TyufDomeCamera does everything that does not depend on the camera make: its private copy of the
// camera's settings, the follow list, the position poll, the target pan/tilt/zoom of the followed
// transponders, the speed command, the watch on unanswered position requests, the daily homing,
// the clock synchronisation and the start position after homing. Everything that talks to the
// camera is one of the _Do... hooks, which each make's driver implements.
//
// The follow control is speed-based. A timer asks the camera for its position once per
// PositionInterval; each answer (PositionReceived) runs one step: where the camera should look now
// (one transponder: its weighted position with a dead band; a group: the pan window around it),
// compared with where it looks and where it should have looked one step ago, gives one pan, tilt
// and zoom speed command. Positions come from the live antenna list the owner hands out.
//
// The owner (the camera panel) drives the driver through IyufDomeCamera and hears from it through
// IyufDomeCameraCallback. Everything runs on the main thread; nothing waits or sleeps there: a
// position asked for on demand (GetCurrentPosition) arrives later through its own call.
//
// Time: target time stamps are times of day in ms (what the owner and the desktop clients see);
// every interval (the time between two targets, the poll and homing timers, the wait for a
// position) runs on the monotonic tick of the injected clock, so a step across midnight steers as
// it does at noon.
//
//   TyufBoschIPCamera cam(&panel, followIndex);   // a make's driver
//   cam.InitializeCam(cameraIndex);               // settings of that camera in the configuration
//   cam.SetInUse(true);                           // connects; the poll runs for a PTZ camera
//   cam.FollowAntennaAdd(20);                     // follows transponder 20 (mode trkTransponder)

#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace yuf {

class IClock;
class TRegistryHelper;
class TjepManagedTimer;
class TjepTimeOutManager;
class TyufAntennaData;
class TyufAntennaList;
class TyufCameraSetting;
class TyufFieldSettings;
class TyufFollowAntennas;
class TyufServerConfig;

// What a camera driver needs of its owner.
class IyufDomeCameraCallback {
public:
    virtual ~IyufDomeCameraCallback() = default;
    // Time stamp (ms) of the newest position of the live data; a camera answer is stamped with
    // this value + 1.
    virtual std::int32_t GetTimeStampLastPos() = 0;
    // Called after every follow step.
    virtual void SendCamPosition() = 0;
    // Called after the driver changed its track mode.
    virtual void SetTrackMode(TyufTrackingMode aMode) = 0;
    // Every log text of the driver.
    virtual void LogMessage(const QString& aText) = 0;
    // For the owner's own use; the driver does not call them.
    virtual void CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) = 0;
    virtual void CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) = 0;
    // The live transponder list; asked once, when the driver is created.
    virtual TyufAntennaList* GetAntennaList() = 0;
    // Called whenever the connection state changes.
    virtual void ComStateChanged(TyufCamConnection aState) = 0;
};

// The answer to a position asked for on demand: the camera's position, or a cleared record (time
// stamp 0) when the camera did not answer within 1000 ms or another request was still waiting.
using TyufPositionAnswer = std::function<void(const TyufPTZRad& aPosition)>;

// What the owner uses of a camera driver.
class IyufDomeCamera {
public:
    virtual ~IyufDomeCamera() = default;
    virtual void AUXCommand(TyufAUXType aType, std::int32_t aNumber) = 0;
    // Asks the camera and calls anAnswer with its reply (see TyufPositionAnswer); never waits.
    virtual void GetCurrentPosition(TyufPositionAnswer anAnswer) = 0;
    virtual TyufPTZRad LastCamPosition() const = 0;
    virtual TyufPTZRad LastCalcPosition() const = 0;
    virtual TyufPTZRad LastCamSpeed() const = 0;
    virtual RyufPositionRec LastTPPosition() const = 0;
    virtual TyufPTZRad LastTPPosPTZ() const = 0;
    virtual std::int32_t ClientID() const = 0;
    virtual void AskCurrentPosition() = 0;
    virtual void Reboot() = 0;
    // Homing, then the first preset 30 s later.
    virtual void FindHomePosition() = 0;
    virtual void PropSpeedOn() = 0;
    virtual void PropSpeedOff() = 0;
    virtual void PropSpeedStatus() = 0;
    virtual void StopPTZ() = 0;
    // Fractions of full speed, -1 .. 1 (joystick).
    virtual void PTZSpeedPerc(double aPan, double aTilt, double aZoom) = 0;
    // Sets the camera clock to the local time at the next whole second.
    virtual void SetTime() = 0;
    virtual void SetPosition(const TyufPTZRad& aPosition) = 0;
    virtual bool GetConnected() const = 0;
    virtual void Connect() = 0;
    // Stream address; -1 takes the setting. May hold the camera's credentials: log it only
    // through MaskStreamCredentials.
    virtual QString RTSPString(std::int32_t aStreamIndex = -1, std::int32_t aLineIndex = -1) const = 0;
    virtual void InitializeCam(std::int32_t aCameraIndex) = 0;
    virtual QString LastMessage() const = 0;
    virtual QString GetLastError() const = 0;
    virtual void SetLastError(const QString& aText) = 0;
    virtual void SetInUse(bool aValue) = 0;
    virtual TyufTrackingMode GetTrackMode() const = 0;
    virtual void SetTrackMode(TyufTrackingMode aMode) = 0;
    virtual void SetAutoFollowLastStartCrossPos(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aZinMM) = 0;
    virtual void SetAutoFollowPossible(bool aValue) = 0;
    virtual void SetZoomPercentage(std::int32_t aValue) = 0;
    virtual std::int32_t GetZoomPercentage() const = 0;
    virtual void SetManualZooming(bool aValue) = 0;
    virtual void SetManualZoomSpeed(std::int32_t aValue) = 0;
    virtual TyufFollowAntennas& GetFollowingAntennas() = 0;
    virtual void FollowAntennaAdd(std::uint16_t anAntennaID) = 0;
    virtual void FollowAntennaDelete(std::uint16_t anAntennaID) = 0;
    virtual void FollowAntennasClear() = 0;
    virtual void SetFollowAntennasIDs(const TyufArrayOfWord& anIDs) = 0;
    virtual std::int32_t GetFollowingAntennaIDs(TyufArrayOfWord& anIDs) const = 0;
    virtual TyufFieldSettings* GetField() const = 0;
    virtual void SetField(TyufFieldSettings* aField) = 0;
};

// What a driver uses of the program; each null member means the program-wide one.
struct TyufDomeCameraServices {
    IClock* clock = nullptr;               // systemClock()
    TjepTimeOutManager* timeOuts = nullptr; // TimeOutManager(): timers, waits, reconnects
    TRegistryHelper* registry = nullptr;   // gRegHelper: the last homing date
    TyufServerConfig* config = nullptr;    // ServerConfig(): the cameras and the transponder height
};

// A target of the follow control with the monotonic tick it was computed at (none for a target
// that was never computed).
struct RyufFollowTarget {
    TyufPTZRad PTZ;
    std::optional<std::uint32_t> Tick;
};

// The stream address with its password replaced by "***" ("rtsp://user:***@host..."), for logs.
QString MaskStreamCredentials(const QString& anAddress);

class TyufDomeCamera : public QObject, public IyufDomeCamera {
    Q_OBJECT
public:
    static constexpr std::int32_t cInitialPositionDelayMS = 30000;
    static constexpr std::int32_t cPositionWaitMS = 1000;
    static constexpr std::int32_t cEmptyListPollMS = 1000;

    // aCallback: the owner's interface (may be null: then no follow step runs and nothing is
    // logged). aCamFollowIndex: the follow index the owner got when it registered the camera in
    // the live antenna list.
    TyufDomeCamera(IyufDomeCameraCallback* aCallback, std::int32_t aCamFollowIndex,
                   const TyufDomeCameraServices& aServices = {}, QObject* anOwner = nullptr);
    // Forgets the callback, frees the timers and the follow list (its slots stop following). A
    // driver's own destructor stops the camera (StopPTZ) while its hooks still work.
    ~TyufDomeCamera() override;
    TyufDomeCamera(const TyufDomeCamera&) = delete;
    TyufDomeCamera& operator=(const TyufDomeCamera&) = delete;

    // ---- IyufDomeCamera --------------------------------------------------------------------
    void AUXCommand(TyufAUXType aType, std::int32_t aNumber) override { _DoAUXCommand(aType, aNumber); }
    void GetCurrentPosition(TyufPositionAnswer anAnswer) override;
    TyufPTZRad LastCamPosition() const override { return FCamPTZCur; }
    TyufPTZRad LastCalcPosition() const override { return FTPPTZLast.PTZ; }
    TyufPTZRad LastCamSpeed() const override { return FCamSpeedLast; }
    RyufPositionRec LastTPPosition() const override { return FTPPosLast; }
    TyufPTZRad LastTPPosPTZ() const override { return FTPPTZLast.PTZ; }
    std::int32_t ClientID() const override { return 0; }
    void AskCurrentPosition() override { _DoGetPosition(); }
    void Reboot() override { _DoReboot(); }
    void FindHomePosition() override;
    void PropSpeedOn() override { _DoPropSpeedOn(); }
    void PropSpeedOff() override { _DoPropSpeedOff(); }
    void PropSpeedStatus() override { _DoPropSpeedStatus(); }
    void StopPTZ() override { _DoSetPTZSpeed(TyufPTZRad{}); }
    void PTZSpeedPerc(double aPan, double aTilt, double aZoom) override { _DoSetPTZSpeedPerc(aPan, aTilt, aZoom); }
    void SetTime() override;
    void SetPosition(const TyufPTZRad& aPosition) override { _DoSetPosition(aPosition); }
    bool GetConnected() const override { return _DoGetConnected(); }
    // Clears the working state and the follow list, then connects.
    void Connect() override;
    QString RTSPString(std::int32_t aStreamIndex = -1, std::int32_t aLineIndex = -1) const override
    {
        return _DoGetRTSPString(aStreamIndex, aLineIndex);
    }
    // Takes the settings of the camera at that index of the configuration's camera list (raises
    // std::out_of_range for an index the list does not hold) and applies the pitch's
    // transposition.
    void InitializeCam(std::int32_t aCameraIndex) override;
    QString LastMessage() const override { return FLastMessage; }
    QString GetLastError() const override { return FLastError; }
    void SetLastError(const QString& aText) override { FLastError = aText; }
    void SetInUse(bool aValue) override;
    TyufTrackingMode GetTrackMode() const override { return FTrackMode; }
    // A new mode is stored and reported, the follow slots are marked again and the poll interval
    // becomes 1000 ms for an empty follow list, else PositionInterval. The mode stays as handed.
    void SetTrackMode(TyufTrackingMode aMode) override;
    void SetAutoFollowLastStartCrossPos(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aZinMM) override;
    void SetAutoFollowPossible(bool aValue) override { FAutoFollowPossible = aValue; }
    void SetZoomPercentage(std::int32_t aValue) override { FZoomPercentage = aValue; }
    std::int32_t GetZoomPercentage() const override { return FZoomPercentage; }
    void SetManualZooming(bool aValue) override { FManualZooming = aValue; }
    void SetManualZoomSpeed(std::int32_t aValue) override { FManualZoomSpeed = aValue; }
    TyufFollowAntennas& GetFollowingAntennas() override { return *FFollowAntennas; }
    // The four follow-list changes; afterwards, unless the mode is trkAuto, the mode becomes
    // trkTransponder for a list with entries and trkJoystick for an empty one.
    void FollowAntennaAdd(std::uint16_t anAntennaID) override;
    void FollowAntennaDelete(std::uint16_t anAntennaID) override;
    void FollowAntennasClear() override;
    void SetFollowAntennasIDs(const TyufArrayOfWord& anIDs) override;
    std::int32_t GetFollowingAntennaIDs(TyufArrayOfWord& anIDs) const override;
    TyufFieldSettings* GetField() const override { return FField; }
    void SetField(TyufFieldSettings* aField) override;

    // ---- for the owner and the drivers -------------------------------------------------------
    void Disconnect();
    // Hands the commands given so far to the network now (the owner is about to close).
    virtual void FlushCommands() {}
    // A position answer (camera units converted to the follow control's), on the main thread.
    void PositionReceived(const TyufPTZRad& anAnswer);
    // The camera session is up: clock synchronisation, proportional-speed status, daily homing.
    void CameraConnected();
    // Stores the text as the last message and hands it to the owner.
    void LogMessage(const QString& aText);
    // Stores the text as the last error and logs "Error - " followed by it.
    void LogError(const QString& aText);
    void SetComState(TyufCamConnection aState);

    // One poll of the follow loop: counts and reacts to unanswered requests, then asks.
    virtual void TrackCamOnSpeed();

    // The follow targets and the speed command, one step each.
    RyufFollowTarget CalcPanTiltZoomTP();
    RyufFollowTarget CalcPanTiltZoomGroup();
    // aDeltaMS: monotonic ms from the previous target to the new one, or none when either was
    // never computed; below 1 (or none) the feed-forward terms are 0.
    static TyufPTZRad CalcSpeed(const TyufPTZRad& aTarget, const TyufPTZRad& aCamera,
                                const TyufPTZRad& aPrevious, std::optional<std::int64_t> aDeltaMS,
                                const TyufCameraSetting& aSettings, bool aManualZooming,
                                std::int32_t aManualZoomSpeed);

    const TyufCameraSetting& Settings() const { return *FSettings; }
    TyufCameraSetting& Settings() { return *FSettings; }
    std::int32_t CameraIndex() const { return FCameraIndex; }
    std::int32_t CamFollowIndex() const { return FCamFollowIndex; }
    TyufCamConnection ComState() const { return FComState; }
    bool HasReceivedData() const { return FHasReceivedData; }
    std::int32_t PositionAsked() const { return FPositionAsked; }
    void SetPositionAsked(std::int32_t aValue) { FPositionAsked = aValue; }
    bool InUse() const { return FInUse; }
    TyufTrackingMode TrackMode() const { return FTrackMode; }
    bool ManualZooming() const { return FManualZooming; }
    double CurrentZoom() const { return FCamPTZCur.Zoom; }
    bool Connected() const { return _DoGetConnected(); }
    IyufDomeCameraCallback* Callback() const { return FCallback; }
    // The poll timer's state, for the owner's diagnostics.
    bool PollRunning() const;
    std::int32_t PollInterval() const;

protected:
    // ---- hooks of a make's driver ------------------------------------------------------------
    virtual QString _DoGetRTSPString(std::int32_t aStreamIndex, std::int32_t aLineIndex) const = 0;
    virtual void _DoConnect() = 0;
    virtual void _DoDisconnect() = 0;
    virtual void _DoReconnect() = 0;
    // Drops and re-opens the connection (after more than 10 unanswered position requests).
    virtual void _DoResetConnection() = 0;
    virtual bool _DoGetConnected() const = 0;
    virtual void _DoAUXCommand(TyufAUXType aType, std::int32_t aNumber) = 0;
    virtual void _DoReboot() = 0;
    virtual void _DoFindHomePosition() = 0;
    virtual void _DoPropSpeedOn() = 0;
    virtual void _DoPropSpeedOff() = 0;
    virtual void _DoPropSpeedStatus() = 0;
    virtual void _DoSetPosition(const TyufPTZRad& aPosition) = 0;
    // Asks for the position; the answer arrives later through PositionReceived.
    virtual void _DoGetPosition() = 0;
    // Drives at the given speeds (rad/s for pan and tilt; all zero stops).
    virtual void _DoSetPTZSpeed(const TyufPTZRad& aSpeed) = 0;
    virtual void _DoSetPTZSpeedPerc(double aPan, double aTilt, double aZoom) = 0;
    // Sets the camera clock to the local time now; called on the main thread within the first
    // 10 ms of a second. A driver whose command blocks runs it on a task of its own.
    virtual void _DoSetTime() = 0;
    virtual double _DoViewAngleToZoom(double anAngle) const = 0;
    virtual double _DoZoomToViewAngle(std::int32_t aZoom) const = 0;

    IClock& clock() const { return *FClock; }
    TjepTimeOutManager& timeOuts() const { return *FTimeOuts; }
    // The local time of day in ms.
    std::int32_t TimeOfDayMS() const;
    // The server configuration (raises std::logic_error when there is none).
    TyufServerConfig& config() const;

private:
    void onPollTimer();
    void onSyncTimer();
    void onInitialPositionTimer();
    void updatePollTimer();
    void adjustModeToFollowList();
    void applyFieldTransposition();
    // The camera's setting in the configuration (std::out_of_range when there is none).
    const TyufCameraSetting& configuredCamera(std::int32_t aCameraIndex) const;
    // The time of day the followed positions are taken at: now - PositionOffset, on the clock
    // face (0 is written as 24:00, since 0 means "now" to the antenna list).
    std::int32_t positionTime(std::int32_t aNow) const;
    void armSync();
    void finishPositionWait(bool anAnswered);

    TyufPTZRad FInitialPosition;
    std::int32_t FPositionAsked = 0;
    TyufCamConnection FComState = comNA;
    std::int32_t FCameraIndex = 0;
    std::unique_ptr<TyufCameraSetting> FSettings;
    IyufDomeCameraCallback* FCallback;
    bool FHasReceivedData = false;
    std::unique_ptr<TyufFollowAntennas> FFollowAntennas;
    bool FInUse = false;
    TyufPTZRad FCamPTZCur;
    TyufPTZRad FCamSpeedLast;
    RyufFollowTarget FTPPTZLast;
    RyufPositionRec FTPPosLast;
    TyufTrackingMode FTrackMode = trkNone;
    std::int32_t FOutOfGroupCount = 0;
    std::int32_t FZoomPercentage = 0;
    bool FAutoFollowPossible = false;
    RyufPositionRec FAutoFollowLastStartCrossPos;
    bool FManualZooming = false;
    std::int32_t FManualZoomSpeed = 0;
    TyufFieldSettings* FField = nullptr;
    QString FLastError;
    QString FLastMessage;
    std::int32_t FCamFollowIndex;

    IClock* FClock;
    TjepTimeOutManager* FTimeOuts;
    TRegistryHelper* FRegistry;
    TyufServerConfig* FConfig;
    std::unique_ptr<TjepManagedTimer> tmrSyncTime;
    std::unique_ptr<TjepManagedTimer> tmrCamaraControl;
    std::unique_ptr<TjepManagedTimer> tmrInitialPosition;
    // The position asked for on demand: its answer and the handle of its 1000 ms wait.
    TyufPositionAnswer FPositionAnswer;
    std::uint32_t FPositionWaitHandle = 0;
};

} // namespace yuf
