#include "video/camera/DomeCamera.h"

#include "measurement/antennas/FollowData.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/geometry/Geometry.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/thread/Clock.h"
#include "shared/thread/ManagedTimer.h"
#include "shared/thread/TimeOutManager.h"
#include "shared/types/MathSupport.h"
#include "shared/util/DateTime.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace yuf {

namespace {

constexpr double cDeg = cPi / 180.0;
// A group wider than this (whole degrees) is followed by a window of this width at one side.
constexpr std::int32_t cMaxGroupSpreadDeg = 48;
constexpr double cHalfWindowRad = 0.41887902047863906; // 24 degrees
constexpr double cWindowRad = 0.8377580409572781;      // 48 degrees
constexpr std::int32_t cOutOfGroupLimit = 100;
constexpr std::int32_t cOutOfGroupDrop = 1000;
constexpr std::int32_t cGroupMarginMM = 5000;

// An angle difference brought into -pi .. pi by one step.
double wrap(double a)
{
    if (a > cPi)
        return a - c2Pi;
    if (a < -cPi)
        return a + c2Pi;
    return a;
}

RyufVectorRec vec(std::int64_t x, std::int64_t y, std::int64_t z)
{
    RyufVectorRec v;
    v.X = x;
    v.Y = y;
    v.Z = z;
    return v;
}

RyufPositionRec point(std::int32_t x, std::int32_t y)
{
    RyufPositionRec p;
    p.XinMM = x;
    p.YinMM = y;
    return p;
}

} // namespace

QString MaskStreamCredentials(const QString& anAddress)
{
    // "scheme://user:password@host" -> "scheme://user:***@host"
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^:/@]*):[^@]*@"));
    QString masked = anAddress;
    masked.replace(re, QStringLiteral("\\1:***@"));
    return masked;
}

TyufDomeCamera::TyufDomeCamera(IyufDomeCameraCallback* aCallback, std::int32_t aCamFollowIndex,
                               const TyufDomeCameraServices& aServices, QObject* anOwner)
    : QObject(anOwner)
    , FSettings(std::make_unique<TyufCameraSetting>())
    , FCallback(aCallback)
    , FCamFollowIndex(aCamFollowIndex)
    , FClock(aServices.clock ? aServices.clock : &systemClock())
    , FTimeOuts(aServices.timeOuts ? aServices.timeOuts : &TimeOutManager())
    , FRegistry(aServices.registry)
    , FConfig(aServices.config)
{
    FFollowAntennas = std::make_unique<TyufFollowAntennas>(FCallback ? FCallback->GetAntennaList() : nullptr,
                                                           aCamFollowIndex);
    FFollowAntennas->SetFollowOnlyOneAntenna(false);
    tmrSyncTime = std::make_unique<TjepManagedTimer>(this, [this] { onSyncTimer(); }, 1000, FTimeOuts);
    tmrCamaraControl = std::make_unique<TjepManagedTimer>(this, [this] { onPollTimer(); },
                                                          FSettings->PositionInterval(), FTimeOuts);
    tmrInitialPosition = std::make_unique<TjepManagedTimer>(this, [this] { onInitialPositionTimer(); },
                                                            cInitialPositionDelayMS, FTimeOuts);
}

TyufDomeCamera::~TyufDomeCamera()
{
    FCallback = nullptr;
    if (FPositionWaitHandle != 0)
        FTimeOuts->removeTimeOut(FPositionWaitHandle);
    FPositionAnswer = nullptr;
    tmrSyncTime.reset();
    tmrCamaraControl.reset();
    tmrInitialPosition.reset();
    FFollowAntennas.reset();
}

// ---- services ------------------------------------------------------------------------------------

TyufServerConfig& TyufDomeCamera::config() const
{
    TyufServerConfig* c = FConfig ? FConfig : ServerConfig();
    if (!c)
        throw std::logic_error("TyufDomeCamera: no server configuration");
    return *c;
}

