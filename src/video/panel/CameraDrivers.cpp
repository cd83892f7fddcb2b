/*
 * Picks the driver class for a camera type: a type test names the three makes, and the factory
 * builds the matching driver and hands its ownership to the caller.
 */
#include "video/panel/CameraDrivers.h"

#include "video/bosch/BoschIPCamera.h"
#include "video/hikvision/HikvisionCamera.h"
#include "video/pixellot/PixellotCamera.h"

namespace yuf {

bool IsDrivenCameraType(TyufCameraType aType)
{
    return aType == ctBoschIP || aType == ctHikvision || aType == ctPixellot;
}

std::unique_ptr<TyufDomeCamera> CreateDomeCamera(TyufCameraType aType, IyufDomeCameraCallback* anOwner,
                                                 std::int32_t aCamFollowIndex,
                                                 const TyufDomeCameraServices& aServices)
{
    switch (aType) {
    case ctHikvision:
        return std::make_unique<TyufHikvisionIPCamera>(anOwner, aCamFollowIndex, aServices);
    case ctPixellot:
        return std::make_unique<TyufPixellotCamera>(anOwner, aCamFollowIndex, aServices);
    // Shares the default branch, so a type without a case of its own still yields a driver.
    case ctBoschIP:
    default:
        return std::make_unique<TyufBoschIPCamera>(anOwner, aCamFollowIndex, aServices);
    }
}

} // namespace yuf
