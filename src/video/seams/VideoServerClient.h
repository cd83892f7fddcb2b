#pragma once
// The video-server client as the main window drives it, and what it reports back. The main window
// implements IyufVideoCallbacks and hands it to the client, which keeps it as a non-owning
// reference.

#include "shared/net/JepConnections.h"

#include <QString>

#include <bitset>
#include <cstdint>

namespace yuf {

// Camera indexes 0..255.
using TyufCameraIndexSet = std::bitset<256>;

class IyufVideoCallbacks {
public:
    virtual ~IyufVideoCallbacks() = default;
    virtual void CameraVideoServerStateChange(TSocketState aState) = 0;
    virtual void CameraTrackmodeManual(std::int32_t aCameraID) = 0;
    virtual void CameraRecordingFilename(std::int32_t aCameraIndex, const QString& aFileName) = 0;
    virtual void CameraVideoServerLogMessage(const QString& aText) = 0;
    virtual void CameraPTZSpeed(std::uint8_t aCameraIndex, std::int32_t aPan, std::int32_t aTilt,
                                std::int32_t aZoom) = 0;
};

class IyufVideoServerClient {
public:
    virtual ~IyufVideoServerClient() = default;
    virtual void Connect(const QString& anAddress, std::int32_t aPort) = 0;
    // Connect with the last address and port, when there were any.
    virtual void Reconnect() = 0;
    virtual void Disconnect() = 0;
    virtual TSocketState State() const = 0;
    bool Connected() const { return State() == wsConnected; }
    // Address and port of the current (or last) connection.
    virtual QString Address() const = 0;
    virtual std::int32_t Port() const = 0;
    // The video server records (with the video capture program) until told to stop.
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    // The cameras the video server shows and records.
    virtual void EnableCameraIndexes(const TyufCameraIndexSet& anIndexes) = 0;
};

} // namespace yuf