const TyufCameraSetting& TyufDomeCamera::configuredCamera(std::int32_t aCameraIndex) const
{
    auto* cameras = dynamic_cast<TyufCamerasSettings*>(config().Cameras());
    if (!cameras)
        throw std::out_of_range("TyufDomeCamera: the configuration has no camera list");
    return cameras->GetCamera(aCameraIndex);
}

std::int32_t TyufDomeCamera::TimeOfDayMS() const
{
    return FClock->now().time().msecsSinceStartOfDay();
}

std::int32_t TyufDomeCamera::positionTime(std::int32_t aNow) const
{
    std::int64_t t = (static_cast<std::int64_t>(aNow) - FSettings->PositionOffset()) % cMsPerDay;
    if (t < 0)
        t += cMsPerDay;
    return t == 0 ? static_cast<std::int32_t>(cMsPerDay) : static_cast<std::int32_t>(t);
}

// ---- logging and state ---------------------------------------------------------------------------

void TyufDomeCamera::LogMessage(const QString& aText)
{
    FLastMessage = aText;
    if (FCallback)
        FCallback->LogMessage(aText);
}

void TyufDomeCamera::LogError(const QString& aText)
{
    FLastError = aText;
    LogMessage(QStringLiteral("Error - ") + aText);
}

void TyufDomeCamera::SetComState(TyufCamConnection aState)
{
    if (aState == FComState)
        return;
    FComState = aState;
    if (FCallback)
        FCallback->ComStateChanged(aState);
}

// ---- life cycle ----------------------------------------------------------------------------------

void TyufDomeCamera::InitializeCam(std::int32_t aCameraIndex)
{
    FHasReceivedData = false;
    FCameraIndex = aCameraIndex;
    FInitialPosition.Clear();
    FSettings->Assign(configuredCamera(aCameraIndex));
    FFollowAntennas->SetFollowOnlyOneAntenna(FSettings->FollowOnlyOneTP());
    applyFieldTransposition();
    tmrCamaraControl->SetInterval(FSettings->PositionInterval());
    updatePollTimer();
}

void TyufDomeCamera::SetField(TyufFieldSettings* aField)
{
    FField = aField;
    applyFieldTransposition();
}

void TyufDomeCamera::applyFieldTransposition()
{
    if (!FField)
        return;
    const TyufCameraSetting* configured = nullptr;
    try {
        configured = &configuredCamera(FCameraIndex);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SetField: ") + QString::fromUtf8(e.what()));
        return;
    }
    RyufPositionRec p = point(configured->PosXinMM(), configured->PosYinMM());
    p = FField->TransposePosRoaming(p);
    FSettings->SetPosXinMM(p.XinMM);
    FSettings->SetPosYinMM(p.YinMM);
    FSettings->SetPanOffset(configured->PanOffset() + FField->TransposeRotation() * 180.0 / cPi);
}

void TyufDomeCamera::SetInUse(bool aValue)
{
    if (aValue != FInUse) {
        FInUse = aValue;
        if (aValue) {
            LogMessage(QStringLiteral("Camera in use"));
            Connect();
        } else {
            LogMessage(QStringLiteral("Camera NOT in use"));
            Disconnect();
        }
    }
    updatePollTimer();
}

void TyufDomeCamera::Connect()
{
    FHasReceivedData = false;
    FLastError.clear();
    FLastMessage.clear();
    FCamPTZCur.Clear();
    FTPPTZLast = {};
    FCamSpeedLast.Clear();
    FTPPosLast.Clear();
    FFollowAntennas->Clear();
    LogMessage(QStringLiteral("TyufDomeCamera.Connect"));
    SetComState(comNotconnected);
    _DoConnect();
}

void TyufDomeCamera::Disconnect()
{
    SetComState(comNotconnected);
    _DoDisconnect();
}

