#pragma once
// A network power switch outlet as the main window switches it when a pitch is selected: the
// switch's address, outlet and log-in come from its configuration; each switch is one blocking
// request, so callers run it off the main thread.

#include <QString>

#include <cstdint>

namespace yuf {

enum TyufSwitchResult : std::uint8_t { swrUnknown = 0, swrPowerOn, swrPowerOff, swrFailed };

class IyufPowerSwitch {
public:
    virtual ~IyufPowerSwitch() = default;
    // The outlet's state after the request; raises when the switch cannot be asked.
    virtual TyufSwitchResult SwitchOn() = 0;
    virtual TyufSwitchResult SwitchOff() = 0;
};

} // namespace yuf
