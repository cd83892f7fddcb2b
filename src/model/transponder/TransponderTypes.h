#pragma once
// Small types of the transponder store.

#include "shared/types/EnumSupport.h"

#include <cstdint>

namespace yuf {

// What a transponder is worn by or fixed in (stored as one byte).
enum TyufTransponderRole : std::uint8_t {
    roleAthlete = 0,
    roleBall = 1,
    roleReferee = 2,
    rolePlayerHome = 3,
    rolePlayerVisitor = 4,
    rolePlayerTrackingObject = 5 // a tracked object
};
YUF_ENUM_RANGE(TyufTransponderRole, roleAthlete, rolePlayerTrackingObject);

} // namespace yuf
