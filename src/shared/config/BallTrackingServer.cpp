/*
 * Stores the settings of ball-tracking servers and power-switch outlets through setters that share
 * one compare-then-assign helper, so a setter raises the modified flag only on a real change.
 * Nothing here lowers the flag; that is left to SetModified. Assign goes through the same setters
 * and therefore follows the same rule.
 */
#include "shared/config/BallTrackingServer.h"

namespace yuf {

namespace {
// The flag comes in by reference and is only ever set to true, so writing an equal value keeps a
// mark left by an earlier change.
template <class T>
void setIfDifferent(T& field, const T& value, bool& modified)
{
    if (field != value) {
        field = value;
        modified = true;
    }
}
} // namespace

void TyufBallTrackingServer::SetID(std::int32_t v) { setIfDifferent(FID, v, FModified); }
void TyufBallTrackingServer::SetDescription(const QString& v) { setIfDifferent(FDescription, v, FModified); }
void TyufBallTrackingServer::SetIPAddress(const QString& v) { setIfDifferent(FIPAddress, v, FModified); }
void TyufBallTrackingServer::SetPortNr(std::int32_t v) { setIfDifferent(FPortNr, v, FModified); }
void TyufBallTrackingServer::SetRecordBallData(bool v) { setIfDifferent(FRecordBallData, v, FModified); }
void TyufBallTrackingServer::SetLPPLocation(const QString& v) { setIfDifferent(FLPPLocation, v, FModified); }
void TyufBallTrackingServer::SetLPPUsername(const QString& v) { setIfDifferent(FLPPUsername, v, FModified); }
void TyufBallTrackingServer::SetLPPPassword(const QString& v) { setIfDifferent(FLPPPassword, v, FModified); }

void TyufEPCConfig::SetDeviceName(const QString& v) { setIfDifferent(FDeviceName, v, FModified); }
void TyufEPCConfig::SetIPAddress(const QString& v) { setIfDifferent(FIPAddress, v, FModified); }
void TyufEPCConfig::SetPortNumber(std::int32_t v) { setIfDifferent(FPortNumber, v, FModified); }
void TyufEPCConfig::SetAdminPassword(const QString& v) { setIfDifferent(FAdminPassword, v, FModified); }
void TyufEPCConfig::SetUserPassword(const QString& v) { setIfDifferent(FUserPassword, v, FModified); }
void TyufEPCConfig::SetUseOVhtml(bool v) { setIfDifferent(FUseOVhtml, v, FModified); }
void TyufEPCConfig::SetUserName(const QString& v) { setIfDifferent(FUserName, v, FModified); }

bool TyufEPCConfig::Assign(const TyufEPCConfig& source)
{
    SetDeviceName(source.DeviceName());
    SetIPAddress(source.IPAddress());
    SetPortNumber(source.PortNumber());
    SetAdminPassword(source.AdminPassword());
    SetUserPassword(source.UserPassword());
    SetUserName(source.UserName());
    SetUseOVhtml(source.UseOVhtml());
    // The flag is not reset before copying, so true can also stem from a change made before the
    // call.
    return FModified;
}

} // namespace yuf
