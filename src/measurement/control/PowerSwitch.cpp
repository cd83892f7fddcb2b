/*
 * Fills the client with one outlet's address, number, log-in and page option, so that later
 * switching does not read the setting.
 */
#include "measurement/control/PowerSwitch.h"

#include "shared/config/BallTrackingServer.h"

namespace yuf {

TyufExpertPowerSwitch::TyufExpertPowerSwitch(const TyufEPCConfig& setting)
{
    FClient.SetHostname(setting.IPAddress());
    FClient.SetPortNumber(setting.PortNumber());
    FClient.SetUserName(setting.UserName());
    FClient.SetPassword(setting.UserPassword());
    FClient.SetUseOVhtml(setting.UseOVhtml());
}

} // namespace yuf