void TyufDomeCamera::CameraConnected()
{
    if (FSettings->CalibrateTime())
        armSync();
    _DoPropSpeedStatus();

    const QString section = QStringLiteral("RaduZidivir_Cam") + QString::number(FCameraIndex + 1);
    const QString name = QStringLiteral("LastHomingDate");
    TRegistryHelper* registry = FRegistry ? FRegistry : gRegHelper;
    const std::int32_t last = registry ? registry->ReadInteger(section, name, 0) : 0;
    const auto today = static_cast<std::int32_t>(QDate(1899, 12, 30).daysTo(FClock->now().date()));
    if (last < today && FSettings->DailyHomingAtFirstStart()) {
        if (registry) {
            try {
                registry->WriteInteger(section, name, today);
            } catch (const std::exception& e) {
                LogError(QStringLiteral("LastHomingDate: ") + QString::fromUtf8(e.what()));
            }
        }
        FindHomePosition();
    }
}

void TyufDomeCamera::FindHomePosition()
{
    _DoFindHomePosition();
    tmrInitialPosition->SetEnabled(false);
    tmrInitialPosition->SetInterval(cInitialPositionDelayMS);
    tmrInitialPosition->SetEnabled(true);
}

void TyufDomeCamera::onInitialPositionTimer()
{
    tmrInitialPosition->SetEnabled(false);
    if (FSettings->PresetCount() > 0)
        SetPosition(FSettings->Preset(0).PTZ());
}

// ---- clock synchronisation -----------------------------------------------------------------------

void TyufDomeCamera::armSync()
{
    tmrSyncTime->SetEnabled(false);
    tmrSyncTime->SetInterval(1000 - FClock->now().time().msec());
    tmrSyncTime->SetEnabled(true);
}

void TyufDomeCamera::SetTime()
{
    if (FClock->now().time().msec() < 10) {
        tmrSyncTime->SetEnabled(false);
        _DoSetTime();
    } else {
        armSync();
    }
}

void TyufDomeCamera::onSyncTimer()
{
    // The timer may fire a little after the whole second; it then waits for the next one.
    tmrSyncTime->SetEnabled(false);
    SetTime();
}

// ---- position poll and answers -------------------------------------------------------------------

bool TyufDomeCamera::PollRunning() const
{
    return tmrCamaraControl->Enabled();
}

std::int32_t TyufDomeCamera::PollInterval() const
{
    return tmrCamaraControl->Interval();
}

void TyufDomeCamera::updatePollTimer()
{
    tmrCamaraControl->SetEnabled(FSettings->PTZCamera() && FInUse);
}

void TyufDomeCamera::onPollTimer()
{
    tmrCamaraControl->SetEnabled(false);
    const std::int32_t interval = FSettings->PositionInterval();
    tmrCamaraControl->SetInterval(FPositionAsked <= 5 ? interval : std::min(FPositionAsked, 10) * interval);
    if (FTrackMode == trkTransponder || FTrackMode == trkAuto)
        TrackCamOnSpeed();
    else if (FSettings->PTZCamera())
        _DoGetPosition();
    updatePollTimer();
}

void TyufDomeCamera::TrackCamOnSpeed()
{
    const std::int32_t n = FPositionAsked;
    if (n > 0)
        LogMessage(QStringLiteral("TyufDomeCamera.TrackCamOnSpeed: Didn't get an answer from camera within interval: ") +
                   QString::number(n));
    if (n > 10)
        _DoResetConnection();
    else if (n > 5)
        StopPTZ();
    _DoGetPosition();
    ++FPositionAsked;
}

void TyufDomeCamera::GetCurrentPosition(TyufPositionAnswer anAnswer)
{
    if (!anAnswer)
        return;
    if (FPositionAnswer) {
        anAnswer(TyufPTZRad{});
        return;
    }
    FPositionAnswer = std::move(anAnswer);
    FPositionWaitHandle = FTimeOuts->addTimeOut(
        this,
        [this](std::uint32_t, std::uint32_t) {
            FPositionWaitHandle = 0;
            finishPositionWait(false);
        },
        cPositionWaitMS);
    _DoGetPosition();
}

