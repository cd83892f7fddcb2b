#pragma once
// One camera's panel (its driver, follow control and recording) as the main window drives it, and
// what the panel asks of the main window.

#include "outputs/protocol/Protocol.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

class TyufAntennaData;
class TyufAntennaList;
class TyufField;

class IyufRaduZidivirCallbacks {
public:
    virtual ~IyufRaduZidivirCallbacks() = default;
    virtual void CameraFollowingAntennaIDs(std::int32_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs,
                                           TyufTrackingMode aMode) = 0;
    virtual void CameraZoomChanged(std::int32_t aCameraIndex, std::int32_t aZoomPercent) = 0;
    virtual void CameraStateChange(std::int32_t aCameraIndex, TyufCamConnection aState) = 0;
    virtual void CameraJEPStartSet(std::int32_t aCameraIndex, std::int32_t aStartMS) = 0;
    virtual void CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) = 0;
    virtual void CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) = 0;
    virtual void SendCamPosition(const RyufCamPosCommunication& aPosition) = 0;
    // The field definition of the current measurement (none without one).
    virtual TyufField* GetFieldDef() = 0;
    virtual TyufMeasurementStatus GetMeasurementState() = 0;
    // Measurement time in ms of the newest live position; 0 without a live server.
    virtual std::int32_t GetTimeStampLastPos() = 0;
    virtual TyufAntennaList* GetAntennaList() = 0;
    virtual std::int32_t GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions) = 0;
};

class IyufCameraPanel {
public:
    virtual ~IyufCameraPanel() = default;
    virtual std::int32_t CameraIndex() const = 0;
    // (Re)reads the camera's settings and connects its driver; may raise.
    virtual void Initialize() = 0;
    // Stops following and recording before the panel is freed.
    virtual void Finalize() = 0;
    virtual TyufTrackingMode TrackMode() const = 0;
    virtual void SetTrackMode(TyufTrackingMode aMode) = 0;
    // Whether the camera belongs to the current measurement.
    virtual bool InUse() const = 0;
    // Settings changed in the panel and not saved yet.
    virtual bool HasUnsavedSettings() const = 0;
    virtual TyufArrayOfWord FollowingAntennaIDs() const = 0;
    virtual std::int32_t ZoomPercent() const = 0;
    virtual TyufCamConnection ConnectionState() const = 0;
    virtual QString RTSPStream() const = 0;
    virtual QStringList PresetDescriptions() const = 0;
};

} // namespace yuf
