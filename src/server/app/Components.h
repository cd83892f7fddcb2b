#pragma once
// The run-time components of this program, one creator each (see ServerComponents.h).

#include "server/controller/ServerComponents.h"

namespace yuf {

TyufServerComponents DefaultServerComponents();

} // namespace yuf