void TyufDomeCamera::finishPositionWait(bool anAnswered)
{
    if (!FPositionAnswer)
        return;
    if (FPositionWaitHandle != 0)
        FTimeOuts->removeTimeOut(FPositionWaitHandle);
    const TyufPositionAnswer answer = std::move(FPositionAnswer);
    FPositionAnswer = nullptr;
    answer(anAnswered ? FCamPTZCur : TyufPTZRad{});
}

void TyufDomeCamera::PositionReceived(const TyufPTZRad& anAnswer)
{
    if (!FCallback)
        return;
    FCamPTZCur = anAnswer;
    FCamPTZCur.TimeStampInMS = FCallback->GetTimeStampLastPos() + 1;
    if (!FHasReceivedData) {
        LogMessage(QStringLiteral("Camera: First position data received"));
        FHasReceivedData = true;
    }
    FPositionAsked = 0;
    finishPositionWait(true);
    if (!FCallback || (FTrackMode != trkTransponder && FTrackMode != trkAuto))
        return;

    const RyufFollowTarget target = FFollowAntennas->Count() > 1 ? CalcPanTiltZoomGroup() : CalcPanTiltZoomTP();
    std::optional<std::int64_t> delta;
    if (target.Tick && FTPPTZLast.Tick)
        delta = static_cast<std::int64_t>(static_cast<std::uint32_t>(*target.Tick - *FTPPTZLast.Tick));
    const TyufPTZRad speed =
        CalcSpeed(target.PTZ, anAnswer, FTPPTZLast.PTZ, delta, *FSettings, FManualZooming, FManualZoomSpeed);
    FCamSpeedLast = speed;
    _DoSetPTZSpeed(speed);
    FTPPTZLast = target;
    if (FCallback)
        FCallback->SendCamPosition();
}

// ---- follow targets ------------------------------------------------------------------------------

