#pragma once
// Shared vocabulary the field definition builds on.

#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/MathSupport.h"
#include "shared/types/Records.h"
