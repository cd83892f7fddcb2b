#pragma once
// What a driver reports for the state of its connection to the measurement system.

#include "shared/net/JepConnections.h"
#include "shared/types/Enums.h"

namespace yuf {

// The start-up step of a socket state: connected and the other open states are running, a
// connect under way (host look-up included) is initializing, a closed socket is none and an
// invalid one disconnected.
TyufStartupSequence StartupStepOfSocketState(TSocketState state);

} // namespace yuf
