/*
 * Runs one camera of the video panel: it finds the camera's setting, creates a driver for it and
 * turns mouse actions, presets, follow lists and timer ticks into driver calls.
 * InitializeRaduzidivir creates the driver; until then, commands to the camera are dropped. The
 * tracking mode decides who moves the camera, and SetTrackMode keeps the driver, the auto-follow
 * timer and the callback in step with it. Separate timers check the auto-follow lines, send
 * positions while a recording runs and refresh the diagnostics. Results go to the owner through a
 * callback that may be null, and to the view through changed().
 */
#include "video/panel/CameraController.h"

#include "measurement/antennas/AntennaList.h"
#include "measurement/antennas/FollowData.h"
#include "model/field/Field.h"
#include "model/field/FieldObjects.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/geometry/LineCrossing.h"
#include "shared/log/LogWindowModel.h"
#include "shared/thread/Clock.h"
#include "shared/thread/ManagedTimer.h"
#include "shared/types/MathSupport.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "video/panel/DomeSettingsModel.h"
#include "video/recording/FFMpegCommands.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace yuf {

namespace {

// Used to straighten ages that span midnight, since the position time stamps start again each day.
constexpr std::int64_t cDayMS = 24LL * 60 * 60 * 1000;

// A mode without a text here gives an empty string, so the caption then ends in empty brackets.
QString trackModeDescription(TyufTrackingMode aMode)
{
    switch (aMode) {
    case trkJoystick: return tx("Manuel");
    case trkTransponder: return tx("Follow");
    case trkAuto: return tx("Auto select");
    default: return {};
    }
}

// Whether the step from -> to crosses the line in the direction.
bool crosses(const TyufFieldLineObject* aLine, TyufLineCrossingDirection aDirection, const RyufPositionRec& aFrom,
             const RyufPositionRec& aTo)
{
    // A line that was not found counts as never crossed, so callers need no null check of their
    // own.
    if (!aLine)
        return false;
    // Only the two end points in mm matter here. The crossing ratio and point that IsLineCrossed
    // also fills in are dropped.
    RyufCrossingLine line(aLine->StartPoint().XinMM, aLine->StartPoint().YinMM, aLine->EndPoint().XinMM,
                          aLine->EndPoint().YinMM);
    double ratio = 0;
    RyufCalculatedPosition at;
    return IsLineCrossed(&line, aDirection, aFrom, aTo, ratio, at);
}

// Rounds to whole degrees for display: 1.5708 rad becomes "90".
QString degrees(double aRadians)
{
    return QString::number(RoundClamped<std::int32_t>(aRadians * 180.0 / cPi));
}

// Metres with one decimal: 12345 mm becomes "12.3".
QString metres(std::int32_t aMM)
{
    return QString::number(aMM / 1000.0, 'f', 1);
}

// A 16-bit field of the position report, wrapped as the report's word carries it.
std::uint16_t word(double aValue)
{
    // The step through a signed 32-bit integer makes negative values wrap modulo 65536: -1500 is
    // sent as 64036. Casting a negative double straight to an unsigned type would be undefined.
    return static_cast<std::uint16_t>(RoundClamped<std::int32_t>(aValue));
}

// Finds a field object by name and type. An empty name, an unknown object or one of another type
// all give nullptr, which callers read as "not configured".
template <class T>
T* objectNamed(TyufField* aField, const QString& aName)
{
    return aName.isEmpty() ? nullptr : dynamic_cast<T*>(aField->FieldObjectByName(aName));
}

} // namespace

CameraController::CameraController(std::int32_t aCameraIndex, IyufRaduZidivirCallbacks* aCallback,
                                   const TyufCameraPanelServices& aServices, QObject* aParent)
    : QObject(aParent), FCallBack(aCallback), FCameraIndex(aCameraIndex), FServices(aServices)
{
    // The log must exist before the driver, which writes to it through LogMessage. Its title
    // counts cameras from 1.
    FRaduzidivirLog = std::make_unique<TyufLogWindowModel>(
        QStringLiteral("Log Cam ID %1").arg(aCameraIndex + 1), FServices.driver.clock);
    // The placeholders stay in the stored text; Caption() fills them in at each call, so the shown
    // mode is the current one.
    FCaption = tx("Control camera %d [%s]");
    createTimers();
    for (auto& button : FPresetButtons)
        button.Caption = tx("Undefined");
}

CameraController::~CameraController()
{
    FcmdLine.reset(); // a running recording finishes its file
    // Cleared before the driver goes, so that whatever the driver still reports while it shuts
    // down no longer reaches the owner.
    FCallBack = nullptr;
    // The timers go before the driver and the field pointers, because their handlers use both.
    tmrAutoFollow.reset();
    tmrSendCamPos.reset();
    tmrCameraLogging.reset();
    FAutoFollowStartLine = nullptr;
    FAutoFollowEndLine = nullptr;
    FAutoFollowArea = nullptr;
    FDomeSettings.reset();
    FDomeCamera.reset(); // stops the camera while the log still takes its lines
}

// The handlers capture this, so the timers must not outlive the controller. The logging interval
// is only a starting value; ShowNextPage replaces it with the one from the setting.
void CameraController::createTimers()
{
    TjepTimeOutManager* timeOuts = FServices.driver.timeOuts;
    tmrCameraLogging = std::make_unique<TjepManagedTimer>(this, [this] { RefreshDiagnostics(); }, cMinLoggingMS, timeOuts);
    tmrSendCamPos = std::make_unique<TjepManagedTimer>(this, [this] { SendCamPosition(); }, cSendCamPosMS, timeOuts);
    tmrAutoFollow = std::make_unique<TjepManagedTimer>(this, [this] { AutoFollowCheck(); }, cAutoFollowMS, timeOuts);
}

// A configuration handed in with the services wins over the global one. The result can still be
// null, so callers check it.
TyufServerConfig* CameraController::Config() const
{
    return FServices.driver.config ? FServices.driver.config : ServerConfig();
}

// Looked up afresh at each call, so a changed index or camera list takes effect at once. Gives
// null without a configuration, with a camera list of another type or with an index outside the
// list. The object belongs to the configuration.
TyufCameraSetting* CameraController::Settings() const
{
    TyufServerConfig* config = Config();
    auto* cameras = config ? dynamic_cast<TyufCamerasSettings*>(config->Cameras()) : nullptr;
    if (!cameras || FCameraIndex < 0 || FCameraIndex >= cameras->Count())
        return nullptr;
    return &cameras->GetCamera(FCameraIndex);
}