RyufFollowTarget TyufDomeCamera::CalcPanTiltZoomTP()
{
    const std::int32_t now = TimeOfDayMS();
    const std::uint32_t tick = FClock->tickCount();
    const std::int32_t t0 = positionTime(now);
    const TyufCameraSetting& s = *FSettings;

    // The followed point: the mean of the followed transponders' weighted positions.
    std::int64_t sumX = 0, sumY = 0, sumZ = 0;
    std::int32_t counted = 0;
    for (std::int32_t i = 0; i < FFollowAntennas->Count(); ++i) {
        TyufFollowAntenna& item = FFollowAntennas->Item(i);
        TyufAntennaData* data = item.Data();
        if (!data)
            continue;
        if (item.CamFollowIndex() >= 0 && item.CamFollowIndex() < data->FollowDataCount()) {
            TyufFollowData& slot = data->GetFollowData(item.CamFollowIndex());
            if (!slot.Following())
                slot.SetFollowing(true);
        }
        const RyufPositionRec p = data->Weighted(t0);
        if (p.TimeStampInMS > 0 && p.XinMM != 0 && p.YinMM != 0) {
            sumX += p.XinMM;
            sumY += p.YinMM;
            sumZ += p.ZinMM;
            ++counted;
        }
    }
    RyufPositionRec r;
    if (counted > 0) {
        r.XinMM = static_cast<std::int32_t>(sumX / counted);
        r.YinMM = static_cast<std::int32_t>(sumY / counted);
        r.ZinMM = static_cast<std::int32_t>(sumZ / counted);
        r.Valid = true;
    } else if (FTrackMode == trkAuto && FAutoFollowPossible) {
        r = FAutoFollowLastStartCrossPos;
    } else {
        r = FTPPosLast;
    }

    // Dead band: the point stays until the transponders are more than MinPosOffset metres away
    // and then trails them at that distance.
    RyufPositionRec pt;
    pt.TimeStampInMS = now;
    pt.ZinMM = r.ZinMM;
    const RyufPositionRec& prev = FTPPosLast;
    if (prev.Valid) {
        const double dx = static_cast<double>(r.XinMM) - prev.XinMM;
        const double dy = static_cast<double>(r.YinMM) - prev.YinMM;
        const double d = r.Valid ? std::hypot(dx, dy) / 1000.0 : 0.0;
        const double band = s.MinPosOffset();
        if (d > band) {
            pt.XinMM = static_cast<std::int32_t>(prev.XinMM + Round(dx * (d - band) / d));
            pt.YinMM = static_cast<std::int32_t>(prev.YinMM + Round(dy * (d - band) / d));
            pt.Valid = true;
        } else {
            pt.XinMM = prev.XinMM;
            pt.YinMM = prev.YinMM;
            pt.Valid = prev.Valid;
        }
    } else {
        pt.XinMM = r.XinMM;
        pt.YinMM = r.YinMM;
        pt.Valid = r.Valid;
    }
    FTPPosLast = pt;

    RyufFollowTarget target = FTPPTZLast;
    if (!pt.Valid)
        return target;
    const std::int64_t dx = std::int64_t{pt.XinMM} - s.PosXinMM();
    const std::int64_t dy = std::int64_t{pt.YinMM} - s.PosYinMM();
    const std::int64_t dz = std::int64_t{pt.ZinMM} - s.PosZinMM();
    const double dist = std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (dist <= 0)
        return target;

    double pan = std::acos(std::clamp(static_cast<double>(dx) / dist, -1.0, 1.0));
    if (pt.YinMM < s.PosYinMM())
        pan = c2Pi - pan;

    double tilt;
    try {
        const TyufServerConfig& cfg = config();
        const std::int64_t h = cfg.JEPTransponder3D() ? -dz : std::int64_t{s.PosZinMM()} - cfg.TransponderHeightinMM();
        tilt = AngleBetweenVectors(vec(dx, dy, h), vec(s.VertAngleX(), s.VertAngleY(), 1000));
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("CalcPanTiltZoomTP: Error - ") + QString::fromUtf8(e.what()));
        tilt = FTPPTZLast.PTZ.Tilt;
    }

    double zoom = s.MinZoomLength() / 10.0;
    const double range =
        static_cast<double>(Round((s.MaxZoomLength() - s.MinZoomLength()) / 10.0 * FZoomPercentage / 100.0));
    if (dist > s.MinZoomAtInMM()) {
        if (dist < s.MaxZoomAtInMM())
            zoom += std::floor(range * (dist - s.MinZoomAtInMM()) /
                               (static_cast<double>(s.MaxZoomAtInMM()) - s.MinZoomAtInMM()));
        else
            zoom = s.MaxZoomLength() / 10.0;
    }

    target.PTZ.TimeStampInMS = pt.TimeStampInMS;
    target.PTZ.Pan = pan;
    target.PTZ.Tilt = tilt;
    target.PTZ.Zoom = zoom;
    target.Tick = tick;
    return target;
}

