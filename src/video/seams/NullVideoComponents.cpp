#include "video/seams/NullVideoComponents.h"

namespace yuf {

void TyufNotAvailable::used() const
{
    if (FLogged)
        return;
    // Set before logging, so a log function that re-enters finds nothing left to do.
    FLogged = true;
    if (FLog)
        FLog(QStringLiteral("%1: not available").arg(FName));
}

void TyufNullVideoServerClient::Connect(const QString& anAddress, std::int32_t aPort)
{
    FAddress = anAddress;
    FPort = aPort;
    FNote.used();
}

TyufNullCameraPanel::TyufNullCameraPanel(std::int32_t aCameraIndex, TyufComponentLog log)
    : FIndex(aCameraIndex), FNote(QStringLiteral("Camera panel %1").arg(aCameraIndex + 1), std::move(log))
{
}

} // namespace yuf