// A camera without a setting counts as not movable, which also hides its controls.
bool CameraController::IsPTZ() const
{
    const TyufCameraSetting* s = Settings();
    return s && s->PTZCamera();
}

bool CameraController::ControlVisible() const
{
    return IsPTZ();
}

// ---- set-up ----------------------------------------------------------------------------------------

void CameraController::InitializeRaduzidivir(std::int32_t aCameraIndex)
{
    // -1 means that the camera has no follow slot yet. Once AddCamera has given one, a second
    // initialization keeps it instead of registering the camera again.
    if (FCamFollowIndex == -1)
        if (TyufAntennaList* list = GetAntennaList())
            FCamFollowIndex = list->AddCamera(aCameraIndex + 1, aCameraIndex);
    FRecording = false;
    // -1 stands for "no file seen", so the first real size, even 0, counts as a change in
    // SetRecordingFilesize.
    FRecordingFilesize = -1;
    FCameraIndex = aCameraIndex;
    TyufCameraSetting* s = Settings();
    // The driver is created once. On a later call it is kept, and DoSettingsChanged hands it the
    // new index.
    if (!FDomeCamera && s) {
        TyufCameraType type = s->CameraType();
        // A type that no driver handles is replaced in the setting too, so that the setting and
        // the driver agree. Nothing is saved to the server at this point.
        if (!IsDrivenCameraType(type)) {
            s->SetCameraType(ctBoschIP);
            type = ctBoschIP;
        }
        // A factory from the services takes precedence over the built-in one.
        const TyufDomeCameraFactory& create = FServices.createDriver;
        FDomeCamera = create ? create(type, this, FCamFollowIndex, FServices.driver)
                             : CreateDomeCamera(type, this, FCamFollowIndex, FServices.driver);
    }
    if (!FDomeCamera)
        return;
    // Comes before the zoom and the mode, so that InitializeCam has run when the driver gets its
    // first commands.
    DoSettingsChanged();
    FManZoomVisible = s && s->IsIPCamera();
    VisualizePresets();
    SetZoomPercentage(100);
    FZoomLevel = 100;
    SetTrackMode(trkJoystick);
    emit changed();
}

// Brings the driver and an open settings window in line with the setting. It runs at
// initialization, after a save in the settings window and after the orientation was stored.
void CameraController::DoSettingsChanged()
{
    TyufCameraSetting* s = Settings();
    if (FDomeCamera && s) {
        // The setting holds only names, so the lines are looked up again in the field definition
        // each time.
        AutoFollowSettings(FFieldDefinition, s->StartLine(), s->FinishLine(), s->StartLineDirection(),
                           s->FinishLineDirection());
        FDomeCamera->InitializeCam(FCameraIndex);
    }
    if (FDomeSettings)
        FDomeSettings->Reload();
    emit changed();
}

// False as long as the settings window was never opened, since its model does not exist before
// that.
bool CameraController::SettingsModified() const
{
    return FDomeSettings && FDomeSettings->SettingsModified();
}

void CameraController::Finalize()
{
    if (!FDomeCamera)
        return;
    // Goes straight to the driver and not through SetTrackMode, so this step sends no follow list
    // to the callback.
    FDomeCamera->SetTrackMode(trkNone);
    tmrCameraLogging->SetEnabled(false);
    // The forced stop skips the mode and joystick checks but still needs a connection. It ends in
    // joystick mode, which also switches the auto-follow timer off.
    JoystickStop(true);
    // Comes last so that it covers the stop commands issued just before.
    FDomeCamera->FlushCommands();
}

// ---- track mode and caption ------------------------------------------------------------------------

QString CameraController::Caption() const
{
    // The number counts from 1: index 0 while following a transponder gives "Control camera 1
    // [Follow]" when untranslated.
    QString caption = FCaption;
    caption.replace(QLatin1String("%d"), QString::number(FCameraIndex + 1));
    return caption.replace(QLatin1String("%s"), trackModeDescription(GetTrackMode()));
}

void CameraController::SetTrackMode(TyufTrackingMode aMode)
{
    // The driver reports the mode it is handed here; this call finishes the work.
    if (!FDomeCamera || FSettingDriverMode)
        return;
    // The driver is called only for a new mode, but the rest of the method runs in any case.
    // Setting the same mode again therefore refreshes the timer and the follow slots and reports
    // once more.
    if (FDomeCamera->GetTrackMode() != aMode) {
        // While this is set, a nested call coming from the driver returns at the top. It must be
        // cleared on an exception as well, or every later mode change would be ignored.
        FSettingDriverMode = true;
        try {
            FDomeCamera->SetTrackMode(aMode);
        } catch (...) {
            FSettingDriverMode = false;
            throw;
        }
        FSettingDriverMode = false;
    }
    FAutoFollowChecked = aMode == trkAuto; // shown only: the box's own rule does not run
    TyufArrayOfWord ids;
    if (aMode == trkTransponder || aMode == trkAuto) {
        if (TyufAntennaList* list = GetAntennaList())
            for (std::int32_t i = 0; i < list->Count(); ++i) {
                // Starts this camera's slot of each antenna at the present position.
                // AutoFollowCheck measures the next step from that slot, so an old position there
                // could look like a crossing of the start line. Antennas without a slot for this
                // camera are skipped.
                TyufAntennaData* a = list->GetItems(i);
                if (FCamFollowIndex >= 0 && FCamFollowIndex < a->FollowDataCount())
                    a->SaveCurrentPosition(FCamFollowIndex);
            }
        FDomeCamera->GetFollowingAntennaIDs(ids);
        // The check needs the area and both lines, so without one of them the timer stays off. In
        // transponder mode it is off as well, since the operator chooses the antennas there.
        setAutoFollowTimer(aMode == trkAuto && FAutoFollowArea && FAutoFollowStartLine && FAutoFollowEndLine);
    } else {
        // In the other modes nothing is followed: the camera is halted and the ID list stays empty
        // for the report below.
        setAutoFollowTimer(false);
        FDomeCamera->StopPTZ();
    }
    // Reports the mode read back from the driver, which need not be the one asked for.
    if (FCallBack)
        FCallBack->CameraFollowingAntennaIDs(FCameraIndex, ids, FDomeCamera->GetTrackMode());
    emit changed();
}

