#pragma once
// The one place where a camera's make chooses its driver.
//
//   auto driver = CreateDomeCamera(setting.CameraType(), &panel, followIndex, services);

#include "video/camera/DomeCamera.h"

#include <functional>
#include <memory>

namespace yuf {

// Makes the driver of a camera type for its owner (the panel) and its follow index.
using TyufDomeCameraFactory = std::function<std::unique_ptr<TyufDomeCamera>(
    TyufCameraType aType, IyufDomeCameraCallback* anOwner, std::int32_t aCamFollowIndex,
    const TyufDomeCameraServices& aServices)>;

// Whether the type names a make the panel drives (ctBoschIP, ctHikvision, ctPixellot); the panel
// records any other type as ctBoschIP first.
bool IsDrivenCameraType(TyufCameraType aType);

// The driver of the type; any type but ctHikvision and ctPixellot gets the RCP+ dome driver.
std::unique_ptr<TyufDomeCamera> CreateDomeCamera(TyufCameraType aType, IyufDomeCameraCallback* anOwner,
                                                 std::int32_t aCamFollowIndex,
                                                 const TyufDomeCameraServices& aServices);

} // namespace yuf