RyufFollowTarget TyufDomeCamera::CalcPanTiltZoomGroup()
{
    const std::int32_t now = TimeOfDayMS();
    const std::uint32_t tick = FClock->tickCount();
    const std::int32_t t0 = positionTime(now);
    const TyufCameraSetting& s = *FSettings;
    const RyufPositionRec cam = point(s.PosXinMM(), s.PosYinMM());
    const RyufVectorRec axis = vec(s.VertAngleX(), s.VertAngleY(), 1000);

    RyufFollowTarget target;
    target.PTZ.Clear();
    if (FFollowAntennas->Count() == 0)
        return FTPPTZLast;

    double minPan = 0, maxPan = 0, minTilt = 0, maxTilt = 0;
    TyufFollowAntenna *minPanTP = nullptr, *maxPanTP = nullptr, *minTiltTP = nullptr, *maxTiltTP = nullptr;
    std::int32_t counted = 0;
    bool useNegative = false;
    std::int64_t sumX = 0, sumY = 0, sumZ = 0;
    bool extremesKnown = false;

    // A direction from the camera, on the side of 0 the group lies on.
    const auto sided = [&](double a) { return useNegative && a > cPi ? a - c2Pi : a; };
    const auto lastMean = [](TyufFollowAntenna* item) {
        return item && item->Data() ? item->Data()->LastResult() : RyufPositionRec{};
    };

    try {
        const std::int32_t transponderHeight = config().TransponderHeightinMM();
        const std::int64_t groundHeight = std::int64_t{s.PosZinMM()} - transponderHeight;
        for (std::int32_t i = FFollowAntennas->Count() - 1; i >= 0; --i) {
            TyufFollowAntenna& item = FFollowAntennas->Item(i);
            TyufAntennaData* data = item.Data();
            if (!data)
                continue;
            const RyufPositionRec pos = data->Linear(t0, 999);
            if (!data->LastValide())
                continue;
            if (item.OutOfGroupCount() >= cOutOfGroupLimit)
                continue;
            if (FOutOfGroupCount == 0)
                item.SetOutOfGroupCount(0);
            sumX += pos.XinMM;
            sumY += pos.YinMM;
            sumZ += pos.ZinMM;

            double a = AngleOfLineBetweenPoints(cam, pos);
            if (a >= 0) {
                if (counted == 0)
                    useNegative = a < cPiHalf || a > c3PiHalf;
                a = sided(a);
                if (counted == 0) {
                    minPan = maxPan = a;
                    minPanTP = maxPanTP = &item;
                } else if (a < minPan) {
                    minPanTP = &item;
                    minPan = a;
                } else if (a > maxPan) {
                    maxPanTP = &item;
                    maxPan = a;
                }
            } else if (data->InvalideCount() > 100) {
                FFollowAntennas->Delete(i); // stands on the camera's ground point and is lost
                continue;
            }

            const double t = AngleBetweenVectors(
                vec(std::int64_t{pos.XinMM} - s.PosXinMM(), std::int64_t{pos.YinMM} - s.PosYinMM(), groundHeight),
                axis);
            if (counted == 0) {
                minTilt = maxTilt = t;
                minTiltTP = maxTiltTP = &item;
            } else if (t < minTilt) {
                minTiltTP = &item;
                minTilt = t;
            } else if (t > maxTilt) {
                maxTiltTP = &item;
                maxTilt = t;
            }
            ++counted;
        }

        if (counted == 0)
            return FTPPTZLast;
        if (counted > 1) {
            sumX /= counted;
            sumY /= counted;
            sumZ /= counted;
        }
        const RyufPositionRec centre = point(static_cast<std::int32_t>(sumX), static_cast<std::int32_t>(sumY));

        extremesKnown = minPanTP && maxPanTP && minTiltTP && maxTiltTP;
        if (extremesKnown) {
            // Tilt: from the ground below the nearest athlete to 2 m above the farthest.
            const RyufPositionRec nearest = lastMean(minTiltTP), farthest = lastMean(maxTiltTP);
            const double tiltLow = AngleBetweenVectors(
                vec(std::int64_t{nearest.XinMM} - s.PosXinMM(), std::int64_t{nearest.YinMM} - s.PosYinMM(),
                    s.PosZinMM()),
                axis);
            const double tiltHigh = AngleBetweenVectors(
                vec(std::int64_t{farthest.XinMM} - s.PosXinMM(), std::int64_t{farthest.YinMM} - s.PosYinMM(),
                    std::int64_t{s.PosZinMM()} - 2000),
                axis);
            target.PTZ.Tilt = (tiltLow + tiltHigh) / 2;
            const double tiltSpan = (tiltHigh - tiltLow) * 4 / 3;

            // Pan and view angle: the outermost athletes with a margin on either side.
            double pan = (minPan + maxPan) / 2;
            if (pan < 0)
                pan += c2Pi;
            else if (pan > c2Pi)
                pan -= c2Pi;
            target.PTZ.Pan = pan;
            const RyufPositionRec left = PosAtDistanceFromPoint2(cam, lastMean(minPanTP), cGroupMarginMM, true);
            const RyufPositionRec right = PosAtDistanceFromPoint2(cam, lastMean(maxPanTP), cGroupMarginMM, false);
            double zoomAngle = AngleBetweenVectors(
                vec(std::int64_t{left.XinMM} - s.PosXinMM(), std::int64_t{left.YinMM} - s.PosYinMM(), groundHeight),
                vec(std::int64_t{right.XinMM} - s.PosXinMM(), std::int64_t{right.YinMM} - s.PosYinMM(), groundHeight));
            if (tiltSpan > zoomAngle)
                zoomAngle = tiltSpan;

            // Width: a group wider than the window is followed at one side, pushing out the
            // athlete at the other.
            const auto spread = Round((maxPan - minPan) * 180 / cPi);
            if (spread <= cMaxGroupSpreadDeg) {
                FOutOfGroupCount = 0;
                minPan = sided(AngleOfLineBetweenPoints(cam, left));
                maxPan = sided(AngleOfLineBetweenPoints(cam, right));
            } else {
                const double g = sided(AngleOfLineBetweenPoints(cam, centre));
                const double ref = std::abs(g - (minPan + maxPan) / 2) < 0.01 ? FTPPTZLast.PTZ.Pan : g;
                if (ref - minPan > maxPan - ref) {
                    pan = maxPan - cHalfWindowRad;
                    minPanTP->IncOutOfGroupCount();
                    minPan = maxPan - cWindowRad;
                    if (minPan < 0)
                        minPan += c2Pi;
                } else {
                    pan = minPan + cHalfWindowRad;
                    maxPanTP->IncOutOfGroupCount();
                    maxPan = minPan + cWindowRad;
                    if (maxPan > c2Pi)
                        maxPan -= c2Pi;
                }
                ++FOutOfGroupCount;
                target.PTZ.Pan = pan;
            }
            target.PTZ.Zoom = _DoViewAngleToZoom(zoomAngle);
        }
        target.PTZ.TimeStampInMS = now;
        target.Tick = tick;

        // Athletes pushed out come back once they stand inside the window again, and are dropped
        // from the list when they stay outside.
        for (std::int32_t i = FFollowAntennas->Count() - 1; i >= 0; --i) {
            TyufFollowAntenna& item = FFollowAntennas->Item(i);
            if (item.OutOfGroupCount() < cOutOfGroupLimit)
                continue;
            const double a = sided(AngleOfLineBetweenPoints(cam, lastMean(&item)));
            if (minPan < a && a < maxPan)
                item.SetOutOfGroupCount(0);
            else if (item.OutOfGroupCount() > cOutOfGroupDrop)
                FFollowAntennas->Delete(i);
            else
                item.IncOutOfGroupCount();
        }
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("CalcPanTiltZoomGroup: Error - ") + QString::fromUtf8(e.what()));
    }
    // Without a usable entry or without all four extremes the camera keeps its previous target
    // rather than turning to pan, tilt and zoom 0.
    if (!extremesKnown)
        return FTPPTZLast;
    return target;
}