TyufTrackingMode CameraController::GetTrackMode() const
{
    return FDomeCamera ? FDomeCamera->GetTrackMode() : trkNone;
}

void CameraController::AutoFollowClicked(bool aChecked)
{
    FAutoFollowChecked = aChecked;
    SetTrackMode(aChecked ? trkAuto : trkJoystick);
}

// ---- pitch and auto follow -------------------------------------------------------------------------

void CameraController::SetField(TyufFieldSettings* aField)
{
    // Only the driver uses this field here; the auto-follow lines and area come from
    // FFieldDefinition.
    FField = aField;
    if (FDomeCamera)
        FDomeCamera->SetField(aField);
}

void CameraController::SetAutoFollowPossible(bool aValue)
{
    FAutoFollowPossible = aValue;
    if (FDomeCamera)
        FDomeCamera->SetAutoFollowPossible(aValue);
}

void CameraController::AutoFollowSettings(TyufField* aField, const QString& aStartLine, const QString& aFinishLine,
                                          TyufLineCrossingDirection aStartDirection,
                                          TyufLineCrossingDirection aFinishDirection)
{
    // Off until all three objects have been found again; without a field it stays off.
    SetAutoFollowPossible(false);
    if (!aField)
        return;
    FAutoFollowStartLine = objectNamed<TyufFieldLineObject>(aField, aStartLine);
    FAutoFollowStartDirection = aStartDirection;
    // Until an antenna really crosses the start line, its middle serves as the last crossing
    // point: ends at X 0 and 4000 give 2000. AutoFollowCheck replaces it with the real position
    // later.
    if (FAutoFollowStartLine && FDomeCamera) {
        const RyufFieldPosition& a = FAutoFollowStartLine->StartPoint();
        const RyufFieldPosition& b = FAutoFollowStartLine->EndPoint();
        std::int32_t height = FAutoFollowStartLine->HeightInMM();
        // Height 0 on the line means "not given", so the height from the camera setting is used
        // instead.
        if (height == 0)
            if (const TyufCameraSetting* s = Settings())
                height = s->StartLineHeightInMM();
        FDomeCamera->SetAutoFollowLastStartCrossPos((a.XinMM + b.XinMM) / 2, (a.YinMM + b.YinMM) / 2, height);
    }
    FAutoFollowEndLine = objectNamed<TyufFieldLineObject>(aField, aFinishLine);
    FAutoFollowEndDirection = aFinishDirection;
    // The area name comes from the field's own camera object and not from the camera setting.
    // Cleared first, so that a field without that object leaves no earlier area behind.
    FAutoFollowArea = nullptr;
    if (const TyufFieldCameraObject* camera = aField->FieldCameraObjectByCamIndex(FCameraIndex))
        FAutoFollowArea = objectNamed<TyufFieldRectangleObject>(aField, camera->Area());
    SetAutoFollowPossible(FAutoFollowStartLine && FAutoFollowEndLine && FAutoFollowArea);
}

void CameraController::setAutoFollowTimer(bool aRun)
{
    tmrAutoFollow->SetEnabled(aRun);
}

bool CameraController::AutoFollowRunning() const
{
    return tmrAutoFollow->Enabled();
}

// One tick of auto follow, in two passes: first it drops followers that are finished or lost,
// then, if none is left, it takes the next antenna that crosses the start line. The order lets a
// new follower start in the same tick in which the last one ended.
void CameraController::AutoFollowCheck()
{
    if (!FDomeCamera || !FAutoFollowArea || !FAutoFollowStartLine || !FAutoFollowEndLine)
        return;
    TyufFollowAntennas& followers = FDomeCamera->GetFollowingAntennas();
    const std::int32_t now = GetTimeStampLastPos();
    // Counts down so that deleting an entry does not make the loop skip the one after it.
    for (std::int32_t i = followers.Count() - 1; i >= 0; --i) {
        TyufFollowAntenna& f = followers.GetItem(i);
        TyufAntennaData* a = f.Data();
        if (!a || !a->CanAutoFollow()) {
            followers.Delete(i);
            continue;
        }
        const RyufPositionRec p = a->LastKnown();
        if (!p.Valid) {
            // Measured against the newest live position (none without a live server); a stored
            // position from before midnight is a day earlier.
            std::int64_t age = std::int64_t(now) - f.LastPos().TimeStampInMS;
            // Half a day separates a midnight wrap from a small disorder of the stamps. Last
            // position 86,399,000 and now 1,000 give -86,398,000, corrected to 2,000 ms; an age of
            // -50 stays as it is.
            if (age < -cDayMS / 2)
                age += cDayMS;
            // A time of 0 means there is no live clock to measure against, so nobody is dropped. A
            // follower that has been silent only briefly is kept with its last position.
            if (now != 0 && age > cLostFollowerMS)
                followers.Delete(i);
            continue;
        }
        // A follower ends when it leaves the area, crosses the finish line in its set direction or
        // goes back over the start line. For the last case the two positions are swapped, so that
        // a step backwards tests as a forward crossing.
        if (!FAutoFollowArea->IsInBox(p.XinMM, p.YinMM)
            || crosses(FAutoFollowEndLine, FAutoFollowEndDirection, f.LastPos(), p)
            || crosses(FAutoFollowStartLine, FAutoFollowStartDirection, p, f.LastPos())) {
            followers.Delete(i);
            continue;
        }
        // Moves on only with a valid position inside the area, so the step after a gap runs from
        // the last good point and a line passed during the gap is still noticed.
        f.SetLastPos(p);
    }

    TyufAntennaList* list = GetAntennaList();
    // Without a follow slot there is no earlier position to compare with, so no antenna can start.
    if (!list || FCamFollowIndex < 0)
        return;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        TyufAntennaData* a = list->GetItems(i);
        // Skips antennas that are switched off, excluded from auto follow or without a slot for
        // this camera.
        if (a->Enabled() == 0 || !a->CanAutoFollow() || FCamFollowIndex >= a->FollowDataCount())
            continue;
        const RyufPositionRec p = a->LastKnown();
        TyufFollowData& slot = a->GetFollowData(FCamFollowIndex);
        const RyufPositionRec& s = slot.Position();
        // Only an empty list takes a new follower, so when two antennas cross in the same tick the
        // first in list order wins. Both positions must be valid, since a jump out of a gap is not
        // a crossing.
        if (followers.Count() == 0 && p.Valid && s.Valid
            && crosses(FAutoFollowStartLine, FAutoFollowStartDirection, s, p)) {
            followers.Add(*a, p);
            // From now on the real crossing point replaces the middle of the line.
            FDomeCamera->SetAutoFollowLastStartCrossPos(p.XinMM, p.YinMM, p.ZinMM);
        }
        // Stored after the test, which needs the old position, and for antennas not chosen too, so
        // that their step is not tested again next tick. An invalid position is stored as well and
        // blocks a crossing in the next tick.
        slot.SetPosition(p);
    }
}

