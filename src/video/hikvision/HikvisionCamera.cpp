/*
 * Turns the camera hooks into HTTP requests and turns their answers into camera state. A hook
 * calls DoGet or DoPut, request() runs the transfer on a pool task, and finished() judges the
 * answer back on the owner's side before handing it to the hook's callback. FGeneration ties each
 * request to the connection it was sent under, and FUnauthorized blocks further traffic until
 * _DoConnect clears it. Speed commands pass through sendSpeed(), which keeps one under way and one
 * waiting.
 */
#include "video/hikvision/HikvisionCamera.h"

#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/http/HttpClient.h"
#include "shared/thread/Clock.h"
#include "shared/thread/PoolTask.h"
#include "video/camera/CameraNet.h"

namespace yuf {

TyufHikvisionIPCamera::TyufHikvisionIPCamera(IyufDomeCameraCallback* aCallback, std::int32_t aCamFollowIndex,
                                             const TyufDomeCameraServices& aServices, QObject* anOwner)
    : TyufDomeCamera(aCallback, aCamFollowIndex, aServices, anOwner)
{
}

TyufHikvisionIPCamera::~TyufHikvisionIPCamera()
{
    // FClosing must be set before the stop: it makes sendSpeed() send at once instead of parking
    // the stop behind a running command, whose answer would come too late to release it.
    FClosing = true;
    StopPTZ();
}

void TyufHikvisionIPCamera::InitializeCam(std::int32_t aCameraIndex)
{
    TyufDomeCamera::InitializeCam(aCameraIndex);
    FURLVBasic = Settings().IPAddress();
}

QString TyufHikvisionIPCamera::_DoGetRTSPString(std::int32_t aStreamIndex, std::int32_t) const
{
    return HikStreamAddress(Settings(), config().GameonHost(), aStreamIndex);
}

// ---- connection ----------------------------------------------------------------------------------

void TyufHikvisionIPCamera::_DoConnect()
{
    // Everything known about the old connection is dropped before the probe starts, and the
    // address is read again so that a changed setting takes effect. Clearing FUnauthorized lets
    // requests out again.
    FConnected_ = false;
    SetComState(comNotconnected);
    FURLVBasic = Settings().IPAddress();
    SetLastError({});
    FUnauthorized = false;
    // With two connects in quick succession, generations 1 and 2, the probe of 1 may end last; its
    // result then no longer matches FGeneration and is ignored.
    const std::uint32_t generation = ++FGeneration;
    const QString address = FURLVBasic;
    const std::uint16_t port = FCameraPort;
    ++FRunning;
    startPoolTask(nullptr, [this, address, port, generation, timeout = FProbeTimeoutMS, post = FLink.Poster()] {
        const bool up = ProbeCameraReachable(address, port, timeout);
        post([this, up, generation] {
            // Counted down before the generation check, so a superseded probe also leaves FRunning
            // balanced.
            --FRunning;
            if (generation == FGeneration)
                setConnected(up);
        });
    });
}

void TyufHikvisionIPCamera::setConnected(bool aValue)
{
    FConnected_ = aValue;
    if (aValue) {
        SetComState(comConnected);
        readConfiguration();
    } else {
        SetComState(comNotconnected);
    }
}

// The second GET starts from the callback of the first, so the two run one after the other, and
// the second follows even when the first failed. A value that is missing from an answer keeps its
// previous setting. FConfigReads counts the finished round whether or not it brought anything.
void TyufHikvisionIPCamera::readConfiguration()
{
    DoGet(cHikPathProportionalPanState, [this](bool anOK, const QByteArray& anAnswer) {
        RyufHikConfig c;
        if (anOK)
            HikParseProportionalPan(anAnswer, c);
        if (c.ProportionalPan)
            FUseProportionalPANSpeed = *c.ProportionalPan;
        DoGet(cHikPathPTZChannel, [this](bool anOK2, const QByteArray& anAnswer2) {
            RyufHikConfig c2;
            if (anOK2)
                HikParsePTZChannel(anAnswer2, c2);
            if (c2.KeyboardSpeed)
                FKeyboardControlSpeed = *c2.KeyboardSpeed;
            if (c2.ManualSpeed)
                FManualControlSpeed = *c2.ManualSpeed;
            ++FConfigReads;
        });
    });
}

// ---- requests ------------------------------------------------------------------------------------

void TyufHikvisionIPCamera::DoGet(const QByteArray& aPath, Done aDone)
{
    request("GET", aPath, {}, std::move(aDone));
}

void TyufHikvisionIPCamera::DoPut(const QByteArray& aPath, const QByteArray& aBody, Done aDone)
{
    request("PUT", aPath, aBody, std::move(aDone));
}

void TyufHikvisionIPCamera::request(const QByteArray& aMethod, const QByteArray& aPath, const QByteArray& aBody,
                                    Done aDone)
{
    // Here the callback runs before request() returns. Callers must therefore set their running
    // flags before they call, or the flag would be set after the callback had cleared it and stay
    // set.
    if (FUnauthorized) {
        if (aDone)
            aDone(false, {});
        return;
    }
    TyufHttpRequest r;
    r.Method = aMethod;
    // Port 80 is left out of the URL as the HTTP default; port 8080 puts ":8080" behind the
    // address.
    r.URL = QStringLiteral("http://") + FURLVBasic +
            (FCameraPort == 80 ? QString() : QLatin1Char(':') + QString::number(FCameraPort)) + QLatin1Char('/') +
            QString::fromLatin1(aPath);
    r.Body = aBody;
    // A PUT sends its body even when that is empty, as for the reboot.
    r.SendBody = aMethod == "PUT";
    if (r.SendBody)
        r.Headers = {{"Content-Type", "application/xml"}};
    r.User = Settings().RTSPUsername();
    r.Password = Settings().RTSPPassword();
    r.ConnectTimeoutMS = FConnectTimeoutMS;
    r.TimeoutMS = FRequestTimeoutMS;
    r.MaxResponseBytes = 1024 * 1024;
    // Taken when the request is sent, not when it is answered, so that finished() can recognise a
    // connect made in between.
    const std::uint32_t generation = FGeneration;
    ++FRunning;
    startPoolTask(nullptr, [this, r, aMethod, aPath, generation, post = FLink.Poster(),
                            aDone = std::move(aDone)]() mutable {
        TyufHttpResponse answer = HttpPerform(r);
        post([this, aMethod, aPath, generation, answer = std::move(answer),
                              aDone = std::move(aDone)] { finished(aMethod, aPath, generation, answer, aDone); });
    });
}

// Judges one answer. The stale case comes first, so that a late refusal from an earlier connection
// cannot block the new one. The refusal text is looked for before the status, whatever status it
// came with. A failed GET sets the last error and a good one clears it; a failed PUT is only
// logged, so it does not disturb what the polling reports.
void TyufHikvisionIPCamera::finished(const QByteArray& aMethod, const QByteArray& aPath, std::uint32_t aGeneration,
                                     const TyufHttpResponse& aResponse, const Done& aDone)
{
    --FRunning;
    const bool get = aMethod == "GET";
    const QString prefix = get ? QStringLiteral("DoGet: ") : QStringLiteral("DoPut: ");
    bool ok = false;
    if (aGeneration != FGeneration) {
        // An answer of an earlier connection: it changes nothing.
    } else if (aResponse.Completed && aResponse.Body.contains(cHikUnauthorized)) {
        FUnauthorized = true;
        SetLastError(prefix + QLatin1String(cHikUnauthorized));
    } else if (!aResponse.Completed || !aResponse.Ok()) {
        const QString why = aResponse.Completed
                                ? QStringLiteral("HTTP ") + QString::number(aResponse.Status) + QLatin1Char(' ') +
                                      QString::fromLatin1(aResponse.Reason)
                                : aResponse.Error;
        const QString error = prefix + QString::fromLatin1(aPath) + QStringLiteral(" - Error: ") + why.trimmed();
        if (get)
            SetLastError(error);
        else
            LogError(error);
    } else {
        ok = true;
        if (get)
            SetLastError({});
    }
    // Called in every case, stale and failed answers included, because the callbacks release
    // FPositionRunning and FSpeedRunning; a skipped call would block polling or speed commands for
    // good.
    if (aDone)
        aDone(ok, aResponse.Body);
}

// ---- hooks ---------------------------------------------------------------------------------------

void TyufHikvisionIPCamera::_DoGetPosition()
{
    if (FPositionRunning)
        return;
    FPositionRunning = true;
    DoGet(cHikPathStatus, [this](bool anOK, const QByteArray& anAnswer) {
        FPositionRunning = false;
        if (!anOK)
            return;
        const RyufHikPosition p = HikParsePosition(anAnswer);
        // The zoom is stored before the position is passed on, so that a speed command issued
        // while the position is handled is already scaled with it.
        FCurrentZoom = p.Zoom;
        PositionReceived(HikPositionToPTZ(p, Settings()));
    });
}

void TyufHikvisionIPCamera::_DoSetPosition(const TyufPTZRad& aPosition)
{
    DoPut(cHikPathAbsolute, HikAbsoluteBody(HikPTZToPosition(aPosition, Settings())));
}

RyufHikSpeedState TyufHikvisionIPCamera::speedState() const
{
    return {FCurrentZoom, FUseProportionalPANSpeed, FManualControlSpeed, FKeyboardControlSpeed};
}

void TyufHikvisionIPCamera::_DoSetPTZSpeed(const TyufPTZRad& aSpeed)
{
    // The steps are computed now, with the current zoom; a command that has to wait is later sent
    // with these steps unchanged.
    if (FConnected_)
        sendSpeed(HikSpeedBody(aSpeed, speedState()));
}

void TyufHikvisionIPCamera::_DoSetPTZSpeedPerc(double aPan, double aTilt, double aZoom)
{
    sendSpeed(HikSpeedPercBody(aPan, aTilt, aZoom));
}

// With A under way, B is stored as waiting and C then overwrites B; when A is answered C goes out
// and B is never sent. The camera thus gets the latest speed and no backlog builds up.
void TyufHikvisionIPCamera::sendSpeed(const QByteArray& aBody)
{
    if (FClosing) {
        DoPut(cHikPathContinuous, aBody);
        return;
    }
    if (FSpeedRunning) {
        FSpeedWaiting = aBody;
        return;
    }
    FSpeedRunning = true;
    // The outcome is ignored: a failed command must free the place for the next one too.
    DoPut(cHikPathContinuous, aBody, [this](bool, const QByteArray&) {
        FSpeedRunning = false;
        if (FSpeedWaiting) {
            // The waiting body is taken out before it is sent. After refused credentials the
            // callback runs inside DoPut, and a slot still filled would make the two call each
            // other without end.
            const QByteArray next = *FSpeedWaiting;
            FSpeedWaiting.reset();
            sendSpeed(next);
        }
    });
}

void TyufHikvisionIPCamera::_DoFindHomePosition()
{
    // With FChannelID at "1" this yields the same path as cHikPathHoming.
    DoGet(QByteArray("PTZCtrl/channels/") + FChannelID.toLatin1() + "/homeposition/goto");
}

void TyufHikvisionIPCamera::_DoPropSpeedOn()
{
    DoPut(cHikPathProportionalPan, HikProportionalPanBody(true));
}

void TyufHikvisionIPCamera::_DoPropSpeedOff()
{
    DoPut(cHikPathProportionalPan, HikProportionalPanBody(false));
}

void TyufHikvisionIPCamera::_DoReboot()
{
    DoPut(cHikPathReboot, {});
}

void TyufHikvisionIPCamera::_DoSetTime()
{
    DoPut(cHikPathLocalTime, HikTimeBody(clock().now()));
}

} // namespace yuf
