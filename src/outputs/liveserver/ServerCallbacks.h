#pragma once
// What the live server needs of the main window. The main window implements every operation;
// the server holds it as a non-owning reference (TyufJEPServer::SetCallback) and calls it on the
// main thread only.

#include "outputs/protocol/Protocol.h"
#include "shared/types/Records.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufAntennaData;

class IyufServerCallbacks {
public:
    // A desktop client asked to activate the measurement of a pitch with a prepared recording;
    // the outcome comes back later through the server's activation response.
    virtual void ActivateMeasurement(std::int32_t pitchId, std::int32_t preparationId) = 0;
    // The last client with live data left while nothing records.
    virtual void DeActivateMeasurement() = 0;
    // Fills the array with one entry per configured camera.
    virtual void GetCameraConfig(TyufArrayOfCamSetting& cameras) = 0;
    // Id of the current pitch.
    virtual std::int32_t GetFieldID() = 0;
    // Id of the current prepared recording.
    virtual std::int32_t GetPrepareRecording() = 0;
    virtual TyufMeasurementStatus GetMeasurementState() = 0;
    virtual std::int32_t GetRemainingRecordingTimeInMS() = 0;
    // Last error text of the measurement system.
    virtual QString GetLastJEPError() = 0;
    // Camera requests of a client.
    virtual void FollowAntennaIDs(std::uint8_t cameraIndex, const TyufArrayOfWord& antennaIds) = 0;
    virtual void CameraGotoPreset(std::uint8_t cameraIndex, const QString& presetName) = 0;
    virtual void CameraPTZSpeed(std::uint8_t cameraIndex, std::int32_t pan, std::int32_t tilt, std::int32_t zoom) = 0;
    virtual void CameraChangeZoom(std::uint8_t cameraIndex, std::int32_t zoom) = 0;
    // A camera stopped or started following an antenna (from the live antenna list).
    virtual void CameraStoppedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna) = 0;
    virtual void CameraStartedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna) = 0;
    // The server's recording started (true) or stopped (false).
    virtual void ServerRecordingStarted(bool started) = 0;
    // Declared for the main window; the server does not call it.
    virtual void ServerLiveClientsCount(std::int32_t count) = 0;
    // One log line of the server or its recorder.
    virtual void LogServerMessage(const QString& text) = 0;
    // A client changed the athlete name of a transponder in the live list.
    virtual void TransponderNameChanged(std::int32_t antennaId, const QString& athleteName) = 0;
    // Difference between the local clock and the time server (days); read at each recording start.
    virtual double NTPTimeDifference() = 0;

protected:
    IyufServerCallbacks() = default;
    IyufServerCallbacks(const IyufServerCallbacks&) = default;
    IyufServerCallbacks& operator=(const IyufServerCallbacks&) = default;
    virtual ~IyufServerCallbacks() = default;
};

} // namespace yuf