// ---- follow list -----------------------------------------------------------------------------------

void CameraController::reportFollowList()
{
    // Sends the complete list as the driver now holds it, not just the change, so the receiver can
    // simply replace its own.
    if (!FCallBack || !FDomeCamera)
        return;
    TyufArrayOfWord ids;
    FDomeCamera->GetFollowingAntennaIDs(ids);
    FCallBack->CameraFollowingAntennaIDs(FCameraIndex, ids, FDomeCamera->GetTrackMode());
}

void CameraController::FollowAntennasAdd(std::int32_t anAntennaID)
{
    if (!FDomeCamera)
        return;
    FDomeCamera->FollowAntennaAdd(static_cast<std::uint16_t>(anAntennaID));
    reportFollowList();
}

void CameraController::FollowAntennasDelete(std::int32_t anAntennaID)
{
    if (!FDomeCamera)
        return;
    FDomeCamera->FollowAntennaDelete(static_cast<std::uint16_t>(anAntennaID));
    reportFollowList();
}

void CameraController::FollowAntennasClear()
{
    if (!FDomeCamera)
        return;
    FDomeCamera->FollowAntennasClear();
    reportFollowList();
}

void CameraController::SetFollowAntennasIDs(const TyufArrayOfWord& anIDs)
{
    if (!FDomeCamera)
        return;
    FDomeCamera->SetFollowAntennasIDs(anIDs);
    // Reports the IDs as they were handed in; the other follow methods report the list read back
    // from the driver.
    if (FCallBack)
        FCallBack->CameraFollowingAntennaIDs(FCameraIndex, anIDs, FDomeCamera->GetTrackMode());
}

void CameraController::GetFollowAntennasIDs(TyufArrayOfWord& anIDs) const
{
    // Without a driver the caller's list is left as it was. FollowingAntennaIDs starts from an
    // empty one and so returns an empty list.
    if (FDomeCamera)
        FDomeCamera->GetFollowingAntennaIDs(anIDs);
}

TyufArrayOfWord CameraController::FollowingAntennaIDs() const
{
    TyufArrayOfWord ids;
    GetFollowAntennasIDs(ids);
    return ids;
}

bool CameraController::IsFollowingAntenna(std::int32_t anAntennaID) const
{
    return FDomeCamera && FDomeCamera->GetFollowingAntennas().IsFollowingAntenna(static_cast<std::uint16_t>(anAntennaID));
}

// ---- positions -------------------------------------------------------------------------------------

void CameraController::GetPosition(TyufPositionAnswer anAnswer)
{
    // Calling an empty function object would throw, so such a request is dropped.
    if (!anAnswer)
        return;
    // Without a driver the answer comes at once with a default position, so the caller is not left
    // waiting.
    if (!FDomeCamera) {
        anAnswer(TyufPTZRad{});
        return;
    }
    FDomeCamera->GetCurrentPosition(std::move(anAnswer));
}

void CameraController::SetPosition(const TyufPTZRad& aPosition)
{
    // Ends following or joystick control first. The order matters: the mode change halts the
    // camera, and after SetPosition it would cut the new movement short.
    SetTrackMode(trkNone);
    if (FDomeCamera)
        FDomeCamera->SetPosition(aPosition);
}

void CameraController::GotoPreset(const QString& aPresetName)
{
    const TyufCameraSetting* s = Settings();
    if (!s)
        return;
    // Names must match exactly, upper and lower case included; an unknown name does nothing.
    for (const auto& preset : s->Presets())
        if (preset->Description() == aPresetName)
            SetPosition(preset->PTZ());
}

void CameraController::PTZSpeed(double aPan, double aTilt, double aZoom)
{
    // Also guards the driver pointer used below, since GetConnected is false without a driver.
    if (!GetConnected())
        return;
    // Switched only when needed, because SetTrackMode halts the camera and would interrupt the
    // movement at every new speed.
    if (GetTrackMode() != trkJoystick)
        SetTrackMode(trkJoystick);
    FDomeCamera->PTZSpeedPerc(aPan, aTilt, aZoom);
}

void CameraController::Reboot()
{
    if (FDomeCamera)
        FDomeCamera->Reboot();
}

void CameraController::Connect()
{
    if (FDomeCamera)
        FDomeCamera->Connect();
}

QString CameraController::GetRTSPStream() const
{
    return FDomeCamera ? FDomeCamera->RTSPString(2, -1) : QString();
}

bool CameraController::GetConnected() const
{
    return FDomeCamera && FDomeCamera->GetConnected();
}

std::int32_t CameraController::GetZoomPercentage() const
{
    return FDomeCamera ? FDomeCamera->GetZoomPercentage() : 0;
}

void CameraController::SetZoomPercentage(std::int32_t aValue)
{
    if (!FDomeCamera)
        return;
    // The driver is called only for a different value, but the level, the callback and the view
    // are updated in any case.
    if (FDomeCamera->GetZoomPercentage() != aValue)
        FDomeCamera->SetZoomPercentage(aValue);
    FZoomLevel = aValue;
    if (FCallBack)
        FCallBack->CameraZoomChanged(FCameraIndex, aValue);
    emit changed();
}

void CameraController::ZoomLevelChanged(std::int32_t aPosition)
{
    FZoomLevel = aPosition;
    SetZoomPercentage(aPosition);
}

