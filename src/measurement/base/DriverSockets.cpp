#include "measurement/base/DriverSockets.h"

namespace yuf {

TyufStartupSequence StartupStepOfSocketState(TSocketState state)
{
    switch (state) {
    case wsInvalidState:
        return startDisconnected;
    case wsDnsLookup: // every connect passes through it here, numeric addresses too
    case wsConnecting:
        return startSendInitialize;
    case wsOpened:
    case wsBound:
    case wsSocksConnected:
    case wsConnected:
    case wsAccepting:
    case wsListening:
        return startRunning;
    case wsClosed:
        break;
    }
    return startNone;
}

} // namespace yuf