TyufPTZRad TyufDomeCamera::CalcSpeed(const TyufPTZRad& aTarget, const TyufPTZRad& aCamera,
                                     const TyufPTZRad& aPrevious, std::optional<std::int64_t> aDeltaMS,
                                     const TyufCameraSetting& aSettings, bool aManualZooming,
                                     std::int32_t aManualZoomSpeed)
{
    double dT = aSettings.PositionInterval();
    double ffPan = 0, ffTilt = 0, ffZoom = 0;
    if (aDeltaMS && *aDeltaMS >= 1) {
        dT = std::max<double>(static_cast<double>(*aDeltaMS), aSettings.PositionInterval());
        ffPan = wrap(aPrevious.Pan - aTarget.Pan) * aSettings.PanTPSpeedFactor();
        ffTilt = wrap(aPrevious.Tilt - aTarget.Tilt) * aSettings.TiltTPSpeedFactor();
        ffZoom = (aPrevious.Zoom - aTarget.Zoom) * aSettings.ZoomTPSpeedFactor();
    }
    const double seconds = std::max(dT, 1.0) / 1000.0; // a position interval of 0 counts as 1 ms
    TyufPTZRad speed;
    speed.TimeStampInMS = aTarget.TimeStampInMS;
    speed.Pan = (ffPan + wrap(aCamera.Pan - aTarget.Pan) * aSettings.PanCamSpeedFactor()) / seconds;
    speed.Tilt = (ffTilt + wrap(aCamera.Tilt - aTarget.Tilt) * aSettings.TiltCamSpeedFactor()) / seconds;
    speed.Zoom = aManualZooming ? aManualZoomSpeed
                                : (aCamera.Zoom - aTarget.Zoom) * aSettings.ZoomCamSpeedFactor() + ffZoom;
    return speed;
}