void CameraController::SetManZoomChecked(bool aValue)
{
    FManZoomChecked = aValue;
    emit changed();
}

void CameraController::SetInUse(bool aValue)
{
    FInUse = aValue;
    const TyufCameraSetting* s = Settings();
    if (aValue && s && s->LogToFile()) {
        // The file name is made when the camera is taken into use: the day of that moment, then
        // CAM and the number counted from 1.
        const IClock& clock = FServices.driver.clock ? *FServices.driver.clock : systemClock();
        FRaduzidivirLog->SetLogToFile(cfg::CommonAppDataFolder() + clock.now().toString(QStringLiteral("yyyyMMdd"))
                                      + QStringLiteral(" CAM") + QString::number(s->CameraIndex() + 1)
                                      + QStringLiteral(".log"));
    } else {
        FRaduzidivirLog->SetLogToFile(QString());
    }
    if (FDomeCamera)
        FDomeCamera->SetInUse(aValue);
}

// ---- calibration -----------------------------------------------------------------------------------

void CameraController::GetPTZPosition(std::function<void(bool, double, double, double)> anAnswer)
{
    // A time stamp of 0 marks a position the camera did not give; it becomes anOK false with zeros
    // for the caller.
    GetPosition([answer = std::move(anAnswer)](const TyufPTZRad& p) {
        if (p.TimeStampInMS != 0)
            answer(true, p.Pan, p.Tilt, p.Zoom);
        else
            answer(false, 0, 0, 0);
    });
}

// Goes through SetPosition, so aiming from the orientation window also ends following.
void CameraController::SetPTZPosition(double aPan, double aTilt, double aZoom)
{
    TyufPTZRad p;
    p.Pan = aPan;
    p.Tilt = aTilt;
    p.Zoom = aZoom;
    SetPosition(p);
}

void CameraController::SettingsSaved()
{
    DoSettingsChanged();
}

std::int32_t CameraController::GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions)
{
    // Without a callback the result is 0 stations and the array stays untouched.
    return FCallBack ? FCallBack->GetBaseStationsPos(aPitchID, aPositions) : 0;
}

// ---- IyufDomeCameraCallback ------------------------------------------------------------------------

std::int32_t CameraController::GetTimeStampLastPos()
{
    // 0 stands for "no live time"; AutoFollowCheck relies on it and then drops nobody for silence.
    return FCallBack ? FCallBack->GetTimeStampLastPos() : 0;
}

void CameraController::LogMessage(const QString& aText)
{
    FRaduzidivirLog->AddText(aText);
}

void CameraController::CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna)
{
    if (FCallBack)
        FCallBack->CameraStoppedFollowing(aCameraIndex, anAntenna);
}

void CameraController::CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna)
{
    if (FCallBack)
        FCallBack->CameraStartedFollowing(aCameraIndex, anAntenna);
}

TyufAntennaList* CameraController::GetAntennaList()
{
    return FCallBack ? FCallBack->GetAntennaList() : nullptr;
}

void CameraController::ComStateChanged(TyufCamConnection aState)
{
    // One field holds both the connection and the recording state; SetRecording compares against
    // it to avoid reporting the same state again.
    FComState = aState;
    if (FCallBack)
        FCallBack->CameraStateChange(FCameraIndex, aState);
    emit changed();
}

// ---- position feed ---------------------------------------------------------------------------------

void CameraController::SendCamPosition()
{
    if (!FInUse || !IsPTZ())
        return;
    // Off while the work runs, so that a slow driver call cannot meet the next tick.
    tmrSendCamPos->SetEnabled(false);
    try {
        const TyufServerConfig* config = Config();
        if (config && config->SendPositionData() && FDomeCamera) {
            const std::int32_t newest = GetTimeStampLastPos();
            const TyufPTZRad p = FDomeCamera->LastCamPosition();
            // Older than one interval before the newest live position counts as stale. If the
            // interval were 500 ms, a newest stamp of 10000 would make 9400 stale while 9500 would
            // still be sent.
            if (p.TimeStampInMS < newest - cSendCamPosMS) {
                // Too old: the camera is asked afresh and its answer is reported when it comes.
                QPointer<CameraController> self(this);
                // The answer may come after this controller is gone; the QPointer is null then and
                // the answer is dropped. A stamp of 0 means that the camera gave no position, so
                // nothing is reported.
                FDomeCamera->GetCurrentPosition([self](const TyufPTZRad& fresh) {
                    if (self && fresh.TimeStampInMS != 0)
                        self->sendPosition(fresh);
                });
                // Repeats the last stick position after the request. JoystickMove itself checks
                // the connection and the mode.
                if (FJoystickActive)
                    JoystickMove(FJoystickX, FJoystickY);
            } else {
                sendPosition(p);
            }
        }
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("SendCamPosition: %1").arg(QString::fromUtf8(e.what())));
    }
    // Stands after the catch, so a logged error does not end the feed.
    rearmSendCamPos();
}

void CameraController::sendPosition(const TyufPTZRad& aPosition)
{
    const TyufCameraSetting* s = Settings();
    if (!FCallBack || !s || !FDomeCamera)
        return;
    RyufCamPosCommunication r;
    r.CameraIndex = s->CameraIndex();
    r.TimeStampInMS = static_cast<std::uint32_t>(aPosition.TimeStampInMS);
    // Angles travel in thousandths of a radian and the zoom in hundredths: pan 1.5 becomes 1500,
    // zoom 2.5 becomes 250.
    r.PanInRad = word(aPosition.Pan * 1000);
    r.Tilt = word(aPosition.Tilt * 1000);
    r.Zoom = word(aPosition.Zoom * 100);
    FDomeCamera->GetFollowingAntennaIDs(r.Antennas);
    FCallBack->SendCamPosition(r);
}

void CameraController::rearmSendCamPos()
{
    const TyufServerConfig* config = Config();
    // The feed goes on only while a recording runs and the configuration still wants positions.
    // Once it is off, the next SetRecording(true) starts it again.
    tmrSendCamPos->SetEnabled(FRecording && config && config->SendPositionData() && IsPTZ());
}

bool CameraController::SendCamPosRunning() const
{
    return tmrSendCamPos->Enabled();
}

// ---- recording state -------------------------------------------------------------------------------

