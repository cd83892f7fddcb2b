#include "video/camera/CameraNet.h"

#include "shared/camera/CameraSettings.h"
#include "shared/system/NetUtils.h"

#include "shared/thread/PoolTask.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace yuf {

bool ProbeCameraReachable(const QString& anAddress, std::uint16_t aTcpPort, int aTimeoutMS)
{
    const TyufPingResult ping = PingHost(anAddress, aTimeoutMS, false);
    if (ping != TyufPingResult::CannotPing)
        return ping == TyufPingResult::Reply;
    QTcpSocket socket;
    socket.connectToHost(anAddress, aTcpPort);
    const bool up = socket.waitForConnected(aTimeoutMS);
    socket.abort();
    return up;
}

QString StreamUserInfo(const TyufCameraSetting& aSettings)
{
    if (aSettings.RTSPUsername().isEmpty())
        return {};
    QString a = aSettings.RTSPUsername();
    if (!aSettings.RTSPPassword().isEmpty())
        a += QLatin1Char(':') + aSettings.RTSPPassword();
    return a + QLatin1Char('@');
}

TyufDriverLink::TyufDriverLink() : FState(std::make_shared<State>()) {}

TyufDriverLink::~TyufDriverLink()
{
    FState->Alive = false;
}

TyufDriverLink::Post TyufDriverLink::Poster() const
{
    return [state = FState](std::function<void()> aCall) {
        postQueuedCall(QCoreApplication::instance(), [state, aCall = std::move(aCall)] {
            if (state->Alive)
                aCall();
        });
    };
}

} // namespace yuf
