#pragma once
// A network power switch outlet as the main window switches it when a pitch is selected: the
// switch's address, outlet and log-in come from its configuration; each switch is one blocking
// request, so callers run it off the main thread.
//
//   std::unique_ptr<IyufPowerSwitch> outlet = std::make_unique<TyufExpertPowerSwitch>(setting);
//   if (outlet->SwitchOn() != swrPowerOn) report(...);

#include "measurement/power/ExpertPowerControl.h"

namespace yuf {

class TyufEPCConfig;

class IyufPowerSwitch {
public:
    virtual ~IyufPowerSwitch() = default;
    // The outlet's state after the request (swrPowerOn, swrPowerOff) or why it is not known; may
    // raise when the switch cannot be asked.
    virtual TyufSwitchResult SwitchOn() = 0;
    virtual TyufSwitchResult SwitchOff() = 0;
};

// One configured outlet through the switch's web pages (TyufExpertPowerControl). The setting's
// values are copied at creation, so the switch may be used on another thread while the
// configuration changes. Nothing raises: a switch that refuses or does not answer gives a result
// other than the state asked for.
class TyufExpertPowerSwitch final : public IyufPowerSwitch {
public:
    explicit TyufExpertPowerSwitch(const TyufEPCConfig& setting);

    TyufSwitchResult SwitchOn() override { return FClient.SwitchOn(); }
    TyufSwitchResult SwitchOff() override { return FClient.SwitchOff(); }

    const TyufExpertPowerControl& Client() const { return FClient; }

private:
    TyufExpertPowerControl FClient;
};

} // namespace yuf