void CameraController::reportState(TyufCamConnection aState)
{
    ComStateChanged(aState);
}

// Derives the shown state from whether the file grows. The timer is switched by aValue alone;
// whether positions are really sent is decided at the tick.
void CameraController::SetRecording(bool aValue)
{
    FRecording = aValue;
    tmrSendCamPos->SetEnabled(aValue);
    if (aValue) {
        if (FComState != comRecording)
            reportState(comRecording);
    } else if (FComState == comRecording || FComState == comNotRecording) {
        // Only a recording state is replaced here, so a plain connection state stays as it is. A
        // timeout of 0 means the file has just stopped growing and shows as not recording; any
        // other value falls back to the connection state.
        if (FRecordingTimeout != 0)
            reportState(GetConnected() ? comConnected : comNotconnected);
        else
            reportState(comNotRecording);
    }
}

void CameraController::SetRecordingFilesize(std::int64_t aSize)
{
    // Called with the file size at each poll. After a growth the counter starts at cRecordingPolls
    // and drops by one for each unchanged size. The poll that finds it at 0 ends the recording and
    // moves it to -1; later ones only go further below 0, so the end is reported once.
    if (aSize == FRecordingFilesize) {
        if (FRecordingTimeout == 0)
            SetRecording(false);
        --FRecordingTimeout;
    } else {
        // A negative size means there is no file and ends the recording. This runs before the
        // counter is set again, so SetRecording still judges by the old one.
        SetRecording(aSize >= 0);
        FRecordingFilesize = aSize;
        FRecordingTimeout = cRecordingPolls;
    }
}

void CameraController::ResetRecordingState()
{
    FRecordingFilesize = -1;
    FRecording = false;
    tmrSendCamPos->SetEnabled(false);
    // Below 0, so that unchanged sizes after the reset never reach the point where the recording
    // is reported as ended.
    FRecordingTimeout = -1;
    reportState(GetConnected() ? comConnected : comNotconnected);
}

QString CameraController::GetRecordingFilename() const
{
    static const QString playlist = QStringLiteral(".m3u8");
    // For a playlist the stream file beside it is meant: "match.m3u8" gives "match.ts". Other
    // names are returned unchanged.
    if (FRecordingFilename.endsWith(playlist, Qt::CaseInsensitive))
        return FRecordingFilename.left(FRecordingFilename.size() - playlist.size()) + QStringLiteral(".ts");
    return FRecordingFilename;
}

// Begins a new recording: the delay and start of the previous one are cleared without a report, so
// that the next values differ and get through. The moment kept here is the base for
// RecordingJEPTimeAtTimeStamp.
void CameraController::SetRecordingInitiatedAt(std::int32_t aMS)
{
    FRecordingStartDelayInMS = 0;
    FRecordingStartAtJEPTime = 0;
    FRecordingInitiatedAt = aMS;
}

void CameraController::SetRecordingStartDelayInMS(std::int32_t aMS)
{
    if (aMS == FRecordingStartDelayInMS)
        return;
    FRecordingStartDelayInMS = aMS;
    FDiagnostics.RTSPRecordingDelay = QString::number(aMS);
    // Sends the start with the delay included and not the bare delay, so either setter gives the
    // receiver the complete value.
    if (FCallBack)
        FCallBack->CameraJEPStartSet(FCameraIndex, RecordingStartAtJEPTime());
    emit changed();
}

void CameraController::SetRecordingStartAtJEPTime(std::int32_t aValue)
{
    if (aValue == FRecordingStartAtJEPTime)
        return;
    FRecordingStartAtJEPTime = aValue;
    FDiagnostics.RecordingStarted = QLocale().toString(aValue);
    if (FCallBack)
        FCallBack->CameraJEPStartSet(FCameraIndex, RecordingStartAtJEPTime());
    emit changed();
}

std::int32_t CameraController::RecordingStartAtJEPTime() const
{
    // The start counts in tenths of a millisecond and the delay in milliseconds, hence the factor:
    // 500000 with a delay of 25 ms gives 500250.
    return FRecordingStartAtJEPTime + FRecordingStartDelayInMS * 10;
}

void CameraController::RecordingJEPTimeAtTimeStamp(std::int32_t aReplyMS, std::int32_t aReceivedMS)
{
    const TyufCameraSetting* s = Settings();
    const std::int64_t buffer = s ? s->VideoBufferInCam() : 0;
    // Takes the time between the start and the reply, and then the camera's buffer, off the
    // replied clock. Reply 5000, initiated 2000, received 2100 and buffer 300 give 4600 ms, that
    // is 46000. Calculated in 64 bits because the factor 10 could overflow 32.
    const std::int64_t start = (std::int64_t(aReplyMS) + FRecordingInitiatedAt - aReceivedMS - buffer) * 10;
    SetRecordingStartAtJEPTime(static_cast<std::int32_t>(std::clamp<std::int64_t>(start, INT32_MIN, INT32_MAX)));
}

void CameraController::SetFFMpegVersion(const QString& aVersion)
{
    FFFMpegVersion = aVersion;
    FDiagnostics.FFMpegVersion = aVersion;
    LogMessage(aVersion);
    const bool old = FFMpegMajorVersion(aVersion) <= cFFMpegOldMajorVersion;
    FDiagnostics.FFMpegVersionOld = old;
    // Emptied for a newer version, so that an earlier warning does not stay on the page.
    FDiagnostics.FFMpegVersionHint = old ? tx("You are using a very old verion of FFMPEG") : QString();
    if (old)
        LogMessage(FDiagnostics.FFMpegVersionHint);
    emit changed();
}

// ---- joystick and zoom rocker ----------------------------------------------------------------------

void CameraController::SetJoystickArea(std::int32_t aWidth, std::int32_t aHeight)
{
    // The floor of 2 keeps a collapsed area from giving a zero or negative size.
    FJoystickAreaWidth = std::max(aWidth, 2);
    FJoystickAreaHeight = std::max(aHeight, 2);
}

void CameraController::SetJoystickActive(bool aValue)
{
    FJoystickActive = aValue;
    // Taking the stick gives up the antennas being followed. Both taking and releasing it end in
    // joystick mode, whose change of mode also halts the camera.
    if (aValue && FDomeCamera)
        FDomeCamera->FollowAntennasClear();
    SetTrackMode(trkJoystick);
}