// ---- track mode and follow list ------------------------------------------------------------------

void TyufDomeCamera::SetTrackMode(TyufTrackingMode aMode)
{
    if (aMode == FTrackMode)
        return;
    FTrackMode = aMode;
    if (FCallback)
        FCallback->SetTrackMode(aMode);
    TyufArrayOfWord ids;
    FFollowAntennas->GetFollowingAntennaIDs(ids);
    FFollowAntennas->SetFollowingAntennaIDs(ids); // marks the follow slots again
    tmrCamaraControl->SetInterval(FFollowAntennas->Count() == 0 ? cEmptyListPollMS : FSettings->PositionInterval());
}

void TyufDomeCamera::adjustModeToFollowList()
{
    if (FTrackMode != trkAuto)
        SetTrackMode(FFollowAntennas->Count() > 0 ? trkTransponder : trkJoystick);
}

void TyufDomeCamera::FollowAntennaAdd(std::uint16_t anAntennaID)
{
    FFollowAntennas->Add(anAntennaID);
    adjustModeToFollowList();
}

void TyufDomeCamera::FollowAntennaDelete(std::uint16_t anAntennaID)
{
    FFollowAntennas->DeleteByAntenna(anAntennaID);
    adjustModeToFollowList();
}

void TyufDomeCamera::FollowAntennasClear()
{
    FFollowAntennas->Clear();
    adjustModeToFollowList();
}

void TyufDomeCamera::SetFollowAntennasIDs(const TyufArrayOfWord& anIDs)
{
    FFollowAntennas->SetFollowingAntennaIDs(anIDs);
    adjustModeToFollowList();
}

std::int32_t TyufDomeCamera::GetFollowingAntennaIDs(TyufArrayOfWord& anIDs) const
{
    return FFollowAntennas->GetFollowingAntennaIDs(anIDs);
}

void TyufDomeCamera::SetAutoFollowLastStartCrossPos(std::int32_t aXinMM, std::int32_t aYinMM, std::int32_t aZinMM)
{
    FAutoFollowLastStartCrossPos.Clear();
    FAutoFollowLastStartCrossPos.XinMM = aXinMM;
    FAutoFollowLastStartCrossPos.YinMM = aYinMM;
    FAutoFollowLastStartCrossPos.ZinMM = aZinMM;
    FAutoFollowLastStartCrossPos.Valid = true;
    FAutoFollowPossible = true;
}

} // namespace yuf