void CameraController::JoystickMove(std::int32_t aX, std::int32_t aY)
{
    if (!GetConnected() || GetTrackMode() != trkJoystick || !FJoystickActive)
        return;
    // Kept only when the move is accepted, because SendCamPosition repeats these values.
    FJoystickX = aX;
    FJoystickY = aY;
    const double w = JoystickWidth();
    const double h = JoystickHeight();
    // w and h mark the centre, where the speed is 0. With w 100, aX 0 gives -1 and aX 200 gives 1.
    FDomeCamera->PTZSpeedPerc((aX - w) / w, (aY - h) / h, 0);
}

void CameraController::JoystickZoom(std::int32_t aZ)
{
    if (!GetConnected() || GetTrackMode() != trkJoystick || !FJoystickActive)
        return;
    // The full rocker deflection cRockerMax gives speed 1, the opposite one -1.
    FDomeCamera->PTZSpeedPerc(0, 0, double(aZ) / cRockerMax);
}

void CameraController::JoystickStop(bool aForce)
{
    // Without aForce it acts only while the stick is really in use, so releasing the mouse over
    // the panel does not end the following of an antenna.
    if (!GetConnected() || !(aForce || (GetTrackMode() == trkJoystick && FJoystickActive)))
        return;
    SetJoystickActive(false);
    FDomeCamera->StopPTZ();
}

void CameraController::JoystickMouseDown(std::int32_t aX, std::int32_t aY)
{
    // Mode and active flag must both be set before JoystickMove, which ignores the position
    // otherwise.
    SetTrackMode(trkJoystick);
    SetJoystickActive(true);
    JoystickMove(aX, aY);
    emit changed();
}

void CameraController::JoystickMouseMove(std::int32_t aX, std::int32_t aY)
{
    if (!FJoystickActive)
        return;
    JoystickMove(aX, aY);
    emit changed();
}

void CameraController::JoystickMouseUp()
{
    JoystickStop(false);
    emit changed();
    if (FDomeCamera)
        FDomeCamera->GetCurrentPosition([](const TyufPTZRad&) {}); // refreshes the camera's position
}

void CameraController::JoystickMouseLeave()
{
    JoystickStop(false);
    emit changed();
}

void CameraController::RockerMouseDown(std::int32_t aPosition)
{
    // The rocker shares the active flag with the stick, so JoystickStop ends its zoom as well.
    SetTrackMode(trkJoystick);
    SetJoystickActive(true);
    FRockerPosition = aPosition;
    JoystickZoom(aPosition);
}

void CameraController::RockerMouseMove(std::int32_t aPosition)
{
    FRockerPosition = aPosition;
    if (FJoystickActive)
        JoystickZoom(aPosition);
}

void CameraController::RockerPositionChanged(std::int32_t aPosition)
{
    FRockerPosition = aPosition;
    // In joystick mode the rocker drives the zoom directly, and only while it is held. In any
    // other mode the driver moves the camera, so it just receives the manual zoom speed.
    if (GetTrackMode() == trkJoystick) {
        if (FJoystickActive)
            JoystickZoom(aPosition);
    } else if (FDomeCamera) {
        FDomeCamera->SetManualZoomSpeed(aPosition);
    }
}

void CameraController::ZoomMouseUp()
{
    // While a transponder is followed, releasing the rocker must leave the mode alone.
    if (GetTrackMode() != trkTransponder) {
        JoystickStop(false);
        if (FDomeCamera)
            FDomeCamera->AskCurrentPosition();
    }
    // Returns the rocker to the middle. The stick is no longer active after JoystickStop, so in
    // joystick mode this sends no further speed.
    if (FRockerPosition != 0)
        RockerPositionChanged(0);
    // Cleared in each mode, so that no manual zoom speed is left over for the next following.
    if (FDomeCamera)
        FDomeCamera->SetManualZoomSpeed(0);
    emit changed();
}

// ---- presets ---------------------------------------------------------------------------------------

void CameraController::VisualizePresets()
{
    const TyufCameraSetting* s = Settings();
    const std::int32_t count = s ? s->PresetCount() : 0;
    FPresets.clear();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(FPresetButtons.size()); ++i) {
        TyufPresetButtonState& button = FPresetButtons[static_cast<std::size_t>(i)];
        // Shows one button more than there are presets, as the free place for a new one: with 3
        // presets the fourth button appears as "Undefined".
        button.Visible = i <= count;
        if (i < count) {
            button.Caption = s->GetPreset(i).Description();
            FPresets << button.Caption;
        } else {
            button.Caption = tx("Undefined");
        }
    }
    emit changed();
}

void CameraController::PresetClicked(std::int32_t aTag)
{
    const TyufCameraSetting* s = Settings();
    // Tags count from 1 and presets from 0. The range check makes a click on the free button do
    // nothing.
    if (s && aTag >= 1 && aTag <= s->PresetCount())
        SetPosition(s->GetPreset(aTag - 1).PTZ());
}

bool CameraController::PresetGotoEnabled(std::int32_t aTag) const
{
    const TyufCameraSetting* s = Settings();
    // The free button carries a tag one above the count, so it can be set but not gone to.
    return s && s->PresetCount() >= aTag;
}

void CameraController::PresetSetPosition(std::int32_t aTag)
{
    // The camera answers later, possibly after this controller is gone, so the answer holds only a
    // weak pointer.
    QPointer<CameraController> self(this);
    GetPosition([self, aTag](const TyufPTZRad& p) {
        if (!self)
            return;
        if (p.TimeStampInMS == 0) {
            UserInteraction().ShowMessage(umkWarning, tx("Can't set preset. Camera does not respond"));
            return;
        }
        // Looked up when the answer arrives, because the configuration may have changed since the
        // request.
        TyufCameraSetting* s = self->Settings();
        if (!s)
            return;
        const std::int32_t count = s->PresetCount();
        // A tag beyond the last preset adds one at the end, numbered by the list and not by the
        // tag: with 3 presets the new one is number 4. Otherwise the existing preset is
        // overwritten.
        const bool append = aTag > count;
        const std::int32_t number = append ? count + 1 : aTag;
        QString name = append ? QStringLiteral("Preset %1").arg(number) : s->GetPreset(aTag - 1).Description();
        QString prompt = tx("Name of preset %d");
        prompt.replace(QLatin1String("%d"), QString::number(number));
        // The suggested name goes in and the entered one comes out in the same variable. Nothing
        // has been changed yet, so cancelling leaves the presets as they were.
        if (!UserInteraction().InputQuery(tx("Preset"), prompt, name))
            return;
        if (append) {
            s->AddPreset(name, p.Pan, p.Tilt, p.Zoom);
        } else {
            TyufCamPreset& preset = s->GetPreset(aTag - 1);
            preset.SetDescription(name);
            preset.SetPan(p.Pan);
            preset.SetTilt(p.Tilt);
            preset.SetZoom(p.Zoom);
        }
        // A failed save is only logged; the preset stays in the setting in memory and the buttons
        // show it.
        try {
            if (TyufServerConfig* config = self->Config())
                config->SaveSettings();
        } catch (const std::exception& e) {
            self->LogMessage(QStringLiteral("Set Position: %1").arg(QString::fromUtf8(e.what())));
        }
        self->VisualizePresets();
    });
}

// ---- service commands ------------------------------------------------------------------------------

void CameraController::SendAUX(TyufAUXType aType, std::int32_t aNumber)
{
    if (FDomeCamera)
        FDomeCamera->AUXCommand(aType, aNumber);
}

void CameraController::PropSpeedOn()
{
    if (FDomeCamera)
        FDomeCamera->PropSpeedOn();
}

void CameraController::PropSpeedOff()
{
    if (FDomeCamera)
        FDomeCamera->PropSpeedOff();
}

void CameraController::PropSpeedStatus()
{
    if (FDomeCamera)
        FDomeCamera->PropSpeedStatus();
}

void CameraController::FindHomePosition()
{
    if (FDomeCamera)
        FDomeCamera->FindHomePosition();
}

void CameraController::SetTime()
{
    if (FDomeCamera)
        FDomeCamera->SetTime();
}

// ---- pages and diagnostics -------------------------------------------------------------------------

void CameraController::ShowNextPage()
{
    // Switches between page 0 and the diagnostics page 1.
    FPage = (FPage + 1) % 2;
    const TyufCameraSetting* s = Settings();
    // The interval is set before the timer starts, and never below cMinLoggingMS, also when the
    // setting is missing or holds 0.
    tmrCameraLogging->SetInterval(std::max(s ? s->PositionInterval() : 0, cMinLoggingMS));
    tmrCameraLogging->SetEnabled(FPage == 1);
    // Fills the page at once instead of leaving old values until the first tick.
    if (FPage == 1)
        RefreshDiagnostics();
    emit changed();
}

bool CameraController::CameraLoggingRunning() const
{
    return tmrCameraLogging->Enabled();
}

std::int32_t CameraController::CameraLoggingInterval() const
{
    return tmrCameraLogging->Interval();
}

void CameraController::RefreshDiagnostics()
{
    if (!FDomeCamera)
        return;
    try {
        TyufCameraDiagnostics& d = FDiagnostics;
        // Reads the values the driver last stored and asks the camera nothing, so a tick adds no
        // traffic for them. If a call throws, the fields already filled stay new and the others
        // keep their old text.
        const RyufPositionRec tp = FDomeCamera->LastTPPosition();
        d.TPPositionValid = tp.Valid;
        d.TPPosX = metres(tp.XinMM);
        d.TPPosY = metres(tp.YinMM);
        d.TPPosZ = metres(tp.ZinMM);
        const TyufPTZRad cam = FDomeCamera->LastCamPosition();
        const TyufPTZRad speed = FDomeCamera->LastCamSpeed();
        const TyufPTZRad calc = FDomeCamera->LastCalcPosition();
        d.Zoom = QString::number(RoundClamped<std::int32_t>(cam.Zoom));
        d.ZoomSpeed = QString::number(RoundClamped<std::int32_t>(speed.Zoom));
        d.ZoomCalc = QString::number(RoundClamped<std::int32_t>(calc.Zoom));
        d.Pan = degrees(cam.Pan);
        d.PanSpeed = degrees(speed.Pan);
        d.PanCalc = degrees(calc.Pan);
        d.Tilt = degrees(cam.Tilt);
        d.TiltSpeed = degrees(speed.Tilt);
        d.TiltCalc = degrees(calc.Tilt);
        d.RTSPRecordingDelay = QString::number(FRecordingStartDelayInMS);
        d.RTSPPacketsMissed = QString::number(FRTPPacketsMissed);
        d.ClientID = QString::number(FDomeCamera->ClientID());
        d.LastMessage = FDomeCamera->LastMessage();
        d.LastError = FDomeCamera->GetLastError();
        d.FFMpegVersion = FFFMpegVersion;
    } catch (...) {
        // The next tick tries again.
    }
    emit changed();
}

// ---- settings window -------------------------------------------------------------------------------

TyufDomeSettingsWindowModel& CameraController::OpenSettings()
{
    // Created at the first opening and then reused. Its save callback leads to DoSettingsChanged,
    // which reloads this same model.
    if (!FDomeSettings)
        FDomeSettings = std::make_unique<TyufDomeSettingsWindowModel>(FServices.driver.config,
                                                                      [this] { DoSettingsChanged(); });
    // Writes the lines and the area in use into the setting before Initialize reads it, so the
    // window shows what is really in effect. An object that was not found leaves its stored name
    // alone.
    if (TyufCameraSetting* s = Settings()) {
        if (FAutoFollowStartLine) {
            s->SetStartLine(FAutoFollowStartLine->Name());
            s->SetStartLineDirection(FAutoFollowStartDirection);
        }
        if (FAutoFollowEndLine) {
            s->SetFinishLine(FAutoFollowEndLine->Name());
            s->SetFinishLineDirection(FAutoFollowEndDirection);
        }
        if (FAutoFollowArea)
            s->SetCamAreaName(FAutoFollowArea->Name());
    }
    FDomeSettings->Initialize(FCameraIndex, FFieldDefinition);
    emit settingsWindowRequested();
    // The controller keeps ownership, so the reference is valid only as long as the controller
    // lives.
    return *FDomeSettings;
}

} // namespace yuf
